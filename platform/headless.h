// Headless runs: the virtual engine clock. It starts at 0, stands still
// during start-up and shutdown, and moves by exactly one frame time at the
// start of each main-loop pass, so each pass runs one tick and one draw.
#pragma once
#include <cstdint>

int HeadlessActive();
int64_t HeadlessClockNow();
void HeadlessClockAdvance(int ms);
