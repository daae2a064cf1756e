// The software mixer: sounds are AudioSurfaces, each play of one is an
// AudioStream on one of at most 16 channels, and AudioMix sums the channels
// into buffers of the output format (the primary surface) for the wave
// output platform. Every change to channels, streams and playing counts is
// made under the one recursive mixer lock, which the wave thread shares.
#pragma once
#include <atomic>
#include <cstdint>

enum { AUDIO_CHANNEL_MAX = 16 };

struct AudioSurface {
    const char *asName;              // the Sound resource's name; null on the primary
    uint8_t *asData;                 // samples, in the resource data pool
    uint32_t asDataSize;             // bytes of sample data
    uint16_t asFrequency;            // frames per second
    uint8_t asSampleSize;            // bytes per sample: 1 or 2
    uint8_t asStereo;                // 0 mono; 1 stereo, left then right
    std::atomic<int32_t> asPlaying;  // streams now playing the surface
    uint8_t asByteSwap;              // primary only: swap 16-bit output samples
};

struct AudioStream {
    int stID;
    AudioSurface *stSurface;
    uint32_t stPosition;             // byte offset of the next sample
    AudioStream *stNext;             // next on the channel; itself when looping
};

// Life cycle.
void AudioPreInit();
AudioSurface *AudioInit(int frequency, int sampleSize, int channelCount, int outChannelsMinus1);
void AudioUnInit();
// Once per update tick: reports a fault the wave thread found, and refills
// the output when the platform runs without its thread.
void AudioIdle();
AudioSurface *AudioGetPrimary();

// Surfaces.
AudioSurface *AudioSurfaceCreate(uint32_t dataSize, int frequency, int sampleSize, int stereo);
uint8_t *AudioSurfaceData(AudioSurface *surface);
int AudioFree(AudioSurface *surface);

// Playing.
int AudioPlay(AudioSurface *surface, int looped);
void AudioStop(int id);
int AudioIsPlaying(int id);
void AudioStopAll();
int AudioGroupBegin();
void AudioGroupEnd();
void AudioSetVolume(int volume);

// Mixer internals.
void AudioMixerLock();
void AudioMixerUnlock();
void AudioStreamStop(int channel);
int AudioStreamPreempt();
void AudioMix(uint8_t *buffer, int length);
void AudioMixerSoftware8Mono(uint8_t *buffer, int length);
void AudioMixerSoftware16Mono(uint8_t *buffer, int length);

// For listings and tests: the channel count, the head of a channel (null
// when empty; the lock must be held), and a fault the wave thread stored
// (0 when none).
int AudioChannelCount();
AudioStream *AudioChannelHead(int channel);
int AudioFaultLevel();
