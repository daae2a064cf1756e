// The demo level's tiles: one sheet of 32 x 32 cells. Ground and brick are
// closed on every side. The slopes are floors at their top edge for the
// engine; their shape is data for scripts, and the player's script
// (world/player.qz) walks up and down their ramps.
{
  TileHeight = 32;
  ImageID = "world/tiles.pcx";
  TileArray = {
    Tile("world/ground") { BackgroundID = 0; CollisionEdgeFlag = UP_ENTERING|DOWN_ENTERING|LEFT_ENTERING|RIGHT_ENTERING|SOLID; },
    Tile("world/brick") { BackgroundID = 1; CollisionEdgeFlag = UP_ENTERING|DOWN_ENTERING|LEFT_ENTERING|RIGHT_ENTERING|SOLID; },
    Tile("world/slope") { BackgroundID = 2; CollisionEdgeFlag = UP_ENTERING|SLOPE_UP; },
    Tile("world/slope_down") { BackgroundID = 3; CollisionEdgeFlag = UP_ENTERING|SLOPE_DOWN; }
  };
}
