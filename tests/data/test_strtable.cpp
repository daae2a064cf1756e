// String tables: identifiers of files with and without a code page, the line
// conversion, lookups of unknown identifiers, finding texts, and switching
// tables.
#include "../res/res_fixture.h"

namespace {

TEST_F(ResTest, FileWithoutHeaderTakesIdentifiersFromZero)
{
    Put("lines.txt", "first\nsecond\r\nthird");
    EXPECT_EQ(StrTableRead("lines.txt"), 0);
    EXPECT_STREQ(StrTableGet(0), "first");
    EXPECT_STREQ(StrTableGet(1), "second");
    EXPECT_STREQ(StrTableGet(2), "third");
    EXPECT_NE(LogFile("boot.log").find("bt!: StrTableRead[language_table] lines.txt Page:0 @ offset 0 - [0..65535]\n"),
              std::string::npos);
}

TEST_F(ResTest, CodePageFileTakesItsOwnRange)
{
    for (const char *text : {"a", "b", "c"})
        StrTableAdd(text);
    Put("page.txt", "##codepage:2\nA\nB\n");
    StrTableRead("page.txt");
    EXPECT_STREQ(StrTableGet(0x20000), "A");
    EXPECT_STREQ(StrTableGet(131073), "B");
    EXPECT_STREQ(StrTableGet(0x20002), "");
    EXPECT_NE(LogFile("boot.log").find("Page:2 @ offset 131069 - [131072..196607]\n"), std::string::npos);
    // Added texts now belong to page 2.
    EXPECT_EQ(StrTableAdd("C"), 0x20002);

    // Reading the file again adds its texts again; the page names the copies.
    StrTableRead("page.txt");
    EXPECT_EQ(StrTableEntryCount(), 8);
    EXPECT_STREQ(StrTableGet(0x20001), "B");
    EXPECT_EQ(StrTableFind("B"), 7);
}

TEST_F(ResTest, LinesBecomeTextsOneEach)
{
    Put("conv.txt", "one\\ntwo\n\nback\\slash\n\\n");
    StrTableRead("conv.txt");
    EXPECT_STREQ(StrTableGet(0), "one\ntwo");
    EXPECT_STREQ(StrTableGet(1), "");
    EXPECT_STREQ(StrTableGet(2), "back\\slash");
    EXPECT_STREQ(StrTableGet(3), "\n");
    EXPECT_EQ(StrTableEntryCount(), 4);
}

TEST_F(ResTest, UnknownIdentifiersGiveTheEmptyText)
{
    StrTableAdd("only");   // a table that never read a file: page 255
    EXPECT_STREQ(StrTableGet(255 << 16), "only");
    // No file was read into page 3: even its first identifier names no text.
    for (int id : {1, -1, 0x30000, 0x30001, INT32_MAX})
        EXPECT_STREQ(StrTableGet(id), "") << id;
    EXPECT_EQ(StrTableAdd(nullptr), -1);
}

TEST_F(ResTest, FindAndMangleStrToSID)
{
    StrTableAdd("x");
    StrTableAdd("dup");
    StrTableAdd("dup");
    EXPECT_EQ(StrTableFind("dup"), 2);   // the latest added
    EXPECT_EQ(StrTableFind("DUP"), -1);
    EXPECT_EQ(MangleStrToSID("x"), 0);
    EXPECT_EQ(StrTableEntryCount(), 3);
    EXPECT_EQ(MangleStrToSID("new"), (255 << 16) + 3);
    EXPECT_EQ(StrTableEntryCount(), 4);
}

TEST_F(ResTest, SwitchingTablesChangesWhatIdentifiersMean)
{
    Put("lang.txt", "hello\n");
    Put("lang2.txt", "##CODEPAGE:2\nzwei\n");
    Put("names.txt", "file.zip\nother.zip\n");
    StrTableRead("lang.txt");
    StrTableRead("lang2.txt");
    int language = StrTableCurrent();
    int names = StrTableCreate("names");
    EXPECT_EQ(StrTableCurrent(), language);
    EXPECT_EQ(StrTableSelect(names), 1);
    StrTableRead("names.txt");
    EXPECT_STREQ(StrTableGet(0), "file.zip");
    // Page 2 was read into the other table only.
    EXPECT_STREQ(StrTableGet(0x20000), "");
    EXPECT_EQ(StrTableSelect(7), 0);
    EXPECT_EQ(StrTableCurrent(), names);
    StrTableSelect(language);
    EXPECT_STREQ(StrTableGet(0), "hello");
    EXPECT_STREQ(StrTableGet(0x20000), "zwei");
}

TEST_F(ResTest, TableFileErrors)
{
    // Identifiers carry eight bits of page.
    Put("bad.txt", "##CODEPAGE:256\ntext\n");
    EXPECT_EQ(StrTableRead("bad.txt"), StrTableCurrent());
    EXPECT_EQ(StrTableEntryCount(), 0);
    EXPECT_NE(ErrorLog().find("err: StrTableRead: bad.txt - page 256 is outside 0..255, file not read\n"),
              std::string::npos);

    EXPECT_EXIT(StrTableRead("nope.txt"), ::testing::ExitedWithCode(314 & 0xFF), "");
    EXPECT_NE(ErrorLog().find("err: StrTableRead: nope.txt - XFile error XFILE_STATUS_FILENOTFOUND: file not found\n"),
              std::string::npos);
}

TEST_F(ResTest, ReadingWithoutATableCreatesOne)
{
    StrTableUnInit();
    StrTableInit();
    Put("solo.txt", "alone\n");
    EXPECT_EQ(StrTableRead("solo.txt"), 0);
    EXPECT_STREQ(StrTableGet(0), "alone");
    EXPECT_NE(LogFile("boot.log").find("StrTableRead[solo.txt] solo.txt Page:0"), std::string::npos);
}

}  // namespace
