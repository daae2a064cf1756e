// Shared strings: the reference-counted, interned strings of the script
// language. Public strings with equal bytes are one object, so scripts compare
// them by reference; private strings are plain uncounted copies. Compiled
// programs are shared strings too and release their string constants when
// they are finally freed.
#pragma once
#include <cstdint>

enum {
    SSTR_PRIVATE = -2,      // sNum of a private string
    SSTR_FREED = -4,        // sNum of a header back in the pool
    SSTR_HASH_SIZE = 8192
};

struct SStr {
    char *sText;            // length + 1 bytes, terminated
    int32_t sLength;        // bytes of text without the terminator
    int32_t sNum;           // >= 1: references of a public string; or SSTR_PRIVATE, SSTR_FREED
    SStr *sNext;            // next header of the same bucket
    uint32_t sHandle;       // 32-bit reference: 1 + the header's index in the pool
};

void SStrInit();
void SStrUnInit();

// A null text is the empty text. A length of -1 measures the text and
// normalises its copy: "\r\n", "\n\r" and a lone '\r' become '\n', and every
// '~' is dropped (the caller's text is never changed).
SStr *SStrCreate(const char *text, int length, int isPublic);
// One more reference; a private string is copied instead.
SStr *SStrAlloc(SStr *s);
// Drops one reference; returns null.
SStr *SStrFree(SStr *s);
// The public empty string every str value starts as.
SStr *SStrEmpty();

// The 32-bit reference that compiled code and script values hold (0 for null),
// and the header behind one (null for 0 or a handle outside the pool).
uint32_t SStrGetHandle(const SStr *s);
SStr *SStrFromHandle(uint32_t handle);
