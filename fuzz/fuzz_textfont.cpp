// Textfonts: the bytes are the glyph picture (a PCX) of a textfont whose
// marker rows and columns are then parsed, and which then measures and
// draws a text.
#include "fuzz/fuzz_common.h"

#include "gfx/textfont.h"
#include "gfx/video.h"
#include "res/res.h"

static void Read(const char *name)
{
    Textfont *font = TextfontByID(ResAlloc("fuzzfont.tf", 0)->rID);
    if (!font)
        return;
    const char *text = "Ab9\n\xE9?";
    int height, width;
    TextfontGetExtent(font, text, &height, &width, -1, nullptr, nullptr);
    TextfontDraw(VideoGetPrimary(), font, text, 10, 10);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzRunFile("fuzzfont.pcx", data, size, Read);
    return 0;
}
