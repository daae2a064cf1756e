// Picture files on small generated files: PCX in its three kinds and as a
// mask, BMP 24-bit and RLE8, JPEG in colour and grey on both screen depths,
// damaged files read within their bounds, and the cache files with their
// exact bytes, their reuse, their rebuilding and unwritable directories.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <setjmp.h>
#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's runtime: bytes the program holds allocated now.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <filesystem>
#include <fstream>

#include "fs/xdir.h"
#include "fs/xfile.h"
#include "fs/xzip.h"
#include "image_fixture.h"

namespace {

class ImageFileTest : public ImageFilesTest {
protected:
    // Moves a file's modification time by the given seconds.
    static void Age(const std::string &name, int seconds)
    {
        struct stat st;
        ASSERT_EQ(stat(name.c_str(), &st), 0);
        struct utimbuf t = {st.st_atime + seconds, st.st_mtime + seconds};
        ASSERT_EQ(utime(name.c_str(), &t), 0);
    }

    Image Read(const char *name)
    {
        Image image = {};
        ImageRead(&image, name);
        return image;
    }

    // Reads a picture, compresses it as a finished picture and caches it.
    Image ReadAndCache(const char *name)
    {
        Image image = Read(name);
        VideoRLECompress(image.imSurface);
        ImageCacheUpdate(&image, name);
        return image;
    }

    static std::vector<uint32_t> Pixels(const VideoSurface *s)
    {
        std::vector<uint32_t> v;
        for (int y = 0; y < s->vsHeight; y++)
            for (int x = 0; x < s->vsWidth; x++)
                v.push_back(Pixel(s, x, y));
        return v;
    }

    // A palette with the given 0xRRGGBB entries first, the rest black.
    static Bytes Palette(const std::vector<uint32_t> &colors)
    {
        Bytes p(768, 0);
        for (size_t i = 0; i < colors.size(); i++) {
            p[i * 3] = (uint8_t)(colors[i] >> 16);
            p[i * 3 + 1] = (uint8_t)(colors[i] >> 8);
            p[i * 3 + 2] = (uint8_t)colors[i];
        }
        return p;
    }

    static uint32_t Entry(const uint8_t *palette, int i)
    {
        return (uint32_t)palette[i * 3] << 16 | (uint32_t)palette[i * 3 + 1] << 8 | palette[i * 3 + 2];
    }

    // "AAAAB": four of index 1 and one of index 2, with its palette.
    static Bytes KnownPcx()
    {
        return PcxFile(8, 1, 5, 1, 6, {{1, 1, 1, 1, 2, 0}},
                       Palette({0, 0x102030, 0xF8F8F8, 0xFF00FF}));
    }

};

// The first n bytes.
Bytes Cut(Bytes bytes, size_t n)
{
    bytes.resize(n);
    return bytes;
}

// ---- PCX ----

TEST_F(ImageFileTest, PcxEightBitWithPalette)
{
    Screen(2);
    // 3 pixels in 4 bytes a line; 200 needs the count byte.
    Put("pics/a.pcx", PcxFile(8, 1, 3, 2, 4, {{1, 1, 1, 0}, {2, 200, 3, 0}},
                              Palette({0, 0x0A14F8, 0xF70000})));
    Image image = Read("pics/a.pcx");
    VideoSurface *s = image.imSurface;
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(image.Width, 3);
    EXPECT_EQ(image.Height, 2);
    EXPECT_EQ(s->vsFlags, (uint32_t)(VS_TEMPORARY | VS_PALETTED));
    EXPECT_EQ(Pixels(s), std::vector<uint32_t>({1, 1, 1, 2, 200, 3}));
    EXPECT_EQ(Entry(s->vsPalette, 1), 0x0A14FFu);   // 248 reads as 255
    EXPECT_EQ(Entry(s->vsPalette, 2), 0xF70000u);
    EXPECT_EQ(s->vsPalette16[1], VideoColorToPixel(0x0A14FF));
    VideoFree(s);
}

TEST_F(ImageFileTest, PcxMonochromeAndSixteenColours)
{
    Screen(2);
    // Monochrome: 0 is the key colour, 1 white.
    Put("mono.pcx", PcxFile(1, 1, 10, 1, 2, {{0xA0, 0xC0}}));
    Image mono = Read("mono.pcx");
    EXPECT_EQ(Pixels(mono.imSurface), std::vector<uint32_t>({1, 0, 1, 0, 0, 0, 0, 0, 1, 1}));
    VideoPalettedTo16Bit(mono.imSurface);
    EXPECT_TRUE(mono.imSurface->vsFlags & VS_CHROMAKEY);
    EXPECT_EQ(Pixel(mono.imSurface, 1, 0), 0xF81Fu);
    EXPECT_EQ(Pixel(mono.imSurface, 0, 0), 0xFFFFu);

    // Four planes: bit 7 - k of plane i's byte is bit i of pixel k.
    Bytes header16(48, 0);
    header16[7 * 3] = 1, header16[7 * 3 + 1] = 2, header16[7 * 3 + 2] = 250;
    Put("planar.pcx", PcxFile(1, 4, 8, 1, 1, {{0xF0, 0xCC, 0xAA, 0x01}}, {}, header16));
    Image planar = Read("planar.pcx");
    EXPECT_EQ(Pixels(planar.imSurface), std::vector<uint32_t>({7, 3, 5, 1, 6, 2, 4, 8}));
    EXPECT_EQ(Entry(planar.imSurface->vsPalette, 7), 0x0102FFu);
    VideoFree(planar.imSurface);
}

TEST_F(ImageFileTest, PcxMaskIsCutToItsImage)
{
    Screen(2);
    Put("mask.pcx", PcxFile(8, 1, 10, 2, 10, {{1, 9, 1, 9, 1, 1, 9, 9, 1, 1}, Bytes(10, 1)},
                            Palette({0, 0x102030, 0, 0, 0, 0, 0, 0, 0, 0xFF00FF})));
    VideoSurface *mask = VideoCreate("mask", nullptr, 6, 1, VS_BITMASK, 0);
    XFile *file = nullptr;
    ASSERT_EQ(XFileOpen(&file, "mask.pcx", XFILE_FLAG_READ), XFILE_STATUS_OK);
    ImageQuery query;
    ASSERT_EQ(ImagePCXQuery(file, "mask.pcx", &query), 1);
    ImagePCXRead(file, "mask.pcx", mask);
    XFileClose(&file);
    // Set where the pixel is not the key colour; the picture's wider and
    // taller part is dropped.
    EXPECT_EQ(mask->vsData[0], 0xACu);
    EXPECT_EQ(mask->vsDataSize, 1);
}

TEST_F(ImageFileTest, DamagedPcxIsReadWithinItsBounds)
{
    Screen(2);
    Bytes palette = Palette({0, 0x102030});
    // A run past the last scanline stops there, with the bytes after it.
    Bytes longRun = PcxFile(8, 1, 4, 2, 4, {}, palette);
    longRun.insert(longRun.begin() + 128, {0xC7, 5, 0xC3, 6, 7});
    Put("run.pcx", longRun);
    EXPECT_EQ(Pixels(Read("run.pcx").imSurface), std::vector<uint32_t>({5, 5, 5, 5, 5, 5, 5, 6}));

    // Coded data that ends early leaves the rest of the picture 0.
    Put("short.pcx", PcxFile(8, 1, 4, 3, 4, {{7, 7, 7, 7}}, palette));
    EXPECT_EQ(Pixels(Read("short.pcx").imSurface),
              std::vector<uint32_t>({7, 7, 7, 7, 0, 0, 0, 0, 0, 0, 0, 0}));

    struct {
        const char *name;
        Bytes bytes;
        const char *message;
    } refused[] = {
        {"thin.pcx", PcxFile(8, 1, 9, 1, 4, {Bytes(4, 1)}, palette),
         "ImagePCXQuery: thin.pcx - damaged header \\(9x1, 4 bytes per line\\)"},
        {"nopal.pcx", Cut(PcxFile(8, 1, 2, 1, 2, {{1, 1}}, palette), 130),
         "ImagePCXQuery: nopal.pcx - Unable to locate palette seperator"},
        {"stub.pcx", Bytes(100, 1), "ImagePCXQuery: stub.pcx - file too short for its header"},
        {"deep.pcx", PcxFile(4, 1, 2, 1, 1, {{1}}), "Unsupported pcx format: Bitcount=4, NPlanes=1"},
    };
    for (const auto &c : refused) {
        Put(c.name, c.bytes);
        EXPECT_EXIT(Read(c.name), ::testing::ExitedWithCode(314 & 0xFF), c.message);
        EXPECT_EXIT(Read(c.name), ::testing::ExitedWithCode(314 & 0xFF),
                    std::string("ImageRead: ") + c.name + " - unsupported image format");
    }
}

// ---- BMP ----

TEST_F(ImageFileTest, Bmp24BitRowsArePaddedAndConverted)
{
    Screen(2);
    Put("c.bmp", Bmp24({{0xFF0000, 0x00FF00, 0xFF00FF}, {0x0000FF, 0x808080, 0xFFFFFF}}));
    EXPECT_EQ(std::filesystem::file_size("c.bmp"), 54u + 2 * 12);
    Image image = Read("c.bmp");
    EXPECT_TRUE(image.imSurface->vsFlags & VS_CHROMAKEY);
    EXPECT_EQ(image.imSurface->vsBytesPerPixel, 2);
    EXPECT_EQ(Pixels(image.imSurface),
              std::vector<uint32_t>({0xF800, 0x07E0, 0xF81F, 0x001F, 0x7BEF, 0xFFFF}));
    // Four pixels make 12 bytes a row: no padding.
    Put("d.bmp", Bmp24({{1, 2, 3, 4}}));
    EXPECT_EQ(std::filesystem::file_size("d.bmp"), 54u + 12);
    EXPECT_EQ(Read("d.bmp").Width, 4);
}

TEST_F(ImageFileTest, Bmp24BitOnAnEightBitScreenIsDithered)
{
    Screen(1);
    LogChannelSwitch("warning", 1);
    uint32_t blend = 0;   // halfway between two test colours, channel by channel
    for (int shift : {16, 8, 0})
        blend |= ((((Color(3) >> shift) & 0xFF) + ((Color(4) >> shift) & 0xFF)) / 2) << shift;
    Put("e.bmp", Bmp24({{Color(3), Color(3), 0xFF00FF, 0xFF00FF}, {Color(3), Color(3), 0xFF00FF, 0xFF00FF},
                        {blend, blend, blend, blend}, {blend, blend, blend, blend}}));
    Image image = Read("e.bmp");
    VideoSurface *s = image.imSurface;
    EXPECT_NE(LogFile("warning.log").find(
                  "ImageBMPQuery: e.bmp - Its inadvisable to load 24 bit formats in an 8bit gfx modes"),
              std::string::npos);
    EXPECT_EQ(s->vsBytesPerPixel, 1);
    EXPECT_TRUE(s->vsFlags & VS_CHROMAKEY);
    EXPECT_EQ(Entry(s->vsPalette, 3), Color(3));   // the screen palette
    // A palette colour is its own index everywhere, the key colour the key index.
    EXPECT_EQ(Pixels(s).size(), 16u);
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 4; x++)
            EXPECT_EQ(Pixel(s, x, y), x < 2 ? 3u : 9u);
    // The blend alternates its two neighbours within each 2 x 2 cell.
    uint8_t cell[4];
    ImageDitherCell((blend >> 16) & 0xFF, (blend >> 8) & 0xFF, blend & 0xFF, 0, cell);
    EXPECT_TRUE((cell[0] == 3 && cell[1] == 4) || (cell[0] == 4 && cell[1] == 3));
    EXPECT_EQ(cell[3], cell[0]);
    EXPECT_EQ(cell[2], cell[1]);
    for (int y = 2; y < 4; y++)
        for (int x = 0; x < 4; x++)
            EXPECT_EQ(Pixel(s, x, y), cell[(y & 1) * 2 + (x & 1)]);
    LogChannelSwitch("warning", 0);
}

TEST_F(ImageFileTest, BmpRle8FromTheBottomRowUp)
{
    Screen(2);
    LogChannelSwitch("debug", 1);
    std::vector<uint32_t> palette = {0x000000, 0x112233, 0x445566};
    Bytes code = {
        0x04, 0x01, 0x00, 0x00,                     // bottom row, end of line
        0x00, 0x03, 0x02, 0x01, 0x02, 0x07,         // literal of 3, padding byte not zero
        0x01, 0x01,                                 // one more pixel fills the row: no marker
        0x02, 0x02, 0x00, 0x00,                     // top row: two pixels, early end of line
        0x00, 0x01,                                 // end of bitmap
    };
    Put("r.bmp", BmpRle8(4, 3, palette, code));
    Image image = Read("r.bmp");
    VideoSurface *s = image.imSurface;
    EXPECT_EQ(s->vsFlags, (uint32_t)(VS_TEMPORARY | VS_PALETTED | VS_CHROMAKEY));
    EXPECT_EQ(Pixels(s), std::vector<uint32_t>({2, 2, 0, 0, 2, 1, 2, 1, 1, 1, 1, 1}));
    EXPECT_EQ(Entry(s->vsPalette, 2), 0x445566u);
    EXPECT_EQ(s->vsPalette16[1], VideoColorToPixel(0x112233));
    std::string errors = ErrorLog();
    const std::string eoln = "ImageBMPRead: EOLN marker not at end of line, corrupt file or something";
    ASSERT_NE(errors.find(eoln), std::string::npos);
    EXPECT_EQ(errors.find(eoln, errors.find(eoln) + 1), std::string::npos);   // only the top row's
    EXPECT_NE(LogFile("debug.log").find(
                  "ImageBMPRead: Single pixel grouping has non-zero alignment byte"),
              std::string::npos);
    EXPECT_EQ(errors.find("too much pixel data"), std::string::npos);
    LogChannelSwitch("debug", 0);

    // Bytes after the last row are reported.
    Bytes extra = code;
    extra.insert(extra.end(), {9, 9, 9});
    Put("x.bmp", BmpRle8(4, 3, palette, extra));
    Read("x.bmp");
    EXPECT_NE(ErrorLog().find("ImageBMPRead: Error too much pixel data (5 bytes left unread)"),
              std::string::npos);
}

// Runs, literals and deltas on pictures of 4 pixels a row; the pixels are
// listed top row first, rows are coded bottom row first.
TEST_F(ImageFileTest, BmpRle8RowsWithAndWithoutMarkersAndDeltas)
{
    Screen(2);
    std::vector<uint32_t> palette = {0x000000, 0x112233, 0x445566, 0x778899};
    struct {
        const char *what;
        int height;
        Bytes code;
        std::vector<uint32_t> pixels;
    } cases[] = {
        {"a marker after every row", 2, {4, 1, 0, 0, 4, 2, 0, 0, 0, 1}, {2, 2, 2, 2, 1, 1, 1, 1}},
        {"no markers", 2, {4, 1, 4, 2, 0, 1}, {2, 2, 2, 2, 1, 1, 1, 1}},
        {"no markers, no end of bitmap", 3, {4, 1, 2, 2, 2, 3, 4, 1}, {1, 1, 1, 1, 2, 2, 3, 3, 1, 1, 1, 1}},
        {"markers on some rows", 3, {4, 1, 4, 2, 0, 0, 4, 3, 0, 0}, {3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1}},
        {"a run across a row end", 2, {6, 1, 2, 2}, {1, 1, 2, 2, 1, 1, 1, 1}},
        {"a literal across a row end", 2, {0, 6, 1, 2, 3, 1, 2, 3, 2, 2}, {2, 3, 2, 2, 1, 2, 3, 1}},
        {"a delta right and up", 3, {1, 1, 0, 2, 2, 1, 1, 2, 0, 0, 0, 1},
         {0, 0, 0, 0, 0, 0, 0, 2, 1, 0, 0, 0}},
        {"a delta from a full row", 2, {4, 1, 0, 2, 1, 0, 1, 3}, {0, 3, 0, 0, 1, 1, 1, 1}},
        {"a delta along the row", 1, {1, 1, 0, 2, 2, 0, 1, 2}, {1, 0, 0, 2}},
        // Damaged: nothing lands outside the picture.
        {"a run past the top row", 1, {9, 1, 3, 2}, {1, 1, 1, 1}},
        {"a delta past the right edge", 2, {0, 2, 9, 0, 2, 3}, {3, 3, 0, 0, 0, 0, 0, 0}},
        {"a delta past the top row", 2, {1, 1, 0, 2, 0, 7, 3, 3}, {0, 0, 0, 0, 1, 0, 0, 0}},
        {"a delta cut short", 1, {1, 1, 0, 2, 1}, {1, 0, 0, 0}},
        {"a literal past the end of the file", 1, {0, 4, 1, 2}, {1, 2, 0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Put("c.bmp", BmpRle8(4, c.height, palette, c.code));
        Image image = Read("c.bmp");
        EXPECT_EQ(Pixels(image.imSurface), c.pixels);
        VideoFree(image.imSurface);
    }
    // A full row followed by a marker is a whole row, not an early end.
    EXPECT_EQ(ErrorLog().find("EOLN marker"), std::string::npos);
}

TEST_F(ImageFileTest, BmpHeadersThatDoNotFitAreRefused)
{
    Screen(2);
    Bytes bigPalette = BmpRle8(2, 1, std::vector<uint32_t>(300, 0), {0, 0});
    Bytes shortRows = Bmp24({{1, 2, 3}, {4, 5, 6}});
    shortRows.resize(shortRows.size() - 4);
    Bytes wide = Bmp24({{1}});
    PutLE32(wide, 18, 1 << 20);
    PutLE32(wide, 22, 1 << 20);
    Bytes eightBitPlain = BmpHeaders(2, 1, 8, 0, 0);
    struct {
        const char *name;
        Bytes bytes;
        const char *message;
    } refused[] = {
        {"pal.bmp", bigPalette, "ImageBMPQuery: pal.bmp - damaged file"},
        {"rows.bmp", shortRows, "ImageBMPQuery: rows.bmp - damaged file"},
        {"wide.bmp", wide, "ImageBMPQuery: wide.bmp - damaged file"},
        {"plain8.bmp", eightBitPlain, "ImageBMPQuery: plain8.bmp - Bitcount == 8 and non RLE format"},
    };
    for (const auto &c : refused) {
        Put(c.name, c.bytes);
        EXPECT_EXIT(Read(c.name), ::testing::ExitedWithCode(314 & 0xFF), c.message);
    }
}

// ---- JPEG ----

// True when two 5-6-5 pixels differ by at most one step in each channel.
bool Near565(uint32_t a, uint32_t b)
{
    auto close = [](int x, int y) { return x - y <= 1 && y - x <= 1; };
    return close(a >> 11, b >> 11) && close((a >> 5) & 63, (b >> 5) & 63) && close(a & 31, b & 31);
}

TEST_F(ImageFileTest, JpegColourAndGreyOnBothScreens)
{
    Screen(2);
    Put("c.jpg", JpegFile(16, 8, 0x3060C0, false));
    Image colour = Read("c.jpg");
    EXPECT_EQ(colour.Width, 16);
    EXPECT_EQ(colour.Height, 8);
    EXPECT_TRUE(colour.imRes.rFlags & IMAGE_RES_NO_CACHE);
    EXPECT_FALSE(colour.imSurface->vsFlags & VS_CHROMAKEY);
    for (uint32_t p : Pixels(colour.imSurface))
        ASSERT_TRUE(Near565(p, VideoColorToPixel(0x3060C0))) << std::hex << p;

    Put("g.jpg", JpegFile(8, 8, 0x808080, true));
    for (uint32_t p : Pixels(Read("g.jpg").imSurface))
        ASSERT_TRUE(Near565(p, 0x7BEF)) << std::hex << p;

    // An 8-bit screen gets screen palette indexes: the colour's own entry,
    // with the odd neighbour where the dither carries the decoder's rounding.
    Screen(1);
    Put("p.jpg", JpegFile(16, 16, Color(5), false));
    int own = 0;
    for (uint32_t p : Pixels(Read("p.jpg").imSurface)) {
        ASSERT_TRUE(p >= 4 && p <= 6) << p;
        own += p == 5;
    }
    EXPECT_GE(own, 240);
    Put("q.jpg", JpegFile(8, 8, 0x808080, true));
    EXPECT_EQ(Read("q.jpg").imSurface->vsBytesPerPixel, 1);
}

TEST_F(ImageFileTest, CorruptJpegTakesTheFatalPathWithTheReason)
{
    Screen(2);
    Put("cut.jpg", Cut(JpegFile(16, 16, 0x3060C0, false), 20));
    EXPECT_EXIT(Read("cut.jpg"), ::testing::ExitedWithCode(314 & 0xFF), "ImageJPGRead: cut.jpg - .+");
    Put("junk.jpg", Bytes(64, 0x55));
    EXPECT_EXIT(Read("junk.jpg"), ::testing::ExitedWithCode(314 & 0xFF), "ImageJPGRead: junk.jpg - Not a JPEG file");
    Put("empty.jpg", Bytes());
    EXPECT_EXIT(Read("empty.jpg"), ::testing::ExitedWithCode(314 & 0xFF),
                "ImageJPGRead: empty.jpg - .+");
}

// A fatal exit that does not end the process (the fuzz targets jump back to
// their entry) leaves nothing of the decoder behind: its pools go before the
// exit. Fifty failed reads keep less than one decoder's memory.
TEST_F(ImageFileTest, CorruptJpegFreesItsDecoderBeforeTheFatalExit)
{
#if defined(__SANITIZE_ADDRESS__)
    Screen(2);
    Put("junk.jpg", Bytes(64, 0x55));
    static jmp_buf jump;
    SystemHooks saved, hooks;
    SystemGetHooks(&saved);
    hooks = saved;
    hooks.exitTrap = [](int) { longjmp(jump, 1); };
    XFile *file = nullptr;
    ASSERT_EQ(XFileOpen(&file, "junk.jpg", XFILE_FLAG_READ), XFILE_STATUS_OK);
    if (!file->xfImage)
        ASSERT_EQ(XFileLoadImage(&file), XFILE_STATUS_OK);
    auto failedQuery = [&]() {
        SystemSetHooks(&hooks);
        ImageQuery query;
        if (setjmp(jump) == 0) {
            ImageJPGQuery(file, "junk.jpg", &query);
            ADD_FAILURE() << "a junk JPEG was read";
        }
        SystemSetHooks(&saved);
    };
    failedQuery();   // anything made once, on the first failure
    size_t before = __sanitizer_get_current_allocated_bytes();
    for (int i = 0; i < 50; i++)
        failedQuery();
    size_t after = __sanitizer_get_current_allocated_bytes();
    XFileClose(&file);
    EXPECT_LT(after - before, 4096u) << "kept " << after - before << " bytes";
#else
    GTEST_SKIP() << "needs the address sanitizer's allocation figures";
#endif
}

// ---- cache files ----

TEST_F(ImageFileTest, CacheFileBytesAndReuseOnSixteenBits)
{
    Screen(2);
    Put("pics/known.pcx", KnownPcx());
    Image image = ReadAndCache("pics/known.pcx");

    Bytes expected = {6, 0, 0, 0, 5, 0, 1, 0, 4, 0, 0, 0, 1, 7, 2,   // header: format 0, 4 bytes, keyed
                      4, 1, 0x81, 2,                                  // "4A (B)"
                      12};
    Bytes palette = Palette({0, 0x102030, 0xFFFFFF, 0xFF00FF});       // 248 read as 255
    expected.insert(expected.end(), palette.begin(), palette.end());
    EXPECT_EQ(LogFile("pics/known.im1"), AsString(expected));
    EXPECT_NE(LogFile("boot.log").find("ImageIM1Write: Writing pics/known.im1\n"), std::string::npos);

    struct stat st;
    ASSERT_EQ(stat("pics/known.pcx", &st), 0);
    EXPECT_EQ(LogFile("pics/dirlist.txt"),
              "known.pcx|" + std::to_string(st.st_mtime) + "|" + std::to_string(st.st_size) + "\n");

    // The next read takes the cache file and never writes it back.
    Image cached = Read("pics/known.pcx");
    EXPECT_TRUE(cached.imRes.rFlags & IMAGE_RES_NO_CACHE);
    EXPECT_EQ(cached.imSurface->vsFlags, (uint32_t)(VS_RLE | VS_CHROMAKEY));
    EXPECT_EQ(cached.imSurface->vsDataSize, 4);
    EXPECT_EQ(memcmp(cached.imSurface->vsData, image.imSurface->vsData, 4), 0);
    EXPECT_EQ(cached.imSurface->vsPalette16[2], 0xFFFFu);
    EXPECT_EQ(ImageIM1Write("pics/again.im1", &cached), 0);
    EXPECT_NE(ErrorLog().find("ImageIM1Write: Trying to write image data that derived from an IM1 file"),
              std::string::npos);

    // Uncompressed 16-bit pictures are not cached.
    Put("plain.pcx", KnownPcx());
    Image plain = Read("plain.pcx");
    VideoPalettedTo16Bit(plain.imSurface);
    EXPECT_EQ(ImageIM1Write("plain.im1", &plain), 0);
    EXPECT_FALSE(std::filesystem::exists("plain.im1"));
}

TEST_F(ImageFileTest, CacheFileOfAnEightBitScreenHoldsRawRows)
{
    Screen(1);
    Put("known.pcx", KnownPcx());
    Image image = Read("known.pcx");
    VideoPalettedToIndexed(image.imSurface);
    ImageCacheUpdate(&image, "known.pcx");
    std::string bytes = LogFile("known.im2");
    ASSERT_EQ(bytes.size(), 15u + 5 + 1 + 768);
    EXPECT_EQ(bytes.substr(0, 20), AsString({6, 0, 1, 0, 5, 0, 1, 0, 5, 0, 0, 0, 0, 7, 1, 1, 1, 1, 1, 2}));
    EXPECT_TRUE(std::filesystem::exists("dirlist.txt"));

    Image cached = Read("known.pcx");
    EXPECT_TRUE(cached.imRes.rFlags & IMAGE_RES_NO_CACHE);
    EXPECT_EQ(Pixels(cached.imSurface), std::vector<uint32_t>({1, 1, 1, 1, 2}));
}

TEST_F(ImageFileTest, StaleOrDamagedCacheFilesAreRebuiltFromTheSource)
{
    Screen(2);
    LogChannelSwitch("debug", 1);
    Put("known.pcx", KnownPcx());
    ReadAndCache("known.pcx");
    const std::string good = LogFile("known.im1");
    ASSERT_EQ(good.size(), 15u + 4 + 1 + 768);

    auto with = [&](size_t at, std::initializer_list<uint8_t> bytes) {
        std::string s = good;
        for (uint8_t b : bytes)
            s[at++] = (char)b;
        return s;
    };
    struct {
        const char *what;
        std::string cache;
        int age;   // seconds the cache file is moved in time
        const char *log;
    } cases[] = {
        {"older than its source", good, -100, nullptr},
        {"made for 8-bit screens", with(14, {1}), 0, "ImageIM1Query: Regenerating known.im1 (bytesPerPixel changed)"},
        {"of an older version", with(0, {5}), 0, "ImageIM1Query: Regenerating known.im1 (version changed)"},
        {"without its separator", with(15 + 4, {0}), 0,
         "ImageIM1Query: palette separator missing from known.im1 - file corrupt?!?"},
        {"with a data size past the file", with(8, {0xFF, 0xFF}), 0,
         "ImageIM1Query: Regenerating known.im1 (file damaged)"},
        {"with packets that overrun the row", with(15, {6}), 0,
         "ImageIM1Query: Regenerating known.im1 (file damaged)"},
        {"cut short", good.substr(0, 100), 0, "ImageIM1Query: Regenerating known.im1 (file damaged)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream("known.im1", std::ios::binary) << c.cache;
        Age("known.im1", c.age);
        Image image = Read("known.pcx");
        EXPECT_EQ(image.imSurface->vsFlags, (uint32_t)(VS_TEMPORARY | VS_PALETTED));
        EXPECT_FALSE(image.imRes.rFlags & IMAGE_RES_NO_CACHE);
        if (c.log) {
            EXPECT_NE((LogFile("debug.log") + ErrorLog()).find(c.log), std::string::npos);
        }
        VideoFree(image.imSurface);
    }

    // A current cache file is used even without its source; ForceImageUncompress refuses it.
    std::ofstream("known.im1", std::ios::binary) << good;
    std::filesystem::remove("known.pcx");
    EXPECT_TRUE(Read("known.pcx").imSurface->vsFlags & VS_RLE);
    CVarSetInt(forceUncompress_, 1);
    EXPECT_EXIT(Read("known.pcx"), ::testing::ExitedWithCode(314 & 0xFF),
                "ImageRead: known.pcx - XFile error");
    LogChannelSwitch("debug", 0);
}

TEST_F(ImageFileTest, DirectoryListKeepsEntriesAfterBlankLines)
{
    Screen(2);
    Put("pics/known.pcx", KnownPcx());
    Put("pics/dirlist.txt", Bytes({'z', '.', 'p', 'c', 'x', '|', '1', '|', '2', '\n', '\n',
                                   'a', '.', 'p', 'c', 'x', '|', '3', '|', '4', '\n', 'b', 'a', 'd', '\n'}));
    ReadAndCache("pics/known.pcx");
    struct stat st;
    ASSERT_EQ(stat("pics/known.pcx", &st), 0);
    EXPECT_EQ(LogFile("pics/dirlist.txt"), "a.pcx|3|4\nknown.pcx|" + std::to_string(st.st_mtime) + "|" +
                                               std::to_string(st.st_size) + "\nz.pcx|1|2\n");
}

TEST_F(ImageFileTest, UnwritableCacheIsLoggedOnceAndTheRunGoesOnUncached)
{
    Screen(2);
    LogChannelSwitch("warning", 1);
    // A directory where the cache file would go cannot be written, even by root.
    std::filesystem::create_directories("one.im1");
    Put("one.pcx", KnownPcx());
    Put("two.pcx", KnownPcx());
    ReadAndCache("one.pcx");
    ReadAndCache("two.pcx");
    std::string warnings = LogFile("warning.log");
    const std::string once = "ImageIM1Write: one.im1 - XFile error ";
    size_t first = warnings.find(once);
    ASSERT_NE(first, std::string::npos) << warnings;
    EXPECT_EQ(warnings.find("XFile error", first + once.size()), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists("two.im1"));
    EXPECT_EQ(LogFile("boot.log").find("ImageIM1Write: Writing two.im1"), std::string::npos);

    // The same for the directory list.
    ImageCacheUnInit();
    std::filesystem::create_directories("pics/dirlist.txt");
    Put("pics/three.pcx", KnownPcx());
    ReadAndCache("pics/three.pcx");
    EXPECT_NE(LogFile("warning.log").find("ImageLoadedProc: Writing ghost dir pics/three.pcx - XFile error "),
              std::string::npos);
    LogChannelSwitch("warning", 0);
}

}  // namespace
