// Input: one integer code per key, mouse button and joystick control, with
// its name and an INPUT_ script constant. Once per update tick the state is
// compared with the last one and every change becomes an input event offered
// to the handler chain (the GUI first, then key bindings).
#pragma once

struct Res;

enum {
    INPUT_CODE_ESCAPE = 0,
    INPUT_CODE_TILDE = 96,
    INPUT_CODE_Q = 113,
    INPUT_CODE_CAPSLOCK = 256,
    INPUT_CODE_LEFTSHIFT = 257,
    INPUT_CODE_LEFTCONTROL = 258,
    INPUT_CODE_LEFTALT = 259,
    INPUT_CODE_LEFTCOMMAND = 260,
    INPUT_CODE_RIGHTSHIFT = 261,
    INPUT_CODE_RIGHTCONTROL = 262,
    INPUT_CODE_RIGHTALT = 263,
    INPUT_CODE_RIGHTCOMMAND = 264,
    INPUT_CODE_NUMLOCK = 280,
    INPUT_CODE_MOUSE1 = 311,
    INPUT_CODE_MOUSE_MOVE = 321,
    INPUT_CODE_JOY1_BUTTON1 = 324,
    INPUT_CODE_JOY1_LEFT = 344,
    INPUT_CODE_JOY1_MOVE = 348,
    INPUT_CODE_JOY2_BUTTON1 = 349,
    INPUT_CODE_JOY2_LEFT = 369,
    INPUT_CODE_JOY2_MOVE = 373,
    INPUT_CODE_COUNT = 512
};

enum { INPUT_DEVICE_KEYBOARD = 0, INPUT_DEVICE_MOUSE = 1, INPUT_DEVICE_JOY1 = 2, INPUT_DEVICE_JOY2 = 3 };

enum {
    INPUT_FLAG_ALT = 0x01,
    INPUT_FLAG_SHIFT = 0x02,
    INPUT_FLAG_CONTROL = 0x04,
    INPUT_FLAG_COMMAND = 0x08,
    INPUT_FLAG_PRESSED = 0x10,
    INPUT_FLAG_RELEASED = 0x20,
    INPUT_FLAG_REPEAT = 0x40
};

enum { INPUT_MOUSE_BUTTONS = 10, INPUT_JOY_BUTTONS = 20, INPUT_NAME_SIZE = 18 };

struct InputEvent {
    int ieDevice;
    int ieCode;
    int ieFlags;
    int ieX, ieY;
};

typedef int (*InputHandler)(InputEvent *event);

void InputInit();
void InputUnInit();
void InputNameAdd(int code, const char *name, char character);
int InputNameToCode(const char *name);
const char *InputCodeToName(int code);
void InputAddHandler(InputHandler handler);
int InputKeyCheck(int code);
int InputEventToChar(const InputEvent *event);
// Start of an update tick, frozen or not: replayed input for this tick
// reaches the devices' state before the poll.
void InputTickBegin(int tick);
void InputUpdate(int frameMs);
// The mouse cursor: an AnimationPlayer showing the picture given here
// (start-up gives "default_cursor.pcx"), advanced once per poll and drawn at
// the mouse position in every frame unless UseHardwareMouse is set.
void InputSetCursor(Res *image);
void InputDrawCursor();

// The fixed table of key names, in registration order, usable before start-up
// (the replay reader checks its names with it). Returns false past the end.
bool InputNameTableEntry(int index, int *code, const char **name, char *character);
// The same lookup as InputNameToCode, over the fixed table.
int InputNameTableFind(const char *name);
// The key and shift state that type a character on a US keyboard, or -1.
int InputCharToCode(int c, int *needsShift);
