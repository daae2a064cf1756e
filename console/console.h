// The console: a ring of fixed-width text lines that receives the output of
// the console commands and of the log channels copied to it.
#pragma once

void ConsoleInit(int lineWidth, int lineCount);
void ConsolePrintf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// Line n counted from the oldest completed line; an n not below the number of
// completed lines yields the current, incomplete line.
const char *ConsoleGetLine(int n);
int ConsoleLineCount();       // completed lines held
void ConsoleWindow(int show);
void ConsoleUnInit();
