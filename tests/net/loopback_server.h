// A small TCP server on 127.0.0.1 for the network tests: it listens on a
// free port, serves one connection at a time on its own thread with the
// handler it was given, records the request bytes each connection sent, and
// stops when the test ends. Every wait in it is bounded.
#pragma once
#include <atomic>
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

// "HTTP/1.0 200 OK\r\n...\r\n\r\n" with the body.
std::string HttpReply(const std::string &body);
