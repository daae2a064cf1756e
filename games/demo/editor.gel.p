// The in-game editor (Control+E shows it, ESCAPE hides it). A click on the
// game screen picks the node under the pointer, clicks on the same spot the
// ones below it in turn; SPACE locks the selection and the arrow keys then
// move it (Alt 5, Control 10, both 50 pixels; Shift snaps to the grid). The
// picked node's name and the lock show along the bottom of the game screen;
// the property list lies beside it, right of x = 640: widen the surface in
// autoexec.cfg to see it, for example "set EDITOR_MAX_X 900" and
// "set EDITOR_MAX_Y 600".
{
  FontID = "font/default_aliased.tf";
  ChildID = {
    GuiAnimation("help") {
      X = 4; Y = 444; Width = 632; Height = 16;
      HorizontalAlign = LEFT;
      TextID = 65552; /* EDITOR: click picks, SPACE locks, arrows move, ESCAPE leaves */
    },
    GuiTextinput("selected_display_name") {
      X = 4; Y = 460; Width = 532; Height = 20;
      Hidden = 1;
      InputDisabled = 1;
      InputText = 128:"";
      InputFontID = "font/default_aliased.tf";
    },
    GuiButtonGroup("SelectionLock") {
      X = 540; Y = 460;
      ChildID = {
        GuiButton("UnLocked") { Width = 96; Height = 16; TextID = 65553; /* UNLOCKED */ },
        GuiButton("Locked") { Width = 96; Height = 16; TextID = 65554; /* LOCKED */ }
      };
    }
  };
}
