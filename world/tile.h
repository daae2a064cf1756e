// Tiles and tile sets. A Tile names the pictures of a map cell (background
// and an optional foreground) and carries the collision-edge bits that actor
// movement obeys. A TileSet bundles tiles that share one picture, a vertical
// strip of equal cells: its tiles name cells by number, and reading the set
// turns each number into an unnamed ImageProxy showing that cell.
#pragma once
#include <cstdint>
#include <vector>

#include "res/res.h"

// CollisionEdgeFlag bits. Only the eight edge bits drive the engine's own
// movement; slope, solid and user bits are the games'.
enum : uint32_t {
    TILE_F_UP_ENTERING = 0x1,
    TILE_F_UP_LEAVING = 0x2,
    TILE_F_RIGHT_ENTERING = 0x4,
    TILE_F_RIGHT_LEAVING = 0x8,
    TILE_F_DOWN_ENTERING = 0x10,
    TILE_F_DOWN_LEAVING = 0x20,
    TILE_F_LEFT_ENTERING = 0x40,
    TILE_F_LEFT_LEAVING = 0x80,
    TILE_F_SLOPE_NONE = 0,
    TILE_F_SLOPE_UP_HIGH_0 = 0x100,
    TILE_F_SLOPE_UP_HIGH_1 = 0x200,
    TILE_F_SLOPE_UP = 0x300,
    TILE_F_SLOPE_UP_LOW_0 = 0x400,
    TILE_F_SLOPE_UP_LOW_1 = 0x500,
    TILE_F_SLOPE_DOWN_HIGH_0 = 0xA00,
    TILE_F_SLOPE_DOWN_HIGH_1 = 0x900,
    TILE_F_SLOPE_DOWN = 0xB00,
    TILE_F_SLOPE_DOWN_LOW_0 = 0xC00,
    TILE_F_SLOPE_DOWN_LOW_1 = 0xD00,
    TILE_F_SLOPE_MASK = 0xF00,
    TILE_F_SLOPE_TOP = 0x2000,
    TILE_F_SLOPE_BOTTOM = 0x4000,
    TILE_F_SOLID = 0x8000,
    TILE_F_USERDEF_0 = 0x800000,
    TILE_F_USERDEF_7 = 0x40000000
};

// A growable array of resource ids in the owner's resource pool (it goes
// with the owner's release): capacity 1024, doubling when full.
struct TileIDArray {
    ResID *items;
    int count;
    int capacity;
};
void TileIDArrayAdd(const Res *owner, TileIDArray *array, ResID id);

struct Tile {
    Res tRes;
    ResID BackgroundID;         // picture drawn in the cell; -1 none
    ResID ForegroundID;         // second picture; -1 none
    uint32_t CollisionEdgeFlag; // TILE_F_* bits
    ResID tTileSetID;           // the set the tile belongs to; -1 none
};

struct TileSet {
    Res tsRes;
    ResID tsImageID; // the strip picture; -1 none
    ResID ScratchID; // working slot while TileArray is read
    int TileWidth;   // the strip's width
    int TileHeight;
    TileIDArray tsTiles; // the set's tiles, in order
};

// The type indexes, created on first use (with the TILE_F_ script constants).
int TileType();
int TileSetType();
Tile *TileByID(ResID id);
TileSet *TileSetByID(ResID id);

void TileInitProc(Res *r, int flags);
void TileSetLoadedProc(Res *r, int flags);

int TileSetTileCount(TileSet *set);
// The tile id at index i, -1 when out of range.
ResID TileSetTileAt(TileSet *set, int i);

struct XFile;
struct ResPropDesc;
int TileSetReadTileArrayProp(Res *r, const char *name, XFile *file, int flags);
int TileSetWriteTileArrayProp(Res *r, ResPropDesc *desc, XFile *file, int arg);

// Writes resources as inline blocks, "Type(\"name\") { ... }" (an unnamed
// one without its name), separated by ",\n" inside "{\n" ... "\n}"; "{}"
// when there are none. The TileArray of sets and the ActorList of maps.
void TileWriteBlockList(XFile *file, const std::vector<Res *> &blocks);
