// ParticleSystem: a resource that emits particles from a point, a line or a
// rectangle, gives each a random velocity and life, moves them one step per
// call and draws each as a picture, a frame of an animation or any other
// drawable resource. Positions and velocities are integers in milli-pixels
// (thousandths of a pixel) relative to where the system is drawn.
#pragma once
#include <cstdint>

#include "core/deck.h"
#include "res/res.h"
#include "res/resprop.h"

// "EmitterType" values; any other value emits at the emitter's position.
enum {
    PARTICLE_EMITTER_POINT = 1,
    PARTICLE_EMITTER_LINE_HORIZONTAL = 2,
    PARTICLE_EMITTER_LINE_VERTICAL = 3,
    PARTICLE_EMITTER_PLANE = 4
};

enum {
    PARTICLE_SYSTEM_MAX = 1 << 20,  // live particles of one system; births beyond wait for deaths
    PARTICLE_LEAD_MAX = 1 << 16,    // steps a first step runs ahead at most
    PARTICLE_FRAME_MAX = 512,       // frames of an animation drawn as particles
    PARTICLE_LIST_BYTES = 8192      // first storage of the particle list
};

// One particle, an element of a system's list.
struct Particle {
    int32_t ptVelMX, ptVelMY;  // milli-pixels per step
    int32_t ptMX, ptMY;        // milli-pixels from the system's origin
    int32_t ptDeathStep;       // the last step it lives in
};

// What a system keeps on the heap: its particles, and which slots of their
// deck hold one. The resource manager drops the records that are alive at
// shutdown without freeing them; the lists not freed by then are freed with
// the type.
struct ParticleList {
    Deck plDeck;                          // the live particles, oldest first
    uint8_t *plLive;                      // per slot of plDeck: 1 while it holds a live particle
    int plLiveSize;                       // bytes of plLive
    ParticleList *plPrev, *plNext;        // every list not yet freed
};

// The record of a ParticleSystem. The property names are the field names.
struct ParticleSystem {
    Res psRes;
    int16_t EmitterType;                  // PARTICLE_EMITTER_*
    int16_t psEmitterTypeRest;            // the rest of its 32-bit slot
    int EmitterX, EmitterY;               // pixels
    int EmitterWidth, EmitterHeight;      // pixels; a negative extent reaches left of or above the emitter
    ResID AnimationID;                    // what a particle looks like; -1 for none
    int BirthRate, BirthRateVariation;    // per step; a rate of -k is one particle every k steps
    int VelMX, VelMXVariation, VelMY, VelMYVariation;
    int Life, LifeVariation;              // steps
    int LeadTime;                         // steps run ahead by the first step
    int psStep;                           // steps run so far
    ParticleList *psList;                 // the particles
    int DeathMinX, DeathMinY, DeathMaxX, DeathMaxY;  // pixels, where particles died
    int psFullWarned;                     // PARTICLE_SYSTEM_MAX was reached and told
};

// The constants of "EmitterType".
extern const ResPropConst particleEmitterConsts[];

// The type index, created on first use.
int ParticleSystemTypeID();
Res *ParticleSystemAllocProc(const char *name, ResID id, int flags);
void ParticleSystemFreeProc(Res *r);

// The ParticleSystem with that identifier, or null (none, or another type).
ParticleSystem *ParticleSystemByID(ResID id);
// One step (the first call runs LeadTime more); nothing for a null system.
void ParticleSystemAnimate(ParticleSystem *ps);
// Every particle, oldest first, with the system's origin at (x, y) on the
// primary surface.
void ParticleSystemDraw(ParticleSystem *ps, int x, int y);
