// Script functions on the GUI tree: navigation, draw order, lookups of
// children by name and appending children.
#pragma once
#include "script/registry.h"

FN_HANDLER(FnGuiMoveForward);
FN_HANDLER(FnGuiMoveBackward);
FN_HANDLER(FnGuiMoveFrontOf);
FN_HANDLER(FnGuiMoveBackOf);
FN_HANDLER(FnGuiToFront);
FN_HANDLER(FnGuiToBack);
FN_HANDLER(FnGuiParent);
FN_HANDLER(FnGuiChild);
FN_HANDLER(FnGuiNext);
FN_HANDLER(FnGuiPrev);
FN_HANDLER(FnGuiSiblingByName);
FN_HANDLER(FnGuiUncleByName);
FN_HANDLER(FnGuiChildByName);
FN_HANDLER(FnGuiAppendChild);
