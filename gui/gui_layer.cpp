// GUI layers: loading by name, joining the top-level list, the layer's own
// answers to the position and hit-test events, and the focused widget each
// layer keeps for the GUI's focus bookkeeping.
#include "gui/gui_layer.h"

#include <cstddef>

#include "res/resprop.h"
#include "res/respropfile.h"
#include "res/restype.h"

// A layer without children covers the rest of the screen from its position.
enum { GUI_LAYER_SCREEN_WIDTH = 640, GUI_LAYER_SCREEN_HEIGHT = 480 };

static int guiLayerTypeID = -1;

static ResPropDesc guiLayerProps[] = {
    {.pdName = "FontID",
     .pdOffset = offsetof(GuiLayer, lFontID),
     .pdSize = sizeof(ResID),
     .pdType = RESPROP_TYPE_RESID,
     .pdDefault = -1,
     .pdFlags = RESPROP_FLAG_STREAM},
    {},
};

Res *GuiLayerAlloc(const char *name, ResID id, int flags)
{
    return ResRecordAlloc((int)sizeof(GuiLayer));
}

static ResID *GuiLayerFocus(Gui *node)
{
    GuiLayer *layer = GuiLayerOf(node);
    return layer ? &layer->lFocusID : nullptr;
}

static void GuiLayerTypeUnInit()
{
    guiLayerTypeID = -1;
    guiLayerFocusProc = nullptr;
}

int GuiLayerTypeID()
{
    if (guiLayerTypeID < 0) {
        guiLayerTypeID = ResTypeCreate("GuiLayer", RESTYPE_VIRTUAL, guiLayerProps, GuiLayerAlloc, GuiFreeProc,
                                       GuiLayerInitProc, GuiLayerLoadedProc, nullptr, nullptr, GuiTypeID());
        ResTypeExtRegister("gl", guiLayerTypeID);
        ResTypeSetUnInitProc(guiLayerTypeID, GuiLayerTypeUnInit);
        guiLayerFocusProc = GuiLayerFocus;
    }
    return guiLayerTypeID;
}

GuiLayer *GuiLayerOf(Gui *node)
{
    return node && guiLayerTypeID >= 0 && ResTypeIsA(node->gRes.rTypeID, guiLayerTypeID) ? (GuiLayer *)node
                                                                                          : nullptr;
}

void GuiLayerInitProc(Res *r, int flags)
{
    GuiLayer *layer = (GuiLayer *)r;
    if (!layer->lGui.gEventProc)
        layer->lGui.gEventProc = GuiLayerEventProc;
    GuiInitProc(r, flags);
    layer->lFocusID = -1;
    layer->lFontID = -1;
    if (!(flags & RES_LOAD_PROPS_FOLLOW))
        ResPropLoadCompanion(r, flags);
}

void GuiLayerLoadedProc(Res *r, int flags)
{
    // A layer declared inside another block is linked by that block's list.
    if (flags & RES_LOAD_PROPS_FOLLOW)
        return;
    Gui *node = (Gui *)r;
    if (node->gParentID >= 0)
        ResFatal("GuiLayerLoadedProc: Sanity check failed: (Gui(guiLayer)->gParentID>=0) Res: %s\n", ResNameOf(r));
    if (node->gNextID >= 0)
        ResFatal("GuiLayerLoadedProc: Sanity check failed: (Gui(guiLayer)->gNextID>=0) Res: %s\n", ResNameOf(r));
    if (node->gPrevID >= 0)
        ResFatal("GuiLayerLoadedProc: Sanity check failed: (Gui(guiLayer)->gPrevID>=0) Res: %s\n", ResNameOf(r));
    Gui *last = GuiByID(guiRootID);
    if (!last) {
        guiRootID = r->rID;
    } else {
        GuiChain along = GuiChainStart(last, &Gui::gNextID);
        for (Gui *next = last; last != node && next; next = GuiChainNext(&along, last))
            last = next;
        // A layer that is the list already (its only node) stays as it is.
        if (last != node) {
            last->gNextID = r->rID;
            node->gPrevID = last->gRes.rID;
        }
    }
    GuiSend(node, GUI_EVENT_CREATE, 0);
}

// The union of the children's rectangles from the layer's origin, or the
// rest of the screen from where the layer stood in the last frame.
static void GuiLayerSize(Gui *node)
{
    Gui *child = GuiByID(node->gChildID);
    if (!child) {
        node->gWidth = GUI_LAYER_SCREEN_WIDTH - node->gScreenX;
        node->gHeight = GUI_LAYER_SCREEN_HEIGHT - node->gScreenY;
        return;
    }
    node->gWidth = node->gHeight = 1;
    GuiChain along = GuiChainStart(child, &Gui::gNextID);
    for (; child; child = GuiChainNext(&along, child)) {
        if (child->gX + child->gWidth > node->gWidth)
            node->gWidth = child->gX + child->gWidth;
        if (child->gY + child->gHeight > node->gHeight)
            node->gHeight = child->gY + child->gHeight;
    }
}

int GuiLayerEventProc(Gui *node, int code, intptr_t arg)
{
    switch (code) {
    case GUI_EVENT_POSITION:
        GuiLayerSize(node);
        return GuiEventProcDefault(node, code, arg);
    case GUI_EVENT_HIT_TEST:
        // Only the children are hit, never the layer itself.
        return node->gHidden || node->gDisabled ? 1 : 0;
    case GUI_EVENT_SCROLL:
        return 1;
    default:
        return GuiEventProcDefault(node, code, arg);
    }
}
