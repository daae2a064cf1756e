// Keyboard, mouse and joystick state on SDL2 (see input_plat.h).
#include "platform/input_plat.h"

#include <SDL.h>

#include <cstring>

#include "console/cvar.h"
#include "core/log.h"
#include "core/system.h"
#include "input/input.h"
#include "platform/headless.h"

// The struct is zero-initialized, so a windowed run reads as unfocused with the pointer outside
// until SDL reports focus and enter.
static struct {
    int keyMap[SDL_NUM_SCANCODES];    // scancode -> input code + 1 (0: not mapped)
    // Indexed by input code, 1 while the key is down; real and replayed events both write it.
    unsigned char keys[INPUT_CODE_COUNT];
    // Holds the Caps Lock toggle, not whether the key is held.
    int capsOn;
    int focused;
    int pointerInside;
    int mouseX, mouseY;
    int buttons[INPUT_MOUSE_BUTTONS];
    // A latch is set by any press and cleared by each mouse read, so a click that goes down and up
    // between two reads still reads down once.
    int latches[INPUT_MOUSE_BUTTONS];
    SDL_Joystick *joy[2];
    int joyEnabled[2];
    int cursorShown;
} inputPlat;

static void InputPlatKeyMapInit()
{
    memset(inputPlat.keyMap, 0, sizeof(inputPlat.keyMap));
    // Storing code + 1 lets escape, whose code is 0, be kept while 0 still marks an unmapped
    // scancode.
    auto map = [](SDL_Scancode sc, int code) { inputPlat.keyMap[sc] = code + 1; };
    map(SDL_SCANCODE_ESCAPE, 0);
    map(SDL_SCANCODE_BACKSPACE, 8);
    map(SDL_SCANCODE_TAB, 9);
    map(SDL_SCANCODE_RETURN, 10);
    map(SDL_SCANCODE_SPACE, 32);
    map(SDL_SCANCODE_0, '0');
    // SDL numbers 1 to 9, A to Z and F1 to F12 contiguously, so each loop maps a run of scancodes
    // to a run of codes; F1 to F12 take 265 to 276.
    for (int i = 0; i < 9; i++)
        map((SDL_Scancode)(SDL_SCANCODE_1 + i), '1' + i);
    for (int i = 0; i < 26; i++)
        map((SDL_Scancode)(SDL_SCANCODE_A + i), 'a' + i);
    map(SDL_SCANCODE_GRAVE, 96);
    map(SDL_SCANCODE_MINUS, 45);
    map(SDL_SCANCODE_EQUALS, 61);
    map(SDL_SCANCODE_LEFTBRACKET, 91);
    map(SDL_SCANCODE_RIGHTBRACKET, 93);
    map(SDL_SCANCODE_BACKSLASH, 92);
    map(SDL_SCANCODE_SEMICOLON, 59);
    map(SDL_SCANCODE_APOSTROPHE, 39);
    map(SDL_SCANCODE_COMMA, 44);
    map(SDL_SCANCODE_PERIOD, 46);
    map(SDL_SCANCODE_SLASH, 47);
    map(SDL_SCANCODE_CAPSLOCK, 256);
    map(SDL_SCANCODE_LSHIFT, 257);
    map(SDL_SCANCODE_LCTRL, 258);
    map(SDL_SCANCODE_LALT, 259);
    map(SDL_SCANCODE_LGUI, 260);
    map(SDL_SCANCODE_RSHIFT, 261);
    map(SDL_SCANCODE_RCTRL, 262);
    map(SDL_SCANCODE_RALT, 263);
    map(SDL_SCANCODE_RGUI, 264);
    for (int i = 0; i < 12; i++)
        map((SDL_Scancode)(SDL_SCANCODE_F1 + i), 265 + i);
    static const SDL_Scancode keypad[] = {
        SDL_SCANCODE_NUMLOCKCLEAR, SDL_SCANCODE_KP_DIVIDE, SDL_SCANCODE_KP_MULTIPLY,
        SDL_SCANCODE_KP_MINUS, SDL_SCANCODE_KP_7, SDL_SCANCODE_KP_8, SDL_SCANCODE_KP_9,
        SDL_SCANCODE_KP_PLUS, SDL_SCANCODE_KP_4, SDL_SCANCODE_KP_5, SDL_SCANCODE_KP_6,
        SDL_SCANCODE_KP_1, SDL_SCANCODE_KP_2, SDL_SCANCODE_KP_3, SDL_SCANCODE_KP_ENTER,
        SDL_SCANCODE_KP_0, SDL_SCANCODE_KP_PERIOD};
    // The 17 keypad keys take codes 280 to 296 in table order, and the 13 navigation keys below
    // take 298 to 310.
    for (int i = 0; i < 17; i++)
        map(keypad[i], 280 + i);
    static const SDL_Scancode nav[] = {
        SDL_SCANCODE_PRINTSCREEN, SDL_SCANCODE_SCROLLLOCK, SDL_SCANCODE_PAUSE, SDL_SCANCODE_UP,
        SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT, SDL_SCANCODE_DOWN, SDL_SCANCODE_INSERT,
        SDL_SCANCODE_HOME, SDL_SCANCODE_PAGEUP, SDL_SCANCODE_DELETE, SDL_SCANCODE_END,
        SDL_SCANCODE_PAGEDOWN};
    for (int i = 0; i < 13; i++)
        map(nav[i], 298 + i);
}

static int InputPlatJoystickProbe(int device, const char *name)
{
    // Only indexes below SDL's joystick count are opened; any other index is logged and stays
    // disabled.
    if (device >= SDL_NumJoysticks()) {
        LogPrintf(LOG_BOOT, "%s - Bad Device ID\n", name);
        return 0;
    }
    inputPlat.joy[device] = SDL_JoystickOpen(device);
    if (!inputPlat.joy[device]) {
        LogPrintf(LOG_BOOT, "%s - Unplugged\n", name);
        return 0;
    }
    return 1;
}

static void InputPlatJoystickDetect()
{
    // SDL_InitSubSystem returns 0 on success; if it fails, both joysticks are logged as disabled
    // without being probed.
    int haveSubsystem = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
    for (int n = 0; n < 2; n++) {
        char name[16];
        snprintf(name, sizeof(name), "Joystick%d", n + 1);
        if (haveSubsystem) {
            inputPlat.joyEnabled[n] = InputPlatJoystickProbe(n, name);
        } else {
            LogPrintf(LOG_BOOT, "%s - No Driver loaded\n", name);
            inputPlat.joyEnabled[n] = 0;
        }
        LogPrintf(LOG_BOOT, inputPlat.joyEnabled[n] ? "%s Detected\n" : "%s Support Disabled\n", name);
    }
}

void InputPlatInit()
{
    memset(inputPlat.buttons, 0, sizeof(inputPlat.buttons));
    memset(inputPlat.latches, 0, sizeof(inputPlat.latches));
    inputPlat.cursorShown = 1;
    // A headless run's window counts as active, focused and under the pointer.
    inputPlat.focused = HeadlessActive() ? 1 : inputPlat.focused;
    inputPlat.pointerInside = HeadlessActive() ? 1 : inputPlat.pointerInside;
    if (!HeadlessActive())
        inputPlat.capsOn = (SDL_GetModState() & KMOD_CAPS) != 0;
    InputPlatJoystickDetect();
    InputPlatKeyMapInit();
}

void InputPlatUnInit()
{
    // Closed handles are set to nullptr so InputPlatJoystickRead returns 0 afterward; joyEnabled
    // keeps its value.
    for (SDL_Joystick *&joy : inputPlat.joy) {
        if (joy)
            SDL_JoystickClose(joy);
        joy = nullptr;
    }
}

int InputPlatJoystickEnabled(int n)
{
    return n >= 0 && n < 2 ? inputPlat.joyEnabled[n] : 0;
}

void InputPlatSetKey(int code, int down)
{
    // Mouse codes go to the button arrays before the general range check.
    if (code >= INPUT_CODE_MOUSE1 && code < INPUT_CODE_MOUSE1 + INPUT_MOUSE_BUTTONS) {
        int b = code - INPUT_CODE_MOUSE1;
        inputPlat.buttons[b] = down;
        if (down)
            inputPlat.latches[b] = 1;
        return;
    }
    if (code < 0 || code >= INPUT_CODE_COUNT)
        return;
    if (code == INPUT_CODE_CAPSLOCK) {
        // Only a down edge toggles, so repeated downs with no up between them, as replay can send,
        // flip it once.
        if (down && !inputPlat.keys[code])
            inputPlat.capsOn = !inputPlat.capsOn;
    }
    inputPlat.keys[code] = (unsigned char)(down ? 1 : 0);
}

void InputPlatSetPointer(int x, int y)
{
    inputPlat.mouseX = x;
    inputPlat.mouseY = y;
}

static int InputPlatMouseButton(int sdlButton)
{
    switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    case SDL_BUTTON_X2: return 4;
    }
    return -1;
}

void InputPlatHandleEvent(const SDL_Event *ev)
{
    switch (ev->type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        // Auto-repeat events are dropped, so a held key gives one down and one up.
        if (ev->key.repeat)
            break;
        // The mapped - 1 below undoes the offset of the key map; an unmapped scancode reads 0 and
        // is ignored.
        int mapped = inputPlat.keyMap[ev->key.keysym.scancode];
        if (mapped)
            InputPlatSetKey(mapped - 1, ev->type == SDL_KEYDOWN);
        break;
    }
    case SDL_MOUSEMOTION:
        InputPlatSetPointer(ev->motion.x, ev->motion.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        int b = InputPlatMouseButton(ev->button.button);
        // The pointer is updated even for buttons beyond X2, which map to -1 and set no key.
        InputPlatSetPointer(ev->button.x, ev->button.y);
        if (b >= 0)
            InputPlatSetKey(INPUT_CODE_MOUSE1 + b, ev->type == SDL_MOUSEBUTTONDOWN);
        break;
    }
    case SDL_WINDOWEVENT:
        // Headless runs ignore window events, so the focus and pointer flags set at init stay 1.
        if (HeadlessActive())
            break;
        switch (ev->window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            inputPlat.focused = 1;
            // Caps Lock may have changed while another window had the focus, so the toggle is read
            // again.
            inputPlat.capsOn = (SDL_GetModState() & KMOD_CAPS) != 0;
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // Keys held while another window takes the focus read up.
            inputPlat.focused = 0;
            memset(inputPlat.keys, 0, sizeof(inputPlat.keys));
            break;
        case SDL_WINDOWEVENT_ENTER: inputPlat.pointerInside = 1; break;
        case SDL_WINDOWEVENT_LEAVE: inputPlat.pointerInside = 0; break;
        }
        break;
    }
}

void InputPlatKeyRead(unsigned char *keys)
{
    // The loop walks scancodes, not codes, so only mapped codes are written; every other byte of
    // keys keeps what the caller put there.
    for (int sc = 0; sc < SDL_NUM_SCANCODES; sc++) {
        int mapped = inputPlat.keyMap[sc];
        if (!mapped)
            continue;
        int code = mapped - 1;
        // While the window is unfocused, every mapped key reads up, Caps Lock included.
        if (!inputPlat.focused)
            keys[code] = 0;
        else if (code == INPUT_CODE_CAPSLOCK)
            keys[code] = (unsigned char)inputPlat.capsOn;
        else
            keys[code] = inputPlat.keys[code];
    }
}

void InputPlatShowCursor(int show)
{
    show = show ? 1 : 0;
    // SDL is called only when the state changes; headless runs track the state without calling it.
    if (show != inputPlat.cursorShown && !HeadlessActive())
        SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
    inputPlat.cursorShown = show;
}

void InputPlatMouseRead(int *buttons, int *x, int *y)
{
    *x = inputPlat.mouseX;
    *y = inputPlat.mouseY;
    int inside = inputPlat.pointerInside && inputPlat.focused;
    // The cursor is shown when the hardware-mouse variable is set, or when the pointer is outside
    // or the window lacks focus, and hidden otherwise.
    InputPlatShowCursor(CVarGetIntValue(sys.cvUseHardwareMouse) || !inside);
    for (int i = 0; i < INPUT_MOUSE_BUTTONS; i++) {
        // Example: a press and release since the last read leaves the button at 0 but the latch at
        // 1, so this read gives 1 and the next gives 0.
        buttons[i] = inputPlat.latches[i] ? 1 : inputPlat.buttons[i];
        inputPlat.latches[i] = 0;
    }
}

int InputPlatJoystickRead(int n, int *buttons, int *x, int *y)
{
    SDL_Joystick *joy = (n >= 0 && n < 2) ? inputPlat.joy[n] : nullptr;
    if (!joy || !SDL_JoystickGetAttached(joy))
        return 0;
    SDL_JoystickUpdate();
    auto axis = [&](int a) {
        int v = a < SDL_JoystickNumAxes(joy) ? SDL_JoystickGetAxis(joy, a) : 0;
        // SDL axes run from -32768 to 32767; adding 32767 and clamping gives 0 to 65534, so -32768
        // becomes 0 and 0 becomes 32767, which is also what a missing axis reads.
        v += 32767;
        return v < 0 ? 0 : (v > 65535 ? 65535 : v);
    };
    *x = axis(0);
    *y = axis(1);
    int count = SDL_JoystickNumButtons(joy);
    // All INPUT_JOY_BUTTONS entries are written; buttons the device lacks read 0.
    for (int i = 0; i < INPUT_JOY_BUTTONS; i++)
        buttons[i] = i < count ? SDL_JoystickGetButton(joy, i) : 0;
    return 1;
}
