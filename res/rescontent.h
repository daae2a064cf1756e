// The content being read, innermost last: when a fatal content error's
// message does not name the file it comes from, the log gets one line before
// it that does (with the line number where the reader has one).
#pragma once
#include <cstdarg>

struct XFile;

// A file (or resource) being read from here on; file gives the line number
// when the reader has one, else null. Calls nest and pair with
// ResContentLeave.
void ResContentEnter(const char *name, XFile *file);
// A resource whose script is running: named by its name at the time of a
// message (none once it is released).
void ResContentEnterRes(int id);
void ResContentLeave();
// Forgets every entry (after a fatal exit that did not end the process).
void ResContentClear();
// The innermost entry's name (null when nothing is being read) and its line
// (0 when the reader has none).
const char *ResContentWhere(int *line);
// Logs a fatal content message on the error channel, after a line naming the
// innermost entry where the message does not name it already.
void ResContentLog(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void ResContentLogV(const char *fmt, va_list args);
// The same, then the end of the program at that exit level.
[[noreturn]] void ResContentFatal(int level, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
