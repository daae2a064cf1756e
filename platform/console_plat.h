// The console window on Linux is the terminal: with --console, completed
// console lines are written to standard output and lines typed on standard
// input run as console commands.
#pragma once

void ConsolePlatEnable(int enabled);
int ConsolePlatEnabled();
void ConsolePlatLineCompleted(const char *line);
void ConsolePlatWindow(int show);
// Runs every complete line waiting on standard input; never blocks.
void ConsolePlatPoll();
