// GuiTileMap: a viewport onto a tile map. Each frame it steps the map's
// actors, draws the visible cells and the actors scrolled by its offsets,
// blacks out what the map does not cover, and hands mouse events over an
// actor to that actor.
#pragma once
#include <cstdint>

#include "gui/gui.h"

struct TileMap;

struct GuiTileMap {
    Gui tmvGui;
    ResID tmvTileMapID;    // "TileMapID"; -1 for none
    int tmvScrollX;        // map pixel 0 from the widget's left edge
    int tmvScrollY;
    int tmvPause;          // "PauseTileMap": no steps, no hits, no forwarded mouse events
    ResID tmvHoverActorID; // the actor under the pointer; -1 for none
};

int GuiTileMapTypeID();
GuiTileMap *GuiTileMapOf(Gui *node);
void GuiTileMapInitProc(Res *r, int flags);
int GuiTileMapEventProc(Gui *node, int code, intptr_t arg);
// The map the view shows, or null.
TileMap *GuiTileMapMap(GuiTileMap *view);
// The map column (row) under screen x (y), by floor division; 0 without a
// map or with a cell size of 0 or less.
int GuiTileMapGetCol(GuiTileMap *view, int x);
int GuiTileMapGetRow(GuiTileMap *view, int y);
