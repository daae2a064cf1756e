// The wave thread on SDL's dummy audio driver, in-process: it keeps the
// device's queue filled through the mixer, the capture beside the device gets
// the same blocks, and a fault met while mixing on the thread turns its
// output silent and ends the program from the main thread's next AudioIdle.
// The dummy device plays in real time, so each case waits (polling, with a
// generous limit) for the thread to get there; nothing is timed.
#include <gtest/gtest.h>

#include <time.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "audio/mixer.h"
#include "platform/audio_plat.h"
#include "platform/sys_plat.h"
#include "tests/core/engine_fixture.h"

namespace {

class WaveThreadTest : public EngineTest {
protected:
    // The engine started headless, then its audio opened again on the dummy
    // device with a capture beside it.
    static void StartWithDevice()
    {
        StartEngine();
        AudioUnInit();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        sysPlatOptions.headless = 0;
        sysPlatOptions.audioOut = "capture.wav";
        AudioPreInit();
        if (!AudioInit(22050, 2, 8, 0) || !AudioPlatThreaded())
            _exit(3);
    }

    // Waits until done() holds, at most about 20 seconds.
    template <typename F>
    static bool Await(F done)
    {
        for (int i = 0; i < 2000 && !done(); i++) {
            struct timespec ts = {0, 10 * 1000000L};
            nanosleep(&ts, nullptr);
        }
        return done();
    }

    static std::vector<int16_t> CaptureSamples()
    {
        std::ifstream in("capture.wav", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::string bytes = text.str();
        std::vector<int16_t> out;
        for (size_t i = 44; i + 1 < bytes.size(); i += 2)
            out.push_back((int16_t)((uint8_t)bytes[i] | (uint8_t)bytes[i + 1] << 8));
        return out;
    }
};

TEST_F(WaveThreadTest, ThreadFillsTheDeviceAndTheCaptureGetsTheSameBlocks)
{
    EXPECT_EXIT(
        {
            StartWithDevice();
            std::vector<int16_t> ramp(3000);
            for (size_t i = 0; i < ramp.size(); i++)
                ramp[i] = (int16_t)(i * 11 + 1);
            AudioSurface sound{};
            sound.asData = (uint8_t *)ramp.data();
            sound.asDataSize = (uint32_t)(ramp.size() * 2);
            sound.asFrequency = 22050;
            sound.asSampleSize = 2;
            int id = AudioPlay(&sound, 0);
            bool ended = Await([&] { return !AudioIsPlaying(id); });
            bool underran = AudioPlatMixAhead() < 32;
            AudioUnInit();
            // The sound starts on a block boundary, after silent blocks.
            std::vector<int16_t> got = CaptureSamples();
            size_t at = 0;
            while (at < got.size() && got[at] == 0)
                at++;
            bool whole = at % 512 == 0 && got.size() >= at + ramp.size() &&
                         std::equal(ramp.begin(), ramp.end(), got.begin() + (long)at);
            _exit(ended && underran && whole && sound.asPlaying == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(WaveThreadTest, FaultOnTheThreadIsSilentUntilTheMainThreadExits)
{
    EXPECT_EXIT(
        {
            StartWithDevice();
            std::vector<int16_t> data(4000, 1000);
            AudioSurface bad{};
            bad.asData = (uint8_t *)data.data();
            bad.asDataSize = 8000;
            bad.asFrequency = 7350;   // 22050 / 7350 = 3: no legal factor
            bad.asSampleSize = 2;
            AudioPlay(&bad, 1);
            if (!Await([] { return AudioFaultLevel() != 0; }))
                _exit(4);
            AudioIdle();   // logs the fault and exits
            _exit(5);
        },
        ::testing::ExitedWithCode(314 & 0xFF), "");
    EXPECT_NE(ErrorLog().find("AudioMixerSoftware8Mono: Upsampling by 3 is illegal - Sanity failed\n"),
              std::string::npos);
    for (int16_t v : CaptureSamples())
        ASSERT_EQ(v, 0);
}

}  // namespace
