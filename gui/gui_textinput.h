// GuiTextinput: an animated widget that edits one text. A click gives it the
// keyboard focus of its layer and places the cursor; printable keys insert
// or overwrite at the cursor, BACKSPACE and DELETE remove, the arrows move
// the cursor and INSERT switches the mode. The text is drawn in its own font
// inside a padded area, with a cursor picture while it has the focus, and
// child scroll bars are given the text's extent.
#pragma once
#include <cstdint>

#include "gui/gui_animation.h"

struct GuiTextinput {
    GuiAnimation tiAnimation;
    int tiLength;    // characters of the text
    int tiCursorPos; // 0 .. tiLength: where the next character goes
    int tiScrollX, tiScrollY;
    ResID tiInsertCursorID;    // picture shown in overwrite mode
    ResID tiOverwriteCursorID; // picture shown in insert mode
    int tiMultiline;           // 1: ENTER inserts a line break
    int tiOverwrite;           // 1: overwrite mode
    int tiWordWrap;
    char *tiText; // a ResStr: its capacity is the most the text can take
    int tiWidthAdjust, tiHeightAdjust;
    int tiVerticalAlign, tiVerticalPadding, tiTextY;
    int tiHorizontalAlign, tiHorizontalPadding, tiTextX;
    ResID tiFontID;         // -1: the widget's font
    ResID tiDisabledFontID; // always -1: a disabled input uses the widget's font
    ResID tiValidationID;   // stored only
    int tiInputDisabled;    // 1: keys are ignored and no cursor is drawn
    ResID tiHBarID, tiVBarID;
};

int GuiTextinputTypeID();
int GuiTextinputEventProc(Gui *node, int code, intptr_t arg);
int GuiTextinputDraw(GuiTextinput *input);
// The set procedure of "InputText".
int GuiInputtextSetInputText(Res *r, const char *name, void *value, int kind, int fromScript);

GuiTextinput *GuiTextinputOf(Gui *node);
