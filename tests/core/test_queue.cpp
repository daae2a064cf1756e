// Queue: wrap-around at the end of the buffer, growth by doubling with the
// data laid out from position 0, peeking at an offset, and the fatal growth.
#include <climits>
#include <string>

#include "core/log.h"
#include "core/queue.h"
#include "log_fixture.h"

namespace {

class QueueTest : public LogDirTest {
protected:
    void SetUp() override
    {
        LogDirTest::SetUp();
        LogChannelSwitch("warning", 1);
        QueueInit(&q, 8, "SockSendQueue");
    }

    void TearDown() override
    {
        QueueFree(&q);
        LogChannelSwitch("warning", 0);
        LogDirTest::TearDown();
    }

    void Push(const std::string &text) { QueuePush(&q, text.data(), (int)text.size()); }

    std::string Pop(int length)
    {
        std::string out(length, '?');
        out.resize(QueuePop(&q, out.data(), length));
        return out;
    }

    std::string Peek(int length, int offset)
    {
        std::string out(length > 0 ? length : 0, '?');
        out.resize(QueuePeek(&q, out.data(), length, offset));
        return out;
    }

    Queue q;
};

TEST_F(QueueTest, PushAndPopWrapAtTheEndOfTheBuffer)
{
    Push("abcde");
    EXPECT_EQ(Pop(3), "abc");
    Push("fghi");   // write position 5 runs past the end to 1
    EXPECT_EQ(q.size, 8);
    EXPECT_EQ(q.count, 6);
    EXPECT_EQ(q.writePos, 1);
    EXPECT_EQ(Pop(4), "defg");   // read position wraps too
    EXPECT_EQ(Pop(100), "hi");
    EXPECT_EQ(q.readPos, 0);     // an emptied queue starts over at 0
    EXPECT_EQ(q.writePos, 0);
    EXPECT_EQ(Pop(1), "");
}

TEST_F(QueueTest, OneByteAlwaysStaysFreeSoTheEighthByteDoublesTheSize)
{
    Push("abcdefg");
    EXPECT_EQ(q.size, 8);
    EXPECT_EQ(LogFile("warning.log"), "");
    Push("h");
    EXPECT_EQ(q.size, 16);
    EXPECT_EQ(LogFile("warning.log"), "wrn: Queue 'SockSendQueue' too small, resizing to 16\n");
    EXPECT_EQ(Pop(16), "abcdefgh");
}

TEST_F(QueueTest, GrowthLaysWrappedDataOutFromPositionZero)
{
    Push("abcdef");
    Pop(5);
    Push("ghijkl");   // "fghijkl" wraps around the end
    ASSERT_EQ(q.size, 8);
    Push("mnopqrstuvwxyz");   // needs 7 + 14 + 1 bytes: 8 doubles twice to 32
    EXPECT_EQ(q.size, 32);
    EXPECT_EQ(q.readPos, 0);
    EXPECT_EQ(q.writePos, 21);
    EXPECT_EQ(std::string(q.buffer, 21), "fghijklmnopqrstuvwxyz");
    EXPECT_EQ(Pop(32), "fghijklmnopqrstuvwxyz");
}

TEST_F(QueueTest, PeekCopiesFromAnOffsetWithoutRemoving)
{
    Push("wxyzab");
    Pop(4);
    Push("cde");   // "abcde" from position 4; 'e' wraps to position 0
    Push("");      // nothing happens
    struct Case {
        int length, offset;
        const char *expect;
    } cases[] = {
        {10, 3, "de"},   // at most count - offset bytes
        {2, 0, "ab"},
        {5, 0, "abcde"},
        {3, 4, "e"},
        {3, 5, ""},      // offset not below count
        {3, -1, ""},     // never reads before the data
        {0, 1, ""},
        {-4, 1, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Peek(c.length, c.offset), c.expect) << c.length << "@" << c.offset;
    EXPECT_EQ(q.count, 5);
    EXPECT_EQ(Pop(5), "abcde");
}

TEST_F(QueueTest, DiscardAndNullArguments)
{
    Push("abcdef");
    QueueDiscard(&q, -2);
    QueueDiscard(&q, 2);
    EXPECT_EQ(Peek(8, 0), "cdef");
    char byte;
    EXPECT_EQ(QueuePop(&q, nullptr, 1), 0);
    EXPECT_EQ(QueuePop(nullptr, &byte, 1), 0);
    EXPECT_EQ(QueuePeek(nullptr, &byte, 1, 0), 0);
    EXPECT_EQ(q.count, 4);
    QueueDiscard(&q, 4);
    EXPECT_EQ(q.count, 0);
    EXPECT_EQ(q.readPos, 0);
}

TEST_F(QueueTest, NameIsCutTo63Characters)
{
    Queue named;
    std::string longName(100, 'n');
    QueueInit(&named, 4, longName.c_str());
    EXPECT_EQ(std::string(named.name), longName.substr(0, 63));
    EXPECT_EQ(named.buffer[0], 0);
    QueueFree(&named);
    EXPECT_EQ(named.size, 0);
}

TEST_F(QueueTest, GrowthBeyondTheIntRangeIsFatal)
{
    EXPECT_EXIT(QueueReSize(&q, INT_MAX), ::testing::ExitedWithCode(314 & 0xff), "");
    EXPECT_EQ(ErrorLog(), "err: QueueReSize: SockSendQueue - qSize wrapped cant achieve 2147483647\n");
}

TEST_F(QueueTest, APushThatCannotFitAnyIntSizeIsFatal)
{
    Push("abc");
    char byte = 0;
    EXPECT_EXIT(QueuePush(&q, &byte, INT_MAX - 1), ::testing::ExitedWithCode(314 & 0xff), "");
    EXPECT_NE(ErrorLog().find("QueueReSize: SockSendQueue - qSize wrapped cant achieve"), std::string::npos);
}

}  // namespace
