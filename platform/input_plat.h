// The keyboard, mouse and joystick layer on SDL2. It keeps the device state
// that the input module reads once per tick: keys by input code (from SDL
// scancodes at their US positions), the pointer in primary-surface pixels,
// ten mouse buttons with press latches, and two joysticks. Replayed input
// feeds the same state.
#pragma once

union SDL_Event;

void InputPlatInit();
void InputPlatUnInit();
int InputPlatJoystickEnabled(int n);
// Writes 1 or 0 into the byte of every mapped key's input code.
void InputPlatKeyRead(unsigned char *keys);
// Ten button states (a press since the last read reads down once) and the
// pointer position.
void InputPlatMouseRead(int *buttons, int *x, int *y);
int InputPlatJoystickRead(int n, int *buttons, int *x, int *y);
void InputPlatShowCursor(int show);

// Events from the message loop.
void InputPlatHandleEvent(const SDL_Event *ev);

// Replayed input, applied as the devices would have reported it.
void InputPlatSetKey(int code, int down);
void InputPlatSetPointer(int x, int y);
