// GuiButton, GuiButtonGroup and GuiButtonStyle. A button is an animated
// widget that shows one of four pictures by its state (up, down, selected
// while it holds the focus, hilighted under the pointer) and reports a click
// as "@activate" when the first mouse button is released over it after a
// press on it. A style is a shared resource ("name.gbs") whose pictures
// replace the button's own. A button group is a container whose children are
// the states of one control: only the active child is drawn and hit, and a
// click advances it, or, in a radio group, selects the group.
#pragma once
#include <cstdint>

#include "gui/gui_animation.h"

enum { GUI_BUTTON_UP = 0, GUI_BUTTON_DOWN = 1, GUI_BUTTON_SELECTED = 2, GUI_BUTTON_HILIGHTED = 3 };

struct GuiButton {
    GuiAnimation bAnimation;
    int bState; // GUI_BUTTON_*
    ResID bStyleID;
    ResID bUpID, bDownID, bSelectedID, bHilightedID;
    int bTextDownOffsetX, bTextDownOffsetY; // text shift while down
    int bPressed;                           // from a press on the button until the release
};

struct GuiButtonStyle {
    Res bsRes;
    ResID bsUpID, bsDownID, bsSelectedID, bsHilightedID;
};

struct GuiButtonGroup {
    Gui bgGui;
    int bgPressed;           // a press on the active child until the release
    ResID bgActiveID;        // the child shown; -1: the first child
    int bgRadioGroup;        // radio group number; -1 or 0 for none
    ResID bgRadioSelectedID; // the group last selected in this group's radio group
};

// The type indexes, created on first use ("GuiButtonStyle" with the extension "gbs").
int GuiButtonTypeID();
int GuiButtonGroupTypeID();
int GuiButtonStyleTypeID();

void GuiButtonInitProc(Res *r, int flags);
void GuiButtonGroupInitProc(Res *r, int flags);
int GuiButtonEventProc(Gui *node, int code, intptr_t arg);
int GuiButtonGroupEventProc(Gui *node, int code, intptr_t arg);

void GuiButtonSetState(GuiButton *button, int state);
// Gives the player the picture of the present state (force: even when it shows it already).
void GuiButtonRefresh(GuiButton *button, int force);
// Makes the group the selected one of its radio group.
void GuiButtonGroupSelect(GuiButtonGroup *group);

// The node as a button or a group (its type or one derived from it), or null.
GuiButton *GuiButtonOf(Gui *node);
GuiButtonGroup *GuiButtonGroupOf(Gui *node);
