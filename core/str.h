// Str: the engine's string rules in one place (tokens, case-insensitive
// comparison, number tests, word and extension lists) and the pool of fixed
// 256-byte strings. Every function treats a null argument as nothing to do.
#pragma once

// Formats with truncation and always terminates. Returns the length the whole
// text needs (as vsnprintf), so a result >= length means it was cut.
int StrPrintf(char *buffer, int length, const char *fmt, ...) __attribute__((format(printf, 3, 4)));

// One token of a command or configuration line. Leading white space is
// skipped. A token that starts with a double quote runs to the closing quote
// (quotes not copied); otherwise it ends at white space, and a double quote
// inside it is copied and opens a quoted stretch up to the next quote (which
// is dropped), so "" inside a quoted token reads as one quote. At most
// length - 1 characters are copied; the rest of the token is skipped. Returns
// the source after the token and the white space behind it.
const char *StrGetToken(const char *source, char *dest, int length);

char *StrChomp(char *text);     // drops trailing '\r' and '\n'
char *StrToLower(char *text);
char *StrToUpper(char *text);
int StrICmp(const char *a, const char *b);   // -1, 0, 1; a null argument compares equal
const char *StrStrI(const char *text, const char *pattern);
bool StrEndsWithI(const char *text, const char *suffix);
bool StrIsInt(const char *text);     // [-]digits
bool StrIsFloat(const char *text);   // [-]digits with exactly one '.'
// True when word begins any blank-separated word of list, ignoring case.
bool StrPrefixInWordList(const char *word, const char *list);
// filter: '|'-separated extensions without dots. True for an empty filter or
// when the name's extension equals an entry ignoring case; false whenever an
// entry has 256 or more characters.
bool StrMatchExtFilter(const char *name, const char *filter);

// 256-byte strings from the pool "str256Alloc".
enum { STR256_SIZE = 256 };
void Str256Init();
char *Str256Alloc();
void Str256Free(char *str);
void Str256Copy(char *str, const char *text);
void Str256Printf(char *str, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void Str256UnInit();
