// Files saved whole: written under a temporary name, renamed into place.
#include "fs/safewrite.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>

struct SafeWrite {
    std::string path;   // where the file goes
    std::string part;   // where it is written meanwhile
    FILE *real;         // the temporary file's stream (under a failing one in tests)
};

// Keyed by the stream handed to the caller: the limiting stream in tests, otherwise the temporary
// file's own stream. Close and abandon remove the entry.
static std::map<FILE *, SafeWrite> safeWrites;
// A negative value means no limit. SafeWriteOpen copies the value into each stream it opens, so a
// change never affects streams already open.
static long safeWriteFailAfter = -1;

// A stream that passes writes to the real one until its allowance is spent,
// then fails them as a full disk would (test hook only).
struct SafeWriteLimit {
    FILE *real;
    long left;
};

static ssize_t SafeLimitWrite(void *cookie, const char *data, size_t size)
{
    SafeWriteLimit *limit = (SafeWriteLimit *)cookie;
    // The write is cut to what is left. With left 10 and size 16, 10 bytes pass and 10 is returned
    // with ENOSPC; the next call has nothing left and returns -1.
    size_t n = size < (size_t)limit->left ? size : (size_t)limit->left;
    size_t put = n ? fwrite(data, 1, n, limit->real) : 0;
    limit->left -= (long)put;
    if (put < size) {
        errno = ENOSPC;
        return put ? (ssize_t)put : -1;
    }
    return (ssize_t)put;
}

static ssize_t SafeLimitRead(void *cookie, char *data, size_t size)
{
    return (ssize_t)fread(data, 1, size, ((SafeWriteLimit *)cookie)->real);
}

static int SafeLimitSeek(void *cookie, off64_t *offset, int whence)
{
    FILE *real = ((SafeWriteLimit *)cookie)->real;
    if (fseeko(real, (off_t)*offset, whence) != 0)
        return -1;
    *offset = ftello(real);
    return 0;
}

static int SafeLimitClose(void *cookie)
{
    // Frees only the limiter. SafeWriteClose or SafeWriteAbandon still has to close the temporary
    // file itself.
    delete (SafeWriteLimit *)cookie;   // the real stream is closed by SafeWriteClose
    return 0;
}

FILE *SafeWriteOpen(const char *path, const char *mode)
{
    if (!path || !mode || mode[0] != 'w')
        return nullptr;
    // The temporary file sits beside the target, so the final rename stays within one directory.
    std::string part = std::string(path) + ".part";
    FILE *real = fopen(part.c_str(), mode);
    if (!real)
        return nullptr;
    FILE *stream = real;
    if (safeWriteFailAfter >= 0) {
        cookie_io_functions_t io = {SafeLimitRead, SafeLimitWrite, SafeLimitSeek, SafeLimitClose};
        stream = fopencookie(new SafeWriteLimit{real, safeWriteFailAfter}, mode, io);
        if (!stream) {
            fclose(real);
            remove(part.c_str());
            return nullptr;
        }
    }
    safeWrites[stream] = SafeWrite{path, part, real};
    return stream;
}

int SafeWriteClose(FILE *stream)
{
    if (!stream)
        return -1;
    auto it = safeWrites.find(stream);
    if (it == safeWrites.end())
        return fclose(stream) == 0 ? 0 : -1;
    // Copied out because the erase on the next line invalidates the iterator.
    SafeWrite pending = it->second;
    safeWrites.erase(it);
    // The outer stream is flushed first, so buffered bytes pass through the limiter before the
    // temporary file is flushed and synced to disk.
    bool ok = fflush(stream) == 0 && !ferror(stream);
    if (stream != pending.real && fclose(stream) != 0)
        ok = false;
    ok = ok && fflush(pending.real) == 0 && !ferror(pending.real) && fsync(fileno(pending.real)) == 0;
    if (fclose(pending.real) != 0)
        ok = false;
    // The rename happens only after every flush, close and sync succeeded. Otherwise the temporary
    // file is removed and the old file stays as it was.
    if (ok && rename(pending.part.c_str(), pending.path.c_str()) == 0)
        return 0;
    remove(pending.part.c_str());
    return -1;
}

void SafeWriteAbandon(FILE *stream)
{
    auto it = stream ? safeWrites.find(stream) : safeWrites.end();
    if (it == safeWrites.end()) {
        if (stream)
            fclose(stream);
        return;
    }
    SafeWrite pending = it->second;
    safeWrites.erase(it);
    if (stream != pending.real)
        fclose(stream);
    fclose(pending.real);
    remove(pending.part.c_str());
}

int SafeWriteFd(FILE *stream)
{
    auto it = stream ? safeWrites.find(stream) : safeWrites.end();
    // The temporary file's descriptor is used for a registered stream, because the limiting stream
    // has no descriptor of its own.
    return fileno(it == safeWrites.end() ? stream : it->second.real);
}

void SafeWriteFailAfter(long bytes)
{
    safeWriteFailAfter = bytes;
}
