// A button that logs its events and the field's text, a radio group of two
// groups, and a text field.
{
  FontID = "font/default_aliased.tf";
  ChildID = {
    GuiButton("ok") {
      X = 100; Y = 100;
      UpID = "button/up.pcx"; DownID = "button/down.pcx"; HilightedID = "button/lit.pcx";
      ScriptID = "ok.qz";
    },
    GuiButtonGroup("easy") {
      X = 100; Y = 200; RadioGroupID = 1; ScriptID = "group.qz";
      ChildID = { GuiButton("off") { UpID = "radio/off.pcx"; }, GuiButton("on") { UpID = "radio/on.pcx"; } };
    },
    GuiButtonGroup("hard") {
      X = 160; Y = 200; RadioGroupID = 1; ScriptID = "group.qz";
      ChildID = { GuiButton("off") { UpID = "radio/off.pcx"; }, GuiButton("on") { UpID = "radio/on.pcx"; } };
    },
    GuiTextinput("name") {
      X = 100; Y = 300; Width = 200; Height = 30;
    }
  };
}
