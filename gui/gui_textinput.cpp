// Text input fields: the "InputText" buffer (a ResStr whose capacity is the
// most the text can take), the editing keys, the click that takes the focus
// and places the cursor, and the drawing of the text, clipped to the padded
// area, with the cursor picture of the present mode.
//
// "Length" and "CursorPos" may be written by scripts: before each key they
// are brought back into the buffer (length below the capacity, cursor within
// the text), so no edit reaches past it.
#include "gui/gui_textinput.h"

#include <cstddef>
#include <cstring>

#include "core/log.h"
#include "core/system.h"
#include "gfx/animation.h"
#include "gfx/image.h"
#include "gfx/textfont.h"
#include "gfx/video.h"
#include "input/input.h"
#include "res/rescontent.h"
#include "res/resprop.h"
#include "res/restype.h"

enum {
    GUI_TEXTINPUT_DEFAULT_SIZE = 4096, // the buffer of an input loaded without a text
    GUI_TEXTINPUT_FIRST_SIZE = 256     // the first try for a buffer made by a set
};
// Key codes compared with the event's ieCode by the editing keys and by typing.
enum { GUI_TEXTINPUT_KEY_LEFT = 302, GUI_TEXTINPUT_KEY_RIGHT = 303, GUI_TEXTINPUT_KEY_INSERT = 305,
       GUI_TEXTINPUT_KEY_BACKSPACE = 8, GUI_TEXTINPUT_KEY_DELETE = 308, GUI_TEXTINPUT_KEY_ENTER = 10 };
// The "Kind" of the scroll bars an input adopts.
enum { GUI_TEXTINPUT_BAR_HORIZONTAL = 0, GUI_TEXTINPUT_BAR_VERTICAL = 1 };

// The text input's type index, -1 until GuiTextinputTypeID creates the type and again after the
// uninit procedure runs.
static int guiTextinputTypeID = -1;

// Declared ahead because the property table below names these procedures.
static int GuiTextinputMaxLengthGet(Res *r, const char *name, void *out, int arg);
static int GuiTextinputTextGet(Res *r, const char *name, void *out, int arg);

// Each field is a 4-byte value at the field's offset; the STREAMED variant adds the stream flag to
// it.
#define GUI_TEXTINPUT_FIELD(name, field, type, def, flags)                                                        \
    {.pdName = name, .pdOffset = offsetof(GuiTextinput, field), .pdSize = 4, .pdType = type, .pdDefault = def, \
     .pdFlags = flags}
#define GUI_TEXTINPUT_STREAMED(name, field, type, def) \
    GUI_TEXTINPUT_FIELD(name, field, type, def, RESPROP_FLAG_STREAM)

// CursorPos and Length are derived, not streamed, and have no default: loading and the InputText
// setter fill them in. MaxLength and InputText have no offset and go through their get and set
// procedures.
static ResPropDesc guiTextinputProps[] = {
    GUI_TEXTINPUT_STREAMED("InputDisabled", tiInputDisabled, RESPROP_TYPE_BOOL, 0),
    GUI_TEXTINPUT_FIELD("CursorPos", tiCursorPos, RESPROP_TYPE_INT, 0, RESPROP_FLAG_DERIVED | RESPROP_FLAG_NO_DEFAULT),
    GUI_TEXTINPUT_FIELD("Length", tiLength, RESPROP_TYPE_INT, 0, RESPROP_FLAG_DERIVED | RESPROP_FLAG_NO_DEFAULT),
    GUI_TEXTINPUT_STREAMED("InsertCursorID", tiInsertCursorID, RESPROP_TYPE_RESID, -1),
    GUI_TEXTINPUT_STREAMED("OverwriteCursorID", tiOverwriteCursorID, RESPROP_TYPE_RESID, -1),
    GUI_TEXTINPUT_STREAMED("ValidationID", tiValidationID, RESPROP_TYPE_RESID, -1),
    GUI_TEXTINPUT_STREAMED("Multiline", tiMultiline, RESPROP_TYPE_BOOL, 0),
    GUI_TEXTINPUT_STREAMED("Overwrite", tiOverwrite, RESPROP_TYPE_BOOL, 0),
    GUI_TEXTINPUT_STREAMED("WordWrap", tiWordWrap, RESPROP_TYPE_BOOL, 0),
    GUI_TEXTINPUT_STREAMED("InputFontID", tiFontID, RESPROP_TYPE_RESID, -1),
    GUI_TEXTINPUT_STREAMED("ScrollX", tiScrollX, RESPROP_TYPE_INT, 0),
    GUI_TEXTINPUT_STREAMED("ScrollY", tiScrollY, RESPROP_TYPE_INT, 0),
    GUI_TEXTINPUT_STREAMED("InputTextX", tiTextX, RESPROP_TYPE_INT, 0),
    GUI_TEXTINPUT_STREAMED("InputTextWidthAdjust", tiWidthAdjust, RESPROP_TYPE_INT, -8),
    GUI_TEXTINPUT_STREAMED("InputTextY", tiTextY, RESPROP_TYPE_INT, 0),
    GUI_TEXTINPUT_STREAMED("InputTextHeightAdjust", tiHeightAdjust, RESPROP_TYPE_INT, -8),
    GUI_TEXTINPUT_STREAMED("InputHorizontalPadding", tiHorizontalPadding, RESPROP_TYPE_INT, 4),
    GUI_TEXTINPUT_STREAMED("InputVerticalPadding", tiVerticalPadding, RESPROP_TYPE_INT, 4),
    // Read only: a value in a property file is read and dropped.
    {.pdName = "MaxLength",
     .pdGetProc = GuiTextinputMaxLengthGet,
     .pdType = RESPROP_TYPE_INT,
     .pdDefault = 0,
     .pdFlags = RESPROP_FLAG_STREAM},
    {.pdName = "InputText",
     .pdGetProc = GuiTextinputTextGet,
     .pdSetProc = GuiInputtextSetInputText,
     .pdType = RESPROP_TYPE_STR,
     .pdFlags = RESPROP_FLAG_STREAM | RESPROP_FLAG_NO_DEFAULT},
    {.pdName = "InputHorizontalAlign",
     .pdOffset = offsetof(GuiTextinput, tiHorizontalAlign),
     .pdSize = 4,
     .pdType = RESPROP_TYPE_INT,
     .pdConsts = guiHorizontalAlignConsts,
     .pdDefault = GUI_ALIGN_LEFT,
     .pdFlags = RESPROP_FLAG_STREAM},
    {.pdName = "InputVerticalAlign",
     .pdOffset = offsetof(GuiTextinput, tiVerticalAlign),
     .pdSize = 4,
     .pdType = RESPROP_TYPE_INT,
     .pdConsts = guiVerticalAlignConsts,
     .pdDefault = GUI_ALIGN_TOP,
     .pdFlags = RESPROP_FLAG_STREAM},
    {},
};

// ---- the type ----

static Res *GuiTextinputAlloc(const char *name, ResID id, int flags)
{
    // Allocates a record of the whole GuiTextinput size through the animation allocator, so the
    // base sits at its start.
    return GuiAnimationRecordAlloc((int)sizeof(GuiTextinput));
}

static void GuiTextinputInitProc(Res *r, int flags)
{
    GuiTextinput *input = (GuiTextinput *)r;
    // An event procedure already set on the record is kept; only an empty one gets the input's
    // procedure.
    if (!input->tiAnimation.aGui.gEventProc)
        input->tiAnimation.aGui.gEventProc = GuiTextinputEventProc;
    // The buffer stays null until "InputText" is set or loading ends; every identifier starts at
    // -1, which finds nothing.
    input->tiText = nullptr;
    input->tiInsertCursorID = input->tiOverwriteCursorID = input->tiValidationID = -1;
    input->tiFontID = input->tiDisabledFontID = input->tiHBarID = input->tiVBarID = -1;
    input->tiLength = input->tiCursorPos = input->tiScrollX = input->tiScrollY = 0;
    input->tiInputDisabled = 0;
    GuiAnimationInitProc(r, flags);
}

// The scroll bar type, when there is one, and a node's "Kind" as a bar of it (-1: not a bar).
static int GuiTextinputBarKind(Gui *node)
{
    int barType = ResTypeFindByName("GuiScrollBar");
    int kind = -1;
    // Answers -1 when the scroll bar type does not exist, when the node is not a bar or when its
    // "Kind" cannot be read.
    if (!node || barType < 0 || !ResTypeIsA(node->gRes.rTypeID, barType) ||
        !ResPropGetInt(&node->gRes, "Kind", &kind, 0))
        return -1;
    return kind;
}

static ResID GuiTextinputLoadCursor(ResID id, const char *fallback)
{
    // An identifier given by properties is kept as it is; otherwise the named picture is
    // allocated, and a failure leaves -1.
    if (id >= 0)
        return id;
    Res *picture = ResAlloc(fallback, 0);
    return picture ? picture->rID : -1;
}

static void GuiTextinputLoadedProc(Res *r, int flags)
{
    GuiTextinput *input = (GuiTextinput *)r;
    ResID id = r->rID;
    // A buffer set during loading keeps its text, and the length is measured only within the
    // buffer's capacity. Without one, an empty buffer of the default size is made.
    if (input->tiText) {
        input->tiLength = (int)strnlen(input->tiText, (size_t)ResStrSize(input->tiText));
    } else {
        input->tiText = ResStrAllocFor(r, GUI_TEXTINPUT_DEFAULT_SIZE);
        input->tiText[0] = 0;
    }
    // Loading a picture may run its handlers.
    ResID insertID = GuiTextinputLoadCursor(input->tiInsertCursorID, "insert_cursor.pcx");
    // Loading a cursor picture may release the input, so it is looked up again by identifier after
    // each load.
    if (!(input = GuiTextinputOf(GuiByID(id))))
        return;
    input->tiInsertCursorID = insertID;
    ResID overwriteID = GuiTextinputLoadCursor(input->tiOverwriteCursorID, "overwrite_cursor.pcx");
    if (!(input = GuiTextinputOf(GuiByID(id))))
        return;
    input->tiOverwriteCursorID = overwriteID;
    GuiChain along = GuiChainStart(GuiByID(input->tiAnimation.aGui.gChildID), &Gui::gNextID);
    // Every child is checked; when several bars share a kind, the last one in the chain is kept.
    for (Gui *child = GuiByID(input->tiAnimation.aGui.gChildID); child; child = GuiChainNext(&along, child)) {
        int kind = GuiTextinputBarKind(child);
        if (kind == GUI_TEXTINPUT_BAR_HORIZONTAL)
            input->tiHBarID = child->gRes.rID;
        else if (kind == GUI_TEXTINPUT_BAR_VERTICAL)
            input->tiVBarID = child->gRes.rID;
    }
}

static void GuiTextinputTypeUnInit()
{
    guiTextinputTypeID = -1;
}

int GuiTextinputTypeID()
{
    // Creates the type on first use as a child of the animation type.
    if (guiTextinputTypeID < 0) {
        guiTextinputTypeID =
            ResTypeCreate("GuiTextinput", RESTYPE_VIRTUAL, guiTextinputProps, GuiTextinputAlloc, GuiFreeProc,
                          GuiTextinputInitProc, GuiTextinputLoadedProc, nullptr, nullptr, GuiAnimationTypeID());
        ResTypeSetUnInitProc(guiTextinputTypeID, GuiTextinputTypeUnInit);
    }
    return guiTextinputTypeID;
}

GuiTextinput *GuiTextinputOf(Gui *node)
{
    // Null for a null node, before the type exists, or for a node of another type.
    return node && guiTextinputTypeID >= 0 && ResTypeIsA(node->gRes.rTypeID, guiTextinputTypeID)
               ? (GuiTextinput *)node
               : nullptr;
}

// ---- the text ----

static int GuiTextinputMaxLengthGet(Res *r, const char *name, void *out, int arg)
{
    GuiTextinput *input = (GuiTextinput *)r;
    *(int *)out = input->tiText ? ResStrSize(input->tiText) : -1;
    return 1;
}

static int GuiTextinputTextGet(Res *r, const char *name, void *out, int arg)
{
    *(char **)out = ((GuiTextinput *)r)->tiText;
    return 1;
}

// Each scroll bar that exists goes back to its minimum.
static void GuiTextinputBarsToStart(GuiTextinput *input)
{
    // Each bar that exists is set back to its own "MinValue"; a missing bar or one without a
    // readable minimum is skipped.
    for (ResID barID : {input->tiHBarID, input->tiVBarID}) {
        Gui *bar = GuiByID(barID);
        int minimum = 0;
        if (bar && ResPropGetInt(&bar->gRes, "MinValue", &minimum, 0))
            ResPropSetInt(&bar->gRes, "Value", minimum, 0);
    }
}

int GuiInputtextSetInputText(Res *r, const char *name, void *value, int kind, int fromScript)
{
    GuiTextinput *input = (GuiTextinput *)r;
    // Integer and identifier kinds are refused with 0; only strings are taken.
    if (!input || kind == RESPROP_SET_INT || kind == RESPROP_SET_STRID || kind == RESPROP_SET_RESID)
        return 0;
    const char *text = (const char *)value;
    int len = (int)strlen(text);
    // A RESSTR value is adopted as the buffer itself, with an error logged when it replaces an
    // existing one.
    if (kind == RESPROP_SET_RESSTR) {
        if (input->tiText)
            LogPrintf(LOG_ERROR, "GuiInputtextSetInputText: %08x clobbering existing Inputtext pointer %08x\n",
                      (unsigned)(uintptr_t)value, (unsigned)(uintptr_t)input->tiText);
        input->tiText = (char *)value;
    } else {
        if (!input->tiText) {
            // A buffer made here doubles from 256 until the text and its terminator fit, up to
            // RES_STR_MAX. Example: 600 characters go 256, 512, 1024, giving a 1024-byte buffer.
            int capacity = GUI_TEXTINPUT_FIRST_SIZE;
            while (capacity < len + 1 && capacity < RES_STR_MAX)
                capacity *= 2;
            input->tiText = ResStrAllocFor(r, capacity > RES_STR_MAX ? RES_STR_MAX : capacity);
        }
        // The copy is cut to the room left by the terminator; memmove allows the source to overlap
        // the buffer.
        int room = ResStrSize(input->tiText) - 1;
        int n = len < room ? len : room;
        memmove(input->tiText, text, (size_t)n);
        input->tiText[n] = 0;
    }
    int capacity = ResStrSize(input->tiText);
    // Text that did not fit the buffer is fatal.
    if (capacity < len + 1)
        ResContentFatal(314, "GuiInputtextSetInputText: '%s' len %d wont fit in %d bytes\n", ResNameOf(r),
                        len, capacity);
    // After a set, the cursor sits at the end of the text, the scroll offsets are zero and the
    // bars are back at their minimum.
    input->tiLength = input->tiCursorPos = len;
    input->tiText[len] = 0;
    input->tiScrollX = input->tiScrollY = 0;
    GuiTextinputBarsToStart(input);
    return 1;
}

// ---- input ----

// The font of the text: the widget's while it is disabled or names none; no
// font when it names one that does not exist.
static Textfont *GuiTextinputFont(GuiTextinput *input)
{
    Gui *node = &input->tiAnimation.aGui;
    // A font identifier that names nothing gives null, and callers then skip their work.
    if (node->gDisabled || input->tiFontID == -1)
        return GuiAnimationFont(node);
    return TextfontByID(input->tiFontID);
}

// Length and cursor as scripts may have left them, brought back inside the buffer.
static void GuiTextinputClamp(GuiTextinput *input)
{
    // The length is kept below the capacity so that the terminator always has a byte. Example:
    // capacity 256, with scripts leaving length 300 and cursor 400, both become 255.
    int top = ResStrSize(input->tiText) - 1;
    if (input->tiLength > top)
        input->tiLength = top;
    if (input->tiLength < 0)
        input->tiLength = 0;
    if (input->tiCursorPos > input->tiLength)
        input->tiCursorPos = input->tiLength;
    if (input->tiCursorPos < 0)
        input->tiCursorPos = 0;
}

static void GuiTextinputType(GuiTextinput *input, InputEvent *event)
{
    char *text = input->tiText;
    int capacity = ResStrSize(text);
    int c = InputEventToChar(event);
    // Only printable ASCII (32..126) is taken; Enter is taken as well in a multiline input, stored
    // as whatever character InputEventToChar gives for it.
    bool printable = c >= 32 && c < 127;
    if (!printable && !(input->tiMultiline && event->ieCode == GUI_TEXTINPUT_KEY_ENTER))
        return;
    int at = input->tiCursorPos;
    // In overwrite mode a character inside the text replaces the one at the cursor. At the end it
    // is appended only while the length plus one stays below the capacity.
    if (input->tiOverwrite) {
        if (at < input->tiLength) {
            text[at] = (char)c;
        } else if (input->tiLength + 1 < capacity) {
            text[at] = (char)c;
            text[at + 1] = 0;
            input->tiLength++;
        } else {
            return;
        }
        input->tiCursorPos++;
        return;
    }
    // Inserting moves the tail and its terminator one byte to the right. Example: capacity 8,
    // "abcdef" with the cursor at 2: typing x moves 5 bytes, giving "abxcdef" of length 7, and the
    // next key is refused because 7 + 1 >= 8.
    if (input->tiLength + 1 >= capacity)
        return;
    memmove(text + at + 1, text + at, (size_t)(input->tiLength - at + 1));
    text[at] = (char)c;
    input->tiCursorPos++;
    input->tiLength++;
}

static int GuiTextinputKey(GuiTextinput *input, InputEvent *event)
{
    Gui *node = &input->tiAnimation.aGui;
    // Without the focus the key is not taken (0), so it can go elsewhere; releases are taken (1)
    // and do nothing.
    if (!GuiHasFocus(node))
        return 0;
    if (!(event->ieFlags & (INPUT_FLAG_PRESSED | INPUT_FLAG_REPEAT)))
        return 1;
    if (!input->tiText)
        return 1;
    // Length and cursor are brought back into the buffer before any edit uses them.
    GuiTextinputClamp(input);
    char *text = input->tiText;
    switch (event->ieCode) {
    case GUI_TEXTINPUT_KEY_LEFT:
        if (input->tiCursorPos > 0)
            input->tiCursorPos--;
        break;
    case GUI_TEXTINPUT_KEY_RIGHT:
        if (input->tiCursorPos < input->tiLength)
            input->tiCursorPos++;
        break;
    case GUI_TEXTINPUT_KEY_INSERT:
        // Insert switches between inserting and overwriting instead of editing text.
        input->tiOverwrite = !input->tiOverwrite;
        break;
    case GUI_TEXTINPUT_KEY_BACKSPACE:
        if (input->tiCursorPos > 0) {
            int at = input->tiCursorPos;
            // Backspace moves everything from the cursor, terminator included, one byte to the
            // left.
            memmove(text + at - 1, text + at, (size_t)(input->tiLength - at + 1));
            input->tiLength--;
            input->tiCursorPos--;
        }
        break;
    case GUI_TEXTINPUT_KEY_DELETE:
        if (input->tiCursorPos < input->tiLength) {
            int at = input->tiCursorPos;
            // Delete moves length minus cursor bytes, the characters after the cursor plus the
            // terminator, one byte to the left; the cursor stays.
            memmove(text + at, text + at + 1, (size_t)(input->tiLength - at));
            input->tiLength--;
        }
        break;
    default:
        GuiTextinputType(input, event);
        break;
    }
    return 1;
}

// A click of the first button gives the focus and places the cursor.
static int GuiTextinputClick(GuiTextinput *input, InputEvent *event)
{
    Gui *node = &input->tiAnimation.aGui;
    ResID id = node->gRes.rID;
    // Only a press of the first mouse button while the pointer is on the input takes the focus.
    if (event->ieDevice != INPUT_DEVICE_MOUSE || event->ieCode != INPUT_CODE_MOUSE1 ||
        !(event->ieFlags & INPUT_FLAG_PRESSED) || guiHoverID != id)
        return 0;
    // Setting the focus may run handlers that release the input, so it is looked up again.
    GuiSetFocus(node);
    Textfont *font = GuiTextinputFont(input);
    if (!(input = GuiTextinputOf(GuiByID(id))) || !font)
        return 0;
    node = &input->tiAnimation.aGui;
    if (input->tiText)
        input->tiCursorPos = TextfontFitCount(font, input->tiText,
                                              event->ieX - input->tiHorizontalPadding - node->gScreenX);
    ResCallEvent(&node->gRes, "@mousedown", 0x4000);
    // Answers 0 even after handling a click, so the event still goes on.
    return 0;
}

static int GuiTextinputInput(GuiTextinput *input, InputEvent *event)
{
    // With input disabled, keys go to the click path, which ignores them because they are not
    // mouse events; clicks still take the focus.
    if (input->tiInputDisabled || event->ieDevice != INPUT_DEVICE_KEYBOARD)
        return GuiTextinputClick(input, event);
    return GuiTextinputKey(input, event);
}

// ---- layout and drawing ----

// The bars sit inside the padded edges, as long as the area beside them.
static void GuiTextinputLayoutBars(GuiTextinput *input)
{
    Gui *node = &input->tiAnimation.aGui;
    ResID id = node->gRes.rID;
    ResID hbarID = input->tiHBarID, vbarID = input->tiVBarID;
    // Each bar's position handler may release the input or the bar, so both are looked up again
    // before the bar is placed. Leaving early then leaves the rest unplaced.
    if (Gui *hbar = GuiByID(hbarID)) {
        hbar->gX = input->tiHorizontalPadding;
        GuiSend(hbar, GUI_EVENT_POSITION, 0);
        if (!(input = GuiTextinputOf(GuiByID(id))) || !(hbar = GuiByID(hbarID)))
            return;
        // The horizontal bar sits on the bottom edge inside the vertical padding, as wide as the
        // input plus InputTextWidthAdjust.
        hbar->gY = input->tiAnimation.aGui.gHeight - input->tiVerticalPadding - hbar->gHeight;
        hbar->gWidth = input->tiAnimation.aGui.gWidth + input->tiWidthAdjust;
    }
    if (Gui *vbar = GuiByID(vbarID)) {
        vbar->gY = input->tiVerticalPadding;
        GuiSend(vbar, GUI_EVENT_POSITION, 0);
        if (!(input = GuiTextinputOf(GuiByID(id))) || !(vbar = GuiByID(vbarID)))
            return;
        vbar->gX = input->tiAnimation.aGui.gWidth - input->tiHorizontalPadding - vbar->gWidth;
        vbar->gHeight = input->tiAnimation.aGui.gHeight + input->tiHeightAdjust;
        // With both bars present, each is shortened by the other's thickness so they do not
        // overlap in the corner. Example: 200x100 input, padding 4, adjusts -8, both bars 16
        // thick: the horizontal bar is 176 wide and the vertical bar sits at x 180, 76 high.
        if (Gui *hbar = GuiByID(hbarID)) {
            hbar->gWidth -= vbar->gWidth;
            vbar->gHeight -= hbar->gHeight;
        }
    }
}

static void GuiTextinputSetRange(ResID barID, int page, int extent)
{
    Gui *bar = GuiByID(barID);
    if (!bar)
        return;
    // The page is the visible size and the maximum is the overflow. Example: text 500 wide in 184
    // visible gives a range of 0..316; text that fits gives a maximum of 0 or below.
    ResPropSetInt(&bar->gRes, "MinValue", 0, 0);
    ResPropSetInt(&bar->gRes, "PageSize", page, 0);
    ResPropSetInt(&bar->gRes, "MaxValue", extent - page, 0);
}

// The cursor picture of the present mode, when it is an image with pixels.
static Image *GuiTextinputCursor(GuiTextinput *input)
{
    Res *r = ResByID(input->tiOverwrite ? input->tiInsertCursorID : input->tiOverwriteCursorID);
    if (!r || !ResTypeIsA(r->rTypeID, ImageType()))
        return nullptr;
    Image *image = (Image *)r;
    // Null when the identifier names nothing, names a resource that is not an image, or names an
    // image without a surface.
    return image->imSurface ? image : nullptr;
}

int GuiTextinputDraw(GuiTextinput *input)
{
    Gui *node = &input->tiAnimation.aGui;
    ResID id = node->gRes.rID;
    int left = node->gScreenX + input->tiHorizontalPadding;
    int top = node->gScreenY + input->tiVerticalPadding;
    // The base draws first; its handlers may release the input, so it is looked up again
    // afterwards.
    GuiAnimationEventProc(node, GUI_EVENT_DRAW, 0);
    if (!(input = GuiTextinputOf(GuiByID(id))) || !VideoHasPrimary())
        return 0;
    node = &input->tiAnimation.aGui;
    Textfont *font = GuiTextinputFont(input);
    if (!font || !(input = GuiTextinputOf(GuiByID(id))) || !input->tiText)
        return 0;
    Gui *hbar = GuiByID(input->tiHBarID), *vbar = GuiByID(input->tiVBarID);
    // The visible area is the size plus the adjusts, less each bar's thickness and a 2-pixel gap.
    // Example: width 200, adjust -8 and a 16-wide vertical bar give 174.
    int h = node->gHeight + input->tiHeightAdjust - (hbar ? hbar->gHeight + 2 : 0);
    int w = node->gWidth + input->tiWidthAdjust - (vbar ? vbar->gWidth + 2 : 0);
    if (h <= 0 || w <= 0)
        return 0;
    char *text = input->tiText;
    int capacity = ResStrSize(text);
    // A buffer with no terminator inside its capacity is logged and emptied before any measuring.
    if (strnlen(text, (size_t)capacity) >= (size_t)capacity) {
        LogPrintf(LOG_ERROR, "GuiTextinputDraw: %s text larger than allocated size - BAD!\n", ResNameOf(&node->gRes));
        text[0] = 0;
    }
    int th = 0, tw = 0, cx = 0, cy = 0;
    // The extent call also gives cx and cy, the cursor's offset within the text.
    if (input->tiWordWrap)
        TextfontGetExtentWrapped(font, text, w, &th, &tw, input->tiCursorPos, &cx, &cy);
    else
        TextfontGetExtent(font, text, &th, &tw, input->tiCursorPos, &cx, &cy);
    // The bars get fresh ranges on every draw, from the text's present extent.
    GuiTextinputSetRange(input->tiHBarID, w, tw);
    GuiTextinputSetRange(input->tiVBarID, h, th);
    if (!(input = GuiTextinputOf(GuiByID(id))))
        return 0;
    node = &input->tiAnimation.aGui;
    // A non-zero InputTextX or InputTextY places the text directly; zero leaves it to the
    // alignment.
    int tx = input->tiTextX ? input->tiTextX
                            : GuiAlignX(input->tiHorizontalAlign, node->gScreenX, node->gWidth, tw,
                                        input->tiHorizontalPadding);
    int ty = input->tiTextY ? input->tiTextY
                            : GuiAlignY(input->tiVerticalAlign, node->gScreenY, node->gHeight, th,
                                        input->tiVerticalPadding);
    // The scroll offsets hold the bars' values negated, so adding them moves the text left and up.
    int x = tx + input->tiScrollX, y = ty + input->tiScrollY;

    VideoSurface *primary = VideoGetPrimary();
    VideoRect old;
    // Drawing is clipped to the padded visible area intersected with the surface's present clip;
    // an empty intersection draws nothing, and the old clip is restored afterwards.
    int x1 = left > primary->vsClipX1 ? left : primary->vsClipX1;
    int y1 = top > primary->vsClipY1 ? top : primary->vsClipY1;
    int x2 = left + w - 1 < primary->vsClipX2 ? left + w - 1 : primary->vsClipX2;
    int y2 = top + h - 1 < primary->vsClipY2 ? top + h - 1 : primary->vsClipY2;
    if (x1 > x2 || y1 > y2)
        return 0;
    VideoSetClip(primary, x1, y1, x2, y2, &old);
    if (input->tiWordWrap)
        TextfontDrawRect(primary, font, text, x, y, tw, th);
    else
        TextfontDraw(primary, font, text, x, y);
    if (!input->tiInputDisabled && GuiHasFocus(node)) {
        if (Image *cursor = GuiTextinputCursor(input))
            VideoBlitClipped(cursor->imSurface, 0, 0, cursor->Width, cursor->Height, primary,
                             x + cx + cursor->OffsetX, y + cy - cursor->Height + cursor->OffsetY);
    }
    VideoSetClipRect(primary, &old, nullptr);
    return 0;
}

int GuiTextinputEventProc(Gui *node, int code, intptr_t arg)
{
    GuiTextinput *input = (GuiTextinput *)node;
    switch (code) {
    case GUI_QUERY_FOCUS:
        // Answers yes to the focus query, so the input can take the focus.
        return 1;
    case GUI_EVENT_POSITION: {
        // A non-zero answer from the base layout is returned without placing the bars.
        int answer = GuiAnimationLayout(node);
        if (answer)
            return answer;
        GuiTextinputLayoutBars(input);
        return 0;
    }
    case GUI_EVENT_HIT_TEST:
    case GUI_EVENT_ANIMATE:
        return GuiAnimationEventProc(node, code, arg);
    case GUI_EVENT_INPUT:
        return GuiTextinputInput(input, (InputEvent *)arg);
    case GUI_EVENT_SCROLL: {
        // The argument is the reporting bar's node; its value, negated, becomes the scroll offset
        // for its kind. A node of another kind changes nothing but still counts as taken.
        Gui *bar = (Gui *)arg;
        if (!bar)
            return 0;
        int kind = GuiTextinputBarKind(bar), value = 0;
        ResPropGetInt(&bar->gRes, "Value", &value, 0);
        if (kind == GUI_TEXTINPUT_BAR_HORIZONTAL)
            input->tiScrollX = -value;
        else if (kind == GUI_TEXTINPUT_BAR_VERTICAL)
            input->tiScrollY = -value;
        return 1;
    }
    case GUI_EVENT_DRAW:
        return GuiTextinputDraw(input);
    default:
        return GuiEventProcDefault(node, code, arg);
    }
}
