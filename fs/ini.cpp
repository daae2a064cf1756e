// Ini: reading one integer key and rewriting one key in place in the INI files
// of the working directory. These are opened directly, not through the search
// path; a name not found with its exact letter case is found ignoring case.
#include "fs/ini.h"

#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/log.h"
#include "core/scratch.h"
#include "core/str.h"
#include "fs/safewrite.h"
#include "fs/xfile.h"

// Copies n characters, cut to length - 1; false when cut.
static bool IniCopy(char *out, int length, const char *text, size_t n)
{
    return out && StrPrintf(out, length, "%.*s", (int)n, text) < length;
}

static bool IniIsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IniParseLine(const char *line, char *key, int keyLength, char *value, int valueLength)
{
    IniCopy(key, keyLength, "", 0);
    IniCopy(value, valueLength, "", 0);
    if (!line)
        return true;
    const char *end = line + strlen(line);
    while (end > line && (end[-1] == '\r' || end[-1] == '\n'))
        end--;
    const char *p = line;
    while (p < end && IniIsBlank(*p))
        p++;
    const char *keyStart = p;
    while (p < end && !IniIsBlank(*p) && *p != '=')
        p++;
    bool fits = IniCopy(key, keyLength, keyStart, (size_t)(p - keyStart));
    while (p < end && (IniIsBlank(*p) || *p == '='))
        p++;
    IniCopy(value, valueLength, p, (size_t)(end - p));
    return fits;
}

// True when the line sets the key (comments never do); value receives its value.
static bool IniLineHasKey(const char *line, const char *key, char *value, int valueLength)
{
    char lineKey[INI_LINE_SIZE];
    if (!IniParseLine(line, lineKey, sizeof(lineKey), value, valueLength))
        return false;
    return lineKey[0] != '#' && lineKey[0] != ';' && StrICmp(lineKey, key) == 0;
}

// The regular file at path, found ignoring case when needed.
static bool IniFind(const char *path, char *real, int length)
{
    struct stat st;
    if (stat(path, &st) == 0 && S_ISREG(st.st_mode))
        return StrPrintf(real, length, "%s", path) < length;
    return XFileResolveCase(path, real, length, false);
}

static void IniLogOpenFailure(const char *path)
{
    LogPrintf(LOG_ERROR, "Unable to open INI file %s.\n", path);
}

int IniReadInt(const char *path, const char *key, int defaultValue)
{
    if (!path || !key)
        return defaultValue;
    char real[INI_LINE_SIZE];
    FILE *in = IniFind(path, real, sizeof(real)) ? fopen(real, "rb") : nullptr;
    if (!in) {
        IniLogOpenFailure(path);
        return defaultValue;
    }
    char line[INI_LINE_SIZE];
    char value[INI_LINE_SIZE];
    // A read that reaches the end of the file ends the search, so a last line
    // without a line end is never examined.
    while (fgets(line, sizeof(line), in) && !feof(in)) {
        if (IniLineHasKey(line, key, value, sizeof(value))) {
            fclose(in);
            long number = strtol(value, nullptr, 10);
            return number > INT_MAX ? INT_MAX : number < INT_MIN ? INT_MIN : (int)number;
        }
    }
    fclose(in);
    return defaultValue;
}

void IniWriteString(const char *path, const char *key, const char *value)
{
    if (!path || !key || !value)
        return;
    char real[INI_LINE_SIZE];
    struct stat st;
    bool found = IniFind(path, real, sizeof(real));
    if (found && stat(real, &st) == 0 && st.st_size >= INI_MAX_FILE_SIZE) {
        LogPrintf(LOG_ERROR, "Unable to open INI file %s. (file to large!)\n", path);
        return;
    }
    FILE *in = found ? fopen(real, "rb") : nullptr;
    if (!in) {
        IniLogOpenFailure(path);
        return;
    }
    char *data = (char *)ScratchAlloc(INI_MAX_FILE_SIZE);
    size_t size = fread(data, 1, INI_MAX_FILE_SIZE, in);
    fclose(in);

    // The cut point is the start of the key's line, the tail what follows it.
    size_t cut = size;
    size_t tail = size;
    bool crlf = false;
    for (size_t pos = 0; pos < size;) {
        size_t end = pos;
        while (end < size && data[end] != '\n')
            end++;
        size_t next = end < size ? end + 1 : size;
        if (end < size && end > pos && data[end - 1] == '\r')
            crlf = true;
        char line[INI_LINE_SIZE];
        char lineValue[INI_LINE_SIZE];
        IniCopy(line, sizeof(line), data + pos, end - pos);
        if (IniLineHasKey(line, key, lineValue, sizeof(lineValue))) {
            cut = pos;
            tail = next;
            break;
        }
        pos = next;
    }

    FILE *out = SafeWriteOpen(real, "wb");
    if (!out) {
        IniLogOpenFailure(path);
        ScratchFree(data, INI_MAX_FILE_SIZE);
        return;
    }
    const char *lineEnd = crlf ? "\r\n" : "\n";
    fwrite(data, 1, cut, out);
    if (cut > 0 && data[cut - 1] != '\n')
        fputs(lineEnd, out);
    fprintf(out, "\t%s = %s%s", key, value, lineEnd);
    fwrite(data + tail, 1, size - tail, out);
    if (SafeWriteClose(out) != 0)
        LogPrintf(LOG_ERROR, "IniWrite: %s - the write failed, the file keeps its old content\n", path);
    ScratchFree(data, INI_MAX_FILE_SIZE);
}

void IniWriteInt(const char *path, const char *key, int value)
{
    char text[16];
    StrPrintf(text, sizeof(text), "%d", value);
    IniWriteString(path, key, text);
}
