// Input replay (--input FILE): one event a line, "<tick> <verb> ...", applied
// to the platform's input state just before the input poll of that tick, so
// replayed input travels the same path as real input.
#pragma once

// Reads the whole file before start-up. On a line that cannot be read, writes
// a message naming the file and line to standard error and returns false.
bool InputReplayLoad(const char *fileName);
// Applies every event of this update tick (ticks count from 1).
void InputReplayApply(int tick);
