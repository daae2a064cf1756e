// The socket layer on POSIX: descriptors switched to non-blocking mode, host
// lookup through getaddrinfo (IPv4 only), poll with a zero timeout in place
// of select, send with MSG_NOSIGNAL so a closed peer never raises SIGPIPE.
// Every failure leaves its errno, mapped onto the engine's error codes, for
// SockPlatLastError.
#include "platform/sock_plat.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

static int sockPlatError;

// errno -> engine code; anything else keeps its own number.
static int SockPlatMapErrno(int e)
{
    switch (e) {
    case 0: return 0;
    case EINTR: return 10004;
    case EFAULT: return 10014;
    case EINVAL: return 10022;
    case EMFILE:
    case ENFILE: return 10024;
#if EAGAIN != EWOULDBLOCK
    case EAGAIN:
#endif
    case EWOULDBLOCK: return 10035;
    case EINPROGRESS:
    case EALREADY: return 10036;
    case EBADF:
    case ENOTSOCK: return 10038;
    case EMSGSIZE: return 10040;
    case EPROTOTYPE: return 10041;
    case EPROTONOSUPPORT: return 10043;
    case ESOCKTNOSUPPORT: return 10044;
    case EOPNOTSUPP: return 10045;
    case EAFNOSUPPORT: return 10047;
    case EADDRINUSE: return 10048;
    case EADDRNOTAVAIL: return 10049;
    case ENETDOWN: return 10050;
    case ENETUNREACH: return 10051;
    case ENETRESET: return 10052;
    case ECONNABORTED: return 10053;
    case ECONNRESET: return 10054;
    case ENOBUFS:
    case ENOMEM: return 10055;
    case EISCONN: return 10056;
    case ENOTCONN: return 10057;
    case EPIPE:
    case ESHUTDOWN: return 10058;
    case ETIMEDOUT: return 10060;
    case ECONNREFUSED: return 10061;
    case EHOSTDOWN: return 10064;
    case EHOSTUNREACH: return 10065;
    default: return e;
    }
}

static int SockPlatFail()
{
    sockPlatError = SockPlatMapErrno(errno);
    return -1;
}

static void SockPlatOk()
{
    sockPlatError = 0;
}

int SockPlatInit(int wantedVersion)
{
    SockPlatOk();
    return wantedVersion;   // nothing to start: the calls are always there
}

void SockPlatUnInit()
{
}

int SockPlatLastError()
{
    return sockPlatError;
}

int SockPlatOpen(int type)
{
    int fd = socket(AF_INET, (type == 1 ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return SockPlatFail();
    SockPlatOk();
    return fd;
}

bool SockPlatSetNonBlocking(int handle)
{
    int flags = fcntl(handle, F_GETFL, 0);
    if (flags < 0 || fcntl(handle, F_SETFL, flags | O_NONBLOCK) < 0)
        return SockPlatFail(), false;
    SockPlatOk();
    return true;
}

bool SockPlatSetLinger(int handle, int on, int seconds)
{
    linger l = {on, seconds};
    if (setsockopt(handle, SOL_SOCKET, SO_LINGER, &l, sizeof(l)) < 0)
        return SockPlatFail(), false;
    SockPlatOk();
    return true;
}

bool SockPlatResolve(const char *host, in_addr *out)
{
    addrinfo hints;
    memset(&hints, 0, sizeof(hints));
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *list = nullptr;
    int rc = getaddrinfo(host, nullptr, &hints, &list);
    if (rc != 0 || !list) {
        switch (rc) {
        case EAI_AGAIN: sockPlatError = 11002; break;
        case EAI_FAIL: sockPlatError = 11003; break;
#ifdef EAI_NODATA
        case EAI_NODATA: sockPlatError = 11004; break;
#endif
        case EAI_SYSTEM: sockPlatError = SockPlatMapErrno(errno); break;
        default: sockPlatError = SOCKPLAT_HOST_NOT_FOUND; break;
        }
        if (list)
            freeaddrinfo(list);
        return false;
    }
    *out = ((const sockaddr_in *)list->ai_addr)->sin_addr;
    freeaddrinfo(list);
    SockPlatOk();
    return true;
}

int SockPlatConnect(int handle, const sockaddr_in *addr)
{
    if (connect(handle, (const sockaddr *)addr, sizeof(*addr)) < 0)
        return SockPlatFail();
    SockPlatOk();
    return 0;
}

int SockPlatSend(int handle, const void *data, int length)
{
    ssize_t n = send(handle, data, (size_t)length, MSG_NOSIGNAL);
    if (n < 0)
        return SockPlatFail();
    SockPlatOk();
    return (int)n;
}

int SockPlatRecv(int handle, void *buffer, int length)
{
    ssize_t n = recv(handle, buffer, (size_t)length, 0);
    if (n < 0)
        return SockPlatFail();
    SockPlatOk();
    return (int)n;
}

bool SockPlatShutdownSend(int handle)
{
    if (shutdown(handle, SHUT_WR) < 0)
        return SockPlatFail(), false;
    SockPlatOk();
    return true;
}

int SockPlatClose(int handle)
{
    // On Linux the descriptor is released even when close reports EINTR:
    // closing it again could close a descriptor opened meanwhile.
    if (close(handle) < 0 && errno != EINTR)
        return SockPlatFail();
    SockPlatOk();
    return 0;
}

int SockPlatPendingError(int handle)
{
    int err = 0;
    socklen_t len = sizeof(err);
    if (getsockopt(handle, SOL_SOCKET, SO_ERROR, &err, &len) < 0)
        return SockPlatMapErrno(errno);
    return SockPlatMapErrno(err);
}

bool SockPlatLocalAddr(int handle, sockaddr_in *out)
{
    socklen_t len = sizeof(*out);
    if (getsockname(handle, (sockaddr *)out, &len) < 0)
        return SockPlatFail(), false;
    SockPlatOk();
    return true;
}

int SockPlatPoll(SockPlatPollEntry *entries, int count)
{
    static std::vector<pollfd> fds;
    fds.resize((size_t)count);
    for (int i = 0; i < count; i++) {
        short events = 0;
        if (entries[i].want & SOCKPLAT_POLL_READ)
            events |= POLLIN;
        if (entries[i].want & SOCKPLAT_POLL_WRITE)
            events |= POLLOUT;
        if (entries[i].want & SOCKPLAT_POLL_EXCEPT)
            events |= POLLPRI;
        fds[(size_t)i] = {entries[i].handle, events, 0};
    }
    int n = poll(fds.data(), (nfds_t)count, 0);
    if (n < 0)
        return SockPlatFail();
    for (int i = 0; i < count; i++) {
        short got = fds[(size_t)i].revents;
        int ready = 0;
        // A hang-up or a pending error is found by the next receive, after
        // the data that came before it; only out-of-band data and a descriptor
        // that is no socket count as exceptions.
        if ((got & (POLLIN | POLLHUP | POLLERR)) && (entries[i].want & SOCKPLAT_POLL_READ))
            ready |= SOCKPLAT_POLL_READ;
        if ((got & (POLLOUT | POLLERR | POLLHUP)) && (entries[i].want & SOCKPLAT_POLL_WRITE))
            ready |= SOCKPLAT_POLL_WRITE;
        if (got & (POLLPRI | POLLNVAL))
            ready |= SOCKPLAT_POLL_EXCEPT;
        entries[i].ready = ready;
    }
    SockPlatOk();
    return n;
}
