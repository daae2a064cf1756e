// TileMap: a grid of cells showing tiles or pictures, with the list of tiles
// it may use (a tile number indexes it), three parallel cell arrays inside a
// fixed allocation that the used area grows within, gravity for its actors,
// and the actor list. Map cell (row, col) is array cell
// (row + TileStartY + TileOriginY, col + TileStartX + TileOriginX).
#pragma once
#include <cstdint>

#include "res/res.h"
#include "world/actor.h"
#include "world/tile.h"

struct TileSet;

struct TileMap {
    Res tmRes;
    int UseVidRAM, AnimatedTileMax, DebugAllowGrow;  // stored only
    int ExpectActor;     // non-zero: few actors
    ResID TempActorID;   // working slot while ActorList is read
    int AllocCountX, AllocCountY;
    int TileStartX, TileStartY;
    int TileWidth, TileHeight;
    int TileOriginX, TileOriginY;
    int TileCountX, TileCountY;
    int GravityMX, GravityMY;
    TileIDArray tmTileSet; // the tile list
    ResID *tmForeground; // the three cell arrays, one allocation; null until made
    ResID *tmBackground;
    ResID *tmTiles;
    ActorList tmActors;
};

int TileMapType();
TileMap *TileMapByID(ResID id);

void TileMapTileArrayAlloc(TileMap *map);
void TileMapActorListAlloc(TileMap *map);
int TileMapAddTile(TileMap *map, Res *resource);
int TileMapAddTileSet(TileMap *map, TileSet *set);
void TileMapSetTile(TileMap *map, int row, int col, int tileNumber);
void TileMapClear(TileMap *map);
void TileMapCopy(TileMap *dst, TileMap *src);

int TileMapTileCount(TileMap *map);
// The tile number at (row, col), -1 for none.
int TileMapGetTileNumber(TileMap *map, int row, int col);
// The resource in the tile array at (row, col), -1 for none.
ResID TileMapGetTileID(TileMap *map, int row, int col);
ResID TileMapGetTileResID(TileMap *map, int tileNumber);
int TileMapGetTileNumberByName(TileMap *map, const char *name);
int TileMapGetTileNumberByID(TileMap *map, ResID id);
// The tile-array resource under a milli position, -1 without arrays.
ResID TileMapGetTileIDByMXMY(TileMap *map, int mx, int my);
// The background picture of a used-area cell (indexes from its top-left).
ResID TileMapBackgroundAt(TileMap *map, int usedRow, int usedCol);

struct XFile;
struct ResPropDesc;
int TileMapReadTileSetProp(Res *r, const char *name, XFile *file, int flags);
int TileMapWriteTileSetProp(Res *r, ResPropDesc *desc, XFile *file, int arg);
int TileMapReadTileArrayProp(Res *r, const char *name, XFile *file, int flags);
int TileMapWriteTileArrayProp(Res *r, ResPropDesc *desc, XFile *file, int arg);
int TileMapReadActorListProp(Res *r, const char *name, XFile *file, int flags);
int TileMapWriteActorListProp(Res *r, ResPropDesc *desc, XFile *file, int arg);
