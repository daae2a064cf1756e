// Buttons, button groups and button styles.
//
// A button keeps its own press logic on top of the GUI's routing: the press,
// the drag in and out and the release are read from the input walk (code 13),
// so a press sends "@mousedown" twice (the routing's and the button's own) and
// a release "@mouseup" twice, with "@activate" once between them when the
// release is over the button. Handlers may release the button: identifiers
// are looked up again after each one.
//
// A group answers 1 to every walk code, so the walks never enter its
// children: the active child takes part in them only through its group.
#include "gui/gui_button.h"

#include <cstddef>

#include "gfx/animation.h"
#include "input/input.h"
#include "res/resprop.h"
#include "res/restype.h"

// Each index is -1 until its TypeID function creates the type and again after un-init; GuiButtonOf
// and GuiButtonGroupOf read -1 as "no node of that type".
static int guiButtonTypeID = -1;
static int guiButtonGroupTypeID = -1;
static int guiButtonStyleTypeID = -1;

static int GuiButtonTextOffsetGet(Res *r, const char *name, void *out, int arg);
static int GuiButtonGroupSelectedGet(Res *r, const char *name, void *out, int arg);
static int GuiButtonGroupSelectedSet(Res *r, const char *name, void *value, int kind, int fromScript);

// Each such property is a streamed 4-byte field; record names the struct that holds it, so one
// macro serves all three tables.
#define GUI_BUTTON_FIELD(record, name, field, type, def)                                                    \
    {.pdName = name, .pdOffset = offsetof(record, field), .pdSize = 4, .pdType = type, .pdDefault = def, \
     .pdFlags = RESPROP_FLAG_STREAM}

// The four picture identifiers are the button's own, and they are used only while StyleID names no
// style.
static ResPropDesc guiButtonProps[] = {
    GUI_BUTTON_FIELD(GuiButton, "StyleID", bStyleID, RESPROP_TYPE_RESID, -1),
    GUI_BUTTON_FIELD(GuiButton, "UpID", bUpID, RESPROP_TYPE_RESID, -1),
    GUI_BUTTON_FIELD(GuiButton, "DownID", bDownID, RESPROP_TYPE_RESID, -1),
    GUI_BUTTON_FIELD(GuiButton, "SelectedID", bSelectedID, RESPROP_TYPE_RESID, -1),
    GUI_BUTTON_FIELD(GuiButton, "HilightedID", bHilightedID, RESPROP_TYPE_RESID, -1),
    GUI_BUTTON_FIELD(GuiButton, "TextDownOffsetX", bTextDownOffsetX, RESPROP_TYPE_INT, 1),
    GUI_BUTTON_FIELD(GuiButton, "TextDownOffsetY", bTextDownOffsetY, RESPROP_TYPE_INT, 1),
    // These shadow the widget's own: the text moves while the button is down.
    {.pdName = "TextOffsetX", .pdGetProc = GuiButtonTextOffsetGet, .pdType = RESPROP_TYPE_INT},
    {.pdName = "TextOffsetY", .pdGetProc = GuiButtonTextOffsetGet, .pdType = RESPROP_TYPE_INT},
    {},
};

// A style is a plain resource, not a widget: a set of pictures that many buttons can share through
// their StyleID.
static ResPropDesc guiButtonStyleProps[] = {
    GUI_BUTTON_FIELD(GuiButtonStyle, "UpID", bsUpID, RESPROP_TYPE_RESID, -1),
    GUI_BUTTON_FIELD(GuiButtonStyle, "DownID", bsDownID, RESPROP_TYPE_RESID, -1),
    GUI_BUTTON_FIELD(GuiButtonStyle, "SelectedID", bsSelectedID, RESPROP_TYPE_RESID, -1),
    GUI_BUTTON_FIELD(GuiButtonStyle, "HilightedID", bsHilightedID, RESPROP_TYPE_RESID, -1),
    {},
};

// RadioGroupSelectedID is computed. Reading it gives the group last recorded as selected; writing
// it selects the group it names.
static ResPropDesc guiButtonGroupProps[] = {
    GUI_BUTTON_FIELD(GuiButtonGroup, "ActiveButtonID", bgActiveID, RESPROP_TYPE_RESID, -1),
    GUI_BUTTON_FIELD(GuiButtonGroup, "RadioGroupID", bgRadioGroup, RESPROP_TYPE_INT, -1),
    {.pdName = "RadioGroupSelectedID",
     .pdGetProc = GuiButtonGroupSelectedGet,
     .pdSetProc = GuiButtonGroupSelectedSet,
     .pdType = RESPROP_TYPE_RESID,
     .pdDefault = -1,
     .pdFlags = RESPROP_FLAG_STREAM | RESPROP_FLAG_NO_DEFAULT},
    {},
};

// ---- the types ----

static Res *GuiButtonAlloc(const char *name, ResID id, int flags)
{
    // Goes through GuiAnimationRecordAlloc, so the player identifier is -1 before init runs; the
    // group and the style have no player and take a bare record.
    return GuiAnimationRecordAlloc((int)sizeof(GuiButton));
}

static Res *GuiButtonGroupAlloc(const char *name, ResID id, int flags)
{
    return ResRecordAlloc((int)sizeof(GuiButtonGroup));
}

static Res *GuiButtonStyleAlloc(const char *name, ResID id, int flags)
{
    return ResRecordAlloc((int)sizeof(GuiButtonStyle));
}

static void GuiButtonLoadedProc(Res *r, int flags)
{
    // Runs after the properties are read, so the picture is chosen from the loaded StyleID and
    // picture identifiers rather than from the -1s set at init.
    GuiButtonSetState((GuiButton *)r, GUI_BUTTON_UP);
}

// Nothing is needed after loading: the active child is resolved on first use by
// GuiButtonGroupActive.
static void GuiButtonGroupLoadedProc(Res *r, int flags)
{
}

static void GuiButtonStyleInitProc(Res *r, int flags)
{
    GuiButtonStyle *style = (GuiButtonStyle *)r;
    // All four pictures start as none, so a style that leaves one unset falls back as
    // GuiButtonPicture describes.
    style->bsUpID = style->bsDownID = style->bsSelectedID = style->bsHilightedID = -1;
    ResCommonInit(r, flags);
}

// The type manager un-initialises every type at once.
static void GuiButtonTypesUnInit()
{
    guiButtonTypeID = guiButtonGroupTypeID = guiButtonStyleTypeID = -1;
}

int GuiButtonTypeID()
{
    if (guiButtonTypeID < 0) {
        // GuiAnimationTypeID() is the parent, so creating the button type also creates the
        // animation type and its script constants.
        guiButtonTypeID =
            ResTypeCreate("GuiButton", RESTYPE_VIRTUAL, guiButtonProps, GuiButtonAlloc, GuiFreeProc,
                          GuiButtonInitProc, GuiButtonLoadedProc, nullptr, nullptr, GuiAnimationTypeID());
        ResTypeSetUnInitProc(guiButtonTypeID, GuiButtonTypesUnInit);
    }
    return guiButtonTypeID;
}

int GuiButtonGroupTypeID()
{
    if (guiButtonGroupTypeID < 0) {
        guiButtonGroupTypeID =
            ResTypeCreate("GuiButtonGroup", RESTYPE_VIRTUAL, guiButtonGroupProps, GuiButtonGroupAlloc, GuiFreeProc,
                          GuiButtonGroupInitProc, GuiButtonGroupLoadedProc, nullptr, nullptr, GuiTypeID());
        ResTypeSetUnInitProc(guiButtonGroupTypeID, GuiButtonTypesUnInit);
    }
    return guiButtonGroupTypeID;
}

int GuiButtonStyleTypeID()
{
    if (guiButtonStyleTypeID < 0) {
        // Unlike the widget types, the style type has the base resource type as parent and no free
        // procedure, and it is registered for the file extension "gbs".
        guiButtonStyleTypeID = ResTypeCreate("GuiButtonStyle", 0, guiButtonStyleProps, GuiButtonStyleAlloc, nullptr,
                                             GuiButtonStyleInitProc, nullptr, nullptr, nullptr, ResBaseType());
        ResTypeExtRegister("gbs", guiButtonStyleTypeID);
        ResTypeSetUnInitProc(guiButtonStyleTypeID, GuiButtonTypesUnInit);
    }
    return guiButtonStyleTypeID;
}

GuiButton *GuiButtonOf(Gui *node)
{
    return node && guiButtonTypeID >= 0 && ResTypeIsA(node->gRes.rTypeID, guiButtonTypeID) ? (GuiButton *)node
                                                                                            : nullptr;
}

GuiButtonGroup *GuiButtonGroupOf(Gui *node)
{
    return node && guiButtonGroupTypeID >= 0 && ResTypeIsA(node->gRes.rTypeID, guiButtonGroupTypeID)
               ? (GuiButtonGroup *)node
               : nullptr;
}

static GuiButtonStyle *GuiButtonStyleByID(ResID id)
{
    return (GuiButtonStyle *)ResOfType(ResByID(id), guiButtonStyleTypeID);
}

// ---- pictures and state ----

// The picture of a state: from the style whenever the button names one (even
// a -1 there), else the button's own; down and selected fall back to up,
// hilighted to selected.
static ResID GuiButtonPicture(GuiButton *button, int state)
{
    // Example: up 10, down -1, selected 12 and hilighted -1 give down 10, selected 12 and
    // hilighted 12. If selected is also -1, hilighted becomes 10, because selected falls back
    // before hilighted does.
    ResID up = button->bUpID, down = button->bDownID, selected = button->bSelectedID,
          hilighted = button->bHilightedID;
    // A style replaces all four pictures at once, so a -1 in the style is never filled from the
    // button's own field.
    if (GuiButtonStyle *style = GuiButtonStyleByID(button->bStyleID)) {
        up = style->bsUpID;
        down = style->bsDownID;
        selected = style->bsSelectedID;
        hilighted = style->bsHilightedID;
    }
    if (down < 0)
        down = up;
    if (selected < 0)
        selected = up;
    if (hilighted < 0)
        hilighted = selected;
    switch (state) {
    case GUI_BUTTON_DOWN:
        return down;
    case GUI_BUTTON_SELECTED:
        return selected;
    case GUI_BUTTON_HILIGHTED:
        return hilighted;
    default:
        return up;
    }
}

void GuiButtonRefresh(GuiButton *button, int force)
{
    ResID picture = GuiButtonPicture(button, button->bState);
    AnimationPlayer *player = AnimationPlayerByID(button->bAnimation.aPlayerID);
    // Without force, a player that already shows the picture is left alone, so the draw and
    // animate events that call this every frame do not restart the animation.
    if (!player || (!force && player->apAnimationID == picture))
        return;
    // The new picture can differ in size, so the widget is laid out again.
    AnimationPlayerSetAnimation(player, picture, -1);
    GuiAnimationLayout(&button->bAnimation.aGui);
}

void GuiButtonSetState(GuiButton *button, int state)
{
    button->bState = state;
    GuiButtonRefresh(button, 0);
}

static int GuiButtonTextOffsetGet(Res *r, const char *name, void *out, int arg)
{
    GuiButton *button = (GuiButton *)r;
    // name[10] is the last letter of "TextOffsetX" or "TextOffsetY": 'X' picks the horizontal
    // offset and anything else the vertical one.
    int offset = name[10] == 'X' ? button->bTextDownOffsetX : button->bTextDownOffsetY;
    *(int *)out = button->bState == GUI_BUTTON_DOWN ? offset : 0;
    return 1;
}

void GuiButtonInitProc(Res *r, int flags)
{
    GuiButton *button = (GuiButton *)r;
    if (!button->bAnimation.aGui.gEventProc)
        button->bAnimation.aGui.gEventProc = GuiButtonEventProc;
    GuiAnimationInitProc(r, flags);
    // These are set after GuiAnimationInitProc, so they are in place when the state is set below;
    // with no pictures, the picture chosen is -1.
    button->bStyleID = button->bUpID = button->bDownID = button->bSelectedID = button->bHilightedID = -1;
    button->bTextDownOffsetX = button->bTextDownOffsetY = 1;
    button->bPressed = 0;
    GuiButtonSetState(button, GUI_BUTTON_UP);
}

// ---- button events ----

// Whether the event's position is over the button: while pressed, by its own
// hit test (the routing keeps the pressed node under the pointer); else
// whether it is the hover node.
static int GuiButtonOver(GuiButton *button, InputEvent *event)
{
    Gui *node = &button->bAnimation.aGui;
    if (!button->bPressed)
        return guiHoverID == node->gRes.rID;
    // htResult starts at -1, so only this node's own hit test can make it equal the button's
    // identifier.
    GuiHitTest hit = {event->ieX, event->ieY, -1};
    GuiSend(node, GUI_EVENT_HIT_TEST, (intptr_t)&hit);
    return hit.htResult == node->gRes.rID;
}

static int GuiButtonInput(GuiButton *button, InputEvent *event)
{
    // Only mouse events matter here; events from any other device return 0 and leave the state
    // unchanged.
    if (event->ieDevice != INPUT_DEVICE_MOUSE)
        return 0;
    Gui *node = &button->bAnimation.aGui;
    ResID id = node->gRes.rID;
    int over = GuiButtonOver(button, event);
    if (event->ieCode == INPUT_CODE_MOUSE1) {
        // A press counts only over the button. The state goes to down before the mouse-down event,
        // so handlers see the pressed picture. bPressed makes the following moves and the release
        // use the button's own hit test.
        if ((event->ieFlags & INPUT_FLAG_PRESSED) && over) {
            GuiButtonSetState(button, GUI_BUTTON_DOWN);
            button->bPressed = 1;
            GuiSend(node, GUI_EVENT_MOUSE_DOWN, (intptr_t)event);
        } else if (event->ieFlags & INPUT_FLAG_RELEASED) {
            // The handlers may release the button: the cell says so.
            void **cell = ResIteratorAlloc();
            *cell = button;
            // Activation needs a release over the button while it still shows down. A press
            // dragged off (hilighted) and back on (down again) still activates; a release off the
            // button does not.
            if (over && button->bState == GUI_BUTTON_DOWN) {
                GuiButtonSetState(button, GUI_BUTTON_HILIGHTED);
                GuiSend(node, GUI_EVENT_ACTIVATE, (intptr_t)event);
            } else {
                GuiButtonSetState(button, over ? GUI_BUTTON_HILIGHTED : GUI_BUTTON_UP);
            }
            // The activation handler may have freed the button or ended the press, so the cell, a
            // fresh lookup and bPressed are all checked before the button is touched again.
            if (*cell && GuiByID(id) && button->bPressed) {
                button->bPressed = 0;
                GuiSend(node, GUI_EVENT_MOUSE_UP, (intptr_t)event);
            }
            ResIteratorFree(cell);
        }
        // For first-button events the result is whether the event was over the button; for moves
        // and any other code it is 0.
        return over;
    }
    if (event->ieCode == INPUT_CODE_MOUSE_MOVE && button->bPressed) {
        // While the button is held, the picture follows the pointer: down over the button,
        // hilighted off it. The state is set only when it changes, which avoids a refresh on every
        // move.
        int state = over ? GUI_BUTTON_DOWN : GUI_BUTTON_HILIGHTED;
        if (state != button->bState)
            GuiButtonSetState(button, state);
        GuiSend(node, GUI_EVENT_MOUSE_MOVE, (intptr_t)event);
    }
    return 0;
}

int GuiButtonEventProc(Gui *node, int code, intptr_t arg)
{
    GuiButton *button = (GuiButton *)node;
    switch (code) {
    case GUI_EVENT_INPUT:
        return GuiButtonInput(button, (InputEvent *)arg);
    case GUI_EVENT_MOUSE_DOWN:
        // No activation on the press: the release over the button is the click.
        ResCallEvent(&node->gRes, "@mousedown", 0x4000);
        return 1;
    case GUI_QUERY_FOCUS:
        // The focus query is answered 1 for every button.
        return 1;
    case GUI_EVENT_MOUSE_ENTER:
        // A button that is down stays down when the pointer returns; only up and selected turn
        // hilighted.
        if (button->bState == GUI_BUTTON_UP || button->bState == GUI_BUTTON_SELECTED)
            GuiButtonSetState(button, GUI_BUTTON_HILIGHTED);
        break;
    case GUI_EVENT_MOUSE_LEAVE:
        if (button->bState == GUI_BUTTON_HILIGHTED)
            GuiButtonSetState(button, GUI_BUTTON_UP);
        break;
    case GUI_EVENT_DRAW: {
        // Each draw keeps the selected state in step with keyboard focus: a focused button that is
        // up shows as selected, and a selected button that lost focus goes back to up. Hilighted
        // and down are left alone. The state is written directly, and the refresh below changes
        // the picture.
        int focused = GuiHasFocus(node);
        if (button->bState == GUI_BUTTON_SELECTED && !focused)
            button->bState = GUI_BUTTON_UP;
        if (button->bState == GUI_BUTTON_UP && focused)
            button->bState = GUI_BUTTON_SELECTED;
        GuiButtonRefresh(button, 0);
        break;
    }
    case GUI_EVENT_ANIMATE:
        // Checks the picture every frame; without force this changes nothing unless the state's
        // picture differs from the one shown.
        GuiButtonRefresh(button, 0);
        break;
    default:
        break;
    }
    // Every code that reaches here, including those handled above, still goes on to
    // GuiAnimationEventProc for layout, animation, drawing and the default events.
    return GuiAnimationEventProc(node, code, arg);
}

// ---- groups ----

void GuiButtonGroupInitProc(Res *r, int flags)
{
    GuiButtonGroup *group = (GuiButtonGroup *)r;
    if (!group->bgGui.gEventProc)
        group->bgGui.gEventProc = GuiButtonGroupEventProc;
    // GuiInitProc is called once the procedure is chosen. An active identifier of -1 means the
    // first child is taken on first use.
    GuiInitProc(r, flags);
    group->bgActiveID = -1;
    group->bgRadioSelectedID = -1;
}

// The child shown; an unset choice becomes the first child.
static Gui *GuiButtonGroupActive(GuiButtonGroup *group)
{
    // With no children, gChildID is -1, the lookup fails and the group has no active child;
    // GuiButtonGroupEventProc then answers almost every code with 0.
    if (group->bgActiveID == -1)
        group->bgActiveID = group->bgGui.gChildID;
    return GuiByID(group->bgActiveID);
}

// The next child becomes the active one, the first after the last.
static void GuiButtonGroupAdvance(GuiButtonGroup *group)
{
    Gui *active = GuiButtonGroupActive(group);
    if (!active)
        return;
    // Example: with children A, B and C and C active, C's next link is -1 and names no node, so A
    // becomes active again.
    ResID next = active->gNextID;
    group->bgActiveID = GuiByID(next) ? next : group->bgGui.gChildID;
}

void GuiButtonGroupSelect(GuiButtonGroup *group)
{
    // The identifier is kept because the radio broadcast runs handlers that may release this
    // group.
    ResID id = group->bgGui.gRes.rID;
    // Without a parent there is no radio group to tell.
    if (Gui *parent = GuiByID(group->bgGui.gParentID)) {
        // Each group in the parent's subtree that receives RADIO with this identifier and shares
        // its RadioGroupID goes back to its first child and records this group as selected; this
        // group receives it too. The advance below then moves this group on by one, so with
        // children Off then On the selected group shows On and the others show Off.
        GuiBroadcast(parent, GUI_EVENT_RADIO, (intptr_t)id);
        group = GuiButtonGroupOf(GuiByID(id));
        if (!group)
            return;
    }
    GuiButtonGroupAdvance(group);
    // The group records itself as selected even when it has no parent and no broadcast ran.
    group->bgRadioSelectedID = id;
}

static int GuiButtonGroupSelectedGet(Res *r, const char *name, void *out, int arg)
{
    *(ResID *)out = ((GuiButtonGroup *)r)->bgRadioSelectedID;
    return 1;
}

// A value that names a group selects that group; anything else clears the choice.
static int GuiButtonGroupSelectedSet(Res *r, const char *name, void *value, int kind, int fromScript)
{
    if (kind == RESPROP_SET_COPY_STR || kind == RESPROP_SET_RESSTR)
        return 0;
    GuiButtonGroup *selected = GuiButtonGroupOf(GuiByID(*(ResID *)value));
    if (selected)
        GuiButtonGroupSelect(selected);
    else
        ((GuiButtonGroup *)r)->bgRadioSelectedID = -1;
    return 1;
}

static void GuiButtonGroupCreate(GuiButtonGroup *group, Gui *active)
{
    ResID id = group->bgGui.gRes.rID, activeID = active->gRes.rID;
    // A RadioGroupID of -1, the default, means the group belongs to no radio group.
    if (group->bgRadioGroup >= 0) {
        // Example: three sibling groups in a row with RadioGroupID 2. Only the first has a
        // previous sibling that is not a group of radio group 2, so only the first starts
        // selected.
        GuiButtonGroup *prev = GuiButtonGroupOf(GuiByID(group->bgGui.gPrevID));
        // The first of a run of siblings in one radio group starts selected.
        if (!prev || prev->bgRadioGroup != group->bgRadioGroup)
            GuiButtonGroupSelect(group);
    }
    // The create event goes to the child that was active when the event arrived, found again by
    // identifier because GuiButtonGroupSelect may have run handlers. The group's own default
    // create follows only if the group still exists.
    GuiSend(GuiByID(activeID), GUI_EVENT_CREATE, 0);
    if (Gui *node = GuiByID(id))
        GuiEventProcDefault(node, GUI_EVENT_CREATE, 0);
}

static void GuiButtonGroupInput(GuiButtonGroup *group, Gui *active, InputEvent *event)
{
    ResID id = group->bgGui.gRes.rID, activeID = active->gRes.rID;
    // The active child sees the event first, so a child button's own press logic runs before the
    // group's.
    GuiSend(active, GUI_EVENT_INPUT, (intptr_t)event);
    if (!(group = GuiButtonGroupOf(GuiByID(id))))
        return;
    Gui *node = &group->bgGui;
    // The group tracks a click through the hover node: a first-button press while the pointer is
    // over the active child arms it, and a release there completes it. A release anywhere else
    // disarms it.
    if (!node->gDisabled && event->ieDevice == INPUT_DEVICE_MOUSE && event->ieCode == INPUT_CODE_MOUSE1) {
        if (guiHoverID == activeID) {
            if (event->ieFlags & INPUT_FLAG_PRESSED) {
                group->bgPressed = 1;
            } else if ((event->ieFlags & INPUT_FLAG_RELEASED) && group->bgPressed) {
                group->bgPressed = 0;
                // A RadioGroupID of 0 or below only cycles to the next child; a positive one
                // selects this group within its radio group. ACTIVATE then goes to the group,
                // looked up again.
                if (group->bgRadioGroup <= 0)
                    GuiButtonGroupAdvance(group);
                else
                    GuiButtonGroupSelect(group);
                GuiSend(GuiByID(id), GUI_EVENT_ACTIVATE, (intptr_t)event);
            }
        } else if (event->ieFlags & INPUT_FLAG_RELEASED) {
            group->bgPressed = 0;
        }
    }
    // The group's default input handling runs last, and only if no handler released the group.
    if ((node = GuiByID(id)))
        GuiEventProcDefault(node, GUI_EVENT_INPUT, (intptr_t)event);
}

int GuiButtonGroupEventProc(Gui *node, int code, intptr_t arg)
{
    GuiButtonGroup *group = (GuiButtonGroup *)node;
    Gui *active = GuiButtonGroupActive(group);
    // A hidden group is not hit, nor are its buttons.
    if (!active || node->gHidden)
        return code == GUI_EVENT_HIT_TEST ? 1 : 0;
    ResID id = node->gRes.rID;
    switch (code) {
    // RADIO is answered here and never reaches the child; the sender's identifier comes as the
    // argument.
    case GUI_EVENT_RADIO: {
        GuiButtonGroup *sender = GuiButtonGroupOf(GuiByID((ResID)arg));
        if (sender && sender->bgRadioGroup == group->bgRadioGroup) {
            group->bgActiveID = node->gChildID;
            group->bgRadioSelectedID = (ResID)arg;
        }
        return 1;
    }
    case GUI_EVENT_CREATE:
        GuiButtonGroupCreate(group, active);
        return 1;
    case GUI_EVENT_INPUT:
        GuiButtonGroupInput(group, active, (InputEvent *)arg);
        return 1;
    default:
        break;
    }
    // Every other code goes to the active child first, then to the group's default handling if the
    // group still exists; the child's answer is dropped.
    GuiSend(active, code, arg);
    if (!(node = GuiByID(id)))
        return 1;
    switch (code) {
    case GUI_QUERY_ANIMATE:
    case GUI_QUERY_DRAW:
        // For the animate and draw queries, the group's own default answer decides whether the
        // walk visits it; every other code answers 1.
        return GuiEventProcDefault(node, code, arg);
    case GUI_EVENT_POSITION:
    case GUI_EVENT_HIT_TEST:
        GuiEventProcDefault(node, code, arg);
        return 1;
    case GUI_EVENT_HIDE:
    case GUI_EVENT_SHOW:
        // The child's handler may have hidden the group, so hidden is checked again before the
        // group's own hide or show handling.
        if (!node->gHidden)
            GuiEventProcDefault(node, code, arg);
        return 1;
    case GUI_EVENT_MOUSE_DOWN:
        GuiEventProcDefault(node, code, arg);
        return 1;
    case GUI_EVENT_ACTIVATE:
    case GUI_EVENT_ANIMATE_END:
    case GUI_EVENT_MOUSE_ENTER:
    case GUI_EVENT_MOUSE_LEAVE:
    case GUI_EVENT_MOUSE_MOVE:
    case GUI_EVENT_MOUSE_UP:
    case GUI_EVENT_SCROLL:
    case GUI_EVENT_ANIMATE:
    case GUI_EVENT_DRAW:
        GuiEventProcDefault(node, code, arg);
        return 1;
    // The focus, input and select queries end here and answer 1 after the child has seen them.
    default:
        return 1;
    }
}
