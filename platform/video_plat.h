// The display under the renderer: the SDL window titled "Vorlo", the primary
// surface in ordinary memory, and its presentation through a streaming
// texture scaled and letterboxed into the window. Headless runs take the same
// path on SDL's dummy video driver.
#pragma once

struct VideoSurface;
struct SDL_WindowEvent;

void VideoPlatInit();
// Shuts the display down; only the first call after VideoPlatInit does
// anything. With --screenshot it writes the last presented frame first.
void VideoPlatUnInit();
VideoSurface *VideoPlatSetPrimary(int width, int height, int bytesPerPixel, int fullscreen);
void VideoPlatFlip();
// Takes the primary's palette for the presentation of an 8-bit screen.
void VideoPlatSetPalette();
// Focus and close events of the window, from the message loop.
void VideoPlatWindowEvent(const SDL_WindowEvent *event);
// 1 while the window is active (always in headless runs).
int VideoPlatActive();
