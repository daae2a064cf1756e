// Path: '/'-based path names. Everything here works on caller buffers and
// reports a cut result instead of handing back a shortened path silently.
#include "core/path.h"

#include <cstring>

#include "core/str.h"

static bool PathIsDirSeparator(char c)
{
    // ':' counts as a separator when splitting, so "C:file" has the last component "file".
    return c == '/' || c == ':' || c == '\\';
}

// Copies n characters of text into out (length bytes); false when cut.
static bool PathCopy(char *out, int length, const char *text, size_t n)
{
    if (!out || length <= 0)
        return false;
    // The terminator needs a byte: 10 characters into length 10 are cut to 9 and false is
    // returned.
    bool fits = n < (size_t)length;
    if (!fits)
        n = (size_t)length - 1;
    // memmove, because PathAppend and PathSetExt copy a buffer onto itself.
    memmove(out, text, n);
    out[n] = 0;
    return fits;
}

// Replaces '\\', optionally '/', and every ':' but the second character by sep.
static char *PathReplaceSeparators(char *path, char sep, bool slashes)
{
    if (!path)
        return nullptr;
    for (int i = 0; path[i]; i++) {
        char c = path[i];
        // The second-character exception keeps a drive colon: "C:\\dir" becomes "C:/dir".
        if (c == '\\' || (c == ':' && i != 1) || (slashes && c == '/'))
            path[i] = sep;
    }
    return path;
}

// Start of the last component: after the last '/', ':' or '\\'.
static const char *PathLastComponent(const char *path)
{
    const char *start = path;
    for (const char *p = path; *p; p++)
        if (PathIsDirSeparator(*p))
            start = p + 1;
    return start;
}

char *PathNormalize(char *path)
{
    return PathReplaceSeparators(path, '/', false);
}

char *PathToNative(char *path)
{
    return PathReplaceSeparators(path, PATH_SEPARATOR, true);
}

bool PathAppend(char *path, int length, const char *component)
{
    if (!path || length <= 0)
        return false;
    if (!component || !*component)
        return true;
    // Only one separator goes: "x" with "//a" becomes "x//a".
    if (*component == '/' || *component == '\\')
        component++;
    size_t n = strlen(path);
    // No terminator falls inside the buffer, so the path is cut to length - 1 characters and false
    // is returned.
    if (n >= (size_t)length)
        return PathCopy(path, length, path, n);
    bool fits = true;
    // An empty path gets the separator too: "" with "a" becomes "/a".
    if (n == 0 || path[n - 1] != '/') {
        fits = PathCopy(path + n, length - (int)n, "/", 1);
        n = strlen(path);
    }
    // The copy comes before && fits, so it still happens when the separator was cut.
    return PathCopy(path + n, length - (int)n, component, strlen(component)) && fits;
}

bool PathJoin(char *buffer, int length, const char *directory, const char *name)
{
    if (!buffer || !directory || !name)
        return false;
    bool fits = PathCopy(buffer, length, directory, strlen(directory));
    PathNormalize(buffer);
    // The append comes first so it runs even when the directory was cut.
    fits = PathAppend(buffer, length, name) && fits;
    PathToNative(buffer);
    return fits;
}

bool PathGetDir(const char *path, char *out, int length)
{
    if (!path)
        return false;
    const char *last = PathLastComponent(path);
    // The separator itself is dropped: "a/b/c.txt" gives "a/b", and a path with no separator gives
    // "".
    return PathCopy(out, length, path, last > path ? (size_t)(last - path - 1) : 0);
}

bool PathGetBaseName(const char *path, char *out, int length)
{
    if (!path)
        return false;
    const char *base = PathLastComponent(path);
    // The dot is searched only in the last component, so "dir.d/file" gives "file".
    const char *dot = strrchr(base, '.');
    return PathCopy(out, length, base, dot ? (size_t)(dot - base) : strlen(base));
}

char *PathGetExt(const char *path, char *out, int length)
{
    if (!path || !out || length <= 0)
        return nullptr;
    const char *dot = strrchr(path, '.');
    const char *ext = dot ? dot + 1 : "";
    PathCopy(out, length, ext, strlen(ext));
    return out;
}

bool PathSetExt(char *buffer, const char *extension, int length)
{
    if (!buffer || !extension || length <= 0)
        return false;
    char *dot = strrchr(buffer, '.');
    size_t n = dot ? (size_t)(dot - buffer) : strlen(buffer);
    if (n >= (size_t)length)
        return PathCopy(buffer, length, buffer, n);
    // True only when StrPrintf's result is below the room left after the stem.
    return StrPrintf(buffer + n, length - (int)n, ".%s", extension) < length - (int)n;
}

char *PathParent(char *path)
{
    if (!path)
        return nullptr;
    size_t n = strlen(path);
    // "a/b/" and "a/b" both become "a", while "abc" and "/a" become "".
    if (n > 0 && path[n - 1] == '/')
        path[--n] = 0;
    while (n > 0 && path[n - 1] != '/')
        n--;
    if (n > 0)
        n--;
    path[n] = 0;
    return path;
}
