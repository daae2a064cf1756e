// Ini: the small configuration files beside the engine (qz.ini, vorlo.ini):
// one integer key read, or one key written in place keeping every other line.
// Lines are "key value" or "key = value"; no sections; keys compare ignoring
// case; a key beginning with '#' or ';' makes the line a comment.
#pragma once

enum {
    INI_LINE_SIZE = 1024,      // lines are examined as at most 1023 characters
    INI_MAX_FILE_SIZE = 20000  // files this large or larger are not rewritten
};

// Splits a line: optional blanks or tabs, the key (up to the first blank, tab
// or '='), a run of blanks, tabs and '=', then the value (the rest, without
// trailing line ends). The key is cut to keyLength - 1 characters, the value
// to valueLength - 1. False when the key was cut, so it is not matched.
bool IniParseLine(const char *line, char *key, int keyLength, char *value, int valueLength);
// The value of the key as a decimal number; a missing file or key, or a last
// line without a line end, gives the default.
int IniReadInt(const char *path, const char *key, int defaultValue);
// Replaces the key's line (or appends one) with "\t<key> = <value>", in the
// file's own line ends. A missing file is not created.
void IniWriteString(const char *path, const char *key, const char *value);
void IniWriteInt(const char *path, const char *key, int value);
