// Script functions that draw on the primary surface: lines and rectangles in
// 0xRRGGBB colours, and text in a textfont with its measures.
#include "script/lib_draw.h"

#include "core/log.h"
#include "gfx/textfont.h"
#include "gfx/video.h"
#include "script/interp.h"

// The line's thickness argument has no effect.
FN_HANDLER(FnDrawLine)
{
    VideoSurface *primary = VideoGetPrimary();
    if (!primary)
        return;
    int x = args[0].value, y = args[1].value;
    VideoDrawLine(primary, x, y, x + args[2].value, y + args[3].value, (uint32_t)args[4].value);
}

FN_HANDLER(FnDrawRect)
{
    VideoSurface *primary = VideoGetPrimary();
    if (!primary)
        return;
    int x = args[0].value, y = args[1].value;
    VideoDrawRect(primary, x, y, x + args[2].value, y + args[3].value, (uint32_t)args[5].value,
                  (uint32_t)args[4].value, args[6].value);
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
