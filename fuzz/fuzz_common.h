// The harness every fuzz target shares: the engine starts once, headless, in
// a temporary game directory; each input is written there as a file and read
// through the engine's own path. A fatal exit ends the input (the exit trap
// jumps back here), and the state the input left is reset before the next.
#pragma once
#include <cstddef>
#include <cstdint>

// Starts the engine on first call (later calls do nothing).
void FuzzStart();

// Writes the bytes as file name in the game directory.
void FuzzWriteFile(const char *name, const uint8_t *data, size_t size);

// Runs body(arg) with the exit trap armed, then resets: open files closed, a
// script run cut short unwound, resources released to the harness's mark, and
// every file the input made removed from the game directory. Returns 1 when a
// fatal exit ended the body.
int FuzzRun(void (*body)(void *arg), void *arg);

// The usual shape of a target: the bytes become file name, and body reads it.
int FuzzRunFile(const char *name, const uint8_t *data, size_t size, void (*body)(const char *name));
