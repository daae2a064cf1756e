// Start-up, the fixed-rate main loop and shutdown: the top floor, the one
// place that calls every subsystem.
#pragma once

// Plugs the platform clock, the quit message, the update tick, the script
// call stack and the fatal message into the ground floor. Start-up does it
// first; main does it earlier still, so a fatal exit during registration
// already reaches the platform.
void SystemInstallHooks();
// The trap a fatal exit calls first from now on (null: none), kept across
// the hooks' reinstallation at start-up.
void SystemSetExitTrap(void (*trap)(int level));

void SystemInit();
void SystemIdle();
void SystemAnimate();
void SystemDraw();
void SystemUnInit();
// The frame time owed per update tick, 1000 / framerate (framerate below 1
// counts as 1, above 1000 as 1000).
int SystemFrameMs();
// Sets the main loop's frame clock stamp to now (the first pass does this
// itself; a headless run does it before its clock first moves).
void SystemFrameClockStart();
