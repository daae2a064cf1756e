// List boxes: the entries of a string list drawn one per line inside a
// padded list area, a selection kept as a position in the list's storage,
// scrolling by dragging past the edges or through adopted scroll-bar
// children, and the directory list box that fills its list from a directory
// listing and walks into the directories it shows.
//
// Sending "@draw", "@activate" or a scroll bar's report runs scripts that may
// release the list box: after each, the box is looked up again by its
// identifier.
#include "gui/gui_listbox.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "core/log.h"
#include "core/system.h"
#include "data/strlist.h"
#include "fs/xdir.h"
#include "gfx/textfont.h"
#include "gfx/video.h"
#include "gui/gui_scrollbar.h"
#include "input/input.h"
#include "res/resprop.h"
#include "res/restype.h"

// Size of the path buffer that GuiDirListboxActivate fills with the directory an entry opens; one
// more byte is reserved there for the terminator.
enum { GUI_DIR_PATH_MAX = 4095 };

// Type indices start at -1 and are created on first use. The uninit procs reset them to -1, so the
// next call to the TypeID function registers the type again.
static int guiListboxTypeID = -1;
static int guiDirListboxTypeID = -1;

static int GuiListboxStrListGet(Res *r, const char *name, void *out, int arg);
static int GuiListboxStrListSet(Res *r, const char *name, void *value, int kind, int fromScript);
static int GuiListboxCountGet(Res *r, const char *name, void *out, int arg);

// Fields that are stored in the record take four bytes at their offset. StrListID and Count go
// through get/set procs instead of an offset.
#define GUI_LISTBOX_FIELD(name, field, type, def, flags)                                                        \
    {.pdName = name, .pdOffset = offsetof(GuiListbox, field), .pdSize = 4, .pdType = type, .pdDefault = def, \
     .pdFlags = flags}

static ResPropDesc guiListboxProps[] = {
    GUI_LISTBOX_FIELD("ListFontID", lbFontID, RESPROP_TYPE_RESID, -1, RESPROP_FLAG_STREAM),
    GUI_LISTBOX_FIELD("ListHilightedFontID", lbHilightedFontID, RESPROP_TYPE_RESID, -1, RESPROP_FLAG_STREAM),
    GUI_LISTBOX_FIELD("ListHilightedColor", lbHilightedColor, RESPROP_TYPE_INT, 0, RESPROP_FLAG_STREAM),
    GUI_LISTBOX_FIELD("ListWidthAdjust", lbWidthAdjust, RESPROP_TYPE_INT, -8, RESPROP_FLAG_STREAM),
    GUI_LISTBOX_FIELD("ListHeightAdjust", lbHeightAdjust, RESPROP_TYPE_INT, -8, RESPROP_FLAG_STREAM),
    GUI_LISTBOX_FIELD("ListHorizontalPadding", lbHorizontalPadding, RESPROP_TYPE_INT, 4, RESPROP_FLAG_STREAM),
    GUI_LISTBOX_FIELD("ListVerticalPadding", lbVerticalPadding, RESPROP_TYPE_INT, 4, RESPROP_FLAG_STREAM),
    GUI_LISTBOX_FIELD("ListExtentY", lbExtentY, RESPROP_TYPE_INT, 0, RESPROP_FLAG_DERIVED),
    GUI_LISTBOX_FIELD("ListExtentX", lbExtentX, RESPROP_TYPE_INT, 0, RESPROP_FLAG_DERIVED),
    GUI_LISTBOX_FIELD("ScrollRate", lbScrollRate, RESPROP_TYPE_INT, 10, RESPROP_FLAG_DERIVED),
    GUI_LISTBOX_FIELD("ScrollX", lbScrollX, RESPROP_TYPE_INT, 0, RESPROP_FLAG_STREAM),
    GUI_LISTBOX_FIELD("ScrollY", lbScrollY, RESPROP_TYPE_INT, 0, RESPROP_FLAG_STREAM),
    {.pdName = "StrListID",
     .pdGetProc = GuiListboxStrListGet,
     .pdSetProc = GuiListboxStrListSet,
     .pdType = RESPROP_TYPE_RESID,
     .pdDefault = -1,
     .pdFlags = RESPROP_FLAG_STREAM},
    {.pdName = "Count",
     .pdGetProc = GuiListboxCountGet,
     .pdType = RESPROP_TYPE_INT,
     .pdFlags = RESPROP_FLAG_DERIVED | RESPROP_FLAG_NO_DEFAULT},
    {},
};

static ResPropDesc guiDirListboxProps[] = {
    {.pdName = "Directory",
     .pdOffset = offsetof(GuiDirListbox, dlDirectory),
     .pdSize = sizeof(char *),
     .pdType = RESPROP_TYPE_STR,
     .pdFlags = RESPROP_FLAG_DERIVED},
    {.pdName = "FileFilter",
     .pdOffset = offsetof(GuiDirListbox, dlFileFilter),
     .pdSize = sizeof(char *),
     .pdType = RESPROP_TYPE_STR,
     .pdFlags = RESPROP_FLAG_STREAM},
    {.pdName = "ShowFiles",
     .pdOffset = offsetof(GuiDirListbox, dlShowFiles),
     .pdSize = 4,
     .pdType = RESPROP_TYPE_BOOL,
     .pdDefault = 0,
     .pdFlags = RESPROP_FLAG_STREAM},
    {},
};

// ---- the types ----

static Res *GuiListboxAlloc(const char *name, ResID id, int flags)
{
    // Both list box types are allocated as GuiAnimation-sized records extended to their own size,
    // so the animation part sits first and its procs can work on them.
    return GuiAnimationRecordAlloc((int)sizeof(GuiListbox));
}

static Res *GuiDirListboxAlloc(const char *name, ResID id, int flags)
{
    return GuiAnimationRecordAlloc((int)sizeof(GuiDirListbox));
}

// The selection is a pointer into the string list's storage plus its position. Both must be
// dropped together whenever that storage is cleared or replaced.
static void GuiListboxSelectNone(GuiListbox *lb)
{
    lb->lbSelectedText = nullptr;
    lb->lbSelectedIndex = -1;
}

// Sets the list box defaults before GuiAnimationInitProc runs. The event proc is set only if a
// derived type has not already put its own there.
static void GuiListboxInitProc(Res *r, int flags)
{
    GuiListbox *lb = (GuiListbox *)r;
    if (!lb->lbAnimation.aGui.gEventProc)
        lb->lbAnimation.aGui.gEventProc = GuiListboxEventProc;
    lb->lbScrollX = lb->lbScrollY = 0;
    lb->lbStrListID = -1;
    GuiListboxSelectNone(lb);
    lb->lbPressed = 0;
    lb->lbHBarID = lb->lbVBarID = -1;
    lb->lbHilightedFontID = -1;
    lb->lbExtentX = lb->lbExtentY = 0;
    lb->lbMeasureTime = 0;
    // The key colour as highlight colour means the draw pass paints no bar behind the selected
    // entry.
    lb->lbHilightedColor = (int)videoKeyColor;
    GuiAnimationInitProc(r, flags);
}

// Places the adopted bars along the list area's edges.
static void GuiListboxPlaceBars(GuiListbox *lb)
{
    // Bars are placed from the list box's current gWidth and gHeight, so this must follow the
    // position pass.
    Gui *node = &lb->lbAnimation.aGui;
    GuiScrollBar *hbar = GuiScrollBarOf(ResByID(lb->lbHBarID));
    GuiScrollBar *vbar = GuiScrollBarOf(ResByID(lb->lbVBarID));
    if (hbar) {
        Gui *h = &hbar->sbAnimation.aGui;
        h->gX = lb->lbHorizontalPadding;
        GuiSend(h, GUI_EVENT_POSITION, 0);
        // Example: a box 200 high with vertical padding 4 and a 12-high bar puts the bar at y 184.
        h->gY = node->gHeight - lb->lbVerticalPadding - h->gHeight;
        hbar->sbValue = hbar->sbMinValue;
        // Example: width 200 with ListWidthAdjust -8 gives a 192-wide bar. If a vertical bar also
        // exists, its width is taken off below so the two do not overlap.
        h->gWidth = node->gWidth + lb->lbWidthAdjust;
    }
    if (vbar) {
        Gui *v = &vbar->sbAnimation.aGui;
        v->gY = lb->lbVerticalPadding;
        GuiSend(v, GUI_EVENT_POSITION, 0);
        v->gX = node->gWidth - lb->lbHorizontalPadding - v->gWidth;
        // Height follows the same rule as the horizontal bar's width. When both bars exist, the
        // horizontal bar's height is taken off so the corner is left free.
        v->gHeight = node->gHeight + lb->lbHeightAdjust;
        if (hbar) {
            hbar->sbAnimation.aGui.gWidth -= v->gWidth;
            v->gHeight -= hbar->sbAnimation.aGui.gHeight;
        }
        vbar->sbValue = vbar->sbMinValue;
    }
}

static void GuiListboxLoadedProc(Res *r, int flags)
{
    GuiListbox *lb = (GuiListbox *)r;
    ResID id = r->rID;
    // With no StrListID streamed in, an empty string list is created and loaded, so the box always
    // has a list to draw from.
    if (lb->lbStrListID < 0) {
        Res *list = ResCreateWithPropFileByTypeID(StrListTypeID(), 0, nullptr, nullptr);
        ResCallLoaded(list, 0);
        lb->lbStrListID = list->rID;
    }
    Gui *node = &lb->lbAnimation.aGui;
    GuiChain chain = GuiChainStart(node, &Gui::gNextID);
    // Adopts the scroll-bar children by kind. If several bars share a kind, the last one walked is
    // kept.
    for (Gui *child = GuiByID(node->gChildID); child; child = GuiChainNext(&chain, child)) {
        GuiScrollBar *bar = GuiScrollBarOf(&child->gRes);
        if (bar && bar->sbKind == GUI_SCROLLBAR_HORIZONTAL)
            lb->lbHBarID = child->gRes.rID;
        else if (bar && bar->sbKind == GUI_SCROLLBAR_VERTICAL)
            lb->lbVBarID = child->gRes.rID;
    }
    // The position event can run scripts that release the box, so the box is looked up again by
    // identifier before its fields are touched.
    GuiSend(node, GUI_EVENT_POSITION, 0);
    if (!(lb = GuiListboxOf(ResByID(id))))
        return;
    GuiListboxPlaceBars(lb);
    // A measure time of 0 forces the next GuiListboxMeasure to remeasure. Both scroll offsets
    // start at the top-left.
    lb->lbMeasureTime = 0;
    lb->lbScrollX = lb->lbScrollY = 0;
}

static void GuiDirListboxInitProc(Res *r, int flags)
{
    GuiDirListbox *dl = (GuiDirListbox *)r;
    if (!dl->dlListbox.lbAnimation.aGui.gEventProc)
        dl->dlListbox.lbAnimation.aGui.gEventProc = GuiDirListboxEventProc;
    // The directory event proc is installed first. GuiListboxInitProc then finds a non-null proc
    // and keeps it.
    GuiListboxInitProc(r, flags);
}

// Whether the text ends with the ending, ignoring case.
static bool GuiListboxEndsWith(const char *text, const char *ending)
{
    size_t n = strlen(text), m = strlen(ending);
    return n >= m && strcasecmp(text + n - m, ending) == 0;
}

static void GuiDirListboxLoadedProc(Res *r, int flags)
{
    ResID id = r->rID;
    // The base loaded proc sends a position event that may release the resource, so it is looked
    // up again afterwards.
    GuiListboxLoadedProc(r, flags);
    if (!(r = ResByID(id)))
        return;
    const char *name = ResNameOf(r);
    char iconName[RES_WORK_NAME_MAX + 1];
    // The icon layer is found by the path "<name>/icon". A null name gives "/icon", and a name too
    // long for the buffer is cut off by snprintf.
    snprintf(iconName, sizeof iconName, "%s/icon", name ? name : "");
    // Only an existing icon layer is looked for. A missing one is fatal.
    Res *icon = ResAlloc(iconName, RES_LOAD_FIND_ONLY);
    if (!icon)
        ResFatal("GuiDirListboxLoadedProc: \"%s\" is Missing child GuiLayer \"icon\" in properties.\n", name);
    // The icon layer is hidden but stays active.
    ResPropSetInt(icon, "ActiveWhileHidden", 1, 0);
    ResPropSetInt(icon, "Hidden", 1, 0);
    Gui *iconNode = GuiByID(icon->rID);
    Gui *first = iconNode ? GuiByID(iconNode->gChildID) : nullptr;
    if (!first)
        ResFatal("DirListboxLoadedProc: \"%s\" child GuiLayer \"icon\" has no children.\n", name);
    // The icon layer's children are matched by name ending, ignoring case. Among them there must
    // be one ending in "default_dir" and one ending in "default_file", or loading is fatal.
    bool haveDir = false, haveFile = false;
    GuiChain chain = GuiChainStart(first, &Gui::gNextID);
    for (Gui *child = first; child; child = GuiChainNext(&chain, child)) {
        const char *childName = ResNameOf(&child->gRes);
        if (!childName)
            continue;
        haveDir = haveDir || GuiListboxEndsWith(childName, "default_dir");
        haveFile = haveFile || GuiListboxEndsWith(childName, "default_file");
    }
    if (!haveDir)
        ResFatal("DirListboxLoadedProc: \"%s\" child GuiLayer \"icon\" does not define \"default_dir\".\n", name);
    if (!haveFile)
        ResFatal("DirListboxLoadedProc: \"%s\" child GuiLayer \"icon\" does not define \"default_file\".\n", name);
}

static void GuiListboxTypeUnInit()
{
    guiListboxTypeID = -1;
}

static void GuiDirListboxTypeUnInit()
{
    guiDirListboxTypeID = -1;
}

int GuiListboxTypeID()
{
    if (guiListboxTypeID < 0) {
        // GuiListbox derives from GuiAnimation. Asking for the directory type below first creates
        // the list box type it derives from.
        guiListboxTypeID =
            ResTypeCreate("GuiListbox", RESTYPE_VIRTUAL, guiListboxProps, GuiListboxAlloc, GuiFreeProc,
                          GuiListboxInitProc, GuiListboxLoadedProc, nullptr, nullptr, GuiAnimationTypeID());
        ResTypeSetUnInitProc(guiListboxTypeID, GuiListboxTypeUnInit);
    }
    return guiListboxTypeID;
}

int GuiDirListboxTypeID()
{
    if (guiDirListboxTypeID < 0) {
        guiDirListboxTypeID =
            ResTypeCreate("GuiDirListbox", RESTYPE_VIRTUAL, guiDirListboxProps, GuiDirListboxAlloc, GuiFreeProc,
                          GuiDirListboxInitProc, GuiDirListboxLoadedProc, nullptr, nullptr, GuiListboxTypeID());
        ResTypeSetUnInitProc(guiDirListboxTypeID, GuiDirListboxTypeUnInit);
    }
    return guiDirListboxTypeID;
}

GuiListbox *GuiListboxOf(Res *r)
{
    // Gives null unless r's type is the list box type or one derived from it, so a directory list
    // box also passes.
    return (GuiListbox *)ResOfType(r, guiListboxTypeID);
}

GuiDirListbox *GuiDirListboxOf(Res *r)
{
    return (GuiDirListbox *)ResOfType(r, guiDirListboxTypeID);
}

StrList *GuiListboxStrList(GuiListbox *lb)
{
    return StrListOf(ResByID(lb->lbStrListID));
}

// ---- properties ----

static int GuiListboxStrListGet(Res *r, const char *name, void *out, int arg)
{
    *(ResID *)out = ((GuiListbox *)r)->lbStrListID;
    return 1;
}

static int GuiListboxStrListSet(Res *r, const char *name, void *value, int kind, int fromScript)
{
    // Accepts a resource id or a plain integer. An id that resolves to no resource is refused
    // (returns 0), and the old list and selection stay.
    if (kind != RESPROP_SET_RESID && kind != RESPROP_SET_INT)
        return 0;
    ResID id = *(ResID *)value;
    if (!ResByID(id))
        return 0;
    GuiListbox *lb = (GuiListbox *)r;
    // A selection is a position in the old list's storage.
    if (id != lb->lbStrListID)
        GuiListboxSelectNone(lb);
    lb->lbStrListID = id;
    // Forces a remeasure against the new list.
    lb->lbMeasureTime = 0;
    return 1;
}

static int GuiListboxCountGet(Res *r, const char *name, void *out, int arg)
{
    StrList *list = GuiListboxStrList((GuiListbox *)r);
    if (!list)
        return 0;
    *(int *)out = list->slCount;
    return 1;
}

// ---- measuring ----

// The entry font: ListFontID when set (null when it names no font), else
// the widget's font.
static Textfont *GuiListboxFont(GuiListbox *lb)
{
    // A set ListFontID that names no font gives null. Measuring then yields zero extents and
    // drawing falls back to the widget only.
    return lb->lbFontID >= 0 ? TextfontByID(lb->lbFontID) : GuiAnimationFont(&lb->lbAnimation.aGui);
}

void GuiListboxMeasure(GuiListbox *lb)
{
    StrList *list = GuiListboxStrList(lb);
    // Skips the work while the list is unmodified since the last measurement. With lbMeasureTime
    // 0, any modification time of 0 or more triggers a measurement.
    if (!list || list->slModifiedTime < lb->lbMeasureTime)
        return;
    lb->lbMeasureTime = SystemGetTime();
    Textfont *font = GuiListboxFont(lb);
    // Extents are zeroed and the time recorded before the font check, so without a font the
    // extents stay 0 until the list changes.
    lb->lbExtentX = lb->lbExtentY = 0;
    if (!font)
        return;
    int extentX = 0, extentY = 0;
    StrListIter it;
    for (int more = StrListFirst(list, &it); more; more = StrListNext(list, &it)) {
        int height = 0, width = 0, cx, cy;
        TextfontGetExtent(font, it.sliText, &height, &width, -1, &cx, &cy);
        extentY += height;
        if (width > extentX)
            extentX = width;
    }
    lb->lbExtentX = extentX;
    lb->lbExtentY = extentY;
}

// ---- operations ----

void GuiListboxClear(GuiListbox *lb)
{
    StrList *list = GuiListboxStrList(lb);
    if (!list)
        return;
    StrListClear(list);
    // Extents are reset along with the selection because the cleared storage held the selected
    // text.
    lb->lbExtentX = lb->lbExtentY = 0;
    GuiListboxSelectNone(lb);
}

void GuiListboxAppend(GuiListbox *lb, const char *text)
{
    if (StrList *list = GuiListboxStrList(lb))
        StrListAppend(list, text);
}

const char *GuiListboxAt(GuiListbox *lb, int position)
{
    StrList *list = GuiListboxStrList(lb);
    return list ? StrListAt(list, position) : nullptr;
}

const char *GuiListboxGetSelected(GuiListbox *lb)
{
    return lb->lbSelectedText;
}

int GuiListboxGetSelectedIndex(GuiListbox *lb)
{
    return lb->lbSelectedIndex;
}

void GuiListboxSetSelectedIndex(GuiListbox *lb, int position)
{
    if (position < 0) {
        GuiListboxSelectNone(lb);
        return;
    }
    StrList *list = GuiListboxStrList(lb);
    if (!list)
        return;
    // Indexing by position needs an indexed list, and the position must lie within both the count
    // and the index. Otherwise the selection is dropped.
    if (list->slIndexed && position < list->slCount && position < list->slPositionIndex.count) {
        lb->lbSelectedIndex = position;
        lb->lbSelectedText = (const char *)list->slPositionIndex.items[position];
    } else {
        GuiListboxSelectNone(lb);
    }
}

void GuiListboxSetSelected(GuiListbox *lb, const char *text)
{
    StrList *list = GuiListboxStrList(lb);
    if (!text || !list) {
        lb->lbSelectedText = nullptr;
        return;
    }
    StrListIter it;
    for (int more = StrListFirst(list, &it); more; more = StrListNext(list, &it))
        if (strcasecmp(it.sliText, text) == 0) {
            lb->lbSelectedText = it.sliText;
            lb->lbSelectedIndex = it.sliPosition;
            return;
        }
    // No match clears the selection.
    GuiListboxSelectNone(lb);
}

// ---- input ----

static void GuiListboxSetBarValue(GuiListbox *lb)
{
    // The bar value is the negated scroll offset. Example: lbScrollY -40 sets the value to 40.
    if (GuiScrollBar *vbar = GuiScrollBarOf(ResByID(lb->lbVBarID)))
        vbar->sbValue = -lb->lbScrollY;
}

static void GuiListboxInput(GuiListbox *lb, InputEvent *event)
{
    Gui *node = &lb->lbAnimation.aGui;
    StrList *list = GuiListboxStrList(lb);
    // Only mouse events are handled.
    if (!list || !event || event->ieDevice != INPUT_DEVICE_MOUSE)
        return;
    ResID id = node->gRes.rID;
    if (event->ieCode == INPUT_CODE_MOUSE1) {
        // A press counts only while the pointer hovers this box. Drag tracking below runs while it
        // is held.
        if ((event->ieFlags & INPUT_FLAG_PRESSED) && guiHoverID == id)
            lb->lbPressed = 1;
        if (event->ieFlags & INPUT_FLAG_RELEASED) {
            if (lb->lbPressed) {
                // Release after a press activates the box. Activation may run scripts, so the box
                // is looked up again.
                GuiSend(node, GUI_EVENT_ACTIVATE, 0);
                if (!(lb = GuiListboxOf(ResByID(id))))
                    return;
            }
            lb->lbPressed = 0;
        }
    }
    Textfont *font = GuiListboxFont(lb);
    // Once released, lbPressed is 0 and selection tracking stops. An empty list or a font with no
    // height also stops here, which also keeps the division below away from 0.
    if (!lb->lbPressed || !(list = GuiListboxStrList(lb)) || list->slCount < 1 || !font || font->tfHeight <= 0)
        return;
    int top = node->gScreenY, bottom = node->gScreenY + node->gHeight;
    // The pointer's y is clamped into the box so a drag past an edge selects the first or last
    // visible row.
    int cy = event->ieY < top ? top : event->ieY > bottom ? bottom : event->ieY;
    // Example: top 100, lbScrollY -40, y 130 and 16-high lines give (130+40-100)/16 = row 4. The
    // row is then clamped to 0..slCount-1.
    int row = (cy - lb->lbScrollY - top) / font->tfHeight;
    row = row < 0 ? 0 : row > list->slCount - 1 ? list->slCount - 1 : row;
    if (event->ieY < top) {
        // Dragging above the box scrolls toward the start by ScrollRate per input event, stopping
        // at 0.
        lb->lbScrollY += lb->lbScrollRate;
        if (lb->lbScrollY > 0)
            lb->lbScrollY = 0;
        GuiListboxSetBarValue(lb);
    }
    if (event->ieY > bottom) {
        GuiListboxMeasure(lb);
        // Lowest offset that still shows the last line. Example: extent 300, padding 4, adjust -8
        // and height 200 give 104, so lbScrollY stops at -104; a list that fits gives 0.
        int lowest = lb->lbExtentY - lb->lbVerticalPadding - lb->lbHeightAdjust - node->gHeight;
        lowest = lowest > 0 ? -lowest : 0;
        lb->lbScrollY -= lb->lbScrollRate;
        if (lb->lbScrollY < lowest)
            lb->lbScrollY = lowest;
        GuiListboxSetBarValue(lb);
    }
    // Selects the entry whose position equals the row, keeping the storage pointer.
    StrListIter it;
    for (int more = StrListFirst(list, &it); more; more = StrListNext(list, &it))
        if (it.sliPosition == row) {
            lb->lbSelectedIndex = row;
            lb->lbSelectedText = it.sliText;
            break;
        }
}

// ---- drawing ----

// The widget as a GuiAnimation draws it: picture, text, "@draw".
static int GuiListboxDrawWidget(ResID id)
{
    Gui *node = GuiByID(id);
    // Returns 1 when the widget no longer exists.
    return node ? GuiAnimationEventProc(node, GUI_EVENT_DRAW, 0) : 1;
}

// Brings a bar's range up to date with the list's extent along its axis and
// clamps the scroll offset into it.
static void GuiListboxFitBar(GuiListbox *lb, GuiScrollBar *bar, int extent, int page, int *scroll)
{
    // Without a bar, the offset along that axis is not clamped here.
    if (!bar)
        return;
    bar->sbMinValue = 0;
    bar->sbPageSize = page;
    // Example: extent 300 and page 180 give a range 0..120, and the scroll offset is then kept
    // within -120..0.
    bar->sbMaxValue = extent - page > 0 ? extent - page : 0;
    bar->sbScrollRate = lb->lbScrollRate;
    if (bar->sbValue < bar->sbMinValue)
        bar->sbValue = bar->sbMinValue;
    if (bar->sbValue > bar->sbMaxValue)
        bar->sbValue = bar->sbMaxValue;
    if (*scroll < -bar->sbMaxValue)
        *scroll = -bar->sbMaxValue;
    if (*scroll > -bar->sbMinValue)
        *scroll = -bar->sbMinValue;
}

static int GuiListboxDraw(Gui *node, bool directory)
{
    ResID id = node->gRes.rID;
    // The widget is drawn once before the entries. That draw can release the box, hence the lookup
    // again by identifier.
    GuiListboxDrawWidget(id);
    GuiListbox *lb = GuiListboxOf(ResByID(id));
    if (!lb)
        return 1;
    node = &lb->lbAnimation.aGui;
    Textfont *font = lb->lbFontID >= 0 ? TextfontByID(lb->lbFontID) : GuiAnimationFont(node);
    if (!font || !VideoHasPrimary())
        return directory ? GuiListboxDrawWidget(id) : 0;
    Textfont *hfont = TextfontByID(lb->lbHilightedFontID);
    if (!hfont)
        hfont = font;
    GuiScrollBar *hbar = GuiScrollBarOf(ResByID(lb->lbHBarID));
    GuiScrollBar *vbar = GuiScrollBarOf(ResByID(lb->lbVBarID));
    // List area size: the widget size plus the adjusts, less each bar and a 2-pixel gap.
    int h = node->gHeight + lb->lbHeightAdjust, w = node->gWidth + lb->lbWidthAdjust;
    if (hbar)
        h -= hbar->sbAnimation.aGui.gHeight + 2;
    if (vbar)
        w -= vbar->sbAnimation.aGui.gWidth + 2;
    GuiListboxMeasure(lb);
    GuiListboxFitBar(lb, hbar, lb->lbExtentX, w, &lb->lbScrollX);
    GuiListboxFitBar(lb, vbar, lb->lbExtentY, h, &lb->lbScrollY);
    int left = node->gScreenX + lb->lbHorizontalPadding, top = node->gScreenY + lb->lbVerticalPadding;
    int x = left + lb->lbScrollX, y = top + lb->lbScrollY;
    VideoSurface *primary = VideoGetPrimary();
    VideoRect old;
    // Entries are clipped to the list area. The old clip is restored after the loop.
    VideoSetClip(primary, left, top, left + w, top + h, &old);
    StrList *list = GuiListboxStrList(lb);
    StrListIter it;
    int more = list ? StrListFirst(list, &it) : 0;
    int line = font->tfHeight;
    // Skips lines that end above the area. Example: top 100, y 60 and 16-high lines skip two, and
    // drawing starts at y 92, partly clipped.
    if (!directory)
        for (; more && y + line < top; more = StrListNext(list, &it))
            y += line;
    // A directory list box draws every entry and leaves the rest to the clip.
    for (; more && (directory || y <= top + h); more = StrListNext(list, &it)) {
        // Compares the pointer, not the text, so of two equal strings only the selected one is
        // highlighted.
        if (it.sliText == lb->lbSelectedText) {
            if ((uint32_t)lb->lbHilightedColor != videoKeyColor)
                VideoDrawRect(primary, x, y, x + (w > lb->lbExtentX ? w : lb->lbExtentX), y + line,
                              (uint32_t)lb->lbHilightedColor, (uint32_t)lb->lbHilightedColor, 0);
            TextfontDraw(primary, hfont, it.sliText, x, y);
        } else {
            TextfontDraw(primary, font, it.sliText, x, y);
        }
        y += line;
    }
    VideoSetClipRect(primary, &old, nullptr);
    // The widget is drawn again after the entries, so its picture, text and "@draw" end up above
    // the list.
    return GuiListboxDrawWidget(id);
}

// ---- events ----

int GuiListboxEventProc(Gui *node, int code, intptr_t arg)
{
    GuiListbox *lb = (GuiListbox *)node;
    switch (code) {
    // List boxes accept the keyboard focus.
    case GUI_QUERY_FOCUS:
        return 1;
    case GUI_EVENT_HIT_TEST:
        return GuiEventProcDefault(node, code, arg);
    case GUI_EVENT_INPUT:
        GuiListboxInput(lb, (InputEvent *)arg);
        return 0;
    case GUI_EVENT_SCROLL: {
        GuiScrollBar *bar = GuiScrollBarOf((Res *)arg);
        if (!arg)
            return 0;
        // A bar's report sets the scroll offset to its negated value.
        if (bar && bar->sbKind == GUI_SCROLLBAR_HORIZONTAL)
            lb->lbScrollX = -bar->sbValue;
        else if (bar && bar->sbKind == GUI_SCROLLBAR_VERTICAL)
            lb->lbScrollY = -bar->sbValue;
        return 1;
    }
    case GUI_EVENT_DRAW:
        return GuiListboxDraw(node, false);
    default:
        return GuiAnimationEventProc(node, code, arg);
    }
}

// ---- directory list boxes ----

int GuiDirListboxLoadDir(GuiDirListbox *dl, const char *directory)
{
    GuiListbox *lb = &dl->dlListbox;
    StrList *list = GuiListboxStrList(lb);
    // A directory that cannot be opened leaves the list, selection and Directory property
    // untouched.
    if (!list || !directory || !XDirOpen(directory, nullptr))
        return 0;
    StrListClear(list);
    // The selection is dropped right after clearing because it pointed into the cleared storage.
    GuiListboxSelectNone(lb);
    if (char *entry = StrListAppend(list, "[Parent]"))
        StrListTagSet(list, entry + 4, GUI_DIR_ENTRY_PARENT);
    int isDir = 0;
    // XDirEntry reports each name and sets isDir for it. The loop ends when it gives null.
    while (const char *name = XDirEntry(-1, nullptr, nullptr, &isDir)) {
        char *entry = StrListAppend(list, name);
        // If an append fails, the list keeps the entries read so far, the directory is closed, and
        // Directory is not updated.
        if (!entry) {
            LogPrintf(LOG_DEBUG, "GuiDirListboxLoadDir: ran out of space!\n");
            XDirClose();
            return 0;
        }
        StrListTagSet(list, entry + 4, isDir ? GUI_DIR_ENTRY_DIR : GUI_DIR_ENTRY_FILE);
    }
    XDirClose();
    // Directory is updated only after a full listing, and the view returns to the top.
    ResPropCopyStr(&lb->lbAnimation.aGui.gRes, "Directory", directory, 0);
    lb->lbScrollX = lb->lbScrollY = 0;
    return 1;
}

// The directory an entry opens: a subdirectory joined to the directory
// shown, or for "[Parent]" the directory less its last component. An empty
// directory is the game directory: a subdirectory is then its name alone.
static bool GuiDirListboxTarget(GuiDirListbox *dl, const char *entry, int tag, char *path, int size)
{
    const char *dir = dl->dlDirectory ? dl->dlDirectory : "";
    if (tag == GUI_DIR_ENTRY_DIR) {
        // A return of size or more means snprintf cut the path off, so the target is refused.
        int n = dir[0] ? snprintf(path, (size_t)size, "%s/%s", dir, entry) : snprintf(path, (size_t)size, "%s", entry);
        return n >= 0 && n < size;
    }
    // Parent: drops one trailing slash, then the last component, then the slash before it.
    // Example: "saves/slot1/" becomes "saves", and "saves" becomes "", the game directory.
    if (strlen(dir) >= (size_t)size)
        return false;
    strcpy(path, dir);
    size_t n = strlen(path);
    if (n > 0 && path[n - 1] == '/')
        path[--n] = 0;
    while (n > 0 && path[n - 1] != '/')
        path[--n] = 0;
    if (n > 0)
        path[--n] = 0;
    return true;
}

static int GuiDirListboxActivate(Gui *node, intptr_t arg)
{
    GuiDirListbox *dl = (GuiDirListbox *)node;
    GuiListbox *lb = &dl->dlListbox;
    StrList *list = GuiListboxStrList(lb);
    if (list && lb->lbSelectedText) {
        int tag = StrListTagGet(list, lb->lbSelectedText);
        char path[GUI_DIR_PATH_MAX + 1];
        // Only subdirectory and "[Parent]" entries are opened.
        if ((tag == GUI_DIR_ENTRY_DIR || tag == GUI_DIR_ENTRY_PARENT) &&
            GuiDirListboxTarget(dl, lb->lbSelectedText, tag, path, (int)sizeof path) &&
            GuiDirListboxLoadDir(dl, path))
            return 0;
    }
    // Files, no selection, or a directory that fails to load fall back to the list box's
    // activation.
    return GuiListboxEventProc(node, GUI_EVENT_ACTIVATE, arg);
}

int GuiDirListboxEventProc(Gui *node, int code, intptr_t arg)
{
    switch (code) {
    case GUI_EVENT_ACTIVATE:
        return GuiDirListboxActivate(node, arg);
    case GUI_EVENT_DRAW:
        // The directory draw draws every entry and relies on the clip.
        return GuiListboxDraw(node, true);
    default:
        return GuiListboxEventProc(node, code, arg);
    }
}
