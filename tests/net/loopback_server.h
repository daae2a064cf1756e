// A small TCP server on 127.0.0.1 for the network tests: it listens on a
// free port, serves one connection at a time on its own thread with the
// handler it was given, records the request bytes each connection sent, and
// stops when the test ends. Every wait in it is bounded.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LoopbackServer {
public:
    // handler(fd, request): the request is what the client sent up to the
    // blank line that ends its header (at most 64 KB, a few seconds).
    using Handler = std::function<void(int fd, const std::string &request)>;

    explicit LoopbackServer(Handler handler);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer &) = delete;
    LoopbackServer &operator=(const LoopbackServer &) = delete;

    int Port() const { return port_; }
    // The requests received so far, in order.
    std::vector<std::string> Requests();
    int Connections() const { return connections_; }
    // Connections whose handler has returned and whose socket is closed.
    int Handled() const { return handled_; }
    void Stop();

    // Handler helpers. SendAll stops after a write has waited two seconds
    // for room (a peer that stopped reading); false then.
    static bool SendAll(int fd, const std::string &bytes);
    // Ends the connection with a reset instead of a close.
    static void Reset(int fd);

    // A port of 127.0.0.1 on which nothing listens.
    static int RefusedPort();

private:
    void Run();
    Handler handler_;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::atomic<int> handled_{0};
    std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

// A TCP socket bound to a free port of 127.0.0.1 (with the extra socket type
// flags), listening when asked; -1 on failure. The port goes to *port.
inline int LoopbackSocket(int *port, bool listening, int typeFlags = 0)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | typeFlags, 0);
    if (fd < 0)
        return -1;
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in addr;
    memset(&addr, 0, sizeof(addr));
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    if (bind(fd, (sockaddr *)&addr, sizeof(addr)) < 0 || (listening && listen(fd, 1024) < 0) ||
        getsockname(fd, (sockaddr *)&addr, &len) < 0) {
        close(fd);
        return -1;
    }
    *port = ntohs(addr.sin_port);
    return fd;
}

// "HTTP/1.0 200 OK\r\n...\r\n\r\n" with the body.
std::string HttpReply(const std::string &body);
