// XFile: the search path and aliases, letter case and what counts as a file,
// memory images (lines, seeks, line numbers), writing (indented, quoted,
// byte-swapped), status codes and the name rules.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#include "core/log.h"
#include "fs_fixture.h"

namespace {

class XFileTest : public FsTest {
protected:
    // Puts brackets around each path stack entry from the bottom up. The start directory's entry
    // is empty, so a stack holding only it reads '[]'.
    static std::string StackText()
    {
        std::string text;
        for (int i = 0; i < XFilePathCount(); i++)
            text += std::string("[") + XFilePathEntry(i) + "]";
        return text;
    }

    // The stack of the start directory, game and mod; a.txt in the start
    // directory and in game.
    static void PushGameAndMod()
    {
        // The stack is searched from the top: mod, then game, then the start directory. With no
        // a.txt in mod, the game copy is the one found.
        Put("a.txt", "start");
        Put("game/a.txt", "game");
        std::filesystem::create_directories("mod");
        XFileAddPath("game");
        XFileAddPath("mod");
    }

    // Reads name as a memory image found at where (below the start directory).
    void ExpectFound(const char *name, const char *where, const char *content)
    {
        // A plain read loads the whole file as a memory image. The record has no stream, keeps
        // only the read flag and carries the absolute path below dir_.
        XFile *file = nullptr;
        ASSERT_EQ(XFileOpen(&file, name, XFILE_FLAG_READ), XFILE_STATUS_OK) << name;
        EXPECT_EQ(std::string(file->xfPath), dir_.string() + "/" + where);
        EXPECT_EQ(file->xfFlags, XFILE_FLAG_READ);
        EXPECT_EQ(file->xfStream, nullptr);
        EXPECT_EQ(ReadRest(file), content);
        XFileClose(&file);
    }

    static void ExpectNoRecordsLeft()
    {
        // Both counts start at -1, so a call that left them unset fails. Zero open and zero live
        // records means every record opened was closed.
        int open = -1, live = -1;
        XFileCountOpen(&open, &live);
        EXPECT_EQ(open, 0);
        EXPECT_EQ(live, 0);
    }
};

TEST_F(XFileTest, StartUpLogsTheStartDirectoryAndPushesItsEntry)
{
    // XFileStartDir must equal the process's working directory, and the path stack starts with
    // only its empty entry.
    std::string cwd = std::filesystem::current_path().string();
    EXPECT_STREQ(XFileStartDir(), cwd.c_str());
    EXPECT_NE(LogFile("boot.log").find("bt!: XFileInit: xFileStartDir='" + cwd + "'\n"), std::string::npos);
    EXPECT_EQ(StackText(), "[]");
}

TEST_F(XFileTest, ReadsSearchThePathStackFromTheTop)
{
    PushGameAndMod();
    ExpectFound("a.txt", "game/a.txt", "game");
    char found[64];
    EXPECT_EQ(XFileFindPath("a.txt", found, sizeof(found)), XFILE_STATUS_OK);
    EXPECT_STREQ(found, "game/a.txt");
    // NO_PATH skips the pushed directories, so the start directory's copy is read.
    EXPECT_EQ(OpenRead("a.txt", XFILE_FLAG_READ | XFILE_FLAG_NO_PATH), "start");
    EXPECT_EQ(XFileFindPath("nothing.txt", found, sizeof(found)), XFILE_STATUS_FILENOTFOUND);
    // A found path longer than the caller's buffer is an error, not a shorter path.
    char small[8];
    // 'game/a.txt' needs 11 bytes with its terminator. The 8-byte buffer gets an error and is left
    // empty.
    EXPECT_EQ(XFileFindPath("a.txt", small, sizeof(small)), XFILE_STATUS_ERROR);
    EXPECT_STREQ(small, "");
    ExpectNoRecordsLeft();
}

TEST_F(XFileTest, WritesGoToTheStartDirectory)
{
    PushGameAndMod();
    XFile *file = nullptr;
    ASSERT_EQ(XFileOpen(&file, "out.txt", XFILE_FLAG_WRITE), XFILE_STATUS_OK);
    // A written file keeps a stream. It lands in the start directory, not in game or mod on top of
    // the stack.
    EXPECT_NE(file->xfStream, nullptr);
    EXPECT_EQ(XFilePrintf(file, "%d-%s", 7, "x"), XFILE_STATUS_OK);
    XFileClose(&file);
    EXPECT_EQ(Get("out.txt"), "7-x");
    EXPECT_FALSE(std::filesystem::exists("game/out.txt"));
    EXPECT_FALSE(std::filesystem::exists("mod/out.txt"));

    ASSERT_EQ(XFileOpen(&file, "out.txt", XFILE_FLAG_APPEND), XFILE_STATUS_OK);
    XFilePrintf(file, "+");
    XFileClose(&file);
    EXPECT_EQ(Get("out.txt"), "7-x+");

    // A write into a directory that does not exist fails with FILENOTOPEN and leaves the caller's
    // pointer null.
    EXPECT_EQ(XFileOpen(&file, "missing/out.txt", XFILE_FLAG_WRITE), XFILE_STATUS_FILENOTOPEN);
    EXPECT_EQ(file, nullptr);
    ExpectNoRecordsLeft();
}

TEST_F(XFileTest, AliasOpensItsTargetWithItsDirectoryPushed)
{
    PushGameAndMod();
    // An alias file is the wanted name plus '.a'. Its first line, without its CRLF, names the
    // target, and any later line is ignored.
    Put("mod/a.txt.a", "b.txt\r\nignored second line\n");
    Put("mod/b.txt", "mod b");
    Put("b.txt", "start b");
    // Reachable only through the pushed directory of the alias.
    Put("mod/sub/x.txt.a", "y.txt\n");
    Put("mod/sub/y.txt", "sub y");
    // The target b.txt is found in mod, where the alias lies, before the start directory's copy.
    ExpectFound("a.txt", "mod/b.txt", "mod b");
    ExpectFound("sub/x.txt", "mod/sub/y.txt", "sub y");
    // Each alias's pushed directory is popped again after the open, leaving the stack as
    // PushGameAndMod made it.
    EXPECT_EQ(StackText(), "[][game][mod]");
    ExpectNoRecordsLeft();
}

TEST_F(XFileTest, AliasLoopsEndAsNotFoundWithOneErrorLine)
{
    struct Case {
        const char *name;
        const char *status;
    } cases[] = {
        {"self.txt", "<XFILE_STATUS_FILENOTFOUND: file not found>"},
        {"ping.txt", "<XFILE_STATUS_FILENOTFOUND: file not found>"},
    };
    // self.txt names itself, and ping.txt and pong.txt name each other, so both opens keep
    // following aliases until the depth limit.
    Put("self.txt.a", "self.txt\n");
    Put("ping.txt.a", "pong.txt\n");
    Put("pong.txt.a", "ping.txt\n");
    for (const Case &c : cases) {
        std::filesystem::remove("error.log");
        EXPECT_EQ(OpenRead(c.name), c.status) << c.name;
        std::string log = ErrorLog();
        // The loop gives exactly one error line. The stack returns to the start directory alone,
        // however many alias directories were pushed.
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_NE(log.find("XFileOpen: Alias file "), std::string::npos) << log;
        EXPECT_NE(log.find(".txt.a nests more than 16 deep"), std::string::npos) << log;
        EXPECT_EQ(StackText(), "[]");
    }
    ExpectNoRecordsLeft();
}

TEST_F(XFileTest, LetterCaseIsResolvedComponentByComponent)
{
    Put("Data/Images/Pic.PCX", "pic");
    Put("README.txt", "readme");
    EXPECT_EQ(OpenRead("data/images/pic.pcx"), "pic");
    char found[64];
    // The found path carries each component's spelling on disk, whatever case the caller used.
    EXPECT_EQ(XFileFindPath("DATA/IMAGES/PIC.pcx", found, sizeof(found)), XFILE_STATUS_OK);
    EXPECT_STREQ(found, "Data/Images/Pic.PCX");

    // A remembered resolution that no longer exists is resolved again.
    EXPECT_EQ(OpenRead("readme.TXT"), "readme");
    // Renaming after the first open makes the remembered 'README.txt' stale, so the next search
    // must find 'Readme.Txt'.
    std::filesystem::rename("README.txt", "Readme.Txt");
    EXPECT_EQ(XFileFindPath("readme.TXT", found, sizeof(found)), XFILE_STATUS_OK);
    EXPECT_STREQ(found, "Readme.Txt");

    // A directory listing kept from before is read again once the directory changes.
    Put("Old/One.txt", "1");
    // Setting Old's time an hour back means the Put of Two.TXT gives it a newer time, and that
    // newer time marks the kept listing as out of date.
    std::filesystem::last_write_time("Old", std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    EXPECT_EQ(OpenRead("old/one.txt"), "1");
    Put("Old/Two.TXT", "2");
    EXPECT_EQ(OpenRead("old/two.txt"), "2");

    // Writes go into the directory found ignoring case, and replace a file
    // that differs only in case rather than adding a second one.
    XFile *file = nullptr;
    ASSERT_EQ(XFileOpen(&file, "DATA/new.txt", XFILE_FLAG_WRITE), XFILE_STATUS_OK);
    XFileClose(&file);
    EXPECT_TRUE(std::filesystem::exists("Data/new.txt"));
    ASSERT_EQ(XFileOpen(&file, "data/images/PIC.pcx", XFILE_FLAG_WRITE), XFILE_STATUS_OK);
    XFilePrintf(file, "new");
    XFileClose(&file);
    EXPECT_EQ(Get("Data/Images/Pic.PCX"), "new");
    // There is one entry in Data/Images: the write replaced Pic.PCX instead of adding pic.pcx
    // beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("Data/Images"),
                            std::filesystem::directory_iterator()),
              1);
    ExpectNoRecordsLeft();
}

TEST_F(XFileTest, OnlyRegularFilesOpen)
{
    std::filesystem::create_directories("dir.txt/inner");
    Put("Case.txt/keep", "");   // a directory that matches a wanted file name ignoring case
    struct Case {
        const char *name;
        int flags;
        int status;
    } cases[] = {
        {"dir.txt", XFILE_FLAG_READ, XFILE_STATUS_FILENOTFOUND},
        {"dir.txt", XFILE_FLAG_READ | XFILE_FLAG_QUERY, XFILE_STATUS_FILENOTFOUND},
        {"case.txt", XFILE_FLAG_READ, XFILE_STATUS_FILENOTFOUND},
        {"dir.txt", XFILE_FLAG_WRITE, XFILE_STATUS_FILENOTOPEN},
        {"Case.txt", XFILE_FLAG_APPEND, XFILE_STATUS_FILENOTOPEN},
    };
    // A directory never opens. A read reports not found, even when the name matches only ignoring
    // case. A write or append reports FILENOTOPEN. Each leaves the pointer null.
    for (const Case &c : cases) {
        XFile *file = nullptr;
        EXPECT_EQ(XFileOpen(&file, c.name, c.flags), c.status) << c.name << " " << c.flags;
        EXPECT_EQ(file, nullptr);
    }
    // The failed write must not replace or remove the directory.
    EXPECT_TRUE(std::filesystem::is_directory("dir.txt"));
    ExpectNoRecordsLeft();
}

TEST_F(XFileTest, EmptyFilesAreFound)
{
    Put("empty.txt", "");
    XFile *file = nullptr;
    ASSERT_EQ(XFileOpen(&file, "empty.txt", XFILE_FLAG_READ), XFILE_STATUS_OK);
    EXPECT_EQ(file->xfSize, 0);
    // An empty file still opens as an image of size 0 that is already at its end. Gets returns 0
    // and leaves an empty string.
    EXPECT_TRUE(XFileEOF(file));
    char line[8] = "x";
    EXPECT_EQ(XFileGets(file, line, sizeof(line)), 0);
    EXPECT_STREQ(line, "");
    EXPECT_EQ(XFileClose(&file), XFILE_STATUS_OK);
}

TEST_F(XFileTest, GetsEndsLinesAtEveryKindOfLineEnd)
{
    Put("lines.txt", std::string("a\r\nb\rc\n\rd"));
    Put("blank.txt", std::string("\n\n\r\rx"));
    Put("long.txt", std::string("abcde\n"));
    Put("nul.txt", std::string("\0a\n\0", 4));
    // Every line end (CRLF, CR alone or '\n\r') comes back as one '\n'. With length 3, each read
    // holds two characters and the terminator, so 'abcde\n' comes back as ab, cd and e\n.
    struct Case {
        const char *name;
        int length;
        std::string lines;   // each read between brackets, up to the first empty one
    } cases[] = {
        {"lines.txt", 64, "[a\n][b\n][c\n][d]"},
        {"blank.txt", 64, "[\n][\n][\n][x]"},   // "\n\r" is one line end
        {"long.txt", 3, "[ab][cd][e\n]"},
        {"nul.txt", 64, std::string("[\0a\n][\0]", 8)},   // the count, not the text, tells the end
    };
    // Memory images and streams (a query-only open keeps its stream) read alike.
    for (int flags : {(int)XFILE_FLAG_READ, XFILE_FLAG_READ | XFILE_FLAG_QUERY}) {
        for (const Case &c : cases) {
            XFile *file = nullptr;
            ASSERT_EQ(XFileOpen(&file, c.name, flags), XFILE_STATUS_OK);
            std::string lines;
            char buffer[64];
            // At most ten reads are made, so a reader that never returns 0 cannot hang the test.
            // Each line is taken as exactly n bytes.
            for (int i = 0, n; i < 10 && (n = XFileGets(file, buffer, c.length)) > 0; i++)
                lines += "[" + std::string(buffer, (size_t)n) + "]";
            EXPECT_EQ(lines, c.lines) << c.name << " flags " << flags;
            // The read that returns 0 also leaves an empty string in the buffer.
            EXPECT_STREQ(buffer, "");
            XFileClose(&file);
        }
    }
}

TEST_F(XFileTest, ImageSeeksClampToTheImage)
{
    std::string bytes(1000, 'x');
    bytes[10] = bytes[20] = '\n';
    Put("k.bin", bytes);
    XFile *file = nullptr;
    ASSERT_EQ(XFileOpen(&file, "k.bin", XFILE_FLAG_READ), XFILE_STATUS_OK);
    // SEEK_END offsets count back from the end, so 769 gives 1000 - 769 = 231. A seek out of range
    // reports BADSEEK and clamps. 2000 from the end would be -1000 and stops at 0. -1 from the end
    // would be 1001 and stops at 1000. -30 from 25 stops at 0. The unknown origin 7 leaves the
    // position at 1000.
    struct Case {
        int offset, origin, status, position;
    } cases[] = {
        {769, SEEK_END, XFILE_STATUS_OK, 231},
        {2000, SEEK_END, XFILE_STATUS_BADSEEK, 0},
        {-1, SEEK_END, XFILE_STATUS_BADSEEK, 1000},
        {15, SEEK_SET, XFILE_STATUS_OK, 15},
        {10, SEEK_CUR, XFILE_STATUS_OK, 25},
        {-30, SEEK_CUR, XFILE_STATUS_BADSEEK, 0},
        {1001, SEEK_SET, XFILE_STATUS_BADSEEK, 1000},
        {1000, SEEK_SET, XFILE_STATUS_OK, 1000},
        {0, 7, XFILE_STATUS_BADSEEK, 1000},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(XFileSeek(file, c.offset, c.origin), c.status) << c.offset << "/" << c.origin;
        EXPECT_EQ(XFileTell(file), c.position) << c.offset << "/" << c.origin;
    }
    EXPECT_TRUE(XFileEOF(file));
    XFileSeek(file, 0, SEEK_SET);
    EXPECT_EQ(XFileLineNumber(file), 1);
    XFileSeek(file, 11, SEEK_SET);
    EXPECT_EQ(XFileLineNumber(file), 2);
    XFileSeek(file, 0, SEEK_END);
    EXPECT_EQ(XFileLineNumber(file), 3);
    XFileClose(&file);

    // A stream counts back from the end too, and has no line numbers.
    ASSERT_EQ(XFileOpen(&file, "k.bin", XFILE_FLAG_READ | XFILE_FLAG_QUERY), XFILE_STATUS_OK);
    EXPECT_EQ(XFileSeek(file, 769, SEEK_END), XFILE_STATUS_OK);
    EXPECT_EQ(XFileTell(file), 231);
    EXPECT_EQ(XFileLineNumber(file), XFILE_STATUS_FILENOTIMAGE);
    XFileClose(&file);
    // A null record reports -1 for Tell and true for EOF.
    EXPECT_EQ(XFileTell(nullptr), -1);
    EXPECT_TRUE(XFileEOF(nullptr));
}

TEST_F(XFileTest, MemoryImagesCannotBeWritten)
{
    Put("img.txt", "keep");
    XFile *file = nullptr;
    ASSERT_EQ(XFileOpen(&file, "img.txt", XFILE_FLAG_READ), XFILE_STATUS_OK);
    // Every write call on a memory image returns CANTWRITEIMAGE, and reading afterwards still gets
    // the original bytes.
    EXPECT_EQ(XFileWrite(file, "xx", 2, nullptr), XFILE_STATUS_CANTWRITEIMAGE);
    EXPECT_EQ(XFilePrintf(file, "xx"), XFILE_STATUS_CANTWRITEIMAGE);
    EXPECT_EQ(XFileWriteQuoted(file, "xx"), XFILE_STATUS_CANTWRITEIMAGE);
    EXPECT_EQ(ReadRest(file), "keep");
    XFileClose(&file);
    EXPECT_EQ(Get("img.txt"), "keep");
}

TEST_F(XFileTest, IndentedTextPutsSpacesBeforeNonEmptyLines)
{
    XFile *file = nullptr;
    // With INDENT, the current indent is written only at the start of a non-empty line.
    // XFileIndent changes it by a delta: 0, then 2, then 4, then 0. WriteQuoted wraps the text in
    // quotes and doubles each quote inside.
    ASSERT_EQ(XFileOpen(&file, "out.p", XFILE_FLAG_WRITE | XFILE_FLAG_INDENT), XFILE_STATUS_OK);
    XFilePrintf(file, "{\n");
    XFileIndent(file, 2);
    XFilePrintf(file, "a = %d;\n\nb = ", 1);
    XFileWriteQuoted(file, "say \"hi\"");
    XFilePrintf(file, ";\n");
    XFileIndent(file, 2);
    XFileWrite(file, "c\nd", 3, nullptr);
    XFileWrite(file, "e\n", 2, nullptr);   // continues the line "d"
    XFileIndent(file, -4);
    XFilePrintf(file, "}");
    XFileClose(&file);
    EXPECT_EQ(Get("out.p"), "{\n  a = 1;\n\n  b = \"say \"\"hi\"\"\";\n    c\n    de\n}");

    // Without the mode nothing is indented; a text longer than a scratch
    // buffer is written whole.
    std::string big(SCRATCH_RECORD_SIZE + 10, 'z');
    // Without INDENT, XFileIndent's 4 is ignored, and an empty quoted text still writes its two
    // quotes.
    ASSERT_EQ(XFileOpen(&file, "plain.txt", XFILE_FLAG_WRITE), XFILE_STATUS_OK);
    XFileIndent(file, 4);
    XFilePrintf(file, "a\nb\n");
    XFileWriteQuoted(file, "");
    XFileClose(&file);
    EXPECT_EQ(Get("plain.txt"), "a\nb\n\"\"");
    ASSERT_EQ(XFileOpen(&file, "big.txt", XFILE_FLAG_WRITE | XFILE_FLAG_INDENT), XFILE_STATUS_OK);
    XFileIndent(file, 1);
    EXPECT_EQ(XFilePrintf(file, "%s", big.c_str()), XFILE_STATUS_OK);
    XFileClose(&file);
    // The single leading space shows the indent is written once even when the text is longer than
    // SCRATCH_RECORD_SIZE.
    EXPECT_EQ(Get("big.txt"), " " + big);
}

TEST_F(XFileTest, DescribedFieldsAreSwappedOnlyForTheOtherByteOrder)
{
    // As the expected bytes show, {0, 2} swaps bytes 0 and 1 and {2, 4} reverses bytes 2 to 5. {6,
    // 3} and {7, 4} run past the eighth byte and leave bytes 6 and 7 as they were.
    const XFileSwap swap[] = {{0, 2}, {2, 4}, {6, 3}, {7, 4}, {0, 0}};
    Put("s.bin", std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
    // SWAP alone swaps. With NATIVE_ORDER, or without SWAP, the bytes come back as stored.
    struct Case {
        int flags;
        const char *bytes;
    } cases[] = {
        {XFILE_FLAG_READ | XFILE_FLAG_SWAP, "\x02\x01\x06\x05\x04\x03\x07\x08"},
        {XFILE_FLAG_READ | XFILE_FLAG_SWAP | XFILE_FLAG_NATIVE_ORDER, "\x01\x02\x03\x04\x05\x06\x07\x08"},
        {XFILE_FLAG_READ, "\x01\x02\x03\x04\x05\x06\x07\x08"},
    };
    for (const Case &c : cases) {
        XFile *file = nullptr;
        ASSERT_EQ(XFileOpen(&file, "s.bin", c.flags), XFILE_STATUS_OK);
        char buffer[8];
        EXPECT_EQ(XFileRead(file, buffer, 8, swap), 8);
        EXPECT_EQ(std::string(buffer, 8), std::string(c.bytes, 8)) << c.flags;
        XFileClose(&file);
    }
    // A short read swaps only the fields it holds.
    XFile *file = nullptr;
    ASSERT_EQ(XFileOpen(&file, "s.bin", XFILE_FLAG_READ | XFILE_FLAG_SWAP), XFILE_STATUS_OK);
    XFileSeek(file, 5, SEEK_SET);
    char tail[8] = {};
    // From offset 5 only 3 bytes remain, 06 07 08. {0, 2} swaps the first two to give 07 06, and
    // {2, 4} no longer fits in the 3 bytes read.
    EXPECT_EQ(XFileRead(file, tail, 8, swap), 3);
    EXPECT_EQ(std::string(tail, 3), "\x07\x06\x08");
    XFileClose(&file);

    // Writing swaps on disk and leaves the caller's data as it was.
    char data[8];
    memcpy(data, "\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    ASSERT_EQ(XFileOpen(&file, "w.bin", XFILE_FLAG_WRITE | XFILE_FLAG_SWAP), XFILE_STATUS_OK);
    EXPECT_EQ(XFileWrite(file, data, 8, swap), XFILE_STATUS_OK);
    XFileClose(&file);
    EXPECT_EQ(Get("w.bin"), std::string("\x02\x01\x06\x05\x04\x03\x07\x08", 8));
    EXPECT_EQ(std::string(data, 8), std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
}

TEST_F(XFileTest, StatusCodesAndTheirTexts)
{
    // OK is 0, and the errors are 0x80000000 plus 0 to 9. Anything else, including 0x8000000A and
    // a positive 1, reads 'unknown error'.
    struct Case {
        unsigned code;
        const char *text;
    } cases[] = {
        {0, "XFILE_STATUS_OK: ok"},
        {0x80000000u, "XFILE_STATUS_ERROR: error"},
        {0x80000001u, "XFILE_STATUS_FILENOTFOUND: file not found"},
        {0x80000002u, "XFILE_STATUS_NULLARG: null xfile argument"},
        {0x80000003u, "XFILE_STATUS_IMPROPERMODE: mode does not allow that operation"},
        {0x80000004u, "XFILE_STATUS_BADSEEK: seek out of range"},
        {0x80000005u, "XFILE_STATUS_FILENOTOPEN: no open file"},
        {0x80000006u, "XFILE_STATUS_FILENOTIMAGE: this operation only works on memory images"},
        {0x80000007u, "XFILE_STATUS_CANTWRITEIMAGE: write operations are not permitted on memory images"},
        {0x80000008u, "XFILE_STATUS_WRITEERROR: write operation failed - out of disk space?"},
        {0x80000009u, "XFILE_STATUS_EOF: eof encountered"},
        {0x8000000Au, "unknown error"},
        {1, "unknown error"},
    };
    for (const Case &c : cases)
        EXPECT_STREQ(XFileStatusText((int)c.code), c.text) << std::hex << c.code;

    XFile *file = nullptr;
    EXPECT_EQ(XFileOpen(nullptr, "a.txt", XFILE_FLAG_READ), XFILE_STATUS_NULLARG);
    // QUERY without READ is refused as IMPROPERMODE.
    EXPECT_EQ(XFileOpen(&file, "a.txt", XFILE_FLAG_QUERY), XFILE_STATUS_IMPROPERMODE);
    EXPECT_EQ(XFileClose(nullptr), XFILE_STATUS_NULLARG);
    // Closing through a pointer that holds null also gives NULLARG, as passing a null
    // pointer-to-pointer does.
    EXPECT_EQ(XFileClose(&file), XFILE_STATUS_NULLARG);
    EXPECT_EQ(XFileWrite(nullptr, "x", 1, nullptr), XFILE_STATUS_NULLARG);
    EXPECT_EQ(XFilePrintf(nullptr, "x"), XFILE_STATUS_NULLARG);
    EXPECT_EQ(XFileSeek(nullptr, 0, SEEK_SET), XFILE_STATUS_NULLARG);
}

TEST_F(XFileTest, QueryOnlyOpensLoadTheirImageOnDemand)
{
    Put("game/q.txt", "query me");
    XFileAddPath("game");
    struct stat st;
    ASSERT_EQ(stat("game/q.txt", &st), 0);
    XFile *file = nullptr;
    // A query-only open keeps the stream and takes size and time from the file (8 bytes, the stat
    // mtime). It counts as one open, live record.
    ASSERT_EQ(XFileOpen(&file, "q.txt", XFILE_FLAG_READ | XFILE_FLAG_QUERY), XFILE_STATUS_OK);
    EXPECT_EQ(file->xfImage, nullptr);
    EXPECT_NE(file->xfStream, nullptr);
    EXPECT_EQ(file->xfSize, 8);
    EXPECT_EQ(file->xfTime, (int)st.st_mtime);
    int open = 0, live = 0;
    XFileCountOpen(&open, &live);
    EXPECT_EQ(open, 1);
    EXPECT_EQ(live, 1);

    // LoadImage swaps the stream for a memory image in place. It drops QUERY from the flags and
    // keeps the absolute path. On a record that is already an image it returns OK again.
    ASSERT_EQ(XFileLoadImage(&file), XFILE_STATUS_OK);
    ASSERT_NE(file, nullptr);
    EXPECT_NE(file->xfImage, nullptr);
    EXPECT_EQ(file->xfStream, nullptr);
    EXPECT_EQ(file->xfFlags, XFILE_FLAG_READ);
    EXPECT_EQ(std::string(file->xfPath), dir_.string() + "/game/q.txt");
    EXPECT_EQ(ReadRest(file), "query me");
    EXPECT_EQ(XFileLoadImage(&file), XFILE_STATUS_OK);   // an image already
    XFileClose(&file);

    // Loading the image of a written file would truncate it.
    ASSERT_EQ(XFileOpen(&file, "w.txt", XFILE_FLAG_WRITE), XFILE_STATUS_OK);
    EXPECT_EQ(XFileLoadImage(&file), XFILE_STATUS_IMPROPERMODE);
    XFileClose(&file);
    ExpectNoRecordsLeft();
}

char hookPool[64];
int hookCalls;

// Hands out the one 64-byte hookPool for any size up to 64 and null for larger ones, counting each
// call in hookCalls.
void *HookAlloc(int size)
{
    hookCalls++;
    return size <= (int)sizeof(hookPool) ? hookPool : nullptr;
}

TEST_F(XFileTest, ResourcePoolImagesComeFromTheHookWhenItIsSet)
{
    Put("r.txt", "resource");
    Put("big.txt", std::string(100, 'b'));
    // hits is read first, so the checks below count only this test's scratch buffers.
    int hits = ScratchGetStats().hits;
    XFile *file = nullptr;

    // Unset: a scratch buffer, freed on close.
    ASSERT_EQ(XFileOpen(&file, "r.txt", XFILE_FLAG_READ | XFILE_FLAG_RES_IMAGE), XFILE_STATUS_OK);
    EXPECT_EQ(file->xfImageSource, XFILE_IMAGE_SCRATCH);
    EXPECT_EQ(ScratchGetStats().hits, hits + 1);
    XFileClose(&file);

    xFileResourceImageAlloc = HookAlloc;
    hookCalls = 0;
    ASSERT_EQ(XFileOpen(&file, "r.txt", XFILE_FLAG_READ | XFILE_FLAG_RES_IMAGE), XFILE_STATUS_OK);
    EXPECT_EQ(file->xfImage, hookPool);
    EXPECT_EQ(file->xfImageSource, XFILE_IMAGE_RESOURCE);
    EXPECT_EQ(ReadRest(file), "resource");
    XFileClose(&file);
    // A plain read still takes a scratch buffer; a pool out of room is an error.
    EXPECT_EQ(OpenRead("r.txt"), "resource");
    // big.txt's 100 bytes are more than the 64-byte pool holds, so the hook returns null and the
    // open fails with ERROR instead of falling back to scratch. hits rises by only 2 in all, and
    // the hook was called twice.
    EXPECT_EQ(OpenRead("big.txt", XFILE_FLAG_READ | XFILE_FLAG_RES_IMAGE), "<XFILE_STATUS_ERROR: error>");
    // Clearing the global hook keeps later tests on scratch buffers.
    xFileResourceImageAlloc = nullptr;
    EXPECT_EQ(hookCalls, 2);
    EXPECT_EQ(ScratchGetStats().hits, hits + 2);
    ExpectNoRecordsLeft();
}

TEST_F(XFileTest, NamesLongerThan31CharactersAreFatal)
{
    // 27 n's plus '.txt' make 31 characters, the most a name may have; name32 adds one more.
    std::string name31(27, 'n');
    name31 += ".txt";
    std::string name32 = "n" + name31;
    Put(name31, "ok");
    EXPECT_EQ(OpenRead(name31.c_str()), "ok");
    // NO_NAME_CHECK turns the 32-character name from a fatal error into a plain not found.
    EXPECT_EQ(OpenRead(name32.c_str(), XFILE_FLAG_READ | XFILE_FLAG_NO_NAME_CHECK),
              "<XFILE_STATUS_FILENOTFOUND: file not found>");
    // The run exits with the low byte of 314, and the message must name the 32-character name.
    EXPECT_EXIT(OpenRead(name32.c_str()), ::testing::ExitedWithCode(314 & 0xff),
                "XFileCheckNameLength\\(: .*/" + name32 + " > 31 characters");
}

TEST_F(XFileTest, PathsTooLongForARecordAreNotFoundRatherThanCut)
{
    // The start directory joined with the name just fits a record's path;
    // two characters more must not open the cut path that exists.
    std::string prefix = dir_.string() + "/";
    std::string name;
    // Components of 30 d's and a slash are added while one more would still fit. Then f's pad the
    // joined path to exactly XFILE_PATH_SIZE - 1 characters.
    while (prefix.size() + name.size() + 31 < XFILE_PATH_SIZE - 1)
        name += std::string(30, 'd') + "/";
    name += std::string(XFILE_PATH_SIZE - 1 - prefix.size() - name.size(), 'f');
    ASSERT_EQ(prefix.size() + name.size(), (size_t)XFILE_PATH_SIZE - 1);
    Put(name, "fits");
    EXPECT_EQ(OpenRead(name.c_str()), "fits");
    // A path that fills the buffer exactly still opens, with a warning in error.log.
    EXPECT_NE(ErrorLog().find("is using the entire buffer - probable overrun"), std::string::npos);
    // longer drops the last two characters and adds three, so it is one character more than a
    // record holds. Its last component still keeps within 31, so only the path length decides the
    // result.
    std::string longer = name.substr(0, name.size() - 2) + "fff";
    ASSERT_LE(longer.size() - longer.rfind('/') - 1, 31u);
    EXPECT_EQ(OpenRead(longer.c_str(), XFILE_FLAG_READ | XFILE_FLAG_NO_NAME_CHECK),
              "<XFILE_STATUS_FILENOTFOUND: file not found>");
    EXPECT_EQ(Get(name), "fits");
}

TEST_F(XFileTest, PathStackPushPopAndLog)
{
    XFileAddPath("game");
    XFileAddPath("mod");
    // A name of STR256_SIZE characters is refused, leaving game and mod as the top two entries.
    EXPECT_FALSE(XFileAddPath(std::string(STR256_SIZE, 'x').c_str()));
    std::filesystem::remove("debug.log");
    LogChannelSwitch("debug", 1);
    // The log lists each searched path from the top. The start directory's empty entry joins as
    // '/font.tf'.
    XFileLogPathStack(LOG_DEBUG, "font.tf");
    LogChannelSwitch("debug", 0);
    EXPECT_EQ(LogFile("debug.log"), "dbg: XFileLogPathStack: searched = mod/font.tf\n"
                                    "dbg: XFileLogPathStack: searched = game/font.tf\n"
                                    "dbg: XFileLogPathStack: searched = /font.tf\n");
    char top[4];
    // 'mod' fits the 4-byte buffer with its terminator.
    EXPECT_TRUE(XFilePopPath(top, sizeof(top)));
    EXPECT_STREQ(top, "mod");
    EXPECT_FALSE(XFilePopPath(top, 3));   // "game" does not fit: popped, not cut
    EXPECT_STREQ(top, "");
    EXPECT_EQ(StackText(), "[]");
}

TEST_F(XFileTest, ShutdownClosesWhatIsLeftOpen)
{
    Put("a.txt", "a");
    XFile *a = nullptr, *b = nullptr;
    ASSERT_EQ(XFileOpen(&a, "a.txt", XFILE_FLAG_READ), XFILE_STATUS_OK);
    ASSERT_EQ(XFileOpen(&b, "b.txt", XFILE_FLAG_WRITE), XFILE_STATUS_OK);
    // UnInit, with a and b still open, must close both records, log its line and clear the start
    // directory.
    XFileUnInit();
    EXPECT_NE(LogFile("boot.log").find("bt!: XFileUnInit: UnInitializing\n"), std::string::npos);
    EXPECT_STREQ(XFileStartDir(), "");
    ExpectNoRecordsLeft();
    XFileInit();   // for the fixture's own shutdown
}

}  // namespace
