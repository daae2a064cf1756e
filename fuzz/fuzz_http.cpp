// HTTP replies: a loopback server of the target's own answers a request with
// the bytes, which the request takes in through its receive path (the socket
// table's poll, then the request's animate step), and whose header and body
// are then read as a script reads them.
#include "fuzz/fuzz_common.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "net/request.h"
#include "net/sock.h"
#include "res/res.h"
#include "res/resprop.h"

static int httpServer = -1;
static int httpPort;
static const uint8_t *httpReply;
static size_t httpReplySize;

static void HttpListen()
{
    httpServer = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    if (httpServer < 0 || bind(httpServer, (sockaddr *)&addr, sizeof(addr)) < 0 || listen(httpServer, 4) < 0 ||
        getsockname(httpServer, (sockaddr *)&addr, &len) < 0)
        abort();
    httpPort = ntohs(addr.sin_port);
}

// Accepts the request's connection once it is waiting, sends the reply and
// closes. Returns the accepted connection's end state: 1 when served.
static int HttpServe()
{
    pollfd p = {httpServer, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0)
        return 0;
    int fd = accept(httpServer, nullptr, nullptr);
    if (fd < 0)
        return 0;
    size_t sent = 0;
    while (sent < httpReplySize) {
        ssize_t n = send(fd, httpReply + sent, httpReplySize - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += (size_t)n;
    }
    shutdown(fd, SHUT_WR);
    close(fd);
    return 1;
}

static void Body(void *)
{
    Res *r = ResCreateWithPropFileByTypeID(RequestHTTPType(), 0, "fuzz_request", nullptr);
    ResPropCopyStr(r, "RequestHost", "127.0.0.1", 0);
    ResPropSetInt(r, "RequestPort", httpPort, 0);
    ResPropCopyStr(r, "RequestPath", "/x", 0);
    RequestControl(r, REQUEST_OP_START);
    Request *rq = RequestOf(r);
    int served = 0;
    for (int tick = 0; tick < 400 && rq->State == REQUEST_STATE_ACTIVE; tick++) {
        SockAnimateAll();
        if (!served)
            served = HttpServe();
        else
            usleep(100);
        RequestAnimateAll();
    }
    char *header = nullptr, *body = nullptr;
    ResPropGetResStr(r, "ResponseHeader", &header, 0);
    ResPropGetResStr(r, "ResponseBody", &body, 0);
    if (getenv("FUZZ_LOG"))
        fprintf(stderr, "fuzz: request state %d, header [%s], body of %zu bytes\n", rq->State,
                header ? header : "", body ? strlen(body) : (size_t)0);
    RequestControl(r, REQUEST_OP_FINISH);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzStart();
    if (httpServer < 0)
        HttpListen();
    httpReply = data;
    httpReplySize = size;
    FuzzRun(Body, nullptr);
    return 0;
}
