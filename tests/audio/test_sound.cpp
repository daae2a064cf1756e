// Sound resources read from WAV files: the chunk walk, the formats taken and
// refused with their messages, the rate snapping and the properties.
#include <gtest/gtest.h>

#include "tests/audio/wav_make.h"
#include "tests/engine/engine_run.h"

namespace {

// Only the low byte of the engine's failing exit status reaches the test, so 314 & 0xFF = 58 is
// what a run that stops on a bad sound file reports.
const int fatalStatus = 314 & 0xFF;

// One WAV file written into a fresh game, with the exit status and log line expected once the boot
// script has loaded it.
struct Case {
    const char *what;
    std::string file;
    const char *name;
    int status;
    const char *logged;   // the end of a line of the log named by `log`
    const char *log;
    const char *second;   // a further line of the error log, or null
};

// Makes count 16-bit samples of value 7, so 2 × count bytes; Samples(4) is 8 bytes, the size the
// props line and the overlong-data message both rely on.
std::string Samples(int count)
{
    return WavS16(std::vector<int>((size_t)count, 7));
}

TEST(SoundWav, ChunksFormatsAndTheirMessages)
{
    // Each form differs from the default mono 16-bit 22050 Hz PCM layout in one field only, so
    // each case trips exactly one check.
    WavForm fact, list, bits24, float32, three, nodata, longdata, cue;
    fact.before = WavChunk("fact", std::string(4, '\0'));
    // The chunk id "cue " keeps its trailing space, which is why the expected warning reads "cue
    // !".
    cue.before = WavChunk("cue ", std::string(6, 'x')) + WavChunk("fact", "abcd");
    list.before = WavChunk("LIST", std::string(8, 'i'));
    bits24.bits = 24;
    float32.tag = 3;
    three.channels = 3;
    nodata.data = false;
    // The data chunk then claims 9 bytes while only the 8 of Samples(4) follow it.
    longdata.dataSizeAdd = 1;
    // Cases with status 0 are warnings and still load; the others stop the run, and most of them
    // also log the SoundAllocProc error as a second line.
    const Case cases[] = {
        {"fact", WavFile(fact, Samples(4)), "s.wav", 0, "/game/s.wav - Ignoring block fact!",
         "warning.log", nullptr},
        {"cue and fact", WavFile(cue, Samples(4)), "s.wav", 0,
         "/game/s.wav - Ignoring block cue !", "warning.log", nullptr},
        {"upper-case ending", WavFile({}, Samples(4)), "S.WAV", 0, "bt!: props 22050 8 2 0 0", "boot.log", nullptr},
        {"LIST", WavFile(list, Samples(4)), "s.wav", fatalStatus,
         "/game/s.wav - Unknown block LIST!", "error.log", nullptr},
        {"24 bits", WavFile(bits24, Samples(6)), "s.wav", fatalStatus,
         "/game/s.wav - contains 24 bits per sample, format unsupported!", "error.log",
         "err: SoundAllocProc: s.wav - unsupported sound format"},
        {"not PCM", WavFile(float32, Samples(4)), "s.wav", fatalStatus,
         "/game/s.wav - unsupported format (ie not WAV_FORMAT_PCM)", "error.log",
         "err: SoundAllocProc: s.wav - unsupported sound format"},
        {"3 channels", WavFile(three, Samples(6)), "s.wav", fatalStatus,
         "/game/s.wav - contains 3 channels, format unsupported!", "error.log",
         "err: SoundAllocProc: s.wav - unsupported sound format"},
        {"no data", WavFile(nodata, ""), "s.wav", fatalStatus,
         "/game/s.wav - reached the end without a data block!", "error.log",
         "err: SoundAllocProc: s.wav - unsupported sound format"},
        {"data beyond the end", WavFile(longdata, Samples(4)), "s.wav", fatalStatus,
         "/game/s.wav - block data of 9 bytes does not fit in the 8 bytes left!",
         "error.log", "err: SoundAllocProc: s.wav - unsupported sound format"},
    };
    // Every case gets its own game, so no log or file carries over from the case before.
    for (const Case &k : cases) {
        EngineGame game;
        game.Write(k.name, k.file);
        // Turns on the warning log that the ignored-block cases are checked against.
        game.Write("autoexec.cfg", "log warning on\n");
        // The boot script looks the file up by the case's name and logs Frequency, DataSize,
        // SampleSize, Stereo and Playing.
        game.Write("autoexec.qz", std::string("{\n@BOOT\n{\n    resid s;\n    s = ResByName(\"") + k.name +
                                      "\");\n    LogStr(LOG_BOOT, \"props %d %d %d %d %d\\n\","
                                      " ResPropGetInt(s, \"Frequency\"), ResPropGetInt(s, \"DataSize\"),"
                                      " ResPropGetInt(s, \"SampleSize\"), ResPropGetInt(s, \"Stereo\"),"
                                      " ResPropGetInt(s, \"Playing\"));\n}\n}\n");
        EngineRun run = game.Run({"--headless", "--frames", "1"});
        EXPECT_EQ(run.status, k.status) << k.what << run.err;
        EXPECT_NE(FindLine(game.Lines(k.log), k.logged), -1) << k.what << "\n" << game.Read(k.log);
        if (k.second) {
            EXPECT_NE(FindLine(game.Lines("error.log"), k.second), -1) << k.what;
        }
        if (k.status == 0) {
            // An accepted file gives 22050 Hz, 8 data bytes, 2 bytes a sample, mono and not
            // playing.
            EXPECT_NE(FindLine(game.Lines("boot.log"), "bt!: props 22050 8 2 0 0"), -1) << k.what;
        }
    }
}

// Rates near a standard one snap to it; others are kept. Stereo 8-bit reads
// as one byte a sample.
TEST(SoundWav, RatesSnapToStandardOnes)
{
    struct Rate {
        int file, reported;
    };
    // 22000, 11111 and 44000 lie close to a standard rate and snap to it, while 8000 and 23000 are
    // kept as given.
    for (Rate r : {Rate{22000, 22050}, Rate{11111, 11025}, Rate{44000, 44100}, Rate{8000, 8000}, Rate{23000, 23000}}) {
        EngineGame game;
        WavForm form;
        form.rate = r.file;
        form.bits = 8;
        form.channels = 2;
        // Six bytes of stereo 8-bit data give DataSize 6, SampleSize 1 and Stereo 1, so every case
        // expects "6 1 1".
        game.Write("s.wav", WavFile(form, std::string(6, '\x80')));
        game.Write("autoexec.qz", "{\n@BOOT\n{\n    resid s;\n    s = ResByName(\"s.wav\");\n"
                                  "    LogStr(LOG_BOOT, \"props %d %d %d %d\\n\", ResPropGetInt(s, \"Frequency\"),"
                                  " ResPropGetInt(s, \"DataSize\"), ResPropGetInt(s, \"SampleSize\"),"
                                  " ResPropGetInt(s, \"Stereo\"));\n}\n}\n");
        EngineRun run = game.Run({"--headless", "--frames", "1"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(FindLine(game.Lines("boot.log"), "bt!: props " + std::to_string(r.reported) + " 6 1 1"), -1)
            << r.file;
    }
}

}  // namespace
