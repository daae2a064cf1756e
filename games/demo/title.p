// The demo's title screen: the title picture with a caption under it.
{
  FontID = "font/default_aliased.tf";
  ChildID = {
    GuiAnimation("picture") {
      X = 160;
      Y = 120;
      AnimationID = "title.bmp";
      TextID = "Vorlo";
      VerticalAlign = ABOVE;
      VerticalPadding = 12;
    },
    GuiAnimation("caption") {
      X = 0;
      Y = 260;
      Width = 640;
      Height = 40;
      TextID = "A demo game, booted by autoexec.qz";
    }
  };
}
