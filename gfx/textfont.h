// Textfont: bitmap fonts. One picture holds every glyph, in bands between
// green marker rows, the glyphs of a band between green or blue marker
// columns; the glyph string says which character each glyph is. Text is
// 8-bit (Latin-1) and '\n' starts a new line. TextfontFamily gathers the
// fonts whose pictures share a name prefix.
#pragma once
#include <cstdint>

#include "res/res.h"

struct VideoSurface;

enum {
    TEXTFONT_GLYPHS_MAX = 256,
    TEXTFONT_DEFAULT_GLYPHS = 103,   // length of the default glyph string
    TEXTFONT_NEW_STYLE_GLYPHS = 147  // length of the new-style glyph string
};

// The rectangle of a glyph in the picture.
struct TextfontGlyph {
    int tgX, tgY, tgWidth, tgHeight;
};

struct Textfont {
    Res tfRes;
    ResID ImageID;     // the glyph picture
    int tfHeight;      // the line height: glyph 0's height
    int GlyphNum;      // glyphs in GlyphStr
    char *GlyphStr;    // the characters of the glyphs, in glyph order (a ResStr)
    int tfGlyphIndex[256];                      // glyph of each character, -1 for none
    TextfontGlyph tfGlyphs[TEXTFONT_GLYPHS_MAX];
};

struct TextfontFamily {
    Res tffRes;
    int tffFontNum;     // member fonts
    ResID *tffFontIDs;  // their ids, in the pool
};

// The glyph strings.
extern const char textfontDefaultGlyphs[];
extern const char textfontNewStyleGlyphs[];

// The type indexes, creating the types (with their file extensions) on first use.
int TextfontType();
int TextfontFamilyType();

// The Textfont with that identifier, or null when it is none.
Textfont *TextfontByID(ResID id);

// The type procedures.
Res *TextfontAllocProc(const char *name, ResID id, int flags);
void TextfontInit(Res *r, int flags);
void TextfontLoadedProc(Res *r, int flags);
void TextfontParse(Textfont *font);
Res *TextfontFamilyAllocProc(const char *name, ResID id, int flags);
void TextfontInitProc(Res *r, int flags);

// Measures: the height (lines x tfHeight) and the widest line, and the
// position of the character at cursorIndex (the bottom of its line); a
// cursorIndex at or past the end gives the end of the last line. Any output
// may be null; a null font or text gives zeros.
void TextfontGetExtent(Textfont *font, const char *text, int *height, int *width, int cursorIndex,
                       int *cursorX, int *cursorY);
int TextfontGetHeight(Textfont *font, const char *text);
int TextfontGetWidth(Textfont *font, const char *text);
// Characters from the start whose widths, added up, reach width; the whole
// length when they never do.
int TextfontFitCount(Textfont *font, const char *text, int width);
// The measure of the text broken into lines at width, as TextfontDrawRect
// breaks it except that a line ends once its width is reached.
void TextfontGetExtentWrapped(Textfont *font, const char *text, int width, int *height, int *outWidth,
                              int cursorIndex, int *cursorX, int *cursorY);

void TextfontDraw(VideoSurface *surface, Textfont *font, const char *text, int x, int y);
// Broken into lines at width: after a space or hyphen where one is near,
// else where the line overflows; lines go on while they start within height.
void TextfontDrawRect(VideoSurface *surface, Textfont *font, const char *text, int x, int y, int width,
                      int height);
