// Line: a coloured line segment, a resource drawable wherever a picture is.
// Its ends are relative to the position it is drawn at.
#pragma once

#include "res/res.h"

// The record of a Line. The property names are the field names.
struct Line {
    Res lnRes;
    int X1, Y1;     // first end
    int X2, Y2;     // second end
    int LineWidth;  // kept and saved; drawing does not use it
    int Color;      // 0xRRGGBB
};

// The type index, created (with its file extension) on first use.
int LineTypeID();

Res *LineAllocProc(const char *name, ResID id, int flags);
// The type's draw procedure: the segment from (x + X1, y + Y1) to
// (x + X2, y + Y2) on the primary; width and height are not used.
void LineDraw(Res *r, int x, int y, int width, int height);
