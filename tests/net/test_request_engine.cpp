// Requests from scripts through whole engine runs against a loopback server
// (tests/games/net_request): the exact request bytes, the reply split into
// header and body, the states and the callback event, and a hostile server:
// endless or oversized bodies, resets, drips, missing header ends, NUL bytes,
// refused and impossible ports.
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/engine/engine_run.h"
#include "tests/net/loopback_server.h"

namespace {

// One row of the table that the table-driven test walks; each field feeds one of its checks.
struct RequestCase {
    const char *name;
    // Null means the case needs no answer; the test puts in a handler that does nothing, so the
    // server still has a port to write into the settings.
    LoopbackServer::Handler serve;
    // The word "refused" in these lines is swapped for the number of a refused port before the
    // file is written.
    std::string settings;                 // further autoexec.cfg lines
    std::vector<std::string> bootLines;   // found in boot.log, in this order
    const char *request;                  // the exact bytes the server must get, or null
    // -1 skips the check; the two-request case uses it.
    int connections;                      // connections the server must see
    // Checked only when set.
    const char *debugLine = nullptr;      // found in debug.log
};

std::string Bytes(size_t n, char c)
{
    return std::string(n, c);
}

// Ignores whether the send worked, unlike the endless-body handler, which stops at its first
// failed send.
void Serve(int fd, const std::string &bytes)
{
    LoopbackServer::SendAll(fd, bytes);
}

// The 16384-byte reply: header and body together.
std::string Reply16384()
{
    // Nineteen bytes of status line and blank line, so the body takes 16384 - 19 = 16365 bytes.
    // The whole reply then equals the scratch count that the case looks for in debug.log.
    std::string head = "HTTP/1.0 200 OK\r\n\r\n";
    return head + Bytes(16384 - head.size(), 'z');
}

// Runs the game to its end (the frame count only bounds a run gone wrong),
// then stops the server.
EngineRun RunGame(const EngineGame &game, LoopbackServer &server, const char *frames = "20000",
                  std::vector<std::string> more = {})
{
    std::vector<std::string> args = {"--headless", "--frames", frames};
    // Extra arguments go after the frame bound; the demo test passes its input file this way.
    args.insert(args.end(), more.begin(), more.end());
    EngineRun run = game.Run(args);
    // Stopped only after the engine run has returned, and before any caller reads the server's
    // requests or connections.
    server.Stop();
    return run;
}

// The lines are in boot.log, in this order.
void ExpectBootLines(const EngineGame &game, const std::vector<std::string> &wants)
{
    std::vector<std::string> boot = game.Lines("boot.log");
    // Each search starts from the index of the last line found, so the wanted lines must appear in
    // the given order.
    int line = 0;
    for (const std::string &want : wants) {
        // The "bt!: " prefix is added here, so the table lists the wanted lines without it.
        line = FindLine(boot, "bt!: " + want, line);
        EXPECT_GE(line, 0) << want;
        // Stops at the first line not found, so one missing line is reported once, not again for
        // every line after it.
        if (line < 0)
            return;
    }
}

const std::vector<RequestCase> &Cases()
{
    // Built once. The wanted state values pair with outcomes: 1 after a start, 2 once done, 0
    // after finishing, -100 where nothing is sent or the connection is refused, and -101 where the
    // reply runs past the limit.
    static const std::vector<RequestCase> cases = {
        {"plain GET", [](int fd, const std::string &) { Serve(fd, HttpReply("hello")); }, "",
         {"started req0 state 1", "done req0 state 2", "header [HTTP/1.0 200 OK", "body length 5", "body [hello]",
          "finished state 0"},
         "GET /x HTTP/1.1\nHost: 127.0.0.1\nConnection: close\n\n", 1},
        {"POST keeps a given Host line and announces its length",
         [](int fd, const std::string &) { Serve(fd, "HTTP/1.0 204 No Content\n\n"); },
         "set req_header \"host: example.test\"\nset req_method 2\nset req_post \"hello world\"\n",
         {"done req0 state 2", "header [HTTP/1.0 204 No Content]", "body length 0"},
         "GET /x HTTP/1.1\nhost: example.test\nContent-Length: 11\nConnection: close\n\n", 1},
        {"line break in the path", nullptr, "set req_inject 1\n", {"started req0 state -100"}, nullptr, 0},
        {"port 70000", nullptr, "set req_port 70000\n", {"started req0 state -100"}, nullptr, 0},
        {"refused port", nullptr, "set req_port refused\n", {"done req0 state -100", "body length 0"}, nullptr, 0},
        {"endless body",
         [](int fd, const std::string &) {
             // Sends the header and then up to 1024 chunks of 65536 bytes (64 MiB). The loop has
             // no body: it ends at the first send that fails once the client has stopped reading.
             std::string chunk = Bytes(65536, 'e');
             if (!LoopbackServer::SendAll(fd, "HTTP/1.0 200 OK\r\n\r\n"))
                 return;
             for (int i = 0; i < 1024 && LoopbackServer::SendAll(fd, chunk); i++) {
             }
         },
         "", {"done req0 state -101", "header [HTTP/1.0 200 OK]", "finished state 0"}, nullptr, 1},
        {"reply over 128 KB", [](int fd, const std::string &) { Serve(fd, HttpReply(Bytes(200000, 'o'))); }, "",
         {"done req0 state -101", "finished state 0"}, nullptr, 1},
        {"16384 bytes then close", [](int fd, const std::string &) { Serve(fd, Reply16384()); }, "",
         {"done req0 state 2", "header [HTTP/1.0 200 OK]"}, nullptr, 1, "rh->rhScratchBufferUsed=16384"},
        {"reset in the middle of a reply",
         [](int fd, const std::string &) {
             // Announces 100 body bytes but sends only seven before the reset. The case expects
             // state 2 with the seven bytes kept as the body.
             Serve(fd, "HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\npartial");
             LoopbackServer::Reset(fd);
         },
         "", {"done req0 state 2", "body [partial]"}, nullptr, 1},
        {"slow drip",
         [](int fd, const std::string &) {
             // One byte per send with a 2 ms pause, so the reply arrives over many engine ticks.
             for (char c : HttpReply("drip drip")) {
                 Serve(fd, std::string(1, c));
                 usleep(2000);
             }
         },
         "", {"done req0 state 2", "body [drip drip]"}, nullptr, 1},
        {"no header end", [](int fd, const std::string &) { Serve(fd, "HTTP/1.0 200 OK\r\nX-Half: 1\r\n"); }, "",
         {"done req0 state 2", "header []", "body length 0"}, nullptr, 1},
        {"NUL bytes in the reply",
         [](int fd, const std::string &) { Serve(fd, std::string("HTTP/1.0 200 OK\r\n\r\nab\0cd", 23)); }, "",
         {"done req0 state 2", "body length 2", "body [ab]"}, nullptr, 1},
        {"callback releases both requests",
         [](int fd, const std::string &) { Serve(fd, HttpReply("one")); }, "set req_count 2\nset req_release 1\n",
         {"started req0 state 1", "started req1 state 1", "done req", "released"}, nullptr, -1},
    };
    return cases;
}

TEST(RequestEngine, ScriptsTalkToALoopbackServer)
{
    for (const RequestCase &c : Cases()) {
        // Names the case in any failure message from this pass of the loop.
        SCOPED_TRACE(c.name);
        // A fresh server and game for each case, so request and connection counts never carry over
        // between cases.
        LoopbackServer server(c.serve ? c.serve : [](int, const std::string &) {});
        // Asserted before the port is written into the settings.
        ASSERT_GT(server.Port(), 0);
        std::string port = std::to_string(server.Port());
        std::string settings = c.settings;
        // Replaces only the first "refused" (seven characters). Only the refused-port case
        // contains the word.
        size_t at = settings.find("refused");
        if (at != std::string::npos)
            settings.replace(at, 7, std::to_string(LoopbackServer::RefusedPort()));

        EngineGame game("net_request");
        // The case's settings come after the defaults. In the POST case, its req_header line takes
        // the place of the empty one and the given Host line reaches the server.
        game.Write("autoexec.cfg", "log debug on\nset req_host 127.0.0.1\nset req_port " + port +
                                       "\nset req_path /x\nset req_header \"\"\nset req_method 1\n"
                                       "set req_count 1\nset req_callback 1\n" + settings);
        // The script quits once its callback ran.
        EngineRun run = RunGame(game, server);
        // On failure, shows at most the first 2000 characters of the engine's error output.
        ASSERT_EQ(run.status, 0) << run.err.substr(0, 2000);
        ExpectBootLines(game, c.bootLines);
        if (c.debugLine)
            EXPECT_GE(FindLine(game.Lines("debug.log"), c.debugLine), 0);
        if (c.request) {
            // Asserted first, so reading element 0 below never goes out of range.
            ASSERT_EQ(server.Requests().size(), 1u);
            EXPECT_EQ(server.Requests()[0], c.request);
        }
        if (c.connections >= 0)
            EXPECT_EQ(server.Connections(), c.connections);
        // Even against a hostile server, error.log must hold nothing that mentions the socket or
        // request code.
        EXPECT_EQ(game.Read("error.log").find("Sock"), std::string::npos) << game.Read("error.log");
        EXPECT_EQ(game.Read("error.log").find("Request"), std::string::npos) << game.Read("error.log");
    }
}

// The debug trail of a request, with the values of credentials masked; the
// server still gets them.
TEST(RequestEngine, DebugTrailMasksCredentials)
{
    LoopbackServer server([](int fd, const std::string &) { Serve(fd, HttpReply("ok")); });
    EngineGame game("net_request");
    // The header carries a credential; the test checks that it reaches the server and never
    // reaches debug.log.
    game.Write("autoexec.cfg", "log debug on\nset req_host 127.0.0.1\nset req_port " + std::to_string(server.Port()) +
                                   "\nset req_path /secret\nset req_header \"Authorization: Bearer s3cret\"\n"
                                   "set req_method 1\nset req_count 1\nset req_callback 1\n");
    EngineRun run = RunGame(game, server);
    ASSERT_EQ(run.status, 0) << run.err.substr(0, 2000);
    std::vector<std::string> debug = game.Lines("debug.log");
    // The host lookup leaves its own debug line.
    EXPECT_GE(FindLine(debug, "dbg: SockGetInAddr: 127.0.0.1 -> 127.0.0.1"), 0);
    EXPECT_GE(FindLine(debug, "Authorization: ********"), 0);
    // Searches the whole file for the secret, not just the masked line.
    EXPECT_EQ(game.Read("debug.log").find("s3cret"), std::string::npos);
    EXPECT_GE(FindLine(debug, "dbg: RequestStart: req0"), 0);
    EXPECT_GE(FindLine(debug, "dbg: RequestHTTPAnimate: rh->rhScratchBufferUsed="), 0);
    EXPECT_GE(FindLine(debug, "dbg: RequestEnd: req0"), 0);
    ASSERT_EQ(server.Requests().size(), 1u);
    // The given header line comes before the Host line that is added.
    EXPECT_NE(server.Requests()[0].find("Authorization: Bearer s3cret\nHost: 127.0.0.1\n"), std::string::npos);
}

// A completion without a callback resource is a warning, not a fatal event.
TEST(RequestEngine, CompletionWithoutCallbackWarns)
{
    LoopbackServer server([](int fd, const std::string &) { Serve(fd, HttpReply("ok")); });
    EngineGame game("net_request");
    // req_callback 0 leaves the request with no callback to deliver to.
    game.Write("autoexec.cfg", "log warning on\nset req_host 127.0.0.1\nset req_port " + std::to_string(server.Port()) +
                                   "\nset req_path /x\nset req_method 1\nset req_count 1\nset req_callback 0\n");
    // A bound of 400 frames instead of the default 20000.
    EngineRun run = RunGame(game, server, "400");
    ASSERT_EQ(run.status, 0) << run.err.substr(0, 2000);
    // On failure, shows the whole warning log.
    EXPECT_GE(FindLine(game.Lines("warning.log"), "wrn: RequestHTTP: req0("), 0) << game.Read("warning.log");
}

}  // namespace

namespace {

// The demo fetches its banner text only when DemoMessageURL names an address.
TEST(RequestEngine, DemoShowsAFetchedMessageWhenAsked)
{
    LoopbackServer server([](int fd, const std::string &) { Serve(fd, HttpReply("Hello from the test")); });
    EngineGame game("../../games/demo");
    // Emptied first, so the check at the end sees only what this run writes.
    game.Write("error.log", "");
    game.Write("autoexec.cfg", "set DemoMessageURL \"http://127.0.0.1:" + std::to_string(server.Port()) +
                                   "/motd.txt\"\n");
    // Written one level above the game directory and handed to the engine with --input.
    game.Write("../input.txt", "4 move 320 336\n6 press SPACE\n");
    EngineRun run = RunGame(game, server, "1000", {"--input", game.Path("../input.txt")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_GE(FindLine(game.Lines("boot.log"), "bt!: Demo: message fetched: Hello from the test"), 0)
        << game.Read("debug.log");
    ASSERT_EQ(server.Requests().size(), 1u);
    // The host and path of DemoMessageURL become the request line and the Host line; the port does
    // not appear in the Host line.
    EXPECT_EQ(server.Requests()[0], "GET /motd.txt HTTP/1.1\nHost: 127.0.0.1\nConnection: close\n\n");
    EXPECT_EQ(game.Read("error.log"), "");
}

}  // namespace

namespace {

// A request's life from a script: stopping one never started does nothing;
// blank lines (and line feeds at either end) leave the header text; a header
// that would not fit its string is a bad request and nothing is sent; a done
// request ignores start and stop until it is finished, and a finished one
// starts again with the same request.
TEST(RequestEngine, LifeOfARequest)
{
    LoopbackServer server([](int fd, const std::string &) { Serve(fd, HttpReply("alive")); });
    EngineGame game;
    // Only the port comes from the config; the script reads it back with CVarGetInt.
    game.Write("autoexec.cfg", "set req_port " + std::to_string(server.Port()) + "\n");
    // The first @done pass sets round to 1, then finishes and restarts, so @done runs a second
    // time. That second pass logs the state and body, tries start and stop while done, finishes,
    // and then quits. The "big" header is "X: " plus 245 letters, 248 characters in all, and is
    // expected to leave state -100 straight away.
    game.Write("autoexec.qz",
               "{\n@BOOT\n{\n    resid r;\n    resid big;\n    str h;\n    int i;\n"
               "    r = ResCreate(\"RequestHTTP\", \"life\");\n"
               "    RequestStop(r);\n"
               "    LogStr(LOG_BOOT, \"stop unstarted %d\\n\", ResPropGetInt(r, \"State\"));\n"
               "    ResPropSetStr(r, \"RequestHost\", \"127.0.0.1\");\n"
               "    ResPropSetInt(r, \"RequestPort\", CVarGetInt(\"req_port\"));\n"
               "    ResPropSetStr(r, \"RequestPath\", \"/life\");\n"
               "    ResPropSetStr(r, \"RequestHeader\", \"\\nA: 1\\n\\n\\nB: 2\\n\");\n"
               "    ResPropSetResID(r, \"CallbackID\", SELF);\n"
               "    ResPropSetStr(r, \"CallbackEventName\", \"@done\");\n"
               "    RequestStart(r);\n"
               "    big = ResCreate(\"RequestHTTP\", \"big\");\n"
               "    ResPropSetStr(big, \"RequestHost\", \"127.0.0.1\");\n"
               "    ResPropSetInt(big, \"RequestPort\", CVarGetInt(\"req_port\"));\n"
               "    ResPropSetStr(big, \"RequestPath\", \"/big\");\n"
               "    h = \"X: \";\n    i = 0;\n"
               "    while (i < 245)\n    {\n        h = StrCat(h, \"y\");\n        i++;\n    }\n"
               "    ResPropSetStr(big, \"RequestHeader\", h);\n"
               "    RequestStart(big);\n"
               "    LogStr(LOG_BOOT, \"big state %d\\n\", ResPropGetInt(big, \"State\"));\n"
               "}\n"
               "@done\n{\n    resid r;\n    r = ParamResID(0);\n"
               "    if (CVarGetInt(\"round\") == 0)\n    {\n        Command(\"set round 1\");\n"
               "        RequestFinish(r);\n        RequestStart(r);\n        Return(0);\n    }\n"
               "    LogStr(LOG_BOOT, \"done %d [%s]\\n\", ResPropGetInt(r, \"State\"), ResPropGetStr(r, \"ResponseBody\"));\n"
               "    RequestStart(r);\n"
               "    LogStr(LOG_BOOT, \"start while done %d\\n\", ResPropGetInt(r, \"State\"));\n"
               "    RequestStop(r);\n"
               "    LogStr(LOG_BOOT, \"stop while done %d\\n\", ResPropGetInt(r, \"State\"));\n"
               "    RequestFinish(r);\n"
               "    LogStr(LOG_BOOT, \"finished %d [%s]\\n\", ResPropGetInt(r, \"State\"), ResPropGetStr(r, \"ResponseBody\"));\n"
               "    Command(\"quit\");\n}\n}\n");
    EngineRun run = RunGame(game, server);
    ASSERT_EQ(run.status, 0) << run.err.substr(0, 2000);
    // The wanted lines follow the script's order: stopping an unstarted request leaves 0, the
    // oversized header gives -100, start and stop leave a done request at 2, and finishing clears
    // the body.
    ExpectBootLines(game, {"stop unstarted 0", "big state -100", "done 2 [alive]", "start while done 2",
                           "stop while done 2", "finished 0 []"});
    // Started twice: the header completed the first time is sent unchanged.
    ASSERT_EQ(server.Requests().size(), 2u);
    // The header "\nA: 1\n\n\nB: 2\n" arrives as "A: 1\nB: 2\n", ahead of the added Host line.
    EXPECT_EQ(server.Requests()[0], "GET /life HTTP/1.1\nA: 1\nB: 2\nHost: 127.0.0.1\nConnection: close\n\n");
    // The restart after finishing sends exactly the same bytes as the first start.
    EXPECT_EQ(server.Requests()[1], server.Requests()[0]);
}

}  // namespace
