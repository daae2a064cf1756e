// Script functions on actors, tile maps and tile-map views.
#pragma once
#include "script/registry.h"

// Each handler reads its script arguments in the order of its registry row. A tile-map argument
// may also be a GuiTileMap's resource.
FN_HANDLER(FnActorAddToTileMap);
FN_HANDLER(FnActorRemoveFromTileMap);
FN_HANDLER(FnActorSetMXMY);
FN_HANDLER(FnActorBroadcastEvent);
FN_HANDLER(FnTileMapClear);
FN_HANDLER(FnTileMapCopy);
FN_HANDLER(FnTileMapAddTile);
FN_HANDLER(FnTileMapAddTileSet);
FN_HANDLER(FnTileMapSetTile);
FN_HANDLER(FnTileMapGetTileResID);
FN_HANDLER(FnTileMapGetTileNumberByName);
FN_HANDLER(FnTileMapGetTileNumberByRowCol);
FN_HANDLER(FnTileMapGetTileIDByMXMY);
FN_HANDLER(FnGuiTileMapGetCol);
FN_HANDLER(FnGuiTileMapGetRow);
