// GuiScrollBar: a widget holding a value between a minimum and a maximum,
// shown as a thumb between a decrement and an increment button (its three
// GuiButton children, in that order). Holding a button steps the value once
// per frame, dragging the thumb or pressing the track sets it from the
// pointer; every change and every frame's layout is reported to the parent
// (event 19) and to the bar's script ("@CHANGED").
#pragma once
#include <cstdint>

#include "gui/gui_animation.h"

enum { GUI_SCROLLBAR_HORIZONTAL = 0, GUI_SCROLLBAR_VERTICAL = 1 };

struct GuiScrollBar {
    GuiAnimation sbAnimation;
    int sbKind;
    int sbMinValue, sbMaxValue;
    int sbScrollRate;
    int sbValue;
    int sbPageSize;
    int sbDragging;
    int sbDecPressed, sbIncPressed;
    ResID sbThumbID, sbIncID, sbDecID;
    GuiEventProc sbThumbProc, sbDecProc, sbIncProc;
};

int GuiScrollBarTypeID();
// The node as a scroll bar, or null.
GuiScrollBar *GuiScrollBarOf(Res *r);
int GuiScrollBarEventProc(Gui *node, int code, intptr_t arg);
int GuiScrollBarThumbProc(Gui *node, int code, intptr_t arg);
int GuiScrollBarDecProc(Gui *node, int code, intptr_t arg);
int GuiScrollBarIncProc(Gui *node, int code, intptr_t arg);
// Clamps the value, sizes and places the thumb and reports; the answer of
// "@CHANGED", 0 when nothing was reported.
int GuiScrollBarUpdate(GuiScrollBar *bar);
// The thumb's length for a track of the given length: the page's share of
// it, the whole track when there is no range.
int GuiScrollBarThumbLength(int pageSize, int track, int minValue, int maxValue);
