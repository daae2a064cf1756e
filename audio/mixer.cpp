// The software mixer. Channels are chains of streams; entry 0 of the channel
// table holds the oldest channel and the occupied entries are always
// contiguous, so the first empty entry ends them. A stream's surface lives in
// a resource pool: AudioFree (the Sound type's free procedure) ends every
// stream of a surface before its pool lets the samples go.
//
// Two threads meet here: the main thread (every operation below) and the wave
// thread of the output platform, which mixes through AudioMix and so ends
// streams whose data ran out. Both hold the one recursive mixer lock while
// they touch the channel table, the streams, the stream pool or a playing
// count. The wave thread never takes the fatal exit: a fault it meets is
// stored, its output turns silent, and AudioIdle on the main thread logs the
// fault and exits.
#include "audio/mixer.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "console/cvar.h"
#include "core/balloc.h"
#include "core/log.h"
#include "core/system.h"
#include "platform/audio_plat.h"
#include "res/res.h"

static AudioStream *audioChannels[AUDIO_CHANNEL_MAX];
static int audioChannelCount = 4;
static int audioNextID = 1;
static int audioGroupID;
static std::atomic<int> audioMixerLock;
static AudioSurface *audioPrimary;
static CVar *audioVolume;
static BAlloc audioStreamBAlloc;
static int audioStreamPoolLive;

static std::atomic<int> audioFaultLevel;
static std::atomic<bool> audioFaultClaimed;
static char audioFaultText[256];

// A fatal condition: logged and the end of the program on the main thread;
// on the wave thread only the first one is kept for AudioIdle.
__attribute__((format(printf, 1, 2))) static void AudioFail(const char *fmt, ...)
{
    char text[sizeof(audioFaultText)];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    if (AudioPlatOnWaveThread()) {
        if (!audioFaultClaimed.exchange(true)) {
            memcpy(audioFaultText, text, sizeof(text));
            audioFaultLevel.store(SYSTEM_EXIT_FATAL, std::memory_order_release);
        }
        return;
    }
    LogPrintf(LOG_ERROR, "%s", text);
    SystemExit(SYSTEM_EXIT_FATAL);
}

static bool AudioFaulted()
{
    return audioFaultLevel.load(std::memory_order_acquire) != 0;
}

int AudioFaultLevel()
{
    return audioFaultLevel.load(std::memory_order_acquire);
}

// ---- life cycle ----

void AudioPreInit()
{
    if (audioPrimary)
        return;
    if (!audioStreamPoolLive) {
        BAllocInit(&audioStreamBAlloc, "audioStreamBAlloc", (int)sizeof(AudioStream), 2048, 0, nullptr,
                   nullptr, nullptr);
        audioStreamPoolLive = 1;
    }
    AudioPlatInit();
}

AudioSurface *AudioInit(int frequency, int sampleSize, int channelCount, int outChannelsMinus1)
{
    AudioMixerLock();
    // A negative count would index before the table: it means no channel.
    audioChannelCount = channelCount >= AUDIO_CHANNEL_MAX ? AUDIO_CHANNEL_MAX
                        : channelCount < 0                ? 0
                                                          : channelCount;
    if (!audioVolume)
        audioVolume = CVarCreateInt("AudioVolume", 65535, 0);
    audioPrimary = AudioPlatSetPrimary(frequency, sampleSize, audioChannelCount, outChannelsMinus1);
    AudioSetVolume(CVarGetIntValue(audioVolume) & 0xFFFF);
    AudioMixerUnlock();
    return audioPrimary;
}

void AudioUnInit()
{
    AudioStopAll();
    if (audioPrimary)
        AudioPlatUnInit();
    else
        AudioPlatRelease();
    if (audioStreamPoolLive) {
        BAllocFree(&audioStreamBAlloc);
        audioStreamPoolLive = 0;
    }
    audioPrimary = nullptr;
    audioVolume = nullptr;
}

void AudioIdle()
{
    if (int level = AudioFaultLevel()) {
        LogPrintf(LOG_ERROR, "%s", audioFaultText);
        SystemExit(level);
    }
    if (audioPrimary && !AudioPlatThreaded())
        AudioPlatIdle();
}

AudioSurface *AudioGetPrimary()
{
    return audioPrimary;
}

// ---- surfaces ----

AudioSurface *AudioSurfaceCreate(uint32_t dataSize, int frequency, int sampleSize, int stereo)
{
    AudioSurface *s = new (ResDataAlloc(sizeof(AudioSurface), 8)) AudioSurface();
    s->asData = (uint8_t *)ResDataAlloc(dataSize ? dataSize : 1, 8);
    s->asDataSize = dataSize;
    s->asFrequency = (uint16_t)frequency;
    s->asSampleSize = (uint8_t)sampleSize;
    s->asStereo = (uint8_t)stereo;
    return s;
}

uint8_t *AudioSurfaceData(AudioSurface *surface)
{
    return surface->asData;
}

// Whether the chain of a channel holds a stream of the surface; a chain ends
// at its last stream or at a stream that links to itself.
static bool AudioChainHolds(AudioStream *s, const AudioSurface *surface)
{
    for (; s; s = s->stNext == s ? nullptr : s->stNext)
        if (s->stSurface == surface)
            return true;
    return false;
}

int AudioFree(AudioSurface *surface)
{
    if (!surface)
        return 0;
    AudioMixerLock();
    while (surface->asPlaying.load() != 0) {
        int c = 0;
        while (c < audioChannelCount && audioChannels[c] && !AudioChainHolds(audioChannels[c], surface))
            c++;
        if (c >= audioChannelCount || !audioChannels[c])
            break;   // a count without a stream: nothing left to end
        for (;;) {
            bool own = audioChannels[c]->stSurface == surface;
            AudioStreamStop(c);
            if (own) {
                LogPrintf(LOG_WARNING, "AudioFree: Releasing playing sound %s\n",
                          surface->asName ? surface->asName : "(null)");
                break;
            }
        }
    }
    AudioMixerUnlock();
    return 0;
}

// ---- the lock ----

void AudioMixerLock()
{
    if (audioMixerLock.load() < 0) {
        AudioFail("AudioMixerLock: audioMixerLock < 0\n");
        return;
    }
    AudioPlatLock();
    audioMixerLock.fetch_add(1);
}

void AudioMixerUnlock()
{
    if (audioMixerLock.fetch_sub(1) - 1 < 0) {
        AudioFail("AudioMixerLock: audioMixerLock < 0\n");
        return;
    }
    AudioPlatUnlock();
}

// ---- streams and channels ----

void AudioStreamStop(int channel)
{
    if (audioMixerLock.load() <= 0) {
        AudioFail("AudioStreamStop: Mixer isnt locked unable to execute\n");
        return;
    }
    if (channel < 0 || channel >= AUDIO_CHANNEL_MAX || !audioChannels[channel])
        return;
    AudioStream *s = audioChannels[channel];
    if (s->stNext == s)
        s->stNext = nullptr;
    if (s->stNext) {
        audioChannels[channel] = s->stNext;
    } else {
        int i = channel;
        for (; i + 1 < AUDIO_CHANNEL_MAX && audioChannels[i + 1]; i++)
            audioChannels[i] = audioChannels[i + 1];
        audioChannels[i] = nullptr;
    }
    if (s->stSurface->asPlaying.load() == 0)
        AudioFail("AudioStreamStop: stopping a surface that isnt playing - internal error\n");
    else
        s->stSurface->asPlaying.fetch_sub(1);
    s->stSurface = nullptr;
    s->stNext = nullptr;
    BAllocDataFree(&audioStreamBAlloc, s, -1);
}

int AudioStreamPreempt()
{
    if (audioMixerLock.load() <= 0) {
        AudioFail("AudioStreamPreempt: Mixer isnt locked unable to execute\n");
        return 0;
    }
    int last = audioChannelCount - 1;
    for (int c = 0; c < audioChannelCount; c++)
        if (!audioChannels[c])
            return c;
    int victim = 0;
    for (int c = 0; c < audioChannelCount; c++)
        if (!audioChannels[c]->stNext) {
            victim = c;
            break;
        }
    while (audioChannels[last] && !AudioFaulted())
        AudioStreamStop(victim);
    return last;
}

int AudioPlay(AudioSurface *surface, int looped)
{
    if (audioChannelCount == 0 || !audioPrimary || !surface)
        return 0;
    AudioMixerLock();
    // The record is taken under the lock: the wave thread returns records
    // to the same pool when their data runs out.
    AudioStream *s = (AudioStream *)BAllocDataAlloc(&audioStreamBAlloc, nullptr);
    memset(s, 0, sizeof(*s));
    surface->asPlaying.fetch_add(1);

    int channel = -1;
    if (audioGroupID)
        for (int c = 0; c < audioChannelCount && audioChannels[c]; c++)
            if (audioChannels[c]->stID == audioGroupID) {
                channel = c;
                break;
            }
    if (channel < 0)
        channel = AudioStreamPreempt();

    s->stSurface = surface;
    s->stID = audioNextID;
    if (!audioGroupID)
        audioNextID++;
    if (looped)
        s->stNext = s;

    AudioStream *t = audioChannels[channel];
    if (!t) {
        audioChannels[channel] = s;
    } else {
        // A looping stream met on the way stops looping: it plays to its end
        // and hands over.
        for (;;) {
            if (t->stNext == t)
                t->stNext = nullptr;
            if (!t->stNext)
                break;
            t = t->stNext;
        }
        t->stNext = s;
    }
    int id = s->stID;
    AudioMixerUnlock();
    return id;
}

void AudioStop(int id)
{
    AudioMixerLock();
    int c = 0;
    while (c < audioChannelCount && audioChannels[c] && audioChannels[c]->stID != id)
        c++;
    while (c < audioChannelCount && audioChannels[c] && audioChannels[c]->stID == id)
        AudioStreamStop(c);
    AudioMixerUnlock();
}

int AudioIsPlaying(int id)
{
    int playing = 0;
    AudioMixerLock();
    for (int c = 0; c < audioChannelCount && audioChannels[c]; c++)
        if (audioChannels[c]->stID == id) {
            playing = 1;
            break;
        }
    AudioMixerUnlock();
    return playing;
}

void AudioStopAll()
{
    AudioMixerLock();
    for (int c = 0; c < audioChannelCount; c++)
        while (audioChannels[c])
            AudioStreamStop(c);
    AudioMixerUnlock();
}

int AudioGroupBegin()
{
    audioGroupID = audioNextID;
    return audioGroupID;
}

void AudioGroupEnd()
{
    audioGroupID = 0;
    audioNextID++;
}

void AudioSetVolume(int volume)
{
    if (!audioPrimary)
        return;
    if (audioVolume)
        CVarSetInt(audioVolume, volume & 0xFFFF);
    AudioPlatSetVolume(volume & 0xFFFF);
}

int AudioChannelCount()
{
    return audioChannelCount;
}

AudioStream *AudioChannelHead(int channel)
{
    return channel >= 0 && channel < AUDIO_CHANNEL_MAX ? audioChannels[channel] : nullptr;
}

// ---- mixing ----

// How a source sample becomes a value for the output: an 8-bit output takes
// the signed byte at the position (the high byte of a 16-bit sample, whose
// position starts at 1); a 16-bit output takes a 16-bit sample as it is and
// an 8-bit one times 256.
enum AudioRead { AUDIO_READ_S8, AUDIO_READ_S8_WIDE, AUDIO_READ_S16 };

template <AudioRead R>
static inline int AudioSample(const uint8_t *p)
{
    if constexpr (R == AUDIO_READ_S8)
        return (int8_t)p[0];
    else if constexpr (R == AUDIO_READ_S8_WIDE)
        return (int8_t)p[0] * 256;
    else {
        int16_t v;
        memcpy(&v, p, 2);
        return v;
    }
}

// Adds a value into an output sample: 8-bit output with the channel's bias,
// clamped to 0 .. 255; 16-bit output clamped to -32768 .. 32767.
static inline void AudioAdd(uint8_t *out, int v, int bias)
{
    int x = bias + *out + v;
    *out = (uint8_t)(x < 0 ? 0 : x > 255 ? 255 : x);
}

static inline void AudioAdd(int16_t *out, int v, int)
{
    int x = *out + v;
    *out = (int16_t)(x < -32768 ? -32768 : x > 32767 ? 32767 : x);
}

// Mixes whole frames from src into out[p .. e), each into F consecutive
// samples (sample and hold); a frame cut by e fills what is left.
template <int F, AudioRead R, typename Out>
static void AudioMixRun(Out *__restrict out, int p, int e, const uint8_t *__restrict src, int step,
                        int bias)
{
    int frames = (e - p) / F;
    Out *o = out + p;
    if constexpr (F == 1 && R == AUDIO_READ_S16) {
        if (step == 2) {
            for (int i = 0; i < frames; i++)
                AudioAdd(o + i, AudioSample<R>(src + 2 * i), bias);
            return;
        }
    }
    for (int i = 0; i < frames; i++, src += step, o += F) {
        int v = AudioSample<R>(src);
        for (int j = 0; j < F; j++)
            AudioAdd(o + j, v, bias);
    }
    int rest = (e - p) - frames * F;
    if (rest > 0) {
        int v = AudioSample<R>(src);
        for (int j = 0; j < rest; j++)
            AudioAdd(o + j, v, bias);
    }
}

template <AudioRead R, typename Out>
static void AudioMixRunBy(int f, Out *out, int p, int e, const uint8_t *src, int step, int bias)
{
    switch (f) {
    case 1: AudioMixRun<1, R>(out, p, e, src, step, bias); break;
    case 2: AudioMixRun<2, R>(out, p, e, src, step, bias); break;
    default: AudioMixRun<4, R>(out, p, e, src, step, bias); break;
    }
}

// Sums every channel into out[0 .. n). Returns false after a fault.
template <typename Out>
static bool AudioMixChannels(Out *out, int n)
{
    constexpr bool out8 = sizeof(Out) == 1;
    const int count = audioChannelCount;
    const int bias = out8 ? 128 / count : 0;
    const unsigned primaryRate = audioPrimary->asFrequency;
    for (int c = 0; c < count; c++) {
        AudioStream *s = audioChannels[c];
        int p = 0;
        while (s && p < n) {
            const AudioSurface *surface = s->stSurface;
            const unsigned w = surface->asSampleSize;
            const unsigned rate = surface->asFrequency;
            // A rate of 0 would divide by zero below: it is no legal factor.
            int f = rate ? (int)(primaryRate / rate) : 0;
            if (f == 0 && rate)
                f = 1;
            if (f != 1 && f != 2 && f != 4) {
                AudioFail("AudioMixerSoftware8Mono: Upsampling by %d is illegal - Sanity failed\n", f);
                return false;
            }
            unsigned k = surface->asStereo ? 2 : 1;
            unsigned q = rate / primaryRate;
            if (q > 1)
                k *= q;
            const uint32_t start = s->stPosition;
            if (out8 && w == 2 && s->stPosition == 0)
                s->stPosition = 1;
            const uint32_t pos = s->stPosition;
            const uint64_t step = (uint64_t)k * w;
            const uint64_t frames = step && pos < surface->asDataSize ? (surface->asDataSize - pos) / step : 0;
            const int e = (int)((uint64_t)p + (uint64_t)f * frames < (uint64_t)n ? p + f * frames : n);
            if (e == p)
                s->stPosition = surface->asDataSize;
            else
                s->stPosition = pos + (uint32_t)((uint64_t)((e - p) / f) * step);
            if (e > p) {
                const uint8_t *src = surface->asData + pos;
                if constexpr (out8)
                    AudioMixRunBy<AUDIO_READ_S8>(f, out, p, e, src, (int)step, bias);
                else if (w == 2)
                    AudioMixRunBy<AUDIO_READ_S16>(f, out, p, e, src, (int)step, bias);
                else
                    AudioMixRunBy<AUDIO_READ_S8_WIDE>(f, out, p, e, src, (int)step, bias);
            }
            if (e == n) {
                p = n;
                break;
            }
            if (s->stNext == s) {
                // A looping stream that yields nothing even from its start
                // never will: its channel ends for this buffer instead of
                // spinning here with the lock held.
                if (e == p && start == 0)
                    break;
                s->stPosition = 0;
            }
            p = e;
            s = s->stNext;
        }
        if constexpr (out8)
            for (int i = p; i < n; i++)
                AudioAdd(out + i, 0, bias);
    }
    return true;
}

void AudioMixerSoftware8Mono(uint8_t *buffer, int length)
{
    AudioMixChannels(buffer, length);
}

void AudioMixerSoftware16Mono(uint8_t *buffer, int length)
{
    // The output buffer comes from the platform, aligned for its samples.
    AudioMixChannels((int16_t *)(void *)buffer, length / 2);
}

void AudioMix(uint8_t *buffer, int length)
{
    if (!audioPrimary || audioChannelCount == 0 || AudioFaulted())
        return;
    if (audioPrimary->asSampleSize == 1) {
        if (audioStreamBAlloc.used == 0) {
            memset(buffer, 128, (size_t)length);
            return;
        }
        memset(buffer, 0, (size_t)length);
        AudioMixerSoftware8Mono(buffer, length);
    } else {
        memset(buffer, 0, (size_t)length);
        AudioMixerSoftware16Mono(buffer, length);
        if (audioPrimary->asByteSwap)
            for (int i = 0; i + 1 < length; i += 2) {
                uint8_t t = buffer[i];
                buffer[i] = buffer[i + 1];
                buffer[i + 1] = t;
            }
    }
    if (AudioFaulted())
        return;
    for (int c = 0; c < audioChannelCount; c++)
        for (AudioStream *h; (h = audioChannels[c]) && h->stPosition >= h->stSurface->asDataSize &&
                             h->stNext != h;) {
            AudioStreamStop(c);
            if (AudioFaulted())
                return;
        }
}
