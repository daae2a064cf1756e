// The demo level's screen: the map view, which follows the player and draws
// the bump counter over the map.
{
  FontID = "font/default_aliased.tf";
  ChildID = {
    GuiTileMap("view") {
      X = 0;
      Y = 0;
      Width = 640;
      Height = 480;
      TileMapID = "world/level.tm";
      ScriptID = "world/view.qz";
    }
    // The particle burst of a bump joins here, as a GuiParticleSystem("burst")
    // child that world/player.qz starts in its @COLLISION.
  };
}
