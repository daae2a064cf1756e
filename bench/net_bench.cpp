// 100 concurrent HTTP requests to a server on 127.0.0.1: RequestHTTP
// resources advanced by the per-tick socket and request steps, beside the
// same 100 requests through libcurl's multi interface. Both sides talk only
// to the benchmark's own loopback server, which answers every request with
// the same small reply and closes. The engine's CPU time per request (the
// benchmark thread's, the server's excluded) is reported as a counter.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_res.h"
#include "net/request.h"
#include "net/sock.h"
#include "res/resprop.h"
#include "tests/net/loopback_server.h"

#ifdef VORLO_HAVE_CURL
#include <curl/curl.h>
#endif

namespace {

// Number of requests in flight per iteration on both sides. It is also the curl connection limit,
// so all of them can be open at once, and it is the divisor for the per-request CPU counter.
constexpr int kRequests = 100;
// Size of the reply body. The curl side counts a request as done only when exactly this many body
// bytes arrive.
constexpr int kBodyBytes = 1024;

// One thread, one poll loop: accepts, reads each request to its blank line,
// writes the reply and closes.
class BenchServer {
public:
    // The reply and the listening socket are set up before the thread starts, so Run never sees
    // them unset. Any failure to open the socket ends the process.
    BenchServer()
    {
        // The listening socket is nonblocking, which lets the accept loop in Run drain every
        // pending connection and stop when accept4 fails instead of stalling.
        listenFd_ = LoopbackSocket(&port_, true, SOCK_NONBLOCK);
        if (listenFd_ < 0)
            abort();
        std::string body(kBodyBytes, 'b');
        // With kBodyBytes at 1024 the header reads "Content-Length: 1024", followed by 1024 'b'
        // bytes.
        reply_ = "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                 "\r\nConnection: close\r\n\r\n" + body;
        thread_ = std::thread([this] { Run(); });
    }
    // Run checks stop_ only at the top of its loop, and poll waits at most 20 ms, so join returns
    // within about one round. The listening socket is closed only after join, so the thread never
    // polls a closed descriptor.
    ~BenchServer()
    {
        stop_ = true;
        thread_.join();
        close(listenFd_);
    }
    int Port() const { return port_; }

private:
    // One accepted connection and every byte received on it so far.
    struct Client {
        int fd;
        std::string got;
    };

    // The pollfd array is rebuilt each round: entry 0 is the listener and entry i is clients[i -
    // 1]. Clients accepted in a round are appended after the entries built for that round, so this
    // mapping holds for the rest of it.
    void Run()
    {
        std::vector<Client> clients;
        std::vector<pollfd> fds;
        while (!stop_) {
            fds.assign(1, {listenFd_, POLLIN, 0});
            for (const Client &c : clients)
                fds.push_back({c.fd, POLLIN, 0});
            // A timeout or error just starts the next round, which rechecks stop_.
            if (poll(fds.data(), fds.size(), 20) <= 0)
                continue;
            if (fds[0].revents & POLLIN) {
                for (int fd; (fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;)
                    clients.push_back({fd, {}});
            }
            // Only clients that existed when fds was built are visited; ones accepted in this
            // round wait for the next poll.
            for (size_t i = 1; i < fds.size(); i++) {
                if (!fds[i].revents)
                    continue;
                Client &c = clients[i - 1];
                char buf[4096];
                // Any nonzero revents leads here, including hangup or error. A single recv is done
                // per event, and n of 0 or less means the peer closed or the read failed.
                ssize_t n = recv(c.fd, buf, sizeof(buf), 0);
                if (n > 0)
                    c.got.append(buf, (size_t)n);
                // A request ends at its first blank line, with either bare LF or CRLF line
                // endings. The whole buffer is searched again each time bytes arrive.
                bool ended = c.got.find("\n\n") != std::string::npos || c.got.find("\r\n\r\n") != std::string::npos;
                if (ended)
                    send(c.fd, reply_.data(), reply_.size(), MSG_NOSIGNAL);   // fits the socket buffer
                // The connection is closed after the reply, matching "Connection: close", or on
                // EOF or error. Marking fd as -1 instead of erasing keeps the index mapping intact
                // for the rest of this loop.
                if (ended || n <= 0) {
                    close(c.fd);
                    c.fd = -1;
                }
            }
            std::erase_if(clients, [](const Client &c) { return c.fd < 0; });
        }
        // On stop, connections still open are closed.
        for (const Client &c : clients)
            close(c.fd);
    }

    int listenFd_ = -1;
    int port_ = 0;
    std::string reply_;
    // Written by the destructor's thread and read by Run's thread, hence atomic.
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A function-local static, built on first use and shared by both HTTP benchmarks for the whole
// run.
BenchServer &Server()
{
    static BenchServer server;
    return server;
}

// Counts CPU time for the calling thread only, so the server thread is excluded. For example,
// tv_sec 2 and tv_nsec 500000000 give 2.5.
double ThreadCpuSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

// Google Benchmark may call a benchmark function several times, so the static flag keeps the
// modules from being started twice.
void NetStart()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    BenchResStart();
    RequestType();
    RequestHTTPType();
    SockInit();
}

void HttpConcurrent_Vorlo(benchmark::State &state)
{
    NetStart();
    int port = Server().Port();
    std::vector<ResID> ids;
    // The resources are created once, outside the timed loop, and are kept by ID and looked up
    // again each iteration.
    for (int i = 0; i < kRequests; i++) {
        Res *r = ResCreateWithPropFileByTypeID(RequestHTTPType(), 0, nullptr, nullptr);
        ResPropCopyStr(r, "RequestHost", "127.0.0.1", 0);
        ResPropCopyStr(r, "RequestPath", "/bench", 0);
        ResPropCopyStr(r, "RequestHeader", "", 0);
        ResPropSetInt(r, "RequestPort", port, 0);
        ids.push_back(r->rID);
    }
    double cpu = 0;
    long done = 0;
    for (auto _ : state) {
        double c0 = ThreadCpuSeconds();
        for (ResID id : ids) {
            Res *r = ResByID(id);
            // Each iteration finishes and then restarts every request on the same resource.
            RequestControl(r, REQUEST_OP_FINISH);
            RequestControl(r, REQUEST_OP_START);
        }
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // This loop never sleeps: every pass advances the sockets and then the requests, so busy
        // passes count in the measured CPU time.
        while (RequestQueueCount() > 0) {
            SockAnimateAll();
            RequestAnimateAll();
            if (std::chrono::steady_clock::now() > deadline) {
                state.SkipWithError("requests did not finish within 10 s");
                break;
            }
        }
        // The DONE check below lies outside the CPU measurement.
        cpu += ThreadCpuSeconds() - c0;
        for (ResID id : ids) {
            Request *rq = RequestOf(ResByID(id));
            // A missing Request or any state other than DONE adds nothing.
            done += rq && rq->State == REQUEST_STATE_DONE;
        }
    }
    // For example, 0.05 s of CPU over 5 iterations of 100 requests gives 0.05e6 / 500 = 100 µs.
    state.counters["cpu_us_per_request"] =
        benchmark::Counter(cpu * 1e6 / ((double)state.iterations() * kRequests));
    // Requests done per iteration, which is 100 when all of them finish.
    state.counters["done"] = benchmark::Counter((double)done / (double)state.iterations());
}
// Real time is used because most of each iteration waits on the server thread.
BENCHMARK(HttpConcurrent_Vorlo)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef VORLO_HAVE_CURL
// Adds the bytes to the handle's own counter. Returning the full size tells libcurl every byte was
// taken.
size_t CurlDiscard(char *data, size_t size, size_t n, void *user)
{
    *(size_t *)user += size * n;
    return size * n;
}

void HttpConcurrent_Peer(benchmark::State &state)
{
    // The static runs curl_global_init once per process; the comma yields true.
    static bool global = (curl_global_init(CURL_GLOBAL_DEFAULT), true);
    (void)global;
    std::string url = "http://127.0.0.1:" + std::to_string(Server().Port()) + "/bench";
    CURLM *multi = curl_multi_init();
    curl_multi_setopt(multi, CURLMOPT_MAX_TOTAL_CONNECTIONS, (long)kRequests);
    // The easy handles are configured once and re-added every iteration.
    std::vector<CURL *> easy(kRequests);
    std::vector<size_t> bytes(kRequests);
    for (int i = 0; i < kRequests; i++) {
        easy[i] = curl_easy_init();
        curl_easy_setopt(easy[i], CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy[i], CURLOPT_WRITEFUNCTION, CurlDiscard);
        curl_easy_setopt(easy[i], CURLOPT_WRITEDATA, &bytes[i]);
        // "*" keeps any proxy set in the environment from diverting the loopback requests.
        curl_easy_setopt(easy[i], CURLOPT_NOPROXY, "*");
        curl_easy_setopt(easy[i], CURLOPT_TIMEOUT, 10L);
    }
    double cpu = 0;
    long done = 0;
    for (auto _ : state) {
        double c0 = ThreadCpuSeconds();
        for (int i = 0; i < kRequests; i++) {
            bytes[i] = 0;
            curl_multi_add_handle(multi, easy[i]);
        }
        // Starting at kRequests makes the loop run at least once; curl_multi_perform then sets the
        // real count.
        int running = kRequests;
        while (running > 0) {
            curl_multi_perform(multi, &running);
            if (running > 0)
                curl_multi_poll(multi, nullptr, 0, 1, nullptr);
        }
        for (int i = 0; i < kRequests; i++) {
            // Removing each handle lets it be added again in the next iteration.
            curl_multi_remove_handle(multi, easy[i]);
            done += bytes[i] == (size_t)kBodyBytes;
        }
        cpu += ThreadCpuSeconds() - c0;
    }
    for (CURL *e : easy)
        curl_easy_cleanup(e);
    curl_multi_cleanup(multi);
    state.counters["cpu_us_per_request"] =
        benchmark::Counter(cpu * 1e6 / ((double)state.iterations() * kRequests));
    state.counters["done"] = benchmark::Counter((double)done / (double)state.iterations());
}
BENCHMARK(HttpConcurrent_Peer)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace
