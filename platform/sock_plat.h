// SockPlat: the socket layer on POSIX. Non-blocking TCP and UDP sockets over
// plain descriptors, host lookup through getaddrinfo, one zero-wait poll for
// every socket, and the platform's error numbers mapped onto the engine's
// error codes (the 10000s and 11000s whose texts SockErrorText knows).
#pragma once
#include <netinet/in.h>

#include <cstdint>

// The codes the socket module reads back from this layer.
enum {
    SOCKPLAT_EINTR = 10004,
    SOCKPLAT_EWOULDBLOCK = 10035,
    SOCKPLAT_EINPROGRESS = 10036,
    SOCKPLAT_HOST_NOT_FOUND = 11001
};

// What one descriptor is polled for and what the poll found.
enum {
    SOCKPLAT_POLL_READ = 0x01,
    SOCKPLAT_POLL_WRITE = 0x02,
    SOCKPLAT_POLL_EXCEPT = 0x04
};

struct SockPlatPollEntry {
    int handle;
    int want;    // SOCKPLAT_POLL_* asked for
    int ready;   // SOCKPLAT_POLL_* found; a hang-up or error counts as readable
};

// The library's start: the granted version (major in the low byte, minor in
// the high byte, 0x0002 for 2.0), or -1 when it cannot start.
int SockPlatInit(int wantedVersion);
void SockPlatUnInit();

// The engine code of the last failure of a call below (also of a failed host
// lookup); 0 after success.
int SockPlatLastError();

// A new socket (type 0 stream, 1 datagram), or -1.
int SockPlatOpen(int type);
bool SockPlatSetNonBlocking(int handle);
bool SockPlatSetLinger(int handle, int on, int seconds);
// The first IPv4 address of a host name; false when it has none.
bool SockPlatResolve(const char *host, in_addr *out);
// 0, or -1 with SockPlatLastError (SOCKPLAT_EINPROGRESS while a
// non-blocking connection is under way).
int SockPlatConnect(int handle, const sockaddr_in *addr);
// Bytes sent or received, or -1 with SockPlatLastError. A receive of 0
// means the peer closed. Sending never raises a signal.
int SockPlatSend(int handle, const void *data, int length);
int SockPlatRecv(int handle, void *buffer, int length);
bool SockPlatShutdownSend(int handle);
// Closes the descriptor; it is gone afterwards whatever the result (an
// interrupted close is never retried). 0, or -1 with SockPlatLastError.
int SockPlatClose(int handle);
// The pending error of the socket as an engine code (0: none).
int SockPlatPendingError(int handle);
bool SockPlatLocalAddr(int handle, sockaddr_in *out);
// Polls the entries without waiting: the number of ready entries, or -1 with
// SockPlatLastError.
int SockPlatPoll(SockPlatPollEntry *entries, int count);
