// Lines: the resource type, its derived size properties and its drawing.
// The ends and the position are script-set and may lie anywhere: sums are
// taken in 64 bits.
#include "gfx/line.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "gfx/video.h"
#include "res/resprop.h"
#include "res/restype.h"

static int lineTypeID = -1;

static int LineGetSize(Res *r, const char *name, void *out, int arg);

#define LINE_FIELD(name, field)                                                                           \
    {.pdName = name, .pdOffset = offsetof(Line, field), .pdSize = 4, .pdType = RESPROP_TYPE_INT, .pdDefault = 0, \
     .pdFlags = RESPROP_FLAG_STREAM}
#define LINE_DERIVED(name) \
    {.pdName = name, .pdGetProc = LineGetSize, .pdType = RESPROP_TYPE_INT, .pdFlags = RESPROP_FLAG_DERIVED}

static ResPropDesc lineProps[] = {
    LINE_FIELD("X1", X1),
    LINE_FIELD("Y1", Y1),
    LINE_FIELD("X2", X2),
    LINE_FIELD("Y2", Y2),
    LINE_FIELD("LineWidth", LineWidth),
    LINE_FIELD("Color", Color),
    LINE_DERIVED("Width"),
    LINE_DERIVED("Height"),
    LINE_DERIVED("OffsetX"),
    LINE_DERIVED("OffsetY"),
    {},
};

static void LineTypeUnInit()
{
    lineTypeID = -1;
}

int LineTypeID()
{
    if (lineTypeID < 0) {
        lineTypeID = ResTypeCreate("Line", RESTYPE_VIRTUAL, lineProps, LineAllocProc, nullptr, ResCommonInit,
                                   nullptr, LineDraw, nullptr, ResBaseType());
        ResTypeExtRegister("l", lineTypeID);
        ResTypeSetUnInitProc(lineTypeID, LineTypeUnInit);
    }
    return lineTypeID;
}

Res *LineAllocProc(const char *name, ResID id, int flags)
{
    return ResRecordAlloc((int)sizeof(Line));
}

// The extent covered on one axis, ends included; a span wider than an int
// reads as the largest int.
static int LineSpan(int a, int b)
{
    int64_t span = std::llabs((int64_t)a - b) + 1;
    return span > INT32_MAX ? INT32_MAX : (int)span;
}

// "Width" and "Height" are the extents, "OffsetX" and "OffsetY" always 0.
static int LineGetSize(Res *r, const char *name, void *out, int arg)
{
    Line *line = (Line *)r;
    if (!strcmp(name, "Width"))
        *(int *)out = LineSpan(line->X1, line->X2);
    else if (!strcmp(name, "Height"))
        *(int *)out = LineSpan(line->Y1, line->Y2);
    else
        *(int *)out = 0;
    return 1;
}

void LineDraw(Res *r, int x, int y, int width, int height)
{
    if (!VideoHasPrimary())
        return;
    Line *line = (Line *)r;
    VideoDrawLineWide(VideoGetPrimary(), (int64_t)x + line->X1, (int64_t)y + line->Y1, (int64_t)x + line->X2,
                      (int64_t)y + line->Y2, (uint32_t)line->Color);
}
