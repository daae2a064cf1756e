// The in-game editor layer: activation keys, picking, the property list and
// moving the selected node.
//
// The list is made of ordinary GUI resources created from the game's property
// files, but in the pool "EditorProperties": every refresh releases the
// previous list to the pool's one mark and sets it again, so the game's own
// pool and marks are never touched. Anything that runs while the editor pool
// is current goes back to the pool that was current before.
//
// Picking, moving and refreshing run inside the input walk; the list they
// build hangs below the editor layer, which the walk then enters by
// identifier, so releasing the old list under it is safe.
#include "gui/gui_editor_layer.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>

#include "console/cvar.h"
#include "core/darray.h"
#include "core/index.h"
#include "core/log.h"
#include "core/str.h"
#include "gfx/textfont.h"
#include "gfx/video.h"
#include "gui/gui_button.h"
#include "gui/gui_textinput.h"
#include "input/input.h"
#include "res/resprop.h"
#include "res/restype.h"

enum {
    GEL_POOL_SIZE = 524288,
    GEL_ARRAY_BYTES = 4096,
    GEL_INDEX_BYTES = 128,
    GEL_GRID = 4,
    GEL_COLUMN_GAP = 14,     // from the game screen's right edge to the labels
    GEL_VALUE_OFFSET = 102,  // from a label to its value field
    GEL_VALUE_MARGIN = 116,  // the panel's width less the value width
    GEL_VALUE_MIN_WIDTH = 100,
    GEL_LINE_DEFAULT = 12,
    GEL_KEY_E = 101,
    GEL_KEY_SPACE = 32,
    GEL_KEY_UP = 301,
    GEL_KEY_LEFT = 302,
    GEL_KEY_RIGHT = 303,
    GEL_KEY_DOWN = 304,
    GEL_MODIFIERS = INPUT_FLAG_ALT | INPUT_FLAG_SHIFT | INPUT_FLAG_CONTROL | INPUT_FLAG_COMMAND
};

static const char gelName[] = "editor.gel";
static const char gelDisplayName[] = "editor.gel/selected_display_name";
static const char gelLock[] = "editor.gel/SelectionLock";
static const char gelLocked[] = "editor.gel/SelectionLock/Locked";
static const char gelUnLocked[] = "editor.gel/SelectionLock/UnLocked";

GuiEditorState guiEditor = {0, -1, -1, GEL_GRID};

static int gelTypeID = -1;
static DArray gelDisplayArray; // GuiEditorProperty rows
static Index gelDisplayIndex;  // positions in the array, by property name

// ---- the type ----

static void GuiEditorTypeUnInit()
{
    gelTypeID = -1;
    guiEditor = {0, -1, -1, GEL_GRID};
    DArrayFree(&gelDisplayArray);
    IndexFree(&gelDisplayIndex);
}

int GuiEditorLayerTypeID()
{
    if (gelTypeID < 0) {
        gelTypeID = ResTypeCreate("GuiEditorLayer", 0, nullptr, GuiLayerAlloc, GuiEditorFreeProc, GuiEditorInitProc,
                                  GuiEditorLoadedProc, nullptr, nullptr, GuiLayerTypeID());
        ResTypeExtRegister("gel", gelTypeID);
        ResTypeSetUnInitProc(gelTypeID, GuiEditorTypeUnInit);
        IndexInit(&gelDisplayIndex, GEL_INDEX_BYTES, "gelDisplayPropertyIndex", 0);
        DArrayInit(&gelDisplayArray, (int)sizeof(GuiEditorProperty), "gelDisplayPropertyDArray");
        // Room for a list of the usual length from the start; no rows yet.
        DArrayGrow(&gelDisplayArray, GEL_ARRAY_BYTES / (int)sizeof(GuiEditorProperty));
        DArrayShrink(&gelDisplayArray, 0);
    }
    return gelTypeID;
}

void GuiEditorInitProc(Res *r, int flags)
{
    Gui *node = (Gui *)r;
    node->gEventProc = GuiEditorEventProc;
    GuiLayerInitProc(r, flags);
    node->gHidden = 1;
    r->rFlags |= RES_EDITOR_IGNORE;
}

// The editor pool starts with one unlabelled mark: each refresh releases to
// it. Only that pool's marks are cleared here; the game's stay as they are.
void GuiEditorLoadedProc(Res *r, int flags)
{
    GuiLayerLoadedProc(r, flags);
    guiEditor.gelPoolID = ResPoolAlloc("EditorProperties", GEL_POOL_SIZE);
    int previous = ResPoolSet(guiEditor.gelPoolID);
    ResMark("");
    ResMark(nullptr);
    ResPoolSet(previous);
}

// The pool goes with the layer, unless it still holds a list: the layer is
// released by a release of the game's pool, during which the list cannot be
// released, and its records must stay valid while they are indexed.
void GuiEditorFreeProc(Res *r)
{
    int pool = guiEditor.gelPoolID;
    guiEditor.gelActive = 0;
    guiEditor.gelSelectedID = -1;
    guiEditor.gelPoolID = -1;
    if (pool >= 0) {
        int previous = ResPoolSet(pool);
        int held = ResPoolCurrent()->rpAllocIndex.count;
        ResPoolSet(previous);
        if (held == 0)
            ResPoolFree(pool);
        else
            LogPrintf(LOG_WARNING, "GuiEditorFreeProc: the editor's pool keeps its %d resources\n", held);
    }
    GuiFreeProc(r);
}

// ---- content ----

static int GuiEditorCVar(const char *name)
{
    return CVarGetIntValue(CVarFind(name));
}

// A content resource by name; a missing one ends the program in ResAlloc.
static Res *GuiEditorContent(const char *name)
{
    return ResAlloc(name, 0);
}

static Gui *GuiEditorLayer()
{
    return GuiByID(GuiEditorContent(gelName)->rID);
}

// The lock's child now shown: the group's active child, its first when none is set.
static ResID GuiEditorLockShown()
{
    GuiButtonGroup *group = GuiButtonGroupOf(GuiByID(GuiEditorContent(gelLock)->rID));
    if (!group)
        return -1;
    return group->bgActiveID >= 0 ? group->bgActiveID : group->bgGui.gChildID;
}

static bool GuiEditorLocked()
{
    return GuiEditorLockShown() == GuiEditorContent(gelLocked)->rID;
}

static void GuiEditorToggleLock()
{
    GuiButtonGroup *group = GuiButtonGroupOf(GuiByID(GuiEditorContent(gelLock)->rID));
    if (!group)
        return;
    ResID locked = GuiEditorContent(gelLocked)->rID;
    ResID unlocked = GuiEditorContent(gelUnLocked)->rID;
    group->bgActiveID = GuiEditorLockShown() == locked ? unlocked : locked;
}

// ---- the property list ----

static int GuiEditorCompareRows(const void *a, const void *b)
{
    const GuiEditorProperty *ra = (GuiEditorProperty *)DArrayGet(&gelDisplayArray, (int)(intptr_t)a);
    const GuiEditorProperty *rb = (GuiEditorProperty *)DArrayGet(&gelDisplayArray, (int)(intptr_t)b);
    int order = strcmp(ra->epDesc->pdName, rb->epDesc->pdName);
    // A name a type shadows stays in the order of the types.
    return order ? order : (int)((intptr_t)a - (intptr_t)b);
}

// The descriptors of the node's type and of all its ancestors, sorted by name.
static void GuiEditorCollect(Res *r)
{
    DArrayShrink(&gelDisplayArray, 0);
    IndexClear(&gelDisplayIndex);
    for (ResType *t = ResTypeGet(r->rTypeID); t; t = ResTypeGet(t->rtParentID)) {
        for (ResPropDesc *d = t->rtPropList; d && d->pdType; d++) {
            int pos = DArrayAdd(&gelDisplayArray);
            *(GuiEditorProperty *)DArrayGet(&gelDisplayArray, pos) = {d, -1, -1};
            IndexAppend(&gelDisplayIndex, (void *)(intptr_t)pos);
        }
    }
    IndexSort(&gelDisplayIndex, GuiEditorCompareRows);
}

// A node of the list, from its property file, placed below the editor layer.
static Res *GuiEditorCreate(int type, const char *name, const char *propFile, int x, int y)
{
    Gui *node = GuiByID(ResCreateWithPropFileByTypeID(type, 0, name, propFile)->rID);
    if (!node)
        return nullptr;
    node->gX = x;
    node->gY = y;
    GuiAppendChild(GuiEditorLayer(), node);
    return &node->gRes;
}

// Sets a text input's text, cut to what its buffer holds.
static void GuiEditorSetText(Res *r, std::string text)
{
    int capacity = 0;
    if (r && ResPropGetInt(r, "MaxLength", &capacity, 0) && capacity > 0 && (int)text.size() >= capacity)
        text.resize((size_t)capacity - 1);
    if (r)
        ResPropCopyStr(r, "InputText", text.c_str(), 0);
}

static std::string GuiEditorFormat(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
static std::string GuiEditorFormat(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    va_list again;
    va_copy(again, args);
    int n = vsnprintf(nullptr, 0, fmt, args);
    va_end(args);
    std::string text(n > 0 ? (size_t)n : 0, '\0');
    vsnprintf(text.data(), text.size() + 1, fmt, again);
    va_end(again);
    return text;
}

// The value field of a resource reference: a layer with a text and an
// expand widget that learns the reference.
static ResID GuiEditorResField(const char *name, ResID value, int x, int y)
{
    Res *field = GuiEditorCreate(GuiLayerTypeID(), name, "res_src.gl.p", x, y);
    ResID fieldID = field ? field->rID : -1;
    Res *expand = GuiEditorContent((std::string(name) + "/expand").c_str());
    ResPropSetResID(expand, "res_id", value, 0);
    ResPropSetInt(expand, "hidden", value < 0 ? 1 : 0, 0);
    Res *target = ResByID(value);
    std::string text = value < 0   ? GuiEditorFormat("(%d)", value)
                       : target ? GuiEditorFormat("%s(%d)", ResNameOf(target), value)
                                : GuiEditorFormat("<RELEASED>(%d)", value);
    GuiEditorSetText(GuiEditorContent((std::string(name) + "/text").c_str()), text);
    return fieldID;
}

// One row: the label, then the value field by the property's type.
static void GuiEditorRow(Res *selected, GuiEditorProperty *row, int pos, int x, int y, int valueWidth)
{
    ResPropDesc *d = row->epDesc;
    char label[64], edit[64];
    StrPrintf(label, sizeof(label), "editor.gel/property_label%05d", pos);
    StrPrintf(edit, sizeof(edit), "editor.gel/property_edit%05d", pos);
    Res *labelRes = GuiEditorCreate(GuiTextinputTypeID(), label, "editor/property_display_name.p", x, y);
    row->epLabelID = labelRes ? labelRes->rID : -1;
    if (labelRes)
        ResPropSetInt(labelRes, "Hidden", 0, 0);
    GuiEditorSetText(ResByID(row->epLabelID), d->pdName);
    selected = ResByID(selected->rID);
    if (!selected)
        return;
    int vx = x + GEL_VALUE_OFFSET;
    switch (d->pdType) {
    case RESPROP_TYPE_STR: {
        char *str = nullptr;
        if (!ResPropGetResStr(selected, d->pdName, &str, 0))
            return;
        std::string text = GuiEditorFormat("%s [%d bytes]", str ? str : "", ResStrSize(str));
        Res *field = GuiEditorCreate(GuiTextinputTypeID(), edit, "editor/property_str.p", vx, y);
        if (Gui *node = field ? GuiByID(field->rID) : nullptr)
            node->gWidth = valueWidth;
        GuiEditorSetText(field, text);
        row->epEditID = field ? field->rID : -1;
        return;
    }
    case RESPROP_TYPE_RESID: {
        ResID value = -1;
        if (ResPropGetResID(selected, d->pdName, &value, 0))
            row->epEditID = GuiEditorResField(edit, value, vx, y);
        return;
    }
    case RESPROP_TYPE_SPECIAL:
        return;
    case RESPROP_TYPE_INT:
    case RESPROP_TYPE_BOOL:
    case RESPROP_TYPE_STRID: {
        int value = 0;
        if (!ResPropGetInt(selected, d->pdName, &value, 0))
            return;
        Res *field = GuiEditorCreate(GuiTextinputTypeID(), edit, "editor/property_int.p", vx, y);
        GuiEditorSetText(field, GuiEditorFormat("%d", value));
        row->epEditID = field ? field->rID : -1;
        return;
    }
    default:
        LogPrintf(LOG_ERROR, "Unhandled case in %s:%d\n", __FILE_NAME__, __LINE__);
        return;
    }
}

// The list of the selected node, built in the editor pool.
static void GuiEditorBuild()
{
    Res *nameRes = GuiEditorContent(gelDisplayName);
    Res *selected = ResByID(guiEditor.gelSelectedID);
    if (!selected) {
        guiEditor.gelSelectedID = -1;
        ResPropSetInt(nameRes, "Hidden", 1, 0);
        return;
    }
    GuiTextinput *display = GuiTextinputOf(GuiByID(nameRes->rID));
    Textfont *font = display ? TextfontByID(display->tiFontID) : nullptr;
    int height = font ? TextfontGetHeight(font, " ") + 2 : GEL_LINE_DEFAULT;
    int spacing = height + height / 2;
    int screenX = GuiEditorCVar("SCREEN_MAX_X");
    int x = screenX + GEL_COLUMN_GAP;
    // Without room beside the game screen the fields still get a width.
    int valueWidth = GuiEditorCVar("EDITOR_MAX_X") - screenX - GEL_VALUE_MARGIN;
    if (valueWidth <= 0)
        valueWidth = GEL_VALUE_MIN_WIDTH;
    ResPropSetInt(nameRes, "Hidden", 0, 0);
    GuiEditorSetText(ResByID(nameRes->rID), GuiEditorFormat("%s(%d)", ResNameOf(selected), selected->rID));
    GuiEditorCollect(selected);
    int y = 0;
    for (int i = 0; i < gelDisplayIndex.count; i++, y += spacing) {
        int pos = (int)(intptr_t)gelDisplayIndex.items[i];
        GuiEditorRow(selected, (GuiEditorProperty *)DArrayGet(&gelDisplayArray, pos), i, x, y, valueWidth);
        if (!(selected = ResByID(guiEditor.gelSelectedID)))
            return;
    }
}

void GuiEditorRefresh()
{
    if (guiEditor.gelPoolID < 0)
        return;
    int previous = ResPoolSet(guiEditor.gelPoolID);
    ResRelease(nullptr);
    ResMark(nullptr);
    DArrayShrink(&gelDisplayArray, 0);
    IndexClear(&gelDisplayIndex);
    GuiEditorBuild();
    ResPoolSet(previous);
}

void GuiEditorSelect(ResID id)
{
    if (id < 0)
        return;
    guiEditor.gelSelectedID = id;
    GuiEditorRefresh();
}

void GuiEditorDeactivate()
{
    LogPrintf(LOG_DEBUG, "Deactivating Editor.\n");
    Gui *layer = GuiEditorLayer();
    ResID id = layer->gRes.rID;
    layer->gHidden = 1;
    guiEditor.gelSelectedID = -1;
    GuiEditorRefresh();
    guiEditor.gelActive = 0;
    GuiToBack(GuiByID(id));
}

// ---- picking ----

static bool GuiEditorContains(Gui *node, int x, int y)
{
    return x >= node->gScreenX && x < node->gScreenX + node->gWidth && y >= node->gScreenY &&
           y < node->gScreenY + node->gHeight;
}

// The node after node in a pre-order walk of the whole tree, the top-level
// list included; hidden nodes are not entered.
static Gui *GuiEditorWalkNext(Gui *node)
{
    if (!node->gHidden)
        if (Gui *child = GuiByID(node->gChildID))
            return child;
    for (; node; node = GuiByID(node->gParentID))
        if (Gui *next = GuiByID(node->gNextID))
            return next;
    return nullptr;
}

// From node on, the first node that holds the point and may be picked. A
// walk that comes back to a node it has passed (links in a circle) ends.
static Gui *GuiEditorFind(Gui *node, int x, int y)
{
    std::unordered_set<ResID> seen;
    for (; node && seen.insert(node->gRes.rID).second; node = GuiEditorWalkNext(node))
        if (!node->gHidden && !(node->gRes.rFlags & RES_EDITOR_IGNORE) && GuiEditorContains(node, x, y))
            return node;
    return nullptr;
}

// The next node under the point after the selection, from the start again
// once; repeated clicks on one spot cycle through all of them.
static void GuiEditorPick(int x, int y)
{
    Gui *selected = GuiByID(guiEditor.gelSelectedID);
    Gui *found = nullptr;
    if (selected && GuiEditorContains(selected, x, y))
        found = GuiEditorFind(GuiEditorWalkNext(selected), x, y);
    else
        found = GuiEditorFind(GuiByID(guiRootID), x, y);
    if (!found)
        found = GuiEditorFind(GuiByID(guiRootID), x, y);
    ResID id = found ? found->gRes.rID : -1;
    guiEditor.gelSelectedID = -1;
    if (id >= 0)
        GuiEditorSelect(id);
    else
        GuiEditorRefresh();
}

// ---- moving ----

static void GuiEditorMove(int code, int flags)
{
    Gui *node = GuiByID(guiEditor.gelSelectedID);
    if (!node)
        return;
    bool alt = flags & INPUT_FLAG_ALT, control = flags & INPUT_FLAG_CONTROL;
    int step = alt && control ? 50 : control ? 10 : alt ? 5 : 1;
    int grid = guiEditor.gelGrid;
    bool forward = code == GEL_KEY_RIGHT || code == GEL_KEY_DOWN;
    int *coord = code == GEL_KEY_LEFT || code == GEL_KEY_RIGHT ? &node->gX : &node->gY;
    int value = forward ? *coord + step : *coord - step;
    if (flags & INPUT_FLAG_SHIFT) {
        value = value / grid * grid;
        if (forward && step < grid)
            value += grid;
    }
    *coord = value;
    GuiEditorRefresh();
}

// ---- events ----

static void GuiEditorActivate(Gui *layer)
{
    LogPrintf(LOG_DEBUG, "Activating Editor.\n");
    layer->gHidden = 0;
    guiEditor.gelActive = 1;
    GuiToFront(layer);
}

static void GuiEditorKey(InputEvent *event)
{
    int code = event->ieCode, flags = event->ieFlags;
    bool down = flags & INPUT_FLAG_PRESSED;
    if (code == INPUT_CODE_ESCAPE) {
        GuiEditorDeactivate();
    } else if (code == GEL_KEY_SPACE) {
        if (down && !(flags & GEL_MODIFIERS) && guiEditor.gelSelectedID >= 0)
            GuiEditorToggleLock();
    } else if (code >= GEL_KEY_UP && code <= GEL_KEY_DOWN) {
        if ((down || (flags & INPUT_FLAG_REPEAT)) && GuiEditorLocked())
            GuiEditorMove(code, flags);
    }
}

// A click inside the game screen with no modifier picks.
static void GuiEditorMouse(InputEvent *event)
{
    if (event->ieCode != INPUT_CODE_MOUSE1 || !(event->ieFlags & INPUT_FLAG_PRESSED) ||
        (event->ieFlags & GEL_MODIFIERS))
        return;
    int x = event->ieX, y = event->ieY;
    if (x > 0 && x < GuiEditorCVar("SCREEN_MAX_X") && y > 0 && y < GuiEditorCVar("SCREEN_MAX_Y"))
        GuiEditorPick(x, y);
}

int GuiEditorEventProc(Gui *node, int code, intptr_t arg)
{
    ResID id = node->gRes.rID;
    if (code == GUI_EVENT_INPUT) {
        InputEvent *event = (InputEvent *)arg;
        if (!guiEditor.gelActive) {
            if (event->ieDevice == INPUT_DEVICE_KEYBOARD && event->ieCode == GEL_KEY_E &&
                (event->ieFlags & INPUT_FLAG_CONTROL))
                GuiEditorActivate(node);
            return 1;
        }
        if (event->ieDevice == INPUT_DEVICE_KEYBOARD)
            GuiEditorKey(event);
        else if (event->ieDevice == INPUT_DEVICE_MOUSE)
            GuiEditorMouse(event);
        // Refreshing may have run handlers: the layer is looked up again.
        if (!(node = GuiByID(id)))
            return 1;
    } else if (code == GUI_EVENT_HIT_TEST && guiEditor.gelActive) {
        // The game screen is the editor's: the game's widgets get no pointer.
        GuiHitTest *hit = (GuiHitTest *)arg;
        if (hit->htX >= 0 && hit->htX < GuiEditorCVar("SCREEN_MAX_X") && hit->htY >= 0 &&
            hit->htY < GuiEditorCVar("SCREEN_MAX_Y"))
            hit->htResult = id;
    } else if (code == GUI_EVENT_DRAW && guiEditor.gelActive && VideoHasPrimary()) {
        // The panel lies beside the game screen, where the frame's clip does
        // not reach: the editor, drawn last as the front layer, opens the clip
        // to the whole surface for itself and its children. The next frame
        // starts from the game screen's clip again.
        VideoSurface *primary = VideoGetPrimary();
        VideoSetClip(primary, 0, 0, primary->vsWidth - 1, primary->vsHeight - 1, nullptr);
    }
    return GuiLayerEventProc(node, code, arg);
}
