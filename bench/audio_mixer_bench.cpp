// The software mixer beside SDL's own mixing: 16 channels of 512 16-bit
// samples summed into one output buffer, by AudioMix on a 22050 Hz 16-bit
// mono primary (the capture back end stands in for a device, writing to
// /dev/null) against SDL_MixAudioFormat at full volume over the same buffers.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "audio/mixer.h"
#include "console/cvar.h"
#include "core/log.h"
#include "core/str.h"
#include "platform/audio_plat.h"
#include "platform/sys_plat.h"

namespace {

const int CHANNELS = 16;
const int SAMPLES = 512;

struct BenchAudio {
    std::vector<std::vector<int16_t>> sources;
    AudioSurface surfaces[CHANNELS];

    BenchAudio()
    {
        for (const char *channel : {"boot", "error", "warning", "debug"})
            LogChannelSwitch(channel, 0);
        Str256Init();
        CVarInit();
        sysPlatOptions.headless = 1;
        sysPlatOptions.audioOut = "/dev/null";
        AudioPreInit();
        AudioInit(22050, 2, CHANNELS, 0);
        for (int c = 0; c < CHANNELS; c++) {
            std::vector<int16_t> s(SAMPLES);
            for (int i = 0; i < SAMPLES; i++)
                s[i] = (int16_t)(((i * (c + 3) * 97) % 4001) - 2000);
            sources.push_back(s);
        }
        for (int c = 0; c < CHANNELS; c++) {
            AudioSurface &a = surfaces[c];
            a.asData = (uint8_t *)sources[c].data();
            a.asDataSize = SAMPLES * 2;
            a.asFrequency = 22050;
            a.asSampleSize = 2;
            AudioPlay(&a, 1);   // looping: every buffer mixes all 16 whole
        }
    }
};

BenchAudio &BenchAudioStart()
{
    static BenchAudio audio;
    return audio;
}

void AudioMix16x512_Vorlo(benchmark::State &state)
{
    BenchAudio &audio = BenchAudioStart();
    std::vector<int16_t> out(SAMPLES);
    AudioMixerLock();
    for (auto _ : state) {
        AudioMix((uint8_t *)out.data(), SAMPLES * 2);
        benchmark::DoNotOptimize(out.data());
    }
    AudioMixerUnlock();
    (void)audio;
}

void AudioMix16x512_Peer(benchmark::State &state)
{
    BenchAudio &audio = BenchAudioStart();
    std::vector<int16_t> out(SAMPLES);
    for (auto _ : state) {
        memset(out.data(), 0, SAMPLES * 2);
        for (int c = 0; c < CHANNELS; c++)
            SDL_MixAudioFormat((Uint8 *)out.data(), (const Uint8 *)audio.sources[c].data(), AUDIO_S16LSB,
                               SAMPLES * 2, SDL_MIX_MAXVOLUME);
        benchmark::DoNotOptimize(out.data());
    }
}

}  // namespace

BENCHMARK(AudioMix16x512_Vorlo);
BENCHMARK(AudioMix16x512_Peer);
