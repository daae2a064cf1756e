// XZip: archives mounted over their game directory, made here with Python's
// zipfile: members found, listed and read (stored and deflated), the archive
// that sorts last winning, loose files in front, zero-length members unseen,
// and damaged archives logged without stopping the rest.
#include <cstdio>
#include <string>
#include <vector>

#include "fs_fixture.h"

namespace {

struct ZipEntry {
    const char *name;
    std::string data;
    bool deflated;
};

// Writes an archive with Python's zipfile (fixed member times).
void MakeZip(const std::string &path, const std::vector<ZipEntry> &entries)
{
    std::string script = "import os, zipfile\nos.makedirs(os.path.dirname('" + path + "') or '.', exist_ok=True)\n"
                         "z = zipfile.ZipFile('" + path + "', 'w')\n";
    for (const ZipEntry &e : entries) {
        script += "i = zipfile.ZipInfo('" + std::string(e.name) + "', date_time=(2020, 1, 2, 3, 4, 6))\n";
        script += std::string("i.compress_type = zipfile.") + (e.deflated ? "ZIP_DEFLATED" : "ZIP_STORED") + "\n";
        script += "z.writestr(i, '" + e.data + "')\n";
    }
    script += "z.close()\n";
    FILE *python = popen("python3 -", "w");
    ASSERT_NE(python, nullptr);
    fputs(script.c_str(), python);
    ASSERT_EQ(pclose(python), 0) << script;
}

class XZipTest : public FsTest {
protected:
    static std::string Listing(const char *directory)
    {
        std::string text;
        if (XDirOpen(directory, nullptr) == 1) {
            int time, size, isDir;
            while (const char *name = XDirEntry(-1, &time, &size, &isDir))
                text += std::string(text.empty() ? "" : " ") + name + (isDir ? "/" : "");
        }
        XDirClose();
        return text;
    }
};

TEST_F(XZipTest, MembersAreFoundListedAndTheLastArchiveWins)
{
    MakeZip("game/pak0.pk3", {{"images/a.txt", "zero a", false},
                              {"images/b.txt", "archive b", true},
                              {"sub/deep/c.txt", "c", true}});
    MakeZip("game/pak1.pk3", {{"images/a.txt", "one a", true}, {"empty.txt", "", false}});
    MakeZip("game/DATA.ZIP", {{"Upper.txt", "u", false}});
    Put("game/images/b.txt", "loose b");
    XFileAddPath("game");

    EXPECT_EQ(OpenRead("images/a.txt"), "one a");
    EXPECT_EQ(OpenRead("images/b.txt"), "loose b");   // a loose file comes first
    EXPECT_EQ(OpenRead("sub/deep/c.txt"), "c");
    EXPECT_EQ(OpenRead("Upper.txt"), "u");
    EXPECT_EQ(OpenRead("upper.txt").substr(0, 1), "<");   // member names keep their case
    EXPECT_EQ(OpenRead("empty.txt").substr(0, 1), "<");   // zero-length members are not there

    std::string boot = LogFile("boot.log");
    size_t data = boot.find("XZipAddPath: Found game/DATA.ZIP\n");
    size_t pak0 = boot.find("XZipAddPath: Found game/pak0.pk3\n");
    size_t pak1 = boot.find("XZipAddPath: Found game/pak1.pk3\n");
    ASSERT_NE(data, std::string::npos);
    EXPECT_LT(data, pak0);
    EXPECT_LT(pak0, pak1);
    EXPECT_NE(boot.find("XZipAddPath: Finished loading game/pak0.pk3 (3 files)\n"), std::string::npos);
    EXPECT_NE(boot.find("XZipAddPath: Finished loading game/pak1.pk3 (1 files)\n"), std::string::npos);

    EXPECT_EQ(Listing("images"), "a.txt b.txt");
    EXPECT_EQ(Listing("sub"), "deep/");
    EXPECT_EQ(Listing("sub/deep"), "c.txt");
    EXPECT_EQ(ErrorLog(), "");
}

TEST_F(XZipTest, DamagedArchivesAreLoggedAndTheRestWorks)
{
    Put("game/bad.zip", "not an archive at all");
    MakeZip("game/crc.zip", {{"crc.txt", "checked text", false}});
    MakeZip("game/good.zip", {{"good.txt", "good", true}});
    // Change one byte of the stored member's data: its check sum no longer holds.
    std::string crc = Get("game/crc.zip");
    size_t at = crc.find("checked text");
    ASSERT_NE(at, std::string::npos);
    crc[at] = 'C';
    Put("game/crc.zip", crc);
    // An archive cut inside its member list.
    MakeZip("game/cut.zip", {{"cut.txt", "cut", false}});
    std::string cut = Get("game/cut.zip");
    Put("game/cut.zip", cut.substr(0, cut.size() - 30));
    XFileAddPath("game");

    EXPECT_EQ(OpenRead("good.txt"), "good");
    EXPECT_EQ(OpenRead("crc.txt"), "<XFILE_STATUS_ERROR: error>");
    EXPECT_EQ(OpenRead("cut.txt").substr(0, 1), "<");
    std::string error = ErrorLog();
    EXPECT_NE(error.find("err: XZipAdd: unable to unzOpen bad.zip - internal unzip error\n"), std::string::npos);
    EXPECT_NE(error.find("err: XZipAdd: unable to unzOpen cut.zip - internal unzip error\n"), std::string::npos);
    EXPECT_NE(error.find("err: XZipGetFile: game/crc.zip - unable to unzReadCurrentFile /game/crc.txt - "
                         "internal unzip error"),
              std::string::npos);
}

}  // namespace
