// The loopback test server: poll-bounded accept, read and write loops.
#include "tests/net/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

LoopbackServer::LoopbackServer(Handler handler) : handler_(std::move(handler))
{
    listenFd_ = LoopbackSocket(&port_, true);
    // The thread is started only when the socket was made, and port_ is already set by then.
    if (listenFd_ >= 0)
        thread_ = std::thread([this] { Run(); });
}

LoopbackServer::~LoopbackServer()
{
    Stop();
}

void LoopbackServer::Stop()
{
    // Run polls in 20 ms steps, so join waits at most one step plus a handler still running.
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    // Closing after the join keeps Run from polling a closed socket.
    if (listenFd_ >= 0)
        close(listenFd_);
    listenFd_ = -1;
}

std::vector<std::string> LoopbackServer::Requests()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

int LoopbackServer::RefusedPort()
{
    int port = 0;
    // The socket is bound but not listening, so the port it got has no listener once it is closed.
    // The port is 0 if no socket could be made.
    int fd = LoopbackSocket(&port, false);
    if (fd >= 0)
        close(fd);
    return port;
}

// Reads up to the blank line that ends a request header: 64 KB and about
// five seconds at most.
static std::string LoopbackReadRequest(int fd)
{
    std::string got;
    char buf[4096];
    // Only empty 50 ms polls are counted, so 100 of them make about five seconds of silence in
    // all.
    for (int waits = 0; waits < 100 && got.size() < 65536; ) {
        if (got.find("\n\n") != std::string::npos || got.find("\r\n\r\n") != std::string::npos)
            break;
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) {
            waits++;
            continue;
        }
        ssize_t n = recv(fd, buf, sizeof(buf), 0);
        if (n <= 0)
            break;
        got.append(buf, (size_t)n);
    }
    return got;
}

void LoopbackServer::Run()
{
    while (!stop_) {
        pollfd p = {listenFd_, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0)
            continue;
        int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // connections_ counts a connection before its request is read, and handled_ only after the
        // handler returns and the socket is closed.
        connections_++;
        std::string request = LoopbackReadRequest(fd);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back(request);
        }
        handler_(fd, request);
        close(fd);
        handled_++;
    }
}

bool LoopbackServer::SendAll(int fd, const std::string &bytes)
{
    size_t at = 0;
    while (at < bytes.size()) {
        pollfd p = {fd, POLLOUT, 0};
        if (poll(&p, 1, 2000) <= 0)
            return false;
        ssize_t n = send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        at += (size_t)n;
    }
    return true;
}

void LoopbackServer::Reset(int fd)
{
    // Lingering with a zero timeout makes the later close send a reset.
    linger l = {1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof(l));
}

std::string HttpReply(const std::string &body)
{
    // For example, the body "hi" gives "Content-Length: 2".
    return "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}
