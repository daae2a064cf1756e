// Particle systems beside a plain peer: one step of a system holding about
// 100,000 particles (1,000 births a step, lives of 100 +- 20 steps, random
// velocities) against a std::vector of the same particles stepped by a loop
// doing the same arithmetic: the same births with the same random numbers,
// the moves, the death test and bounds, and the removal of the dead in
// order.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_res.h"
#include "gfx/particles.h"
#include "res/res.h"
#include "res/restype.h"

namespace {

const int BIRTHS = 1000, LIFE = 99, LIFE_VARIATION = 20, VELOCITY_VARIATION = 500;
const int WIDTH = 639, HEIGHT = 479;
const int WARM_STEPS = 2 * (LIFE + LIFE_VARIATION);   // until births and deaths balance

ParticleSystem *BenchSystem()
{
    static int made;
    BenchResStart();
    ParticleSystemTypeID();
    std::string name = "bench_sparks" + std::to_string(made++);
    ParticleSystem *ps =
        (ParticleSystem *)ResCreateWithPropFileByTypeID(ParticleSystemTypeID(), 0, name.c_str(), nullptr);
    ps->EmitterType = PARTICLE_EMITTER_PLANE;
    ps->EmitterWidth = WIDTH;
    ps->EmitterHeight = HEIGHT;
    ps->BirthRate = BIRTHS;
    ps->Life = LIFE;
    ps->LifeVariation = LIFE_VARIATION;
    ps->VelMXVariation = VELOCITY_VARIATION;
    ps->VelMYVariation = VELOCITY_VARIATION;
    return ps;
}

void ParticlesStep_Vorlo(benchmark::State &state)
{
    ParticleSystem *ps = BenchSystem();
    srand(1);
    for (int i = 0; i < WARM_STEPS; i++)
        ParticleSystemAnimate(ps);
    for (auto _ : state)
        ParticleSystemAnimate(ps);
    state.counters["particles"] = ps->psList->plDeck.inUse;
    benchmark::DoNotOptimize(ps->DeathMinX);
}

// ---- the peer ----

struct PeerParticle {
    int32_t vx, vy, mx, my, death;
};

struct PeerSystem {
    std::vector<PeerParticle> list;
    int step = 0;
    int minX = INT32_MAX, minY = INT32_MAX, maxX = -1, maxY = -1;
};

int PeerRandom(int v)
{
    return rand() % (2 * v + 1) - v;
}

void PeerStep(PeerSystem &s)
{
    int n = BIRTHS + PeerRandom(0);
    for (int i = 0; i < n; i++) {
        PeerParticle p;
        int x = rand() % (WIDTH + 1), y = rand() % (HEIGHT + 1);
        p.mx = x * 1000;
        p.my = y * 1000;
        p.death = s.step + LIFE + PeerRandom(LIFE_VARIATION);
        p.vx = PeerRandom(VELOCITY_VARIATION);
        p.vy = PeerRandom(VELOCITY_VARIATION);
        s.list.push_back(p);
    }
    size_t kept = 0;
    for (size_t i = 0; i < s.list.size(); i++) {
        PeerParticle p = s.list[i];
        p.mx += p.vx;
        p.my += p.vy;
        if (p.death < s.step) {
            int x = p.mx / 1000, y = p.my / 1000;
            s.maxX = x > s.maxX ? x : s.maxX;
            s.maxY = y > s.maxY ? y : s.maxY;
            s.minX = x < s.minX ? x : s.minX;
            s.minY = y < s.minY ? y : s.minY;
        } else {
            s.list[kept++] = p;
        }
    }
    s.list.resize(kept);
    s.step++;
}

void ParticlesStep_Peer(benchmark::State &state)
{
    PeerSystem s;
    srand(1);
    for (int i = 0; i < WARM_STEPS; i++)
        PeerStep(s);
    for (auto _ : state)
        PeerStep(s);
    state.counters["particles"] = (double)s.list.size();
    benchmark::DoNotOptimize(s.minX);
}

}  // namespace

BENCHMARK(ParticlesStep_Vorlo);
BENCHMARK(ParticlesStep_Peer);
