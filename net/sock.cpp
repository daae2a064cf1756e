// Non-blocking sockets with send and receive queues, advanced once per tick.
//
// The receive queue belongs to the owner until the record is freed: closing
// a socket (by the peer, a reset, an error or the owner) empties only the
// send queue, so bytes that arrived before a close are still there for
// SockReceive. Reading stops while SOCK_RECEIVE_LIMIT bytes wait unread; TCP
// flow control then holds the peer back.
#include "net/sock.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/bdeck.h"
#include "core/log.h"
#include "core/system.h"
#include "platform/sock_plat.h"

// Every Sock record lives in this deck. A Sock pointer stays valid until SockFree removes the
// record, and SockAnimateAll walks the deck once per tick.
static BDeck sockTable;
// Set by SockInit and cleared by SockUnInit. While it is false, SockAlloc returns null and
// SockClose, SockCount and SockAnimateAll do nothing.
static bool sockReady;

// ---- error texts ----

struct SockErrorEntry {
    int code;
    const char *text;
};

// Codes paired with the texts used in log lines. SockErrorText searches the table linearly, so the
// order of entries does not matter.
static constexpr SockErrorEntry sockErrorTable[] = {
    {10004, "WSAEINTR: Blocking call cancelled"},
    {10014, "WSAEFAULT: The namelen argument is incorrect."},
    {10022, "WSAEINVAL: app version not supported by DLL"},
    {10024, "WSAEMFILE: no file descriptors available"},
    {10035, "WSAEWOULDBLOCK: socket marked as non-blocking and SO_LINGER set not 0"},
    {10036, "WSAEINPROGRESS: A blocking Windows Sockets call is in progress."},
    {10038, "WSAENOTSOCK: descriptor is not a socket"},
    {10040, "WSAEMSGSIZE: The message was too large to fit into the specified buffer and was truncated."},
    {10041, "WSAEPROTOTYPE: protocol wrong type for this socket"},
    {10043, "WSAEPROTONOSUPPORT: specified protocol not supported"},
    {10044, "WSAESOCKTNOSUPPORT: socket type not supported for address family"},
    {10045, "WSAEOPNOTSUPP: MSG_OOB was specified, but socket not SOCK_STREAM, or the socket is "
            "unidirectional and supports only send operations."},
    {10047, "WSAEAFNOSUPPORT: address family not supported"},
    {10048, "WSAEADDRINUSE: address already in use"},
    {10049, "WSAEADDRNOTAVAIL: address not available"},
    {10050, "WSAENETDOWN: Network subsystem failed"},
    {10051, "WSAENETUNREACH: network unreachable"},
    {10052, "WSAENETRESET: The connection has been broken due to the remote host resetting."},
    {10053, "WSAECONNABORTED: connection aborted"},
    {10054, "WSAECONNRESET: connection reset"},
    {10055, "WSAENOBUFS: no buffer space available"},
    {10056, "WSAEISCONN: The socket is already connected."},
    {10057, "WSAENOTCONN: not connected"},
    {10058, "WSAESHUTDOWN: The socket has been shut down; it is not possible to recv on a socket after "
            "shutdown has been invoked with how set to SD_RECEIVE or SD_BOTH."},
    {10060, "WSAETIMEDOUT: connection timed out"},
    {10061, "WSAECONNREFUSED: connection refused"},
    {10064, "WSAEHOSTDOWN: host down"},
    {10065, "WSAEHOSTUNREACH: host unreachable"},
    {10091, "WSASYSNOTREADY: WinSock not present or not responding"},
    {10092, "WSAVERNOTSUPPORTED: version of WinSock not supported"},
    {10093, "WSANOTINITIALISED: WSA Startup not initialized"},
    {11001, "WSAHOST_NOT_FOUND: Authoritive: Host not found"},
    {11002, "WSATRY_AGAIN: Non-authoritive: host not found or server failure"},
    {11003, "WSANO_RECOVERY: Non-recoverable: refused or not implemented"},
    {11004, "WSANO_DATA: Valid name, no data record for type"},
};

const char *SockErrorText(int code)
{
    for (const SockErrorEntry &e : sockErrorTable)
        if (e.code == code)
            return e.text;
    // A code missing from the table gets this fixed text, so callers can always print the result.
    return "VORLO_NOTINTABLE: Undefined error.";
}

// Would-block and interrupted: nothing happened, try again later.
static bool SockErrorIsTransient(int code)
{
    return code == SOCKPLAT_EWOULDBLOCK || code == SOCKPLAT_EINTR;
}

// ---- start-up and shutdown ----

void SockInit()
{
    // The table is made before the platform start-up, so records can still be allocated when that
    // start-up fails.
    BDeckInit(&sockTable, (int)sizeof(Sock), 4096);
    sockReady = true;
    // A negative result means the start-up failed. Any version other than the one asked for undoes
    // the start-up.
    int version = SockPlatInit(0x0002);
    if (version < 0) {
        LogPrintf(LOG_ERROR, "WSA Startup failed: Ensure that Winsock is installed\n");
    } else if (version != 0x0002) {
        LogPrintf(LOG_ERROR, "Invalid version of Windows Sockets\n");
        SockPlatUnInit();
    }
}

void SockUnInit()
{
    if (!sockReady)
        return;
    LogPrintf(LOG_BOOT, "SockUnInit: UnInitializing\n");
    SockPlatUnInit();
    // Whatever is still open goes with the table.
    for (Sock *s = (Sock *)BDeckFirst(&sockTable); s; s = (Sock *)BDeckNext(s)) {
        // Only records with an open descriptor close it. Both queues are freed for every record,
        // including ones whose owner never called SockClose.
        if (s->stHandle != -1)
            SockPlatClose(s->stHandle);
        QueueFree(&s->stSendQueue);
        QueueFree(&s->stReceiveQueue);
    }
    BDeckFree(&sockTable);
    sockReady = false;
}

// The count includes sockets still closing in the background, until SockFree removes them.
int SockCount()
{
    int n = 0;
    if (sockReady)
        for (Sock *s = (Sock *)BDeckFirst(&sockTable); s; s = (Sock *)BDeckNext(s))
            n++;
    return n;
}

// ---- records ----

Sock *SockAlloc(int type)
{
    if (!sockReady)
        return nullptr;
    Sock *sock = (Sock *)BDeckAppend(&sockTable);
    // Clearing the record zeroes the flags, addresses and stLastActivity. The descriptor stays -1
    // until SockCreate opens one, so allocating never touches the platform.
    memset(sock, 0, sizeof(*sock));
    sock->stType = type;
    sock->stTimeout = SOCK_TIMEOUT_MS;
    sock->stHandle = -1;
    QueueInit(&sock->stSendQueue, SOCK_QUEUE_SIZE, "SockSendQueue");
    QueueInit(&sock->stReceiveQueue, SOCK_QUEUE_SIZE, "SockReceiveQueue");
    return sock;
}

void SockCreate(Sock *sock)
{
    // An open socket is left as it is, so calling this twice does nothing.
    if (sock->stHandle != -1)
        return;
    int fd = SockPlatOpen(sock->stType);
    if (fd < 0) {
        int e = SockPlatLastError();
        LogPrintf(LOG_ERROR, "SockCreate: unable to open socket (error %d:%s).\n", e, SockErrorText(e));
        // Failing to open the socket or to make it non-blocking ends the program, while a failed
        // linger setting only logs a warning.
        SystemExit(SYSTEM_EXIT_FATAL);
    }
    sock->stHandle = fd;
    if (!SockPlatSetNonBlocking(fd)) {
        LogPrintf(LOG_ERROR, "SockCreate: unable to set socket to non-blocking.\n");
        SystemExit(SYSTEM_EXIT_FATAL);
    }
    if (!SockPlatSetLinger(fd, 0, 1000)) {
        int e = SockPlatLastError();
        LogPrintf(LOG_WARNING, "SockInit: failed to LINGER (error %d:%s).\n", e, SockErrorText(e));
    }
}

bool SockEstablished(const Sock *sock)
{
    // stLocalAddr is filled when the connect completes, or in the reset case of SockPollOne, so
    // AF_INET marks a connection that came up. A fresh record is all zeros, which reads as not
    // established. RequestHTTPAnimate uses this to tell REQUESTHTTP_STATE_BADREQUEST from
    // REQUEST_STATE_DONE.
    return sock && sock->stLocalAddr.sin_family == AF_INET;
}

// ---- addresses and connecting ----

// "a.b.c.d" with four decimal parts of 0 .. 255 and nothing else.
static bool SockParseDotted(const char *host, uint8_t parts[4])
{
    const char *p = host;
    for (int i = 0; i < 4; i++) {
        // Each part must begin with a digit, so empty parts as in "1..2.3" and signs are refused.
        if (*p < '0' || *p > '9')
            return false;
        int v = 0, digits = 0;
        while (*p >= '0' && *p <= '9') {
            v = v * 10 + (*p++ - '0');
            if (++digits > 3 || v > 255)
                return false;
        }
        parts[i] = (uint8_t)v;
        if (i < 3 && *p++ != '.')
            return false;
    }
    return *p == 0;
}

bool SockGetInAddr(in_addr *out, const char *host)
{
    if (!host)
        return false;
    uint8_t parts[4];
    if (SockParseDotted(host, parts)) {
        // The parts are in text order, which is network byte order, so they are copied byte for
        // byte.
        memcpy(&out->s_addr, parts, 4);   // network byte order
        LogPrintf(LOG_DEBUG, "SockGetInAddr: %s -> %d.%d.%d.%d\n", host, parts[0], parts[1], parts[2],
                  parts[3]);
        return true;
    }
    // Anything that is not a strict dotted quad, host names included, goes to the platform
    // resolver.
    return SockPlatResolve(host, out);
}

bool SockConnect(Sock *sock, const char *host, int port)
{
    // Only a record without a descriptor can connect, such as a fresh SockAlloc record.
    if (sock->stHandle != -1) {
        LogPrintf(LOG_WARNING, "SockConnect: Socket already connected\n");
        return false;
    }
    // The descriptor is opened before the name is resolved, so a resolve failure returns false
    // with the descriptor still open for the owner's SockClose.
    SockCreate(sock);
    LogPrintf(LOG_DEBUG, "SockCreate: s->stHandle=%d\n", sock->stHandle);
    in_addr addr;
    if (!SockGetInAddr(&addr, host)) {
        LogPrintf(LOG_WARNING, "SockConnect: Cannot resolve hostname '%s'\n", host ? host : "");
        return false;
    }
    memset(&sock->stRemoteAddr, 0, sizeof(sock->stRemoteAddr));
    sock->stRemoteAddr.sin_family = AF_INET;
    sock->stRemoteAddr.sin_port = htons((uint16_t)port);
    sock->stRemoteAddr.sin_addr = addr;
    // A result of 0 means the connection was made at once. The local address is read here, so
    // SockEstablished is true without waiting for the poll.
    if (SockPlatConnect(sock->stHandle, &sock->stRemoteAddr) == 0) {
        SockPlatLocalAddr(sock->stHandle, &sock->stLocalAddr);
    } else {
        int e = SockPlatLastError();
        if (e != SOCKPLAT_EWOULDBLOCK && e != SOCKPLAT_EINPROGRESS) {
            LogPrintf(LOG_WARNING, "SockConnect: failed (error %d:%s).\n", e, SockErrorText(e));
            // On a hard failure ACTIVE and CONNECTING are cleared. The descriptor stays open until
            // SockClose.
            sock->stFlags &= ~(uint32_t)(SOCK_FLAG_ACTIVE | SOCK_FLAG_CONNECTING);
            return false;
        }
        // Under way: the poll learns the result when the socket turns writable.
        sock->stFlags |= SOCK_FLAG_CONNECTING;
    }
    // ACTIVE is set both for an immediate connection and for one still under way. SockAnimateAll
    // polls only active sockets that have a descriptor.
    sock->stFlags |= SOCK_FLAG_ACTIVE;
    return true;
}

// ---- closing ----

static void SockCloseNow(Sock *sock)
{
    // An already closed socket returns at once, so every error path can call this without checking
    // first.
    if (sock->stHandle == -1)
        return;
    if (sock->stSendQueue.count) {
        LogPrintf(LOG_DEBUG, "_SockClose: sock %d, %d bytes of send data flushed\n", sock->stHandle,
                  sock->stSendQueue.count);
    }
    // Only the send queue is emptied. The receive queue keeps its bytes for SockReceive.
    QueueClear(&sock->stSendQueue);
    sock->stFlags &= ~(uint32_t)SOCK_FLAG_ACTIVE;
    sock->stFlags |= SOCK_FLAG_CLOSE_NOW;
    // The descriptor is gone whatever close reports: it is never closed twice.
    if (SockPlatClose(sock->stHandle) != 0) {
        int e = SockPlatLastError();
        LogPrintf(LOG_WARNING, "_SockClose: sock %d close failed (error %d:%s).\n", sock->stHandle, e,
                  SockErrorText(e));
    }
    LogPrintf(LOG_DEBUG, "_SockClose: sock %d close complete\n", sock->stHandle);
    // With no descriptor left, SockFree takes the record as ready to be released.
    sock->stHandle = -1;
    sock->stFlags &= ~(uint32_t)SOCK_FLAG_CLOSE_NOW;
}

static void SockFree(Sock *sock)
{
    // The send side is shut down once per record. SEND_SHUT is set even when the shutdown failed
    // and the socket was closed instead.
    if (!(sock->stFlags & SOCK_FLAG_SEND_SHUT)) {
        if (sock->stHandle != -1 && !SockPlatShutdownSend(sock->stHandle)) {
            int e = SockPlatLastError();
            LogPrintf(LOG_ERROR, "_SockFree: sock %d shutdown failed (error %d:%s).\n", sock->stHandle, e,
                      SockErrorText(e));
            SockCloseNow(sock);
        }
        sock->stFlags |= SOCK_FLAG_SEND_SHUT;
    }
    // stLastActivity is set by SockClose and refreshed by SockPollWrite while closing. For
    // example, if SockClose ran at 5000 and stTimeout is 3000, a call at 8001 closes the
    // descriptor outright.
    if (SystemGetTime() - sock->stLastActivity > sock->stTimeout)
        SockCloseNow(sock);
    // While the descriptor is still open the record stays in the table, flagged CLOSING, and
    // SockAnimateAll calls SockFree again on later ticks.
    if (sock->stHandle != -1)
        return;
    LogPrintf(LOG_DEBUG, "_SockFree: sock free\n");
    if (sock->stSendQueue.count)
        LogPrintf(LOG_DEBUG, "_SockFree: %d bytes of send data still in queue\n", sock->stSendQueue.count);
    QueueFree(&sock->stSendQueue);
    QueueFree(&sock->stReceiveQueue);
    // After this the pointer must not be used. This is why an owner takes a fresh record with
    // SockAlloc rather than reusing a closed one.
    BDeckRemove(&sockTable, sock);
}

void SockClose(Sock *sock)
{
    // A null record is accepted, so owners can close without checking.
    if (!sockReady || !sock)
        return;
    // ACTIVE is cleared at once, which stops reads and tells owners such as RequestHTTPAnimate
    // that the socket has ended.
    sock->stFlags &= ~(uint32_t)SOCK_FLAG_ACTIVE;
    sock->stFlags |= SOCK_FLAG_CLOSING;
    sock->stLastActivity = SystemGetTime();
    // With nothing queued, the record is freed now, or at least its send side is shut. Otherwise
    // the poll flushes the queue first.
    if (sock->stSendQueue.count == 0)
        SockFree(sock);
}

// ---- sending and receiving ----

void SockSend(Sock *sock, const void *data, int length)
{
    if (!data)
        return;
    // A length of zero or less means the data is a zero-terminated string.
    if (length <= 0)
        length = (int)strlen((const char *)data);
    if (length <= 0)
        return;
    // Once bytes are queued, new data goes behind them so the order on the wire is kept.
    if (sock->stSendQueue.count) {
        QueuePush(&sock->stSendQueue, data, length);
        return;
    }
    int sent = sock->stHandle == -1 ? -1 : SockPlatSend(sock->stHandle, data, length);
    if (sent < 0) {
        // A record without a descriptor is treated as the table's "not a socket" error, so the
        // data is dropped with a warning.
        int e = sock->stHandle == -1 ? 10038 : SockPlatLastError();
        // A send that would block queues the whole buffer for the poll to send later.
        if (SockErrorIsTransient(e)) {
            QueuePush(&sock->stSendQueue, data, length);
            return;
        }
        int handle = sock->stHandle;
        SockCloseNow(sock);
        LogPrintf(LOG_WARNING, "SockSend: Socket %d error on write %s\n", handle, SockErrorText(e));
        return;
    }
    // A partial send queues the rest. For example, 1000 bytes with 600 sent pushes the last 400.
    if (sent < length)
        QueuePush(&sock->stSendQueue, (const char *)data + sent, length - sent);
}

int SockReceive(Sock *sock, void *buffer, int length)
{
    // Takes up to length bytes from the receive queue, which still holds data that arrived before
    // a close.
    return QueuePop(&sock->stReceiveQueue, buffer, length);
}

// ---- the per-tick poll ----

// Reads what is waiting, up to the receive limit; false when the socket
// closed (the peer's close, a reset or an error).
static bool SockPollRead(Sock *sock)
{
    // One static buffer serves every socket, because each read is copied into the queue before the
    // next one.
    static char buffer[SOCK_READ_CHUNK];
    for (;;) {
        // At the limit, data is left in the kernel, and SockAnimateAll stops asking for read
        // readiness as well.
        if (sock->stReceiveQueue.count >= SOCK_RECEIVE_LIMIT)
            return true;
        int n = SockPlatRecv(sock->stHandle, buffer, SOCK_READ_CHUNK);
        // A zero-byte read is the peer's orderly close.
        if (n == 0) {
            SockCloseNow(sock);
            return false;
        }
        if (n < 0) {
            int e = SockPlatLastError();
            if (SockErrorIsTransient(e))
                return true;
            LogPrintf(LOG_DEBUG, "SockAnimateAll: Socket %d read failed (error %d:%s).\n", sock->stHandle, e,
                      SockErrorText(e));
            SockCloseNow(sock);
            return false;
        }
        QueuePush(&sock->stReceiveQueue, buffer, n);
        // A short read means the kernel had nothing more for now. A full chunk loops to read
        // again.
        if (n < SOCK_READ_CHUNK)
            return true;
    }
}

static void SockPollWrite(Sock *sock)
{
    char buffer[SOCK_WRITE_CHUNK];
    for (;;) {
        // Bytes are peeked first and discarded only after the platform takes them, so a failed or
        // partial send keeps the rest queued in order.
        int n = QueuePeek(&sock->stSendQueue, buffer, SOCK_WRITE_CHUNK, 0);
        if (n <= 0)
            break;
        int sent = SockPlatSend(sock->stHandle, buffer, n);
        if (sent < 0) {
            int e = SockPlatLastError();
            if (!SockErrorIsTransient(e)) {
                int handle = sock->stHandle;
                SockCloseNow(sock);
                LogPrintf(LOG_DEBUG, "SockAnimateAll: Socket %d error on write %s\n", handle, SockErrorText(e));
            }
            break;
        }
        QueueDiscard(&sock->stSendQueue, sent);
        // A short send means the kernel buffer is full, and the rest waits for the next writable
        // poll.
        if (sent < SOCK_WRITE_CHUNK)
            break;
    }
    // Progress while closing pushes back the close timeout checked in SockFree.
    if (sock->stFlags & SOCK_FLAG_CLOSING)
        sock->stLastActivity = SystemGetTime();
}

static void SockPollOne(Sock *sock, int ready)
{
    // For a pending connect, writable means the attempt has finished, and the pending error tells
    // success from failure.
    if ((sock->stFlags & SOCK_FLAG_CONNECTING) && (ready & SOCKPLAT_POLL_WRITE)) {
        sock->stFlags &= ~(uint32_t)SOCK_FLAG_CONNECTING;
        int e = SockPlatPendingError(sock->stHandle);
        // A reset means the peer had accepted: the connection came up and
        // what it sent before the reset is read below.
        if (e == 10054) {
            sock->stLocalAddr.sin_family = AF_INET;
            e = 0;
        }
        if (e) {
            LogPrintf(LOG_DEBUG, "SockAnimateAll: Socket %d connection failure (error %d:%s).\n",
                      sock->stHandle, e, SockErrorText(e));
            // A failed connection has nothing to flush or shut down.
            SockCloseNow(sock);
            return;
        }
        // On success the local address is read, which makes SockEstablished true.
        SockPlatLocalAddr(sock->stHandle, &sock->stLocalAddr);
    }
    // An exception closes the socket before any read, so data still in the kernel is not taken.
    if (ready & SOCKPLAT_POLL_EXCEPT) {
        int handle = sock->stHandle;
        SockCloseNow(sock);
        LogPrintf(LOG_DEBUG, "SockAnimateAll: Socket %d had an exception.\n", handle);
        return;
    }
    // Reading comes before writing. If the read closed the socket, the write is skipped.
    if ((ready & SOCKPLAT_POLL_READ) && !SockPollRead(sock))
        return;
    // Queued data goes out only after the connect has finished.
    if ((ready & SOCKPLAT_POLL_WRITE) && sock->stHandle != -1 && !(sock->stFlags & SOCK_FLAG_CONNECTING))
        SockPollWrite(sock);
}

void SockAnimateAll()
{
    if (!sockReady)
        return;
    // Static vectors keep their capacity between ticks and are emptied at the start of each call.
    static std::vector<SockPlatPollEntry> entries;
    static std::vector<Sock *> owners;
    entries.clear();
    owners.clear();
    // Each kind of readiness is asked for on at most SOCK_POLL_MAX sockets per tick. Sockets later
    // in the walk wait for a later tick.
    int reads = 0, writes = 0, excepts = 0;

    for (Sock *s = (Sock *)BDeckFirst(&sockTable), *next; s; s = next) {
        // next is taken before the body runs, because SockFree may remove s from the deck.
        next = (Sock *)BDeckNext(s);
        int want = 0;
        if (s->stFlags & SOCK_FLAG_CLOSE_NOW) {
            SockCloseNow(s);
        } else if (s->stFlags & SOCK_FLAG_CLOSING) {
            // A closing socket is freed once its queue is empty or its timeout has passed.
            // Otherwise it is only polled for writing, so the queue can drain.
            if (s->stSendQueue.count == 0 || SystemGetTime() - s->stLastActivity > s->stTimeout)
                SockFree(s);
            else if (writes < SOCK_POLL_MAX && s->stHandle != -1)
                want |= SOCKPLAT_POLL_WRITE;
        } else if ((s->stFlags & SOCK_FLAG_ACTIVE) && s->stHandle != -1) {
            if (reads < SOCK_POLL_MAX && s->stReceiveQueue.count < SOCK_RECEIVE_LIMIT)
                want |= SOCKPLAT_POLL_READ;
            if (excepts < SOCK_POLL_MAX)
                want |= SOCKPLAT_POLL_EXCEPT;
            // Write readiness is wanted either to finish a connect or to flush queued bytes.
            if (writes < SOCK_POLL_MAX && ((s->stFlags & SOCK_FLAG_CONNECTING) || s->stSendQueue.count))
                want |= SOCKPLAT_POLL_WRITE;
        }
        if (!want)
            continue;
        reads += (want & SOCKPLAT_POLL_READ) != 0;
        writes += (want & SOCKPLAT_POLL_WRITE) != 0;
        excepts += (want & SOCKPLAT_POLL_EXCEPT) != 0;
        // entries and owners grow together, so index i in one matches index i in the other.
        entries.push_back({s->stHandle, want, 0});
        owners.push_back(s);
    }
    if (entries.empty())
        return;

    // A negative result is an error, and transient errors are not logged. A result of zero means
    // no socket is ready.
    int ready = SockPlatPoll(entries.data(), (int)entries.size());
    if (ready < 0) {
        int e = SockPlatLastError();
        if (!SockErrorIsTransient(e))
            LogPrintf(LOG_ERROR, "SockAnimateAll: select call returned -1, (error: %d:%s).\n", e,
                      SockErrorText(e));
        return;
    }
    if (ready == 0)
        return;
    for (size_t i = 0; i < entries.size(); i++) {
        Sock *s = owners[i];
        // A record whose descriptor changed since its entry was built is skipped, as is one that
        // is neither active nor closing.
        if (entries[i].ready && s->stHandle == entries[i].handle &&
            (s->stFlags & (SOCK_FLAG_ACTIVE | SOCK_FLAG_CLOSING)))
            SockPollOne(s, entries[i].ready);
    }
}
