// Gui: the base of every GUI widget. Nodes form a tree through resource
// identifiers (parent, first child, next and previous sibling); the top-level
// nodes form a sibling list headed by guiRootID. Each node has an event
// procedure that receives numbered GUI events; the default one turns them into
// script events. This module walks the tree (animate, position, draw), routes
// input to the node under the pointer, keeps the draw order and the keyboard
// focus bookkeeping, and reads and writes the "ChildID" list of property files.
#pragma once
#include <cstdint>

#include "res/res.h"
#include "res/resprop.h"

struct Gui;
struct InputEvent;
struct XFile;

// Event arguments are pointer-sized: an input event, a hit-test record, or a
// plain number.
typedef int (*GuiEventProc)(Gui *node, int code, intptr_t arg);

struct Gui {
    Res gRes;
    ResID gParentID; // -1 for a top-level node
    ResID gChildID;  // first child, the back-most; -1 for none
    ResID gNextID;   // next sibling, drawn after (in front); -1 at the end
    ResID gPrevID;   // previous sibling; -1 at the start
    int gScreenX, gScreenY; // absolute, recomputed every frame
    int gX, gY;             // relative to the parent
    int gWidth, gHeight;
    GuiEventProc gEventProc;
    int gHidden;            // the node and its subtree are neither drawn, animated nor hit
    int gActiveWhileHidden; // animated even while hidden
    int gDisabled;          // the node and its subtree take no mouse input
    int gAutoSize;          // stored only
    int gPauseOnEdit;       // stored only
    int gLastAnimatedFrame; // sysFrames of the last frame the node was animated in
};

// Event codes. 0-4 are queries (the answer decides whether a walk visits a
// node), 5-6 computations, the rest events.
enum {
    GUI_QUERY_ANIMATE = 0,
    GUI_QUERY_DRAW = 1,
    GUI_QUERY_FOCUS = 2,
    GUI_QUERY_INPUT = 3,
    GUI_QUERY_SELECT = 4,
    GUI_EVENT_POSITION = 5,
    GUI_EVENT_HIT_TEST = 6,  // arg: GuiHitTest *
    GUI_EVENT_RADIO = 7,
    GUI_EVENT_ACTIVATE = 8,
    GUI_EVENT_ANIMATE_END = 9,
    GUI_EVENT_CREATE = 10,
    GUI_EVENT_FREE = 11,
    GUI_EVENT_HIDE = 12,
    GUI_EVENT_INPUT = 13,    // arg: InputEvent *
    GUI_EVENT_MOUSE_DOWN = 14,
    GUI_EVENT_MOUSE_ENTER = 15,
    GUI_EVENT_MOUSE_LEAVE = 16,
    GUI_EVENT_MOUSE_MOVE = 17,
    GUI_EVENT_MOUSE_UP = 18,
    GUI_EVENT_SCROLL = 19,
    GUI_EVENT_SELECT = 20,
    GUI_EVENT_SHOW = 21,
    GUI_EVENT_ANIMATE = 22,
    GUI_EVENT_DRAW = 23,
    GUI_EVENT_GAIN_FOCUS = 24,
    GUI_EVENT_LOSE_FOCUS = 25,
    GUI_EVENT_COUNT = 26
};

// The argument of the hit test: the point, and the last node found under it.
struct GuiHitTest {
    int htX, htY;
    ResID htResult;
};

// Placement of an item inside or around a box (GuiAlignX, GuiAlignY).
enum { GUI_ALIGN_LEFTOF = 0, GUI_ALIGN_LEFT = 1, GUI_ALIGN_CENTER = 2, GUI_ALIGN_RIGHT = 3, GUI_ALIGN_RIGHTOF = 4 };
enum { GUI_ALIGN_ABOVE = 0, GUI_ALIGN_TOP = 1, GUI_ALIGN_MIDDLE = 2, GUI_ALIGN_BOTTOM = 3, GUI_ALIGN_BELOW = 4 };
enum { GUI_AUTOSIZE_NONE = 0, GUI_AUTOSIZE_WIDTH = 1, GUI_AUTOSIZE_HEIGHT = 2, GUI_AUTOSIZE_BOTH = 3 };

// Constant tables of the alignment properties of widgets.
extern const ResPropConst guiHorizontalAlignConsts[];
extern const ResPropConst guiVerticalAlignConsts[];

extern ResID guiRootID;          // head of the top-level sibling list
extern ResID guiFocusLayerID;    // the layer that holds the keyboard focus
extern ResID guiHoverID;         // under the pointer; the pressed node while the button is held
extern int guiMouseDown;         // the first button went down over the GUI and is still down
extern int guiMouseUpPending;    // a first-button event came while guiMouseDown was set
extern ResID guiCurrentParentID; // while a "ChildID" list is read: the parent of the new children

// The layer module's answer to "is this node a layer, and where is its
// focused-widget field": the address of that field, or null for any other
// node. Null until the layer module sets it; until then no node is a layer.
extern ResID *(*guiLayerFocusProc)(Gui *node);

// Steps along one kind of link (parent, next or previous sibling) and stops
// at the end of the chain, or where it comes round to a node it has passed
// (gcCircle is then set): the links are identifiers that may be set one by
// one, and no walk may follow a circle of them for ever.
struct GuiChain {
    ResID Gui::*gcLink;
    Gui *gcMark;        // a node passed before, moved ahead at doubling distances
    int gcSteps, gcSpan;
    int gcCircle;
};
GuiChain GuiChainStart(Gui *node, ResID Gui::*link);
// The node after node along the link, or null.
Gui *GuiChainNext(GuiChain *chain, Gui *node);

// The "Gui" type index, created on first use.
int GuiTypeID();
// Initialisation and release shared by every GUI type; a derived type's
// InitProc chooses its event procedure first, then calls GuiInitProc.
void GuiInitProc(Res *r, int flags);
void GuiFreeProc(Res *r);
int GuiEventProcDefault(Gui *node, int code, intptr_t arg);

// The GUI node with that identifier, or null (no resource, or not a GUI type).
Gui *GuiByID(ResID id);
// Calls the node's event procedure; 0 for a null node or one without procedure.
int GuiSend(Gui *node, int code, intptr_t arg);

// Pre-order walk of the subtree rooted at start (its siblings are not
// visited). A release during a handler that frees the current node ends it.
int GuiBroadcast(Gui *start, int code, intptr_t arg);
// The input handler: hover, capture, mouse down and up. 1 when a mouse
// event was routed (the GUI takes it from the handlers below).
int GuiInput(InputEvent *event);
// Appends an unlinked child as the last (front-most) child.
void GuiAppendChild(Gui *parent, Gui *child);
// Takes the node (with its subtree) out of its parent's child list or the
// top-level list; its own parent and sibling links become -1.
void GuiUnlink(Gui *node);
// Whether node is ancestor itself or lies below it.
int GuiIsDescendant(Gui *node, Gui *ancestor);

void GuiSetFocus(Gui *node);
int GuiHasFocus(Gui *node);
// 1 if node is null or it or an ancestor is hidden.
int GuiIsHidden(Gui *node);

// Draw order among siblings; the last sibling is in front.
void GuiSwap(Gui *a, Gui *b);
Gui *GuiMoveForward(Gui *node);
Gui *GuiBackward(Gui *node);
void GuiToFront(Gui *node);
void GuiToBack(Gui *node);
void GuiMoveFrontOf(Gui *node, Gui *other);
void GuiBackFrontOf(Gui *node, Gui *other);

// The reader and writer of "ChildID" in property files.
int GuiLoadChildProp(Res *r, const char *name, XFile *file, int flags);
int GuiWriteChildProp(Res *r, ResPropDesc *desc, XFile *file, int arg);
// The set procedure of the link properties ("ParentID", "ChildID", "NextID",
// "PrevID"): a set that would make the links run in a circle is refused.
int GuiLinkSet(Res *r, const char *name, void *value, int kind, int fromScript);
// The procedures of "Hidden".
int GuiHiddenGet(Res *r, const char *name, void *out, int arg);
int GuiHiddenSet(Res *r, const char *name, void *value, int kind, int fromScript);

int GuiAlignX(int align, int x, int width, int itemWidth, int padding);
int GuiAlignY(int align, int y, int height, int itemHeight, int padding);

// The frame passes of the main loop: event 22 to each top-level node; events
// 5, then 23, to each top-level node.
void GuiAnimateAll();
void GuiDrawAll();
