// Input codes and names, the per-tick poll that turns state changes into
// events, auto-repeat, the handler chain and the cursor.
#include "input/input.h"

#include <cctype>
#include <cstring>

#include "console/cvar.h"
#include "core/deck.h"
#include "core/index.h"
#include "core/log.h"
#include "core/str.h"
#include "core/system.h"
#include "gfx/animation.h"
#include "gfx/video.h"
#include "platform/input_plat.h"
#include "platform/input_replay.h"
#include "res/restype.h"
#include "script/sysvar.h"

// One registered key name: its code, its name bounded by INPUT_NAME_SIZE, and the character the
// key types, or 0 for none.
struct InputName {
    int inCode;
    char inName[INPUT_NAME_SIZE];
    char inChar;
};

// The last-seen state of one joystick. Axes rest at 32767, set in InputInit, and a failed read
// clears enabled.
struct InputJoystick {
    int enabled;
    int buttons[INPUT_JOY_BUTTONS];
    int x, y;
};

// The last-seen state of every device, compared with each poll to find changes. keys is indexed by
// code and is nonzero while the key is down. clock sums frame milliseconds; the repeat fields hold
// the key that repeats, whether a repeat is armed, whether its first delayed repeat has fired, and
// the clock value of the last repeat.
static struct {
    unsigned char keys[INPUT_CODE_COUNT];
    int mouseX, mouseY;
    int mouseButtons[INPUT_MOUSE_BUTTONS];
    InputJoystick joy[2];
    int modifiers;
    int repeatKey, repeatActive, repeatStarted;
    int repeatTime;
    int clock;
} inputState;

// The software cursor: an AnimationPlayer made at initialisation, showing
// the cursor picture, advanced once per poll and drawn at the pointer.
static struct {
    ResID playerID; // -1: no cursor
    int visible;
} inputCursor = {-1, 1};

// The handler chain, in the order the handlers were added.
static Index inputIndex;
// One snapshot of inputState is appended here for each handler added.
static Deck inputStateDeck;
// The registered names that InputNameToCode and InputCodeToName search, in the order they were
// added.
static Deck inputNameDeck;
// Lets InputUnInit and InputUpdate do nothing before InputInit has run.
static int inputInitialised;
// These are created in InputInit and read by the keyboard and joystick polls.
static CVar *inputKeyRepeatDelay, *inputKeyRepeat, *inputJoystickDeadZone;
static CVar *inputMouseX, *inputMouseY;

// ---- the name table ----

struct InputNameEntry {
    int code;
    char name[INPUT_NAME_SIZE];
    char character;
};

enum { INPUT_NAME_TABLE_MAX = 256 };

// Builds the built-in name table on the first call; a nonzero n marks it as built, and later calls
// return it as is. Letters take their lowercase code but uppercase name and character. Modifiers
// start at 256, function keys run 265..276, the keypad starts at 280 and system keys at 298. Mouse
// buttons start at 311, and joystick entries start at a base per joystick.
static const InputNameEntry *InputNameTable(int *count)
{
    static InputNameEntry table[INPUT_NAME_TABLE_MAX];
    static int n;
    if (n) {
        *count = n;
        return table;
    }
    auto add = [&](int code, const char *name, char c) {
        table[n].code = code;
        StrPrintf(table[n].name, sizeof(table[n].name), "%s", name);
        table[n].character = c;
        n++;
    };
    char buf[INPUT_NAME_SIZE];
    add(0, "ESCAPE", 0);
    add(8, "BACKSPACE", 0);
    add(9, "TAB", 0);
    add(10, "ENTER", 0);
    add(32, "SPACE", 0);
    for (int c = '0'; c <= '9'; c++) {
        buf[0] = (char)c, buf[1] = 0;
        add(c, buf, (char)c);
    }
    for (int c = 'a'; c <= 'z'; c++) {
        buf[0] = (char)toupper(c), buf[1] = 0;
        add(c, buf, (char)toupper(c));
    }
    // For symbol keys, the typed character is the code itself.
    static const struct { int code; const char *name; } symbols[] = {
        {96, "TILDE"}, {45, "MINUS"}, {61, "EQUAL"}, {91, "LEFTBRACKET"}, {93, "RIGHTBRACKET"},
        {92, "BACKSLASH"}, {59, "SEMICOLON"}, {39, "QUOTE"}, {44, "COMMA"}, {46, "PERIOD"},
        {47, "SLASH"},
    };
    for (const auto &s : symbols)
        add(s.code, s.name, (char)s.code);
    static const char *const modifiers[] = {"CAPSLOCK", "LEFTSHIFT", "LEFTCONTROL", "LEFTALT",
                                            "LEFTCOMMAND", "RIGHTSHIFT", "RIGHTCONTROL",
                                            "RIGHTALT", "RIGHTCOMMAND"};
    for (int i = 0; i < 9; i++)
        add(256 + i, modifiers[i], 0);
    for (int i = 1; i <= 12; i++) {
        StrPrintf(buf, sizeof(buf), "F%d", i);
        add(264 + i, buf, 0);
    }
    static const char *const keypad[] = {"NUMLOCK", "NUMSLASH", "NUMSTAR", "NUMMINUS", "NUM7", "NUM8",
                                         "NUM9", "NUMPLUS", "NUM4", "NUM5", "NUM6", "NUM1", "NUM2",
                                         "NUM3", "NUMENTER", "NUM0", "NUMPERIOD"};
    for (int i = 0; i < 17; i++)
        add(280 + i, keypad[i], 0);
    static const char *const system[] = {"PRINTSCREEN", "SCROLLLOCK", "PAUSE", "UPARROW", "LEFTARROW",
                                         "RIGHTARROW", "DOWNARROW", "INSERT", "HOME", "PAGEUP",
                                         "DELETE", "END", "PAGEDOWN"};
    for (int i = 0; i < 13; i++)
        add(298 + i, system[i], 0);
    for (int i = 1; i <= INPUT_MOUSE_BUTTONS; i++) {
        StrPrintf(buf, sizeof(buf), "MOUSE%d", i);
        add(310 + i, buf, 0);
    }
    static const char *const directions[] = {"LEFT", "RIGHT", "UP", "DOWN"};
    for (int j = 1; j <= 2; j++) {
        // Buttons occupy base..base+INPUT_JOY_BUTTONS-1, followed by LEFT, RIGHT, UP and DOWN.
        // InputUpdateJoystick uses these same direction offsets 0..3.
        int base = j == 1 ? INPUT_CODE_JOY1_BUTTON1 : INPUT_CODE_JOY2_BUTTON1;
        for (int i = 1; i <= INPUT_JOY_BUTTONS; i++) {
            StrPrintf(buf, sizeof(buf), "JOY%dBUTTON%d", j, i);
            add(base + i - 1, buf, 0);
        }
        for (int i = 0; i < 4; i++) {
            StrPrintf(buf, sizeof(buf), "JOY%d%s", j, directions[i]);
            add(base + INPUT_JOY_BUTTONS + i, buf, 0);
        }
    }
    *count = n;
    return table;
}

// Enumerates the built-in table by position and returns false past its end, which is what ends the
// loop in InputInit.
bool InputNameTableEntry(int index, int *code, const char **name, char *character)
{
    int count;
    const InputNameEntry *table = InputNameTable(&count);
    if (index < 0 || index >= count)
        return false;
    *code = table[index].code;
    *name = table[index].name;
    *character = table[index].character;
    return true;
}

// Name ignoring case, or for a one-character text the key's character.
static bool InputNameMatches(const char *entryName, char entryChar, const char *name)
{
    if (StrICmp(entryName, name) == 0)
        return true;
    // A one-character name also matches an entry through the entry's character, compared
    // upper-cased. So "a" matches the entry named "A", and ";" matches SEMICOLON; entries with
    // character 0 never match this way.
    return name[0] && !name[1] && entryChar && entryChar == toupper((unsigned char)name[0]);
}

// Searches the built-in table, not the registered names. The first match wins, and a null or
// unknown name gives -1.
int InputNameTableFind(const char *name)
{
    if (!name)
        return -1;
    int count;
    const InputNameEntry *table = InputNameTable(&count);
    for (int i = 0; i < count; i++)
        if (InputNameMatches(table[i].name, table[i].character, name))
            return table[i].code;
    return -1;
}

// Appends the name to the deck and registers a script constant "INPUT_" followed by the name. A
// name too long for the buffer is logged and truncated, and the constant is built from the
// truncated name. Duplicates are appended again, and lookups return the earlier one.
void InputNameAdd(int code, const char *name, char character)
{
    InputName *in = (InputName *)DeckAppend(&inputNameDeck);
    memset(in, 0, sizeof(*in));
    in->inCode = code;
    if (strlen(name) >= INPUT_NAME_SIZE)
        LogPrintf(LOG_ERROR, "InputNameAdd: truncating key name string\n");
    StrPrintf(in->inName, sizeof(in->inName), "%s", name);
    in->inChar = character;
    char constant[64];
    StrPrintf(constant, sizeof(constant), "INPUT_%s", in->inName);
    CodeSysVarAddStatic(constant, CODE_SYSVAR_INT, code);
}

// Searches the registered names in the order they were added, with the first match winning. It
// finds nothing until InputInit has filled the deck.
int InputNameToCode(const char *name)
{
    if (!name)
        return -1;
    for (InputName *in = (InputName *)DeckFirst(&inputNameDeck); in; in = (InputName *)DeckNext(in))
        if (InputNameMatches(in->inName, in->inChar, name))
            return in->inCode;
    return -1;
}

// Returns the first name registered for the code, or null if there is none.
const char *InputCodeToName(int code)
{
    for (InputName *in = (InputName *)DeckFirst(&inputNameDeck); in; in = (InputName *)DeckNext(in))
        if (in->inCode == code)
            return in->inName;
    return nullptr;
}

// ---- characters ----

static const char inputShifted[][2] = {
    {'\'', '"'}, {',', '<'}, {'-', '_'}, {'.', '>'}, {'/', '?'}, {'0', ')'}, {'1', '!'},
    {'2', '@'},  {'3', '#'}, {'4', '$'}, {'5', '%'}, {'6', '^'}, {'7', '&'}, {'8', '*'},
    {'9', '('},  {';', ':'}, {'=', '+'}, {'[', '{'}, {'\\', '|'}, {']', '}'}, {'`', '~'},
};

// Returns the character a keyboard event types. Codes 0..255 stand for themselves; with the shift
// flag, letters become upper case and symbols use the pair table, so '2' becomes '@'. The shift
// flag is already inverted by caps lock, so caps lock also shifts digits. Other devices and codes
// outside 0..255 give 0.
int InputEventToChar(const InputEvent *event)
{
    if (!event || event->ieDevice != INPUT_DEVICE_KEYBOARD || event->ieCode >= 256 || event->ieCode < 0)
        return 0;
    int c = event->ieCode;
    if (!(event->ieFlags & INPUT_FLAG_SHIFT))
        return c;
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 'A';
    for (const auto &pair : inputShifted)
        if (pair[0] == c)
            return pair[1];
    return c;
}

// The reverse of InputEventToChar: returns the key code and sets *needsShift. For example, 'A'
// gives 'a' with shift, and '@' gives '2' with shift. Characters in neither list, such as '\r',
// give -1.
int InputCharToCode(int c, int *needsShift)
{
    *needsShift = 0;
    if (c >= 'A' && c <= 'Z') {
        *needsShift = 1;
        return c - 'A' + 'a';
    }
    for (const auto &pair : inputShifted) {
        if (pair[1] == c) {
            *needsShift = 1;
            return pair[0];
        }
    }
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '\n' || c == '\t' ||
        c == '\b')
        return c == '\n' ? 10 : c;
    for (const auto &pair : inputShifted)
        if (pair[0] == c)
            return c;
    return -1;
}

// ---- module ----

void InputInit()
{
    // The order matters. The state is zeroed and the axes centred first, then the cvars and
    // containers are set up. The built-in names are registered into the deck, which also creates
    // their script constants. The platform is initialised before it is asked which joysticks are
    // enabled, and the cursor player is created last.
    memset(&inputState, 0, sizeof(inputState));
    for (InputJoystick &j : inputState.joy)
        j.x = j.y = 32767;
    CVarCreateFloat("inputMouseYawRate", 0.5f, CVAR_FLAG_SAVE);
    CVarCreateFloat("inputMousePitchRate", 0.5f, CVAR_FLAG_SAVE);
    inputJoystickDeadZone = CVarCreateInt("inputJoystickDeadZone", 12000, CVAR_FLAG_SAVE);
    inputKeyRepeatDelay = CVarCreateInt("inputKeyRepeatDelay", 500, CVAR_FLAG_SAVE);
    inputKeyRepeat = CVarCreateInt("inputKeyRepeat", 125, CVAR_FLAG_SAVE);
    inputMouseX = CVarCreateInt("inputMouseX", 0, CVAR_FLAG_ENGINE);
    inputMouseY = CVarCreateInt("inputMouseY", 0, CVAR_FLAG_ENGINE);
    IndexInit(&inputIndex, 1024, "inputIndex", 0);
    DeckInit(&inputStateDeck, "inputStateDeck", sizeof(inputState), 2048);
    DeckInit(&inputNameDeck, "inputNameDeck", sizeof(InputName), 512);
    int code;
    const char *name;
    char character;
    for (int i = 0; InputNameTableEntry(i, &code, &name, &character); i++)
        InputNameAdd(code, name, character);
    InputPlatInit();
    inputState.joy[0].enabled = InputPlatJoystickEnabled(0);
    inputState.joy[1].enabled = InputPlatJoystickEnabled(1);
    // Only the id of the cursor player is kept, and the player is looked up by that id on each
    // use.
    inputCursor.playerID =
        ResCreateWithPropFileByTypeID(AnimationPlayerTypeID(), 0, nullptr, nullptr)->rID;
    inputCursor.visible = 1;
    inputInitialised = 1;
}

void InputUnInit()
{
    // Does nothing unless InputInit has run, so a second call is harmless.
    if (!inputInitialised)
        return;
    LogPrintf(LOG_BOOT, "InputUnInit: Freeing input index storage\n");
    IndexFree(&inputIndex);
    DeckFree(&inputStateDeck);
    DeckFree(&inputNameDeck);
    InputPlatUnInit();
    inputInitialised = 0;
}

void InputAddHandler(InputHandler handler)
{
    // Dispatch walks the chain from the end, so the handler added most recently sees events first.
    IndexAppend(&inputIndex, (void *)handler);
    // A copy of the state goes to the state deck with every handler added.
    memcpy(DeckAppend(&inputStateDeck), &inputState, sizeof(inputState));
}

// Codes outside the table read as 0, meaning up.
int InputKeyCheck(int code)
{
    if (code < 0 || code >= INPUT_CODE_COUNT)
        return 0;
    return inputState.keys[code];
}

// Offers the event to the handlers, last added first, until one takes it.
static void InputDispatch(int device, int code, int flags, int x, int y)
{
    // The current modifiers are OR-ed into every event. Mouse events are dispatched before the
    // keyboard poll recomputes the modifiers, so they carry the previous poll's modifiers.
    InputEvent event = {device, code, flags | inputState.modifiers, x, y};
    // Stops at the first handler that returns nonzero; the handlers before it in the chain do not
    // see the event.
    for (int i = inputIndex.count - 1; i >= 0; i--)
        if (((InputHandler)inputIndex.items[i])(&event))
            return;
}

static AnimationPlayer *InputCursorPlayer()
{
    // Returns null when no player has the stored id, as after InputInit has failed to run; the
    // cursor calls then do nothing.
    return AnimationPlayerByID(inputCursor.playerID);
}

static void InputCursorAdvance()
{
    if (AnimationPlayer *player = InputCursorPlayer())
        AnimationPlayerAnimate(player);
}

static void InputCursorDraw(int x, int y)
{
    if (AnimationPlayer *player = InputCursorPlayer())
        ResCallDraw(&player->apRes, x, y, -1, -1);
}

static void InputUpdateMouse()
{
    int buttons[INPUT_MOUSE_BUTTONS];
    // The position starts from the last known values and is handed to the platform read.
    int x = inputState.mouseX, y = inputState.mouseY;
    InputPlatMouseRead(buttons, &x, &y);
    inputState.mouseX = x;
    inputState.mouseY = y;
    CVarSetInt(inputMouseX, x);
    CVarSetInt(inputMouseY, y);
    // A move event is dispatched on every poll, even when the pointer has not moved.
    InputDispatch(INPUT_DEVICE_MOUSE, INPUT_CODE_MOUSE_MOVE, 0, x, y);
    for (int i = 0; i < INPUT_MOUSE_BUTTONS; i++) {
        if (buttons[i] == inputState.mouseButtons[i])
            continue;
        inputState.mouseButtons[i] = buttons[i];
        // A mouse button is also recorded in keys, so InputKeyCheck sees it; the keyboard loop
        // skips these codes.
        inputState.keys[INPUT_CODE_MOUSE1 + i] = (unsigned char)buttons[i];
        InputDispatch(INPUT_DEVICE_MOUSE, INPUT_CODE_MOUSE1 + i,
                      buttons[i] ? INPUT_FLAG_PRESSED : INPUT_FLAG_RELEASED, x, y);
    }
    // The cursor animation advances once per mouse poll, whether or not the cursor is drawn.
    InputCursorAdvance();
}

static bool InputStartsRepeat(int code)
{
    // Caps lock through left alt, right shift through right alt, and num lock never start a
    // repeat; every other pressed key does.
    return !((code >= INPUT_CODE_CAPSLOCK && code <= INPUT_CODE_LEFTALT) ||
             (code >= INPUT_CODE_RIGHTSHIFT && code <= INPUT_CODE_RIGHTALT) ||
             code == INPUT_CODE_NUMLOCK);
}

static void InputUpdateKeyboard(int frameMs)
{
    inputState.clock += frameMs;
    unsigned char keys[INPUT_CODE_COUNT];
    // The platform receives a copy of the last key state to update, so only differences from the
    // previous poll become events.
    memcpy(keys, inputState.keys, sizeof(keys));
    InputPlatKeyRead(keys);

    int shift = keys[INPUT_CODE_LEFTSHIFT] || keys[INPUT_CODE_RIGHTSHIFT];
    // A held caps lock inverts shift, so caps lock together with shift gives no shift flag.
    if (keys[INPUT_CODE_CAPSLOCK])
        shift = !shift;
    int modifiers = 0;
    if (keys[INPUT_CODE_LEFTALT] || keys[INPUT_CODE_RIGHTALT])
        modifiers |= INPUT_FLAG_ALT;
    if (shift)
        modifiers |= INPUT_FLAG_SHIFT;
    if (keys[INPUT_CODE_LEFTCONTROL] || keys[INPUT_CODE_RIGHTCONTROL])
        modifiers |= INPUT_FLAG_CONTROL;
    if (keys[INPUT_CODE_LEFTCOMMAND] || keys[INPUT_CODE_RIGHTCOMMAND])
        modifiers |= INPUT_FLAG_COMMAND;
    inputState.modifiers = modifiers;

    for (int code = 0; code < INPUT_CODE_COUNT; code++) {
        // Mouse buttons are the mouse poll's business.
        if (code >= INPUT_CODE_MOUSE1 && code < INPUT_CODE_MOUSE1 + INPUT_MOUSE_BUTTONS)
            continue;
        if (keys[code] == inputState.keys[code])
            continue;
        inputState.keys[code] = keys[code];
        int pressed = keys[code] != 0;
        InputDispatch(INPUT_DEVICE_KEYBOARD, code, pressed ? INPUT_FLAG_PRESSED : INPUT_FLAG_RELEASED, 0, 0);
        // A press of a key that repeats arms the repeat for that key. Any other change, including
        // the release of an unrelated key, disarms it, so the held key stops repeating.
        if (pressed && InputStartsRepeat(code)) {
            inputState.repeatKey = code;
            inputState.repeatTime = inputState.clock;
            inputState.repeatActive = 1;
            inputState.repeatStarted = 0;
        } else {
            inputState.repeatActive = 0;
        }
    }

    if (!inputState.repeatActive)
        return;
    // For example, with delay 500 and interval 125, a key pressed at clock 1000 first repeats once
    // the clock passes 1500, say at 1510, and repeatTime becomes 1500. The next repeat comes when
    // the clock passes 1625, and a long frame sends several repeats at once.
    int delay = CVarGetIntValue(inputKeyRepeatDelay);
    int interval = CVarGetIntValue(inputKeyRepeat);
    if (!inputState.repeatStarted) {
        if (inputState.clock - inputState.repeatTime > delay) {
            InputDispatch(INPUT_DEVICE_KEYBOARD, inputState.repeatKey, INPUT_FLAG_REPEAT, 0, 0);
            inputState.repeatStarted = 1;
            inputState.repeatTime += delay;
        }
        if (!inputState.repeatStarted)
            return;
    }
    if (interval <= 0)
        interval = 1;   // a zero interval would repeat for ever
    while (inputState.clock - inputState.repeatTime > interval) {
        InputDispatch(INPUT_DEVICE_KEYBOARD, inputState.repeatKey, INPUT_FLAG_REPEAT, 0, 0);
        inputState.repeatTime += interval;
    }
}

static void InputUpdateJoystick(int n)
{
    // Disabled joysticks are skipped. A failed read logs the error and disables the joystick for
    // good.
    InputJoystick *joy = &inputState.joy[n];
    if (!joy->enabled)
        return;
    int buttons[INPUT_JOY_BUTTONS];
    int x, y;
    if (!InputPlatJoystickRead(n, buttons, &x, &y)) {
        LogPrintf(LOG_ERROR, "Joystick read error: Joystick%d Disabled\n", n + 1);
        joy->enabled = 0;
        return;
    }
    int device = n == 0 ? INPUT_DEVICE_JOY1 : INPUT_DEVICE_JOY2;
    int base = n == 0 ? INPUT_CODE_JOY1_BUTTON1 : INPUT_CODE_JOY2_BUTTON1;
    for (int i = 0; i < INPUT_JOY_BUTTONS; i++) {
        if (buttons[i] == joy->buttons[i])
            continue;
        joy->buttons[i] = buttons[i];
        InputDispatch(device, base + i, buttons[i] ? INPUT_FLAG_PRESSED : INPUT_FLAG_RELEASED, x, y);
    }
    if (x == joy->x && y == joy->y)
        return;
    int dead = CVarGetIntValue(inputJoystickDeadZone);
    int oldX = joy->x, oldY = joy->y;
    joy->x = x;
    joy->y = y;
    // Any axis change first sends a motion event with code base+INPUT_JOY_BUTTONS+4 and the new
    // position. After that, direction presses and releases follow.
    InputDispatch(device, base + INPUT_JOY_BUTTONS + 4, 0, x, y);
    // up, down, left, right: a press on leaving the rest zone, a release on return
    const struct { int dir; bool was, is; } dirs[] = {
        {2, oldY < 32767 - dead, y < 32767 - dead},
        {3, oldY > 32767 + dead, y > 32767 + dead},
        {0, oldX < 32767 - dead, x < 32767 - dead},
        {1, oldX > 32767 + dead, x > 32767 + dead},
    };
    for (const auto &d : dirs)
        if (d.was != d.is)
            InputDispatch(device, base + INPUT_JOY_BUTTONS + d.dir,
                          d.is ? INPUT_FLAG_PRESSED : INPUT_FLAG_RELEASED, x, y);
}

void InputTickBegin(int tick)
{
    // Hands the tick to the replay module before the tick's input is used.
    InputReplayApply(tick);
}

void InputUpdate(int frameMs)
{
    // Does nothing while drawing is disabled or before InputInit. Within one poll, events arrive
    // in the order mouse, keyboard, joystick 1, joystick 2.
    if (!sys.sysDrawEnabled || !inputInitialised)
        return;
    InputUpdateMouse();
    InputUpdateKeyboard(frameMs);
    InputUpdateJoystick(0);
    InputUpdateJoystick(1);
}

void InputSetCursor(Res *image)
{
    // A null image sets the animation to -1. Nothing happens when there is no cursor player.
    if (AnimationPlayer *player = InputCursorPlayer())
        AnimationPlayerSetAnimation(player, image ? image->rID : -1, -1);
}

void InputDrawCursor()
{
    // Nothing is drawn when the hardware mouse cvar is set or there is no primary surface.
    if (CVarGetIntValue(sys.cvUseHardwareMouse) || !VideoHasPrimary())
        return;
    // The cursor may stand anywhere on the surface, beyond the game area too.
    VideoSurface *primary = VideoGetPrimary();
    VideoRect clip;
    // The clip is widened to the whole surface for the cursor and restored afterwards. The visible
    // flag is checked only here, so a hidden cursor still animates.
    VideoSetClip(primary, 0, 0, primary->vsWidth - 1, primary->vsHeight - 1, &clip);
    if (inputCursor.visible)
        InputCursorDraw(inputState.mouseX, inputState.mouseY);
    VideoSetClipRect(primary, &clip, nullptr);
}
