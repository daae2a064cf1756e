// GuiAnimation: the basic visible widget, a rectangle showing an animation or
// a single picture through an AnimationPlayer it owns, with an optional text
// drawn in a font and aligned inside or around the rectangle. Buttons, list
// boxes, scroll bars and text inputs derive from it: their InitProc sets its
// event procedure, then calls GuiAnimationInitProc, and their event procedure
// falls back to GuiAnimationEventProc.
#pragma once
#include <cstdint>

#include "gui/gui.h"

struct Textfont;

struct GuiAnimation {
    Gui aGui;
    ResID aPlayerID;         // the widget's own AnimationPlayer
    int aVerticalAlign;      // GUI_ALIGN_ABOVE .. GUI_ALIGN_BELOW
    int aVerticalPadding;    // pixels between text and edge
    int aTextY;              // non-zero: text this far from the top instead of aligned
    int aHorizontalAlign;    // GUI_ALIGN_LEFTOF .. GUI_ALIGN_RIGHTOF
    int aHorizontalPadding;
    int aTextX;              // non-zero: text this far from the left instead of aligned
    int aTextID;             // string identifier of the text; -1 for none
    int aIgnoreTransparency; // 1: transparent pixels are hit too
    ResID aFontID;           // -1: the font of the nearest ancestor that has one
};

// The type index, created on first use (with the script constants FORWARD,
// REVERSE, PLAYING and STOPPED).
int GuiAnimationTypeID();
// A cleared record of size bytes (a GuiAnimation or a derived widget) whose
// player is none yet: the allocation of every such type.
Res *GuiAnimationRecordAlloc(int size);
void GuiAnimationInitProc(Res *r, int flags);
int GuiAnimationEventProc(Gui *node, int code, intptr_t arg);
// Size (snapped to the current picture) and screen position; returns 0.
int GuiAnimationLayout(Gui *node);
// The font the widget's text is drawn in, or null.
Textfont *GuiAnimationFont(Gui *node);
void GuiAnimationDrawText(Gui *node, int x, int y, int width, int height);

// The node as a GuiAnimation (its type is GuiAnimation or derived), or null.
GuiAnimation *GuiAnimationOf(Gui *node);
