// Files saved whole: whatever writes a file from the start (the file layer,
// autoexec.cfg, INI files) writes it under a temporary name and renames it
// into place, so a write that fails part-way (a full disk, here the test
// hook) leaves the old file whole and no temporary file behind.
#include <gtest/gtest.h>

#include <filesystem>

#include "console/cvar.h"
#include "fs/ini.h"
#include "fs/safewrite.h"
#include "fs_fixture.h"

namespace {

class SafeWriteTest : public FsTest {
protected:
    void TearDown() override
    {
        SafeWriteFailAfter(-1);
        FsTest::TearDown();
    }

    static bool NoPartLeft()
    {
        for (const auto &entry : std::filesystem::recursive_directory_iterator("."))
            if (entry.path().extension() == ".part")
                return false;
        return true;
    }
};

const std::string longText(5000, 'x');

TEST_F(SafeWriteTest, AFileWriteThatFailsKeepsTheOldFile)
{
    Put("save.txt", "old content\n");
    // Whole: the new content replaces the old at the close.
    XFile *file = nullptr;
    ASSERT_EQ(XFileOpen(&file, "save.txt", XFILE_FLAG_WRITE), XFILE_STATUS_OK);
    XFilePrintf(file, "%s", "new content\n");
    EXPECT_EQ(Get("save.txt"), "old content\n");   // not yet in place
    XFileClose(&file);
    EXPECT_EQ(Get("save.txt"), "new content\n");

    // Cut off after 100 bytes: the old file stays, logged.
    SafeWriteFailAfter(100);
    ASSERT_EQ(XFileOpen(&file, "save.txt", XFILE_FLAG_WRITE), XFILE_STATUS_OK);
    XFilePrintf(file, "%s", longText.c_str());
    XFileClose(&file);
    EXPECT_EQ(Get("save.txt"), "new content\n");
    EXPECT_NE(ErrorLog().find("XFileClose: "), std::string::npos);
    EXPECT_NE(ErrorLog().find("save.txt - the write failed, the file keeps its old content"), std::string::npos);
    // A new file that fails is not made at all; appending is not affected.
    ASSERT_EQ(XFileOpen(&file, "fresh.txt", XFILE_FLAG_WRITE), XFILE_STATUS_OK);
    XFilePrintf(file, "%s", longText.c_str());
    XFileClose(&file);
    EXPECT_FALSE(std::filesystem::exists("fresh.txt"));
    EXPECT_TRUE(NoPartLeft());
}

TEST_F(SafeWriteTest, AutoexecCfgAndIniFilesSurviveAFailedWrite)
{
    Put("autoexec.cfg", "bind a quit\r\nset kept \"1\"\r\n");
    Put("vorlo.ini", "resLargestTotalAllocWIN32 = 5\n");
    SafeWriteFailAfter(10);
    IniWriteInt("vorlo.ini", "resLargestTotalAllocWIN32", 4096);
    EXPECT_EQ(Get("vorlo.ini"), "resLargestTotalAllocWIN32 = 5\n");

    CVarInit();
    CVarCreateString("kept", std::string(300, 'y').c_str(), CVAR_FLAG_SAVE);
    CVarUnInit();   // rewrites autoexec.cfg
    EXPECT_EQ(Get("autoexec.cfg"), "bind a quit\r\nset kept \"1\"\r\n");
    EXPECT_NE(ErrorLog().find("autoexec.cfg - the write failed, the file keeps its old content"), std::string::npos);
    EXPECT_TRUE(NoPartLeft());

    // Without the failure both are written.
    SafeWriteFailAfter(-1);
    IniWriteInt("vorlo.ini", "resLargestTotalAllocWIN32", 4096);
    EXPECT_EQ(Get("vorlo.ini"), "\tresLargestTotalAllocWIN32 = 4096\n");
    CVarInit();
    CVarCreateString("kept", "2", CVAR_FLAG_SAVE);
    CVarUnInit();
    EXPECT_EQ(Get("autoexec.cfg"), "bind a quit\r\nset kept \"2\"\r\n");
}

}  // namespace
