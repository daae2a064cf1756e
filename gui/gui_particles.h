// GuiParticleSystem: a GUI node that shows a particle system at its screen
// position, clipped to its rectangle, and advances it one step per frame.
// It has no picture or text of its own.
#pragma once
#include <cstdint>

#include "gui/gui.h"

struct GuiParticleSystem {
    Gui psvGui;
    ResID psvParticleSystemID;  // the system shown; -1 for none
    int psvScrollX;             // stored only
    int psvScrollY;             // stored only
};

// The type index, created on first use.
int GuiParticleSystemTypeID();
void GuiParticleSystemInitProc(Res *r, int flags);
int GuiParticleSystemEventProc(Gui *node, int code, intptr_t arg);
