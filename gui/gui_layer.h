// GuiLayer: the top-level container of the GUI (a screen, a menu, a dialog).
// A layer is loaded by name ("title.gl", its content from the companion
// property file) and, once loaded, joins the top-level list in front of the
// layers already there. It supplies a default font to the widgets inside it
// and remembers which of them holds the keyboard focus.
#pragma once
#include <cstdint>

#include "gui/gui.h"

struct GuiLayer {
    Gui lGui;
    ResID lFontID;  // default font of the widgets inside; -1 for none
    ResID lFocusID; // the widget holding the focus while this is the focus layer; -1 for none
};

// The type index, created on first use with the extension "gl".
int GuiLayerTypeID();
// A cleared layer record: the allocation of GuiLayer and of types sharing its record.
Res *GuiLayerAlloc(const char *name, ResID id, int flags);
void GuiLayerInitProc(Res *r, int flags);
void GuiLayerLoadedProc(Res *r, int flags);
int GuiLayerEventProc(Gui *node, int code, intptr_t arg);

// The node as a layer (its type is GuiLayer or derived from it), or null.
GuiLayer *GuiLayerOf(Gui *node);
