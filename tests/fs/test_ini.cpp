// Ini: the line rules (key, separators, comments, case), the last line
// without a line end, and rewriting one key in place in the file's own line
// ends.
#include <string>

#include "fs/ini.h"
#include "fs_fixture.h"

namespace {

using namespace std::string_literals;

class IniTest : public FsTest {};

// Each case rewrites qz.ini and reads codeMaxInstr with the default 524288. Only lines that end in
// a line end count. Leading blanks are skipped, and any run of '=' and blanks separates key from
// value. Digits are read up to the first other character, so 77abc gives 77, and a key with no
// value gives 0. Lines starting with ';' or '#' are skipped, the key must match whole, and the
// first of two matching lines wins.
TEST_F(IniTest, ReadIntFollowsTheLineRules)
{
    struct Case {
        const char *text;
        int expect;
    } cases[] = {
        {"codeMaxInstr 1000", 524288},   // the last line has no line end: never examined
        {"CODEMAXINSTR = 1000\nnext\n", 1000},
        {"codeMaxInstr 5\r\nlast", 5},
        {" \tcodeMaxInstr==\t 77abc\n\n", 77},
        {"codeMaxInstr=-12\n", -12},
        {"codeMaxInstr\n\n", 0},
        {"; codeMaxInstr 5\n#codeMaxInstr 6\n;codeMaxInstr 7\n\n", 524288},
        {"codeMaxInstrX 5\ncodeMax 6\n\n", 524288},
        {"other 1\ncodeMaxInstr 2\ncodeMaxInstr 3\n", 2},
    };
    for (const Case &c : cases) {
        Put("qz.ini", c.text);
        EXPECT_EQ(IniReadInt("qz.ini", "codeMaxInstr", 524288), c.expect) << c.text;
    }
    EXPECT_EQ(ErrorLog(), "");
    // A missing file gives back the caller's default and logs one error line.
    EXPECT_EQ(IniReadInt("missing.ini", "codeMaxInstr", 3), 3);
    EXPECT_EQ(ErrorLog(), "err: Unable to open INI file missing.ini.\n");
    Put("QZ2.INI", "codeBootComp 0\n\n");
    EXPECT_EQ(IniReadInt("qz2.ini", "codeBootComp", 1), 0);   // found ignoring case
}

TEST_F(IniTest, WriteReplacesOrAppendsOneLine)
{
    // A found line is replaced whole by a tab, the key as the caller spelled it, ' = ' and the
    // value, and it ends the way the file's lines end (CRLF stays CRLF). A key not found is added
    // at the end, after any line end the last line lacked. An empty file gets a plain newline.
    struct Case {
        std::string before, after;
    } cases[] = {
        {"a 1\nresLargestTotalAllocWIN32 = 5\nb 2\n", "a 1\n\tresLargestTotalAllocWIN32 = 4096\nb 2\n"},
        {"a 1\r\nRESLARGESTTOTALALLOCWIN32 5\r\n", "a 1\r\n\tresLargestTotalAllocWIN32 = 4096\r\n"},
        {"a 1\r\nb 2\r\n", "a 1\r\nb 2\r\n\tresLargestTotalAllocWIN32 = 4096\r\n"},
        {"a 1\nb 2", "a 1\nb 2\n\tresLargestTotalAllocWIN32 = 4096\n"},
        {"a 1\r\nb 2", "a 1\r\nb 2\r\n\tresLargestTotalAllocWIN32 = 4096\r\n"},
        {"", "\tresLargestTotalAllocWIN32 = 4096\n"},
        {"#resLargestTotalAllocWIN32 1\n", "#resLargestTotalAllocWIN32 1\n\tresLargestTotalAllocWIN32 = 4096\n"},
        // Every other byte stays as it was.
        {"resLargestTotalAllocWIN32 1\nx\0y \t\n"s, "\tresLargestTotalAllocWIN32 = 4096\nx\0y \t\n"s},
    };
    for (const Case &c : cases) {
        Put("vorlo.ini", c.before);
        IniWriteInt("vorlo.ini", "resLargestTotalAllocWIN32", 4096);
        EXPECT_EQ(Get("vorlo.ini"), c.after) << c.before;
    }
    EXPECT_EQ(ErrorLog(), "");
}

TEST_F(IniTest, WriteRefusesMissingAndLargeFiles)
{
    IniWriteString("absent.ini", "key", "v");
    EXPECT_FALSE(std::filesystem::exists("absent.ini"));
    EXPECT_EQ(ErrorLog(), "err: Unable to open INI file absent.ini.\n");

    // A file of exactly INI_MAX_FILE_SIZE bytes is refused and left as it was; one byte shorter is
    // still rewritten.
    std::string large(INI_MAX_FILE_SIZE, '#');
    large[INI_MAX_FILE_SIZE - 1] = '\n';
    Put("large.ini", large);
    IniWriteString("large.ini", "key", "v");
    EXPECT_EQ(Get("large.ini"), large);
    EXPECT_NE(ErrorLog().find("err: Unable to open INI file large.ini. (file to large!)\n"), std::string::npos);

    Put("large.ini", large.substr(1));
    IniWriteString("large.ini", "key", "v");
    EXPECT_EQ(Get("large.ini"), large.substr(1) + "\tkey = v\n");
}

TEST_F(IniTest, ParseLineBoundsKeyAndValue)
{
    // The key buffer holds 7 characters and the value buffer 5. A key cut to fit returns false.
    // The value stops at the first blank, so 'value' fits.
    char key[8], value[6];
    EXPECT_TRUE(IniParseLine("\t key\t=  = value text\r\n", key, sizeof(key), value, sizeof(value)));
    EXPECT_STREQ(key, "key");
    EXPECT_STREQ(value, "value");
    EXPECT_FALSE(IniParseLine("averyverylongkey 1\n", key, sizeof(key), value, sizeof(value)));
    EXPECT_STREQ(key, "averyve");
    EXPECT_STREQ(value, "1");
    // An empty key is not an error: the line still returns true.
    EXPECT_TRUE(IniParseLine("=lone\n", key, sizeof(key), value, sizeof(value)));
    EXPECT_STREQ(key, "");
    EXPECT_STREQ(value, "lone");
}

}  // namespace
