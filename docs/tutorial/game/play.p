// Catch: the playing field. A layer with four widgets, drawn in this order:
// the ground, the score, the paddle and the falling star.
{
  FontID = "font/default_aliased.tf";
  ChildID = {
    GuiAnimation("ground") {
      X = 0; Y = 456;
      AnimationID = "ground.bmp";
    },
    GuiAnimation("score") {
      X = 0; Y = 8; Width = 640; Height = 20;
      TextID = "Score: 0";
    },
    GuiAnimation("paddle") {
      X = 272; Y = 432;
      AnimationID = "paddle.bmp";
      ScriptID = "paddle.qz";
    },
    GuiAnimation("star") {
      X = 308; Y = 40;
      AnimationID = "star.bmp";
      ScriptID = "star.qz";
    }
  };
}
