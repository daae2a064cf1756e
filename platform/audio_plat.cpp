// The wave output platform on SDL2. The device is an SDL audio device in
// queue mode: the engine's own wave thread keeps 1/MixAhead of a second of
// sound queued in 1024-byte blocks, mixing each block under the mixer lock,
// and halves MixAhead (doubling the queue) whenever the queue ran low.
// --audio-out adds the capture writer: beside the device it receives the same
// bytes; in headless runs it stands in for the device, accepts every mode,
// and the main loop drives it at the virtual clock's rate (one frame time of
// samples each update tick, the fractions carried), so the file is the same
// on every run. SDL has no device volume: the master volume scales the mixed
// samples before they leave.
//
// Shutdown order: the running flag is cleared and the thread joined (without
// holding the lock) before the device, the lock and the buffers go.
#include "platform/audio_plat.h"

#include <SDL.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/mixer.h"
#include "core/log.h"
#include "core/system.h"
#include "platform/headless.h"
#include "platform/sys_plat.h"

enum { AUDIO_PLAT_BLOCK = 1024 };

struct AudioPlatMode {
    int frequency, bits, channels;
};

static constexpr AudioPlatMode audioPlatModes[] = {
    {44100, 16, 2}, {44100, 8, 2}, {22050, 16, 2}, {22050, 8, 2}, {11025, 16, 2}, {11025, 8, 2},
    {44100, 16, 1}, {44100, 8, 1}, {22050, 16, 1}, {22050, 8, 1}, {11025, 16, 1}, {11025, 8, 1},
};

static std::recursive_mutex audioPlatMutex;
static thread_local int audioPlatHeld;       // lock depth of the calling thread
static thread_local bool audioPlatIsWave;    // the calling thread is the wave thread

static SDL_AudioDeviceID audioPlatDevice;
static int audioPlatSdlState;                // 0 not tried, 1 started, -1 failed
static int audioPlatOpen;                    // a mode opened (device, capture or both)
static int audioPlatCaptureTried;
static AudioSurface audioPlatPrimary;
static std::atomic<int> audioPlatVolume{65535};
static std::atomic<bool> audioPlatRunning;
static std::thread audioPlatThread;         // the main thread's handle
static std::atomic<bool> audioPlatHasThread; // set before the thread starts
static int audioPlatRaised;
static std::atomic<int> audioPlatMixAhead{32};
static std::atomic<int> audioPlatDropped;
alignas(8) static uint8_t audioPlatBlock[AUDIO_PLAT_BLOCK];
static std::vector<uint8_t> audioPlatFrame;  // the main loop's refill
static int64_t audioPlatCarry;               // sample fraction owed, in 1/1000 samples

// ---- the lock ----

void AudioPlatLock()
{
    audioPlatMutex.lock();
    audioPlatHeld++;
}

void AudioPlatUnlock()
{
    audioPlatHeld--;
    audioPlatMutex.unlock();
}

int AudioPlatOnWaveThread()
{
    return audioPlatIsWave;
}

int AudioPlatThreaded()
{
    return audioPlatHasThread.load();
}

int AudioPlatMixAhead()
{
    return audioPlatMixAhead.load();
}

int AudioPlatDroppedFrames()
{
    return audioPlatDropped.load();
}

// ---- volume ----

void AudioPlatSetVolume(int volume)
{
    if (audioPlatOpen)
        audioPlatVolume.store(volume & 0xFFFF);
}

int AudioPlatGetVolume()
{
    return audioPlatVolume.load();
}

// Scales the mixed samples by the master volume; 65535 leaves them as they are.
static void AudioPlatApplyVolume(uint8_t *data, int length)
{
    const int64_t volume = audioPlatVolume.load();
    if (volume == 0xFFFF)
        return;
    if (audioPlatPrimary.asSampleSize == 2) {
        for (int i = 0; i + 1 < length; i += 2) {
            int16_t v;
            memcpy(&v, data + i, 2);
            v = (int16_t)(v * volume / 0xFFFF);
            memcpy(data + i, &v, 2);
        }
    } else {
        for (int i = 0; i < length; i++)
            data[i] = (uint8_t)(128 + ((int)data[i] - 128) * volume / 0xFFFF);
    }
}

// One block of output: mixed, silent after a fault, at the master volume,
// and copied to the capture file. The mixer lock is held.
static void AudioPlatFill(uint8_t *data, int length)
{
    const uint8_t silence = audioPlatPrimary.asSampleSize == 1 ? 128 : 0;
    memset(data, silence, (size_t)length);
    AudioMix(data, length);
    if (AudioFaultLevel())
        memset(data, silence, (size_t)length);
    AudioPlatApplyVolume(data, length);
    HeadlessCaptureWrite(data, length);
}

// ---- opening a mode ----

static int AudioPlatStartSdl()
{
    if (audioPlatSdlState == 0)
        audioPlatSdlState = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 ? 1 : -1;
    return audioPlatSdlState > 0;
}

// Tries one row of the table. Headless runs have no device: only the capture
// opens there. A window run opens the device, and the capture beside it; the
// capture alone still stands in for a device that is missing.
static int AudioPlatTryMode(const AudioPlatMode &m)
{
    const char *capture = sysPlatOptions.audioOut;
    if (!sysPlatOptions.headless && AudioPlatStartSdl()) {
        SDL_AudioSpec want = {}, have = {};
        want.freq = m.frequency;
        want.format = m.bits == 16 ? AUDIO_S16LSB : AUDIO_U8;
        want.channels = (Uint8)m.channels;
        want.samples = 512;
        audioPlatDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    }
    if (!capture || audioPlatCaptureTried)
        return audioPlatDevice != 0;
    audioPlatCaptureTried = 1;
    int captured = HeadlessCaptureOpen(capture, m.frequency, m.bits, m.channels);
    return audioPlatDevice != 0 || captured;
}

// ---- the refill ----

// The wave thread runs at raised priority where the system allows it; where
// it does not, it runs on as it is.
static void AudioPlatRaisePriority()
{
    sched_param param = {};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO);
    if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) != 0)
        setpriority(PRIO_PROCESS, (id_t)syscall(SYS_gettid), -10);
}

static void AudioPlatRefillDevice()
{
    if (!audioPlatRaised) {
        AudioPlatRaisePriority();
        audioPlatRaised = 1;
    }
    int queued = (int)((SDL_GetQueuedAudioSize(audioPlatDevice) + AUDIO_PLAT_BLOCK - 1) / AUDIO_PLAT_BLOCK);
    int mixAhead = audioPlatMixAhead.load();
    if (queued <= 3) {
        audioPlatDropped.fetch_add(1);
        if (mixAhead > 1)
            audioPlatMixAhead.store(mixAhead /= 2);
    }
    int wanted = (audioPlatPrimary.asFrequency / mixAhead) * (audioPlatPrimary.asStereo + 1) *
                     audioPlatPrimary.asSampleSize -
                 AUDIO_PLAT_BLOCK * queued;
    for (int n = wanted > 0 ? (wanted + AUDIO_PLAT_BLOCK - 1) / AUDIO_PLAT_BLOCK : 0; n > 0; n--) {
        AudioPlatFill(audioPlatBlock, AUDIO_PLAT_BLOCK);
        SDL_QueueAudio(audioPlatDevice, audioPlatBlock, AUDIO_PLAT_BLOCK);
    }
}

// Without a thread: one frame time of samples, the fraction carried.
static void AudioPlatRefillFrame()
{
    int frameMs = sys.sysFrameMs > 0 ? sys.sysFrameMs : 1;
    int64_t owed = (int64_t)audioPlatPrimary.asFrequency * frameMs + audioPlatCarry;
    int64_t samples = owed / 1000;
    audioPlatCarry = owed % 1000;
    int frameBytes = audioPlatPrimary.asSampleSize * (audioPlatPrimary.asStereo + 1);
    int length = (int)(samples * frameBytes);
    if (length <= 0)
        return;
    if ((int)audioPlatFrame.size() < length)
        audioPlatFrame.resize((size_t)length);
    AudioPlatFill(audioPlatFrame.data(), length);
}

void AudioPlatIdle()
{
    AudioMixerLock();
    if (audioPlatOpen && AudioGetPrimary()) {
        if (audioPlatDevice && AudioPlatThreaded()) {
            if (audioPlatRunning.load())
                AudioPlatRefillDevice();
        } else {
            AudioPlatRefillFrame();
        }
    }
    AudioMixerUnlock();
}

static void WaveThread()
{
    audioPlatIsWave = true;
    pthread_setname_np(pthread_self(), "vorlo-wave");
    while (audioPlatRunning.load()) {
        AudioPlatIdle();
        int ms = 250 / audioPlatMixAhead.load();
        struct timespec ts = {ms / 1000, (long)(ms % 1000) * 1000000L};
        nanosleep(&ts, nullptr);
    }
    audioPlatRaised = 0;
}

// ---- life cycle ----

void AudioPlatInit()
{
    audioPlatMixAhead = 32;
    audioPlatDropped = 0;
    audioPlatCarry = 0;
    audioPlatCaptureTried = 0;
}

AudioSurface *AudioPlatSetPrimary(int frequency, int sampleSize, int channelCount, int outChannelsMinus1)
{
    if (frequency > 44100)
        frequency = 44100;
    int bits = (sampleSize < 2 ? sampleSize : 2) * 8;
    int channels = outChannelsMinus1 + 1;
    LogPrintf(LOG_BOOT, "AudioPlatSetPrimary: Target mode is %d Hz %d-bit %d channel (%d simultaneous samples)\n",
              frequency, bits, channels, channelCount);
    const AudioPlatMode *found = nullptr;
    for (const AudioPlatMode &m : audioPlatModes) {
        if (m.channels > channels || m.bits > bits || m.frequency > frequency)
            continue;
        if (AudioPlatTryMode(m)) {
            found = &m;
            break;
        }
        LogPrintf(LOG_BOOT, "AudioPlatSetPrimary: %d Hz %d-bit %d channel mode is not supported\n", m.frequency,
                  m.bits, m.channels);
    }
    if (!found) {
        LogPrintf(LOG_BOOT, "AudioPlatSetPrimary: No supported audio modes - prepare for the sound of silence\n");
        return nullptr;
    }
    LogPrintf(LOG_BOOT, "AudioPlatSetPrimary: Using %d Hz %d-bit %d channel mode\n", found->frequency, found->bits,
              found->channels);
    audioPlatPrimary.asName = nullptr;
    audioPlatPrimary.asData = nullptr;
    audioPlatPrimary.asDataSize = 0;
    audioPlatPrimary.asPlaying = 0;
    audioPlatPrimary.asByteSwap = 0;
    audioPlatPrimary.asFrequency = (uint16_t)found->frequency;
    audioPlatPrimary.asSampleSize = (uint8_t)(found->bits / 8);
    audioPlatPrimary.asStereo = (uint8_t)(found->channels - 1);
    audioPlatOpen = 1;

    AudioPlatSetVolume(0xFFFF);
    LogPrintf(LOG_BOOT, "AudioPlatSetPrimary: Initial volume is %ld%%\n", 100L);
    if (audioPlatDevice) {
        SDL_ClearQueuedAudio(audioPlatDevice);
        SDL_PauseAudioDevice(audioPlatDevice, 0);
        audioPlatRunning = true;
        audioPlatHasThread = true;
        audioPlatThread = std::thread(WaveThread);
    }
    return &audioPlatPrimary;
}

void AudioPlatHalt(int inSignal)
{
    audioPlatRunning = false;
    if (inSignal || audioPlatIsWave) {
        HeadlessCaptureFinish();
        return;
    }
    if (audioPlatThread.joinable()) {
        // On a fatal exit this thread may hold the lock the wave thread waits
        // for; the program does not come back here, so it lets go of it.
        while (audioPlatHeld > 0)
            AudioPlatUnlock();
        audioPlatThread.join();
        audioPlatHasThread = false;
    }
    if (audioPlatDevice) {
        SDL_ClearQueuedAudio(audioPlatDevice);
        SDL_CloseAudioDevice(audioPlatDevice);
        audioPlatDevice = 0;
    }
    HeadlessCaptureFinish();
}

void AudioPlatUnInit()
{
    LogPrintf(LOG_BOOT, "AudioPlatUnInit: Unitializing wave audio support\n");
    audioPlatRunning = false;
    if (audioPlatThread.joinable()) {
        audioPlatThread.join();
        audioPlatHasThread = false;
    }
    AudioMixerLock();
    if (audioPlatOpen) {
        if (audioPlatDevice) {
            SDL_ClearQueuedAudio(audioPlatDevice);
            SDL_CloseAudioDevice(audioPlatDevice);
            audioPlatDevice = 0;
        }
        LogPrintf(LOG_BOOT, "AudioPlatUnInit: Restoring original volume settings\n");
        HeadlessCaptureClose();
        audioPlatOpen = 0;
    }
    AudioMixerUnlock();
    LogPrintf(LOG_BOOT, "AudioPlatUnInit: Releasing critical section\n");
    AudioPlatRelease();
    LogPrintf(LOG_BOOT, "AudioPlatUnInit: Releasing buffer pool\n");
    LogPrintf(LOG_BOOT, "AudioPlatUnInit: Final MixAhead was %d\n", audioPlatMixAhead.load());
}

void AudioPlatRelease()
{
    std::vector<uint8_t>().swap(audioPlatFrame);
    HeadlessCaptureClose();
    if (audioPlatSdlState > 0)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audioPlatSdlState = 0;
}
