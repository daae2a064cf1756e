// Sock: the engine's table of non-blocking sockets. Each socket has a send
// queue and a receive queue; callers never wait: SockSend queues what the
// network cannot take at once, and SockAnimateAll, once per update tick,
// polls every socket, fills the receive queues, flushes the send queues and
// completes deferred closes. A closed socket stays in the table until its
// queued data is sent or its linger time runs out.
#pragma once
#include <netinet/in.h>

#include <cstdint>

#include "core/queue.h"

enum {
    SOCK_FLAG_ACTIVE = 0x01,      // connected or connecting; polled for reading
    SOCK_FLAG_CONNECTING = 0x02,  // polled for writability to learn the connection's result
    SOCK_FLAG_CLOSING = 0x04,     // send side being flushed
    SOCK_FLAG_CLOSE_NOW = 0x08,   // the platform close is to be retried
    SOCK_FLAG_SEND_SHUT = 0x10    // send side already shut down
};

enum {
    SOCK_QUEUE_SIZE = 4096,
    SOCK_TIMEOUT_MS = 60000,
    SOCK_POLL_MAX = 64,              // handles per poll set and tick
    SOCK_READ_CHUNK = 16384,
    SOCK_WRITE_CHUNK = 2048,
    SOCK_RECEIVE_LIMIT = 262144      // no reading while this much waits in the receive queue
};

struct Sock {
    int stHandle;            // -1 when none
    int stType;              // 0 stream, 1 datagram
    Queue stSendQueue;
    Queue stReceiveQueue;
    uint32_t stFlags;
    sockaddr_in stLocalAddr;   // filled once the connection is established
    sockaddr_in stRemoteAddr;
    int stTimeout;           // ms a closing socket may linger
    int stLastActivity;      // SystemGetTime of the last close request or flush
};

void SockInit();
void SockUnInit();

// Null while the table is down (before start-up, after shutdown).
Sock *SockAlloc(int type);
void SockCreate(Sock *sock);
bool SockGetInAddr(in_addr *out, const char *host);
bool SockConnect(Sock *sock, const char *host, int port);
// A length <= 0 sends the text length of data.
void SockSend(Sock *sock, const void *data, int length);
int SockReceive(Sock *sock, void *buffer, int length);
// Starts the graceful close; the caller drops its pointer, the poll frees the record.
void SockClose(Sock *sock);
void SockAnimateAll();
const char *SockErrorText(int code);

// True once a connection was established (its local address is known).
bool SockEstablished(const Sock *sock);
// Records in the table (closing ones included).
int SockCount();
