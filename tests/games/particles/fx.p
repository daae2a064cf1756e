// A view of 100 x 50 at (200, 150) on a system whose emitter reaches 20
// pixels beyond it on every side; each particle is a red line 2 pixels wide.
{
  ChildID = {
    GuiParticleSystem("view") {
      X = 200;
      Y = 150;
      Width = 100;
      Height = 50;
      ScriptID = "view.qz";
      ParticleSystemID = ParticleSystem("sparks") {
        EmitterType = PLANE;
        EmitterX = -20;
        EmitterY = -20;
        EmitterWidth = 140;
        EmitterHeight = 90;
        BirthRate = 200;
        LeadTime = 10;
        Life = 50;
        VelMX = 0;
        VelMXVariation = 300;
        AnimationID = Line("spark") { X2 = 1; Color = 16711680; };
      };
    }
  };
}
