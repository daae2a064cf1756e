// Script functions on actors, tile maps and tile-map views. A tile-map
// argument may also name a GuiTileMap, whose map is then used. Wrong or
// missing resources give the default result (with the logged line where the
// function has one) and the script goes on.
#include "script/lib_world.h"

#include "core/log.h"
#include "gui/gui_tilemap.h"
#include "script/interp.h"
#include "world/actor.h"
#include "world/tile.h"
#include "world/tilemap.h"

// The map a resid argument names directly or through a view, or null.
static TileMap *FnArgTileMap(const CodeValue *arg)
{
    // A value that is missing or not typed as a resid gives null at this step.
    Res *r = FnArgRes(arg);
    if (!r)
        return nullptr;
    // A tile map with this id wins. Only when there is none is the id read as a GUI element, and
    // that view's map is used.
    if (TileMap *map = TileMapByID(r->rID))
        return map;
    return GuiTileMapMap(GuiTileMapOf(GuiByID(r->rID)));
}

static Actor *FnArgActor(const CodeValue *arg)
{
    Res *r = FnArgRes(arg);
    return r ? ActorByID(r->rID) : nullptr;
}

// The actor and map of the two membership functions, with their messages.
static bool FnActorAndMap(CodeValue *args, const char *fn, Actor **actor, TileMap **map)
{
    *map = FnArgTileMap(&args[1]);
    // The map is checked before the actor. When both arguments are wrong, only the map's line is
    // logged.
    if (!*map) {
        LogPrintf(LOG_ERROR, "%s: tileMap argument is not a tileMap\n", fn);
        return false;
    }
    *actor = FnArgActor(&args[0]);
    if (!*actor) {
        LogPrintf(LOG_ERROR, "%s: actor argument is not an actor\n", fn);
        return false;
    }
    return true;
}

FN_HANDLER(FnActorAddToTileMap)
{
    Actor *actor;
    TileMap *map;
    if (FnActorAndMap(args, "FnActorAddToTileMap", &actor, &map)) {
        // The map's actor list is prepared before every add. The removal handler takes no such
        // step.
        TileMapActorListAlloc(map);
        ActorAdd(&map->tmActors, actor);
    }
}

FN_HANDLER(FnActorRemoveFromTileMap)
{
    Actor *actor;
    TileMap *map;
    if (FnActorAndMap(args, "FnActorRemoveFromTileMap", &actor, &map))
        ActorRemove(&map->tmActors, actor);
}

FN_HANDLER(FnActorSetMXMY)
{
    if (Actor *actor = FnArgActor(&args[0]))
        ActorSetMXMY(actor, args[1].value, args[2].value);
}

FN_HANDLER(FnActorBroadcastEvent)
{
    // Only the map is checked. The label is passed on as read, which is null when the second
    // argument is not a string.
    TileMap *map = FnArgTileMap(&args[0]);
    if (!map) {
        LogPrintf(LOG_ERROR, "FnActorBroadcastEvent: tileMap argument is not a tileMap\n");
        return;
    }
    ActorListBroadcastEvent(&map->tmActors, FnArgText(&args[1]));
}

// The map argument, or null with the function's line.
static TileMap *FnTileMapArg(const CodeValue *arg, const char *message)
{
    TileMap *map = FnArgTileMap(arg);
    if (!map)
        LogPrintf(LOG_ERROR, "%s", message);
    return map;
}

FN_HANDLER(FnTileMapClear)
{
    if (TileMap *map = FnTileMapArg(&args[0], "FnTileMapClear: tileMap argument is not a tileMap\n"))
        TileMapClear(map);
}

FN_HANDLER(FnTileMapCopy)
{
    // The destination is checked first. When it is wrong, the source is neither looked up nor
    // logged.
    TileMap *dst = FnTileMapArg(&args[0], "FnTileMapCopy: dst argument is not a tileMap\n");
    if (!dst)
        return;
    TileMap *src = FnTileMapArg(&args[1], "FnTileMapCopy: src argument is not a tileMap\n");
    if (src)
        TileMapCopy(dst, src);
}

FN_HANDLER(FnTileMapAddTile)
{
    // The result is -1 when the map is wrong. Otherwise it is whatever TileMapAddTile gives, which
    // is handed a null tile when the second argument is not a resource.
    result->value = -1;
    if (TileMap *map = FnTileMapArg(&args[0], "FnTileMapAddTile: tileMap argument is not a tileMap\n"))
        result->value = TileMapAddTile(map, FnArgRes(&args[1]));
}

FN_HANDLER(FnTileMapAddTileSet)
{
    // The result stays 0 when either argument is wrong, and each wrong argument logs its own line.
    result->value = 0;
    TileMap *map = FnTileMapArg(&args[0], "FnTileMapAddTileSet: tileMap argument is not a tileMap\n");
    if (!map)
        return;
    Res *r = FnArgRes(&args[1]);
    TileSet *set = r ? TileSetByID(r->rID) : nullptr;
    if (!set) {
        LogPrintf(LOG_ERROR, "FnTileMapAddTileSet: tileSet argument is not a tileSet\n");
        return;
    }
    result->value = TileMapAddTileSet(map, set);
}

FN_HANDLER(FnTileMapSetTile)
{
    if (TileMap *map = FnTileMapArg(&args[0], "FnTileMapSetTile: tileMap argument is not a tileMap\n"))
        TileMapSetTile(map, args[1].value, args[2].value, args[3].value);
}

FN_HANDLER(FnTileMapGetTileResID)
{
    // This getter and the three after it log nothing and give -1 when the first argument names no
    // map or view.
    TileMap *map = FnArgTileMap(&args[0]);
    result->value = map ? TileMapGetTileResID(map, args[1].value) : -1;
}

FN_HANDLER(FnTileMapGetTileNumberByName)
{
    TileMap *map = FnArgTileMap(&args[0]);
    result->value = map ? TileMapGetTileNumberByName(map, FnArgText(&args[1])) : -1;
}

FN_HANDLER(FnTileMapGetTileNumberByRowCol)
{
    TileMap *map = FnArgTileMap(&args[0]);
    result->value = map ? TileMapGetTileNumber(map, args[1].value, args[2].value) : -1;
}

FN_HANDLER(FnTileMapGetTileIDByMXMY)
{
    TileMap *map = FnArgTileMap(&args[0]);
    result->value = map ? TileMapGetTileIDByMXMY(map, args[1].value, args[2].value) : -1;
}

static GuiTileMap *FnArgView(const CodeValue *arg)
{
    Res *r = FnArgRes(arg);
    return r ? GuiTileMapOf(GuiByID(r->rID)) : nullptr;
}

FN_HANDLER(FnGuiTileMapGetCol)
{
    GuiTileMap *view = FnArgView(&args[0]);
    // The result is 0 for a wrong view. The column is read from x, the second script argument.
    result->value = view ? GuiTileMapGetCol(view, args[1].value) : 0;
}

FN_HANDLER(FnGuiTileMapGetRow)
{
    GuiTileMap *view = FnArgView(&args[0]);
    // The row is read from y, the third script argument, so x is not passed here.
    result->value = view ? GuiTileMapGetRow(view, args[2].value) : 0;
}
