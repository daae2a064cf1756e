// Particle-system views: one step of the system per animate pass, and its
// particles drawn inside the view's rectangle between the two "@draw" events
// of the draw pass.
//
// The system is named by identifier and looked up at every use; "@draw" runs
// the view's script, which may release the view or the system, so both are
// looked up again after it.
#include "gui/gui_particles.h"

#include <algorithm>
#include <cstddef>

#include "gfx/particles.h"
#include "gfx/video.h"
#include "res/resprop.h"
#include "res/restype.h"

static int guiParticleSystemTypeID = -1;

#define GUI_PARTICLES_FIELD(name, field, type, def)                                                          \
    {.pdName = name, .pdOffset = offsetof(GuiParticleSystem, field), .pdSize = 4, .pdType = type, .pdDefault = def, \
     .pdFlags = RESPROP_FLAG_STREAM}

static ResPropDesc guiParticleSystemProps[] = {
    GUI_PARTICLES_FIELD("ParticleSystemID", psvParticleSystemID, RESPROP_TYPE_RESID, -1),
    GUI_PARTICLES_FIELD("ScrollX", psvScrollX, RESPROP_TYPE_INT, 0),
    GUI_PARTICLES_FIELD("ScrollY", psvScrollY, RESPROP_TYPE_INT, 0),
    {},
};

static Res *GuiParticleSystemAlloc(const char *name, ResID id, int flags)
{
    return ResRecordAlloc((int)sizeof(GuiParticleSystem));
}

static void GuiParticleSystemLoaded(Res *r, int flags)
{
}

static void GuiParticleSystemTypeUnInit()
{
    guiParticleSystemTypeID = -1;
}

int GuiParticleSystemTypeID()
{
    if (guiParticleSystemTypeID < 0) {
        guiParticleSystemTypeID = ResTypeCreate("GuiParticleSystem", RESTYPE_VIRTUAL, guiParticleSystemProps,
                                                GuiParticleSystemAlloc, GuiFreeProc, GuiParticleSystemInitProc,
                                                GuiParticleSystemLoaded, nullptr, nullptr, GuiTypeID());
        ResTypeSetUnInitProc(guiParticleSystemTypeID, GuiParticleSystemTypeUnInit);
    }
    return guiParticleSystemTypeID;
}

void GuiParticleSystemInitProc(Res *r, int flags)
{
    GuiParticleSystem *view = (GuiParticleSystem *)r;
    if (!view->psvGui.gEventProc)
        view->psvGui.gEventProc = GuiParticleSystemEventProc;
    GuiInitProc(r, flags);
    view->psvParticleSystemID = -1;
}

static ParticleSystem *GuiParticleSystemShown(Gui *node)
{
    return ParticleSystemByID(((GuiParticleSystem *)node)->psvParticleSystemID);
}

// The particles inside the view's rectangle (its last column and row
// included, nothing beyond them).
static void GuiParticleSystemDraw(Gui *node, ParticleSystem *ps)
{
    if (!VideoHasPrimary())
        return;
    VideoSurface *primary = VideoGetPrimary();
    VideoRect old;
    int64_t right = (int64_t)node->gScreenX + node->gWidth - 1, bottom = (int64_t)node->gScreenY + node->gHeight - 1;
    VideoSetClip(primary, std::max(primary->vsClipX1, node->gScreenX), std::max(primary->vsClipY1, node->gScreenY),
                 (int)std::min<int64_t>(primary->vsClipX2, right), (int)std::min<int64_t>(primary->vsClipY2, bottom),
                 &old);
    ParticleSystemDraw(ps, node->gScreenX, node->gScreenY);
    VideoSetClipRect(primary, &old, nullptr);
}

int GuiParticleSystemEventProc(Gui *node, int code, intptr_t arg)
{
    ResID id = node->gRes.rID;
    switch (code) {
    case GUI_EVENT_ANIMATE: {
        ParticleSystem *ps = GuiParticleSystemShown(node);
        if (!ps)
            return 0;
        ParticleSystemAnimate(ps);
        return GuiEventProcDefault(node, code, arg);
    }
    case GUI_EVENT_DRAW:
        GuiEventProcDefault(node, code, arg);
        node = GuiByID(id);
        if (!node)
            return 1;
        if (ParticleSystem *ps = GuiParticleSystemShown(node)) {
            GuiParticleSystemDraw(node, ps);
            return GuiEventProcDefault(node, code, arg);
        }
        return 0;
    default:
        return GuiEventProcDefault(node, code, arg);
    }
}
