// Script functions that draw on the primary surface: lines and rectangles in
// 0xRRGGBB colours. Text drawing joins with the textfonts.
#include "script/lib_draw.h"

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
