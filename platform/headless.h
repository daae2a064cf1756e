// Headless runs: the virtual engine clock. It starts at 0, stands still
// during start-up and shutdown, and moves by exactly one frame time at the
// start of each main-loop pass, so each pass runs one tick and one draw.
// Also the screenshot writer of --screenshot and the capture writer of
// --audio-out.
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

// The capture writer: a PCM WAV file of the given mode whose sizes are
// completed by HeadlessCaptureFinish. Returns 1 when the file is open; a
// failure is logged on the error channel. The writes and the finish log
// nothing (the wave thread writes too); a failed write is reported by
// HeadlessCaptureClose.
int HeadlessCaptureOpen(const char *path, int frequency, int bits, int channels);
int HeadlessCaptureActive();
void HeadlessCaptureWrite(const uint8_t *data, int length);
// Writes the sizes of the data so far into the header; safe in a signal handler.
void HeadlessCaptureFinish();
void HeadlessCaptureClose();
