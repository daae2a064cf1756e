// Textfonts on small generated glyph sheets: cutting the sheet (bands,
// separators, a green left column, the default and new-style glyph strings,
// Latin-1 characters), measuring, fitting, wrapping, drawing in both screen
// depths and in rectangles, the refused sheets, and families.
#include <gtest/gtest.h>

#include "image_fixture.h"

namespace {

using Rows = std::vector<std::string>;
using Glyph = Rows;   // rows of '#' (ink) and '.' (the key)

// Fixture for fonts built from generated glyph sheets. Each helper writes its files into the
// resource store with Put and then loads the font by name with ResAlloc; the picture is found from
// the font's name.
class TextfontTest : public ImageResTest {
protected:
    // "a", "b", "-", " " and e acute: widths 2, 3, 1, 2 and 1, two rows high.
    static std::vector<std::vector<Glyph>> TinyBands()
    {
        // The first band holds "a" (2 wide), "b" (3 wide) and "-" (1 wide). The second holds the
        // space (2 wide, no ink) and e acute (1 wide). Every glyph is two rows high. The order
        // across the bands matches the glyph string "ab- \xE9" written by Tiny.
        return {{{"#.", "##"}, {"###", "#.#"}, {"#", "."}}, {{"..", ".."}, {"#", "#"}}};
    }

    // The sheet's glyph order only means something with a glyph string, so the ".tf.p" file
    // supplies one. Without it the 103-glyph default would be expected and the five-glyph sheet
    // would be refused.
    Textfont *Tiny(bool greenLeft = false)
    {
        Put("f/tiny.pcx", Sheet(TinyBands(), greenLeft));
        Put("f/tiny.tf.p", std::string("{ GlyphStr = \"ab- \xE9\"; }"));
        return (Textfont *)ResAlloc("f/tiny.tf", 0);
    }

    // One band of n glyphs of one pixel each.
    static Bytes Dots(int n)
    {
        // Used where only the glyph count matters. The index checks then read a glyph's position
        // in the glyph string straight off the expected value.
        return Sheet({std::vector<Glyph>((size_t)n, Glyph{"#"})});
    }

    // The ink of a window of the screen: '#' white, '.' anything else.
    static Rows Ink(const VideoSurface *s, int x, int y, int w, int h)
    {
        // Ink is compared by pixel value. An 8-bit tone screen draws white as the palette index of
        // 'W', and a 16-bit screen draws it as 0xFFFF.
        uint32_t white = s->vsBytesPerPixel == 1 ? (uint32_t)ToneIndex('W') : 0xFFFFu;
        Rows rows;
        for (int j = y; j < y + h; j++) {
            std::string row;
            for (int i = x; i < x + w; i++)
                row += Pixel(s, i, j) == white ? '#' : '.';
            rows.push_back(row);
        }
        return rows;
    }
};

// The expected x positions 0, 3 and 7 leave one column between glyphs (0 + 2 + 1 = 3, 3 + 3 + 1 =
// 7). Both bands start one row down, at rows 1 and 4. A green left column shifts every x by one.
TEST_F(TextfontTest, SheetIsCutIntoGlyphRectangles)
{
    for (bool greenLeft : {false, true}) {
        SCOPED_TRACE(greenLeft ? "green left column" : "plain");
        Screen(2);
        // The mark "font" brackets each pass, so the release at the end of the pass drops what the
        // pass allocated before the next pass loads the same names.
        ResMark("font");
        Textfont *font = Tiny(greenLeft);
        const int dx = greenLeft ? 1 : 0;
        EXPECT_EQ(font->GlyphNum, 5);
        EXPECT_EQ(font->tfHeight, 2);
        const TextfontGlyph expected[] = {
            {dx, 1, 2, 2}, {dx + 3, 1, 3, 2}, {dx + 7, 1, 1, 2}, {dx, 4, 2, 2}, {dx + 3, 4, 1, 2}};
        for (int i = 0; i < 5; i++) {
            const TextfontGlyph &g = font->tfGlyphs[i];
            EXPECT_EQ(std::vector<int>({g.tgX, g.tgY, g.tgWidth, g.tgHeight}),
                      std::vector<int>({expected[i].tgX, expected[i].tgY, expected[i].tgWidth, expected[i].tgHeight}))
                << "glyph " << i;
        }
        EXPECT_EQ(font->tfGlyphIndex[(uint8_t)'a'], 0);
        EXPECT_EQ(font->tfGlyphIndex[0xE9], 4);   // a Latin-1 character indexes as unsigned
        EXPECT_EQ(font->tfGlyphIndex[(uint8_t)'z'], -1);
        Image *picture = (Image *)ResByID(font->ImageID);
        ASSERT_NE(picture, nullptr);
        EXPECT_STREQ(picture->imRes.rName, "f/tiny.pcx");
        EXPECT_TRUE(picture->imSurface->vsFlags & VS_CONVERTED16);   // glyph sheets stay uncompressed
        ResRelease("font");
    }
}

// No ".tf.p" is written here, so the font falls back to textfontDefaultGlyphs, which expects 103
// glyphs. Index 102, the last glyph, belongs to 0xE8.
TEST_F(TextfontTest, DefaultAndNewStyleGlyphStrings)
{
    Screen(2);
    Put("f/old.pcx", Dots(103));
    Textfont *old = (Textfont *)ResAlloc("f/old.tf", 0);
    EXPECT_STREQ(old->GlyphStr, textfontDefaultGlyphs);
    EXPECT_EQ(old->tfGlyphIndex[(uint8_t)'a'], 0);
    EXPECT_EQ(old->tfGlyphIndex[(uint8_t)'"'], 87);
    EXPECT_EQ(old->tfGlyphIndex[0xE8], 102);
    EXPECT_EQ(ErrorLog(), "");

    // 147 glyphs and no glyph string: a new-style font, with two messages.
    Put("f/new.pcx", Dots(147));
    Textfont *fresh = (Textfont *)ResAlloc("f/new.tf", 0);
    EXPECT_EQ(fresh->GlyphNum, 147);
    EXPECT_STREQ(fresh->GlyphStr, textfontNewStyleGlyphs);
    EXPECT_EQ(fresh->tfGlyphIndex[(uint8_t)' '], 94);
    EXPECT_EQ(fresh->tfGlyphIndex[0xC0], 95);
    EXPECT_EQ(fresh->tfGlyphIndex[0xFD], 146);
    EXPECT_EQ(fresh->tfGlyphIndex[0xC6], -1);
    EXPECT_NE(ErrorLog().find("TextfontParse: Unexpected # of glyphs (147 instead of expected 103) in f/new.pcx\n"
                              "err: TextfontParse: But this looks like a new style font"),
              std::string::npos)
        << ErrorLog();

    // Past 256 glyphs a glyph is counted but has no place.
    Put("f/huge.pcx", Dots(257));
    // The glyph string has 256 'a' characters followed by 'b', and the sheet has 257 glyphs. Every
    // 'a' overwrites the index of the one before, ending at 255. The 'b' would be glyph 256, one
    // past the table.
    Put("f/huge.tf.p", "{ GlyphStr = 300 : \"" + std::string(256, 'a') + "b\"; }");
    Textfont *huge = (Textfont *)ResAlloc("f/huge.tf", 0);
    EXPECT_EQ(huge->tfGlyphIndex[(uint8_t)'a'], 255);   // a repeated character keeps its last glyph
    EXPECT_EQ(huge->tfGlyphIndex[(uint8_t)'b'], -1);
    EXPECT_NE(ErrorLog().find("Illegal glyph 256 - ignoring (maximum glyphs is 256)"), std::string::npos);
}

// Each case must end the process. The exit status keeps only the low byte of 314, so 314 & 0xFF =
// 58 is expected. The messages are regular expressions, so their parentheses are escaped.
TEST_F(TextfontTest, RefusedSheetsEndTheProgramWithTheReason)
{
    Screen(2);
    struct {
        const char *font;
        std::string picture;
        Bytes sheet;
        const char *glyphs;
        const char *message;
    } cases[] = {
        {"f/tall.tf", "f/tall.pcx", Sheet({{{"#"}, {"#"}}, {{"#", "#", "#"}, {"#", "#", "#"}}}), "abcd",
         "TextfontParse: glyph c / 2 has inconsistent height \\(expected 1\\) in f/tall.pcx"},
        {"f/many.tf", "f/many.pcx", Dots(4), "abc",
         "TextfontParse: Unexpected # of glyphs \\(4 instead of expected 3\\) in f/many.pcx"},
        {"f/flat.tf", "f/flat.pcx", Pcx({{1, 1, 1}}, {0xFF00FF, 0xFFFFFF}), "a",
         "TextfontParse: f/flat.pcx is too small for its glyph rows \\(3x1\\)"},
        {"f/none.tf", "", {}, nullptr, "TextfontInit: No image file found for textfont f/none.tf"},
        {"nodir/x.tf", "", {}, nullptr,
         "TextfontInit: No path nodir exists containing textfont x while loading 'nodir/x.tf'"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.font);
        // The two cases without a picture write no files at all. One then finds no image for the
        // font, and the other finds no directory "nodir".
        if (!c.picture.empty()) {
            Put(c.picture, c.sheet);
            Put(std::string(c.font) + ".p", std::string("{ GlyphStr = \"") + c.glyphs + "\"; }");
        }
        EXPECT_EXIT(ResAlloc(c.font, 0), ::testing::ExitedWithCode(314 & 0xFF), c.message);
    }
}

// ---- measuring ----

TEST_F(TextfontTest, ExtentsOfLinesAndTheCursor)
{
    // Widths add per glyph: "ab" is 2 + 3 = 5. The cursor's y is the bottom of its line: 2 on the
    // first line and 4 on the second. Its x is the width of the text before it on that line. Index
    // 9, past the end, gives the width of "b", which is 3. An empty string still measures one line
    // high.
    Screen(2);
    Textfont *font = Tiny();
    struct {
        const char *text;
        int cursor;
        int height, width, cursorX, cursorY;
    } cases[] = {
        {"ab", -1, 2, 5, 0, 0},
        {"ab\nb", -1, 4, 5, 0, 0},   // two lines: the wider one
        {"azb", -1, 2, 5, 0, 0},     // no glyph: no width
        {"\xE9\xE9", -1, 2, 2, 0, 0},
        {"", -1, 2, 0, 0, 0},
        {"ab\nb", 1, 4, 5, 2, 2},
        {"ab\nb", 2, 4, 5, 5, 2},
        {"ab\nb", 3, 4, 5, 0, 4},
        {"ab\nb", 9, 4, 5, 3, 4},    // past the end: the end of the last line
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " @" + std::to_string(c.cursor));
        int height = -1, width = -1, cx = 0, cy = 0;
        TextfontGetExtent(font, c.text, &height, &width, c.cursor, &cx, &cy);
        EXPECT_EQ(std::vector<int>({height, width, cx, cy}),
                  std::vector<int>({c.height, c.width, c.cursorX, c.cursorY}));
        EXPECT_EQ(TextfontGetHeight(font, c.text), c.height);
        EXPECT_EQ(TextfontGetWidth(font, c.text), c.width);
    }
    // Both outputs start at -1, and the checks need only their sum to be 0. A null text or a null
    // font both give this without touching the cursor outputs, which are passed as null.
    int height = -1, width = -1;
    TextfontGetExtent(font, nullptr, &height, &width, 0, nullptr, nullptr);
    EXPECT_EQ(height + width, 0);
    TextfontGetExtent(nullptr, "ab", &height, &width, 0, nullptr, nullptr);
    EXPECT_EQ(height + width, 0);
}

// The count includes the character whose running width first reaches the limit. For "abab" in 5, 2
// < 5 and then 2 + 3 = 5 reaches it, so the count is 2. In 6 the third letter takes the sum to 7,
// so the count is 3. Characters without a glyph add nothing and never reach the limit.
TEST_F(TextfontTest, FitCountAddsWidthsUntilTheyReachTheWidth)
{
    Screen(2);
    Textfont *font = Tiny();
    struct {
        const char *text;
        int width, count;
    } cases[] = {{"abab", 5, 2}, {"abab", 6, 3}, {"abab", 4, 2}, {"ab", 100, 2}, {"", 5, 0}, {"zzz", 1, 3}};
    for (const auto &c : cases)
        EXPECT_EQ(TextfontFitCount(font, c.text, c.width), c.count) << c.text << " in " << c.width;
    EXPECT_EQ(TextfontFitCount(font, nullptr, 5), 0);
}

// A line breaks before the letter that would bring it to the width or past it. "abab" sums to
// exactly 10 in a width of 10, so "b" moves down and "aba" (7) is the widest line. For "ab-abab"
// in 8, "ab-" is 6, then "aba" is 7, since "abab" would reach 10.
TEST_F(TextfontTest, WrappedExtents)
{
    Screen(2);
    Textfont *font = Tiny();
    struct {
        const char *text;
        int width, cursor;
        int height, outWidth, cursorX, cursorY;
    } cases[] = {
        {"ab ab", 7, 5, 4, 7, 5, 4},     // "ab " + "ab"; the cursor at the end
        {"abab", 10, -1, 4, 7, 0, 0},    // exactly the width: the last letter moves down
        {"ab-abab", 8, -1, 6, 7, 0, 0},  // "ab-" + "aba" + "b"
        {"ab-abab", 8, 4, 6, 7, 2, 4},
        {"ab\nb", 100, 2, 4, 5, 5, 2},   // the cursor on a line break: the end of its line
        {"ab\nb", 100, 3, 4, 5, 0, 4},
        {"ab", 0, -1, 4, 3, 0, 0},       // no room: a letter a line
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.width) + " @" + std::to_string(c.cursor));
        int height = -1, width = -1, cx = 0, cy = 0;
        TextfontGetExtentWrapped(font, c.text, c.width, &height, &width, c.cursor, &cx, &cy);
        EXPECT_EQ(std::vector<int>({height, width, cx, cy}),
                  std::vector<int>({c.height, c.outWidth, c.cursorX, c.cursorY}));
    }
    int height = -1, width = -1;
    TextfontGetExtentWrapped(font, nullptr, 10, &height, &width, 0, nullptr, nullptr);
    EXPECT_EQ(height + width, 0);
}

// ---- drawing ----

TEST_F(TextfontTest, TextIsDrawnOnBothScreenDepths)
{
    // Both depths run through the same expected ink. The 8-bit screen comes from the tone palette,
    // so it is cleared with the index of '.' instead of 0.
    for (int depth : {2, 1}) {
        SCOPED_TRACE(depth);
        VideoSurface *primary = depth == 1 ? ToneScreen() : Screen(2);
        VideoClear(primary, depth == 1 ? (uint32_t)ToneIndex('.') : 0);
        ResMark("font");
        Textfont *font = Tiny();
        // z has no glyph: skipped without moving the pen.
        TextfontDraw(primary, font, "a\xE9zb\nb", 1, 1);
        EXPECT_EQ(Ink(primary, 0, 0, 8, 6), Rows({"........", ".#.####.", ".####.#.", ".###....", ".#.#....",
                                                  "........"}));
        ResRelease("font");
    }
    // A missing surface or text is logged and the call returns. Unlike the refused sheets, the
    // process keeps running.
    TextfontDraw(nullptr, nullptr, "a", 0, 0);
    EXPECT_NE(ErrorLog().find("TextfontDraw: missing video surface or text to draw."), std::string::npos);
}

// These use the same break points as the wrapped extents. Each line is drawn two rows below the
// previous one, starting from (1, 1). With a height of 2 the lines at offsets 0 and 2 are drawn,
// but the third line at offset 4 is not.
TEST_F(TextfontTest, TextInARectangleBreaksAtSpacesHyphensAndOverflows)
{
    VideoSurface *primary = Screen(2, 16, 10);
    Textfont *font = Tiny();
    struct {
        const char *text;
        int width, height;
        Rows ink;   // from (1, 1)
    } cases[] = {
        {"ab-abab", 8, 100, {"#.####.", "###.#..", "#.####.", "###.###", "###....", "#.#...."}},
        // Lines go on while they start within the height.
        {"ab-abab", 8, 2, {"#.####.", "###.#..", "#.####.", "###.###", ".......", "......."}},
        {"ab ab", 7, 100, {"#.###..", "###.#..", "#.###..", "###.#..", ".......", "......."}},
        // Exactly the width: one line.
        {"abab", 10, 100, {"#.####.", "###.###", ".......", ".......", ".......", "......."}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.width) + "x" + std::to_string(c.height));
        VideoClear(primary, 0);
        TextfontDrawRect(primary, font, c.text, 1, 1, c.width, c.height);
        EXPECT_EQ(Ink(primary, 1, 1, 7, 6), c.ink);
    }
}

// ---- families ----

TEST_F(TextfontTest, FamilyGathersTheFontsOfItsPictures)
{
    // Three pictures share the directory, but only two become members, in the order listed in
    // members. Each member is a loaded textfont that points at its own picture.
    Screen(2);
    for (const char *name : {"fam/big.pcx", "fam/big_bold.pcx", "fam/other.pcx"})
        Put(name, Sheet(TinyBands()));
    for (const char *name : {"fam/big.tf.p", "fam/big_bold.tf.p"})
        Put(name, std::string("{ GlyphStr = \"ab- \xE9\"; }"));
    TextfontFamily *family = (TextfontFamily *)ResAlloc("fam/big.tff", 0);
    ASSERT_EQ(family->tffFontNum, 2);
    const char *members[] = {"fam/big.tf", "fam/big_bold.tf"};
    const char *pictures[] = {"fam/big.pcx", "fam/big_bold.pcx"};
    for (int i = 0; i < 2; i++) {
        Res *member = ResByID(family->tffFontIDs[i]);
        ASSERT_NE(member, nullptr);
        EXPECT_STREQ(member->rName, members[i]);
        EXPECT_EQ(member->rTypeID, TextfontType());
        EXPECT_STREQ(ResByID(((Textfont *)member)->ImageID)->rName, pictures[i]);
    }
}

}  // namespace
