// Sound resources: a WAV file read whole into an AudioSurface when the
// resource is loaded; its properties report the format and how many streams
// play it. Scripts play Sounds through the mixer.
#pragma once
#include <cstdint>

#include "res/res.h"

struct AudioSurface;
struct XFile;

struct Sound {
    Res sndRes;
    AudioSurface *sndSurface;
};

int SoundTypeID();
Res *SoundAllocProc(const char *name, ResID id, int flags);
void SoundInitProc(Res *r, int flags);
int SoundWavQuery(XFile *file, uint32_t *dataSize, int *frequency, int *stereo, int *sampleSize);
void SoundWavRead(XFile *file, const char *name, Sound *sound);
