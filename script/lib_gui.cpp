// Script functions on the GUI tree. They take ResIDs, check that each names
// a GUI node and call the tree's own operations; a wrong or missing node
// gives -1 (or does nothing). Names of children are "<parent>/<child>",
// looked up without loading anything.
#include "script/lib_gui.h"

#include <string>

#include "core/log.h"
#include "gui/gui.h"
#include "res/res.h"
#include "script/interp.h"

// The GUI node a resid argument names, or null.
static Gui *FnArgGui(const CodeValue *arg)
{
    Res *r = FnArgRes(arg);
    return r ? GuiByID(r->rID) : nullptr;
}

static ResID FnGuiID(const Gui *node)
{
    return node ? node->gRes.rID : -1;
}

// ---- navigation ----

// The node's link, -1 when the argument is no GUI node.
static void FnGuiLink(InterpStackEntry *result, CodeValue *args, ResID Gui::*link)
{
    Gui *node = FnArgGui(&args[0]);
    result->value = node ? node->*link : -1;
}

FN_HANDLER(FnGuiParent)
{
    FnGuiLink(result, args, &Gui::gParentID);
}

FN_HANDLER(FnGuiChild)
{
    FnGuiLink(result, args, &Gui::gChildID);
}

FN_HANDLER(FnGuiNext)
{
    FnGuiLink(result, args, &Gui::gNextID);
}

FN_HANDLER(FnGuiPrev)
{
    FnGuiLink(result, args, &Gui::gPrevID);
}

// ---- draw order ----

FN_HANDLER(FnGuiMoveForward)
{
    result->value = FnGuiID(GuiMoveForward(FnArgGui(&args[0])));
}

FN_HANDLER(FnGuiMoveBackward)
{
    result->value = FnGuiID(GuiBackward(FnArgGui(&args[0])));
}

FN_HANDLER(FnGuiMoveFrontOf)
{
    GuiMoveFrontOf(FnArgGui(&args[0]), FnArgGui(&args[1]));
}

FN_HANDLER(FnGuiMoveBackOf)
{
    GuiBackFrontOf(FnArgGui(&args[0]), FnArgGui(&args[1]));
}

FN_HANDLER(FnGuiToFront)
{
    GuiToFront(FnArgGui(&args[0]));
}

FN_HANDLER(FnGuiToBack)
{
    GuiToBack(FnArgGui(&args[0]));
}

// ---- lookups by name ----

// The resource "<parent name>/<name>" if it exists, else -1. An unnamed
// parent has no named children.
static ResID FnGuiFindBelow(Gui *parent, const char *name)
{
    if (!parent || !parent->gRes.rName)
        return -1;
    Res *r = ResAlloc((std::string(parent->gRes.rName) + "/" + name).c_str(), RES_LOAD_FIND_ONLY);
    return r ? r->rID : -1;
}

FN_HANDLER(FnGuiChildByName)
{
    Gui *parent = FnArgGui(&args[0]);
    const char *name = FnArgText(&args[1]);
    name = name ? name : "";
    result->value = FnGuiFindBelow(parent, name);
    if (parent && result->value < 0)
        LogPrintf(LOG_ERROR, "FnGuiChildByName: No such child %s for %s\n", name, ResNameOf(&parent->gRes));
}

// The ancestor `up` generations above the running script's SELF, or null.
static Gui *FnGuiSelfAncestor(int up)
{
    Gui *node = GuiByID(InterpSelf());
    for (; node && up > 0; up--)
        node = GuiByID(node->gParentID);
    return node;
}

FN_HANDLER(FnGuiSiblingByName)
{
    Gui *parent = FnGuiSelfAncestor(1);
    const char *name = FnArgText(&args[0]);
    name = name ? name : "";
    result->value = FnGuiFindBelow(parent, name);
    if (parent && result->value < 0)
        LogPrintf(LOG_ERROR, "FnGuiSiblingByName: No such sibling %s for %s\n", name, ResNameOf(&parent->gRes));
}

FN_HANDLER(FnGuiUncleByName)
{
    Gui *grandparent = FnGuiSelfAncestor(2);
    const char *name = FnArgText(&args[0]);
    name = name ? name : "";
    result->value = FnGuiFindBelow(grandparent, name);
    if (grandparent && result->value < 0)
        LogPrintf(LOG_ERROR, "FnGuiUncleByName: No such uncle %s for %s\n", name, ResNameOf(&grandparent->gRes));
}

// ---- appending ----

// A child that is linked somewhere leaves its place first; a node is never
// appended below itself.
FN_HANDLER(FnGuiAppendChild)
{
    Gui *parent = FnArgGui(&args[0]);
    Gui *child = FnArgGui(&args[1]);
    if (!parent || !child) {
        result->value = -1;
        return;
    }
    if (GuiIsDescendant(parent, child)) {
        LogPrintf(LOG_ERROR, "FnGuiAppendChild: '%s' cannot become a child of its own descendant '%s'\n",
                  ResNameOf(&child->gRes), ResNameOf(&parent->gRes));
        result->value = -1;
        return;
    }
    GuiUnlink(child);
    GuiAppendChild(parent, child);
    result->value = 0;
}
