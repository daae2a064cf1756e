// Headless runs: the virtual engine clock. It starts at 0, stands still
// during start-up and shutdown, and moves by exactly one frame time at the
// start of each main-loop pass, so each pass runs one tick and one draw.
// Also the screenshot writer of --screenshot.
#pragma once
#include <cstdint>

int HeadlessActive();
int64_t HeadlessClockNow();
void HeadlessClockAdvance(int ms);

// Writes a frame of the screen to path as an RGB PNG: 1 byte per pixel goes
// through the 768-byte palette (none: every index black), 2 bytes per pixel
// are 5-6-5 with each channel widened by repeating its high bits. Returns 1
// when written; a failure is logged on the error channel.
int HeadlessScreenshotWrite(const char *path, const uint8_t *pixels, int width, int height,
                            int pitch, int bytesPerPixel, const uint8_t *palette);
