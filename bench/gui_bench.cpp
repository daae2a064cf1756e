// List boxes beside drawing the same texts directly: a list box of 10,000
// entries measured (as after every change of its list) and drawn, against
// measuring every text and drawing the visible ones with the textfont
// under the same clip.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "bench_font.h"
#include "data/strlist.h"
#include "gfx/animation.h"
#include "gfx/textfont.h"
#include "gfx/video.h"
#include "gui/gui.h"
#include "gui/gui_listbox.h"

namespace {

const int ENTRIES = 10000;
const int BOX_X = 20, BOX_Y = 20, BOX_W = 300, BOX_H = 400;

// Built once through Bench(): a list of 10,000 one-letter entries and a list box showing it, both
// kept for the whole run.
struct BenchListbox {
    Textfont *font = nullptr;
    GuiListbox *lb = nullptr;
    StrList *list = nullptr;

    BenchListbox()
    {
        font = BenchFont();
        // These are called only for their effect; their results are not kept.
        AnimationTypeID();
        AnimationPlayerTypeID();
        GuiTypeID();
        GuiAnimationTypeID();
        GuiListboxTypeID();
        // The largest storage a list has: 10,000 entries of one letter each.
        list = (StrList *)ResCreateWithPropFileByTypeID(StrListTypeID(), 0, nullptr, nullptr);
        list->slSize = 65535;
        ResCallLoaded(&list->slRes, 0);
        char text[2] = {0, 0};
        // The letters cycle A to Z: entry 27, for example, is 'B'.
        for (int i = 0; i < ENTRIES; i++) {
            text[0] = (char)('A' + i % 26);
            StrListAppend(list, text);
        }
        lb = (GuiListbox *)ResCreateWithPropFileByTypeID(GuiListboxTypeID(), 0, nullptr, nullptr);
        Gui *node = &lb->lbAnimation.aGui;
        node->gX = BOX_X, node->gY = BOX_Y, node->gWidth = BOX_W, node->gHeight = BOX_H;
        lb->lbFontID = font->tfRes.rID;
        lb->lbStrListID = list->slRes.rID;
        // Called only after the font and list IDs are set, so that the loaded call sees both.
        ResCallLoaded(&lb->lbAnimation.aGui.gRes, 0);
        node->gScreenX = BOX_X, node->gScreenY = BOX_Y;
        lb->lbSelectedText = nullptr;
    }
};

BenchListbox &Bench()
{
    static BenchListbox bench;
    return bench;
}

void ListboxDraw_Vorlo(benchmark::State &state)
{
    BenchListbox &b = Bench();
    Gui *node = &b.lb->lbAnimation.aGui;
    for (auto _ : state) {
        // Zeroing this before each draw makes the list box measure its whole list again, as after
        // a change of that list.
        b.lb->lbMeasureTime = 0;
        GuiListboxEventProc(node, GUI_EVENT_DRAW, 0);
    }
    // The rate is per entry of the list, though only the visible entries are drawn.
    state.SetItemsProcessed(state.iterations() * ENTRIES);
}
BENCHMARK(ListboxDraw_Vorlo);

void ListboxDraw_Peer(benchmark::State &state)
{
    BenchListbox &b = Bench();
    VideoSurface *primary = VideoGetPrimary();
    // A 4-pixel inset on each side: left 24, top 24, width 292, height 392.
    int left = BOX_X + 4, top = BOX_Y + 4, w = BOX_W - 8, h = BOX_H - 8;
    for (auto _ : state) {
        int extentX = 0, extentY = 0;
        StrListIter it;
        // The extent sums every entry's height and keeps the widest width.
        for (int more = StrListFirst(b.list, &it); more; more = StrListNext(b.list, &it)) {
            int height = 0, width = 0, cx, cy;
            TextfontGetExtent(b.font, it.sliText, &height, &width, -1, &cx, &cy);
            extentY += height;
            extentX = std::max(extentX, width);
        }
        benchmark::DoNotOptimize(extentX + extentY);
        VideoRect old;
        // The old clip is saved here and restored below, so later draws on the primary surface
        // keep their clip.
        VideoSetClip(primary, left, top, left + w, top + h, &old);
        int y = top;
        // Drawing stops once y passes the bottom of the box, so only about 392 / tfHeight + 1
        // entries are drawn.
        for (int more = StrListFirst(b.list, &it); more && y <= top + h; more = StrListNext(b.list, &it)) {
            TextfontDraw(primary, b.font, it.sliText, left, y);
            y += b.font->tfHeight;
        }
        VideoSetClipRect(primary, &old, nullptr);
    }
    state.SetItemsProcessed(state.iterations() * ENTRIES);
}
BENCHMARK(ListboxDraw_Peer);

}  // namespace
