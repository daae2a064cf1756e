// A button with a text field on it; the dump event lists the editor's rows.
{
  FontID = "font/default_aliased.tf";
  ScriptID = "dump.qz";
  ChildID = {
    GuiButton("ok") {
      X = 5; Y = 100; Width = 60; Height = 30;
      ScriptID = "ok.qz";
      ChildID = {
        GuiTextinput("text") { X = 5; Y = 5; Width = 40; Height = 20; }
      };
    }
  };
}
