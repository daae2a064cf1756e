{
  FontID = "font/default_aliased.tf";
  ChildID = {
    GuiAnimation("logo") {
      X = 100;
      Y = 60;
      AnimationID = "anim/glow.anm";
      Loop = 0;
      TextID = "VORLO";
      VerticalAlign = BELOW;
      VerticalPadding = 2;
    }
  };
}
