// The wave output platform under the mixer: opens the best output mode that
// does not exceed the request (an SDL2 audio device in queue mode, or the
// capture writer of --audio-out standing in for it), describes it as the
// primary AudioSurface, keeps the device's queue filled from the engine's
// own wave thread (or from the main loop when there is no thread), applies
// the master volume in software and owns the recursive mixer lock.
#pragma once
#include <cstdint>

struct AudioSurface;

void AudioPlatInit();
AudioSurface *AudioPlatSetPrimary(int frequency, int sampleSize, int channelCount,
                                  int outChannelsMinus1);
// One refill of the output. The wave thread calls it; AudioIdle calls it
// when the platform runs without a thread (then one frame time is mixed).
void AudioPlatIdle();
// Whether the refill runs on the wave thread (AudioIdle then leaves it alone).
int AudioPlatThreaded();
void AudioPlatUnInit();
// Releases the lock's and pool's bookkeeping when no mode ever opened.
void AudioPlatRelease();
// Stops the wave thread, closes the device and completes the capture file's
// header: before the platform library shuts down, and on a fatal exit (then
// inSignal says whether a fatal signal is being handled).
void AudioPlatHalt(int inSignal);
void AudioPlatSetVolume(int volume);
int AudioPlatGetVolume();
void AudioPlatLock();
void AudioPlatUnlock();
// Whether the caller runs on the wave thread.
int AudioPlatOnWaveThread();
// MixAhead and the underruns counted, for statistics.
int AudioPlatMixAhead();
int AudioPlatDroppedFrames();
