// The demo level's tiles: one sheet of 32 x 32 cells. Ground and brick are
// closed on every side; the slope is a floor only (its shape is data for
// scripts), so the player lands on it and walks or jumps over it.
{
  TileHeight = 32;
  ImageID = "world/tiles.pcx";
  TileArray = {
    Tile("world/ground") { BackgroundID = 0; CollisionEdgeFlag = UP_ENTERING|DOWN_ENTERING|LEFT_ENTERING|RIGHT_ENTERING|SOLID; },
    Tile("world/brick") { BackgroundID = 1; CollisionEdgeFlag = UP_ENTERING|DOWN_ENTERING|LEFT_ENTERING|RIGHT_ENTERING|SOLID; },
    Tile("world/slope") { BackgroundID = 2; CollisionEdgeFlag = UP_ENTERING|SLOPE_UP; }
  };
}
