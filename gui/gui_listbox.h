// GuiListbox: a widget showing the entries of a string list one per line in
// a padded list area, with a selected entry drawn on a coloured bar in its
// own font. It scrolls when the pointer is dragged past its top or bottom
// edge, or through child scroll bars it adopts and keeps in range.
// GuiDirListbox: a list box filled with a directory listing whose
// "[Parent]" and subdirectory entries open that directory when activated.
#pragma once
#include <cstdint>

#include "gui/gui_animation.h"

struct StrList;

struct GuiListbox {
    GuiAnimation lbAnimation;
    int lbScrollX, lbScrollY;  // 0 or negative
    ResID lbStrListID;
    const char *lbSelectedText; // in the string list's storage; null for none
    int lbSelectedIndex;        // -1 for none
    int lbMeasureTime;          // SystemGetTime of the last measurement; 0 forces one
    int lbExtentX, lbExtentY;
    int lbWidthAdjust, lbHeightAdjust;
    int lbVerticalPadding, lbHorizontalPadding;
    ResID lbFontID;
    ResID lbHilightedFontID;
    int lbHilightedColor;       // 0xRRGGBB; the key colour: no bar
    ResID lbHBarID, lbVBarID;
    int lbPressed;
    int lbScrollRate;
};

struct GuiDirListbox {
    GuiListbox dlListbox;
    char *dlDirectory;  // ResStr
    char *dlFileFilter; // ResStr, stored only
    int dlShowFiles;    // stored only
};

// Entry tags of a directory list box.
enum { GUI_DIR_ENTRY_FILE = 0, GUI_DIR_ENTRY_DIR = 1, GUI_DIR_ENTRY_PARENT = 2 };

int GuiListboxTypeID();
int GuiDirListboxTypeID();
// The node as a list box (or directory list box), or null.
GuiListbox *GuiListboxOf(Res *r);
GuiDirListbox *GuiDirListboxOf(Res *r);
// The list box's string list, or null.
StrList *GuiListboxStrList(GuiListbox *lb);

int GuiListboxEventProc(Gui *node, int code, intptr_t arg);
int GuiDirListboxEventProc(Gui *node, int code, intptr_t arg);
void GuiListboxMeasure(GuiListbox *lb);

void GuiListboxClear(GuiListbox *lb);
void GuiListboxAppend(GuiListbox *lb, const char *text);
// Null without a string list; fatal when the list is not indexed.
const char *GuiListboxAt(GuiListbox *lb, int position);
const char *GuiListboxGetSelected(GuiListbox *lb);
int GuiListboxGetSelectedIndex(GuiListbox *lb);
void GuiListboxSetSelectedIndex(GuiListbox *lb, int position);
void GuiListboxSetSelected(GuiListbox *lb, const char *text);
int GuiDirListboxLoadDir(GuiDirListbox *dl, const char *directory);
