// Catch, step 3: the playing field, a layer with the ground, the score line
// and the paddle.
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
    }
  };
}
