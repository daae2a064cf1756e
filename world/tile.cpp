// Tiles and tile sets: the two types, the edge-name constants of property
// files and scripts, the pictures of a tile written as names or as cell
// numbers of its set, and the TileArray text form that reads a set's tiles
// inline and turns their cell numbers into ImageProxys of the strip.
#include "world/tile.h"

#include <climits>
#include <cstddef>
#include <cstdio>

#include "core/log.h"
#include "fs/xfile.h"
#include "gfx/image.h"
#include "gfx/video.h"
#include "res/resprop.h"
#include "res/respropfile.h"
#include "res/restype.h"
#include "script/sysvar.h"


// This is the capacity of a TileIDArray's first allocation; later growth doubles it.
enum { TILE_ID_ARRAY_CAPACITY = 1024 };

// A value of -1 means the type is not created yet. TileType and TileSetType create their types on
// first call, and TileTypesUnInit resets both ids.
static int tileTypeID = -1;
static int tileSetTypeID = -1;

// The edge names with and without the underscore, the slope codes and the
// other bits, as property files write them.
static const ResPropConst tileEdgeConsts[] = {
    {"UP_ENTERING", TILE_F_UP_ENTERING},
    {"UP_LEAVING", TILE_F_UP_LEAVING},
    {"RIGHT_ENTERING", TILE_F_RIGHT_ENTERING},
    {"RIGHT_LEAVING", TILE_F_RIGHT_LEAVING},
    {"DOWN_ENTERING", TILE_F_DOWN_ENTERING},
    {"DOWN_LEAVING", TILE_F_DOWN_LEAVING},
    {"LEFT_ENTERING", TILE_F_LEFT_ENTERING},
    {"LEFT_LEAVING", TILE_F_LEFT_LEAVING},
    {"UPENTERING", TILE_F_UP_ENTERING},
    {"UPLEAVING", TILE_F_UP_LEAVING},
    {"RIGHTENTERING", TILE_F_RIGHT_ENTERING},
    {"RIGHTLEAVING", TILE_F_RIGHT_LEAVING},
    {"DOWNENTERING", TILE_F_DOWN_ENTERING},
    {"DOWNLEAVING", TILE_F_DOWN_LEAVING},
    {"LEFTENTERING", TILE_F_LEFT_ENTERING},
    {"LEFTLEAVING", TILE_F_LEFT_LEAVING},
    {"SLOPE_UP_HIGH_0", TILE_F_SLOPE_UP_HIGH_0},
    {"SLOPE_UP_HIGH_1", TILE_F_SLOPE_UP_HIGH_1},
    {"SLOPE_UP", TILE_F_SLOPE_UP},
    {"SLOPE_UP_LOW_0", TILE_F_SLOPE_UP_LOW_0},
    {"SLOPE_UP_LOW_1", TILE_F_SLOPE_UP_LOW_1},
    {"SLOPE_DOWN_HIGH_0", TILE_F_SLOPE_DOWN_HIGH_0},
    {"SLOPE_DOWN_HIGH_1", TILE_F_SLOPE_DOWN_HIGH_1},
    {"SLOPE_DOWN", TILE_F_SLOPE_DOWN},
    {"SLOPE_DOWN_LOW_0", TILE_F_SLOPE_DOWN_LOW_0},
    {"SLOPE_DOWN_LOW_1", TILE_F_SLOPE_DOWN_LOW_1},
    {"SLOPE_TOP", TILE_F_SLOPE_TOP},
    {"SLOPE_BOTTOM", TILE_F_SLOPE_BOTTOM},
    {"SOLID", TILE_F_SOLID},
    {"USERDEF_0", 0x800000},
    {"USERDEF_1", 0x1000000},
    {"USERDEF_2", 0x2000000},
    {"USERDEF_3", 0x4000000},
    {"USERDEF_4", 0x8000000},
    {"USERDEF_5", 0x10000000},
    {"USERDEF_6", 0x20000000},
    {"USERDEF_7", 0x40000000},
    {nullptr, 0},
};

static int TileWritePictureProp(Res *r, ResPropDesc *desc, XFile *file, int arg);
static int TileSetImageGet(Res *r, const char *name, void *out, int arg);
static int TileSetImageSet(Res *r, const char *name, void *value, int kind, int fromScript);
static int TileSetCountGet(Res *r, const char *name, void *out, int arg);

// This builds a descriptor for a 4-byte field at its offset in the record, with a type, default
// and flags and no procs.
#define TILE_FIELD(record, name, field, type, def, flags)                                                \
    {.pdName = name, .pdOffset = offsetof(record, field), .pdSize = 4, .pdType = type, .pdDefault = def, \
     .pdFlags = flags}

// Both picture ids write through TileWritePictureProp, so a tile inside a set writes cell numbers
// instead of names. CollisionEdgeFlag reads its names from tileEdgeConsts and, having no default
// given, gets zero. The empty entry ends the table.
static ResPropDesc tileProps[] = {
    {.pdName = "ForegroundID",
     .pdOffset = offsetof(Tile, ForegroundID),
     .pdSize = 4,
     .pdWriteProc = TileWritePictureProp,
     .pdType = RESPROP_TYPE_RESID,
     .pdDefault = -1,
     .pdFlags = RESPROP_FLAG_DERIVED | RESPROP_FLAG_STREAM},
    {.pdName = "BackgroundID",
     .pdOffset = offsetof(Tile, BackgroundID),
     .pdSize = 4,
     .pdWriteProc = TileWritePictureProp,
     .pdType = RESPROP_TYPE_RESID,
     .pdDefault = -1,
     .pdFlags = RESPROP_FLAG_DERIVED | RESPROP_FLAG_STREAM},
    {.pdName = "CollisionEdgeFlag",
     .pdOffset = offsetof(Tile, CollisionEdgeFlag),
     .pdSize = 4,
     .pdType = RESPROP_TYPE_INT,
     .pdConsts = tileEdgeConsts,
     .pdFlags = RESPROP_FLAG_STREAM},
    {},
};

// ImageID has no field offset: its get and set procs route it to tsImageID and also set TileWidth.
// TileCount has only a get proc and reads tsTiles. ScratchID is where TileSetReadTileArrayProp
// receives each inline tile's id. TileArray's reader needs the image to be set already.
static ResPropDesc tileSetProps[] = {
    TILE_FIELD(TileSet, "TileHeight", TileHeight, RESPROP_TYPE_INT, 0, RESPROP_FLAG_DERIVED | RESPROP_FLAG_STREAM),
    TILE_FIELD(TileSet, "ScratchID", ScratchID, RESPROP_TYPE_RESID, -1, 0),
    TILE_FIELD(TileSet, "TileWidth", TileWidth, RESPROP_TYPE_INT, 0, RESPROP_FLAG_DERIVED),
    {.pdName = "ImageID",
     .pdGetProc = TileSetImageGet,
     .pdSetProc = TileSetImageSet,
     .pdType = RESPROP_TYPE_RESID,
     .pdDefault = -1,
     .pdFlags = RESPROP_FLAG_DERIVED | RESPROP_FLAG_STREAM | RESPROP_FLAG_NO_DEFAULT},
    {.pdName = "TileCount", .pdGetProc = TileSetCountGet, .pdType = RESPROP_TYPE_INT, .pdFlags = RESPROP_FLAG_DERIVED | RESPROP_FLAG_NO_DEFAULT},
    {.pdName = "TileArray",
     .pdReadProc = TileSetReadTileArrayProp,
     .pdWriteProc = TileSetWriteTileArrayProp,
     .pdType = RESPROP_TYPE_SPECIAL,
     .pdFlags = RESPROP_FLAG_DERIVED | RESPROP_FLAG_STREAM},
    {},
};

// ---- the types ----

static Res *TileAllocProc(const char *name, ResID id, int flags)
{
    return ResRecordAlloc((int)sizeof(Tile));
}

static void TileBaseInit(Res *r, int flags)
{
    Tile *tile = (Tile *)r;
    // All three ids start at -1, meaning no set and no pictures. TileInitProc later rejects a tile
    // whose two picture ids are both still -1.
    tile->BackgroundID = tile->ForegroundID = tile->tTileSetID = -1;
    ResCommonInit(r, flags);
}

static Res *TileSetAllocProc(const char *name, ResID id, int flags)
{
    return ResRecordAlloc((int)sizeof(TileSet));
}

static void TileSetInitProc(Res *r, int flags)
{
    ((TileSet *)r)->tsImageID = -1;
    ResCommonInit(r, flags);
}

void TileIDArrayAdd(const Res *owner, TileIDArray *array, ResID id)
{
    // When the array is full it grows: to 1024 first, then by doubling, e.g. 1024 to 2048. The
    // check runs before the multiplication, so capacity * sizeof(ResID) stays within int range.
    // New storage is taken through ResDataAllocFor for the owner, and the existing entries are
    // copied over.
    if (array->count == array->capacity) {
        int capacity = array->capacity ? array->capacity * 2 : TILE_ID_ARRAY_CAPACITY;
        if (capacity > INT_MAX / (int)sizeof(ResID))
            ResFatal("TileIDArrayAdd: %s - too many tiles\n", ResNameOf(owner));
        ResID *items = (ResID *)ResDataAllocFor(owner, (unsigned)capacity * sizeof(ResID), 4);
        for (int i = 0; i < array->count; i++)
            items[i] = array->items[i];
        array->items = items;
        array->capacity = capacity;
    }
    array->items[array->count++] = id;
}

static void TileTypesUnInit()
{
    // One proc serves both types and resets both ids, so the next TileType or TileSetType call
    // creates its type again.
    tileTypeID = tileSetTypeID = -1;
}

int TileType()
{
    if (tileTypeID < 0) {
        // This is created on the first call and registered under the extension "t". Its base init
        // sets the -1 defaults and its init proc checks the pictures.
        tileTypeID = ResTypeCreate("Tile", RESTYPE_VIRTUAL, tileProps, TileAllocProc, nullptr, TileBaseInit,
                                   TileInitProc, nullptr, nullptr, ResBaseType());
        ResTypeExtRegister("t", tileTypeID);
        ResTypeSetUnInitProc(tileTypeID, TileTypesUnInit);
        // Each edge constant is exported to scripts as TILE_F_ plus its name, e.g. UP_ENTERING
        // becomes TILE_F_UP_ENTERING. The skipped range 8..15 is exactly the no-underscore block
        // of the table, so reordering the table would change which names are skipped.
        for (const ResPropConst *c = tileEdgeConsts; c->pcName; c++) {
            // The names without underscore are the file form only.
            if (c >= tileEdgeConsts + 8 && c < tileEdgeConsts + 16)
                continue;
            // The longest table name, SLOPE_DOWN_HIGH_0, fits easily in 64 bytes with its prefix;
            // snprintf would truncate a longer one.
            char name[64];
            snprintf(name, sizeof(name), "TILE_F_%s", c->pcName);
            CodeSysVarAddStatic(name, CODE_SYSVAR_INT, (int32_t)c->pcValue);
        }
        // The mask and the none value exist only as script names, not as names in property files.
        CodeSysVarAddStatic("TILE_F_SLOPE_MASK", CODE_SYSVAR_INT, TILE_F_SLOPE_MASK);
        CodeSysVarAddStatic("TILE_F_SLOPE_NONE", CODE_SYSVAR_INT, TILE_F_SLOPE_NONE);
    }
    return tileTypeID;
}

int TileSetType()
{
    if (tileSetTypeID < 0) {
        // TileSetLoadedProc runs as the loaded proc and rejects a set without an image or a tile
        // height.
        tileSetTypeID = ResTypeCreate("TileSet", RESTYPE_VIRTUAL, tileSetProps, TileSetAllocProc, nullptr,
                                      TileSetInitProc, TileSetLoadedProc, nullptr, nullptr, ResBaseType());
        ResTypeExtRegister("ts", tileSetTypeID);
        ResTypeSetUnInitProc(tileSetTypeID, TileTypesUnInit);
    }
    return tileSetTypeID;
}

Tile *TileByID(ResID id)
{
    return (Tile *)ResOfType(ResByID(id), tileTypeID);
}

TileSet *TileSetByID(ResID id)
{
    return (TileSet *)ResOfType(ResByID(id), tileSetTypeID);
}

void TileInitProc(Res *r, int flags)
{
    Tile *tile = (Tile *)r;
    // A tile needs at least one picture.
    if (tile->ForegroundID == -1 && tile->BackgroundID == -1)
        ResFatal("TileInitProc: Tile %s - has no graphic elements (fg==bg==-1)\n", ResNameOf(r));
}

void TileSetLoadedProc(Res *r, int flags)
{
    TileSet *set = (TileSet *)r;
    if (set->tsImageID == -1)
        ResFatal("TileSetLoadedProc: TileSet %s(%d) has no imageID\n", ResNameOf(r), r->rID);
    // A cell's height and its offset are derived from TileHeight, so a zero or negative value is
    // fatal.
    if (set->TileHeight <= 0)
        ResFatal("TileSetLoadedProc: TileSet %s(%d) has no tileHeight\n", ResNameOf(r), r->rID);
}

int TileSetTileCount(TileSet *set)
{
    return set->tsTiles.count;
}

ResID TileSetTileAt(TileSet *set, int i)
{
    // An index out of range gives -1, the id used elsewhere for "none".
    return i >= 0 && i < set->tsTiles.count ? set->tsTiles.items[i] : -1;
}

// ---- a tile's pictures in property files ----

static Image *TileImageByID(ResID id)
{
    return (Image *)ResOfType(ResByID(id), ImageType());
}

// A name in quotes for a tile without a set; for a tile of a set the cell
// number its proxy shows, so the set reads it back into the same cell.
static int TileWritePictureProp(Res *r, ResPropDesc *desc, XFile *file, int arg)
{
    Tile *tile = (Tile *)r;
    // One write proc serves both picture properties; the descriptor's offset tells which one is
    // being written.
    ResID id = desc->pdOffset == (int)offsetof(Tile, ForegroundID) ? tile->ForegroundID : tile->BackgroundID;
    // A negative id, or one that no longer resolves, writes -1.
    Res *picture = id >= 0 ? ResByID(id) : nullptr;
    if (!picture) {
        XFilePrintf(file, "-1");
        return 1;
    }
    // A tile without a set writes its picture by name in quotes. An unnamed picture has nothing to
    // be read back by, so it writes -1.
    if (tile->tTileSetID < 0) {
        if (picture->rName)
            XFilePrintf(file, "\"%s\"", picture->rName);
        else
            XFilePrintf(file, "-1");
        return 1;
    }
    TileSet *set = TileSetByID(tile->tTileSetID);
    if (!set)
        ResFatal("TileWriteForegroundIDProp: tTileSetID %d has been released.\n", tile->tTileSetID);
    // Only a proxy knows its cell; anything else put there by a script has none.
    if (!ResTypeIsA(picture->rTypeID, ImageProxyType()) || set->TileHeight <= 0) {
        // Logging an error and writing -1 also covers a non-positive TileHeight, which would
        // otherwise be a divisor below.
        LogPrintf(LOG_ERROR, "TileWriteForegroundIDProp: tile %s(%d) of set %s shows %s(%d), not a cell of the set\n",
                  ResNameOf(r), r->rID, ResNameOf(&set->tsRes), ResNameOf(picture), picture->rID);
        XFilePrintf(file, "-1");
        return 1;
    }
    // The cell number is OffsetY / TileHeight. A proxy at OffsetY 96 in a set with TileHeight 32
    // writes 3, and TileSetCellProxy turns 3 back into OffsetY 96.
    XFilePrintf(file, "%d", ((ImageProxy *)picture)->ipImage.OffsetY / set->TileHeight);
    return 1;
}

// ---- the set's picture and count ----

static int TileSetImageGet(Res *r, const char *name, void *out, int arg)
{
    *(ResID *)out = ((TileSet *)r)->tsImageID;
    return 1;
}

static int TileSetImageSet(Res *r, const char *name, void *value, int kind, int fromScript)
{
    TileSet *set = (TileSet *)r;
    ResID id = *(ResID *)value;
    // Clearing the image also zeroes TileWidth.
    if (id == -1) {
        set->tsImageID = -1;
        set->TileWidth = 0;
        return 1;
    }
    Image *image = TileImageByID(id);
    // An id that does not resolve to an image is fatal.
    if (!image)
        ResFatal("Cannot assign an null image to tsImageID in tileset %s(%d).\n", ResNameOf(r), r->rID);
    set->tsImageID = id;
    // The width comes from the image's surface when one exists, else from its Width property. Each
    // cell is the strip's full width, and cells stack downward.
    set->TileWidth = image->imSurface ? image->imSurface->vsWidth : image->Width;
    return 1;
}

static int TileSetCountGet(Res *r, const char *name, void *out, int arg)
{
    *(int *)out = TileSetTileCount((TileSet *)r);
    return 1;
}

// ---- TileArray ----

// An unnamed proxy showing cell number cell of the set's strip.
static ResID TileSetCellProxy(TileSet *set, int cell)
{
    // Each call makes a new unnamed proxy, so each tile picture read gets its own.
    ImageProxy *proxy =
        (ImageProxy *)ResCreateWithPropFileByTypeID(ImageProxyType(), RES_LOAD_PROPS_FOLLOW, nullptr, nullptr);
    proxy->ImageID = set->tsImageID;
    // The proxy draws from its image's surface; it keeps none of its own, so
    // releasing it never frees the strip's pixels.
    proxy->ipImage.Width = set->TileWidth;
    proxy->ipImage.Height = set->TileHeight;
    proxy->ipImage.OffsetX = 0;
    // Cell 3 of a set with TileHeight 32 gives OffsetY 96. The cell is not checked against the
    // image's height.
    proxy->ipImage.OffsetY = cell * set->TileHeight;
    return proxy->ipImage.imRes.rID;
}

int TileSetReadTileArrayProp(Res *r, const char *name, XFile *file, int flags)
{
    TileSet *set = (TileSet *)r;
    const char *fileName = ResPropFileName(file);
    // Cells become proxies of the set's image, so ImageID must be read before TileArray.
    if (!TileImageByID(set->tsImageID))
        ResFatal("TileSetReadTileArrayProp: %s:%d - TileSet has not ImageID set.\n", fileName, XFileLineNumber(file));
    if (ResPropReadNonSpace(file, nullptr) != '{')
        ResFatal("TileSetReadTileArrayProp: %s:%d - TileArray property must start with a '{'\n", fileName,
                 XFileLineNumber(file));
    // at records the position of the first character so that it can be pushed back.
    int at;
    int c = ResPropReadNonSpace(file, &at);
    // "{}" is what an empty set writes.
    if (c != '}') {
        // This pushes the character back so that the first tile's reader sees it.
        ResPropUnread(file, at);
        for (;;) {
            // Resetting ScratchID keeps the previous tile's id from being taken as this one's.
            set->ScratchID = -1;
            // This reads one inline tile block and stores the new tile's id in ScratchID.
            ResPropReadResID(r, "ScratchID", file, flags | RES_LOAD_PROPS_FOLLOW, nullptr);
            Tile *tile = TileByID(set->ScratchID);
            if (!tile)
                ResFatal("TileSetReadTileArrayProp: %s:%d - TileArray failed to load, expected a tile here\n",
                         fileName, XFileLineNumber(file));
            // A tile that already belongs to a different set is fatal; one that already names this
            // set is accepted.
            if (tile->tTileSetID >= 0 && tile->tTileSetID != r->rID) {
                Res *other = ResByID(tile->tTileSetID);
                ResFatal("TileSetReadTileArrayProp: %s:%d - Tile %s(%d) claims to already have a TileSet %s(%d) "
                         "other than me\n",
                         fileName, XFileLineNumber(file), ResNameOf(&tile->tRes), tile->tRes.rID,
                         other ? ResNameOf(other) : "(null)", tile->tTileSetID);
            }
            tile->tTileSetID = r->rID;
            // At this point the picture ids hold cell numbers as read from the file, and they are
            // replaced by proxy ids.
            if (tile->ForegroundID >= 0)
                tile->ForegroundID = TileSetCellProxy(set, tile->ForegroundID);
            if (tile->BackgroundID >= 0)
                tile->BackgroundID = TileSetCellProxy(set, tile->BackgroundID);
            // Tiles are appended in file order; that order gives the indices for TileSetTileAt and
            // the order in which they are written.
            TileIDArrayAdd(r, &set->tsTiles, tile->tRes.rID);
            // After each tile, ',' continues the list, '}' ends it, and anything else is fatal.
            c = ResPropReadNonSpace(file, nullptr);
            if (c == '}')
                break;
            if (c != ',')
                ResFatal("TileSetReadTileArrayProp: %s:%d - TileArray unexpected character '%c'\n", fileName,
                         XFileLineNumber(file), c);
        }
    }
    // The property must close with ';' whether the list is empty or not.
    if (ResPropReadNonSpace(file, nullptr) != ';')
        ResFatal("TileSetReadTileArrayProp: %s:%d - TileArray property must end in a ;\n", fileName,
                 XFileLineNumber(file));
    return 1;
}

void TileWriteBlockList(XFile *file, const std::vector<Res *> &blocks)
{
    // An empty list writes "{}", which TileSetReadTileArrayProp accepts as an empty set.
    if (blocks.empty()) {
        XFilePrintf(file, "{}");
        return;
    }
    XFilePrintf(file, "{\n");
    XFileIndent(file, 2);
    for (size_t i = 0; i < blocks.size(); i++) {
        Res *block = blocks[i];
        if (i)
            XFilePrintf(file, ",\n");
        const char *typeName = ResTypeGet(block->rTypeID)->rtName;
        // Each block is written as its type name, its name in quotes when it has one, then its
        // properties. Blocks are separated by commas and indented by 2.
        if (block->rName)
            XFilePrintf(file, "%s(\"%s\") ", typeName, block->rName);
        else
            XFilePrintf(file, "%s ", typeName);
        // For tiles this goes through TileWritePictureProp, so pictures are written as cell
        // numbers.
        ResPropWrite(block, file);
    }
    XFileIndent(file, -2);
    XFilePrintf(file, "\n}");
}

int TileSetWriteTileArrayProp(Res *r, ResPropDesc *desc, XFile *file, int arg)
{
    TileSet *set = (TileSet *)r;
    std::vector<Res *> tiles;
    for (int i = 0; i < TileSetTileCount(set); i++) {
        ResID id = TileSetTileAt(set, i);
        Res *tile = ResByID(id);
        // A released tile id is fatal rather than being skipped, so written indices always match
        // the set's indices.
        if (!tile)
            ResFatal("TileSetWriteTileArrayProp: TileSet %s(%d) - ResID %d was released, can't save it!\n",
                     ResNameOf(r), r->rID, id);
        tiles.push_back(tile);
    }
    TileWriteBlockList(file, tiles);
    return 1;
}
