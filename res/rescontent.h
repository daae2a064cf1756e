// The content being read, innermost last: when a fatal content error's
// message does not name the file it comes from, the log gets one line before
// it that does (with the line number where the reader has one).
#pragma once

struct XFile;

// A file (or resource) being read from here on; file gives the line number
// when the reader has one, else null. Calls nest and pair with
// ResContentLeave.
void ResContentEnter(const char *name, XFile *file);
void ResContentLeave();
// Forgets every entry (after a fatal exit that did not end the process).
void ResContentClear();
// The line naming the innermost entry, logged on the error channel unless
// the message names it already.
void ResContentNameIn(const char *message);
// The innermost entry's name (null when nothing is being read) and its line
// (0 when the reader has none).
const char *ResContentWhere(int *line);
