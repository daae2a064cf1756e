// Scroll bars: a value between a minimum and a maximum shown as a thumb on a
// track between two buttons. The bar hooks its three GuiButton children's
// event procedures (the button's own procedure still runs after the hook),
// lays them out along its axis every frame and reports the value to its
// parent (event 19) and its script ("@CHANGED").
//
// The hooks find the bar through the button's parent identifier; a script
// run by a report may release the bar, so nothing holds a bar pointer across
// a report.
#include "gui/gui_scrollbar.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "gfx/animation.h"
#include "input/input.h"
#include "res/resprop.h"
#include "res/restype.h"

// The scroll bar's type index: -1 until GuiScrollBarTypeID creates the type, and set back to -1 by
// the uninit procedure so that a later call creates it again.
static int guiScrollBarTypeID = -1;

// Names a property file may give for "Kind"; the null entry ends the table.
static const ResPropConst guiScrollBarKindConsts[] = {
    {"VERTICAL", GUI_SCROLLBAR_VERTICAL},
    {"HORIZONTAL", GUI_SCROLLBAR_HORIZONTAL},
    {nullptr, 0},
};

// Each scroll bar property is a 4-byte int stored at the field's offset and streamed, with a
// default and an optional table of named constants.
#define GUI_SCROLLBAR_FIELD(name, field, def, consts)                                                           \
    {.pdName = name, .pdOffset = offsetof(GuiScrollBar, field), .pdSize = 4, .pdType = RESPROP_TYPE_INT,          \
     .pdConsts = consts, .pdDefault = def, .pdFlags = RESPROP_FLAG_STREAM}

// With these defaults a new bar is vertical, holds 1 in the range 1..100, has a page of 1 and
// steps by 5; the empty entry ends the table.
static ResPropDesc guiScrollBarProps[] = {
    GUI_SCROLLBAR_FIELD("ScrollRate", sbScrollRate, 5, nullptr),
    GUI_SCROLLBAR_FIELD("MinValue", sbMinValue, 1, nullptr),
    GUI_SCROLLBAR_FIELD("MaxValue", sbMaxValue, 100, nullptr),
    GUI_SCROLLBAR_FIELD("Value", sbValue, 1, nullptr),
    GUI_SCROLLBAR_FIELD("PageSize", sbPageSize, 1, nullptr),
    GUI_SCROLLBAR_FIELD("Kind", sbKind, GUI_SCROLLBAR_VERTICAL, guiScrollBarKindConsts),
    {},
};

// ---- the type ----

static Res *GuiScrollBarAlloc(const char *name, ResID id, int flags)
{
    // Allocates a record of the whole GuiScrollBar size through the animation allocator, so the
    // GuiAnimation base sits at its start.
    return GuiAnimationRecordAlloc((int)sizeof(GuiScrollBar));
}

static void GuiScrollBarInitProc(Res *r, int flags)
{
    GuiScrollBar *bar = (GuiScrollBar *)r;
    // An event procedure already set on the record is kept; only an empty one gets the bar's
    // procedure.
    if (!bar->sbAnimation.aGui.gEventProc)
        bar->sbAnimation.aGui.gEventProc = GuiScrollBarEventProc;
    bar->sbDragging = bar->sbDecPressed = bar->sbIncPressed = 0;
    // The children are only known after loading; until then -1 makes every GuiByID lookup fail, so
    // update and layout skip the child work.
    bar->sbThumbID = bar->sbIncID = bar->sbDecID = -1;
    GuiAnimationInitProc(r, flags);
}

// The child with that identifier, checked to be a GuiButton; fatal otherwise.
static Gui *GuiScrollBarChild(ResID id, const char *which)
{
    // A negative identifier means the chain of children ended before this button, which is fatal.
    if (id < 0)
        ResFatal("GuiScrollBarLoadedProc: Missing %s\n", which);
    Res *r = ResByID(id);
    if (!r)
        ResFatal("GuiScrollBarLoadedProc: Missing %s, id was there but ResByID returned NULL!\n", which);
    int button = ResTypeFindByName("GuiButton");
    Gui *node = GuiByID(id);
    // A null answer here covers a missing GuiButton type as well as a child of another type; each
    // caller turns it into a fatal error.
    if (button < 0 || !node || !ResTypeIsA(r->rTypeID, button))
        return nullptr;
    return node;
}

static void GuiScrollBarLoadedProc(Res *r, int flags)
{
    GuiScrollBar *bar = (GuiScrollBar *)r;
    // The first child is the thumb, its next sibling the decrement button and the one after that
    // the increment button. Each button's current procedure is saved in the bar and replaced by a
    // hook, and the hook calls the saved procedure afterwards.
    Gui *thumb = GuiScrollBarChild(bar->sbAnimation.aGui.gChildID, "thumb button (first child)");
    if (!thumb)
        ResFatal("GuiScrollBarLoadedProc: Thumb button (first child) is not a GuiButton!\n");
    bar->sbThumbID = thumb->gRes.rID;
    bar->sbThumbProc = thumb->gEventProc;
    thumb->gEventProc = GuiScrollBarThumbProc;
    Gui *dec = GuiScrollBarChild(thumb->gNextID, "decrement button (second child)");
    if (!dec)
        ResFatal("GuiScrollBarLoadedProc: Decrement button (second child) is not a GuiButton!\n");
    bar->sbDecID = dec->gRes.rID;
    bar->sbDecProc = dec->gEventProc;
    dec->gEventProc = GuiScrollBarDecProc;
    Gui *inc = GuiScrollBarChild(dec->gNextID, "increment button (third child)");
    if (!inc)
        ResFatal("GuiScrollBarLoadedProc: Increment button (third child) is not a GuiButton!\n");
    bar->sbIncID = inc->gRes.rID;
    bar->sbIncProc = inc->gEventProc;
    inc->gEventProc = GuiScrollBarIncProc;
    bar->sbDragging = 0;
    // Sizes and places the thumb for the loaded value and reports it once, unless the range is
    // empty.
    GuiScrollBarUpdate(bar);
}

static void GuiScrollBarTypeUnInit()
{
    guiScrollBarTypeID = -1;
}

int GuiScrollBarTypeID()
{
    if (guiScrollBarTypeID < 0) {
        // Creates the type on first use as a child of the animation type; the uninit procedure
        // lets it be created again after teardown.
        guiScrollBarTypeID =
            ResTypeCreate("GuiScrollBar", RESTYPE_VIRTUAL, guiScrollBarProps, GuiScrollBarAlloc, GuiFreeProc,
                          GuiScrollBarInitProc, GuiScrollBarLoadedProc, nullptr, nullptr, GuiAnimationTypeID());
        ResTypeSetUnInitProc(guiScrollBarTypeID, GuiScrollBarTypeUnInit);
    }
    return guiScrollBarTypeID;
}

GuiScrollBar *GuiScrollBarOf(Res *r)
{
    // Uses the stored index directly, so it relies on GuiScrollBarTypeID having run first.
    return (GuiScrollBar *)ResOfType(r, guiScrollBarTypeID);
}

// ---- geometry ----

// Position and length of a node along the bar's axis.
static int *GuiScrollBarPos(const GuiScrollBar *bar, Gui *node)
{
    // Only the horizontal kind uses x and width; every other value of sbKind falls to y and
    // height, which is why callers check GuiScrollBarHasAxis first.
    return bar->sbKind == GUI_SCROLLBAR_HORIZONTAL ? &node->gX : &node->gY;
}

static int *GuiScrollBarLen(const GuiScrollBar *bar, Gui *node)
{
    return bar->sbKind == GUI_SCROLLBAR_HORIZONTAL ? &node->gWidth : &node->gHeight;
}

static bool GuiScrollBarHasAxis(const GuiScrollBar *bar)
{
    return bar->sbKind == GUI_SCROLLBAR_HORIZONTAL || bar->sbKind == GUI_SCROLLBAR_VERTICAL;
}

int GuiScrollBarThumbLength(int pageSize, int track, int minValue, int maxValue)
{
    // The divisor is computed in 64 bits so that extreme ranges do not overflow. Example: page 10,
    // track 99, range 1..100 gives a divisor of 109 and a length of 10*100/109 = 9.
    int64_t divisor = (int64_t)pageSize + maxValue - minValue;
    if (divisor <= 0)
        return track;
    return (int)((int64_t)pageSize * ((int64_t)track + 1) / divisor);
}

// No range: the thumb fills the track.
static void GuiScrollBarFill(GuiScrollBar *bar)
{
    Gui *thumb = GuiByID(bar->sbThumbID), *dec = GuiByID(bar->sbDecID), *inc = GuiByID(bar->sbIncID);
    // With a missing child or an unknown kind nothing is moved.
    if (!thumb || !dec || !inc || !GuiScrollBarHasAxis(bar))
        return;
    Gui *node = &bar->sbAnimation.aGui;
    *GuiScrollBarPos(bar, thumb) = *GuiScrollBarLen(bar, dec);
    *GuiScrollBarLen(bar, thumb) = *GuiScrollBarLen(bar, node) - *GuiScrollBarLen(bar, inc) -
                                   *GuiScrollBarLen(bar, dec);
}

int GuiScrollBarUpdate(GuiScrollBar *bar)
{
    // An empty or inverted range fills the track and returns 0 without reporting to the parent or
    // the script.
    if (bar->sbMinValue >= bar->sbMaxValue) {
        GuiScrollBarFill(bar);
        return 0;
    }
    if (bar->sbValue < bar->sbMinValue)
        bar->sbValue = bar->sbMinValue;
    if (bar->sbValue > bar->sbMaxValue)
        bar->sbValue = bar->sbMaxValue;
    Gui *node = &bar->sbAnimation.aGui;
    Gui *thumb = GuiByID(bar->sbThumbID), *dec = GuiByID(bar->sbDecID), *inc = GuiByID(bar->sbIncID);
    if (thumb && dec && inc && GuiScrollBarHasAxis(bar)) {
        int decLength = *GuiScrollBarLen(bar, dec);
        int end = *GuiScrollBarLen(bar, node) - *GuiScrollBarLen(bar, inc);
        *GuiScrollBarLen(bar, thumb) =
            GuiScrollBarThumbLength(bar->sbPageSize, end - decLength, bar->sbMinValue, bar->sbMaxValue);
        ResID thumbID = thumb->gRes.rID;
        // The thumb's position handler may run code that releases it, so the thumb is looked up
        // again by identifier before it is placed.
        GuiSend(thumb, GUI_EVENT_POSITION, 0);
        if ((thumb = GuiByID(thumbID))) {
            // free is the span the thumb's start can move across. Example: end 90, decrement
            // button 10, thumb 20 gives 61; a value of 50 in 0..100 puts the thumb at 10 +
            // 61*50/100 = 40.
            int64_t free = (int64_t)end - *GuiScrollBarLen(bar, thumb) - decLength + 1;
            *GuiScrollBarPos(bar, thumb) =
                decLength + (int)(free * ((int64_t)bar->sbValue - bar->sbMinValue) /
                                  ((int64_t)bar->sbMaxValue - bar->sbMinValue));
        }
    }
    // The parent's handler may release the bar, so its identifier is kept and the resource is
    // looked up again before "@CHANGED" is called.
    ResID id = node->gRes.rID;
    // The parent is only told when it has an event procedure; the argument is the bar's own node.
    if (Gui *parent = GuiByID(node->gParentID))
        if (parent->gEventProc)
            GuiSend(parent, GUI_EVENT_SCROLL, (intptr_t)node);
    Res *r = ResByID(id);
    return r ? ResCallEvent(r, "@CHANGED", 0) : 0;
}

// The value under the pointer coordinate p along the axis.
static int GuiScrollBarTrackValue(GuiScrollBar *bar, int p)
{
    Gui *node = &bar->sbAnimation.aGui;
    Gui *dec = GuiByID(bar->sbDecID), *inc = GuiByID(bar->sbIncID);
    int screen = bar->sbKind == GUI_SCROLLBAR_HORIZONTAL ? node->gScreenX : node->gScreenY;
    // The track runs in screen coordinates from the end of the decrement button to the start of
    // the increment button. Example: screen 100, bar 120 long, both buttons 10 gives 110..210, so
    // p = 160 in the range 0..100 maps to 50. A zero-length track gives the minimum.
    int start = screen + (dec ? *GuiScrollBarLen(bar, dec) : 0);
    int end = screen + *GuiScrollBarLen(bar, node) - (inc ? *GuiScrollBarLen(bar, inc) : 0);
    if (p < start)
        return bar->sbMinValue;
    if (p > end)
        return bar->sbMaxValue;
    if (end == start)
        return bar->sbMinValue;
    return bar->sbMinValue +
           (int)(((int64_t)bar->sbMaxValue - bar->sbMinValue) * (p - start) / ((int64_t)end - start));
}

static int GuiScrollBarAxisPoint(const GuiScrollBar *bar, const InputEvent *event)
{
    return bar->sbKind == GUI_SCROLLBAR_HORIZONTAL ? event->ieX : event->ieY;
}

static void GuiScrollBarChange(GuiScrollBar *bar)
{
    // With an empty range the thumb fills the track and nothing is reported.
    if (bar->sbMinValue < bar->sbMaxValue)
        GuiScrollBarUpdate(bar);
    else
        GuiScrollBarFill(bar);
}

// ---- the bar's events ----

static int GuiScrollBarLayout(GuiScrollBar *bar)
{
    Gui *node = &bar->sbAnimation.aGui;
    // The first pass lets the animation base size the node before the buttons are fitted to it.
    GuiAnimationEventProc(node, GUI_EVENT_POSITION, 0);
    Gui *thumb = GuiByID(bar->sbThumbID), *dec = GuiByID(bar->sbDecID), *inc = GuiByID(bar->sbIncID);
    if (thumb && dec && inc && GuiScrollBarHasAxis(bar)) {
        bool horizontal = bar->sbKind == GUI_SCROLLBAR_HORIZONTAL;
        int Gui::*thick = horizontal ? &Gui::gHeight : &Gui::gWidth;
        int Gui::*along = horizontal ? &Gui::gWidth : &Gui::gHeight;
        // The bar grows to the thickness of its thickest button and to at least the combined
        // length of the two stepping buttons. Then every button takes the bar's thickness, the
        // decrement button sits at the origin and the increment button at the far end; the thumb's
        // place along the axis is left to GuiScrollBarUpdate.
        for (Gui *button : {thumb, dec, inc})
            if (node->*thick < button->*thick)
                node->*thick = button->*thick;
        if (node->*along < dec->*along + inc->*along)
            node->*along = dec->*along + inc->*along;
        dec->gX = dec->gY = 0;
        for (Gui *button : {thumb, dec, inc})
            button->*thick = node->*thick;
        if (horizontal) {
            inc->gX = node->gWidth - inc->gWidth;
            inc->gY = 0;
            thumb->gY = 0;
        } else {
            inc->gX = 0;
            inc->gY = node->gHeight - inc->gHeight;
            thumb->gX = 0;
        }
    }
    ResID id = node->gRes.rID;
    GuiAnimationEventProc(node, GUI_EVENT_POSITION, 0);
    // The update reports to the parent and the script, either of which may release the bar, so the
    // last position pass runs only when the identifier still finds it.
    GuiScrollBarUpdate(bar);
    node = GuiByID(id);
    return node ? GuiAnimationEventProc(node, GUI_EVENT_POSITION, 0) : 0;
}

int GuiScrollBarEventProc(Gui *node, int code, intptr_t arg)
{
    GuiScrollBar *bar = (GuiScrollBar *)node;
    switch (code) {
    case GUI_EVENT_POSITION:
        return GuiScrollBarLayout(bar);
    case GUI_EVENT_HIT_TEST:
    case GUI_EVENT_ANIMATE:
    case GUI_EVENT_DRAW:
        return GuiAnimationEventProc(node, code, arg);
    case GUI_EVENT_INPUT: {
        InputEvent *event = (InputEvent *)arg;
        if (event && event->ieDevice == INPUT_DEVICE_MOUSE && event->ieCode == INPUT_CODE_MOUSE1 &&
            event->ieFlags == INPUT_FLAG_PRESSED && !bar->sbDragging && guiHoverID == node->gRes.rID) {
            bar->sbValue = GuiScrollBarTrackValue(bar, GuiScrollBarAxisPoint(bar, event));
            GuiScrollBarChange(bar);
        }
        return 0;
    }
    default:
        return GuiEventProcDefault(node, code, arg);
    }
}

// ---- the children's hooks ----

static GuiScrollBar *GuiScrollBarOfButton(Gui *button)
{
    // Null when the button has no parent or the parent is not a scroll bar.
    Res *parent = button && button->gParentID >= 0 ? ResByID(button->gParentID) : nullptr;
    return GuiScrollBarOf(parent);
}

// The button's saved procedure: the bar may have gone while a report ran.
static int GuiScrollBarPass(Gui *button, ResID barID, GuiEventProc GuiScrollBar::*saved, int code, intptr_t arg)
{
    GuiScrollBar *bar = GuiScrollBarOf(ResByID(barID));
    GuiEventProc proc = bar ? bar->*saved : nullptr;
    // Falls back to the default procedure when the bar is gone or it saved no procedure.
    return proc ? proc(button, code, arg) : GuiEventProcDefault(button, code, arg);
}

static bool GuiScrollBarIsMouse(int code, intptr_t arg, InputEvent **event)
{
    *event = code == GUI_EVENT_INPUT ? (InputEvent *)arg : nullptr;
    return *event && (*event)->ieDevice == INPUT_DEVICE_MOUSE;
}

int GuiScrollBarThumbProc(Gui *node, int code, intptr_t arg)
{
    GuiScrollBar *bar = GuiScrollBarOfButton(node);
    // A thumb whose parent is not a scroll bar answers 0, and neither its saved procedure nor the
    // default one runs.
    if (!bar)
        return 0;
    ResID barID = bar->sbAnimation.aGui.gRes.rID, id = node->gRes.rID;
    InputEvent *event;
    if (GuiScrollBarIsMouse(code, arg, &event)) {
        // A press on the hovered thumb starts a drag; while dragging, every mouse move sets the
        // value from the pointer, whatever point of the thumb was grabbed; a release stops the
        // drag.
        if (bar->sbDragging && event->ieCode == INPUT_CODE_MOUSE_MOVE) {
            bar->sbValue = GuiScrollBarTrackValue(bar, GuiScrollBarAxisPoint(bar, event));
            GuiScrollBarUpdate(bar);
        } else if (event->ieCode == INPUT_CODE_MOUSE1 && event->ieFlags == INPUT_FLAG_PRESSED &&
                   guiHoverID == id) {
            bar->sbDragging = 1;
        } else if (bar->sbDragging && event->ieCode == INPUT_CODE_MOUSE1 &&
                   event->ieFlags == INPUT_FLAG_RELEASED) {
            bar->sbDragging = 0;
        }
    }
    // The update may have released the thumb, so it is looked up again before its saved procedure
    // runs.
    node = GuiByID(id);
    return node ? GuiScrollBarPass(node, barID, &GuiScrollBar::sbThumbProc, code, arg) : 0;
}

// The stepping buttons: held, they step the value once per animation pass
// while the pointer is on them.
static int GuiScrollBarStepProc(Gui *node, int code, intptr_t arg, int direction)
{
    GuiScrollBar *bar = GuiScrollBarOfButton(node);
    if (!bar)
        return 0;
    bool increment = direction > 0;
    int GuiScrollBar::*pressed = increment ? &GuiScrollBar::sbIncPressed : &GuiScrollBar::sbDecPressed;
    GuiEventProc GuiScrollBar::*saved = increment ? &GuiScrollBar::sbIncProc : &GuiScrollBar::sbDecProc;
    // Whether the value can still move is decided before any step in this call.
    bool room = increment ? bar->sbValue < bar->sbMaxValue : bar->sbMinValue < bar->sbValue;
    ResID barID = bar->sbAnimation.aGui.gRes.rID, id = node->gRes.rID;
    if (room && bar->*pressed && code == GUI_EVENT_ANIMATE) {
        if (guiHoverID == id) {
            // The step may overshoot and is then clamped by the update. Example: value 98, maximum
            // 100, rate 5 gives 103, stored as 100.
            bar->sbValue += direction * bar->sbScrollRate;
            GuiScrollBarChange(bar);
        }
    } else {
        InputEvent *event;
        if (GuiScrollBarIsMouse(code, arg, &event) && event->ieCode == INPUT_CODE_MOUSE1) {
            // A press on the hovered button with room left arms stepping; the saved procedure sees
            // the press and the event counts as taken.
            if ((event->ieFlags & INPUT_FLAG_PRESSED) && guiHoverID == id && room) {
                bar->*pressed = 1;
                GuiScrollBarPass(node, barID, saved, code, arg);
                return 1;
            }
            // A release clears the flag without checking the pointer, so stepping stops wherever
            // the button is let go.
            if (event->ieFlags & INPUT_FLAG_RELEASED)
                bar->*pressed = 0;
        }
    }
    node = GuiByID(id);
    return node ? GuiScrollBarPass(node, barID, saved, code, arg) : 0;
}

int GuiScrollBarIncProc(Gui *node, int code, intptr_t arg)
{
    return GuiScrollBarStepProc(node, code, arg, 1);
}

int GuiScrollBarDecProc(Gui *node, int code, intptr_t arg)
{
    return GuiScrollBarStepProc(node, code, arg, -1);
}
