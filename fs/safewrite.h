// Files saved whole: a file written from the start is written under a
// temporary name beside it and renamed into place when it is closed, so a
// crash or a full disk during the write never leaves half a file where the
// old one was. A write that failed leaves the old file as it was.
#pragma once
#include <cstdio>

// Opens path for writing from the start ("wb", or "w+b" to read back too)
// under the temporary name path + ".part"; null when that cannot be opened.
FILE *SafeWriteOpen(const char *path, const char *mode);
// Closes a stream. One from SafeWriteOpen is flushed to the disk and renamed
// onto its path, or, when any write failed, removed (the old file stays);
// any other stream is just closed. 0 on success, -1 on failure.
int SafeWriteClose(FILE *stream);
// Closes a stream from SafeWriteOpen without saving: the temporary file
// goes, the old file stays. Any other stream is just closed.
void SafeWriteAbandon(FILE *stream);
// The file descriptor behind a stream (for fstat).
int SafeWriteFd(FILE *stream);
// Test hook: writes to streams opened by SafeWriteOpen from now on fail once
// `bytes` bytes have gone into them; -1 (the default) lets them all through.
void SafeWriteFailAfter(long bytes);
