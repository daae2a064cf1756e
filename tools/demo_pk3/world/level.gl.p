// The demo level's screen: the map view, which follows the player and draws
// the bump counter over the map, and the burst of sparks a bump makes. The
// start button gives the view the map of the level chosen.
{
  FontID = "font/default_aliased.tf";
  ChildID = {
    GuiTileMap("view") {
      X = 0;
      Y = 0;
      Width = 640;
      Height = 480;
      ScriptID = "world/view.qz";
    },
    // The burst of a bump: world/player.qz moves the emitter onto the player
    // and opens it in its @COLLISION; the view closes it again.
    GuiParticleSystem("burst") {
      X = 0;
      Y = 0;
      Width = 640;
      Height = 480;
      ParticleSystemID = ParticleSystem("demo_burst") {
        EmitterType = PLANE;
        EmitterWidth = 8;
        EmitterHeight = 8;
        BirthRate = 0;
        VelMXVariation = 3000;
        VelMY = -1500;
        VelMYVariation = 2500;
        Life = 10;
        LifeVariation = 4;
        AnimationID = Line("demo_burst_spark") { X2 = 1; Y2 = 1; Color = 16776960; };
      };
    }
  };
}
