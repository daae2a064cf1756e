// Image resources drawn onto the primary and read back pixel by pixel:
// finishing on both screen depths (compressed, converted, remapped, dithered,
// palette kept), nine-part frames at several sizes and their snapping, the
// transparency test, collision masks, proxies, and surfaces living in the
// resource pool until a release frees them.
#include <gtest/gtest.h>

#include "image_fixture.h"
#include "res/resprop.h"

namespace {

using Rows = std::vector<std::string>;

// Reads an integer property of the image; value starts at -12345, so a property the read leaves
// unset shows up as that number rather than as whatever was there before.
int Prop(Image *image, const char *name)
{
    int value = -12345;
    ResPropGetInt(&image->imRes, name, &value, 0);
    return value;
}

// ---- finishing ----

TEST_F(ImageResTest, FinishedForASixteenBitScreenAndDrawnWithItsOffsets)
{
    // By default the picture is finished run-length compressed; Uncompress = 1 leaves it converted
    // to 16-bit pixels instead. Both keep the key colour, so the k cells stay transparent.
    struct {
        const char *props;
        uint32_t flags;
    } cases[] = {
        {"{ OffsetX = 1; OffsetY = 2; }", VS_RLE | VS_CHROMAKEY},
        {"{ OffsetX = 1; OffsetY = 2; Uncompress = 1; }", VS_CONVERTED16 | VS_CHROMAKEY},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.props);
        // Each case uses its own file name, so it loads a new resource from its own property file
        // rather than the one an earlier case loaded.
        std::string name = "pic" + std::to_string(n++) + ".pcx";
        Put(name, LetterPcx({"ABk", "kCD"}));
        Put(name + ".p", std::string(c.props));
        VideoSurface *primary = Cleared(2, 'P');
        Image *image = Load(name.c_str());
        EXPECT_EQ(image->imSurface->vsFlags, c.flags);
        // VideoFlag, Chromakey and DataSize read the finished surface's values through the
        // resource's properties.
        EXPECT_EQ(Prop(image, "VideoFlag"), (int)c.flags);
        EXPECT_EQ(Prop(image, "Chromakey"), 1);
        EXPECT_EQ(Prop(image, "DataSize"), image->imSurface->vsDataSize);
        EXPECT_STREQ(image->imSurface->vsName, name.c_str());
        // Drawn at (3, 2) plus the offsets (1, 2), the top-left pixel lands at (4, 4), which is
        // the second row of the window taken from (3, 3); the k cells leave the P background
        // showing.
        ResCallDraw(&image->imRes, 3, 2, -1, -1);
        EXPECT_EQ(Window(primary, 3, 3, 5, 4), Rows({"PPPPP", "PABPP", "PPCDP", "PPPPP"}));
    }
}

TEST_F(ImageResTest, FinishedForAnEightBitScreenThroughItsPalette)
{
    // The tones sit at other indexes in the screen palette than in the picture.
    struct {
        const char *props;
        uint32_t flags;
        Rows drawn;   // in tones; '?' for an index that is no tone
    } cases[] = {
        {"{ }", VS_RLE | VS_CHROMAKEY, {"RGY", "YBW"}},
        {"{ Uncompress = 1; }", VS_PALETTED | VS_CHROMAKEY, {"RGY", "YBW"}},
        // The picture's own indexes, drawn as they are: nothing is keyed.
        {"{ Uncompress = 1; PreservePalette = 1; }", VS_PALETTED, {"???", "???"}},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.props);
        std::string name = "tone" + std::to_string(n++) + ".pcx";
        Put(name, TonePcx({"RGk", "kBW"}));
        Put(name + ".p", std::string(c.props));
        VideoSurface *primary = ToneScreen();
        // The screen is cleared to Y, so keyed pixels read as Y: the k cells of RGk / kBW come out
        // as the Y in RGY / YBW.
        VideoClear(primary, (uint32_t)ToneIndex('Y'));
        Image *image = Load(name.c_str());
        EXPECT_EQ(image->imSurface->vsFlags, c.flags);
        ResCallDraw(&image->imRes, 2, 1, -1, -1);
        EXPECT_EQ(ToneLetters(primary, 2, 1, 3, 2), c.drawn);
        // After remapping, the surface's palette is the screen's, so the first byte of R's screen
        // entry is its red 0xFF. With the palette preserved, the picture's own indexes reach the
        // screen instead: R's at (2, 1), W's at (4, 2) and the key's at (2, 2).
        if (c.flags & VS_CHROMAKEY) {
            EXPECT_EQ(image->imSurface->vsPalette[ToneIndex('R') * 3], 0xFF);   // the screen palette now
        } else {
            EXPECT_EQ(Pixel(primary, 2, 1), 2u);
            EXPECT_EQ(Pixel(primary, 4, 2), 5u);
            EXPECT_EQ(Pixel(primary, 2, 2), 1u);
        }
    }
}

TEST_F(ImageResTest, EightBitPicturesAreDitheredFromTheirOwnIndexOn)
{
    // 0x202020 lies between black (indexes 0 and 100) and 0x606060 (index 7).
    // The searches for picture entry 8 run 8 .. 255, 0 .. 7: of equal
    // distances the later wins (0), an exact match ends the search (100).
    ToneScreen();
    // Uncompress keeps the surface's pixels as plain indexes so each one can be read back; the key
    // cell keeps the key index and is not dithered.
    Put("grey.pcx", TonePcx({"000k", "0000"}, {0x202020}));
    Put("grey.pcx.p", std::string("{ Uncompress = 1; }"));
    Image *image = Load("grey.pcx");
    VideoSurface *s = image->imSurface;
    std::vector<uint32_t> pixels;
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 4; x++)
            pixels.push_back(Pixel(s, x, y));
    EXPECT_EQ(pixels, std::vector<uint32_t>({0, 7, 0, (uint32_t)ToneIndex('k'), 100, 0, 100, 0}));
    EXPECT_TRUE(s->vsFlags & VS_CHROMAKEY);
}

// The first load, under the mark, writes tone.im2 as the cache for an eight-bit screen. The
// release frees the image, so the second Load reads that cache, which marks the resource
// IMAGE_RES_NO_CACHE, and it must draw the same tones.
TEST_F(ImageResTest, CachedPictureIsRemappedAndDrawsTheSame)
{
    VideoSurface *primary = ToneScreen();
    VideoClear(primary, (uint32_t)ToneIndex('.'));
    Put("tone.pcx", TonePcx({"RGk", "kBW"}));
    ResMark("level");
    ResCallDraw(&Load("tone.pcx")->imRes, 0, 0, -1, -1);
    Rows first = ToneLetters(primary, 0, 0, 3, 2);
    ASSERT_TRUE(std::filesystem::exists("tone.im2"));
    ResRelease("level");

    VideoClear(primary, (uint32_t)ToneIndex('.'));
    Image *cached = Load("tone.pcx");
    EXPECT_TRUE(cached->imRes.rFlags & IMAGE_RES_NO_CACHE);
    ResCallDraw(&cached->imRes, 0, 0, -1, -1);
    EXPECT_EQ(ToneLetters(primary, 0, 0, 3, 2), first);
    // Both draws must match the source picture, with the key cells showing the dot background.
    EXPECT_EQ(first, Rows({"RG.", ".BW"}));
}

// A hand-built image: a four-pixel RLE surface with a 768-byte palette of 256 three-byte entries.
// Its first data byte codes a run of 2 in a row of 4, and remapping must end the program reporting
// 2 leftover bytes.
TEST_F(ImageResTest, CorruptRunsEndTheRemapWithTheLeftoverCount)
{
    ToneScreen();
    Image image = {};
    image.imRes.rName = (char *)"bad.pcx";
    image.imSurface = VideoCreate("bad", nullptr, 4, 1, VS_RLE, 2);
    image.imSurface->vsPalette = (uint8_t *)VideoResAlloc(768, 1);
    image.imSurface->vsData[0] = 2;   // a run of 2 where the row has 4
    EXPECT_EXIT(ImageToPrimaryIndex(&image, image.imSurface), ::testing::ExitedWithCode(314 & 0xFF),
                "ImageToPrimaryIndex: Palette remapping for bad.pcx failed - RLE data corrupt \\(2 leftover bytes\\)!");
}

// ---- nine-part frames ----

// Columns: left 0, middle 1-2, right 3-4; rows: top 0, middle 1, bottom 2.
const Rows FRAME = {"ABCDE", "FGHIJ", "KLMNO"};
const char *FRAME_POINTS = "X1 = 1; X2 = 3; Y1 = 1; Y2 = 2;";

// Drawn size is the left and right bands plus whole middle cells. At 9 x 5, the 1 + 2 band columns
// leave 6, which is three copies of the two-wide middle BC, and the 1 + 1 band rows leave 3 middle
// rows. At 8 x 4 the 5 middle columns hold only two whole cells, so 7 columns are drawn. Drawn at
// x = -3, columns 0 to 2 fall off, leaving BCBCDE, and at y = 7 only 3 of the 5 rows fit the
// 10-row screen.
TEST_F(ImageResTest, NinePartFramesAtSeveralSizes)
{
    struct {
        const char *what;
        const char *props;
        int x, y, width, height;
        Rows window;   // of the screen from (0, 0)
    } cases[] = {
        {"natural size", "", 1, 1, 5, 3, {"PPPPPPP", "PABCDEP", "PFGHIJP", "PKLMNOP", "PPPPPPP"}},
        {"grown", "", 1, 1, 9, 5,
         {"PPPPPPPPPPP", "PABCBCBCDEP", "PFGHGHGHIJP", "PFGHGHGHIJP", "PFGHGHGHIJP", "PKLMLMLMNOP", "PPPPPPPPPPP"}},
        {"grown from RLE data", "Uncompress = 0;", 1, 1, 9, 5,
         {"PPPPPPPPPPP", "PABCBCBCDEP", "PFGHGHGHIJP", "PFGHGHGHIJP", "PFGHGHGHIJP", "PKLMLMLMNOP", "PPPPPPPPPPP"}},
        {"between two sizes: the smaller", "", 1, 1, 8, 4,
         {"PPPPPPPPPP", "PABCBCDEPP", "PFGHGHIJPP", "PFGHGHIJPP", "PKLMLMNOPP", "PPPPPPPPPP"}},
        {"centre left out", "SkipMiddle = 1;", 1, 1, 9, 5,
         {"PPPPPPPPPPP", "PABCBCBCDEP", "PFPPPPPPIJP", "PFPPPPPPIJP", "PFPPPPPPIJP", "PKLMLMLMNOP", "PPPPPPPPPPP"}},
        // Its own size (-1, -1): no middle cells, the right and bottom bands
        // moved back by the negative repeat counts (-2 columns, -3 rows).
        {"own size", "", 4, 4, -1, -1, {"PPPPPP", "PPPPPP", "PNOPKP", "PPPPPP", "PDEPAP", "PPPPPP"}},
        {"cut by the screen", "", -3, 7, 9, 5,
         {"PPPPPPPPPPP", "PPPPPPPPPPP", "PPPPPPPPPPP", "PPPPPPPPPPP", "PPPPPPPPPPP", "PPPPPPPPPPP", "PPPPPPPPPPP",
          "BCBCDEPPPPP", "GHGHIJPPPPP", "GHGHIJPPPPP"}},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string name = "frame" + std::to_string(n++) + ".pcx";
        Put(name, LetterPcx(FRAME));
        // Type TILE9 keeps the picture uncompressed unless Uncompress follows.
        Put(name + ".p", std::string("{ Type = TILE9; ") + FRAME_POINTS + c.props + " }");
        // A 16 x 10 screen filled with P; the window compared is the size of the expected rows.
        VideoSurface *primary = Cleared(2, 'P', 16, 10);
        Image *image = Load(name.c_str());
        // Only the RLE case names Uncompress in its properties, so strstr picks which storage to
        // expect.
        EXPECT_EQ(image->imSurface->vsFlags & (VS_RLE | VS_CONVERTED16),
                  strstr(c.props, "Uncompress") ? (uint32_t)VS_RLE : (uint32_t)VS_CONVERTED16);
        ResCallDraw(&image->imRes, c.x, c.y, c.width, c.height);
        EXPECT_EQ(Window(primary, 0, 0, (int)c.window[0].size(), (int)c.window.size()), c.window);
    }
}

// Width snaps down to the bands plus whole two-wide middle columns: 6 gives 5, 7 gives 1 + 2 + 4 =
// 7, and 100 gives 3 + 2 x 48 = 99. The middle row is one high, so every height from 3 up is kept,
// and anything under the natural size, -1 included, gives 5 x 3. A plain picture always snaps to
// its own 5 x 3.
TEST_F(ImageResTest, FrameSizesSnapToWholeMiddleCells)
{
    Put("frame.pcx", LetterPcx(FRAME));
    Put("frame.pcx.p", std::string("{ Type = TILE9; ") + FRAME_POINTS + " }");
    Put("plain.pcx", LetterPcx(FRAME));
    Screen(2);
    Image *frame = Load("frame.pcx"), *plain = Load("plain.pcx");
    struct {
        int requested, width, height;
    } cases[] = {
        {5, 5, 5},    // natural width: one middle column
        {6, 5, 6},    // one short of a second column
        {7, 7, 7},
        {100, 99, 100},
        {2, 5, 3},    // below the natural size: still one middle cell
        {-1, 5, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.requested);
        int width = -7, height = -7;
        ImageSnapWidth(frame, c.requested, &width);
        ImageSnapHeight(frame, c.requested, &height);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        ImageSnapWidth(plain, c.requested, &width);
        ImageSnapHeight(plain, c.requested, &height);
        EXPECT_EQ(width, 5);
        EXPECT_EQ(height, 3);
    }
    // With no image the output is left as it was.
    int untouched = -7;
    ImageSnapWidth(nullptr, 10, &untouched);
    EXPECT_EQ(untouched, -7);
}

// X1 = X2 leaves no middle column, and drawing, snapping the width and the transparency test each
// end the program with their own message.
TEST_F(ImageResTest, FramesWithoutAMiddleEndTheProgram)
{
    Put("flat.pcx", LetterPcx(FRAME));
    Put("flat.pcx.p", std::string("{ Type = TILE9; X1 = 2; X2 = 2; Y1 = 1; Y2 = 2; }"));
    Screen(2);
    Image *image = Load("flat.pcx");
    int out;
    EXPECT_EXIT(ResCallDraw(&image->imRes, 0, 0, 9, 9), ::testing::ExitedWithCode(314 & 0xFF),
                "ImageDrawTile9: Invalid control points!");
    EXPECT_EXIT(ImageSnapWidth(image, 9, &out), ::testing::ExitedWithCode(314 & 0xFF),
                "ImageSnapWidthTile9: Invalid control points!");
    EXPECT_EXIT(ImageIsTransparent(image, 1, 1, 9, 9), ::testing::ExitedWithCode(314 & 0xFF),
                "ImageTile9IsTransparent: Invalid control points!");
    // Y1 = 1 and Y2 = 2 still leave a middle row; setting Y2 to 1 removes it, so snapping the
    // height ends the program too.
    image->Y2 = 1;
    EXPECT_EXIT(ImageSnapHeight(image, 9, &out), ::testing::ExitedWithCode(314 & 0xFF),
                "ImageSnapHeightTile9: Invalid control points!");
}

// ---- transparency ----

TEST_F(ImageResTest, TransparentWhereTheKeyShowsOrOutside)
{
    // Each depth is tried with compressed and with uncompressed storage. Points from (-1, -1) to
    // (3, 2) include a ring outside the 3 x 2 picture, all t; inside, the k cells at (2, 0) and
    // (0, 1) are t and the tones are -.
    struct {
        int depth;
        const char *props;
    } cases[] = {{2, "{ }"}, {2, "{ Uncompress = 1; }"}, {1, "{ }"}, {1, "{ Uncompress = 1; }"}};
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.depth) + c.props);
        if (c.depth == 1)
            ToneScreen();
        else
            Screen(2);
        std::string name = "key" + std::to_string(n++) + ".pcx";
        Put(name, TonePcx({"RGk", "kBW"}));
        Put(name + ".p", std::string(c.props));
        Image *image = Load(name.c_str());
        std::string seen;
        for (int y = -1; y <= 2; y++)
            for (int x = -1; x <= 3; x++)
                seen += ImageIsTransparent(image, x, y, -1, -1) ? 't' : '-';
        EXPECT_EQ(seen, "ttttt"
                        "t--tt"
                        "tt--t"
                        "ttttt");
    }
    // A palette without the key colour: nothing inside is transparent.
    Screen(2);
    // Nothing inside this picture is keyed, yet (2, 0), just beyond its two-pixel width, still
    // counts as transparent.
    Put("solid.pcx", Pcx({{0, 1}, {1, 0}}, {0x102030, 0xFF00FE}));
    Image *solid = Load("solid.pcx");
    EXPECT_FALSE(solid->imSurface->vsFlags & VS_CHROMAKEY);
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 2; x++)
            EXPECT_EQ(ImageIsTransparent(solid, x, y, -1, -1), 0);
    EXPECT_EQ(ImageIsTransparent(solid, 2, 0, -1, -1), 1);
}

// Drawn at 9 x 5, a point maps back through the bands: column 3 is the second middle column,
// picture column 1, and row 2 is a middle row, picture row 1, where the k sits. SkipMiddle makes
// only middle cells transparent, as (2, 2) shows.
TEST_F(ImageResTest, FrameTransparencyFoldsThePointOntoThePicture)
{
    Screen(2);
    Put("tf.pcx", LetterPcx({"ABCDE", "FkHIJ", "KLMNO"}));
    Put("tf.pcx.p", std::string("{ Type = TILE9; ") + FRAME_POINTS + " }");
    Put("ts.pcx", LetterPcx({"ABCDE", "FkHIJ", "KLMNO"}));
    Put("ts.pcx.p", std::string("{ Type = TILE9; SkipMiddle = 1; ") + FRAME_POINTS + " }");
    Image *frame = Load("tf.pcx"), *skip = Load("ts.pcx");
    // Drawn 9 x 5: three middle columns, three middle rows.
    struct {
        int x, y, frame, skip;
    } cases[] = {
        {0, 0, 0, 0},    // A
        {2, 2, 0, 1},    // a middle cell: H, or the centre left out
        {2, 1, 0, 0},    // the top edge of the centre area is not inside it
        {3, 2, 1, 1},    // the key, repeated
        {1, 3, 1, 1},
        {8, 4, 0, 0},    // O, from the right and bottom bands
        {9, 0, 0, 0},    // beyond the drawn width
        {0, 5, 0, 0},    // beyond the drawn height
        {-1, 0, 1, 1},   // left of the picture
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(ImageIsTransparent(frame, c.x, c.y, 9, 5), c.frame);
        EXPECT_EQ(ImageIsTransparent(skip, c.x, c.y, 9, 5), c.skip);
    }
}

// ---- masks ----

TEST_F(ImageResTest, CollisionMasks)
{
    // Mask bits are set where the mask picture is not k, row by row, with each row padded to whole
    // bytes. Row 0's first ten cells AkAkAAkkAA give 1010110011, the bytes 0xAC and 0xC0; row 1 is
    // k across those ten, giving two zero bytes. The mask picture's third row and last two columns
    // are dropped.
    Screen(2);
    // A mask picture wider and taller than its image is cut to the image.
    Put("maskpic.pcx", LetterPcx({"AkAkAAkkAAAA", "kkkkkkkkkkAA", "AAAAAAAAAAAA"}));
    Put("m.pcx", LetterPcx({"ABCDEFGHIJ", "ABCDEFGHIJ"}));
    Put("m.pcx.p", std::string("{ CollisionMaskType = FILE; CollisionMaskFilename = \"maskpic.pcx\"; }"));
    Image *image = Load("m.pcx");
    VideoSurface *mask = image->imMaskSurface;
    ASSERT_NE(mask, nullptr);
    EXPECT_STREQ(mask->vsName, "m.pcx.CollisionMask");
    EXPECT_EQ(mask->vsFlags, (uint32_t)VS_BITMASK);
    ASSERT_EQ(mask->vsDataSize, 4);
    EXPECT_EQ(Bytes(mask->vsData, mask->vsData + 4), Bytes({0xAC, 0xC0, 0x00, 0x00}));

    // A three-pixel row fits in one byte, which stays 0 here.
    Put("t.pcx", LetterPcx({"AkA"}));
    Put("t.pcx.p", std::string("{ CollisionMaskType = TRANSPARENCY; }"));
    VideoSurface *clear = Load("t.pcx")->imMaskSurface;
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(clear->vsDataSize, 1);
    EXPECT_EQ(clear->vsData[0], 0);

    // Masks are refused on TILE9 pictures, and a mask file that does not exist ends the program.
    struct {
        const char *props, *message;
    } fatal[] = {
        {"{ Type = TILE9; X1 = 1; X2 = 2; Y1 = 0; Y2 = 1; CollisionMaskType = TRANSPARENCY; }",
         "ImageLoaded: Collision masks can only be used with IMAGE_SINGLE for now."},
        {"{ CollisionMaskType = FILE; CollisionMaskFilename = \"gone.pcx\"; }",
         "ImageLoaded: The mask file 'gone.pcx' does not appear to exist... goodbye cruel world."},
    };
    int n = 0;
    for (const auto &c : fatal) {
        std::string name = "f" + std::to_string(n++) + ".pcx";
        Put(name, LetterPcx({"AB"}));
        Put(name + ".p", std::string(c.props));
        EXPECT_EXIT(Load(name.c_str()), ::testing::ExitedWithCode(314 & 0xFF), c.message);
    }
}

// ---- proxies ----

TEST_F(ImageResTest, ProxyDrawsItsRectangleOfAnotherImage)
{
    // OffsetX and OffsetY set where the rectangle starts in sheet.pcx, (1, 1) on F. Width 2 takes
    // FG, and height 5 is cut to the one row left below row 1. Drawn at (2, 3), FG lands on row 3,
    // the second row of the window taken from (1, 2).
    VideoSurface *primary = Cleared(2, 'P');
    Put("sheet.pcx", LetterPcx({"ABCD", "EFGH"}));
    Put("p.p", std::string("{ ImageID = \"sheet.pcx\"; OffsetX = 1; OffsetY = 1; }"));
    Res *proxy = ResCreateWithPropFileByTypeID(ImageProxyType(), 0, "p", "p.p");
    ResPropSetInt(proxy, "Width", 2, 0);
    ResPropSetInt(proxy, "Height", 5, 0);   // more than the picture has
    ResCallDraw(proxy, 2, 3, -1, -1);
    EXPECT_EQ(Window(primary, 1, 2, 5, 3), Rows({"PPPPP", "PFGPP", "PPPPP"}));

    // No image, or a resource without pixels: nothing drawn.
    Cleared(2, 'P');
    // A new proxy's ImageID is -1 and draws nothing; pointing it at the first proxy, a resource
    // with no pixels of its own, also draws nothing, so every 16-wide row stays P.
    Res *none = ResCreateWithPropFileByTypeID(ImageProxyType(), 0, "none", nullptr);
    EXPECT_EQ(((ImageProxy *)none)->ImageID, -1);
    ResCallDraw(none, 0, 0, -1, -1);
    ResPropSetResID(none, "ImageID", proxy->rID, 0);
    ResCallDraw(none, 0, 0, -1, -1);
    for (const std::string &row : Letters(primary))
        EXPECT_EQ(row, std::string(16, 'P'));
}

// ---- lifetime ----

TEST_F(ImageResTest, SurfacesLiveInThePoolUntilAReleaseFreesThem)
{
    // Uncompressed at 16 bits, the 50 x 40 picture needs 50 x 40 x 2 = 4000 bytes of pixels, which
    // must lie inside the current pool between rpBase and rpTop. The release back to the mark
    // restores the pool's use exactly, and the resource can no longer be found by name.
    Screen(2);
    Put("big.pcx", LetterPcx(Rows(40, std::string(50, 'A'))));
    Put("big.pcx.p", std::string("{ Uncompress = 1; }"));
    const int before = ResPoolUsed();
    ResMark("level");
    Image *image = Load("big.pcx");
    const ResPool *pool = ResPoolCurrent();
    const char *data = (const char *)image->imSurface->vsData;
    EXPECT_GE(data, pool->rpBase);
    EXPECT_LT(data + 50 * 40 * 2, pool->rpTop + 1);
    EXPECT_GE(ResPoolUsed() - before, 50 * 40 * 2);
    ResRelease("level");
    EXPECT_EQ(ResPoolUsed(), before);
    EXPECT_EQ(ResAlloc("big.pcx", RES_LOAD_FIND_ONLY), nullptr);
    EXPECT_EQ(Load("big.pcx")->Width, 50);   // and it loads again
}

// With RES_LOAD_QUIET a missing picture gives null; without it the program ends, with a message
// naming the cache file gone.im1 for a two-byte screen. An empty name also ends the program.
TEST_F(ImageResTest, MissingAndNamelessPictures)
{
    Screen(2);
    EXPECT_EQ(ResAlloc("gone.pcx", RES_LOAD_QUIET), nullptr);
    EXPECT_EXIT(ResAlloc("gone.pcx", 0), ::testing::ExitedWithCode(314 & 0xFF),
                "ImageRead: gone.im1 - XFile error");
    EXPECT_EXIT(ImageAllocProc("", 0, 0), ::testing::ExitedWithCode(314 & 0xFF),
                "ImageAllocProc: Images must have a name!");
}

}  // namespace
