// Actors and actor lists: the Actor type, joining and leaving a map, moving
// with the position clamped to the map's region, the per-step walk along tile
// edges, the pass over overlapping pairs that pushes solid actors apart and
// sends the collision events, drawing in three layers, and picking the actor
// under a point.
//
// Positions, velocities and edges are milli-pixels in 32-bit fields; every
// sum of them is computed in 64 bits and saturated when stored.
#include "world/actor.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "console/cvar.h"
#include "core/log.h"
#include "core/system.h"
#include "gfx/image.h"
#include "gfx/video.h"
#include "res/resprop.h"
#include "res/restype.h"
#include "script/event.h"
#include "script/sysvar.h"
#include "world/quadtree.h"
#include "world/tile.h"
#include "world/tilemap.h"

// Three draw layers, so ZOrder is clamped to 0..2. The two capacities are starting reserves for
// each map's index and for the shared scratch vectors.
enum { ACTOR_INDEX_CAPACITY = 4096, ACTOR_TEMP_CAPACITY = 4096, ACTOR_LAYERS = 3 };
// Cleared on each actor before it moves. AF_COLLISIONACTOR is included so the collision pass can
// set it afresh each step.
static const uint32_t actorTileBits = AF_COLLISIONTILE | AF_COLLISIONTILELEFT | AF_COLLISIONTILERIGHT |
                                      AF_COLLISIONTILEUP | AF_COLLISIONTILEDOWN | AF_COLLISIONACTOR;
// The share of an axis that has no finite value; it never moves an actor.
static const int64_t actorNoShare = INT_MAX;

// -1 until ActorType registers the type. ActorTypeUnInit resets it so the next ActorType call
// registers the type again.
static int actorTypeID = -1;
// Shared scratch for quad-tree queries by the collision pass and by hit testing; the collision
// pass copies it before any handler runs.
static std::vector<Actor *> actorTempList;
// One bucket per layer, filled and emptied within each ActorListDraw.
static std::vector<Actor *> actorZList[ACTOR_LAYERS];
// Every list that exists: the maps' records live in the resource pools,
// which are dropped without their free procedures at shutdown.
static std::vector<ActorList *> actorLists;

static int ActorZOrderGet(Res *r, const char *name, void *out, int arg);
static int ActorZOrderSet(Res *r, const char *name, void *value, int kind, int fromScript);
static int ActorAnimationGet(Res *r, const char *name, void *out, int arg);
static int ActorAnimationSet(Res *r, const char *name, void *value, int kind, int fromScript);
static int ActorTileMapGet(Res *r, const char *name, void *out, int arg);

// Declares a 4-byte int property read and written at the field's offset, named after the field.
#define ACTOR_INT(field, flags)                                                                             \
    {.pdName = #field, .pdOffset = offsetof(Actor, field), .pdSize = 4, .pdType = RESPROP_TYPE_INT, \
     .pdFlags = flags}

// Ends with an empty entry, whose zero pdType ends the list. ZOrder, AnimationID and TilemapID go
// through procedures instead of offsets.
static ResPropDesc actorProps[] = {
    {.pdName = "Hidden", .pdOffset = offsetof(Actor, Hidden), .pdSize = 4, .pdType = RESPROP_TYPE_BOOL,
     .pdFlags = RESPROP_FLAG_STREAM},
    ACTOR_INT(Flag, RESPROP_FLAG_DERIVED),
    ACTOR_INT(DontAnimate, RESPROP_FLAG_STREAM),
    ACTOR_INT(CollisionTile, RESPROP_FLAG_STREAM),
    ACTOR_INT(CollisionActor, RESPROP_FLAG_STREAM),
    ACTOR_INT(CollisionRectMX, RESPROP_FLAG_STREAM),
    ACTOR_INT(CollisionRectMY, RESPROP_FLAG_STREAM),
    ACTOR_INT(CollisionRectMWidth, RESPROP_FLAG_STREAM),
    ACTOR_INT(CollisionRectMHeight, RESPROP_FLAG_STREAM),
    ACTOR_INT(UseGravity, RESPROP_FLAG_STREAM),
    ACTOR_INT(Solid, RESPROP_FLAG_STREAM),
    ACTOR_INT(MX, RESPROP_FLAG_DERIVED | RESPROP_FLAG_STREAM),
    ACTOR_INT(MY, RESPROP_FLAG_DERIVED | RESPROP_FLAG_STREAM),
    ACTOR_INT(VelMX, RESPROP_FLAG_STREAM),
    ACTOR_INT(VelMY, RESPROP_FLAG_STREAM),
    ACTOR_INT(ScreenX, RESPROP_FLAG_DERIVED),
    ACTOR_INT(ScreenY, RESPROP_FLAG_DERIVED),
    ACTOR_INT(MaxHeight, RESPROP_FLAG_DERIVED),
    ACTOR_INT(MaxWidth, RESPROP_FLAG_DERIVED),
    {.pdName = "ZOrder", .pdGetProc = ActorZOrderGet, .pdSetProc = ActorZOrderSet, .pdType = RESPROP_TYPE_INT,
     .pdFlags = RESPROP_FLAG_STREAM},
    {.pdName = "AnimationID", .pdGetProc = ActorAnimationGet, .pdSetProc = ActorAnimationSet,
     .pdType = RESPROP_TYPE_RESID, .pdDefault = -1, .pdFlags = RESPROP_FLAG_STREAM},
    {.pdName = "TilemapID", .pdGetProc = ActorTileMapGet, .pdType = RESPROP_TYPE_RESID, .pdDefault = -1,
     .pdFlags = RESPROP_FLAG_DERIVED | RESPROP_FLAG_NO_DEFAULT},
    {},
};

static int32_t Saturate(int64_t v)
{
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : (int32_t)v;
}

// Truncation towards zero that saturates (NaN is 0).
static int64_t TruncSaturate(float f)
{
    // Converting an out-of-range float to int64 is undefined, so huge values are capped first; the
    // cap fits in int64.
    if (std::isnan(f))
        return 0;
    if (f >= 9.0e18f)
        return INT64_C(9000000000000000000);
    if (f <= -9.0e18f)
        return -INT64_C(9000000000000000000);
    return (int64_t)f;
}

// ---- the type ----

static Res *ActorAllocProc(const char *name, ResID id, int flags)
{
    return ResRecordAlloc((int)sizeof(Actor));
}

static void ActorInitProc(Res *r, int flags)
{
    ((Actor *)r)->aSizedAnimationID = -1;
    ResCommonInit(r, flags);
}

static void ActorFreeProc(Res *r)
{
    Actor *actor = (Actor *)r;
    // Leaving the list keeps the map's index and quad tree from pointing at a freed record.
    if (actor->aList)
        ActorRemove(actor->aList, actor);
}

static void ActorTypeUnInit()
{
    actorTypeID = -1;
}

int ActorType()
{
    if (actorTypeID < 0) {
        // The type is virtual, is drawn by AnimationPlayerDraw and derives from the animation
        // player type. It gets the "ac" extension, and its flag constants are added to the script
        // constants on each registration.
        actorTypeID = ResTypeCreate("Actor", RESTYPE_VIRTUAL, actorProps, ActorAllocProc, ActorFreeProc, ActorInitProc,
                                    nullptr, AnimationPlayerDraw, nullptr, AnimationPlayerTypeID());
        ResTypeExtRegister("ac", actorTypeID);
        ResTypeSetUnInitProc(actorTypeID, ActorTypeUnInit);
        static const struct {
            const char *name;
            int32_t value;
        } constants[] = {{"AF_COLLISIONTILE", AF_COLLISIONTILE},
                         {"AF_COLLISIONTILELEFT", AF_COLLISIONTILELEFT},
                         {"AF_COLLISIONTILERIGHT", AF_COLLISIONTILERIGHT},
                         {"AF_COLLISIONTILEUP", AF_COLLISIONTILEUP},
                         {"AF_COLLISIONTILEDOWN", AF_COLLISIONTILEDOWN},
                         {"AF_COLLISIONACTOR", AF_COLLISIONACTOR},
                         {"ACTOR_SET_RELATIVE", ACTOR_SET_RELATIVE}};
        for (const auto &c : constants)
            CodeSysVarAddStatic(c.name, CODE_SYSVAR_INT, c.value);
    }
    return actorTypeID;
}

Actor *ActorByID(ResID id)
{
    return (Actor *)ResOfType(ResByID(id), actorTypeID);
}

static ResID ActorID(const Actor *actor)
{
    return actor->aPlayer.apRes.rID;
}

static int ActorZOrderGet(Res *r, const char *name, void *out, int arg)
{
    *(int *)out = ((Actor *)r)->ZOrder;
    return 1;
}

static int ActorZOrderSet(Res *r, const char *name, void *value, int kind, int fromScript)
{
    ((Actor *)r)->ZOrder = std::clamp(*(int *)value, 0, ACTOR_LAYERS - 1);
    return 1;
}

static int ActorAnimationGet(Res *r, const char *name, void *out, int arg)
{
    *(ResID *)out = ((Actor *)r)->aPlayer.apAnimationID;
    return 1;
}

// The actor leaves its list and joins it again: it goes to the end of the
// array and is sized for the new picture.
static int ActorAnimationSet(Res *r, const char *name, void *value, int kind, int fromScript)
{
    Actor *actor = (Actor *)r;
    ActorList *list = actor->aList;
    // ActorRemove clears AF_INDEXED, so ActorAdd pushes the actor at the end. ActorAdd re-sizes it
    // because the new ID differs from aSizedAnimationID. Both calls ignore a null list, so an
    // actor on no map just gets the new ID.
    ActorRemove(list, actor);
    actor->aPlayer.apAnimationID = *(ResID *)value;
    ActorAdd(list, actor);
    return 1;
}

static int ActorTileMapGet(Res *r, const char *name, void *out, int arg)
{
    *(ResID *)out = ActorTileMapID((Actor *)r);
    return 1;
}

ResID ActorTileMapID(const Actor *actor)
{
    // -1 while the actor is on no list.
    return actor->aList ? actor->aList->alOwnerID : -1;
}

// ---- lists ----

void ActorListsInit()
{
    actorTempList.reserve(ACTOR_TEMP_CAPACITY);
    for (std::vector<Actor *> &layer : actorZList)
        layer.reserve(ACTOR_TEMP_CAPACITY);
}

void ActorListsUnInit()
{
    // ActorListFree erases the list from actorLists, so taking the last entry each time ends the
    // loop.
    while (!actorLists.empty())
        ActorListFree(actorLists.back());
    // Assigning empty vectors gives their memory back, which clear would not.
    actorTempList = std::vector<Actor *>();
    for (std::vector<Actor *> &layer : actorZList)
        layer = std::vector<Actor *>();
}

void ActorListCreate(ActorList *list, ResID owner, int x1, int y1, int x2, int y2, int expected)
{
    // Starts at 4096 and doubles until it is at least four times the expected count: 2000 expected
    // needs 8000, so 8192. It is fatal if the bytes would pass INT_MAX.
    int64_t capacity = ACTOR_INDEX_CAPACITY;
    while (capacity < 4 * (int64_t)expected) {
        capacity *= 2;
        if (capacity > INT_MAX / (int64_t)sizeof(Actor *))
            ResFatal("ActorListCreate: size wrapped for actor index, out of mem\n");
    }
    list->alOwnerID = owner;
    list->alIndex = new std::vector<Actor *>();
    list->alIndex->reserve((size_t)capacity);
    // Positions on this list are clamped into this pixel region by ActorSetPosition.
    list->alTree = QuadTreeCreate(x1, y1, x2, y2);
    actorLists.push_back(list);
    // The largest actor record is worked out only for the debug log.
    int biggest = (int)sizeof(Actor);
    for (int t = 0; t < ResTypeCount(); t++)
        if (ResTypeIsA(t, ActorType()))
            biggest = std::max(biggest, (int)sizeof(Actor) + ResTypeGet(t)->rtUserDataSize);
    LogPrintf(LOG_DEBUG,
              "ActorListCreate: Creating list for (%d,%d) to (%d,%d) TileMap, (incidentally max actor size is %d "
              "bytes)\n",
              x1, y1, x2, y2, biggest);
}

void ActorListFree(ActorList *list)
{
    // A null index marks a list already freed or never created, so freeing twice does nothing.
    if (!list->alIndex)
        return;
    // The actors are not freed; only their link is cut, so a later ActorRemove or ActorFreeProc
    // leaves this list alone.
    for (Actor *actor : *list->alIndex) {
        actor->aList = nullptr;
        actor->Flag &= ~AF_INDEXED;
    }
    QuadTreeFree(list->alTree);
    actorLists.erase(std::find(actorLists.begin(), actorLists.end(), list));
    delete list->alIndex;
    list->alIndex = nullptr;
    list->alTree = nullptr;
}

void ActorUpdateSize(Actor *actor)
{
    ResID id = actor->aPlayer.apAnimationID;
    // Measures only when the shown resource changed since the last measuring. A negative ID, or
    // one that resolves to nothing, keeps the old size.
    if (id < 0 || id == actor->aSizedAnimationID)
        return;
    Res *shown = ResByID(id);
    if (!shown)
        return;
    int width = actor->MaxWidth, height = actor->MaxHeight;
    int lineType = ResTypeFindByName("Line");
    // An animation takes the largest width and height of its image frames, at least 1 by 1. Frames
    // that are not images are skipped.
    if (ResTypeIsA(shown->rTypeID, AnimationTypeID())) {
        Animation *animation = (Animation *)shown;
        width = height = 1;
        for (int i = 0; i < animation->anFrameCount; i++) {
            Res *frame = ResByID(animation->anFrames[i]);
            if (frame && ResTypeIsA(frame->rTypeID, ImageType())) {
                width = std::max(width, ((Image *)frame)->Width);
                height = std::max(height, ((Image *)frame)->Height);
            }
        }
    } else if (ResTypeIsA(shown->rTypeID, ImageType())) {
        width = ((Image *)shown)->Width;
        height = ((Image *)shown)->Height;
    } else if (lineType >= 0 && ResTypeIsA(shown->rTypeID, lineType)) {
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        ResPropGetInt(shown, "X1", &x1, 0);
        ResPropGetInt(shown, "Y1", &y1, 0);
        ResPropGetInt(shown, "X2", &x2, 0);
        ResPropGetInt(shown, "Y2", &y2, 0);
        // Both ends count: X1 = 2 and X2 = 10 give a width of 9.
        width = Saturate(std::llabs((int64_t)x2 - x1) + 1);
        height = Saturate(std::llabs((int64_t)y2 - y1) + 1);
    }
    // Stamped even when the size is unchanged, so the same ID is not measured again.
    actor->aSizedAnimationID = id;
    if (width == actor->MaxWidth && height == actor->MaxHeight)
        return;
    actor->MaxWidth = width;
    actor->MaxHeight = height;
    // Only an actor with no collision rectangle gets one from its size: an 8 x 8 picture gives
    // 8000 x 8000 milli-pixels.
    if (actor->CollisionRectMWidth == 0 && actor->CollisionRectMHeight == 0) {
        actor->CollisionRectMWidth = Saturate((int64_t)width * 1000);
        actor->CollisionRectMHeight = Saturate((int64_t)height * 1000);
    }
    // Re-inserted so the tree node matches the new size.
    if (actor->aList && actor->aNode) {
        QuadTreeRemove(actor);
        QuadTreeInsert(actor->aList->alTree, actor);
    }
}

void ActorAdd(ActorList *list, Actor *actor)
{
    // An actor already on a list, even this one, is ignored; it must be removed first.
    if (!list || !actor || !list->alIndex || actor->aList)
        return;
    // AF_INDEXED keeps one actor from entering the index twice.
    if (!(actor->Flag & AF_INDEXED)) {
        list->alIndex->push_back(actor);
        actor->Flag |= AF_INDEXED;
    }
    // Sized while aList is still null, so ActorUpdateSize does not touch the tree; the insert
    // below uses the final size.
    ActorUpdateSize(actor);
    actor->aList = list;
    if (actor->MaxWidth == 0 && actor->MaxHeight == 0)
        LogPrintf(LOG_DEBUG, "ActorAdd: Zero height and width?!? Whoa this probably wont work!!!!!!!!!\n");
    QuadTreeInsert(list->alTree, actor);
}

void ActorRemove(ActorList *list, Actor *actor)
{
    // Only the list an actor is on can let it go.
    if (!list || !actor || actor->aList != list)
        return;
    actor->aList = nullptr;
    if (actor->Flag & AF_INDEXED) {
        auto at = std::find(list->alIndex->begin(), list->alIndex->end(), actor);
        if (at != list->alIndex->end())
            list->alIndex->erase(at);
        actor->Flag &= ~AF_INDEXED;
    }
    QuadTreeRemove(actor);
}

// Stores an absolute position, clamped into the region of the actor's list,
// and keeps the actor's quad-tree node right.
static void ActorSetPosition(Actor *actor, int64_t mx, int64_t my)
{
    ActorList *list = actor->aList;
    QuadTreeNode *tree = list ? list->alTree : nullptr;
    // With no tree there is no region, so the position is stored only saturated.
    if (!tree) {
        actor->MX = Saturate(mx);
        actor->MY = Saturate(my);
        return;
    }
    // Only the top-left point is clamped: a tree ending at x2 = 128 allows MX up to 128000.
    mx = std::clamp(mx, (int64_t)tree->x1 * 1000, (int64_t)tree->x2 * 1000);
    my = std::clamp(my, (int64_t)tree->y1 * 1000, (int64_t)tree->y2 * 1000);
    // Moves within one pixel are stored without checking the tree.
    bool moved = mx / 1000 != actor->MX / 1000 || my / 1000 != actor->MY / 1000;
    actor->MX = Saturate(mx);
    actor->MY = Saturate(my);
    // The actor is re-inserted only when its node no longer holds it.
    if (moved && actor->aNode && !QuadTreeFits(actor)) {
        QuadTreeRemove(actor);
        QuadTreeInsert(tree, actor);
    }
}

// A coordinate whose bit 30 differs from bit 31 is an offset from current.
static int64_t ActorCoordinate(int32_t value, int32_t current)
{
    // When the ACTOR_SET_RELATIVE bit agrees with the sign bit, the value is absolute. Otherwise
    // that bit is set to match the sign bit, which gives back a signed offset: ACTOR_SET_RELATIVE
    // + 500 becomes current + 500.
    bool bit30 = (value & ACTOR_SET_RELATIVE) != 0, bit31 = value < 0;
    if (bit30 == bit31)
        return value;
    uint32_t raw = (uint32_t)value;
    raw = bit31 ? raw | (uint32_t)ACTOR_SET_RELATIVE : raw & ~(uint32_t)ACTOR_SET_RELATIVE;
    return (int64_t)current + (int32_t)raw;
}

void ActorSetMXMY(Actor *actor, int32_t mx, int32_t my)
{
    ActorSetPosition(actor, ActorCoordinate(mx, actor->MX), ActorCoordinate(my, actor->MY));
}

// ---- the tile walk ----

static bool ActorEdgeBlocks(TileMap *map, int64_t row, int64_t col, uint32_t bit)
{
    // A cell with no tile never blocks.
    Tile *tile = TileByID(TileMapGetTileID(map, Saturate(row), Saturate(col)));
    return tile && (tile->CollisionEdgeFlag & bit);
}

// Walks the leading edges from cell to cell towards the end of the step,
// checking each boundary before crossing it; a blocked axis stops on the
// last milli-pixel before the boundary and takes no more steps.
static void ActorTileWalk(TileMap *map, Actor *a, int64_t *pvx, int64_t *pvy)
{
    // Tile sizes are in milli-pixels. A zero-sized tile skips the walk, leaving the velocity
    // unchanged.
    const int64_t TW = (int64_t)map->TileWidth * 1000, TH = (int64_t)map->TileHeight * 1000;
    if (TW <= 0 || TH <= 0)
        return;
    int64_t vx = *pvx, vy = *pvy;
    // Edges are inclusive: a width of 8000 puts right at left + 7999.
    const int64_t left = (int64_t)a->MX + a->CollisionRectMX, right = left + a->CollisionRectMWidth - 1;
    const int64_t top = (int64_t)a->MY + a->CollisionRectMY, bottom = top + a->CollisionRectMHeight - 1;
    int64_t hEdge, vEdge, colLo, colHi, rowLo, rowHi;
    // The leading edge is the side the actor moves towards; zero velocity counts as moving right
    // or down. The k ranges reach one cell past the rectangle on each side, and are later narrowed
    // to the cells actually covered.
    if (vx < 0) {
        hEdge = left;
        colLo = -1;
        colHi = a->CollisionRectMWidth / TW + 1;
    } else {
        hEdge = right;
        colLo = -(a->CollisionRectMWidth / TW) - 2;
        colHi = 0;
    }
    if (vy < 0) {
        vEdge = top;
        rowLo = -1;
        rowHi = a->CollisionRectMHeight / TH + 1;
    } else {
        vEdge = bottom;
        rowLo = -(a->CollisionRectMHeight / TH) - 2;
        rowHi = 0;
    }
    const int64_t ix = hEdge % TW, iy = vEdge % TH;
    // With TW = 16000, hEdge = 15999 and vx = 2, c0 = 0 and c1 = 1, so there is one column
    // boundary to cross.
    const int64_t c0 = hEdge / TW, r0 = vEdge / TH, c1 = (hEdge + vx) / TW, r1 = (vEdge + vy) / TH;
    const int64_t nc = std::llabs(c1 - c0), nr = std::llabs(r1 - r0), total = nc + nr;
    const int64_t dc = c1 < c0 ? -1 : 1, dr = r1 < r0 ? -1 : 1;
    // The crossings of both axes are interleaved as in a line-drawing algorithm. With nc = 2 and
    // nr = 1 (total 3, acc starting at 1), the order is column, row, column.
    const bool rowsMajor = nr > nc;
    const int64_t minor = std::min(nc, nr);
    int64_t acc = std::max(nc, nr) / 2;
    int64_t c = c0, r = r0;
    bool colBlocked = false, rowBlocked = false;
    for (int64_t step = 0; step < total; step++) {
        acc += minor;
        bool alongRows = rowsMajor;
        if (acc >= total) {
            alongRows = !rowsMajor;
            acc -= total;
        }
        // The slope lets a crossing on one axis estimate where the rectangle lies on the other.
        // With vx = 0 it is infinite, so d / s gives a shift of 0 on row crossings.
        float s = (float)vy / (float)vx;
        if (!alongRows) {
            if (colBlocked)
                continue;
            // The distance to the boundary: moving right from ix = 5000 in a 16000-wide cell gives
            // d = 10999, leaving the edge at 15999. Moving left, d = -ix puts the edge on the
            // cell's first milli-pixel.
            int64_t d = dc < 0 ? (c - c0) * TW - ix : (c - c0 + 1) * TW - ix - 1;
            uint32_t leaving = dc < 0 ? TILE_F_LEFT_LEAVING : TILE_F_RIGHT_LEAVING;
            uint32_t entering = dc < 0 ? TILE_F_RIGHT_ENTERING : TILE_F_LEFT_ENTERING;
            int64_t shift = TruncSaturate(s * (float)d);
            // Only the rows the rectangle covers when it reaches this boundary are checked.
            int64_t firstRow = (top + shift) / TH, lastRow = (bottom + shift) / TH;
            bool blocked = false;
            for (int64_t k = rowLo; k <= rowHi && !blocked; k++) {
                int64_t row = r + k;
                if (row < firstRow || row > lastRow)
                    continue;
                // Blocked when the current cell forbids leaving on this side, or the next cell
                // forbids entering from the opposite side.
                blocked = ActorEdgeBlocks(map, row, c, leaving) || ActorEdgeBlocks(map, row, c + dc, entering);
            }
            if (blocked) {
                a->Flag |= AF_COLLISIONTILE | (dc < 0 ? AF_COLLISIONTILELEFT : AF_COLLISIONTILERIGHT);
                // The axis ends at the boundary. Its later crossings are skipped but still
                // counted, so the other axis keeps its order.
                vx = d;
                colBlocked = true;
            } else {
                c += dc;
            }
        } else {
            if (rowBlocked)
                continue;
            int64_t d = dr < 0 ? (r - r0) * TH - iy : (r - r0 + 1) * TH - iy - 1;
            uint32_t leaving = dr < 0 ? TILE_F_UP_LEAVING : TILE_F_DOWN_LEAVING;
            uint32_t entering = dr < 0 ? TILE_F_DOWN_ENTERING : TILE_F_UP_ENTERING;
            // Row crossings use the inverse slope to find the horizontal shift.
            int64_t shift = TruncSaturate((float)d / s);
            int64_t firstCol = (left + shift) / TW, lastCol = (right + shift) / TW;
            bool blocked = false;
            for (int64_t k = colLo; k <= colHi && !blocked; k++) {
                int64_t col = c + k;
                if (col < firstCol || col > lastCol)
                    continue;
                blocked = ActorEdgeBlocks(map, r, col, leaving) || ActorEdgeBlocks(map, r + dr, col, entering);
            }
            if (blocked) {
                a->Flag |= AF_COLLISIONTILE | (dr < 0 ? AF_COLLISIONTILEUP : AF_COLLISIONTILEDOWN);
                vy = d;
                rowBlocked = true;
            } else {
                r += dr;
            }
        }
    }
    *pvx = vx;
    *pvy = vy;
}

// ---- actor pairs ----

struct ActorRect {
    int64_t left, top, right, bottom;
};

static ActorRect ActorRectOf(const Actor *a)
{
    ActorRect rect;
    // Division truncates towards zero, so the rectangle is in whole pixels.
    rect.left = ((int64_t)a->CollisionRectMX + a->MX) / 1000;
    rect.top = ((int64_t)a->CollisionRectMY + a->MY) / 1000;
    rect.right = rect.left + a->CollisionRectMWidth / 1000 - 1;
    rect.bottom = rect.top + a->CollisionRectMHeight / 1000 - 1;
    return rect;
}

static bool ActorRectsOverlap(const ActorRect &a, const ActorRect &b)
{
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// The motion of A relative to B along one axis: moving the same way, the
// faster keeps the difference and the slower stands.
static void ActorRelativeMotion(int64_t dA, int64_t dB, int64_t *eA, int64_t *eB)
{
    // Moving the same way, only the faster actor keeps the difference: dA = 5 and dB = 2 give eA =
    // 3 and eB = 0. Moving opposite ways, or with one still, both keep their motion.
    if ((dA > 0 && dB > 0) || (dA < 0 && dB < 0)) {
        if (std::llabs(dA) > std::llabs(dB)) {
            *eA = dA - dB;
            *eB = 0;
        } else {
            *eA = 0;
            *eB = dB - dA;
        }
    } else {
        *eA = dA;
        *eB = dB;
    }
}

static void ActorShares(int64_t e, int64_t eB, int64_t overlap, int64_t *sA, int64_t *sB)
{
    // The overlap is split in proportion to motion. e = 3, eB = 0 and overlap = -4 give sA = -4
    // and sB = 0, so A backs out alone; e = 2 and eB = -2 give -2 and 2. With no relative motion,
    // A's share is 0 and B's is the no-share mark.
    if (overlap != 0 && e != eB) {
        *sA = e * overlap / (e - eB);
        *sB = *sA - overlap;
    } else {
        *sA = 0;
        *sB = actorNoShare;
    }
}

static void ActorPushBy(TileMap *map, Actor *a, int64_t gx, int64_t gy)
{
    // The push is added to the step's movement, which the gravity check below and later pairs
    // read.
    a->aMovedX = Saturate(a->aMovedX + gx);
    a->aMovedY = Saturate(a->aMovedY + gy);
    // The sub-pixel part is dropped first, then whole pixels are added.
    ActorSetPosition(a, (int64_t)a->MX / 1000 * 1000 + gx * 1000, (int64_t)a->MY / 1000 * 1000 + gy * 1000);
    // An axis whose total movement this step is now zero gets its velocity reset to gravity, as on
    // landing.
    if (a->UseGravity) {
        if (a->aMovedX == 0)
            a->VelMX = map->GravityMX;
        if (a->aMovedY == 0)
            a->VelMY = map->GravityMY;
    }
}

static void ActorPushApart(TileMap *map, Actor *A, Actor *B, ActorRect *ra, const ActorRect &rb)
{
    int64_t ex, dxB, ey, dyB;
    ActorRelativeMotion(A->aMovedX, B->aMovedX, &ex, &dxB);
    ActorRelativeMotion(A->aMovedY, B->aMovedY, &ey, &dyB);
    // The push needed on each axis. A not moving right of B goes past B's right edge; otherwise
    // past its left: ra 10..17 against rb 15..22 gives -3.
    int64_t px = ex - dxB < 1 ? rb.right - ra->left + 1 : rb.left - ra->right - 1;
    int64_t py = ey - dyB < 1 ? rb.bottom - ra->top + 1 : rb.top - ra->bottom - 1;
    int64_t gA, gB, hA, hB;
    ActorShares(ex, dxB, px, &gA, &gB);
    ActorShares(ey, dyB, py, &hA, &hB);
    // Vertical when A was above or below B before this step's vertical movement, or when the
    // horizontal overlap takes more units of relative motion to clear than the vertical one. The
    // other axis's shares are then zeroed.
    bool vertical = (dyB < ey && ra->bottom - ey < rb.top) || (ey < dyB && rb.bottom - dyB < ra->top) ||
                    std::fabs((double)(gB - gA) / (double)(ex - dxB)) > std::fabs((double)(hB - hA) / (double)(ey - dyB));
    if (vertical)
        gA = gB = 0;
    else
        hA = hB = 0;
    // The no-share mark only weighs in the comparison above; it is never applied as a move.
    if (gB == actorNoShare)
        gB = 0;
    if (hB == actorNoShare)
        hB = 0;
    if (gA == 0 && gB == 0 && hA == 0 && hB == 0)
        return;
    ActorPushBy(map, A, gA, hA);
    ActorPushBy(map, B, gB, hB);
    // A's rectangle moves with it so later candidates are tested against its new place; B's is
    // recomputed from its fields each time.
    ra->left += gA;
    ra->right += gA;
    ra->top += hA;
    ra->bottom += hA;
}

// ---- the step ----

// Whether the map is still there after an event.
static bool ActorMapAlive(TileMap *map, ResID mapID)
{
    // A script may free or replace the map; comparing the record now at the ID with this map
    // detects that.
    return ResByID(mapID) == &map->tmRes;
}

static bool ActorMovePass(TileMap *map, ActorList *list, ResID mapID)
{
    // Walks from the end, rechecking the bound each time because scripts run inside the loop can
    // shrink the index.
    for (int i = (int)list->alIndex->size() - 1; i >= 0; i--) {
        if (i >= (int)list->alIndex->size())
            continue;
        Actor *a = (*list->alIndex)[(size_t)i];
        if (a->DontAnimate)
            continue;
        // The animation advances and @ANIMATE runs before the move, so handlers see the position
        // from before the step.
        AnimationPlayerAnimate(&a->aPlayer);
        if (!ActorMapAlive(map, mapID))
            return false;
        ResCallEvent(&a->aPlayer.apRes, "@ANIMATE", EVENT_BIT_ANIMATE);
        if (!ActorMapAlive(map, mapID))
            return false;
        // The handler may have taken the actor off this map.
        if (a->aList != list)
            continue;
        // Clearing AF_COLLIDED here lets the collision pass handle the actor again this step.
        a->Flag &= ~(actorTileBits | AF_COLLIDED);
        int64_t vx = a->VelMX, vy = a->VelMY;
        if (a->CollisionTile)
            ActorTileWalk(map, a, &vx, &vy);
        // Movement is measured in whole pixels after clamping, which the push and gravity code
        // rely on.
        int32_t oldX = a->MX / 1000, oldY = a->MY / 1000;
        ActorSetPosition(a, (int64_t)a->MX + vx, (int64_t)a->MY + vy);
        a->aMovedX = a->MX / 1000 - oldX;
        a->aMovedY = a->MY / 1000 - oldY;
        if (a->UseGravity) {
            // A blocked axis restarts from gravity; a free one adds it, saturated. With GravityMY
            // = 200, VelMY goes 1000 to 1200, or to 200 on landing.
            a->VelMX = a->Flag & (AF_COLLISIONTILELEFT | AF_COLLISIONTILERIGHT)
                           ? map->GravityMX
                           : Saturate((int64_t)a->VelMX + map->GravityMX);
            a->VelMY = a->Flag & (AF_COLLISIONTILEUP | AF_COLLISIONTILEDOWN)
                           ? map->GravityMY
                           : Saturate((int64_t)a->VelMY + map->GravityMY);
        }
    }
    return true;
}

static bool ActorCollisionPass(TileMap *map, ActorList *list, ResID mapID)
{
    for (int i = (int)list->alIndex->size() - 1; i >= 0; i--) {
        if (i >= (int)list->alIndex->size())
            continue;
        Actor *a = (*list->alIndex)[(size_t)i];
        // AF_COLLIDED marks actors whose own pass is done; they are skipped as candidates, so each
        // pair is handled once per step.
        if (!a->CollisionActor || (a->Flag & AF_COLLIDED))
            continue;
        ActorRect ra = ActorRectOf(a);
        actorTempList.clear();
        QuadTreeQuery(list->alTree, &actorTempList, Saturate(ra.left), Saturate(ra.top), Saturate(ra.right),
                      Saturate(ra.bottom));
        // Handlers may query again: the candidates are this pass's own copy.
        std::vector<Actor *> candidates = actorTempList;
        for (Actor *b : candidates) {
            // A handler took A off the map, so its remaining candidates are dropped.
            if (a->aList != list)
                break;
            if (b == a || b->aList != list || !b->CollisionActor || (b->Flag & AF_COLLIDED))
                continue;
            ActorRect rb = ActorRectOf(b);
            if (!ActorRectsOverlap(ra, rb))
                continue;
            if (a->Solid && b->Solid)
                ActorPushApart(map, a, b, &ra, rb);
            a->Flag |= AF_COLLISIONACTOR;
            b->Flag |= AF_COLLISIONACTOR;
            ResID aID = ActorID(a), bID = ActorID(b);
            // Each side gets the other's ID, with 0 for A and 1 for B.
            ResParseEvent(&a->aPlayer.apRes, "@COLLISION", EVENT_BIT_COLLISION, "rd", bID, 0);
            if (!ActorMapAlive(map, mapID))
                return false;
            // B gets its event only if its ID still names the same record after A's handler.
            if (ActorByID(bID) == b)
                ResParseEvent(&b->aPlayer.apRes, "@COLLISION", EVENT_BIT_COLLISION, "rd", aID, 1);
            if (!ActorMapAlive(map, mapID))
                return false;
        }
        if (a->aList != list)
            continue;
        // The flag may also have been set while this actor was someone else's candidate.
        if (!(a->Flag & AF_COLLISIONACTOR)) {
            ResParseEvent(&a->aPlayer.apRes, "@NOCOLLISION", EVENT_BIT_NOCOLLISION, "");
            if (!ActorMapAlive(map, mapID))
                return false;
        }
        a->Flag |= AF_COLLIDED;
    }
    return true;
}

void ActorListAnimate(TileMap *map, ActorList *list)
{
    if (!map || !list || !list->alIndex)
        return;
    ResID mapID = map->tmRes.rID;
    // Raised around both passes, and lowered on every path because they return only through here.
    resReleaseLock++;
    // When the move pass reports the map gone, the collision pass is skipped.
    if (ActorMovePass(map, list, mapID))
        ActorCollisionPass(map, list, mapID);
    resReleaseLock--;
}

// ---- drawing and picking ----

void ActorListDraw(ActorList *list, int scrollX, int scrollY, int x, int y)
{
    if (!list || !list->alIndex || !VideoHasPrimary())
        return;
    resReleaseLock++;
    if (sys.cvDebugActorQuadTree && CVarGetIntValue(sys.cvDebugActorQuadTree))
        QuadTreeDrawOutline(list->alTree, x + scrollX, y + scrollY);
    VideoSurface *primary = VideoGetPrimary();
    // The visible area in map pixels is the clip size offset by the scroll.
    int64_t vx1 = -(int64_t)scrollX, vy1 = -(int64_t)scrollY;
    int64_t vx2 = (int64_t)primary->vsClipX2 - primary->vsClipX1 - scrollX;
    int64_t vy2 = (int64_t)primary->vsClipY2 - primary->vsClipY1 - scrollY;
    QuadTreeNode *tree = list->alTree;
    std::vector<Actor *> shown;
    // When the whole tree is in view, all actors are drawn in index order; otherwise in the
    // query's order.
    if (tree->x1 >= vx1 && tree->y1 >= vy1 && tree->x2 <= vx2 && tree->y2 <= vy2)
        shown = *list->alIndex;
    else
        QuadTreeQuery(tree, &shown, Saturate(vx1), Saturate(vy1), Saturate(vx2), Saturate(vy2));
    for (Actor *a : shown)
        if (!a->Hidden)
            actorZList[std::clamp(a->ZOrder, 0, ACTOR_LAYERS - 1)].push_back(a);
    for (std::vector<Actor *> &layerList : actorZList) {
        // The bucket is swapped out so a @DRAW that draws a list again starts from empty buckets.
        // The buffer goes back only if the slot is still empty, keeping its capacity.
        std::vector<Actor *> layer;
        layer.swap(layerList);
        for (Actor *a : layer) {
            // An earlier @DRAW may have taken it off the map.
            if (a->aList != list)
                continue;
            // ScreenX and ScreenY are derived each draw from the scroll and the list's screen
            // origin.
            a->ScreenX = Saturate((int64_t)x + scrollX + a->MX / 1000);
            a->ScreenY = Saturate((int64_t)y + scrollY + a->MY / 1000);
            AnimationPlayerDraw(&a->aPlayer.apRes, a->ScreenX, a->ScreenY, 0, 0);
            ResCallEvent(&a->aPlayer.apRes, "@DRAW", EVENT_BIT_DRAW);
        }
        layer.clear();
        if (layerList.empty())
            layerList.swap(layer);
    }
    resReleaseLock--;
}

Actor *ActorListHitTest(ActorList *list, int scrollX, int scrollY, int x, int y)
{
    if (!list || !list->alTree)
        return nullptr;
    int64_t px = (int64_t)x - scrollX, py = (int64_t)y - scrollY;
    actorTempList.clear();
    QuadTreeQueryPoint(list->alTree, &actorTempList, Saturate(px), Saturate(py));
    // Tests the found actors from last to first; the first whose picture is opaque at that point
    // is picked.
    for (size_t k = actorTempList.size(); k-- > 0;) {
        Actor *a = actorTempList[k];
        Res *picture = ResByID(AnimationPlayerCurrentImage(&a->aPlayer));
        if (!picture || !ResTypeIsA(picture->rTypeID, ImageType()))
            continue;
        Image *image = (Image *)picture;
        // The point is taken relative to the actor's top-left pixel.
        if (!ImageIsTransparent(image, Saturate(px - a->MX / 1000), Saturate(py - a->MY / 1000), image->Width,
                                image->Height))
            return a;
    }
    return nullptr;
}

void ActorListBroadcastEvent(ActorList *list, const char *label)
{
    if (!list || !list->alIndex || !label)
        return;
    // IDs are gathered first and each is looked up again, so handlers that free or remove actors
    // leave no stale pointer; the events go from last to first.
    std::vector<ResID> ids;
    for (Actor *a : *list->alIndex)
        ids.push_back(ActorID(a));
    uint32_t bit = EventLabelBit(label);
    for (size_t k = ids.size(); k-- > 0;)
        if (Actor *a = ActorByID(ids[k]))
            ResCallEvent(&a->aPlayer.apRes, label, bit);
}
