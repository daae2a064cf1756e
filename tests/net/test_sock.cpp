// The socket table against a loopback server: replies kept whole through the
// peer's close or reset, the bounded receive queue, graceful close, refused
// connections and the error texts.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "net/sock.h"
#include "tests/core/log_fixture.h"
#include "tests/net/loopback_server.h"

namespace {

class SockTest : public LogDirTest {
protected:
    void SetUp() override
    {
        LogDirTest::SetUp();
        SockInit();
    }
    void TearDown() override
    {
        SockUnInit();
        LogDirTest::TearDown();
    }

    // Polls until the socket is inactive: a few thousand ticks at most.
    static bool PollUntilInactive(Sock *s, std::string *received = nullptr)
    {
        char buf[8192];
        for (int i = 0; i < 4000; i++) {
            SockAnimateAll();
            if (received)
                for (int n; (n = SockReceive(s, buf, sizeof(buf))) > 0;)
                    received->append(buf, (size_t)n);
            if (!(s->stFlags & SOCK_FLAG_ACTIVE))
                return true;
            usleep(1000);
        }
        return false;
    }

    static std::string Drain(Sock *s)
    {
        std::string out;
        char buf[8192];
        for (int n; (n = SockReceive(s, buf, sizeof(buf))) > 0;)
            out.append(buf, (size_t)n);
        return out;
    }

    // Ticks until the server has served (and closed) n connections.
    static bool TickUntilHandled(LoopbackServer &server, int n)
    {
        for (int i = 0; i < 4000 && server.Handled() < n; i++) {
            SockAnimateAll();
            usleep(1000);
        }
        return server.Handled() >= n;
    }
};

std::string Pattern(size_t n)
{
    std::string s(n, 0);
    for (size_t i = 0; i < n; i++)
        s[i] = (char)('a' + (i * 7 + i / 251) % 26);
    return s;
}

// A reply followed by the peer's close or reset, both found in the same
// tick, stays whole in the receive queue; the request bytes arrive in order.
TEST_F(SockTest, ReplyBeforeCloseOrResetIsKeptWhole)
{
    const std::string reply = Pattern(50000);
    for (bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "reset" : "close");
        LoopbackServer server([&](int fd, const std::string &) {
            LoopbackServer::SendAll(fd, reply);
            if (reset)
                LoopbackServer::Reset(fd);
        });
        Sock *s = SockAlloc(0);
        ASSERT_TRUE(SockConnect(s, "127.0.0.1", server.Port()));
        SockSend(s, "first part ", 0);
        SockSend(s, "second part\n\n", 13);
        // No reading until the server is done: data and close come together.
        for (int i = 0; i < 4000 && server.Connections() == 0; i++) {
            SockAnimateAll();
            usleep(1000);
        }
        for (int i = 0; i < 4000 && server.Handled() == 0; i++)
            usleep(1000);
        ASSERT_EQ(server.Handled(), 1);
        ASSERT_TRUE(PollUntilInactive(s));
        EXPECT_TRUE(SockEstablished(s));
        EXPECT_EQ(s->stHandle, -1);
        EXPECT_EQ(Drain(s), reply);
        ASSERT_EQ(server.Requests().size(), 1u);
        EXPECT_EQ(server.Requests()[0], "first part second part\n\n");
        SockClose(s);
        EXPECT_EQ(SockCount(), 0);
    }
}

// A peer that sends far more than is read: the receive queue stops growing
// near its limit while nothing is taken out, and every byte arrives in order
// once the owner reads.
TEST_F(SockTest, ReceiveQueueIsBoundedAndLosesNothing)
{
    const std::string data = Pattern(3 << 20);
    LoopbackServer server([&](int fd, const std::string &) { LoopbackServer::SendAll(fd, data); });
    Sock *s = SockAlloc(0);
    ASSERT_TRUE(SockConnect(s, "127.0.0.1", server.Port()));
    SockSend(s, "go\n\n", 0);
    for (int i = 0; i < 300; i++) {
        SockAnimateAll();
        ASSERT_LT(s->stReceiveQueue.count, SOCK_RECEIVE_LIMIT + SOCK_READ_CHUNK);
        usleep(1000);
    }
    EXPECT_GE(s->stReceiveQueue.count, SOCK_RECEIVE_LIMIT);
    std::string got = Drain(s);
    ASSERT_TRUE(PollUntilInactive(s, &got));
    got += Drain(s);
    EXPECT_EQ(got.size(), data.size());
    EXPECT_TRUE(got == data);
    SockClose(s);
}

// Closing with nothing queued shuts the send side down at once (the server
// reads the end of its request); the record lingers until its time is over.
TEST_F(SockTest, CloseShutsSendSideAndLingers)
{
    std::string seen;
    LoopbackServer server([&](int fd, const std::string &request) {
        char c;
        seen = recv(fd, &c, 1, 0) == 0 ? "eof" : "data";
    });
    Sock *s = SockAlloc(0);
    ASSERT_TRUE(SockConnect(s, "127.0.0.1", server.Port()));
    SockSend(s, "hello\n\n", 0);
    for (int i = 0; i < 4000 && server.Connections() == 0; i++) {
        SockAnimateAll();
        usleep(1000);
    }
    // A connected socket cannot be connected again.
    EXPECT_FALSE(SockConnect(s, "127.0.0.1", server.Port()));
    SockClose(s);
    EXPECT_TRUE(s->stFlags & SOCK_FLAG_SEND_SHUT);
    EXPECT_TRUE(TickUntilHandled(server, 1));
    EXPECT_EQ(seen, "eof");
    SockAnimateAll();
    EXPECT_EQ(SockCount(), 1);   // the clock stands still: the linger never ends here
}

// A refused connection ends inactive and never established, whether the
// refusal comes from connect itself or from the poll.
TEST_F(SockTest, RefusedConnectionEndsInactive)
{
    int port = LoopbackServer::RefusedPort();
    Sock *s = SockAlloc(0);
    if (SockConnect(s, "127.0.0.1", port)) {
        ASSERT_TRUE(PollUntilInactive(s));
    }
    EXPECT_FALSE(s->stFlags & SOCK_FLAG_ACTIVE);
    EXPECT_FALSE(SockEstablished(s));
    SockClose(s);
    SockAnimateAll();
    EXPECT_EQ(SockCount(), 0);
    EXPECT_EQ(ErrorLog().find("shutdown failed"), std::string::npos);
}

TEST(SockErrorText, KnownAndUnknownCodes)
{
    EXPECT_STREQ(SockErrorText(10061), "WSAECONNREFUSED: connection refused");
    EXPECT_STREQ(SockErrorText(11001), "WSAHOST_NOT_FOUND: Authoritive: Host not found");
    EXPECT_STREQ(SockErrorText(12345), "VORLO_NOTINTABLE: Undefined error.");
}

}  // namespace
