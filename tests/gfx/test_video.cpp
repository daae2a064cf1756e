// The renderer read back pixel by pixel: channel tables and the key colour,
// palettes, surfaces and their finishing, clipping, the opaque, keyed and RLE
// blits on both screen depths, the compressor's runs, corrupt packets,
// lines, rectangles and the statistics.
#include <gtest/gtest.h>

#include <climits>
#include <random>

#include "core/system.h"
#include "video_fixture.h"

namespace {

using Rows = std::vector<std::string>;

// ---- pixel format, key and palette ----

TEST_F(VideoTest, ChannelTablesMakeFiveSixFivePixels)
{
    // 0x80 becomes 15 in each five-bit field and 31 in the six-bit field, giving 0x7BEF. Simply
    // dropping the low bits would give 16 and 32 instead. White and black fill and clear every
    // field.
    Screen(2);
    EXPECT_EQ(VideoColorToPixel(0x808080), 0x7BEFu);
    EXPECT_EQ(VideoColorToPixel(0xFFFFFF), 0xFFFFu);
    EXPECT_EQ(VideoColorToPixel(0xFF00FF), 0xF81Fu);
    EXPECT_EQ(VideoColorToPixel(0x000000), 0u);
    EXPECT_EQ(videoFormat.vfRedShift, 8);
    EXPECT_EQ(videoFormat.vfGreenShift, 5);
    EXPECT_EQ(videoFormat.vfBlueShift, 3);
    // The key pixel is magenta converted through the same tables, 0xF81F.
    EXPECT_EQ(videoKeyPixel, 0xF81Fu);

    // Rebuilding the tables for a 5-5-5 mask changes the shifts, the conversion and the key pixel
    // together. Here 0x808080 gives 15 in all three fields (0x3DEF), and magenta gives 0x7C1F.
    VideoCreateLUT(0x7C00, 0x03E0, 0x001F);   // 5-5-5
    EXPECT_EQ(VideoColorToPixel(0x808080), 0x3DEFu);
    EXPECT_EQ(videoFormat.vfRedShift, 9);
    EXPECT_EQ(videoFormat.vfGreenShift, 6);
    EXPECT_EQ(videoKeyPixel, 0x7C1Fu);
}

// On an 8-bit screen a colour passes through unchanged, so callers there hand in palette indexes.
TEST_F(VideoTest, EightBitScreenHasIdentityTables)
{
    Screen(1);
    EXPECT_EQ(VideoColorToPixel(0x123456), 0x123456u);
    // The key is the palette index of magenta.
    EXPECT_EQ(videoKeyPixel, 9u);
}

// Each mask is checked on its own. A zero mask or a field of the wrong width ends the process with
// status 58, the low byte of 314.
TEST_F(VideoTest, MalformedMasksAreFatal)
{
    struct {
        uint32_t r, g, b;
        const char *message;
    } cases[] = {
        {0, 0x07E0, 0x001F, "VideoCreateLUT: Null bitmask, going belly up"},
        {0x7800, 0x07E0, 0x001F, "VideoCreateLUT: Non 5-bit red channel, going belly up"},
        {0xF800, 0x07F0, 0x000F, "VideoCreateLUT: Non 5/6-bit green channel, going belly up"},
        {0xF800, 0x07E0, 0x000F, "VideoCreateLUT: Non 5-bit blue channel, going belly up"},
    };
    for (const auto &c : cases)
        EXPECT_EXIT(VideoCreateLUT(c.r, c.g, c.b), ::testing::ExitedWithCode(314 & 0xFF),
                    c.message);
}

// The script constant TRANSPARENT holds the key as 0xRRGGBB. Setting the transparent colour
// updates the key pixel, the key colour and that constant together.
TEST_F(VideoTest, TransparentColourFollowsTheScreenFormatAndTheConstant)
{
    Screen(2);
    int slot = CodeSysVarFind("TRANSPARENT");
    ASSERT_GE(slot, 0);
    EXPECT_EQ(CodeSysVarGet(slot)->cData, 0xFF00FF);
    VideoSetTransparentColor(0, 255, 0);
    EXPECT_EQ(videoKeyPixel, 0x07E0u);
    EXPECT_EQ(videoKeyColor, 0x00FF00u);
    EXPECT_EQ(CodeSysVarGet(slot)->cData, 0x00FF00);

    // A keyed picture now leaves its green pixels undrawn.
    VideoSurface *src = Canvas(3, 1);
    VideoClear(src, 0x07E0);
    VideoDrawLine(src, 1, 0, 1, 0, Color(Index('A')));
    src->vsFlags |= VS_CHROMAKEY;
    VideoSurface *dst = Canvas(3, 1);
    VideoDrawLine(dst, 0, 0, 2, 0, Color(Index('B')));
    VideoBlitClipped(src, 0, 0, 3, 1, dst, 0, 0);
    EXPECT_EQ(Letters(dst), Rows({"BAB"}));
}

// On a palette screen the key is a palette index, so where magenta sits in the palette decides the
// key pixel.
TEST_F(VideoTest, PaletteKeyIndexAndForcedEntries)
{
    Screen(1);
    uint8_t palette[768];
    TestPalette(palette);
    palette[200 * 3] = 255, palette[200 * 3 + 1] = 0, palette[200 * 3 + 2] = 255;
    palette[0] = 50;                    // entry 0 is forced black
    palette[255 * 3 + 1] = 7;           // entry 255 is forced white
    VideoSetPalette(palette);
    // The forced entries are checked as a sum of 0 for entry 0 and an AND of 255 across entry 255,
    // which holds only when all three bytes are 255.
    const uint8_t *p = VideoGetPrimary()->vsPalette;
    EXPECT_EQ(p[0] + p[1] + p[2], 0);
    EXPECT_EQ(p[765] & p[766] & p[767], 255);
    // Setting the palette takes the highest key entry, setting the key the lowest.
    EXPECT_EQ(videoKeyPixel, 200u);
    VideoSetTransparentColor(255, 0, 255);
    EXPECT_EQ(videoKeyPixel, 9u);
    // A colour found in no entry still updates TRANSPARENT, here to 0x010204, while the key pixel
    // keeps index 9.
    VideoSetTransparentColor(1, 2, 4);  // in no entry: the key pixel stays
    EXPECT_EQ(videoKeyPixel, 9u);
    EXPECT_EQ(CodeSysVarGet(CodeSysVarFind("TRANSPARENT"))->cData, 0x010204);

    // Nearest colour: an exact match ends the search, equal distances take the later entry.
    palette[5 * 3] = palette[5 * 3 + 1] = palette[5 * 3 + 2] = 100;
    palette[6 * 3] = palette[6 * 3 + 1] = palette[6 * 3 + 2] = 100;
    VideoSetPalette(palette);
    EXPECT_EQ(VideoNearestPaletteIndex(100, 100, 100), 5);
    EXPECT_EQ(VideoNearestPaletteIndex(101, 101, 101), 6);
}

// Each case ends the process with status 58: asking for the primary before any screen exists,
// setting a palette on a 16-bit screen, and clearing a surface of 3 bytes per pixel.
TEST_F(VideoTest, ScreenStateErrorsAreFatal)
{
    EXPECT_EXIT(VideoGetPrimary(), ::testing::ExitedWithCode(314 & 0xFF),
                "VideoGetPrimary: No primary surface has been created - aborting");
    Screen(2);
    EXPECT_EXIT(VideoSetPalette(palette_), ::testing::ExitedWithCode(314 & 0xFF),
                "VideoSetPalette: Not in an 8bit palette mode - unable to set palette");
    VideoSurface *s = Canvas(2, 2);
    s->vsBytesPerPixel = 3;
    EXPECT_EXIT(VideoClear(s, 0), ::testing::ExitedWithCode(314 & 0xFF),
                "VideoClear: Unsupported vsBytesPerPixel 3");
}

// ---- the primary and the display ----

TEST_F(VideoTest, PrimaryFollowsTheScreenVariables)
{
    // A 64-pixel row of 2-byte pixels gives a pitch of 128. The clip ends at 63 and 47 because the
    // rectangle includes both corners. The centre is half the width, 32.
    VideoSurface *p = Screen(2, 64, 48);
    EXPECT_EQ(p->vsFlags, (uint32_t)(VS_PRIMARY | VS_SOFTWARE_PRIMARY));   // headless: a window
    EXPECT_EQ(p->vsPitch, 128);
    EXPECT_EQ(CVarGetIntValue(CVarFind("EDITOR_MAX_X")), 64);
    EXPECT_EQ(CVarGetIntValue(CVarFind("SCREEN_MAX_Y")), 48);
    EXPECT_EQ(videoCenterX, 32);
    EXPECT_EQ(p->vsClipX2, 63);
    EXPECT_EQ(p->vsClipY2, 47);
    std::string boot = LogFile("boot.log");
    EXPECT_NE(boot.find("Setting primary surface to 64x48x16 fullscreen=1\n"), std::string::npos);
    EXPECT_NE(boot.find("Primary Video surface is 565 - (0xf800<<8,0x07e0<<5,0x001f<<3)\n"),
              std::string::npos);
    EXPECT_NE(boot.find("VideoSetPrimary: Primary surface is 8 byte aligned\n"), std::string::npos);

    // The primary's clip is the game area of SCREEN_MAX_X x SCREEN_MAX_Y.
    CVarSetInt(CVarFind("SCREEN_MAX_X"), 32);
    VideoResetClip(p);
    EXPECT_EQ(p->vsClipX2, 31);
    EXPECT_EQ(p->vsClipY2, 47);

    Screen(1, 16, 8);
    EXPECT_NE(LogFile("boot.log").find("Primary Video surface is 8bit Indexed\n"),
              std::string::npos);
}

// The test turns headless off first, because focus changes count only for a real window. Losing
// focus clears both VideoPlatActive and sysDrawEnabled on a full-screen primary, and regaining it
// sets both again.
TEST_F(VideoTest, FocusStopsAFullScreenEngineAndCloseQuits)
{
    sysPlatOptions.headless = 0;   // focus counts only for a real window
    VideoSurface *p = Screen(2);
    ASSERT_TRUE(p->vsFlags & VS_FULLSCREEN);
    sys.sysDrawEnabled = 1;
    SDL_WindowEvent event = {};
    event.event = SDL_WINDOWEVENT_FOCUS_LOST;
    VideoPlatWindowEvent(&event);
    EXPECT_EQ(VideoPlatActive(), 0);
    EXPECT_EQ(sys.sysDrawEnabled, 0);
    event.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    VideoPlatWindowEvent(&event);
    EXPECT_EQ(VideoPlatActive(), 1);
    EXPECT_EQ(sys.sysDrawEnabled, 1);

    event.event = SDL_WINDOWEVENT_CLOSE;
    VideoPlatWindowEvent(&event);
    std::string boot = LogFile("boot.log");
    // The shutdown line is searched for only after the close message, so the close must come first
    // in the log.
    size_t close = boot.find("VideoPlatWindowProc: received WM_CLOSE, initiating shutdown\n");
    ASSERT_NE(close, std::string::npos);
    EXPECT_NE(boot.find("SystemQuit: Normal shutdown\n", close), std::string::npos);
}

// ---- surfaces ----

TEST_F(VideoTest, SurfacesGetTheSizesTheirFlagsSay)
{
    // A 16-bit row of 5 pixels is 10 bytes, rounded up to 16, so 3 rows take 48 bytes. A paletted
    // surface keeps 1 byte per pixel with an unpadded pitch, and gets a 16-bit table only on a
    // 16-bit screen. A bitmask row of 9 pixels takes 2 bytes. An RLE surface takes the data size
    // it is given, 7 here.
    struct {
        int depth;
        uint32_t flags;
        int w, h, dataSize;
        int bytes, pitch, size;
        bool palette16;
    } cases[] = {
        {2, 0, 5, 3, 0, 2, 16, 48, false},           // 8-byte aligned rows
        {1, 0, 5, 3, 0, 1, 8, 24, false},
        {2, VS_PALETTED, 5, 3, 0, 1, 5, 15, true},
        {1, VS_PALETTED, 5, 3, 0, 1, 5, 15, false},
        {2, VS_BITMASK, 9, 2, 0, 1, 2, 4, false},
        {2, VS_RLE, 9, 2, 7, 1, 9, 7, true},
        {2, VS_TEMPORARY | VS_PALETTED, 4, 4, 0, 1, 4, 16, true},
    };
    for (const auto &c : cases) {
        Screen(c.depth);
        VideoSurface *s = VideoCreate("s", nullptr, c.w, c.h, c.flags, c.dataSize);
        SCOPED_TRACE(::testing::Message() << "flags " << c.flags << " depth " << c.depth);
        EXPECT_EQ(s->vsBytesPerPixel, c.bytes);
        EXPECT_EQ(s->vsPitch, c.pitch);
        EXPECT_EQ(s->vsDataSize, c.size);
        EXPECT_EQ(VideoDataSize(s), c.size);
        EXPECT_NE(s->vsData, nullptr);
        EXPECT_EQ(s->vsPalette16 != nullptr, c.palette16);
        EXPECT_EQ(s->vsClipX2, c.w - 1);
        VideoFree(s);
    }
    // Compressed pixels of unknown size wait for the cache reader.
    VideoSurface *rle = VideoCreate("rle", nullptr, 9, 2, VS_RLE, 0);
    EXPECT_EQ(rle->vsData, nullptr);

    // Temporary pixels come from a scratch buffer and go back on VideoFree.
    int before = ScratchGetStats().num;
    VideoSurface *t = VideoCreate("t", nullptr, 4, 4, VS_TEMPORARY | VS_PALETTED, 0);
    EXPECT_EQ(ScratchGetStats().num, before + 1);
    VideoFree(t);
    EXPECT_EQ(t->vsData, nullptr);
    EXPECT_EQ(t->vsDataSize, 0);
}

// An unlock at count 0 leaves the count at 0, so the unlock before the first lock and the third
// unlock change nothing.
TEST_F(VideoTest, LocksNestAndAnUnlockedSurfaceIgnoresUnlock)
{
    Screen(2);
    VideoSurface *s = Canvas(2, 2);
    VideoUnlock(s);
    EXPECT_EQ(s->vsLockCount, 0);
    EXPECT_EQ(VideoLock(s), s->vsData);
    VideoLock(s);
    EXPECT_EQ(s->vsLockCount, 2);
    VideoUnlock(s);
    VideoUnlock(s);
    VideoUnlock(s);
    EXPECT_EQ(s->vsLockCount, 0);
}

// Finishing sets VS_CHROMAKEY only when the picture holds the key index k. "AAAAk" compresses to a
// run of four A and a run of one k, two bytes each, for 4 bytes.
TEST_F(VideoTest, FinishingConvertsOnceAndOnlyFreshPictures)
{
    Screen(2);
    VideoSurface *keyed = Picture({"ABk"});
    VideoPalettedTo16Bit(keyed);
    EXPECT_EQ(keyed->vsFlags, (uint32_t)(VS_CONVERTED16 | VS_CHROMAKEY));
    EXPECT_EQ(keyed->vsBytesPerPixel, 2);
    EXPECT_EQ(Letters(keyed), Rows({"ABk"}));
    VideoSurface *plain = Picture({"AB"});
    VideoPalettedTo16Bit(plain);
    EXPECT_EQ(plain->vsFlags, (uint32_t)VS_CONVERTED16);

    VideoSurface *packed = Picture({"AAAAk"});
    VideoRLECompress(packed);
    EXPECT_EQ(packed->vsFlags, (uint32_t)(VS_RLE | VS_CHROMAKEY));
    EXPECT_EQ(packed->vsDataSize, 4);

    // Each case sets only the flags of an empty surface. Every finisher must end the process on
    // the flags alone, before it reaches the missing pixels.
    struct {
        void (*finish)(VideoSurface *);
        uint32_t flags;
        const char *message;
    } cases[] = {
        {VideoRLECompress, VS_PALETTED,
         "VideoRLECompress: Only surfaces stored in a temporary buffer can be compressed"},
        {VideoRLECompress, VS_TEMPORARY,
         "VideoRLECompress: Only 8-bit Palettized images can be compressed"},
        {VideoRLECompress, VS_TEMPORARY | VS_PALETTED | VS_RLE,
         "VideoRLECompress: Cannot compress already compressed surface"},
        {VideoPalettedToIndexed, VS_PALETTED,
         "VideoPalettedToIndexed: Only surfaces stored in a temporary buffer can be converted"},
        {VideoPalettedToIndexed, VS_TEMPORARY,
         "VideoPalettedToIndexed: Only 8-bit Palettized images can be converted"},
        {VideoPalettedTo16Bit, VS_PALETTED,
         "VideoPalettedTo16Bit: Only surfaces stored in a temporary buffer can be converted"},
        {VideoPalettedTo16Bit, VS_TEMPORARY,
         "VideoPalettedTo16Bit: Only 8-bit Palettized images can be converted"},
    };
    for (const auto &c : cases) {
        VideoSurface s = {};
        s.vsFlags = c.flags;
        EXPECT_EXIT(c.finish(&s), ::testing::ExitedWithCode(314 & 0xFF), c.message);
    }
}

// ---- the RLE compressor ----

// Packets as text: a run "<n><letter>", a literal "(<letters>)".
std::string Packets(const uint8_t *data, int size)
{
    // A letter's position in this string is its palette index, so 'A' is 1 and 'k' is 9. A byte
    // with the high bit set starts a literal, whose low seven bits count the index bytes that
    // follow. Any other byte is a run count followed by one index.
    static const std::string letters = ".ABCDEFGHkIJKLMNOP";
    std::string text;
    for (int p = 0; p < size;) {
        int n = data[p] & 0x7F;
        if (!text.empty())
            text += ' ';
        if (data[p] & 0x80) {
            text += '(';
            for (int i = 0; i < n; i++)
                text += letters[data[p + 1 + i]];
            text += ')';
            p += 1 + n;
        } else {
            text += std::to_string(n) + letters[data[p + 1]];
            p += 2;
        }
    }
    return text;
}

// A run ends at the end of a row, but the test for four equal pixels looks into the next row. In
// "BCkAA" and "AAAAB" the two final A of the first row become a run because four more follow. In
// "AAA" and "AAA" the second row ends the data, so it stays a literal. A 300-pixel row splits into
// 127 + 127 + 46.
TEST_F(VideoTest, CompressorRunRules)
{
    Screen(2);
    std::string alternating;
    for (int i = 0; i < 200; i++)
        alternating += i % 2 ? 'B' : 'A';
    struct {
        Rows rows;
        std::string packets;
    } cases[] = {
        // Four equal pixels start a run; the key index is always a run.
        {{"AAAABC", "kkDEEE", "FGHIkJ"}, "4A (BC) 2k (DEEE) (FGHI) 1k (J)"},
        // Runs stop at 127 and at the end of a row.
        {{std::string(300, 'A')}, "127A 127A 46A"},
        {{"BCkAA", "AAAAB"}, "(BC) 1k 2A 4A (B)"},
        // Near the end of the data fewer than four pixels make no run.
        {{"AAA", "AAA"}, "3A (AAA)"},
        // Eight equal pixels end a literal and become a run; seven do not.
        {{"BCCCCCCCCD"}, "(B) 8C (D)"},
        {{"BCCCCCCCD"}, "(BCCCCCCCD)"},
        // A literal holds at most 127 pixels.
        {{alternating}, "(" + alternating.substr(0, 127) + ") (" + alternating.substr(127) + ")"},
    };
    for (const auto &c : cases) {
        VideoSurface *s = Picture(c.rows);
        // Called with a null output, the compressor only measures. The second call must write
        // exactly that many bytes, and the 0xEE byte after them must stay unchanged.
        int size = VideoRLECompressPrimitive(s, s->vsData, nullptr);
        std::vector<uint8_t> out(size + 16, 0xEE);
        EXPECT_EQ(VideoRLECompressPrimitive(s, s->vsData, out.data()), size);
        EXPECT_EQ(out[size], 0xEE);
        EXPECT_EQ(Packets(out.data(), size), c.packets) << c.rows[0];
    }
}

// Entry 9 of the picture's 16-bit table is set to the colour of B, so no pixel of the picture has
// the key colour. Compression then leaves VS_CHROMAKEY clear, and the four k pixels draw as B.
TEST_F(VideoTest, PictureWithoutTheKeyColourDrawsAllItsRuns)
{
    Screen(2);
    VideoSurface *s = Picture({"kkkkA"});
    s->vsPalette16[9] = (uint16_t)VideoColorToPixel(Color(Index('B')));
    VideoRLECompress(s);
    EXPECT_FALSE(s->vsFlags & VS_CHROMAKEY);
    VideoSurface *dst = Canvas(5, 1);
    VideoBlitClipped(s, 0, 0, 5, 1, dst, 0, 0);
    EXPECT_EQ(Letters(dst), Rows({"BBBBA"}));
}

TEST_F(VideoTest, PackedPictureFollowsItsPaletteTheKeyAndNewPackets)
{
    // Drawn once, then with a colour of its palette table changed, with the
    // key moved onto the colour of a run, with the old key back, and with
    // other packets written over its data.
    Screen(2);
    VideoSurface *s = Picture({"AAAABCkkkk", "kkkkDDDDEF"});
    VideoRLECompress(s);
    VideoSurface *dst = Canvas(10, 2);
    VideoBlitClipped(s, 0, 0, 10, 2, dst, 0, 0);
    EXPECT_EQ(Letters(dst), Rows({"AAAABC....", "....DDDDEF"}));

    // The blit looks colours up in the picture's 16-bit table each time it draws, so changing
    // entry D recolours the packed D run without recompressing.
    s->vsPalette16[Index('D')] = (uint16_t)VideoColorToPixel(Color(Index('G')));
    VideoBlitClipped(s, 0, 0, 10, 2, dst, 0, 0);
    EXPECT_EQ(Letters(dst), Rows({"AAAABC....", "....GGGGEF"}));

    uint32_t a = Color(Index('A'));
    // With A's colour as the key, the A run is skipped on a fresh canvas, and the k runs now draw
    // in their own colour.
    VideoSetTransparentColor((int)(a >> 16), (int)(a >> 8 & 0xFF), (int)(a & 0xFF));
    dst = Canvas(10, 2);
    VideoBlitClipped(s, 0, 0, 10, 2, dst, 0, 0);
    EXPECT_EQ(Letters(dst), Rows({"....BCkkkk", "kkkkGGGGEF"}));
    VideoSetTransparentColor(0xFF, 0, 0xFF);

    // The same packet bytes but for the colour of the first run.
    ASSERT_EQ(s->vsData[0], 4);
    s->vsData[1] = (uint8_t)Index('H');
    VideoBlitClipped(s, 0, 0, 10, 2, dst, 0, 0);
    EXPECT_EQ(Letters(dst), Rows({"HHHHBCkkkk", "kkkkGGGGEF"}));
}

// A 4 x 3 RLE surface holding exactly the given packet bytes.
VideoSurface *RawRLE(const std::vector<uint8_t> &bytes)
{
    // Entry i of the table is i + 1, so a drawn pixel reads back as its index plus one. Index 0
    // therefore never reads back as an empty 0.
    VideoSurface *s = VideoCreate("raw", nullptr, 4, 3, VS_RLE, (int)bytes.size());
    memcpy(s->vsData, bytes.data(), bytes.size());
    for (int i = 0; i < 256; i++)
        s->vsPalette16[i] = (uint16_t)(i + 1);
    return s;
}

TEST_F(VideoTest, CorruptPacketsAreNeverReadPastTheirData)
{
    Screen(2);
    VideoSurface *dst = Canvas(4, 3);
    const char *corrupt = "RLE span crossed row boundary - surface is corrupt";
    // Data that ends in the middle of the second row: the first row still draws.
    VideoSurface *shortData = RawRLE({4, 1, 2, 2});
    VideoBlitClipped(shortData, 0, 0, 4, 1, dst, 0, 0);
    EXPECT_EQ(Pixel(dst, 3, 0), 2u);
    EXPECT_EXIT(VideoBlitClipped(shortData, 0, 2, 4, 1, dst, 0, 0),
                ::testing::ExitedWithCode(314 & 0xFF), corrupt);
    EXPECT_EXIT(VideoBlitClipped(shortData, 0, 0, 4, 3, dst, 0, 0),
                ::testing::ExitedWithCode(314 & 0xFF), corrupt);
    // A literal whose bytes run past the data.
    EXPECT_EXIT(VideoBlitClipped(RawRLE({0x84, 1, 2}), 0, 0, 4, 1, dst, 0, 0),
                ::testing::ExitedWithCode(314 & 0xFF), corrupt);
    // A packet across a row start, and an empty packet.
    EXPECT_EXIT(VideoBlitClipped(RawRLE({3, 1, 3, 1, 2, 1, 4, 1}), 0, 1, 4, 1, dst, 0, 0),
                ::testing::ExitedWithCode(314 & 0xFF), corrupt);
    EXPECT_EXIT(VideoBlitClipped(RawRLE({0, 1, 4, 1, 4, 1, 4, 1}), 0, 0, 4, 1, dst, 0, 0),
                ::testing::ExitedWithCode(314 & 0xFF), corrupt);
}

// ---- blits on both screen depths ----

class VideoDepthTest : public VideoTest, public ::testing::WithParamInterface<int> {
protected:
    // Every test of this suite runs once on each screen depth, with the depth as the parameter.
    void SetUp() override
    {
        VideoTest::SetUp();
        Screen(GetParam());
    }

    enum Kind { OPAQUE, KEYED, PACKED };

    // The source picture finished as each kind of blit source.
    VideoSurface *Source(Kind kind)
    {
        VideoSurface *s = Picture({"AAAABC", "kkDEEE", "FGHIkJ"});
        if (kind == PACKED) {
            VideoRLECompress(s);
            return s;
        }
        if (GetParam() == 2)
            VideoPalettedTo16Bit(s);
        else
            VideoPalettedToIndexed(s);
        if (kind == KEYED)
            s->vsFlags |= VS_CHROMAKEY;
        else
            s->vsFlags &= ~VS_CHROMAKEY;
        return s;
    }
};

// For "left and top cut by the clip", source column c lands at x = c - 1. A clip starting at (1,
// 1) keeps columns 2 and up of rows 1 and 2, so "DEEE" and "HIkJ" appear. A negative source origin
// of (-2, -1) moves the picture to (5, 3) and drops the two columns and one row that fall before
// the origin.
TEST_P(VideoDepthTest, ClippedBlitsOfEveryKind)
{
    const VideoRect whole = {0, 0, 9, 6};
    struct {
        const char *what;
        int sx, sy, w, h, dx, dy;
        VideoRect clip;
        Rows expect;   // 'k' shows where an opaque blit draws the key colour
    } cases[] = {
        {"whole picture", 0, 0, 6, 3, 2, 2, whole,
         {"..........", "..........", "..AAAABC..", "..kkDEEE..", "..FGHIkJ..", "..........",
          ".........."}},
        {"left and top cut by the clip", 0, 0, 6, 3, -1, 0, {1, 1, 8, 5},
         {"..........", ".DEEE.....", ".HIkJ.....", "..........", "..........", "..........",
          ".........."}},
        {"right and bottom cut by the surface", 0, 0, 6, 3, 6, 5, whole,
         {"..........", "..........", "..........", "..........", "..........", "......AAAA",
          "......kkDE"}},
        {"right and bottom cut by the clip", 0, 0, 6, 3, 4, 2, {0, 0, 6, 3},
         {"..........", "..........", "....AAA...", "....kkD...", "..........", "..........",
          ".........."}},
        {"part of the picture", 2, 1, 3, 2, 0, 0, whole,
         {"DEE.......", "HIk.......", "..........", "..........", "..........", "..........",
          ".........."}},
        {"rectangle past the picture's edges", 3, 1, 6, 5, 0, 0, whole,
         {"EEE.......", "IkJ.......", "..........", "..........", "..........", "..........",
          ".........."}},
        {"negative source origin", -2, -1, 6, 3, 3, 2, whole,
         {"..........", "..........", "..........", ".....AAAA.", ".....kkDE.", "..........",
          ".........."}},
        {"far beyond the source", INT_MAX - 2, INT_MIN + 3, 6, 3, 0, 0, whole,
         {"..........", "..........", "..........", "..........", "..........", "..........",
          ".........."}},
        {"wholly outside the clip", 0, 0, 6, 3, 10, 0, whole,
         {"..........", "..........", "..........", "..........", "..........", "..........",
          ".........."}},
        {"clip whose right is left of its left", 0, 0, 6, 3, 2, 2, {5, 0, 4, 6},
         {"..........", "..........", "..........", "..........", "..........", "..........",
          ".........."}},
    };
    for (Kind kind : {OPAQUE, KEYED, PACKED}) {
        VideoSurface *src = Source(kind);
        for (const auto &c : cases) {
            SCOPED_TRACE(::testing::Message() << c.what << ", kind " << kind);
            VideoSurface *dst = Canvas(10, 7);
            VideoSetClipRect(dst, &c.clip, nullptr);
            int blits = videoStats.vstBlits;
            double pixels = videoStats.vstPixels;
            VideoBlitClipped(src, c.sx, c.sy, c.w, c.h, dst, c.dx, c.dy);
            // Keyed and packed blits leave the key pixels undrawn, so their k becomes '.'. The
            // count of drawn pixels is taken before that change.
            Rows expect = c.expect;
            int drawn = 0;
            for (std::string &row : expect) {
                for (char &ch : row) {
                    drawn += ch != '.';
                    if (ch == 'k' && kind != OPAQUE)
                        ch = '.';
                }
            }
            EXPECT_EQ(Letters(dst), expect);
            // Only a blit that draws counts, with the pixels of its rectangle.
            EXPECT_EQ(videoStats.vstBlits - blits, drawn ? 1 : 0);
            EXPECT_EQ(videoStats.vstPixels - pixels, drawn);
        }
    }
}

// ---- lines ----

TEST_P(VideoDepthTest, LinesPixelByPixel)
{
    const VideoRect whole = {0, 0, 7, 5};
    struct {
        int x1, y1, x2, y2;
        VideoRect clip;
        Rows expect;
    } cases[] = {
        {1, 1, 6, 3, whole, {"........", ".AA.....", "...AA...", ".....AA.", "........", "........"}},
        {6, 3, 1, 1, whole, {"........", ".AA.....", "...AA...", ".....AA.", "........", "........"}},
        {2, 0, 3, 5, whole, {"..A.....", "..A.....", "..A.....", "...A....", "...A....", "...A...."}},
        {0, 4, 7, 4, whole, {"........", "........", "........", "........", "AAAAAAAA", "........"}},
        {5, 5, 5, 1, whole, {"........", ".....A..", ".....A..", ".....A..", ".....A..", ".....A.."}},
        {3, 3, 3, 3, whole, {"........", "........", "........", "...A....", "........", "........"}},
        // Ends outside the clip move onto it along the line.
        {-4, 0, 4, 8, {0, 0, 7, 5}, {"........", "........", "........", "........", "A.......", ".A......"}},
        {-9, 2, 20, 2, {2, 0, 5, 5}, {"........", "........", "..AAAA..", "........", "........", "........"}},
        // A line that passes the clip's corner by draws nothing.
        {4, -3, 9, 2, {0, 0, 5, 5}, {"........", "........", "........", "........", "........", "........"}},
        // Lines outside the clip altogether.
        {0, 0, 7, 0, {0, 1, 7, 5}, {"........", "........", "........", "........", "........", "........"}},
        {-5, 0, -1, 5, whole, {"........", "........", "........", "........", "........", "........"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << "(" << c.x1 << "," << c.y1 << ")-(" << c.x2 << ","
                                          << c.y2 << ")");
        VideoSurface *s = Canvas(8, 6);
        VideoSetClipRect(s, &c.clip, nullptr);
        VideoDrawLine(s, c.x1, c.y1, c.x2, c.y2, Color(Index('A')));
        EXPECT_EQ(Letters(s), c.expect);
    }
    // The key colour draws nothing.
    VideoSurface *s = Canvas(8, 6);
    VideoDrawLine(s, 0, 0, 7, 5, 0xFF00FF);
    VideoDrawLine(s, 0, 3, 7, 3, 0xFF00FF);
    EXPECT_EQ(Letters(s), Rows(6, "........"));
}

// The first line has x = y + 110. It could reach x = 99 only at y = -11, above the clip, so
// nothing is drawn.
TEST_P(VideoDepthTest, ClippedLinesNeverWriteOutsideTheClip)
{
    VideoSurface *s = Canvas(100, 100);
    VideoSetClip(s, 0, 0, 99, 99, nullptr);
    VideoDrawLine(s, 90, -20, 120, 10, Color(Index('A')));
    EXPECT_EQ(Letters(s), Rows(100, std::string(100, '.')));

    // Coordinates far beyond the integer range of the surface.
    VideoDrawLine(s, -2000000000, 10, 2000000000, 10, Color(Index('A')));
    EXPECT_EQ(Letters(s)[10], std::string(100, 'A'));
    VideoClear(s, 0);
    // The line from INT_MIN to INT_MAX on both axes runs along the diagonal, and all 100 pixels of
    // the diagonal must be drawn.
    VideoDrawLine(s, INT_MIN, INT_MIN, INT_MAX, INT_MAX, Color(Index('A')));
    int onDiagonal = 0;
    for (int i = 0; i < 100; i++)
        onDiagonal += Pixel(s, i, i) != 0;
    EXPECT_EQ(onDiagonal, 100);

    // Random lines into random clips on a small surface: every pixel written
    // lies inside the clip, and an end inside the clip is drawn.
    std::mt19937 random(7);
    auto coord = [&]() {
        int kind = (int)(random() % 8);
        if (kind == 0)
            return (int)((long long)(random() % 4000000000u) - 2000000000LL);
        return (int)(random() % 80) - 20;
    };
    VideoSurface *t = Canvas(40, 40);
    for (int n = 0; n < 400; n++) {
        int a = (int)(random() % 40), b = (int)(random() % 40);
        int c = (int)(random() % 40), d = (int)(random() % 40);
        // Each clip corner is the smaller and the larger of two random values, so the clip never
        // runs right to left.
        VideoSetClip(t, std::min(a, b), std::min(c, d), std::max(a, b), std::max(c, d), nullptr);
        int x1 = coord(), y1 = coord(), x2 = coord(), y2 = coord();
        VideoClear(t, 0);
        VideoDrawLine(t, x1, y1, x2, y2, Color(Index('A')));
        for (int y = 0; y < 40; y++)
            for (int x = 0; x < 40; x++)
                if (Pixel(t, x, y) != 0) {
                    ASSERT_TRUE(x >= t->vsClipX1 && x <= t->vsClipX2 && y >= t->vsClipY1 &&
                                y <= t->vsClipY2)
                        << "(" << x1 << "," << y1 << ")-(" << x2 << "," << y2 << ") wrote " << x
                        << "," << y;
                }
        auto inside = [&](int x, int y) {
            return x >= t->vsClipX1 && x <= t->vsClipX2 && y >= t->vsClipY1 && y <= t->vsClipY2;
        };
        // An end inside the clip is drawn. An end outside may be moved along the line, so nothing
        // is checked for it.
        if (inside(x1, y1)) {
            EXPECT_NE(Pixel(t, x1, y1), 0u);
        }
        if (inside(x2, y2)) {
            EXPECT_NE(Pixel(t, x2, y2), 0u);
        }
    }
}

// ---- rectangles ----

TEST_P(VideoDepthTest, RectanglesWithBordersFillsAndClips)
{
    // K is the key colour. A border or fill in K leaves those pixels as they were.
    const uint32_t B = Color(Index('B')), F = Color(Index('F')), K = 0xFF00FF;
    const VideoRect whole = {0, 0, 7, 5};
    struct {
        const char *what;
        int x1, y1, x2, y2;
        uint32_t border, fill;
        int thickness;
        VideoRect clip;
        Rows expect;
    } cases[] = {
        {"border and fill", 1, 1, 6, 4, B, F, 1, whole,
         {"........", ".BBBBBB.", ".BFFFFB.", ".BFFFFB.", ".BBBBBB.", "........"}},
        {"two-pixel border", 0, 0, 7, 5, B, F, 2, whole,
         {"BBBBBBBB", "BBBBBBBB", "BBFFFFBB", "BBFFFFBB", "BBBBBBBB", "BBBBBBBB"}},
        {"transparent fill", 1, 1, 6, 4, B, K, 1, whole,
         {"........", ".BBBBBB.", ".B....B.", ".B....B.", ".BBBBBB.", "........"}},
        {"transparent border", 1, 1, 6, 4, K, F, 1, whole,
         {"........", "........", "..FFFF..", "..FFFF..", "........", "........"}},
        {"all transparent", 1, 1, 6, 4, K, K, 1, whole, Rows(6, "........")},
        {"no width", 3, 1, 3, 4, B, F, 1, whole, Rows(6, "........")},
        {"no height", 1, 2, 6, 2, B, F, 1, whole, Rows(6, "........")},
        {"left border outside the clip", 1, 1, 6, 4, B, F, 1, {3, 0, 7, 5},
         {"........", "...BBBB.", "...FFFB.", "...FFFB.", "...BBBB.", "........"}},
        {"past the surface's corner", 5, 3, 20, 20, B, F, 1, whole,
         {"........", "........", "........", ".....BBB", ".....BFF", ".....BFF"}},
        {"border thicker than the rectangle", 1, 1, 6, 4, B, F, 3, whole,
         {"........", ".BBBBBB.", ".BBBBBB.", ".BBBBBB.", ".BBBBBB.", "........"}},
        {"wholly outside the clip", 1, 1, 6, 4, B, F, 1, {7, 0, 7, 5}, Rows(6, "........")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        VideoSurface *s = Canvas(8, 6);
        VideoSetClipRect(s, &c.clip, nullptr);
        VideoDrawRect(s, c.x1, c.y1, c.x2, c.y2, c.border, c.fill, c.thickness);
        EXPECT_EQ(Letters(s), c.expect);
    }
    // Both corners count: (0,0)-(10,10) covers 11 x 11 pixels.
    VideoSurface *s = Canvas(16, 16);
    VideoDrawRect(s, 0, 0, 10, 10, F, F, 1);
    int covered = 0;
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++)
            covered += Pixel(s, x, y) != 0;
    // Both corners are inclusive, so 11 columns by 11 rows give 121 pixels.
    EXPECT_EQ(covered, 121);
}

TEST_P(VideoDepthTest, ClearFillsEveryPixel)
{
    // VideoClear takes a pixel value of the surface rather than a colour, so the colour of C is
    // turned into the surface's value first.
    VideoSurface *s = Canvas(5, 3);
    uint32_t value = Value(s, Color(Index('C')));
    VideoClear(s, value);
    EXPECT_EQ(Letters(s), Rows(3, "CCCCC"));
}

// The suite names read Indexed8 for depth 1 and Rgb16 for depth 2.
INSTANTIATE_TEST_SUITE_P(Depths, VideoDepthTest, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return info.param == 1 ? std::string("Indexed8") : std::string("Rgb16");
                         });

// ---- statistics ----

TEST_F(VideoTest, StatisticsAtShutdown)
{
    // With no blits since start-up, shutdown logs zero counts and the line "No blits performed" in
    // place of averages.
    VideoUnInit();
    std::string boot = LogFile("boot.log");
    EXPECT_NE(boot.find("VideoUnInit: UnInitializing Video\n"
                        "bt!: VideoUnInit: 0 blits (0.000000 megapixels) performed for a total "
                        "blit time of 0 ms\n"
                        "bt!: VideoUnInit: No blits performed\n"),
              std::string::npos)
        << boot;

    VideoInit();
    Screen(2);
    VideoSurface *src = Canvas(100, 10);
    VideoBlitClipped(src, 0, 0, 100, 10, VideoGetPrimary(), 0, 0);
    // Only the first and third blits draw. The first is cut to the 64 columns of the screen,
    // giving 640 pixels. The third starts at x = 10 and keeps 54 columns, giving 540. The blit at
    // y = 60 draws nothing and is not counted.
    VideoBlitClipped(src, 0, 0, 100, 10, VideoGetPrimary(), 0, 60);   // below the screen
    VideoBlitClipped(src, 0, 0, 100, 10, VideoGetPrimary(), 10, 20);
    EXPECT_EQ(videoStats.vstBlits, 2);
    EXPECT_EQ(videoStats.vstPixels, 64 * 10 + 54 * 10);
    VideoUnInit();
    boot = LogFile("boot.log");
    // 1180 pixels are logged as 0.001180 megapixels. The check stops before the blit rate, which
    // depends on timing.
    EXPECT_NE(boot.find("VideoUnInit: 2 blits (0.001180 megapixels) performed for a total blit "
                        "time of 0 ms\nbt!: VideoUnInit: Average Blit time was 0.000000 ms\n"
                        "bt!: VideoUnInit: Average Blit rate was "),
              std::string::npos)
        << boot;
    // The video layer is initialised again, leaving it as it was when the test began.
    VideoInit();
}

}  // namespace
