// The GUI base: the "Gui" type and its properties, the tree links and their
// file form, the walks, the default event procedure, input routing, draw
// order and focus bookkeeping.
//
// Script handlers run inside almost everything here (walks, hover changes,
// mouse clicks, hiding) and may create or release resources. Across such a
// call this module keeps identifiers, never record pointers, and looks the
// nodes up again afterwards: a released node is simply no longer found.
//
// The links are identifiers that scripts and the console may set one by one.
// A set or a child list that would make them run in a circle is refused, and
// every walk here still stops on a circle it meets (GuiChain for a single
// kind of link, the walk guard for whole-tree walks).
#include "gui/gui.h"

#include <strings.h>

#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <unordered_set>

#include "console/cvar.h"
#include "core/log.h"
#include "core/system.h"
#include "fs/xfile.h"
#include "input/input.h"
#include "res/respropfile.h"
#include "res/restype.h"

ResID guiRootID = -1;
ResID guiFocusLayerID = -1;
ResID guiHoverID = -1;
int guiMouseDown;
int guiMouseUpPending;
ResID guiCurrentParentID = -1;
ResID *(*guiLayerFocusProc)(Gui *node);

static int guiTypeID = -1;
static int guiNodeCount;       // GUI nodes in existence: the most a walk of the tree visits
static bool guiCircleReported; // a walk has met a circle of links (said once)

const ResPropConst guiHorizontalAlignConsts[] = {
    {"LEFTOF", GUI_ALIGN_LEFTOF}, {"LEFT", GUI_ALIGN_LEFT},       {"CENTER", GUI_ALIGN_CENTER},
    {"RIGHT", GUI_ALIGN_RIGHT},   {"RIGHTOF", GUI_ALIGN_RIGHTOF}, {nullptr, 0}};
const ResPropConst guiVerticalAlignConsts[] = {
    {"ABOVE", GUI_ALIGN_ABOVE},   {"TOP", GUI_ALIGN_TOP},     {"MIDDLE", GUI_ALIGN_MIDDLE},
    {"BOTTOM", GUI_ALIGN_BOTTOM}, {"BELOW", GUI_ALIGN_BELOW}, {nullptr, 0}};
static const ResPropConst guiAutoSizeConsts[] = {{"NO", GUI_AUTOSIZE_NONE},     {"NONE", GUI_AUTOSIZE_NONE},
                                                 {"WIDTH", GUI_AUTOSIZE_WIDTH}, {"HEIGHT", GUI_AUTOSIZE_HEIGHT},
                                                 {"BOTH", GUI_AUTOSIZE_BOTH},   {nullptr, 0}};

#define GUI_INT_PROP(name, field, type, def, flags)                                                             \
    {.pdName = name, .pdOffset = offsetof(Gui, field), .pdSize = sizeof(int), .pdType = type, .pdDefault = def, \
     .pdFlags = flags}
// A tree link: read from the field, set through the circle check.
#define GUI_LINK_PROP(name, field)                                                                          \
    {.pdName = name, .pdOffset = offsetof(Gui, field), .pdSize = sizeof(ResID), .pdSetProc = GuiLinkSet, \
     .pdType = RESPROP_TYPE_RESID, .pdDefault = -1, .pdFlags = RESPROP_FLAG_DERIVED}

static ResPropDesc guiProps[] = {
    GUI_INT_PROP("LastAnimatedFrame", gLastAnimatedFrame, RESPROP_TYPE_INT, 0, RESPROP_FLAG_DERIVED),
    GUI_INT_PROP("PauseOnEdit", gPauseOnEdit, RESPROP_TYPE_BOOL, 1, RESPROP_FLAG_STREAM),
    GUI_INT_PROP("ScreenX", gScreenX, RESPROP_TYPE_INT, 0, RESPROP_FLAG_DERIVED),
    GUI_INT_PROP("ScreenY", gScreenY, RESPROP_TYPE_INT, 0, RESPROP_FLAG_DERIVED),
    GUI_INT_PROP("X", gX, RESPROP_TYPE_INT, 0, RESPROP_FLAG_STREAM),
    GUI_INT_PROP("Y", gY, RESPROP_TYPE_INT, 0, RESPROP_FLAG_STREAM),
    GUI_INT_PROP("Width", gWidth, RESPROP_TYPE_INT, 0, RESPROP_FLAG_STREAM),
    GUI_INT_PROP("Height", gHeight, RESPROP_TYPE_INT, 0, RESPROP_FLAG_STREAM),
    GUI_INT_PROP("Disabled", gDisabled, RESPROP_TYPE_BOOL, 0, RESPROP_FLAG_STREAM),
    GUI_INT_PROP("ActiveWhileHidden", gActiveWhileHidden, RESPROP_TYPE_BOOL, 0, RESPROP_FLAG_STREAM),
    GUI_LINK_PROP("ParentID", gParentID),
    GUI_LINK_PROP("NextID", gNextID),
    GUI_LINK_PROP("PrevID", gPrevID),
    {.pdName = "Hidden",
     .pdGetProc = GuiHiddenGet,
     .pdSetProc = GuiHiddenSet,
     .pdType = RESPROP_TYPE_BOOL,
     .pdDefault = 0,
     .pdFlags = RESPROP_FLAG_STREAM},
    {.pdName = "AutoSize",
     .pdOffset = offsetof(Gui, gAutoSize),
     .pdSize = sizeof(int),
     .pdType = RESPROP_TYPE_INT,
     .pdConsts = guiAutoSizeConsts,
     .pdDefault = GUI_AUTOSIZE_BOTH,
     .pdFlags = RESPROP_FLAG_STREAM | RESPROP_FLAG_CONSTANTS_ONLY},
    {.pdName = "ChildID",
     .pdOffset = offsetof(Gui, gChildID),
     .pdSize = sizeof(ResID),
     .pdSetProc = GuiLinkSet,
     .pdReadProc = GuiLoadChildProp,
     .pdWriteProc = GuiWriteChildProp,
     .pdType = RESPROP_TYPE_RESID,
     .pdDefault = -1,
     .pdFlags = RESPROP_FLAG_DERIVED | RESPROP_FLAG_STREAM | RESPROP_FLAG_ALLOW_EMBED},
    {},
};

// The script event of each event code that has one, and what the default
// procedure answers after sending it.
struct GuiScriptEvent {
    const char *label;
    uint32_t bit;
    int result;
};

static const GuiScriptEvent guiScriptEvents[GUI_EVENT_COUNT] = {
    {}, {}, {}, {}, {}, {}, {}, {}, // queries and computations
    {"@activate", 0x100, 1},
    {"@animateend", 0x200, 1},
    {"@create", 0x400, 1},
    {"@free", 0x800, 0},
    {"@hide", 0x1000, 0},
    {"@input", 0x2000, 0},
    {"@mousedown", 0x4000, 1},
    {"@mouseenter", 0x8000, 1},
    {"@mouseleave", 0x10000, 1},
    {"@mousemove", 0x20000, 1},
    {"@mouseup", 0x40000, 1},
    {"@scroll", 0x80000, 1},
    {"@select", 0x100000, 0},
    {"@show", 0x200000, 0},
    {"@animate", 0x800000, 0},
    {"@draw", 0x2000000, 0},
    {"@gainfocus", 0x8000000, 0},
    {"@losefocus", 0x20000000, 0},
};

// ---- the type ----

static Res *GuiAlloc(const char *name, ResID id, int flags)
{
    return ResRecordAlloc((int)sizeof(Gui));
}

// The GUI's state lives as long as the type table: the resources it names
// are gone with it.
static void GuiTypeUnInit()
{
    guiTypeID = -1;
    guiRootID = guiFocusLayerID = guiHoverID = guiCurrentParentID = -1;
    guiMouseDown = guiMouseUpPending = 0;
    guiNodeCount = 0;
    guiCircleReported = false;
}

int GuiTypeID()
{
    if (guiTypeID < 0) {
        guiTypeID = ResTypeCreate("Gui", RESTYPE_VIRTUAL, guiProps, GuiAlloc, GuiFreeProc, GuiInitProc, nullptr,
                                  nullptr, nullptr, ResBaseType());
        ResTypeSetUnInitProc(guiTypeID, GuiTypeUnInit);
    }
    return guiTypeID;
}

Gui *GuiByID(ResID id)
{
    return (Gui *)ResOfType(ResByID(id), guiTypeID);
}

int GuiSend(Gui *node, int code, intptr_t arg)
{
    return node && node->gEventProc ? node->gEventProc(node, code, arg) : 0;
}

static int GuiSendID(ResID id, int code, intptr_t arg)
{
    return GuiSend(GuiByID(id), code, arg);
}

void GuiInitProc(Res *r, int flags)
{
    Gui *node = (Gui *)r;
    if (!node->gEventProc)
        node->gEventProc = GuiEventProcDefault;
    ResBaseInit(r, flags);
    node->gParentID = guiCurrentParentID;
    node->gChildID = node->gNextID = node->gPrevID = -1;
    node->gScreenX = node->gScreenY = 0;
    node->gWidth = node->gHeight = 0;
    node->gAutoSize = GUI_AUTOSIZE_BOTH;
    node->gPauseOnEdit = 1;
    CVarCreateInt("guiInputEnabled", 1, 0);
    guiNodeCount++;
}

void GuiFreeProc(Res *r)
{
    Gui *node = (Gui *)r;
    ResID id = r->rID;
    if (guiFocusLayerID == id)
        guiFocusLayerID = -1;
    if (guiRootID == id) {
        guiRootID = -1;
        for (ResID candidate : {node->gPrevID, node->gNextID, node->gParentID, node->gChildID})
            if (candidate >= 0) {
                guiRootID = candidate;
                break;
            }
    }
    GuiUnlink(node);
    guiNodeCount--;
}

// ---- following links ----

GuiChain GuiChainStart(Gui *node, ResID Gui::*link)
{
    return {link, node, 0, 1, 0};
}

// The mark stays put for a span of steps, then jumps to the present node and
// the span doubles: a chain that runs in a circle meets the mark within
// about twice the circle's length.
Gui *GuiChainNext(GuiChain *chain, Gui *node)
{
    Gui *next = node ? GuiByID(node->*chain->gcLink) : nullptr;
    if (!next)
        return nullptr;
    if (next == chain->gcMark) {
        chain->gcCircle = 1;
        return nullptr;
    }
    if (++chain->gcSteps == chain->gcSpan) {
        chain->gcMark = next;
        chain->gcSpan *= 2;
        chain->gcSteps = 0;
    }
    return next;
}

// ---- state of a node ----

// Whether the node or one of its ancestors has the flag set.
static bool GuiChainHas(Gui *node, int Gui::*flag)
{
    GuiChain up = GuiChainStart(node, &Gui::gParentID);
    for (; node; node = GuiChainNext(&up, node))
        if (node->*flag)
            return true;
    return false;
}

int GuiIsHidden(Gui *node)
{
    return !node || GuiChainHas(node, &Gui::gHidden);
}

// Created before the last main-loop pass began: a resource made during a
// frame is neither animated nor drawn until the next.
static bool GuiIsActive(Gui *node)
{
    return node->gRes.rCreateTime <= sys.sysTime;
}

static int GuiAnimateQuery(Gui *node)
{
    if (!GuiIsActive(node))
        return 0;
    if (GuiIsHidden(node) && !node->gActiveWhileHidden)
        return 0;
    if (node->gLastAnimatedFrame >= sys.sysFrames)
        return 0;
    node->gLastAnimatedFrame = sys.sysFrames;
    return 1;
}

static void GuiPosition(Gui *node)
{
    int x = 0, y = 0;
    GuiChain up = GuiChainStart(node, &Gui::gParentID);
    for (Gui *n = node; n; n = GuiChainNext(&up, n)) {
        x += n->gX;
        y += n->gY;
    }
    node->gScreenX = x;
    node->gScreenY = y;
}

static int GuiHitTestNode(Gui *node, GuiHitTest *hit)
{
    if (node->gHidden || node->gDisabled)
        return 1;
    if (hit->htX >= node->gScreenX && hit->htX < node->gScreenX + node->gWidth && hit->htY >= node->gScreenY &&
        hit->htY < node->gScreenY + node->gHeight)
        hit->htResult = node->gRes.rID;
    return 0;
}

static int GuiMouseDownDefault(Gui *node, intptr_t arg)
{
    ResID id = node->gRes.rID;
    ResCallEvent(&node->gRes, "@mousedown", guiScriptEvents[GUI_EVENT_MOUSE_DOWN].bit);
    // The handler may have released the node.
    node = GuiByID(id);
    if (node && !GuiChainHas(node, &Gui::gDisabled))
        GuiSend(node, GUI_EVENT_ACTIVATE, arg);
    return 1;
}

int GuiEventProcDefault(Gui *node, int code, intptr_t arg)
{
    switch (code) {
    case GUI_QUERY_ANIMATE:
        return GuiAnimateQuery(node);
    case GUI_QUERY_DRAW:
        return GuiIsActive(node) && !GuiIsHidden(node);
    case GUI_QUERY_FOCUS:
    case GUI_QUERY_SELECT:
        return !node->gHidden && !node->gDisabled;
    case GUI_QUERY_INPUT:
        return 1;
    case GUI_EVENT_POSITION:
        GuiPosition(node);
        return 0;
    case GUI_EVENT_HIT_TEST:
        return GuiHitTestNode(node, (GuiHitTest *)arg);
    case GUI_EVENT_HIDE:
    case GUI_EVENT_SHOW:
        if (node->gHidden)
            return 1;
        break;
    case GUI_EVENT_MOUSE_DOWN:
        return GuiMouseDownDefault(node, arg);
    default:
        break;
    }
    if (code < 0 || code >= GUI_EVENT_COUNT || !guiScriptEvents[code].label)
        return 0;
    const GuiScriptEvent &event = guiScriptEvents[code];
    ResCallEvent(&node->gRes, event.label, event.bit);
    return event.result;
}

// ---- walks ----

// The sibling a walk goes on with after a node: the one it had before its
// handler ran, looked up again; if a handler released that one, the node's
// present next sibling.
static Gui *GuiSiblingAfter(Gui *node, ResID rememberedID)
{
    if (rememberedID < 0)
        return nullptr;
    Gui *next = GuiByID(rememberedID);
    return next ? next : GuiByID(node->gNextID);
}

// One visit of a walk whose event has a query and a pre-event (query < 0:
// none). The answer is 0 to enter the node's children.
static int GuiVisitWithPreEvent(Gui *node, int query, const char *preLabel, uint32_t preBit, int code,
                                intptr_t arg, void **cell)
{
    if (query >= 0 && !GuiSend(node, query, 0))
        return 1;
    if (ResCallEvent(&node->gRes, preLabel, preBit))
        return 0;
    if (!*cell)
        return 1; // the pre-event's handler released the node
    return GuiSend(node, code, arg);
}

static int GuiVisit(Gui *node, int code, intptr_t arg, void **cell)
{
    switch (code) {
    case GUI_EVENT_INPUT:
        return GuiSend(node, GUI_QUERY_INPUT, 0) ? GuiSend(node, code, arg) : 1;
    case GUI_EVENT_SELECT:
        return GuiSend(node, GUI_QUERY_SELECT, 0) ? GuiSend(node, code, arg) : 1;
    case GUI_EVENT_ANIMATE:
        return GuiVisitWithPreEvent(node, GUI_QUERY_ANIMATE, "@preanimate", 0x400000, code, arg, cell);
    case GUI_EVENT_DRAW:
        return GuiVisitWithPreEvent(node, GUI_QUERY_DRAW, "@predraw", 0x1000000, code, arg, cell);
    case GUI_EVENT_GAIN_FOCUS:
        return GuiVisitWithPreEvent(node, GUI_QUERY_FOCUS, "@pregainfocus", 0x4000000, code, arg, cell);
    case GUI_EVENT_LOSE_FOCUS:
        return GuiVisitWithPreEvent(node, -1, "@prelosefocus", 0x10000000, code, arg, cell);
    default:
        return GuiSend(node, code, arg);
    }
}

// The node a pre-order walk of start's subtree visits after node.
static Gui *GuiWalkNext(Gui *node, int answer, ResID startID, ResID rememberedNextID)
{
    if (answer == 0 && node->gChildID >= 0)
        return GuiByID(node->gChildID);
    if (node->gRes.rID == startID)
        return nullptr;
    if (Gui *next = GuiSiblingAfter(node, rememberedNextID))
        return next;
    GuiChain chain = GuiChainStart(node, &Gui::gParentID);
    for (Gui *up = GuiChainNext(&chain, node); up; up = GuiChainNext(&chain, up)) {
        if (up->gRes.rID == startID)
            return nullptr;
        if (up->gNextID >= 0)
            return GuiByID(up->gNextID);
    }
    return nullptr;
}

// A walk over the tree as it stands visits each node once at most. One that
// has made more visits than there are nodes has come round a circle of links
// (or had its tree moved under it by handlers): from then on it remembers the
// nodes, and ends at the first one it meets again.
struct GuiWalkGuard {
    int visits;
    std::unordered_set<ResID> seen;
};

static bool GuiWalkGuardStops(GuiWalkGuard *guard, Gui *node, const char *walk)
{
    if (++guard->visits <= guiNodeCount || guard->seen.insert(node->gRes.rID).second)
        return false;
    if (!guiCircleReported)
        LogPrintf(LOG_ERROR, "%s: the gui tree runs in a circle at '%s'; the walk stops there\n", walk,
                  ResNameOf(&node->gRes));
    guiCircleReported = true;
    return true;
}

int GuiBroadcast(Gui *start, int code, intptr_t arg)
{
    if (!start)
        return 0;
    ResID startID = start->gRes.rID;
    GuiWalkGuard guard = {};
    // The release of the current node clears the cell and ends the walk.
    void **cell = ResIteratorAlloc();
    for (Gui *node = start; node && !GuiWalkGuardStops(&guard, node, "GuiBroadcast");) {
        *cell = node;
        ResID nextID = node->gNextID;
        int answer = GuiVisit(node, code, arg, cell);
        if (!*cell)
            break;
        node = GuiWalkNext(node, answer, startID, nextID);
    }
    ResIteratorFree(cell);
    return 0;
}

// A walk of every top-level node in list order, each one's successor taken
// before its walk.
static void GuiBroadcastTop(int code, intptr_t arg)
{
    GuiWalkGuard guard = {};
    for (ResID id = guiRootID; id >= 0;) {
        Gui *node = GuiByID(id);
        if (!node || GuiWalkGuardStops(&guard, node, "GuiBroadcastTop"))
            return;
        ResID nextID = node->gNextID;
        GuiBroadcast(node, code, arg);
        node = GuiByID(id);
        Gui *next = node ? GuiSiblingAfter(node, nextID) : GuiByID(nextID);
        id = next ? next->gRes.rID : -1;
    }
}

void GuiAnimateAll()
{
    GuiBroadcastTop(GUI_EVENT_ANIMATE, 0);
}

void GuiDrawAll()
{
    GuiBroadcastTop(GUI_EVENT_POSITION, 0);
    GuiBroadcastTop(GUI_EVENT_DRAW, 0);
}

// ---- input ----

// The hover node follows the pointer: leave the old one, enter the new one.
static void GuiHoverUpdate(InputEvent *event)
{
    GuiHitTest hit = {event->ieX, event->ieY, -1};
    GuiBroadcastTop(GUI_EVENT_HIT_TEST, (intptr_t)&hit);
    if (hit.htResult == guiHoverID)
        return;
    if (guiHoverID >= 0)
        GuiSendID(guiHoverID, GUI_EVENT_MOUSE_LEAVE, (intptr_t)event);
    guiHoverID = hit.htResult;
    if (guiHoverID >= 0)
        GuiSendID(guiHoverID, GUI_EVENT_MOUSE_ENTER, (intptr_t)event);
}

int GuiInput(InputEvent *event)
{
    intptr_t arg = (intptr_t)event;
    bool button = event->ieCode == INPUT_CODE_MOUSE1;
    if (guiMouseDown && button)
        guiMouseUpPending = 1;
    CVar *enabled = CVarFind("guiInputEnabled");
    if (enabled && !CVarGetIntValue(enabled))
        return 0;
    if (guiMouseUpPending) {
        if (guiMouseDown)
            GuiSendID(guiHoverID, GUI_EVENT_MOUSE_UP, arg);
        guiMouseDown = guiMouseUpPending = 0;
    }
    if (guiRootID < 0) {
        guiHoverID = -1;
        return 0;
    }
    if (button) {
        if ((event->ieFlags & INPUT_FLAG_PRESSED) && !guiMouseDown) {
            GuiSendID(guiHoverID, GUI_EVENT_MOUSE_DOWN, arg);
            guiMouseDown = 1;
        } else if ((event->ieFlags & INPUT_FLAG_RELEASED) && guiMouseDown) {
            GuiSendID(guiHoverID, GUI_EVENT_MOUSE_UP, arg);
            guiMouseDown = 0;
        }
    }
    GuiBroadcastTop(GUI_EVENT_INPUT, arg);
    if (event->ieDevice != INPUT_DEVICE_MOUSE)
        return 0;
    if (event->ieCode == INPUT_CODE_MOUSE_MOVE) {
        // While the button is held the pressed node keeps the pointer.
        if (!guiMouseDown)
            GuiHoverUpdate(event);
        GuiSendID(guiHoverID, GUI_EVENT_MOUSE_MOVE, arg);
    }
    // Every mouse event routed here is the GUI's: the handlers below it
    // (key bindings) do not see it.
    return 1;
}

// ---- the tree ----

// The last node of a sibling list. A link that leads nowhere, or a list that
// runs in a circle, is a broken tree: fatal with the message, else null.
static Gui *GuiLastSibling(Gui *first, const char *brokenMessage)
{
    Gui *last = first;
    GuiChain chain = GuiChainStart(first, &Gui::gNextID);
    while (last->gNextID >= 0) {
        Gui *next = GuiChainNext(&chain, last);
        if (!next) {
            if (brokenMessage)
                ResFatal("%s", brokenMessage);
            LogPrintf(LOG_ERROR, "GuiLastSibling: the sibling list of '%s' is broken\n", ResNameOf(&first->gRes));
            return nullptr;
        }
        last = next;
    }
    return last;
}

void GuiAppendChild(Gui *parent, Gui *child)
{
    if (!parent || !child)
        return;
    Gui *first = GuiByID(parent->gChildID);
    if (!first) {
        parent->gChildID = child->gRes.rID;
        child->gParentID = parent->gRes.rID;
        return;
    }
    Gui *last = GuiLastSibling(first, nullptr);
    if (!last)
        return;
    last->gNextID = child->gRes.rID;
    child->gPrevID = last->gRes.rID;
    child->gParentID = last->gParentID;
}

void GuiUnlink(Gui *node)
{
    if (!node)
        return;
    ResID id = node->gRes.rID;
    if (guiRootID == id)
        guiRootID = node->gNextID;
    Gui *parent = GuiByID(node->gParentID);
    if (parent && parent->gChildID == id)
        parent->gChildID = node->gNextID;
    if (Gui *prev = GuiByID(node->gPrevID))
        prev->gNextID = node->gNextID;
    if (Gui *next = GuiByID(node->gNextID))
        next->gPrevID = node->gPrevID;
    node->gParentID = node->gPrevID = node->gNextID = -1;
}

int GuiIsDescendant(Gui *node, Gui *ancestor)
{
    GuiChain up = GuiChainStart(node, &Gui::gParentID);
    for (; node && ancestor; node = GuiChainNext(&up, node))
        if (node == ancestor)
            return 1;
    return 0;
}

// ---- circles of links ----

// Whether the chain along link from node comes round to a node it has passed.
static bool GuiChainLoops(Gui *node, ResID Gui::*link)
{
    GuiChain chain = GuiChainStart(node, link);
    while (node)
        node = GuiChainNext(&chain, node);
    return chain.gcCircle;
}

// Whether a walk from start into every subtree comes back to a node it has
// visited (over links that stand still, it then goes round for ever).
static bool GuiWalkLoops(Gui *start)
{
    std::unordered_set<ResID> seen;
    ResID startID = start->gRes.rID;
    for (Gui *node = start; node; node = GuiWalkNext(node, 0, startID, node->gNextID))
        if (!seen.insert(node->gRes.rID).second)
            return true;
    return false;
}

// Whether the links around node run in a circle: its parent chain, its
// sibling chain either way, or a walk that meets it (from node itself, from
// the top of its parent chain, from each top-level node).
static bool GuiLinksLoop(Gui *node)
{
    for (ResID Gui::*link : {&Gui::gParentID, &Gui::gNextID, &Gui::gPrevID})
        if (GuiChainLoops(node, link))
            return true;
    Gui *top = node;
    GuiChain up = GuiChainStart(node, &Gui::gParentID);
    for (Gui *n = node; n; n = GuiChainNext(&up, n))
        top = n;
    if (GuiWalkLoops(node) || GuiWalkLoops(top))
        return true;
    Gui *first = GuiByID(guiRootID);
    GuiChain along = GuiChainStart(first, &Gui::gNextID);
    for (Gui *n = first; n; n = GuiChainNext(&along, n))
        if (GuiWalkLoops(n))
            return true;
    return along.gcCircle;
}

// The link the "ChildID" reader is setting through the property: it checks
// the child itself once it is read, with its own messages.
static struct {
    ResID owner = -1;
    const char *property;
} guiListLink;

int GuiLinkSet(Res *r, const char *name, void *value, int kind, int fromScript)
{
    ResPropDesc *d = ResPropFind(r, name);
    if (!d || kind == RESPROP_SET_COPY_STR || kind == RESPROP_SET_RESSTR)
        return 0;
    ResID *field = (ResID *)((char *)r + d->pdOffset);
    ResID old = *field, id = *(ResID *)value;
    if (guiListLink.owner == r->rID && strcmp(guiListLink.property, name) == 0) {
        guiListLink.owner = -1;
        *field = id;
        return 1;
    }
    Gui *target = GuiByID(id);
    *field = id;
    // Taking a link away, or pointing it at what is no node, closes no circle.
    if (id == old || !target || !(GuiLinksLoop((Gui *)r) || GuiLinksLoop(target)))
        return 1;
    *field = old;
    LogPrintf(LOG_ERROR, "GuiLinkSet: %s of '%s' cannot be '%s': the gui tree would run in a circle\n", name,
              ResNameOf(r), ResNameOf(&target->gRes));
    return 0;
}

// ---- focus ----

static ResID *GuiLayerFocus(Gui *node)
{
    return node && guiLayerFocusProc ? guiLayerFocusProc(node) : nullptr;
}

void GuiSetFocus(Gui *node)
{
    if (!node)
        return;
    GuiChain up = GuiChainStart(node, &Gui::gParentID);
    for (Gui *n = node; n; n = GuiChainNext(&up, n)) {
        if (ResID *focus = GuiLayerFocus(n)) {
            *focus = node->gRes.rID;
            guiFocusLayerID = n->gRes.rID;
            return;
        }
    }
}

int GuiHasFocus(Gui *node)
{
    ResID *focus = GuiLayerFocus(GuiByID(guiFocusLayerID));
    if (!focus)
        return 0;
    // A focused widget that has been released counts as none.
    if (!node)
        return !GuiByID(*focus);
    return *focus == node->gRes.rID;
}

// ---- Hidden ----

int GuiHiddenGet(Res *r, const char *name, void *out, int arg)
{
    *(int *)out = ((Gui *)r)->gHidden;
    return 1;
}

int GuiHiddenSet(Res *r, const char *name, void *value, int kind, int fromScript)
{
    if (kind != RESPROP_SET_INT)
        return 0;
    Gui *node = (Gui *)r;
    int hidden = *(int *)value != 0;
    if (hidden == node->gHidden)
        return 1;
    ResID id = r->rID;
    if (hidden) {
        // Told while the subtree is still visible; the handlers may release it.
        GuiBroadcast(node, GUI_EVENT_HIDE, 0);
        if ((node = GuiByID(id)))
            node->gHidden = 1;
        return 1;
    }
    node->gHidden = 0;
    GuiBroadcast(node, GUI_EVENT_SHOW, 0);
    GuiBroadcast(GuiByID(id), GUI_EVENT_ANIMATE, 0);
    return 1;
}

// ---- draw order ----

// Draw-order changes wait until the node has finished loading.
static bool GuiMayMove(Gui *node, const char *operation)
{
    if (!node)
        return false;
    if (node->gRes.rFlags & RES_LOADED)
        return true;
    LogPrintf(LOG_ERROR, "%s: gui '%s' cannot be moved (in draw order) until after its @loaded event.\n",
              operation, ResNameOf(&node->gRes));
    return false;
}

// A neighbour named by a sibling link; a link that names no node is fatal.
static Gui *GuiSwapNeighbour(ResID id)
{
    if (id < 0)
        return nullptr;
    Gui *node = GuiByID(id);
    if (!node)
        ResFatal("GuiSwap: ID lookup failed! %d\n", id);
    return node;
}

// The identifier with a and b exchanged.
static ResID GuiSwappedID(ResID id, ResID a, ResID b)
{
    return id == a ? b : id == b ? a : id;
}

// Exchanges two siblings; false when they cannot be exchanged.
static bool GuiSwapSiblings(Gui *a, Gui *b)
{
    if (!a || !b || a == b || a->gParentID != b->gParentID)
        return false;
    ResID idA = a->gRes.rID, idB = b->gRes.rID;
    ResID prevA = a->gPrevID, nextA = a->gNextID, prevB = b->gPrevID, nextB = b->gNextID;
    Gui *beforeA = GuiSwapNeighbour(prevA), *afterA = GuiSwapNeighbour(nextA);
    Gui *beforeB = GuiSwapNeighbour(prevB), *afterB = GuiSwapNeighbour(nextB);
    // The neighbours first: of an adjacent pair two of them are a and b
    // themselves, whose own links are set last.
    if (beforeA)
        beforeA->gNextID = idB;
    if (afterA)
        afterA->gPrevID = idB;
    if (beforeB)
        beforeB->gNextID = idA;
    if (afterB)
        afterB->gPrevID = idA;
    // Each takes the other's links; a link to itself becomes one to the other.
    a->gPrevID = GuiSwappedID(prevB, idA, idB);
    a->gNextID = GuiSwappedID(nextB, idA, idB);
    b->gPrevID = GuiSwappedID(prevA, idA, idB);
    b->gNextID = GuiSwappedID(nextA, idA, idB);
    guiRootID = GuiSwappedID(guiRootID, idA, idB);
    if (Gui *parent = GuiByID(a->gParentID))
        parent->gChildID = GuiSwappedID(parent->gChildID, idA, idB);
    return true;
}

void GuiSwap(Gui *a, Gui *b)
{
    GuiSwapSiblings(a, b);
}

Gui *GuiMoveForward(Gui *node)
{
    if (!GuiMayMove(node, "GuiMoveForward"))
        return nullptr;
    Gui *next = GuiByID(node->gNextID);
    return GuiSwapSiblings(node, next) ? next : nullptr;
}

Gui *GuiBackward(Gui *node)
{
    if (!GuiMayMove(node, "GuiBackward"))
        return nullptr;
    Gui *prev = GuiByID(node->gPrevID);
    return GuiSwapSiblings(node, prev) ? prev : nullptr;
}

// Repeats a one-place move until it moves no more, or has passed other; a
// sibling list longer than there are nodes runs in a circle and ends it too.
static void GuiMoveUntilPast(Gui *node, Gui *(*move)(Gui *node), Gui *other)
{
    int moves = 0;
    for (Gui *passed = move(node); passed && passed != other && ++moves < guiNodeCount; passed = move(node)) {
    }
}

void GuiToFront(Gui *node)
{
    if (GuiMayMove(node, "GuiToFront"))
        GuiMoveUntilPast(node, GuiMoveForward, nullptr);
}

void GuiToBack(Gui *node)
{
    if (GuiMayMove(node, "GuiToBack"))
        GuiMoveUntilPast(node, GuiBackward, nullptr);
}

// Directly in front of other: from the back, forward past it.
void GuiMoveFrontOf(Gui *node, Gui *other)
{
    if (!GuiMayMove(node, "GuiMoveFrontOf"))
        return;
    GuiToBack(node);
    GuiMoveUntilPast(node, GuiMoveForward, other);
}

// Directly behind other: from the front, backward past it.
void GuiBackFrontOf(Gui *node, Gui *other)
{
    if (!GuiMayMove(node, "GuiBackFrontOf"))
        return;
    GuiToFront(node);
    GuiMoveUntilPast(node, GuiBackward, other);
}

// ---- the "ChildID" list ----

// The first character that is not white space (comments skipped); *at
// receives the position from which reading again yields it.
static int GuiSkipWS(XFile *file, int *at)
{
    int c;
    do {
        *at = XFileTell(file);
        c = ResPropReadChar(file);
    } while (isspace(c));
    return c;
}

// Reads one child as the value of the property "ChildID" of the parent, or
// "NextID" of the last child so far. Children declared inline are named
// "<parent>/<name>" and learn their parent while they load.
static void GuiReadChild(Res *owner, const char *property, ResID parentID, const char *parentName, XFile *file,
                         int flags)
{
    // A name may load a whole layer first, with lists of its own: the link
    // of this list is still to be set when they are done.
    auto outer = guiListLink;
    guiCurrentParentID = parentID;
    guiListLink.owner = owner->rID;
    guiListLink.property = property;
    ResPropReadResID(owner, property, file, flags | RES_LOAD_PROPS_FOLLOW, parentName);
    guiListLink = outer;
    guiCurrentParentID = -1;
}

// Whether a child just read for parent's list is a node already in the tree:
// the parent itself or one of its ancestors, a node in a sibling list (the
// top-level one, the parent's own) or one with another parent. Linking it
// would make the tree run in a circle.
static bool GuiChildInTree(Gui *child, Gui *parent)
{
    ResID id = child->gRes.rID;
    return GuiIsDescendant(parent, child) || child->gPrevID >= 0 || child->gNextID >= 0 || guiRootID == id ||
           (child->gParentID >= 0 && child->gParentID != parent->gRes.rID);
}

int GuiLoadChildProp(Res *r, const char *name, XFile *file, int flags)
{
    const char *fileName = ResPropFileName(file);
    const char *parentName = r->rName;
    ResID parentID = r->rID;
    int at;
    if (GuiSkipWS(file, &at) != '{')
        ResFatal("GuiLoadChildProp: %s:%d - ChildID property must start with a '{'\n", fileName,
                 XFileLineNumber(file));
    int c = GuiSkipWS(file, &at);
    if (c != '}') {
        // Loading a child runs its handlers: records are looked up again after.
        XFileSeek(file, at, SEEK_SET);
        // Read again (the same file loaded twice), the list may name the
        // child it starts with already.
        ResID oldFirstID = ((Gui *)r)->gChildID;
        GuiReadChild(r, "ChildID", parentID, parentName, file, flags);
        c = GuiSkipWS(file, &at);
        Gui *parent = GuiByID(parentID);
        Gui *child = parent ? GuiByID(parent->gChildID) : nullptr;
        if (!child)
            ResFatal("GuiReadChildProp: childID failed to load, should never happen!\n");
        if (child->gRes.rID != oldFirstID && GuiChildInTree(child, parent))
            ResFatal("GuiReadChildProp: nextID invalid, gui tree is screwed up!\n");
        child->gParentID = parentID;
        ResID childID = child->gRes.rID;
        GuiSend(child, GUI_EVENT_CREATE, 0);
        child = GuiByID(childID);
        if (!child)
            ResFatal("GuiReadChildProp: nextID invalid, gui tree is screwed up!\n");
        ResID lastID = GuiLastSibling(child, "GuiReadChildProp: nextID invalid, gui tree is screwed up!\n")->gRes.rID;
        while (c == ',') {
            Gui *last = GuiByID(lastID);
            if (!last)
                ResFatal("GuiReadChildProp: nextID invalid, gui tree has lost its marbles\n");
            GuiReadChild(&last->gRes, "NextID", parentID, parentName, file, flags);
            last = GuiByID(lastID);
            Gui *added = last ? GuiByID(last->gNextID) : nullptr;
            if (!added)
                ResFatal("GuiReadChildProp: nextID failed to load, should never happen!\n");
            Gui *parent = GuiByID(parentID);
            if (!parent || added->gRes.rID == parent->gChildID || GuiChildInTree(added, parent))
                ResFatal("GuiReadChildProp: nextID invalid, gui tree has lost its marbles\n");
            added->gPrevID = lastID;
            added->gParentID = parentID;
            lastID = GuiLastSibling(added, "GuiReadChildProp: nextID invalid, gui tree has lost its marbles\n")
                         ->gRes.rID;
            GuiSend(added, GUI_EVENT_CREATE, 0);
            c = GuiSkipWS(file, &at);
        }
        if (c != '}')
            ResFatal("GuiLoadChildProp: %s:%d - ChildID property must end with a '}'\n", fileName,
                     XFileLineNumber(file));
    }
    if (GuiSkipWS(file, &at) != ';')
        ResFatal("GuiLoadChildProp: %s:%d - property must end with a ';'\n", fileName, XFileLineNumber(file));
    return 1;
}

// The name a child is written with inside its parent's list: without the
// parent's name and the slash after it, as the reader puts them back.
static const char *GuiShortName(const char *parentName, const char *childName)
{
    if (!parentName)
        return childName;
    size_t n = strlen(parentName);
    if (strncasecmp(childName, parentName, n) == 0 && childName[n] == '/')
        return childName + n + 1;
    return childName;
}

// The nodes whose blocks the outermost list being written has written or is
// writing. As the resource-id writer does for a block being written, a list
// never writes one of them again: a list that comes back to one runs in a
// circle, and ends there.
static std::unordered_set<ResID> guiWritten;
static int guiWriteDepth;

int GuiWriteChildProp(Res *r, ResPropDesc *desc, XFile *file, int arg)
{
    Gui *child = GuiByID(((Gui *)r)->gChildID);
    if (!child) {
        XFilePrintf(file, "{}");
        return 1;
    }
    if (guiWriteDepth++ == 0)
        guiWritten.clear();
    guiWritten.insert(r->rID);
    XFilePrintf(file, "{\n");
    XFileIndent(file, 2);
    for (bool first = true; child; child = GuiByID(child->gNextID), first = false) {
        if (!guiWritten.insert(child->gRes.rID).second) {
            LogPrintf(LOG_WARNING,
                      "GuiWriteChildProp: the child list of '%s' comes back to '%s'; written up to there\n",
                      ResNameOf(r), ResNameOf(&child->gRes));
            break;
        }
        if (!first)
            XFilePrintf(file, ",\n");
        ResType *type = ResTypeGet(child->gRes.rTypeID);
        XFilePrintf(file, "%s", type ? type->rtName : "Gui");
        // An unnamed child is written as a bare block, which reads back unnamed.
        if (child->gRes.rName)
            XFilePrintf(file, "(\"%s\") ", GuiShortName(r->rName, child->gRes.rName));
        else
            XFilePrintf(file, " ");
        ResPropWrite(&child->gRes, file);
    }
    XFileIndent(file, -2);
    XFilePrintf(file, "\n}");
    guiWriteDepth--;
    return 1;
}

// ---- text placement ----

int GuiAlignX(int align, int x, int width, int itemWidth, int padding)
{
    switch (align) {
    case GUI_ALIGN_LEFTOF:
        return x - itemWidth - padding;
    case GUI_ALIGN_CENTER:
        return x + (width - itemWidth) / 2;
    case GUI_ALIGN_RIGHT:
        return x + width - itemWidth - padding;
    case GUI_ALIGN_RIGHTOF:
        return x + width + padding;
    default:
        return x + padding;
    }
}

int GuiAlignY(int align, int y, int height, int itemHeight, int padding)
{
    switch (align) {
    case GUI_ALIGN_ABOVE:
        return y - itemHeight - padding;
    case GUI_ALIGN_TOP:
        return y + padding;
    case GUI_ALIGN_BOTTOM:
        return y + height - itemHeight - padding;
    case GUI_ALIGN_BELOW:
        return y + height + padding;
    default:
        return y + (height - itemHeight) / 2;
    }
}
