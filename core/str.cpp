// Str: string helpers with engine-wide rules, and the 256-byte string pool
// used for console-variable texts and search-path entries.
#include "core/str.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/balloc.h"
#include "core/log.h"

// Records of STR256_SIZE bytes behind Str256Alloc. The first Str256Alloc creates the pool if
// Str256Init has not run.
static BAlloc str256Alloc;
static bool str256Ready;

// The cast keeps bytes above 127 in a signed char from reaching tolower as negative values, which
// the C library does not accept.
static int StrLowerChar(char c)
{
    return tolower((unsigned char)c);
}

static bool StrIsSpace(char c)
{
    return isspace((unsigned char)c) != 0;
}

static int StrVPrintf(char *buffer, int length, const char *fmt, va_list args)
{
    if (!buffer || length <= 0 || !fmt)
        return 0;
    // vsnprintf returns the full length the text needs. With length 8 and "hello world", 7
    // characters are stored and 11 is returned.
    int needed = vsnprintf(buffer, (size_t)length, fmt, args);
    buffer[length - 1] = 0;
    // A negative result, which means an encoding error, is reported as 0.
    return needed < 0 ? 0 : needed;
}

int StrPrintf(char *buffer, int length, const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    int needed = StrVPrintf(buffer, length, fmt, args);
    va_end(args);
    return needed;
}

const char *StrGetToken(const char *source, char *dest, int length)
{
    if (!source || !dest)
        return nullptr;
    int copied = 0;
    bool quoted = false;
    while (StrIsSpace(*source))
        source++;
    // Trace of "  say" then a quoted "a b" then "c": the first call returns "say". The next call
    // opens the quoted part, copies a b, lets the closing quote end the quoted stretch, stops at
    // the space and returns a pointer to c.
    if (*source == '"') {
        quoted = true;
        source++;
    }
    for (; *source; source++) {
        if (quoted) {
            if (*source == '"') {
                quoted = false;
                continue;
            }
        } else {
            if (StrIsSpace(*source))
                break;
            if (*source == '"')
                quoted = true;
        }
        // Characters past length - 1 are still consumed, so the returned pointer lies behind the
        // whole token.
        if (copied < length - 1)
            dest[copied++] = *source;
    }
    // With length 0 nothing is written, not even a terminator.
    if (length > 0)
        dest[copied] = 0;
    while (StrIsSpace(*source))
        source++;
    return source;
}

char *StrChomp(char *text)
{
    if (!text)
        return nullptr;
    size_t n = strlen(text);
    // Only the tail is stripped: "a\r\n" becomes "a", while "a\nb" stays as it is.
    while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n'))
        text[--n] = 0;
    return text;
}

char *StrToLower(char *text)
{
    for (char *p = text; p && *p; p++)
        *p = (char)tolower((unsigned char)*p);
    return text;
}

char *StrToUpper(char *text)
{
    for (char *p = text; p && *p; p++)
        *p = (char)toupper((unsigned char)*p);
    return text;
}

// Compares at most n characters ignoring case (n < 0: the whole texts).
static int StrNICmpSign(const char *a, const char *b, long n)
{
    // When n is negative it never reaches 0, so the loop ends at a shared terminator. A text that
    // ends first sorts lower, so "ab" against "abc" gives -1.
    for (; n != 0; a++, b++, n--) {
        int ca = StrLowerChar(*a), cb = StrLowerChar(*b);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (!ca)
            break;
    }
    return 0;
}

int StrICmp(const char *a, const char *b)
{
    if (!a || !b)
        return 0;
    return StrNICmpSign(a, b, -1);
}

const char *StrStrI(const char *text, const char *pattern)
{
    if (!text || !pattern)
        return nullptr;
    size_t n = strlen(pattern);
    for (; *text; text++)
        if (StrNICmpSign(text, pattern, (long)n) == 0)
            return text;
    // The loop matches an empty pattern at the first character, so this case only comes up for an
    // empty text. That empty text is then returned.
    return n == 0 ? text : nullptr;
}

bool StrEndsWithI(const char *text, const char *suffix)
{
    if (!text || !suffix)
        return false;
    size_t n = strlen(text), m = strlen(suffix);
    // The m <= n test keeps text + n - m inside text.
    return m <= n && StrICmp(text + n - m, suffix) == 0;
}

// [-] then digits, with exactly `dots` points among them and at least one digit.
static bool StrIsNumber(const char *text, int dots)
{
    if (!text)
        return false;
    // A lone "-" has no digits and fails. "-.5" passes StrIsFloat, and "1.2.3" leaves dots at -1.
    if (*text == '-')
        text++;
    int digits = 0;
    for (; *text; text++) {
        if (*text == '.')
            dots--;
        else if (isdigit((unsigned char)*text))
            digits++;
        else
            return false;
    }
    return digits > 0 && dots == 0;
}

bool StrIsInt(const char *text)
{
    return StrIsNumber(text, 0);
}

bool StrIsFloat(const char *text)
{
    return StrIsNumber(text, 1);
}

bool StrPrefixInWordList(const char *word, const char *list)
{
    if (!word || !list)
        return false;
    size_t n = strlen(word);
    for (const char *p = list; *p;) {
        while (StrIsSpace(*p))
            p++;
        if (!*p)
            break;
        const char *end = p;
        while (*end && !StrIsSpace(*end))
            end++;
        // The length test stops a short list word from matching: word "mapx" fails against "map".
        // An empty word matches any list that holds at least one word.
        if ((size_t)(end - p) >= n && StrNICmpSign(p, word, (long)n) == 0)
            return true;
        p = end;
    }
    return false;
}

bool StrMatchExtFilter(const char *name, const char *filter)
{
    if (!name || !filter)
        return false;
    if (!*filter)
        return true;
    // Only the text after the last dot counts: "a.tar.gz" gives "gz". A name without a dot has an
    // empty extension, which matches only an empty entry, as in "bsp|".
    const char *dot = strrchr(name, '.');
    const char *ext = dot ? dot + 1 : "";
    size_t extLen = strlen(ext);
    bool match = false;
    for (const char *p = filter;; p++) {
        const char *end = strchr(p, '|');
        size_t n = end ? (size_t)(end - p) : strlen(p);
        if (n >= STR256_SIZE)
            return false;
        if (n == extLen && StrNICmpSign(p, ext, (long)n) == 0)
            match = true;
        if (!end)
            return match;
        // The loop's p++ then steps over the '|'. The scan goes on after a match, so the length
        // test reaches every entry.
        p = end;
    }
}

void Str256Init()
{
    BAllocInit(&str256Alloc, "str256Alloc", STR256_SIZE, 8192, BALLOC_FLAG_NO_DATA_INDEX, nullptr,
               nullptr, nullptr);
    str256Ready = true;
}

char *Str256Alloc()
{
    if (!str256Ready)
        Str256Init();
    char *str = (char *)BAllocDataAlloc(&str256Alloc, nullptr);
    // The first byte is cleared so that a new string reads as empty.
    str[0] = 0;
    return str;
}

void Str256Free(char *str)
{
    // After Str256UnInit the pool is released, and a later free is ignored.
    if (str && str256Ready)
        BAllocDataFree(&str256Alloc, str, -1);
}

void Str256Copy(char *str, const char *text)
{
    if (!str || !text)
        return;
    // strncpy fills the rest of the record with zeros when text is shorter, and a text of 255 or
    // more characters is cut to 255.
    strncpy(str, text, STR256_SIZE - 1);
    str[STR256_SIZE - 1] = 0;
}

void Str256Printf(char *str, const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    // str must be a full STR256_SIZE record, since formatting may fill all of it.
    StrVPrintf(str, STR256_SIZE, fmt, args);
    va_end(args);
}

void Str256UnInit()
{
    if (str256Ready)
        BAllocFree(&str256Alloc);
    str256Ready = false;
    LogPrintf(LOG_BOOT, "Str256UnInit: UnInitializing\n");
}
