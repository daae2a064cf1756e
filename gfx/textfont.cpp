// Bitmap fonts: finding a font's glyph picture beside it, cutting the picture
// into glyph rectangles, and measuring, breaking and drawing text with them;
// font families gathered from the pictures of a directory.
#include "gfx/textfont.h"

#include <climits>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/system.h"
#include "fs/xfile.h"
#include "gfx/image.h"
#include "gfx/video.h"
#include "res/rescontent.h"
#include "res/resprop.h"
#include "res/restype.h"

#define TEXTFONT_FIRST_95                                                                              \
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890!@#$%^&*()`~-_=+[{]}\\|;:'\",<.>/? "

const char textfontDefaultGlyphs[] = TEXTFONT_FIRST_95 "\xE9\xE2\xE4\xE0\xE7\xEA\xEB\xE8";
const char textfontNewStyleGlyphs[] =
    TEXTFONT_FIRST_95 "\xC0\xC1\xC2\xC3\xC4\xC5"
                      "\xC7\xC8\xC9\xCA\xCB\xCC\xCD\xCE\xCF"
                      "\xD1\xD2\xD3\xD4\xD5\xD6"
                      "\xD9\xDA\xDB\xDC\xDD"
                      "\xE0\xE1\xE2\xE3\xE4\xE5"
                      "\xE7\xE8\xE9\xEA\xEB\xEC\xED\xEE\xEF"
                      "\xF1\xF2\xF3\xF4\xF5\xF6"
                      "\xF9\xFA\xFB\xFC\xFD";
static_assert(sizeof(textfontDefaultGlyphs) - 1 == TEXTFONT_DEFAULT_GLYPHS);
static_assert(sizeof(textfontNewStyleGlyphs) - 1 == TEXTFONT_NEW_STYLE_GLYPHS);

// The marker colours of a glyph picture, as 0xRRGGBB.
static const uint32_t TEXTFONT_GREEN = 0x00FF00, TEXTFONT_BLUE = 0x0000FF;

// ---- properties and types ----

static ResPropDesc textfontProps[] = {
    {.pdName = "ImageID", .pdOffset = offsetof(Textfont, ImageID), .pdSize = 4, .pdType = RESPROP_TYPE_RESID,
     .pdDefault = -1, .pdFlags = RESPROP_FLAG_STREAM},
    {.pdName = "GlyphNum", .pdOffset = offsetof(Textfont, GlyphNum), .pdSize = 4, .pdType = RESPROP_TYPE_INT,
     .pdFlags = RESPROP_FLAG_DERIVED},
    {.pdName = "GlyphStr", .pdOffset = offsetof(Textfont, GlyphStr), .pdSize = sizeof(char *),
     .pdType = RESPROP_TYPE_STR, .pdFlags = RESPROP_FLAG_STREAM},
    {},
};

int TextfontType()
{
    static const char *const extensions[] = {"tf", nullptr};
    return ResTypeFindOrCreate("Textfont", 0, textfontProps, TextfontAllocProc, nullptr, TextfontInit,
                               TextfontLoadedProc, nullptr, -1, extensions);
}

Textfont *TextfontByID(ResID id)
{
    return (Textfont *)ResOfType(ResByID(id), TextfontType());
}

int TextfontFamilyType()
{
    static const char *const extensions[] = {"tff", nullptr};
    return ResTypeFindOrCreate("TextfontFamily", 0, nullptr, TextfontFamilyAllocProc, nullptr, TextfontInitProc,
                               nullptr, nullptr, -1, extensions);
}

Res *TextfontAllocProc(const char *name, ResID id, int flags)
{
    return ResRecordAlloc((int)sizeof(Textfont));
}

void TextfontInit(Res *r, int flags)
{
    Textfont *font = (Textfont *)r;
    for (int &glyph : font->tfGlyphIndex)
        glyph = -1;
    const char *name = ResNameOf(r);
    std::string directory, base;
    std::vector<std::string> pictures;
    if (!ImageFilesByPrefix(name, &directory, &base, &pictures)) {
        ResContentLog("TextfontInit: No path %s exists containing textfont %s while loading '%s'\n",
                      directory.c_str(), base.c_str(), name);
        XFileLogPathStack(LOG_ERROR, directory.c_str());
        SystemExit(SYSTEM_EXIT_FATAL);
    }
    font->ImageID = -1;
    if (pictures.empty()) {
        ResContentFatal(SYSTEM_EXIT_FATAL, "TextfontInit: No image file found for textfont %s\n", name);
    }
    font->ImageID = ResAlloc(ImagePathIn(directory, pictures[0]).c_str(), IMAGE_LOAD_UNCOMPRESSED)->rID;
    if (!(flags & RES_LOAD_PROPS_FOLLOW))
        ResCommonInit(r, flags);
}

void TextfontLoadedProc(Res *r, int flags)
{
    Textfont *font = (Textfont *)r;
    if (!font->GlyphStr) {
        font->GlyphStr = ResStrAlloc(TEXTFONT_NEW_STYLE_GLYPHS + 1);
        memcpy(font->GlyphStr, textfontDefaultGlyphs, sizeof(textfontDefaultGlyphs));
    }
    font->GlyphNum = (int)strlen(font->GlyphStr);
    TextfontParse(font);
    for (int i = 0; i < font->GlyphNum && i < TEXTFONT_GLYPHS_MAX; i++)
        font->tfGlyphIndex[(uint8_t)font->GlyphStr[i]] = i;   // a repeated character keeps its last glyph
}

// ---- cutting the picture ----

// The glyph picture of a font, or null.
static Image *TextfontPicture(const Textfont *font)
{
    return (Image *)ResOfType(ResByID(font->ImageID), ImageType());
}

// A pixel in the form the markers are compared in: the palette colour of a
// 1-byte pixel, the 16-bit pixel itself.
static uint32_t TextfontColor(VideoSurface *s, int x, int y)
{
    uint32_t v = 0;
    ImagePixelValue(s, x, y, &v);
    if (s->vsBytesPerPixel != 1 || !s->vsPalette)
        return v;
    const uint8_t *c = s->vsPalette + v * 3;
    return (uint32_t)c[0] << 16 | (uint32_t)c[1] << 8 | c[2];
}

// Stores glyph number i with its checks; the count goes on either way.
static void TextfontParseGlyph(Textfont *font, const char *pictureName, int i, const TextfontGlyph &glyph)
{
    if (i > TEXTFONT_GLYPHS_MAX - 1)
        LogPrintf(LOG_ERROR, "Illegal glyph %d - ignoring (maximum glyphs is %d)\n", i, TEXTFONT_GLYPHS_MAX);
    if (i > font->GlyphNum)
        LogPrintf(LOG_ERROR, "%s - Unexpected glyph %d - but maybe this is recoverable, continuing\n",
                  pictureName, i);
    if (i > 0 && glyph.tgHeight != font->tfGlyphs[0].tgHeight) {
        // A glyph past the glyph string has no character of its own.
        int character = i < font->GlyphNum ? (uint8_t)font->GlyphStr[i] : '?';
        ResContentFatal(SYSTEM_EXIT_FATAL,
                        "TextfontParse: glyph %c / %d has inconsistent height (expected %d) in %s\n", character, i,
                        font->tfGlyphs[0].tgHeight, pictureName);
    }
    if (i < TEXTFONT_GLYPHS_MAX)
        font->tfGlyphs[i] = glyph;
}

void TextfontParse(Textfont *font)
{
    Image *picture = TextfontPicture(font);
    VideoSurface *s = picture ? picture->imSurface : nullptr;
    const char *pictureName = picture ? ResNameOf(&picture->imRes) : ResNameOf(&font->tfRes);
    ResContentEnter(pictureName, nullptr);   // what is wrong below is wrong in the picture
    int found = 0;
    if (s) {
        const int width = s->vsWidth, height = s->vsHeight;
        // The first band's marker pixel is read in row 1, maybe in column 1.
        if (width < 2 || height < 2)
            ResContentFatal(SYSTEM_EXIT_FATAL, "TextfontParse: %s is too small for its glyph rows (%dx%d)\n",
                            pictureName, width, height);
        const bool bytes = s->vsBytesPerPixel == 1;
        const uint32_t green = bytes ? TEXTFONT_GREEN : VideoColorToPixel(TEXTFONT_GREEN);
        const uint32_t blue = bytes ? TEXTFONT_BLUE : VideoColorToPixel(TEXTFONT_BLUE);
        int marker = TextfontColor(s, 0, 1) == green ? 1 : 0;
        for (int j = 0; j < height;) {
            if (TextfontColor(s, marker, j) == green) {
                j++;
                continue;
            }
            int k = j + 1;
            while (k < height && TextfontColor(s, marker, k) != green)
                k++;
            for (int l = marker; l < width;) {
                uint32_t c = TextfontColor(s, l, j);
                if (c == green || c == blue) {
                    l++;
                    continue;
                }
                int m = l + 1;
                while (m < width && (c = TextfontColor(s, m, j)) != green && c != blue)
                    m++;
                TextfontParseGlyph(font, pictureName, found++, {l, j, m - l, k - j});
                l = m;
            }
            j = k;
            marker = 0;   // later bands: column 0
        }
    }
    if (found == TEXTFONT_NEW_STYLE_GLYPHS && font->GlyphNum == TEXTFONT_DEFAULT_GLYPHS) {
        LogPrintf(LOG_ERROR, "TextfontParse: Unexpected # of glyphs (%d instead of expected %d) in %s\n", found,
                  font->GlyphNum, pictureName);
        LogPrintf(LOG_ERROR, "TextfontParse: But this looks like a new style font, so lets try that (Although "
                             "how this can be possible, nobody knows)\n");
        if (ResStrSize(font->GlyphStr) < TEXTFONT_NEW_STYLE_GLYPHS + 1)
            font->GlyphStr = ResStrAlloc(TEXTFONT_NEW_STYLE_GLYPHS + 1);
        memcpy(font->GlyphStr, textfontNewStyleGlyphs, sizeof(textfontNewStyleGlyphs));
        font->GlyphNum = TEXTFONT_NEW_STYLE_GLYPHS;
    }
    if (font->GlyphNum != found)
        ResContentFatal(SYSTEM_EXIT_FATAL,
                        "TextfontParse: Unexpected # of glyphs (%d instead of expected %d) in %s\n", found,
                        font->GlyphNum, pictureName);
    ResContentLeave();
    font->tfHeight = found > 0 ? font->tfGlyphs[0].tgHeight : 0;
}

// ---- measuring ----

static int TextfontCharWidth(const Textfont *font, uint8_t c)
{
    int glyph = font->tfGlyphIndex[c];
    return glyph >= 0 ? font->tfGlyphs[glyph].tgWidth : 0;
}

static void TextfontSet(int *out, int64_t value)
{
    if (out)
        *out = value > INT_MAX ? INT_MAX : (int)value;
}

// The four outputs of a measure, zeroed: what a missing font or text gives.
static void TextfontSetZero(int *height, int *width, int *cursorX, int *cursorY)
{
    for (int *out : {height, width, cursorX, cursorY})
        TextfontSet(out, 0);
}

void TextfontGetExtent(Textfont *font, const char *text, int *height, int *width, int cursorIndex, int *cursorX,
                       int *cursorY)
{
    TextfontSetZero(height, width, cursorX, cursorY);
    if (!font || !text)
        return;
    const uint8_t *t = (const uint8_t *)text;
    int64_t h = font->tfHeight, line = 0, widest = 0;
    int i = 0;
    for (; t[i]; i++) {
        if (i == cursorIndex) {
            TextfontSet(cursorX, line);
            TextfontSet(cursorY, h);
        }
        if (t[i] == '\n') {
            widest = line > widest ? line : widest;
            line = 0;
            h += font->tfHeight;
        } else {
            line += TextfontCharWidth(font, t[i]);
        }
    }
    if (cursorIndex >= i) {
        TextfontSet(cursorX, line);
        TextfontSet(cursorY, h);
    }
    TextfontSet(height, h);
    TextfontSet(width, line > widest ? line : widest);
}

int TextfontGetHeight(Textfont *font, const char *text)
{
    int height;
    TextfontGetExtent(font, text, &height, nullptr, -1, nullptr, nullptr);
    return height;
}

int TextfontGetWidth(Textfont *font, const char *text)
{
    int width;
    TextfontGetExtent(font, text, nullptr, &width, -1, nullptr, nullptr);
    return width;
}

int TextfontFitCount(Textfont *font, const char *text, int width)
{
    if (!font || !text)
        return 0;
    const uint8_t *t = (const uint8_t *)text;
    int64_t sum = 0;
    int i = 0;
    for (; t[i]; i++) {
        sum += TextfontCharWidth(font, t[i]);
        if (sum >= width)
            return i + 1;
    }
    return i;
}

static bool TextfontBreaksAfter(uint8_t c)
{
    return c == '\n' || c == ' ' || c == '-';
}

// The end (exclusive) of the line that starts at s: glyph widths are added
// until the end of the text, a '\n', or until they pass width (reach it, with
// reach); the line then goes back to the last break character after s + 1,
// which belongs to it. A line holds at least one character.
static int TextfontLineEnd(const Textfont *font, const uint8_t *t, int s, int width, bool reach)
{
    int64_t sum = 0;
    int e = s;
    for (; t[e] && t[e] != '\n'; e++) {
        sum += TextfontCharWidth(font, t[e]);
        if (reach ? sum >= width : sum > width)
            break;
    }
    for (int k = e; k >= s + 2; k--)
        if (!t[k] || TextfontBreaksAfter(t[k])) {
            e = k;
            break;
        }
    if (TextfontBreaksAfter(t[e]) || (e == s && t[e]))
        e++;
    return e;
}

void TextfontGetExtentWrapped(Textfont *font, const char *text, int width, int *height, int *outWidth,
                              int cursorIndex, int *cursorX, int *cursorY)
{
    TextfontSetZero(height, outWidth, cursorX, cursorY);
    if (!font || !text)
        return;
    const uint8_t *t = (const uint8_t *)text;
    int64_t total = 0, widest = 0;
    for (int s = 0; t[s];) {
        int e = TextfontLineEnd(font, t, s, width, true);
        int64_t line = 0;
        for (int k = s; k < e; k++) {
            // The cursor stands where its character starts, glyph or not.
            if (k == cursorIndex) {
                TextfontSet(cursorX, line);
                TextfontSet(cursorY, total + font->tfHeight);
            }
            line += TextfontCharWidth(font, t[k]);
        }
        total += font->tfHeight;
        widest = line > widest ? line : widest;
        if (e <= cursorIndex) {
            TextfontSet(cursorX, line);
            TextfontSet(cursorY, total);
        }
        s = e;
    }
    TextfontSet(height, total);
    TextfontSet(outWidth, widest);
}

// ---- drawing ----

// The first n characters from the pen at (x, y): '\n' returns the pen to x
// one line down; characters without a glyph are skipped.
static void TextfontDrawSpan(VideoSurface *surface, const Textfont *font, const uint8_t *t, int n, int x, int y)
{
    Image *picture = TextfontPicture(font);
    if (!picture)
        return;
    int64_t penX = x, penY = y;
    for (int k = 0; k < n; k++) {
        if (t[k] == '\n') {
            penX = x;
            penY += font->tfHeight;
            continue;
        }
        int glyph = font->tfGlyphIndex[t[k]];
        if (glyph < 0)
            continue;
        const TextfontGlyph &g = font->tfGlyphs[glyph];
        if (penX >= INT_MIN && penX <= INT_MAX && penY >= INT_MIN && penY <= INT_MAX)
            VideoBlitClipped(picture->imSurface, g.tgX, g.tgY, g.tgWidth, g.tgHeight, surface, (int)penX,
                             (int)penY);
        penX += g.tgWidth;
    }
}

// Logs the missing argument; false when there is nothing to draw.
static bool TextfontCanDraw(VideoSurface *surface, Textfont *font, const char *text)
{
    if (!surface || !text) {
        LogPrintf(LOG_ERROR, "TextfontDraw: missing video surface or text to draw.\n");
        return false;
    }
    return font != nullptr;
}

void TextfontDraw(VideoSurface *surface, Textfont *font, const char *text, int x, int y)
{
    if (TextfontCanDraw(surface, font, text))
        TextfontDrawSpan(surface, font, (const uint8_t *)text, (int)strlen(text), x, y);
}

void TextfontDrawRect(VideoSurface *surface, Textfont *font, const char *text, int x, int y, int width,
                      int height)
{
    if (!TextfontCanDraw(surface, font, text))
        return;
    const uint8_t *t = (const uint8_t *)text;
    const int64_t bottom = (int64_t)y + height;
    int64_t lineY = y;
    // The first line is drawn whatever the height; the next ones while they
    // start within it.
    for (int s = 0; t[s];) {
        int e = TextfontLineEnd(font, t, s, width, false);
        if (lineY <= INT_MAX)
            TextfontDrawSpan(surface, font, t + s, e - s, x, (int)lineY);
        s = e;
        lineY += font->tfHeight;
        if (lineY > bottom)
            break;
    }
}

// ---- families ----

// The members of a family: a font for each picture of the family's directory
// whose name starts with the family's base name, named by the picture's base
// name with the font extension in that directory ("font/big.tff" with the
// picture font/big_bold.pcx has the member "font/big_bold.tf").
static std::vector<std::string> TextfontFamilyMembers(const char *familyName)
{
    std::string directory, base;
    std::vector<std::string> pictures, members;
    ImageFilesByPrefix(familyName, &directory, &base, &pictures);
    for (const std::string &picture : pictures)
        members.push_back(ImagePathIn(directory, picture.substr(0, picture.find('.')) + ".tf"));
    return members;
}

Res *TextfontFamilyAllocProc(const char *name, ResID id, int flags)
{
    TextfontFamily *family = (TextfontFamily *)ResRecordAlloc((int)sizeof(TextfontFamily));
    family->tffFontNum = (int)TextfontFamilyMembers(name ? name : "").size();
    if (family->tffFontNum > 0) {
        family->tffFontIDs = (ResID *)ResDataAlloc((unsigned)(family->tffFontNum * sizeof(ResID)), 4);
        for (int i = 0; i < family->tffFontNum; i++)
            family->tffFontIDs[i] = -1;
    }
    return &family->tffRes;
}

void TextfontInitProc(Res *r, int flags)
{
    TextfontFamily *family = (TextfontFamily *)r;
    ResCommonInit(r, flags);
    int i = 0;
    for (const std::string &member : TextfontFamilyMembers(ResNameOf(r))) {
        if (i >= family->tffFontNum)
            ResContentFatal(SYSTEM_EXIT_FATAL,
                            "TextfontInitProc: Frame count exceeded. Totally Bogus! Committing sepukku...\n");
        family->tffFontIDs[i++] = ResAlloc(member.c_str(), 0)->rID;
    }
}
