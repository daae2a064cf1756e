// Particle systems: births from the emitter, movement and death one step at a
// time, the bounding box of where particles died, and drawing in list order.
//
// Every setting is script-set and may hold any int: sums, random ranges and
// products are taken in 64 bits and the particle fields are kept within
// 32 bits (positions stop at the edge of that range). The step visits the
// particles in storage order, not list order: movement and death do not
// depend on the order, and the list's links scatter over the storage once
// lives differ, which makes a walk along them slow. The order of the list is
// kept for drawing.
#include "gfx/particles.h"

#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/log.h"
#include "core/mem.h"
#include "core/system.h"
#include "gfx/animation.h"
#include "gfx/image.h"
#include "gfx/video.h"
#include "res/rescontent.h"
#include "res/restype.h"

static int particleSystemTypeID = -1;
static ParticleList *particleLists;   // every list not yet freed

const ResPropConst particleEmitterConsts[] = {{"POINT", PARTICLE_EMITTER_POINT},
                                              {"LINE_HORIZONTAL", PARTICLE_EMITTER_LINE_HORIZONTAL},
                                              {"LINE_VERTICAL", PARTICLE_EMITTER_LINE_VERTICAL},
                                              {"PLANE", PARTICLE_EMITTER_PLANE},
                                              {nullptr, 0}};

static int ParticleSystemGetList(Res *r, const char *name, void *out, int arg);
static void ParticleSystemInitProc(Res *r, int flags);

#define PARTICLE_FIELD(name, type, def, flags)                                                          \
    {.pdName = #name, .pdOffset = offsetof(ParticleSystem, name), .pdSize = 4, .pdType = type, .pdDefault = def, \
     .pdFlags = flags}
#define PARTICLE_SETTING(name) PARTICLE_FIELD(name, RESPROP_TYPE_INT, 0, RESPROP_FLAG_STREAM)
#define PARTICLE_BOUND(name, def) \
    PARTICLE_FIELD(name, RESPROP_TYPE_INT, def, RESPROP_FLAG_DERIVED | RESPROP_FLAG_STREAM)
// "SystemSize", "SystemNum" and "SystemFree" describe the list: they are
// written to property files, and reading them back sets nothing.
#define PARTICLE_LIST_PROP(name)                                                  \
    {.pdName = name, .pdGetProc = ParticleSystemGetList, .pdType = RESPROP_TYPE_INT, \
     .pdFlags = RESPROP_FLAG_DERIVED | RESPROP_FLAG_STREAM | RESPROP_FLAG_NO_DEFAULT}

static ResPropDesc particleSystemProps[] = {
    {.pdName = "EmitterType",
     .pdOffset = offsetof(ParticleSystem, EmitterType),
     .pdSize = 2,
     .pdType = RESPROP_TYPE_INT,
     .pdConsts = particleEmitterConsts,
     .pdFlags = RESPROP_FLAG_STREAM},
    PARTICLE_SETTING(EmitterX),
    PARTICLE_SETTING(EmitterY),
    PARTICLE_SETTING(EmitterWidth),
    PARTICLE_SETTING(EmitterHeight),
    PARTICLE_FIELD(AnimationID, RESPROP_TYPE_RESID, -1, RESPROP_FLAG_STREAM),
    PARTICLE_SETTING(BirthRate),
    PARTICLE_SETTING(BirthRateVariation),
    PARTICLE_SETTING(VelMX),
    PARTICLE_SETTING(VelMXVariation),
    PARTICLE_SETTING(VelMY),
    PARTICLE_SETTING(VelMYVariation),
    PARTICLE_SETTING(Life),
    PARTICLE_SETTING(LifeVariation),
    PARTICLE_SETTING(LeadTime),
    PARTICLE_LIST_PROP("SystemSize"),
    PARTICLE_LIST_PROP("SystemNum"),
    PARTICLE_LIST_PROP("SystemFree"),
    PARTICLE_BOUND(DeathMinX, INT_MAX),
    PARTICLE_BOUND(DeathMaxX, -1),
    PARTICLE_BOUND(DeathMinY, INT_MAX),
    PARTICLE_BOUND(DeathMaxY, -1),
    {},
};

// ---- the type ----

static void ParticleListFree(ParticleList *list)
{
    if (list->plPrev)
        list->plPrev->plNext = list->plNext;
    else
        particleLists = list->plNext;
    if (list->plNext)
        list->plNext->plPrev = list->plPrev;
    DeckFree(&list->plDeck);
    if (list->plLive)
        MemFree(list->plLive, list->plLiveSize);
    MemFree(list, sizeof(ParticleList));
}

// The records are gone by now: what they held on the heap goes here.
static void ParticleSystemTypeUnInit()
{
    while (particleLists)
        ParticleListFree(particleLists);
    particleSystemTypeID = -1;
}

int ParticleSystemTypeID()
{
    if (particleSystemTypeID < 0) {
        particleSystemTypeID =
            ResTypeCreate("ParticleSystem", RESTYPE_VIRTUAL, particleSystemProps, ParticleSystemAllocProc,
                          ParticleSystemFreeProc, ParticleSystemInitProc, nullptr, nullptr, nullptr, ResBaseType());
        ResTypeSetUnInitProc(particleSystemTypeID, ParticleSystemTypeUnInit);
    }
    return particleSystemTypeID;
}

ParticleSystem *ParticleSystemByID(ResID id)
{
    return (ParticleSystem *)ResOfType(ResByID(id), particleSystemTypeID);
}

Res *ParticleSystemAllocProc(const char *name, ResID id, int flags)
{
    ParticleSystem *ps = (ParticleSystem *)ResRecordAlloc((int)sizeof(ParticleSystem));
    ps->AnimationID = -1;
    ps->DeathMinX = ps->DeathMinY = INT_MAX;
    ps->DeathMaxX = ps->DeathMaxY = -1;
    ParticleList *list = (ParticleList *)MemAlloc(sizeof(ParticleList));
    memset(list, 0, sizeof(*list));
    DeckInit(&list->plDeck, name, (int)sizeof(Particle), PARTICLE_LIST_BYTES);
    list->plNext = particleLists;
    if (particleLists)
        particleLists->plPrev = list;
    particleLists = list;
    ps->psList = list;
    return &ps->psRes;
}

// A system made without a file gets its name after allocation: the list
// takes it here.
static void ParticleSystemInitProc(Res *r, int flags)
{
    Deck *list = &((ParticleSystem *)r)->psList->plDeck;
    if (r->rName && !list->name[0])
        snprintf(list->name, sizeof(list->name), "%s", r->rName);
    ResCommonInit(r, flags);
}

void ParticleSystemFreeProc(Res *r)
{
    ParticleSystem *ps = (ParticleSystem *)r;
    if (ps->psList)
        ParticleListFree(ps->psList);
    ps->psList = nullptr;
}

static int ParticleSystemGetList(Res *r, const char *name, void *out, int arg)
{
    const Deck *list = &((ParticleSystem *)r)->psList->plDeck;
    if (!strcmp(name, "SystemSize"))
        *(int *)out = list->capacity;
    else if (!strcmp(name, "SystemNum"))
        *(int *)out = list->inUse;
    else
        *(int *)out = list->freeCount;
    return 1;
}

// ---- arithmetic ----

static int32_t ParticleClamp(int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : (int32_t)v;
}

// a + b, stopping at the ends of the 32-bit range.
static inline int32_t ParticleAdd(int32_t a, int32_t b)
{
    int32_t sum;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? INT32_MAX : INT32_MIN;
    return sum;
}

// A random value from -|v| to |v|.
static int64_t ParticleRandom(int v)
{
    int64_t range = std::llabs((int64_t)v);
    return (int64_t)rand() % (2 * range + 1) - range;
}

// A random offset from 0 to extent, on the extent's side of 0.
static int64_t ParticleOffset(int extent)
{
    int64_t range = std::llabs((int64_t)extent);
    int64_t offset = (int64_t)rand() % (range + 1);
    return extent < 0 ? -offset : offset;
}

// ---- steps ----

// Marks the slot of a new particle live, growing the marks to cover it.
static void ParticleListMarkLive(ParticleList *list, int slot)
{
    if (slot >= list->plLiveSize) {
        int size = list->plLiveSize ? list->plLiveSize : PARTICLE_LIST_BYTES / (int)sizeof(Particle);
        while (size <= slot)
            size *= 2;
        list->plLive = (uint8_t *)MemRealloc(list->plLive, (size_t)size, (size_t)list->plLiveSize);
        list->plLiveSize = size;
    }
    list->plLive[slot] = 1;
}

static void ParticleSystemBirth(ParticleSystem *ps)
{
    ParticleList *list = ps->psList;
    Particle *p = (Particle *)DeckAppend(&list->plDeck);
    ParticleListMarkLive(list, DeckSlotIndex(&list->plDeck, p));
    int64_t x = ps->EmitterX, y = ps->EmitterY;
    switch (ps->EmitterType) {
    case PARTICLE_EMITTER_LINE_HORIZONTAL:
        x += ParticleOffset(ps->EmitterWidth);
        break;
    case PARTICLE_EMITTER_LINE_VERTICAL:
        y += ParticleOffset(ps->EmitterHeight);
        break;
    case PARTICLE_EMITTER_PLANE:
        x += ParticleOffset(ps->EmitterWidth);
        y += ParticleOffset(ps->EmitterHeight);
        break;
    default:   // a point, or no emitter type: the emitter's position
        break;
    }
    p->ptMX = ParticleClamp(x * 1000);
    p->ptMY = ParticleClamp(y * 1000);
    p->ptDeathStep = ParticleClamp((int64_t)ps->psStep + ps->Life + ParticleRandom(ps->LifeVariation));
    p->ptVelMX = ParticleClamp((int64_t)ps->VelMX + ParticleRandom(ps->VelMXVariation));
    p->ptVelMY = ParticleClamp((int64_t)ps->VelMY + ParticleRandom(ps->VelMYVariation));
}

// The births of one step: a negative count -k is one birth in every k-th step.
static void ParticleSystemBirths(ParticleSystem *ps)
{
    int64_t n = (int64_t)ps->BirthRate + ParticleRandom(ps->BirthRateVariation);
    if (n < 0)
        n = ps->psStep % n == 0 ? 1 : 0;
    for (int64_t i = 0; i < n; i++) {
        if (ps->psList->plDeck.inUse >= PARTICLE_SYSTEM_MAX) {
            if (!ps->psFullWarned)
                LogPrintf(LOG_WARNING, "ParticleSystemAnimate: %s holds %d particles, no more are born\n",
                          ResNameOf(&ps->psRes), PARTICLE_SYSTEM_MAX);
            ps->psFullWarned = 1;
            return;
        }
        ParticleSystemBirth(ps);
    }
}

// Extends the bounds of one axis by a death at v. Bounds with min above max
// (as they start, or as a script reset them) hold no death yet: the first
// one sets both, so that deaths left of or above the origin are not bounded
// by the starting maximum of -1.
static inline void ParticleBound(int v, int *min, int *max)
{
    if (*min > *max) {
        *min = *max = v;
        return;
    }
    *min = v < *min ? v : *min;
    *max = v > *max ? v : *max;
}

// One step: births, then every particle moves, and those past their death
// step die where they stand.
static void ParticleSystemStep(ParticleSystem *ps)
{
    ParticleSystemBirths(ps);
    Deck *list = &ps->psList->plDeck;
    uint8_t *live = ps->psList->plLive;
    const int step = ps->psStep;
    const int slots = DeckSlotCount(list);
    char *base = slots ? (char *)DeckSlotElem(list, 0) : nullptr;
    const size_t stride = (size_t)list->slotSize;
    int minX = ps->DeathMinX, minY = ps->DeathMinY, maxX = ps->DeathMaxX, maxY = ps->DeathMaxY;
    for (int i = 0; i < slots; i++) {
        if (!live[i])
            continue;
        Particle *p = (Particle *)(base + (size_t)i * stride);
        p->ptMX = ParticleAdd(p->ptMX, p->ptVelMX);
        p->ptMY = ParticleAdd(p->ptMY, p->ptVelMY);
        if (p->ptDeathStep >= step)
            continue;
        int x = p->ptMX / 1000, y = p->ptMY / 1000;
        ParticleBound(x, &minX, &maxX);
        ParticleBound(y, &minY, &maxY);
        DeckRemove(list, p);
        live[i] = 0;
    }
    ps->DeathMinX = minX;
    ps->DeathMinY = minY;
    ps->DeathMaxX = maxX;
    ps->DeathMaxY = maxY;
    ps->psStep = (int)((uint32_t)step + 1);
}

void ParticleSystemAnimate(ParticleSystem *ps)
{
    if (!ps)
        return;
    // A new system runs ahead; a negative lead time runs nothing ahead.
    int steps = 1;
    if (ps->psStep == 0)
        steps += ps->LeadTime < 0 ? 0 : ps->LeadTime > PARTICLE_LEAD_MAX ? PARTICLE_LEAD_MAX : ps->LeadTime;
    for (int i = 0; i < steps; i++)
        ParticleSystemStep(ps);
}

// ---- drawing ----

// The point of a particle drawn with the origin at (x, y), in 64 bits.
static int64_t ParticleAt(int origin, int32_t milli)
{
    return (int64_t)origin + milli / 1000;
}

static bool ParticleFits(int64_t v)
{
    return v >= INT_MIN && v <= INT_MAX;
}

// A picture with pixels of its own, or null.
static Image *ParticlePicture(Res *r)
{
    if (!r || !ResTypeIsA(r->rTypeID, ImageType()))
        return nullptr;
    Image *image = (Image *)r;
    return image->imSurface ? image : nullptr;
}

// Draws a resource at a particle's point: a picture by its pixels and
// offsets, anything else through its draw procedure.
static void ParticleDrawOne(Res *look, VideoSurface *primary, int64_t px, int64_t py)
{
    if (Image *image = ParticlePicture(look)) {
        ImageBlitAt(image->imSurface, 0, 0, image->Width, image->Height, primary, px + image->OffsetX,
                    py + image->OffsetY);
    } else if (ParticleFits(px) && ParticleFits(py)) {
        ResCallDraw(look, (int)px, (int)py, 0, 0);
    }
}

// a modulo n in 0 .. n - 1, for a of any sign.
static int ParticleWrap(int64_t a, int n)
{
    int64_t m = a % n;
    return (int)(m < 0 ? m + n : m);
}

void ParticleSystemDraw(ParticleSystem *ps, int x, int y)
{
    if (!ps || !VideoHasPrimary())
        return;
    Res *look = ResByID(ps->AnimationID);
    if (!look)
        return;
    VideoSurface *primary = VideoGetPrimary();
    Deck *list = &ps->psList->plDeck;
    if (!ResTypeIsA(look->rTypeID, AnimationTypeID())) {
        for (Particle *p = (Particle *)DeckFirst(list); p; p = (Particle *)DeckNext(p))
            ParticleDrawOne(look, primary, ParticleAt(x, p->ptMX), ParticleAt(y, p->ptMY));
        return;
    }
    // Each particle shows the frame of its own step count: particles that
    // die in the same step run in phase.
    Animation *animation = (Animation *)look;
    int count = animation->anFrameCount;
    if (count > PARTICLE_FRAME_MAX) {
        ResContentEnter(ResNameOf(look), nullptr);   // the animation with too many frames
        ResContentFatal(SYSTEM_EXIT_FATAL, "ParticleSystemDraw: Size of frame res* cache exceeded\n");
    }
    if (count < 1)
        return;
    Res *frames[PARTICLE_FRAME_MAX];
    for (int i = 0; i < count; i++)
        frames[i] = ResByID(animation->anFrames[i]);
    for (Particle *p = (Particle *)DeckFirst(list); p; p = (Particle *)DeckNext(p)) {
        Res *frame = frames[ParticleWrap((int64_t)ps->psStep + p->ptDeathStep, count)];
        if (frame)
            ParticleDrawOne(frame, primary, ParticleAt(x, p->ptMX), ParticleAt(y, p->ptMY));
    }
}
