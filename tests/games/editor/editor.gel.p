// The editor panel beside the game screen: the selected node's name and the
// selection lock, unlocked first.
{
  FontID = "font/default_aliased.tf";
  ChildID = {
    GuiTextinput("selected_display_name") {
      X = 654; Y = 460; Width = 200; Height = 16;
      InputDisabled = 1;
      InputFontID = "font/default_aliased.tf";
    },
    GuiButtonGroup("SelectionLock") {
      X = 870; Y = 460;
      ChildID = {
        GuiButton("UnLocked") { Width = 16; Height = 16; TextID = "U"; },
        GuiButton("Locked") { Width = 16; Height = 16; TextID = "L"; }
      };
    }
  };
}
