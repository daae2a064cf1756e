// GuiEditorLayer: the in-game editor. One layer, loaded by the game as
// "editor.gel", stays hidden at the back until Control+E; then it claims the
// game screen's pointer, picks the node under a click (repeated clicks on one
// spot cycle through every node there), lists the picked node's properties
// beside the game area and moves it with the arrow keys while its selection
// lock shows "Locked". ESCAPE hides it again. Its look (labels, edit fields,
// the lock) is game content; the property list is built in a pool of its own.
#pragma once
#include <cstdint>

#include "gui/gui_layer.h"

struct ResPropDesc;

// One row of the property list: the property, its label and its value field.
struct GuiEditorProperty {
    ResPropDesc *epDesc;
    ResID epLabelID;
    ResID epEditID; // -1 when the value has no field
};

// The editor's state: one set for the engine.
struct GuiEditorState {
    int gelActive;       // between Control+E and ESCAPE
    ResID gelSelectedID; // the node shown and moved; -1 for none
    int gelPoolID;       // the pool "EditorProperties"; -1 until the layer is loaded
    int gelGrid;         // pixels of the snapping grid
};

extern GuiEditorState guiEditor;

// The type index, created on first use with the extension "gel".
int GuiEditorLayerTypeID();
void GuiEditorInitProc(Res *r, int flags);
void GuiEditorLoadedProc(Res *r, int flags);
void GuiEditorFreeProc(Res *r);
int GuiEditorEventProc(Gui *node, int code, intptr_t arg);

// Rebuilds the property list of the selected node (clears it without one).
void GuiEditorRefresh();
// Selects the node (an identifier >= 0) and rebuilds the list.
void GuiEditorSelect(ResID id);
// Hides the editor, clears the selection and sends the layer to the back.
void GuiEditorDeactivate();

