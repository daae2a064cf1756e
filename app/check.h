// The checking tool (vorlo --check PATH): a game directory, or one file of
// it, read through the engine's own readers without running anything, each
// problem printed as "file:line: message".
#pragma once

// Checks PATH; returns the exit status: 0 when all is well, 1 when a
// problem was found, 2 when PATH cannot be checked at all.
int CheckRun(const char *path);
