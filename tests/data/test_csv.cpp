// CSV reading: line ends of every form, a leading line end, quoted entries
// spanning lines, overlong entries, and files without data.
#include "../res/res_fixture.h"
#include "data/csv.h"

namespace {

class CSVTest : public ResTest {
protected:
    void SetUp() override
    {
        ResTest::SetUp();
        CSVTypeID();
    }

    void TearDown() override
    {
        CSVUnInit();
        ResTest::TearDown();
    }

    static CSV *Table(const std::string &name, const std::string &text)
    {
        Put(name, text);
        return CSVOf(ResAlloc(name.c_str(), 0));
    }
};

// "\r\n", "\n\r", "\r" and "\n" end rows alike; line ends at the start and
// runs of them make no rows.
TEST_F(CSVTest, LineEndsOfEveryFormEndRows)
{
    CSV *t = Table("ends.csv", "\r\n\nName,Val\r\nx,1\n\ry,2\rz,3\n\n\n");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->csvColumns, 2);
    EXPECT_EQ(t->csvRows, 4);
    EXPECT_EQ(CSVGetRowCount(t), 3);
    EXPECT_STREQ(CSVGetStr(t, "val", 2), "3");
    EXPECT_EQ(CSVSearch(t, "NAME", "Y"), 1);
    EXPECT_EQ(LogFile("warning.log").find("No data"), std::string::npos);
}

// Inside quotes a line end is text; after the closing quote the rest of the
// entry is appended; a row of fewer entries is padded.
TEST_F(CSVTest, QuotedEntriesSpanLinesAndKeepWhatFollows)
{
    CSV *t = Table("q.csv", "a,b\n\"one\r\ntwo\"tail,\"\"\"\"\nlast\n");
    ASSERT_TRUE(t);
    EXPECT_STREQ(CSVGetStr(t, "a", 0), "one\ntwotail");
    EXPECT_STREQ(CSVGetStr(t, "b", 0), "\"");
    EXPECT_STREQ(CSVGetStr(t, "a", 1), "last");
    EXPECT_STREQ(CSVGetStr(t, "b", 1), "");
    EXPECT_EQ(CSVGetStr(t, "c", 0), nullptr);
}

// An entry longer than the reading buffer is cut to 16383 characters and
// logged; the rest of the file reads on normally.
TEST_F(CSVTest, OverlongEntryIsCutAndLogged)
{
    CSV *t = Table("long.csv", std::string(20000, 'x') + ",b\n" + "\"" + std::string(17000, 'y') + "\",2\n");
    ASSERT_TRUE(t);
    EXPECT_EQ(strlen(CSVGetStr(t, "b", -1)), 0u);
    const char *header = (const char *)t->csvCells.items[0];
    EXPECT_EQ(strlen(header), 16383u);
    EXPECT_EQ(strlen((const char *)t->csvCells.items[2]), 16383u);
    EXPECT_STREQ((const char *)t->csvCells.items[3], "2");
    EXPECT_NE(LogFile("warning.log").find("long.csv - entry longer than 16383 characters cut"), std::string::npos);
}

TEST_F(CSVTest, FilesWithoutDataGiveEmptyTables)
{
    int n = 0;
    for (const char *text : {"", "\n\r\n\n"}) {
        std::string name = "empty" + std::to_string(n++) + ".csv";
        CSV *t = Table(name, text);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->csvColumns, 0);
        EXPECT_EQ(t->csvRows, 0);
        EXPECT_EQ(CSVSearch(t, "a", "b"), -1);
    }
    EXPECT_NE(LogFile("warning.log").find("CSVRead: No data in empty1.csv"), std::string::npos);
}

// A last row without a line end must be complete: it cannot be padded.
TEST_F(CSVTest, ShortLastRowWithoutLineEndIsFatal)
{
    Put("short.csv", "a,b,c\n1,2,3\n4,5");
    EXPECT_EXIT(ResAlloc("short.csv", 0), ::testing::ExitedWithCode(314 & 0xFF),
                "CSVRead: Impossible # of columns \\(8 entries / 3 columns = non-zero remainder\\) in last row of "
                "short.csv");
    CSV *t = Table("full.csv", "a,b\n1,2");
    EXPECT_STREQ(CSVGetStr(t, "B", 0), "2");
}

}  // namespace
