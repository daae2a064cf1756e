// Script functions that draw on the primary surface: lines and rectangles in
// 0xRRGGBB colours, and text in a textfont with its measures.
#include "script/lib_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/log.h"
#include "gfx/textfont.h"
#include "gfx/video.h"
#include "script/interp.h"

// ---- lines and rectangles ----

// A script's x + w need not fit an int. The far ends are computed in 64 bits
// and brought into reach of the surface without changing a drawn pixel.
static const int64_t fnDrawFar = 1 << 20;   // beyond any surface's size

static int64_t FnDrawClamp(int64_t v, int64_t lo, int64_t hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

// The line's thickness argument has no effect.
FN_HANDLER(FnDrawLine)
{
    VideoSurface *primary = VideoGetPrimary();
    if (!primary)
        return;
    int64_t x1 = args[0].value, y1 = args[1].value;
    int64_t x2 = x1 + args[2].value, y2 = y1 + args[3].value;
    VideoDrawLineWide(primary, x1, y1, x2, y2, (uint32_t)args[4].value);
}

// One axis of a rectangle from a to b (a < b, reaching the clip [lo, hi])
// with its border as drawn: an end off the clip moves to within 2 fnDrawFar
// of it, and by shift more towards it, so that the border drawn fnDrawFar
// wide ends where the border of the script's width does.
static void FnDrawRectAxis(int64_t a, int64_t b, int64_t shift, int lo, int hi, int *outA, int *outB)
{
    *outA = (int)(a >= lo ? a : FnDrawClamp(a + shift, lo - 2 * fnDrawFar, lo - 1));
    *outB = (int)(b <= hi ? b : FnDrawClamp(b - shift, hi + 1, hi + 2 * fnDrawFar));
}

FN_HANDLER(FnDrawRect)
{
    VideoSurface *primary = VideoGetPrimary();
    if (!primary)
        return;
    int64_t x1 = args[0].value, y1 = args[1].value;
    int64_t x2 = x1 + args[2].value, y2 = y1 + args[3].value;
    if (x2 <= x1 || y2 <= y1 || x2 < primary->vsClipX1 || x1 > primary->vsClipX2 || y2 < primary->vsClipY1 ||
        y1 > primary->vsClipY2)
        return;
    // A border at least as wide as any surface is drawn fnDrawFar wide.
    int64_t thickness = FnDrawClamp(args[6].value, 0, INT32_MAX);
    int64_t drawn = std::min(thickness, fnDrawFar);
    int rx1, ry1, rx2, ry2;
    FnDrawRectAxis(x1, x2, thickness - drawn, primary->vsClipX1, primary->vsClipX2, &rx1, &rx2);
    FnDrawRectAxis(y1, y2, thickness - drawn, primary->vsClipY1, primary->vsClipY2, &ry1, &ry2);
    VideoDrawRect(primary, rx1, ry1, rx2, ry2, (uint32_t)args[5].value, (uint32_t)args[4].value, (int)drawn);
}

// ---- text ----

static Textfont *FnArgTextfont(const CodeValue *arg)
{
    Res *r = FnArgRes(arg);
    return r ? TextfontByID(r->rID) : nullptr;
}

// The format is the script's own: its arguments follow it.
FN_HANDLER(FnDrawTextStr)
{
    const char *format = FnArgText(&args[3]);
    if (!format) {
        LogPrintf(LOG_DEBUG, "FnDrawTextStr: no formatStr\n");
        return;
    }
    Textfont *font = FnArgTextfont(&args[0]);
    if (!font) {
        LogPrintf(LOG_DEBUG, "FnDrawTextStr: textfont invalid\n");
        return;
    }
    VideoSurface *primary = VideoGetPrimary();
    if (!primary)
        return;
    char text[FN_SUBSTITUTE_SIZE];
    FnProcessStrSubstitute(text, sizeof(text), format, &args[4]);
    TextfontDraw(primary, font, text, args[1].value, args[2].value);
}

FN_HANDLER(FnDrawTextRectStr)
{
    Textfont *font = FnArgTextfont(&args[0]);
    const char *format = FnArgText(&args[5]);
    VideoSurface *primary = VideoGetPrimary();
    if (!font || !format || !primary)
        return;
    char text[FN_SUBSTITUTE_SIZE];
    FnProcessStrSubstitute(text, sizeof(text), format, &args[6]);
    TextfontDrawRect(primary, font, text, args[1].value, args[2].value, args[3].value, args[4].value);
}

// The measure of a text argument: 0 without font or text.
static int FnTextfontMeasure(const CodeValue *args, int (*measure)(Textfont *font, const char *text))
{
    Textfont *font = FnArgTextfont(&args[0]);
    const char *text = FnArgText(&args[1]);
    return font && text && text[0] ? measure(font, text) : 0;
}

FN_HANDLER(FnTextfontGetHeight)
{
    result->value = FnTextfontMeasure(args, TextfontGetHeight);
}

FN_HANDLER(FnTextfontGetWidth)
{
    result->value = FnTextfontMeasure(args, TextfontGetWidth);
}
