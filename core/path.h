// Path: file names inside the engine use '/' as the separator; these helpers
// build and take apart such names and convert them just before a file-system
// call. Functions that write into a fixed buffer return false when the result
// had to be cut to fit, so callers can refuse a path that is not the one they
// asked for.
#pragma once

enum { PATH_SEPARATOR = '/' };   // the platform's separator

// '\\' and any ':' other than the second character become '/'.
char *PathNormalize(char *path);
// '/', '\\' and any ':' other than the second character become the platform
// separator.
char *PathToNative(char *path);
// Appends component to the path in its buffer of length bytes: an empty
// component changes nothing, one leading separator of the component is
// dropped, '/' goes between unless the path already ends with '/'. The result
// is cut to length - 1 characters.
bool PathAppend(char *path, int length, const char *component);
// directory, normalised, + name, in native form.
bool PathJoin(char *buffer, int length, const char *directory, const char *name);
// The part before the last '/', ':' or '\\'; empty when there is none.
bool PathGetDir(const char *path, char *out, int length);
// The last component without its extension.
bool PathGetBaseName(const char *path, char *out, int length);
// The text after the last '.', empty when there is none. Returns out.
char *PathGetExt(const char *path, char *out, int length);
// Replaces the text from the last '.' on with "." + extension, or appends it.
bool PathSetExt(char *buffer, const char *extension, int length);
// Drops a trailing '/', then the last component and the '/' before it.
char *PathParent(char *path);
