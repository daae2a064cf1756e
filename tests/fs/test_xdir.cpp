// XDir: listings merged over the path stack and dirlist.txt, sorted ignoring
// case with the first name seen winning; one listing at a time; a full
// storage is fatal.
#include <sys/stat.h>

#include <string>

#include "fs_fixture.h"

namespace {

class XDirTest : public FsTest {
protected:
    // The open listing as "name:time:size:dir" items, read at the cursor.
    static std::string Listing()
    {
        std::string text;
        int time, size, isDir;
        while (const char *name = XDirEntry(-1, &time, &size, &isDir))
            text += std::string(text.empty() ? "" : " ") + name + ":" + std::to_string(size) + ":" +
                    std::to_string(isDir);
        return text;
    }
};

TEST_F(XDirTest, MergesEveryGameDirectoryHighestFirst)
{
    Put("images/b.pcx", "bb");
    Put("images/A.pcx", "start");
    Put("images/readme.txt", "r");
    Put("images/sub/x.pcx", "");
    Put("game/images/c.PCX", "ccc");
    Put("game/images/a.pcx", "game a");
    XFileAddPath("game");

    ASSERT_EQ(XDirOpen("images", ".pcx"), 1);
    EXPECT_EQ(Listing(), "a.pcx:6:0 b.pcx:2:0 c.PCX:3:0");
    XDirClose();

    ASSERT_EQ(XDirOpen("images", nullptr), 1);
    struct stat st;
    ASSERT_EQ(stat("images/sub", &st), 0);
    EXPECT_EQ(Listing(), "a.pcx:6:0 b.pcx:2:0 c.PCX:3:0 readme.txt:1:0 sub:" + std::to_string(st.st_size) + ":1");
    XDirClose();
}

TEST_F(XDirTest, DirListEntriesJoinTheListing)
{
    Put("images/b.pcx", "bb");
    Put("game/images/dirlist.txt", "ghost.pcx|100|200\r\n"
                                   "no second bar|5\n"
                                   "B.PCX|1|2\n"
                                   "|3|4\n"
                                   "last.pcx|7|8");
    XFileAddPath("game");
    ASSERT_EQ(XDirOpen("images", ".pcx"), 1);
    // B.PCX comes from the dirlist of the top game directory, before the
    // start directory's b.pcx is seen.
    EXPECT_EQ(Listing(), "B.PCX:2:0 ghost.pcx:200:0 last.pcx:8:0");
    int time = 0, size = 0, isDir = 1;
    EXPECT_STREQ(XDirEntry(1, &time, &size, &isDir), "ghost.pcx");
    EXPECT_EQ(time, 100);
    EXPECT_EQ(isDir, 0);
    XDirClose();
}

TEST_F(XDirTest, OneListingAtATime)
{
    Put("one/a.txt", "");
    Put("one/b.txt", "");
    Put("two/z.txt", "");
    ASSERT_EQ(XDirOpen("one", nullptr), 1);
    EXPECT_STREQ(XDirEntry(-1, nullptr, nullptr, nullptr), "a.txt");
    EXPECT_EQ(XDirOpen("two", nullptr), 0);
    EXPECT_STREQ(XDirEntry(-1, nullptr, nullptr, nullptr), "b.txt");
    EXPECT_EQ(XDirEntry(-1, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(XDirEntry(2, nullptr, nullptr, nullptr), nullptr);
    XDirRewind();
    EXPECT_STREQ(XDirEntry(-1, nullptr, nullptr, nullptr), "a.txt");
    XDirClose();
    EXPECT_EQ(XDirEntry(0, nullptr, nullptr, nullptr), nullptr);

    // A directory that does not exist lists nothing and leaves no listing open.
    EXPECT_EQ(XDirOpen("none", nullptr), 0);
    ASSERT_EQ(XDirOpen("TWO", nullptr), 1);   // found ignoring case
    EXPECT_EQ(Listing(), "z.txt:0:0");
    XDirClose();
}

TEST_F(XDirTest, FullStorageIsFatal)
{
    Put("d/a.txt", "");
    ASSERT_EQ(XDirOpen("d", nullptr), 1);
    EXPECT_EXIT(
        {
            for (int i = 0;; i++)
                XDirAppend(("entry_" + std::to_string(i)).c_str(), 0, 0, 0);
        },
        ::testing::ExitedWithCode(314 & 0xff),
        "XDirAppend: Directory d buffer space \\([0-9]+ entries/131072 bytes\\) exhausted - couldnt add entry_");
    // Names already listed take no room.
    for (int i = 0; i < 20000; i++)
        XDirAppend("A.TXT", 0, 0, 0);
    EXPECT_EQ(Listing(), "a.txt:0:0");
    XDirClose();
}

}  // namespace
