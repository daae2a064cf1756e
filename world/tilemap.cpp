// Tile maps: the type and its properties, the cell arrays and the actor list
// made on first need, adding tiles and tile sets to the tile list, setting
// cells with the used area growing around them, copying, the lookups, and
// the text forms of the tile list, the cells and the actors.
//
// Sizes and positions derived from the map's fields are computed in 64 bits:
// the fields come from files and scripts.
#include "world/tilemap.h"

#include <cctype>
#include <climits>
#include <cstring>
#include <cstddef>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/log.h"
#include "fs/xfile.h"
#include "gfx/animation.h"
#include "gfx/image.h"
#include "res/resprop.h"
#include "res/respropfile.h"
#include "res/restype.h"
#include "world/tile.h"

enum { TILEMAP_FEW_ACTORS = 16, TILEMAP_MANY_ACTORS = 512 };
// The three cell arrays together stay below this many bytes.
static const int64_t tileMapArrayBytesMax = INT_MAX;

// The registered type index, -1 until TileMapType first runs and again after the type's uninit.
static int tileMapTypeID = -1;

// Declared ahead because the property table below refers to it.
static int TileMapIntGet(Res *r, const char *name, void *out, int arg);

// Every plain field is described as a 4-byte value at its offset in TileMap.
#define TILEMAP_FIELD(name, field, type, def, flags)                                                               \
    {.pdName = name, .pdOffset = offsetof(TileMap, field), .pdSize = 4, .pdType = type, .pdDefault = def, \
     .pdFlags = flags}
#define TILEMAP_INT(name, flags) TILEMAP_FIELD(#name, name, RESPROP_TYPE_INT, 0, flags)
// Read-only values worked out by TileMapIntGet; they are never stored and have no default.
#define TILEMAP_COMPUTED(name) \
    {.pdName = name, .pdGetProc = TileMapIntGet, .pdType = RESPROP_TYPE_INT, .pdFlags = RESPROP_FLAG_DERIVED | RESPROP_FLAG_NO_DEFAULT}
// Hand-written text forms whose read and write procs parse and print the whole value.
#define TILEMAP_TEXT(name, reader, writer)                                                          \
    {.pdName = name, .pdReadProc = reader, .pdWriteProc = writer, .pdType = RESPROP_TYPE_SPECIAL, \
     .pdFlags = RESPROP_FLAG_DERIVED | RESPROP_FLAG_STREAM}

// The table ends with an empty entry.
static ResPropDesc tileMapProps[] = {
    TILEMAP_INT(UseVidRAM, 3),
    TILEMAP_INT(AnimatedTileMax, 3),
    TILEMAP_INT(DebugAllowGrow, 2),
    TILEMAP_FIELD("ExpectActor", ExpectActor, RESPROP_TYPE_INT, 1, 3),
    TILEMAP_FIELD("TempActorID", TempActorID, RESPROP_TYPE_RESID, -1, 0),
    TILEMAP_INT(AllocCountX, 1),
    TILEMAP_INT(AllocCountY, 1),
    TILEMAP_INT(TileStartX, 1),
    TILEMAP_INT(TileStartY, 1),
    TILEMAP_INT(TileWidth, 3),
    TILEMAP_INT(TileHeight, 3),
    TILEMAP_INT(TileOriginX, 3),
    TILEMAP_INT(TileOriginY, 3),
    TILEMAP_INT(TileCountX, 3),
    TILEMAP_INT(TileCountY, 3),
    TILEMAP_INT(GravityMX, 2),
    TILEMAP_INT(GravityMY, 2),
    TILEMAP_COMPUTED("MapWidth"),
    TILEMAP_COMPUTED("MapHeight"),
    TILEMAP_COMPUTED("ActorCount"),
    TILEMAP_COMPUTED("TileCount"),
    TILEMAP_TEXT("TileSet", TileMapReadTileSetProp, TileMapWriteTileSetProp),
    TILEMAP_TEXT("TileArray", TileMapReadTileArrayProp, TileMapWriteTileArrayProp),
    TILEMAP_TEXT("ActorList", TileMapReadActorListProp, TileMapWriteActorListProp),
    {},
};

// Clamps a 64-bit result into int range, for example 3000000000 becomes INT_MAX.
static int SaturateInt(int64_t v)
{
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : (int)v;
}

// ---- the type ----

static Res *TileMapAllocProc(const char *name, ResID id, int flags)
{
    TileMap *map = (TileMap *)ResRecordAlloc((int)sizeof(TileMap));
    // The actor list has no owner until TileMapActorListAlloc creates it with the map's id.
    map->tmActors.alOwnerID = -1;
    return &map->tmRes;
}

// After loading, the actor list is made, and the cell arrays with it. This needs positive sizes,
// or ResFatal is called.
static void TileMapLoadedProc(Res *r, int flags)
{
    TileMapActorListAlloc((TileMap *)r);
}

static void TileMapFreeProc(Res *r)
{
    TileMap *map = (TileMap *)r;
    ActorListFree(&map->tmActors);
}

static void TileMapTypeUnInit()
{
    // Lets the next TileMapType call register the type again.
    tileMapTypeID = -1;
}

int TileMapType()
{
    // The type is created once and reused, so repeated calls return the same index.
    if (tileMapTypeID < 0) {
        tileMapTypeID = ResTypeCreate("TileMap", RESTYPE_VIRTUAL, tileMapProps, TileMapAllocProc, TileMapFreeProc,
                                      ResCommonInit, TileMapLoadedProc, nullptr, nullptr, ResBaseType());
        // Files with the "tm" extension load as this type.
        ResTypeExtRegister("tm", tileMapTypeID);
        ResTypeSetUnInitProc(tileMapTypeID, TileMapTypeUnInit);
    }
    return tileMapTypeID;
}

TileMap *TileMapByID(ResID id)
{
    return (TileMap *)ResOfType(ResByID(id), tileMapTypeID);
}

// Handles the four computed properties by name. Any name other than the first three gets the tile
// count. For example, TileWidth 16 and TileCountX 200 give a MapWidth of 3200. It always reports
// success.
static int TileMapIntGet(Res *r, const char *name, void *out, int arg)
{
    TileMap *map = (TileMap *)r;
    int64_t v = 0;
    if (!strcmp(name, "MapWidth"))
        v = (int64_t)map->TileWidth * map->TileCountX;
    else if (!strcmp(name, "MapHeight"))
        v = (int64_t)map->TileHeight * map->TileCountY;
    else if (!strcmp(name, "ActorCount"))
        v = map->tmActors.alIndex ? (int64_t)map->tmActors.alIndex->size() : 0;
    else
        v = TileMapTileCount(map);
    *(int *)out = SaturateInt(v);
    return 1;
}

// ---- arrays and actor list ----

static void TileMapCheckSizes(TileMap *map, const char *prefix)
{
    // Every size must be positive; a zero or negative one stops the program through ResFatal.
    if (map->TileCountX <= 0)
        ResFatal("%s: TileCountX <= 0!\n", prefix);
    if (map->TileCountY <= 0)
        ResFatal("%s: TileCountY <= 0!\n", prefix);
    if (map->TileWidth <= 0)
        ResFatal("%s: TileWidth <= 0!\n", prefix);
    if (map->TileHeight <= 0)
        ResFatal("%s: TileHeight <= 0!\n", prefix);
}

// Does nothing once the arrays exist, so it is safe to call on every path that needs them.
void TileMapTileArrayAlloc(TileMap *map)
{
    if (map->tmTiles)
        return;
    TileMapCheckSizes(map, "TileMapTileArrayAlloc");
    int64_t cells = (int64_t)map->TileCountX * map->TileCountY;
    // The total byte size must fit the unsigned size passed to ResDataAllocFor and stay within int
    // range.
    if (cells * 3 * (int64_t)sizeof(ResID) > tileMapArrayBytesMax)
        ResFatal("TileMapTileArrayAlloc: %d x %d cells are too many\n", map->TileCountX, map->TileCountY);
    // A fresh allocation makes the used area the whole allocation, with map cell (0, 0) at its
    // top-left corner.
    map->AllocCountX = map->TileCountX;
    map->AllocCountY = map->TileCountY;
    map->TileStartX = map->TileStartY = map->TileOriginX = map->TileOriginY = 0;
    // One block is carved into the three arrays, each cells long, with every entry set to -1
    // (empty).
    ResID *arrays = (ResID *)ResDataAllocFor(&map->tmRes, (unsigned)(cells * 3 * (int64_t)sizeof(ResID)), 4);
    for (int64_t i = 0; i < cells * 3; i++)
        arrays[i] = -1;
    map->tmForeground = arrays;
    map->tmBackground = arrays + cells;
    map->tmTiles = arrays + 2 * cells;
}

void TileMapActorListAlloc(TileMap *map)
{
    if (map->tmActors.alIndex)
        return;
    // The arrays come first because they fix AllocCount* and reset the start and origin that the
    // bounds below use.
    TileMapTileArrayAlloc(map);
    TileMapCheckSizes(map, "TileMapActorListAlloc");
    int64_t sx = (int64_t)map->TileOriginX + map->TileStartX, sy = (int64_t)map->TileOriginY + map->TileStartY;
    LogPrintf(LOG_DEBUG, "TileMapActorListAlloc: Valid tile range is (%d..%d, %d..%d)\n", SaturateInt(-sx),
              SaturateInt(map->AllocCountX - sx), SaturateInt(-sy), SaturateInt(map->AllocCountY - sy));
    int64_t tw = map->TileWidth, th = map->TileHeight, ax = map->AllocCountX, ay = map->AllocCountY;
    // The bounds are the allocation's extent in pixels plus a margin of half the cell count on
    // each side. For example, with TileWidth 16, AllocCountX 20 and start and origin 0, the x
    // range is -10 to 330.
    ActorListCreate(&map->tmActors, map->tmRes.rID, SaturateInt(tw * -sx - ax / 2), SaturateInt(th * -sy - ay / 2),
                    SaturateInt(tw * (ax - sx) + ax / 2), SaturateInt(th * (ay - sy) + ay / 2),
                    map->ExpectActor ? TILEMAP_FEW_ACTORS : TILEMAP_MANY_ACTORS);
}

// The array index of map cell (row, col); false outside the allocation.
static bool TileMapCell(const TileMap *map, int row, int col, int64_t *index)
{
    if (!map->tmTiles)
        return false;
    // The map row is moved by the origin into the used area, then by the start into the
    // allocation.
    int64_t ay = (int64_t)row + map->TileStartY + map->TileOriginY;
    int64_t ax = (int64_t)col + map->TileStartX + map->TileOriginX;
    // With 10x8 cells allocated and zero start and origin, row 2 col 3 gives index 2*10+3 = 23;
    // row 8 is outside.
    if (ax < 0 || ay < 0 || ax >= map->AllocCountX || ay >= map->AllocCountY)
        return false;
    *index = ay * map->AllocCountX + ax;
    return true;
}

// ---- the tile list ----

int TileMapTileCount(TileMap *map)
{
    return map->tmTileSet.count;
}

ResID TileMapGetTileResID(TileMap *map, int tileNumber)
{
    // The number must be inside the list, and the stored id must still resolve to a resource,
    // otherwise -1.
    if (tileNumber < 0 || tileNumber >= map->tmTileSet.count)
        return -1;
    ResID id = map->tmTileSet.items[tileNumber];
    return ResByID(id) ? id : -1;
}

int TileMapGetTileNumberByID(TileMap *map, ResID id)
{
    if (id < 0)
        return -1;
    // A linear scan that returns the first match, so an id added twice answers with its lower
    // number.
    for (int i = 0; i < map->tmTileSet.count; i++)
        if (map->tmTileSet.items[i] == id)
            return i;
    return -1;
}

int TileMapGetTileNumberByName(TileMap *map, const char *name)
{
    // Only looks the name up, never loads it; an unknown or null name gives -1.
    Res *r = name ? ResAlloc(name, RES_LOAD_FIND_ONLY | RES_LOAD_QUIET) : nullptr;
    return r ? TileMapGetTileNumberByID(map, r->rID) : -1;
}

// The size of a picture: an image's own, an animation's first frame's.
static void TileMapPictureSize(Res *picture, int *width, int *height)
{
    *width = *height = 0;
    // An animation is measured by its first frame; one with no frames measures 0x0.
    if (picture && ResTypeIsA(picture->rTypeID, AnimationTypeID())) {
        Animation *animation = (Animation *)picture;
        picture = animation->anFrameCount > 0 ? ResByID(animation->anFrames[0]) : nullptr;
    }
    if (picture && ResTypeIsA(picture->rTypeID, ImageType())) {
        *width = ((Image *)picture)->Width;
        *height = ((Image *)picture)->Height;
    }
}

int TileMapAddTile(TileMap *map, Res *resource)
{
    if (!resource)
        return -1;
    Res *picture = resource;
    // A Tile is measured by its background picture; an image or animation is measured by itself.
    if (Tile *tile = TileByID(resource->rID))
        picture = ResByID(tile->BackgroundID);
    int width, height;
    TileMapPictureSize(picture, &width, &height);
    // The first tile that has a size fixes the map's tile size when none was set.
    if (map->TileWidth == 0)
        map->TileWidth = width;
    if (map->TileHeight == 0)
        map->TileHeight = height;
    const char *name = ResNameOf(resource);
    // Pictures without a size are refused even after they set the map size to zero.
    if (width == 0) {
        LogPrintf(LOG_ERROR, "TileMapAddTile: resource %s has no width\n", name);
        return -1;
    }
    if (height == 0) {
        LogPrintf(LOG_ERROR, "TileMapAddTile: resource %s has no height\n", name);
        return -1;
    }
    if (height != map->TileHeight) {
        LogPrintf(LOG_ERROR, "TileMapAddTile: resource %s has mismatched height %d instead of %d\n", name, height,
                  map->TileHeight);
        return -1;
    }
    if (width != map->TileWidth) {
        LogPrintf(LOG_ERROR, "TileMapAddTile: resource %s has mismatched width %d instead of %d\n", name, width,
                  map->TileWidth);
        return -1;
    }
    // The tile is appended with no duplicate check, and its number is its index in the list.
    TileIDArrayAdd(&map->tmRes, &map->tmTileSet, resource->rID);
    return map->tmTileSet.count - 1;
}

int TileMapAddTileSet(TileMap *map, TileSet *set)
{
    // Each tile of the set goes through TileMapAddTile in order. Any bad id or size mismatch is
    // fatal, so a return here is always 1.
    for (int i = 0; i < TileSetTileCount(set); i++) {
        ResID id = TileSetTileAt(set, i);
        Res *tile = ResByID(id);
        if (!tile)
            ResFatal("TileMapAddTileSet: tileset %s(%d) returned an invalid tile id %d\n", ResNameOf(&set->tsRes),
                     set->tsRes.rID, id);
        if (TileMapAddTile(map, tile) < 0)
            ResFatal("TileMapAddTileSet: failed to add tile %s(%d) to tilemap aborting\n", ResNameOf(tile), id);
    }
    return 1;
}

// ---- cells ----

static bool TileMapIsAnimation(ResID id)
{
    // Negative or unresolved ids count as not animated.
    Res *r = id >= 0 ? ResByID(id) : nullptr;
    return r && ResTypeIsA(r->rTypeID, AnimationTypeID());
}

static void TileMapLogGrowth(TileMap *map, const char *what)
{
    LogPrintf(LOG_DEBUG, "TileMapSetTile: Adding %s, start=%d,%d, origin=%d,%d, size %d,%d\n", what, map->TileStartX,
              map->TileStartY, map->TileOriginX, map->TileOriginY, map->TileCountX, map->TileCountY);
}

void TileMapSetTile(TileMap *map, int row, int col, int tileNumber)
{
    int64_t index;
    // Cells outside the allocation are ignored silently.
    if (!TileMapCell(map, row, col, &index))
        return;
    // A Tile gives the cell both its pictures. Any other resolved id is used as the background
    // alone, and an invalid number clears the cell to -1.
    ResID fg = -1, bg = -1, id = TileMapGetTileResID(map, tileNumber);
    if (Tile *tile = TileByID(id)) {
        fg = tile->ForegroundID;
        bg = tile->BackgroundID;
    } else if (id >= 0) {
        bg = id;
    }
    if (TileMapIsAnimation(fg) || TileMapIsAnimation(bg) || TileMapIsAnimation(map->tmForeground[index]) ||
        TileMapIsAnimation(map->tmBackground[index]))
        LogPrintf(LOG_ERROR, "Aragh, Dervo hasnt coded this yet, go bug him....\n");
    map->tmForeground[index] = fg;
    map->tmBackground[index] = bg;
    map->tmTiles[index] = id;
    // Clearing a cell never shrinks the used area.
    if (id < 0)
        return;
    // Back from the flat index to allocation coordinates, to see whether the used area must grow.
    int ax = (int)(index % map->AllocCountX), ay = (int)(index / map->AllocCountX);
    // Growing left raises the origin by the same amount, so existing cells keep their map
    // coordinates. For example, with start 5 and origin 0, setting col -2 lands at ax 3, giving
    // start 3, origin 2 and count +2. Col 0 still maps to 0+3+2 = 5.
    if (ax < map->TileStartX) {
        int grow = map->TileStartX - ax;
        map->TileOriginX += grow;
        map->TileCountX += grow;
        map->TileStartX = ax;
        TileMapLogGrowth(map, "left column(s)");
    }
    if (ay < map->TileStartY) {
        int grow = map->TileStartY - ay;
        map->TileOriginY += grow;
        map->TileCountY += grow;
        map->TileStartY = ay;
        TileMapLogGrowth(map, "top row(s)");
    }
    // Growing right or down only lengthens the count; the start and origin stay put.
    if (ax >= (int64_t)map->TileStartX + map->TileCountX) {
        map->TileCountX = ax - map->TileStartX + 1;
        TileMapLogGrowth(map, "right column(s)");
    }
    if (ay >= (int64_t)map->TileStartY + map->TileCountY) {
        map->TileCountY = ay - map->TileStartY + 1;
        TileMapLogGrowth(map, "bottom row(s)");
    }
}

ResID TileMapGetTileID(TileMap *map, int row, int col)
{
    int64_t index;
    return TileMapCell(map, row, col, &index) ? map->tmTiles[index] : -1;
}

int TileMapGetTileNumber(TileMap *map, int row, int col)
{
    ResID id = TileMapGetTileID(map, row, col);
    // Gives the cell's position in the tile list, or -1 for an empty cell or an id not in the
    // list.
    return id < 0 ? -1 : TileMapGetTileNumberByID(map, id);
}

ResID TileMapGetTileIDByMXMY(TileMap *map, int mx, int my)
{
    if (!map->tmTiles || map->TileWidth <= 0 || map->TileHeight <= 0)
        return -1;
    // Divides by 1000, then by the tile size. For example, mx 40000 with width 16 is column 2.
    // Integer division truncates toward zero, so values from -15999 to 15999 all land in column 0.
    return TileMapGetTileID(map, my / 1000 / map->TileHeight, mx / 1000 / map->TileWidth);
}

ResID TileMapBackgroundAt(TileMap *map, int usedRow, int usedCol)
{
    if (!map->tmTiles)
        return -1;
    // Rows and columns count from the used area's corner and ignore the origin, unlike
    // TileMapCell.
    int64_t ay = (int64_t)usedRow + map->TileStartY, ax = (int64_t)usedCol + map->TileStartX;
    if (ax < 0 || ay < 0 || ax >= map->AllocCountX || ay >= map->AllocCountY)
        return -1;
    return map->tmBackground[ay * map->AllocCountX + ax];
}

void TileMapClear(TileMap *map)
{
    if (!map->tmTiles)
        return;
    // Relies on the three arrays being one block that starts at tmForeground, so one loop clears
    // all of them.
    int64_t cells = (int64_t)map->AllocCountX * map->AllocCountY;
    for (int64_t i = 0; i < cells * 3; i++)
        map->tmForeground[i] = -1;
}

// Copies the source's cells into the destination's existing allocation and moves the source's
// actors over. Tiles are matched by resource id, not by number.
void TileMapCopy(TileMap *dst, TileMap *src)
{
    if (!dst) {
        LogPrintf(LOG_ERROR, "TileMapCopy: tmDst was NULL\n");
        return;
    }
    // A map copied onto itself is already its own copy.
    if (dst == src)
        return;
    // The destination keeps its allocation and tile list, but its used area collapses to nothing
    // and grows again as cells are set.
    TileMapClear(dst);
    dst->TileStartX = dst->TileStartY = dst->TileOriginX = dst->TileOriginY = 0;
    dst->TileCountX = dst->TileCountY = 0;
    if (!src)
        return;
    // Only the source's used area has to fit the destination's allocation.
    if (dst->AllocCountX < src->TileCountX || dst->AllocCountY < src->TileCountY) {
        LogPrintf(LOG_ERROR, "TileMapCopy: tmDst %d:%s (%dx%d) too small to hold %d:%s (%dx%d)\n", dst->tmRes.rID,
                  ResNameOf(&dst->tmRes), dst->AllocCountX, dst->AllocCountY, src->tmRes.rID, ResNameOf(&src->tmRes),
                  src->TileCountX, src->TileCountY);
        return;
    }
    // Source tile numbers map to destination numbers. An entry stays -1 when the destination lacks
    // the tile, and that cell is copied as empty.
    std::vector<int> translated((size_t)TileMapTileCount(src), -1);
    for (int i = 0; i < TileMapTileCount(src); i++) {
        ResID id = TileMapGetTileResID(src, i);
        if (id < 0)
            continue;
        translated[(size_t)i] = TileMapGetTileNumberByID(dst, id);
        if (translated[(size_t)i] < 0)
            LogPrintf(LOG_WARNING, "Tile %d:%s doesnt exist in destination %d:%s, mapping to NULL\n", id,
                      ResNameOf(ResByID(id)), dst->tmRes.rID, ResNameOf(&dst->tmRes));
    }
    for (int r = 0; r < src->TileCountY; r++)
        for (int c = 0; c < src->TileCountX; c++) {
            // Turns used-area coordinates back into map coordinates, which TileMapGetTileNumber
            // and TileMapSetTile take.
            int row = r - src->TileOriginY, col = c - src->TileOriginX;
            int n = TileMapGetTileNumber(src, row, col);
            TileMapSetTile(dst, row, col, n < 0 ? -1 : translated[(size_t)n]);
        }
    if (!src->tmActors.alIndex || !dst->tmActors.alIndex)
        return;
    // Moving an actor changes the source's array: walk a snapshot.
    std::vector<Actor *> actors = *src->tmActors.alIndex;
    for (Actor *actor : actors) {
        // Skips any actor that is no longer in the source list by the time it is reached.
        if (actor->aList != &src->tmActors)
            continue;
        LogPrintf(LOG_DEBUG, "TileMapCopy: moving actor %s(%d) to from tilemap %s(%d) to tilemap %s(%d)\n",
                  ResNameOf(&actor->aPlayer.apRes), actor->aPlayer.apRes.rID, ResNameOf(&src->tmRes), src->tmRes.rID,
                  ResNameOf(&dst->tmRes), dst->tmRes.rID);
        ActorRemove(&src->tmActors, actor);
        ActorAdd(&dst->tmActors, actor);
    }
}

// ---- text forms ----

int TileMapReadTileSetProp(Res *r, const char *name, XFile *file, int flags)
{
    // Parses { "name", "name" }; and adds each named Tile, image or TileSet to the tile list in
    // order. A set adds all of its tiles. Malformed text or unknown names stop the program.
    TileMap *map = (TileMap *)r;
    const char *fileName = ResPropFileName(file);
    if (ResPropReadNonSpace(file, nullptr) != '{')
        ResFatal("TileMapReadTileSetProp: %s:%d - TileSet property must start with a '{'\n", fileName,
                 XFileLineNumber(file));
    int c = ResPropReadNonSpace(file, nullptr);
    // An empty list is what a map without tiles writes.
    while (c != '}') {
        if (c != '"')
            ResFatal("TileMapReadTileSetProp: %s:%d - quoted string expected '\"'\n", fileName, XFileLineNumber(file));
        char tileName[RES_WORK_NAME_MAX + 1];
        if (!ResPropReadQuotedText(file, tileName, (int)sizeof(tileName)))
            ResFatal("TileMapReadTileSetProp: %s:%d - quoted string expected '\"'\n", fileName, XFileLineNumber(file));
        // The named resource is loaded, not just looked up.
        Res *tile = ResAlloc(tileName, 0);
        if (tile && (TileByID(tile->rID) || ResTypeIsA(tile->rTypeID, ImageType()))) {
            if (TileMapAddTile(map, tile) < 0)
                ResFatal("TileMapReadTileSetProp: %s:%d - failed to add tile '%s' to tilemap aborting\n", fileName,
                         XFileLineNumber(file), tileName);
        } else if (TileSet *set = tile ? TileSetByID(tile->rID) : nullptr) {
            if (TileMapAddTileSet(map, set) != 1)
                ResFatal("TileMapReadTileSetProp: %s:%d - failed to add tileset %s(%d) to tilemap aborting\n",
                         fileName, XFileLineNumber(file), ResNameOf(tile), tile->rID);
        } else {
            ResFatal("TileMapReadTileSetProp: %s:%d - \"%s\" is not a Tile or TileSet resource.\n", fileName,
                     XFileLineNumber(file), tileName);
        }
        // A comma before the closing brace is accepted, since the comma is consumed and the loop
        // then sees '}'.
        c = ResPropReadNonSpace(file, nullptr);
        if (c == ',')
            c = ResPropReadNonSpace(file, nullptr);
        else if (c != '}')
            ResFatal("TileMapReadTileSetProp: %s:%d - expected '}' or ',', got '%c'\n", fileName,
                     XFileLineNumber(file), c);
    }
    // The property must be closed by a semicolon after the brace.
    if (ResPropReadNonSpace(file, nullptr) != ';')
        ResFatal("TileMapReadTileSetProp: %s:%d - property must end with a ';'\n", fileName, XFileLineNumber(file));
    return 1;
}

// Writes the tile list in the form the reader takes. A tile that belongs to a set is written as
// the set's name, once, because reading that name adds all the set's tiles again.
int TileMapWriteTileSetProp(Res *r, ResPropDesc *desc, XFile *file, int arg)
{
    TileMap *map = (TileMap *)r;
    XFilePrintf(file, "{\n");
    XFileIndent(file, 2);
    // Sets already named; the list is scanned linearly, which is fine for a few sets.
    std::vector<ResID> setsWritten;
    bool first = true;
    for (int i = 0; i < TileMapTileCount(map); i++) {
        ResID id = map->tmTileSet.items[i];
        Res *entry = ResByID(id);
        if (!entry)
            ResFatal("TileMapWriteTileSetProp: tilemap %s - invalid tileID %d\n", ResNameOf(r), id);
        Res *named = entry;
        Tile *tile = TileByID(id);
        // A tile whose set id does not resolve to a TileSet is fatal rather than written alone.
        if (tile && tile->tTileSetID >= 0) {
            named = ResByID(tile->tTileSetID);
            if (!named || !TileSetByID(named->rID))
                ResFatal("TileMapWriteTileSetProp: tile %s(%d) - invalid tileSetID %d\n", ResNameOf(entry), id,
                         tile->tTileSetID);
            bool seen = false;
            for (ResID s : setsWritten)
                seen = seen || s == named->rID;
            if (seen)
                continue;
            setsWritten.push_back(named->rID);
        }
        // Entries are separated by ",\n", and an empty list writes "{\n\n}".
        XFilePrintf(file, "%s\"%s\"", first ? "" : ",\n", ResNameOf(named));
        first = false;
    }
    XFilePrintf(file, "\n");
    XFileIndent(file, -2);
    XFilePrintf(file, "}");
    return 1;
}

// Reads tile numbers row by row across TileCountX columns. -1 means empty, and each value is set
// through TileMapSetTile.
int TileMapReadTileArrayProp(Res *r, const char *name, XFile *file, int flags)
{
    TileMap *map = (TileMap *)r;
    const char *fileName = ResPropFileName(file);
    if (!map->tmTiles) {
        // The origin read before the cells names where map cell (0, 0) lies in
        // them; making the arrays must not lose it.
        int originX = map->TileOriginX, originY = map->TileOriginY;
        TileMapTileArrayAlloc(map);
        map->TileOriginX = originX;
        map->TileOriginY = originY;
    }
    if (ResPropReadNonSpace(file, nullptr) != '{')
        ResFatal("TileMapReadTileArrayProp: %s:%d - TileSet property must start with a '{'\n", fileName,
                 XFileLineNumber(file));
    // There can be at most TileCountX*TileCountY values. Numbers must come from the tile list as
    // read so far, so TileSet has to appear earlier in the file.
    int64_t n = 0, cells = (int64_t)map->TileCountX * map->TileCountY;
    int count = TileMapTileCount(map);
    int c = ResPropReadNonSpace(file, nullptr);
    while (c != '}') {
        // Only a single leading minus is taken, and it must be followed directly by a digit.
        bool negative = c == '-';
        if (negative)
            c = ResPropReadChar(file);
        if (!isdigit(c))
            ResFatal("TileMapReadTileArrayProp: %s:%d - [0-9,-] expected, got '%c'\n", fileName, XFileLineNumber(file),
                     c);
        int64_t value = 0;
        while (isdigit(c)) {
            // Accumulation stops growing once past INT_MAX, so very long digit runs cannot
            // overflow. The range check below then rejects them.
            if (value <= INT_MAX)
                value = value * 10 + (c - '0');
            c = ResPropReadChar(file);
        }
        if (negative)
            value = -value;
        if (isspace(c))
            c = ResPropReadNonSpace(file, nullptr);
        if (n >= cells)
            ResFatal("TileMapReadTileArrayProp: %s:%d - mapwidth=%d*mapheight=%d exceeded\n", fileName,
                     XFileLineNumber(file), map->TileCountX, map->TileCountY);
        // Valid values run from -1 to count-1. With no tiles read, anything but -1 is fatal.
        if (value < -1 || value >= count)
            ResFatal("TileMapReadTileArrayProp: %s:%d - %d is out of range for tileindex, 0 to %d expected\n",
                     fileName, XFileLineNumber(file), SaturateInt(value), count - 1);
        // The value's place in reading order gives used-area coordinates, and subtracting the
        // origin gives the map coordinates that TileMapSetTile expects.
        int row = (int)(n / map->TileCountX), col = (int)(n % map->TileCountX);
        TileMapSetTile(map, row - map->TileOriginY, col - map->TileOriginX, (int)value);
        n++;
        if (c == ',')
            c = ResPropReadNonSpace(file, nullptr);
        else if (c != '}')
            ResFatal("TileMapReadTileArrayProp: %s:%d - expected '}' or ',', got '%c'\n", fileName,
                     XFileLineNumber(file), c);
    }
    if (ResPropReadNonSpace(file, nullptr) != ';')
        ResFatal("TileMapReadTileArrayProp: %s:%d - property must end with a ';'\n", fileName, XFileLineNumber(file));
    return 1;
}

// Writes the used area row by row as tile numbers in width-4 fields, with commas between values
// and a newline at each row's end. A 2x2 map gives "   0,   1,\n  -1,   3\n". With no arrays, only
// the braces are written.
int TileMapWriteTileArrayProp(Res *r, ResPropDesc *desc, XFile *file, int arg)
{
    TileMap *map = (TileMap *)r;
    XFilePrintf(file, "{\n");
    XFileIndent(file, 2);
    if (map->tmTiles) {
        std::unordered_map<ResID, int> numbers;
        // Filling from the end leaves the first index for a repeated id, the same one
        // TileMapGetTileNumberByID gives.
        for (int i = TileMapTileCount(map) - 1; i >= 0; i--)
            numbers[map->tmTileSet.items[i]] = i;
        for (int row = 0; row < map->TileCountY; row++)
            for (int col = 0; col < map->TileCountX; col++) {
                // Used-area cell (row, col) shifted by the start into the allocation; the origin
                // plays no part here.
                int64_t index = ((int64_t)row + map->TileStartY) * map->AllocCountX + col + map->TileStartX;
                ResID id = map->tmTiles[index];
                int number = -1;
                if (id >= 0) {
                    auto found = numbers.find(id);
                    if (found == numbers.end())
                        ResFatal("TileMapWriteTileArrayProp: tilemap %s - unknown tile at %d, %d\n", ResNameOf(r), col,
                                 row);
                    number = found->second;
                }
                bool lastOfRow = col == map->TileCountX - 1, last = lastOfRow && row == map->TileCountY - 1;
                XFilePrintf(file, last ? "%4d\n" : lastOfRow ? "%4d,\n" : "%4d,", number);
            }
    }
    XFileIndent(file, -2);
    XFilePrintf(file, "}");
    return 1;
}

int TileMapReadActorListProp(Res *r, const char *name, XFile *file, int flags)
{
    TileMap *map = (TileMap *)r;
    const char *fileName = ResPropFileName(file);
    // Makes the list, and the cell arrays, so the sizes must already have been read.
    TileMapActorListAlloc(map);
    if (ResPropReadNonSpace(file, nullptr) != '{')
        ResFatal("TileMapReadActorListProp: %s:%d - ActorList property must start with a '{'\n", fileName,
                 XFileLineNumber(file));
    int at;
    int c = ResPropReadNonSpace(file, &at);
    if (c != '}') {
        // The first character goes back so the actor reader sees the whole block.
        ResPropUnread(file, at);
        ResID mapID = r->rID;
        for (;;) {
            // Reset before each read so that a block producing no actor is caught.
            map->TempActorID = -1;
            // Reads one actor block and stores its id in TempActorID through the map's own
            // property entry.
            ResPropReadResID(r, "TempActorID", file, flags | RES_LOAD_PROPS_FOLLOW, nullptr);
            if (map->TempActorID < 0)
                ResFatal("TileMapReadActorListProp: %s:%d - unable to read actor.\n", fileName, XFileLineNumber(file));
            // When the map's id no longer resolves after this, the read stops and reports success
            // without touching the map.
            ResCallLoaded(r, flags);
            if (!ResByID(mapID))
                return 1;
            Actor *actor = ActorByID(map->TempActorID);
            if (!actor)
                ResFatal("TileMapReadActorListProp: %s:%d - actor lost in space???\n", fileName,
                         XFileLineNumber(file));
            // Only actors that resolve by id are added, in file order.
            ActorAdd(&map->tmActors, actor);
            c = ResPropReadNonSpace(file, nullptr);
            if (c == '}')
                break;
            if (c != ',')
                ResFatal("TileMapReadActorListProp: %s:%d - unexpected character '%c' when ',' was expected.\n",
                         fileName, XFileLineNumber(file), c);
        }
    }
    c = ResPropReadNonSpace(file, nullptr);
    if (c != ';')
        ResFatal("TileMapReadActorListProp: %s:%d - unexpected character '%c' when ';' expected at end of ActorList.\n",
                 fileName, XFileLineNumber(file), c);
    return 1;
}

int TileMapWriteActorListProp(Res *r, ResPropDesc *desc, XFile *file, int arg)
{
    TileMap *map = (TileMap *)r;
    std::vector<Res *> actors;
    if (map->tmActors.alIndex)
        for (Actor *actor : *map->tmActors.alIndex) {
            // Every entry must be non-null and still resolve by id, or ResFatal is called.
            if (!actor || !ResByID(actor->aPlayer.apRes.rID))
                ResFatal("TileMapWriteActorListProp: null actor in tilemap %s(%d)\n", ResNameOf(r), r->rID);
            actors.push_back(&actor->aPlayer.apRes);
        }
    // Blocks are written in list order, and an empty or missing list writes "{}".
    TileWriteBlockList(file, actors);
    return 1;
}
