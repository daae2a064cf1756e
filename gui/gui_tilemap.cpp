// The tile-map view: its type and properties, the hit test that also finds
// the actor under the pointer (with "@mouseenter"/"@mouseleave" for it),
// mouse events forwarded to that actor, one actor step per animate pass, and
// drawing the visible cells, black surroundings and the actors.
//
// The map and the hovered actor are named by identifier and looked up at
// every use: scripts run between the uses.
#include "gui/gui_tilemap.h"

#include <algorithm>
#include <climits>
#include <cstddef>

#include "gfx/video.h"
#include "res/resprop.h"
#include "res/restype.h"
#include "script/event.h"
#include "world/actor.h"
#include "world/tilemap.h"

// -1 until GuiTileMapTypeID registers the type. The uninit proc sets it back to -1, so the next
// call registers the type again, and GuiTileMapOf returns null while it is -1.
static int guiTileMapTypeID = -1;

// Each entry ties a script-visible property name to a field offset, size and type; the empty entry
// ends the table. "TileMapID" defaults to -1, meaning no map.
static ResPropDesc guiTileMapProps[] = {
    {.pdName = "TileMapID", .pdOffset = offsetof(GuiTileMap, tmvTileMapID), .pdSize = 4,
     .pdType = RESPROP_TYPE_RESID, .pdDefault = -1, .pdFlags = RESPROP_FLAG_STREAM},
    {.pdName = "ScrollX", .pdOffset = offsetof(GuiTileMap, tmvScrollX), .pdSize = 4, .pdType = RESPROP_TYPE_INT,
     .pdFlags = RESPROP_FLAG_STREAM},
    {.pdName = "ScrollY", .pdOffset = offsetof(GuiTileMap, tmvScrollY), .pdSize = 4, .pdType = RESPROP_TYPE_INT,
     .pdFlags = RESPROP_FLAG_STREAM},
    {.pdName = "PauseTileMap", .pdOffset = offsetof(GuiTileMap, tmvPause), .pdSize = 4, .pdType = RESPROP_TYPE_BOOL,
     .pdFlags = RESPROP_FLAG_STREAM},
    {},
};

// Allocates a record the size of GuiTileMap; the name, id and flags are not used.
static Res *GuiTileMapAlloc(const char *name, ResID id, int flags)
{
    return ResRecordAlloc((int)sizeof(GuiTileMap));
}

static void GuiTileMapLoaded(Res *r, int flags) {}

static void GuiTileMapTypeUnInit()
{
    guiTileMapTypeID = -1;
}

// Registers the type on the first call, as a virtual type derived from GuiTypeID() with this
// file's property table and alloc, init and loaded procs; later calls return the stored id.
int GuiTileMapTypeID()
{
    if (guiTileMapTypeID < 0) {
        guiTileMapTypeID = ResTypeCreate("GuiTileMap", RESTYPE_VIRTUAL, guiTileMapProps, GuiTileMapAlloc, GuiFreeProc,
                                         GuiTileMapInitProc, GuiTileMapLoaded, nullptr, nullptr, GuiTypeID());
        ResTypeSetUnInitProc(guiTileMapTypeID, GuiTileMapTypeUnInit);
    }
    return guiTileMapTypeID;
}

// Checked downcast: null for a null node, before the type is registered, or for a node whose type
// is not GuiTileMap or derived from it. The cast works because tmvGui is the first member.
GuiTileMap *GuiTileMapOf(Gui *node)
{
    return node && guiTileMapTypeID >= 0 && ResTypeIsA(node->gRes.rTypeID, guiTileMapTypeID) ? (GuiTileMap *)node
                                                                                              : nullptr;
}

// The tile-map event proc is installed only when none is set yet, so a proc already set by a
// derived type survives. The base Gui init runs next, and only after it are the hover and map ids
// cleared to -1.
void GuiTileMapInitProc(Res *r, int flags)
{
    GuiTileMap *view = (GuiTileMap *)r;
    if (!view->tmvGui.gEventProc)
        view->tmvGui.gEventProc = GuiTileMapEventProc;
    GuiInitProc(r, flags);
    view->tmvHoverActorID = -1;
    view->tmvTileMapID = -1;
}

// Resolves the map by id on every call, so a map released by a script is seen as null.
TileMap *GuiTileMapMap(GuiTileMap *view)
{
    return view ? TileMapByID(view->tmvTileMapID) : nullptr;
}

// Sends the named event to the actor with this id, and does nothing when ActorByID finds none, as
// for a hover id of -1.
static void GuiTileMapTellActor(ResID id, const char *label, uint32_t bit)
{
    if (Actor *actor = ActorByID(id))
        ResCallEvent(&actor->aPlayer.apRes, label, bit);
}

static int GuiTileMapHitTest(GuiTileMap *view, TileMap *map, GuiHitTest *hit)
{
    // Saved so that a miss, or a paused view, leaves the hit result exactly as it was before this
    // view was tested; only an unpaused hit on the view itself keeps the view as the result.
    ResID before = hit->htResult;
    Gui *node = &view->tmvGui;
    ResID self = node->gRes.rID;
    GuiEventProcDefault(node, GUI_EVENT_HIT_TEST, (intptr_t)hit);
    if (hit->htResult != self || view->tmvPause) {
        hit->htResult = before;
        return 0;
    }
    // The pointer is made relative to the view's top-left corner, and the scroll offsets go with
    // it so the actor list can place the actors as they are drawn.
    Actor *actor = ActorListHitTest(&map->tmActors, view->tmvScrollX, view->tmvScrollY, hit->htX - node->gScreenX,
                                    hit->htY - node->gScreenY);
    ResID old = view->tmvHoverActorID;
    // With no actor under the pointer, the hover id is cleared before @mouseleave goes out. When
    // the same actor is still hovered, no event is sent.
    if (!actor) {
        view->tmvHoverActorID = -1;
        GuiTileMapTellActor(old, "@mouseleave", EVENT_BIT_MOUSELEAVE);
    } else if (actor->aPlayer.apRes.rID != old) {
        ResID id = actor->aPlayer.apRes.rID;
        GuiTileMapTellActor(old, "@mouseleave", EVENT_BIT_MOUSELEAVE);
        // The handler may have released the view.
        if ((view = GuiTileMapOf(GuiByID(self))))
            view->tmvHoverActorID = id;
        // @mouseenter is sent even if the view was released by the leave handler, because the
        // actor id is held locally.
        GuiTileMapTellActor(id, "@mouseenter", EVENT_BIT_MOUSEENTER);
    }
    return 0;
}

// Mouse events over an actor go to the actor alone; 1 when one was sent.
static bool GuiTileMapForward(GuiTileMap *view, int code)
{
    // A paused view forwards nothing, and the caller then falls back to the default handling.
    if (view->tmvPause)
        return false;
    ResID id = view->tmvHoverActorID;
    // A hovered actor that has since been released no longer takes events; the view handles them
    // itself.
    if (!ActorByID(id))
        return false;
    // A press sends @mousedown and then @activate, in that order. Any code other than down or move
    // is sent as @mouseup.
    if (code == GUI_EVENT_MOUSE_DOWN) {
        GuiTileMapTellActor(id, "@mousedown", EVENT_BIT_MOUSEDOWN);
        GuiTileMapTellActor(id, "@activate", EVENT_BIT_ACTIVATE);
    } else if (code == GUI_EVENT_MOUSE_MOVE) {
        GuiTileMapTellActor(id, "@mousemove", EVENT_BIT_MOUSEMOVE);
    } else {
        GuiTileMapTellActor(id, "@mouseup", EVENT_BIT_MOUSEUP);
    }
    return true;
}

static void GuiTileMapBlack(VideoSurface *s, int64_t x1, int64_t y1, int64_t x2, int64_t y2)
{
    // Coordinates are clamped into INT_MIN/2..INT_MAX/2 before narrowing to int, so huge maps or
    // offsets cannot wrap when converted.
    auto clampInt = [](int64_t v) { return (int)std::clamp<int64_t>(v, INT_MIN / 2, INT_MAX / 2); };
    VideoDrawRect(s, clampInt(x1), clampInt(y1), clampInt(x2), clampInt(y2), 0, 0, 0);
}

// The cells, their black surroundings and the actors, inside the clip.
static void GuiTileMapDrawMap(GuiTileMap *view, TileMap *map, VideoSurface *primary)
{
    Gui *node = &view->tmvGui;
    // The cell size is held in 64 bits so that products with cell counts and offsets cannot
    // overflow int.
    const int64_t TW = map->TileWidth, TH = map->TileHeight;
    // A script may have set a cell size that draws nothing.
    if (TW <= 0 || TH <= 0)
        return;
    // ox and oy are the screen position of cell (0,0). For example, gScreenX 100, TileOriginX 2,
    // TW 16 and scroll 10 give ox = 100 - 32 + 10 = 78.
    int64_t ox = node->gScreenX - map->TileOriginX * TW + view->tmvScrollX;
    int64_t oy = node->gScreenY - map->TileOriginY * TH + view->tmvScrollY;
    int64_t mw = TW * map->TileCountX, mh = TH * map->TileCountY, w = node->gWidth, h = node->gHeight;
    // Four bands lie around the map rectangle ox..ox+mw-1 by oy..oy+mh-1: above, below, left and
    // right. Each reaches one widget size past the map, so any part of the view the map leaves
    // uncovered turns black; the clip keeps the bands inside the view.
    GuiTileMapBlack(primary, ox - w, oy - h, ox + w + mw, oy - 1);
    GuiTileMapBlack(primary, ox - w, oy + mh, ox + w + mw, oy + h + mh);
    GuiTileMapBlack(primary, ox - w, oy, ox - 1, oy + mh);
    GuiTileMapBlack(primary, ox + mw, oy, ox + w + mw, oy + h + mh);
    // The first visible column is the one at the view's left edge, less one as a margin, and the
    // range spans the width plus two. With ox 78, gScreenX 100, TW 16 and w 64: c0 = 22/16 - 1 = 0
    // and c1 = 4 + 0 + 2 = 6, then both are clamped to the map.
    int64_t c0 = (node->gScreenX - ox) / TW - 1, c1 = w / TW + c0 + 2;
    int64_t r0 = (node->gScreenY - oy) / TH - 1, r1 = h / TH + r0 + 2;
    c0 = std::max<int64_t>(c0, 0);
    r0 = std::max<int64_t>(r0, 0);
    c1 = std::min<int64_t>(c1, map->TileCountX);
    r1 = std::min<int64_t>(r1, map->TileCountY);
    // Draws each visible cell's background picture at its screen position, skipping cells whose id
    // resolves to no resource.
    for (int64_t r = r0; r < r1; r++)
        for (int64_t c = c0; c < c1; c++)
            if (Res *picture = ResByID(TileMapBackgroundAt(map, (int)r, (int)c)))
                ResCallDraw(picture, (int)(ox + c * TW), (int)(oy + r * TH), 0, 0);
    // Actors are drawn after the cells, so they appear over them.
    ActorListDraw(&map->tmActors, view->tmvScrollX, view->tmvScrollY, node->gScreenX, node->gScreenY);
}

static void GuiTileMapDraw(GuiTileMap *view, TileMap *map)
{
    Gui *node = &view->tmvGui;
    ResID self = node->gRes.rID;
    // Without a primary surface nothing is drawn, but @draw is still raised so the script handler
    // runs.
    if (!VideoHasPrimary()) {
        ResCallEvent(&node->gRes, "@draw", EVENT_BIT_DRAW);
        return;
    }
    VideoSurface *primary = VideoGetPrimary();
    VideoRect old;
    // The clip becomes the intersection of the current clip and the view rectangle, and the old
    // clip is saved. The right and bottom edges are summed in 64 bits to avoid overflow.
    VideoSetClip(primary, std::max(primary->vsClipX1, node->gScreenX), std::max(primary->vsClipY1, node->gScreenY),
                 (int)std::min<int64_t>(primary->vsClipX2, (int64_t)node->gScreenX + node->gWidth - 1),
                 (int)std::min<int64_t>(primary->vsClipY2, (int64_t)node->gScreenY + node->gHeight - 1), &old);
    GuiTileMapDrawMap(view, map, primary);
    // The view is looked up again by id, because it may have been released while the map was
    // drawn.
    if (Gui *still = GuiByID(self))
        ResCallEvent(&still->gRes, "@draw", EVENT_BIT_DRAW);
    // Restores the clip saved before drawing, so widgets drawn later are not limited to this view.
    VideoSetClipRect(primary, &old, nullptr);
}

int GuiTileMapEventProc(Gui *node, int code, intptr_t arg)
{
    GuiTileMap *view = (GuiTileMap *)node;
    // The map is looked up afresh for every event. Hit test, animate and draw do nothing without a
    // map.
    TileMap *map = GuiTileMapMap(view);
    switch (code) {
    case GUI_EVENT_HIT_TEST:
        return map ? GuiTileMapHitTest(view, map, (GuiHitTest *)arg) : 0;
    case GUI_EVENT_MOUSE_DOWN:
    case GUI_EVENT_MOUSE_MOVE:
    case GUI_EVENT_MOUSE_UP:
        if (GuiTileMapForward(view, code))
            return 0;
        return GuiEventProcDefault(node, code, arg);
    case GUI_EVENT_ANIMATE: {
        if (!map)
            return 0;
        ResID self = node->gRes.rID;
        // Pausing stops only the actor step; @animate is still raised on every animate pass.
        if (!view->tmvPause)
            ActorListAnimate(map, &map->tmActors);
        if (Gui *still = GuiByID(self))
            ResCallEvent(&still->gRes, "@animate", EVENT_BIT_ANIMATE);
        return 0;
    }
    case GUI_EVENT_DRAW: {
        if (!map)
            return 0;
        GuiTileMapDraw(view, map);
        return 0;
    }
    default:
        return GuiEventProcDefault(node, code, arg);
    }
}

// Floor division for a positive divisor.
static int64_t GuiTileMapFloorDiv(int64_t a, int64_t b)
{
    // Truncating division would put -1 in cell 0. This computes -((1 + 15) / 16) = -1 for a = -1
    // and b = 16, so negative positions fall in negative cells.
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// The cell of a screen coordinate, origin the view's screen position plus
// its scroll offset; 0 without a map or a usable cell size.
static int GuiTileMapCell(GuiTileMap *view, int64_t d, bool rows)
{
    TileMap *map = GuiTileMapMap(view);
    // Rows use the tile height and columns the tile width. A missing map, or a size of 0 or less,
    // yields cell 0 rather than a division by zero.
    int size = map ? (rows ? map->TileHeight : map->TileWidth) : 0;
    return size > 0 ? (int)GuiTileMapFloorDiv(d, size) : 0;
}

int GuiTileMapGetCol(GuiTileMap *view, int x)
{
    // The offset is taken from the map's pixel 0, without the tile origin. For example, x 130,
    // gScreenX 100 and scroll 10 give d = 20, and with TW 16 that is column 1.
    return GuiTileMapCell(view, (int64_t)x - view->tmvScrollX - view->tmvGui.gScreenX, false);
}

int GuiTileMapGetRow(GuiTileMap *view, int y)
{
    return GuiTileMapCell(view, (int64_t)y - view->tmvScrollY - view->tmvGui.gScreenY, true);
}
