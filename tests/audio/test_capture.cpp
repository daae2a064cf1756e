// Whole headless runs with --audio-out: the capture holds exactly what the
// mixer made, one frame time of samples per update tick. The games run at 25
// ticks a second (40 ms, 882 samples at 22050 Hz), and sounds played in
// @BOOT start with the first tick.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "tests/audio/wav_make.h"
#include "tests/engine/engine_run.h"

namespace {

const int fatalStatus = 314 & 0xFF;
const int tick = 882;   // samples of one tick at 22050 Hz

struct Capture {
    EngineRun run;
    std::string file;   // the whole capture file, empty when none was written
    std::vector<std::string> boot, error, warning;

    uint32_t U32(size_t at) const
    {
        return (uint32_t)(uint8_t)file[at] | (uint32_t)(uint8_t)file[at + 1] << 8 |
               (uint32_t)(uint8_t)file[at + 2] << 16 | (uint32_t)(uint8_t)file[at + 3] << 24;
    }
    std::vector<int> S16() const
    {
        std::vector<int> out;
        for (size_t i = 44; i + 1 < file.size(); i += 2)
            out.push_back((int16_t)((uint8_t)file[i] | (uint8_t)file[i + 1] << 8));
        return out;
    }
    std::vector<int> U8() const
    {
        std::vector<int> out;
        for (size_t i = 44; i < file.size(); i++)
            out.push_back((uint8_t)file[i]);
        return out;
    }
};

// Runs the game for `frames` ticks: autoexec.cfg gets framerate 25 and the
// settings, autoexec.qz gets @BOOT with the statements and the labels.
Capture RunCapture(EngineGame &game, const std::string &settings, const std::string &boot, int frames,
                   const std::string &labels = "", const std::string &input = "", bool capture = true)
{
    game.Write("autoexec.cfg", "set framerate 25\n" + settings);
    game.Write("autoexec.qz", "{\n@BOOT\n{\n" + boot + "\n}\n" + labels + "}\n");
    std::vector<std::string> args = {"--headless", "--console", "--frames", std::to_string(frames)};
    if (capture) {
        args.push_back("--audio-out");
        args.push_back(game.Path("../out.wav"));
    }
    if (!input.empty()) {
        game.Write("../input.txt", input);
        args.push_back("--input");
        args.push_back(game.Path("../input.txt"));
    }
    Capture c;
    c.run = game.Run(args);
    if (game.Exists("../out.wav"))
        c.file = game.Read("../out.wav");
    c.boot = game.Lines("boot.log");
    c.error = game.Lines("error.log");
    c.warning = game.Lines("warning.log");
    return c;
}

std::vector<int> Ramp(int count, int from, int step)
{
    std::vector<int> v;
    for (int i = 0; i < count; i++)
        v.push_back(from + i * step);
    return v;
}

// The first n samples, then zeros up to total.
std::vector<int> Padded(std::vector<int> v, size_t total, int fill = 0)
{
    v.resize(total, fill);
    return v;
}

TEST(AudioCapture, SixteenBitRampPlaysVerbatimInAWavOfTheMode)
{
    EngineGame game;
    std::vector<int> ramp = Ramp(1000, -32000, 64);
    game.Write("ramp.wav", WavFile({}, WavS16(ramp)));
    Capture c = RunCapture(game, "", "AudioPlay(ResByName(\"ramp.wav\"));", 2);
    ASSERT_EQ(c.run.status, 0) << c.run.err;
    ASSERT_EQ(c.file.size(), 44u + 2 * 2 * tick);
    EXPECT_EQ(c.file.substr(0, 4), "RIFF");
    EXPECT_EQ(c.U32(4), 36u + 4 * tick);
    EXPECT_EQ(c.file.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(c.U32(16), 16u);
    EXPECT_EQ(c.U32(20), 1u | 1u << 16);         // PCM, one channel
    EXPECT_EQ(c.U32(24), 22050u);
    EXPECT_EQ(c.U32(28), 44100u);
    EXPECT_EQ(c.U32(32), 2u | 16u << 16);        // block alignment, bits
    EXPECT_EQ(c.file.substr(36, 4), "data");
    EXPECT_EQ(c.U32(40), 4u * tick);
    EXPECT_EQ(c.S16(), Padded(ramp, 2 * tick));

    const char *lines[] = {
        "bt!: AudioPlatSetPrimary: Target mode is 22050 Hz 16-bit 1 channel (8 simultaneous samples)",
        "bt!: AudioPlatSetPrimary: Using 22050 Hz 16-bit 1 channel mode",
        "bt!: AudioPlatSetPrimary: Initial volume is 100%",
        "bt!: AudioPlatUnInit: Unitializing wave audio support",
        "bt!: AudioPlatUnInit: Restoring original volume settings",
        "bt!: AudioPlatUnInit: Releasing critical section",
        "bt!: AudioPlatUnInit: Releasing buffer pool",
        "bt!: AudioPlatUnInit: Final MixAhead was 32",
    };
    int at = 0;
    for (const char *line : lines) {
        at = FindLine(c.boot, line, at);
        ASSERT_GE(at, 0) << "missing or out of order: " << line;
    }
    EXPECT_EQ(FindLine(c.boot, "not supported"), -1);
}

// Sample and hold: a slower sound repeats each frame, a faster one skips
// frames, a stereo one plays its left samples.
TEST(AudioCapture, RatesAreHeldOrDecimatedAndStereoPlaysLeft)
{
    std::vector<int> s = Ramp(300, 100, 3);
    struct Case {
        WavForm form;
        std::string settings;
        std::vector<int> expected;
    };
    std::vector<int> doubled, halved, left;
    for (int v : s) {
        doubled.push_back(v);
        doubled.push_back(v);
    }
    for (size_t i = 0; i < s.size(); i += 2)
        halved.push_back(s[i]);
    for (size_t i = 0; i < s.size(); i += 2)
        left.push_back(s[i]);
    WavForm slow, fast, stereo, quarter;
    slow.rate = 11025;
    fast.rate = 44100;
    stereo.channels = 2;
    quarter.rate = 16000;   // 44100 / 16000 = 2: held twice, so it plays too fast
    const Case cases[] = {
        {slow, "", doubled},
        {fast, "", halved},
        {stereo, "", left},
        {quarter, "set audio_frequency 44100\n", doubled},
    };
    for (const Case &k : cases) {
        EngineGame game;
        game.Write("s.wav", WavFile(k.form, WavS16(s)));
        Capture c = RunCapture(game, k.settings, "AudioPlay(ResByName(\"s.wav\"));", 1);
        ASSERT_EQ(c.run.status, 0) << c.run.err;
        std::vector<int> got = c.S16();
        got.resize(k.expected.size() + 4);
        EXPECT_EQ(got, Padded(k.expected, k.expected.size() + 4)) << k.form.rate << " " << k.settings;
    }
}

// Three channels of 8-bit output: each adds its bias 42 and the value, and
// the running sum is clamped after every channel. Silence is 126 while a
// stream exists and 128 once none does. WAV bytes are unsigned (0x80 is
// silence); 16-bit sources give their high byte, read from offset 1, so the
// last whole frame of such a sound is not played and its stream ends a
// buffer later.
TEST(AudioCapture, EightBitOutputBiasAndSaturation)
{
    const std::string u8 = WavFile({.bits = 8}, WavU8({0xFF, 0x80, 0x00, 0xC0}));
    const std::string s16 = WavFile({}, WavS16({0x1234, -0x100, 0}));
    struct Case {
        const char *boot;
        std::vector<int> first;
        int second;   // the second tick's silence
    };
    const Case cases[] = {
        {"AudioPlay(ResByName(\"u8.wav\"));", {253, 126, 84, 190, 126}, 128},
        {"AudioPlay(ResByName(\"u8.wav\")); AudioPlay(ResByName(\"u8.wav\"));", {255, 126, 42, 254, 126}, 128},
        {"AudioPlay(ResByName(\"s16.wav\"));", {144, 125, 126}, 126},
    };
    for (const Case &k : cases) {
        EngineGame game;
        game.Write("u8.wav", u8);
        game.Write("s16.wav", s16);
        Capture c = RunCapture(game, "set audio_samplesize 1\nset audio_channelnum 3\n", k.boot, 2);
        ASSERT_EQ(c.run.status, 0) << c.run.err;
        EXPECT_NE(FindLine(c.boot, "bt!: AudioPlatSetPrimary: Using 22050 Hz 8-bit 1 channel mode"), -1);
        std::vector<int> got = c.U8();
        ASSERT_EQ(got.size(), 2u * tick);
        std::vector<int> expected = Padded(k.first, tick, 126);
        expected.resize(2 * tick, k.second);
        EXPECT_EQ(got, expected) << k.boot;
    }
}

TEST(AudioCapture, SixteenBitOutputSaturates)
{
    EngineGame game;
    game.Write("s.wav", WavFile({}, WavS16({30000, -30000, 100})));
    Capture c = RunCapture(game, "", "AudioPlay(ResByName(\"s.wav\")); AudioPlay(ResByName(\"s.wav\"));", 1);
    ASSERT_EQ(c.run.status, 0) << c.run.err;
    EXPECT_EQ(c.S16(), Padded({32767, -32768, 200}, tick));
}

// Two channels: a third sound ends the oldest single one; a group queues its
// sounds on one channel under one id, a looping one in it plays once.
TEST(AudioCapture, PreemptionAndGroups)
{
    auto constant = [](int v) { return WavFile({}, WavS16(std::vector<int>(10, v))); };
    struct Case {
        const char *boot;
        const char *logged;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"int a, b, c; a = AudioPlay(ResByName(\"a.wav\")); b = AudioPlay(ResByName(\"b.wav\"));"
         " c = AudioPlay(ResByName(\"c.wav\"));"
         " LogStr(LOG_BOOT, \"ids %d %d %d playing %d %d %d\\n\", a, b, c, AudioIsPlaying(a), AudioIsPlaying(b),"
         " AudioIsPlaying(c));",
         "bt!: ids 1 2 3 playing 0 1 1", std::vector<int>(10, 6)},
        {"int g, x, y, z; g = AudioGroupBegin(); x = AudioPlayLooped(ResByName(\"a.wav\"));"
         " y = AudioPlay(ResByName(\"b.wav\")); AudioGroupEnd(); z = AudioPlay(ResByName(\"c.wav\"));"
         " LogStr(LOG_BOOT, \"ids %d %d %d %d playing %d\\n\", g, x, y, z, AudioIsPlaying(g));",
         "bt!: ids 1 1 1 2 playing 1", Padded(std::vector<int>(10, 5), 20, 2)},
        // A looping channel is passed over for the first single sound...
        {"int a, b, c; a = AudioPlayLooped(ResByName(\"a.wav\")); b = AudioPlay(ResByName(\"b.wav\"));"
         " c = AudioPlay(ResByName(\"c.wav\"));"
         " LogStr(LOG_BOOT, \"playing %d %d %d\\n\", AudioIsPlaying(a), AudioIsPlaying(b), AudioIsPlaying(c));",
         "bt!: playing 1 0 1", Padded(std::vector<int>(10, 5), tick, 1)},
        // ... and when every channel loops, channel 0 ends.
        {"int a, b, c; a = AudioPlayLooped(ResByName(\"a.wav\")); b = AudioPlayLooped(ResByName(\"b.wav\"));"
         " c = AudioPlay(ResByName(\"c.wav\"));"
         " LogStr(LOG_BOOT, \"playing %d %d %d\\n\", AudioIsPlaying(a), AudioIsPlaying(b), AudioIsPlaying(c));",
         "bt!: playing 0 1 1", Padded(std::vector<int>(10, 6), tick, 2)},
    };
    for (const Case &k : cases) {
        EngineGame game;
        game.Write("a.wav", constant(1));
        game.Write("b.wav", constant(2));
        game.Write("c.wav", constant(4));
        Capture c = RunCapture(game, "set audio_channelnum 2\n", k.boot, 1);
        ASSERT_EQ(c.run.status, 0) << c.run.err;
        EXPECT_NE(FindLine(c.boot, k.logged), -1) << k.boot;
        EXPECT_EQ(c.S16(), Padded(k.expected, tick)) << k.boot;
    }
}

// A loop shorter than one tick repeats seamlessly until it is stopped; the
// command of tick 3 runs after that tick's sound was mixed. A loop without a
// whole frame mixes nothing and ends nothing.
TEST(AudioCapture, LoopingRepeatsUntilStopped)
{
    EngineGame game;
    game.Write("loop.wav", WavFile({}, WavS16({1, 2, 3, 4, 5})));
    game.Write("crumb.wav", WavFile({}, std::string(1, '\x7f')));
    Capture c = RunCapture(game, "",
                           "AudioPlayLooped(ResByName(\"loop.wav\")); AudioPlayLooped(ResByName(\"crumb.wav\"));"
                           " AudioPlay(ResByName(\"loop.wav\"));",
                           5,
                           "@stop\n{\n"
                           "    LogStr(LOG_BOOT, \"before %d %d %d\\n\", AudioIsPlaying(1), AudioIsPlaying(2),"
                           " ResPropGetInt(ResByName(\"loop.wav\"), \"Playing\"));\n"
                           "    AudioStop(1);\n"
                           "    LogStr(LOG_BOOT, \"after %d %d %d\\n\", AudioIsPlaying(1), AudioIsPlaying(2),"
                           " ResPropGetInt(ResByName(\"loop.wav\"), \"Playing\"));\n"
                           "}\n",
                           "3 command resparseevent autoexec.qz @stop\n");
    ASSERT_EQ(c.run.status, 0) << c.run.err;
    EXPECT_NE(FindLine(c.boot, "bt!: before 1 1 1"), -1);   // the single play ended in tick 1
    EXPECT_NE(FindLine(c.boot, "bt!: after 0 1 0"), -1);
    std::vector<int> got = c.S16();
    ASSERT_EQ(got.size(), 5u * tick);
    std::vector<int> expected;
    for (int i = 0; i < 3 * tick; i++)
        expected.push_back(i % 5 + 1 + (i < 5 ? i + 1 : 0));
    expected.resize(5 * tick, 0);
    EXPECT_EQ(got, expected);
}

TEST(AudioCapture, VolumeScalesTheMixedSamples)
{
    struct Case {
        const char *volume;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"32768", {16383, -16384, 500}},
        {"70000", {32767, -32768, 1000}},   // counts as the maximum
        {"-5", {0, 0, 0}},
    };
    for (const Case &k : cases) {
        EngineGame game;
        game.Write("s.wav", WavFile({}, WavS16({32767, -32768, 1000})));
        Capture c = RunCapture(game, "", std::string("AudioSetVolume(") + k.volume +
                                             "); AudioPlay(ResByName(\"s.wav\"));", 1);
        ASSERT_EQ(c.run.status, 0) << c.run.err;
        EXPECT_EQ(c.S16(), Padded(k.expected, tick)) << k.volume;
    }
}

// The first mode of the table that does not exceed the request opens.
TEST(AudioCapture, ModeChosenForOddRequests)
{
    struct Case {
        const char *settings;
        const char *target;
        const char *using_;   // null: nothing opens
        uint32_t rate;
    };
    const Case cases[] = {
        {"set audio_frequency 48000\n", "Target mode is 44100 Hz 16-bit 1 channel (8 simultaneous samples)",
         "Using 44100 Hz 16-bit 1 channel mode", 44100},
        {"set audio_samplesize 3\nset audio_channelnum 20\n",
         "Target mode is 22050 Hz 16-bit 1 channel (16 simultaneous samples)", "Using 22050 Hz 16-bit 1 channel mode",
         22050},
        {"set audio_frequency 16000\n", "Target mode is 16000 Hz 16-bit 1 channel", "Using 11025 Hz 16-bit 1 channel mode",
         11025},
        {"set audio_samplesize 0\n", "Target mode is 22050 Hz 0-bit 1 channel", nullptr, 0},
    };
    for (const Case &k : cases) {
        EngineGame game;
        Capture c = RunCapture(game, k.settings, "", 1);
        ASSERT_EQ(c.run.status, 0) << c.run.err;
        EXPECT_NE(FindLine(c.boot, std::string("bt!: AudioPlatSetPrimary: ") + k.target), -1) << k.settings;
        if (k.using_) {
            EXPECT_NE(FindLine(c.boot, std::string("bt!: AudioPlatSetPrimary: ") + k.using_), -1) << k.settings;
            ASSERT_GE(c.file.size(), 44u);
            EXPECT_EQ(c.U32(24), k.rate);
        } else {
            EXPECT_NE(FindLine(c.boot, "No supported audio modes - prepare for the sound of silence"), -1);
            EXPECT_EQ(c.file, "");
        }
    }
}

// Headless without a capture there is no device: every mode is refused, the
// run goes on silently and plays nothing.
TEST(AudioCapture, HeadlessWithoutCaptureRunsSilent)
{
    EngineGame game;
    game.Write("s.wav", WavFile({}, WavS16({1, 2, 3})));
    Capture c = RunCapture(game, "",
                           "LogStr(LOG_BOOT, \"play %d\\n\", AudioPlay(ResByName(\"s.wav\")));", 2, "", "", false);
    ASSERT_EQ(c.run.status, 0) << c.run.err;
    const char *lines[] = {
        "22050 Hz 16-bit 1 channel mode is not supported", "22050 Hz 8-bit 1 channel mode is not supported",
        "11025 Hz 16-bit 1 channel mode is not supported", "11025 Hz 8-bit 1 channel mode is not supported",
        "No supported audio modes - prepare for the sound of silence", "play 0"};
    int at = 0;
    for (const char *line : lines) {
        at = FindLine(c.boot, line, at);
        ASSERT_GE(at, 0) << "missing or out of order: " << line;
    }
    EXPECT_EQ(FindLine(c.boot, "Using "), -1);
    EXPECT_EQ(FindLine(c.boot, "AudioPlatUnInit"), -1);
}

// A rate the mixer cannot hold by 1, 2 or 4 ends the run; a WAV rate of
// 65536 leaves 0 in the 16-bit rate and takes the same path. The capture
// keeps what was mixed before, with its header completed.
TEST(AudioCapture, IllegalUpsamplingEndsTheRunWithACompleteCapture)
{
    for (int rate : {7350, 65536}) {
        EngineGame game;
        WavForm form;
        form.rate = rate;
        game.Write("bad.wav", WavFile(form, WavS16({1, 2})));
        Capture c = RunCapture(game, "", "", 6, "@bad\n{\n    AudioPlay(ResByName(\"bad.wav\"));\n}\n",
                               "2 command resparseevent autoexec.qz @bad\n");
        EXPECT_EQ(c.run.status, fatalStatus) << rate;
        std::string factor = rate == 7350 ? "3" : "0";
        EXPECT_NE(FindLine(c.error, "err: AudioMixerSoftware8Mono: Upsampling by " + factor +
                                        " is illegal - Sanity failed"),
                  -1)
            << rate;
        ASSERT_EQ(c.file.size(), 44u + 2 * 2 * tick) << rate;
        EXPECT_EQ(c.U32(4), 36u + 4 * tick);
        EXPECT_EQ(c.U32(40), 4u * tick);
    }
}

// Releasing a Sound that plays ends its streams first, with a warning for
// each, since its samples go with the pool.
TEST(AudioCapture, ReleasingAPlayingSoundEndsItsStreams)
{
    EngineGame game;
    game.Write("s.wav", WavFile({}, WavS16(std::vector<int>(100, 9))));
    Capture c = RunCapture(game, "log warning on\n",
                           "Mark(\"level\"); AudioPlay(ResByName(\"s.wav\")); AudioPlayLooped(ResByName(\"s.wav\"));"
                           " Release(\"level\");"
                           " LogStr(LOG_BOOT, \"playing %d %d\\n\", AudioIsPlaying(1), AudioIsPlaying(2));",
                           1);
    ASSERT_EQ(c.run.status, 0) << c.run.err;
    int first = FindLine(c.warning, "wrn: AudioFree: Releasing playing sound s.wav");
    ASSERT_GE(first, 0);
    EXPECT_GE(FindLine(c.warning, "wrn: AudioFree: Releasing playing sound s.wav", first + 1), 0);
    EXPECT_NE(FindLine(c.boot, "bt!: playing 0 0"), -1);
    EXPECT_EQ(c.S16(), std::vector<int>(tick, 0));
}

TEST(AudioCapture, AudioInfoListsEveryQueuedSound)
{
    EngineGame game;
    for (const char *name : {"a.wav", "b.wav", "c.wav"})
        game.Write(name, WavFile({}, WavS16(std::vector<int>(2000, 1))));
    Capture c = RunCapture(game, "set audio_channelnum 2\n",
                           "AudioPlayLooped(ResByName(\"a.wav\")); AudioGroupBegin();"
                           " AudioPlay(ResByName(\"b.wav\")); AudioPlay(ResByName(\"c.wav\")); AudioGroupEnd();",
                           2, "", "1 command audioinfo\n");
    ASSERT_EQ(c.run.status, 0) << c.run.err;
    std::string out = std::regex_replace(c.run.out, std::regex("0x[0-9a-f]{8}"), "0xADDR");
    EXPECT_NE(out.find("Audio Info:\n"
                       "Primary Surface: 22 kHz, 16bit, stereo=0, 2 channels\n"
                       "00. 22Khz 16b 0xADDR a.wav (looped) (1764/4000 bytes)\n"
                       "01. 22Khz 16b 0xADDR b.wav (1764/4000 bytes)\n"
                       "    22Khz 16b 0xADDR c.wav (0/4000 bytes)\n"),
              std::string::npos)
        << c.run.out;
}

}  // namespace
