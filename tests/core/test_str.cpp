// Str: the token rules shared by console lines and configuration files, the
// case-insensitive helpers, number tests, word and extension lists, and the
// 256-byte string pool.
#include <cstring>
#include <string>

#include "core/str.h"
#include "log_fixture.h"

namespace {

// Each case gives a source, the buffer length passed in, and the expected token and rest; the rest
// starts after the white space that follows the token, so "plain  rest of line" leaves "rest of
// line" with both spaces gone.
TEST(StrGetToken, QuotingAndWhiteSpaceRules)
{
    struct Case {
        const char *source;
        int length;
        const char *token, *rest;
    } cases[] = {
        {"  \"hello world\" next", 256, "hello world", "next"},
        {"plain  rest of line", 256, "plain", "rest of line"},
        {"\t word\r\n", 256, "word", ""},
        // doubled quotes inside a quoted token read as one quote
        {"\"say \"\"hi\"\" now\" x", 256, "say \"hi\" now", "x"},
        // a quote inside a bare token opens a quoted stretch
        {"ab\"c d\"e f", 256, "ab\"c de", "f"},
        {"\"unterminated to the end", 256, "unterminated to the end", ""},
        {"\"\"  after", 256, "", "after"},
        {"   ", 256, "", ""},
        {"", 256, "", ""},
        // at most length - 1 characters; the rest of the token is skipped
        {"toolongword next", 5, "tool", "next"},
        {"\"too long quoted\" next", 5, "too ", "next"},
        {"word next", 1, "", "next"},
    };
    for (const Case &c : cases) {
        char token[256];
        // Filling the buffer with 'X' means a token left without its terminator shows up as
        // trailing Xs instead of passing by chance on a zeroed buffer.
        memset(token, 'X', sizeof(token));
        // With length 5 only 4 characters fit, so "toolongword" gives "tool"; with length 1 only
        // the terminator fits and the token is empty, yet the rest still moves past the whole
        // word.
        const char *rest = StrGetToken(c.source, token, c.length);
        ASSERT_NE(rest, nullptr) << c.source;
        EXPECT_STREQ(token, c.token) << c.source;
        EXPECT_STREQ(rest, c.rest) << c.source;
    }
}

// A null source returns null before anything is written, so the caller's buffer keeps its old text
// rather than being cleared.
TEST(StrGetToken, NullArgumentsDoNothing)
{
    char token[8] = "keep";
    EXPECT_EQ(StrGetToken(nullptr, token, 8), nullptr);
    EXPECT_STREQ(token, "keep");
    EXPECT_EQ(StrGetToken("a b", nullptr, 8), nullptr);
}

// Only the sign is expected (-1, 0 or 1), never a byte difference, and a null on either side
// compares as equal rather than failing.
TEST(StrICmp, ReturnsSignOnlyAndNullIsEqual)
{
    struct Case {
        const char *a, *b;
        int expect;
    } cases[] = {
        {"Hello", "hELLO", 0}, {"a", "z", -1}, {"Z", "a", 1}, {"ab", "abc", -1},
        {"abc", "ab", 1},      {"", "", 0},    {nullptr, "x", 0}, {"x", nullptr, 0},
        {"\xe9", "a", 1},   // bytes compare unsigned
    };
    for (const Case &c : cases)
        EXPECT_EQ(StrICmp(c.a, c.b), c.expect) << (c.a ? c.a : "null") << " / " << (c.b ? c.b : "null");
}

// The cases require digits with at most a leading minus for an int, and exactly one dot with a
// digit on at least one side for a float; "-12" is not a float, and "+3", " 3" and "--3" fail both
// tests.
TEST(StrIsNumber, IntAndFloatForms)
{
    struct Case {
        const char *text;
        bool isInt, isFloat;
    } cases[] = {
        {"-12", true, false}, {"0", true, false},     {"", false, false},     {"-", false, false},
        {"1.5", false, true}, {"-0.25", false, true}, {".5", false, true},    {"5.", false, true},
        {"1.2.3", false, false}, {".", false, false}, {"-.", false, false},   {"12a", false, false},
        {"+3", false, false}, {" 3", false, false},   {"--3", false, false},  {nullptr, false, false},
    };
    for (const Case &c : cases) {
        const char *shown = c.text ? c.text : "null";
        EXPECT_EQ(StrIsInt(c.text), c.isInt) << shown;
        EXPECT_EQ(StrIsFloat(c.text), c.isFloat) << shown;
    }
}

TEST(StrSearch, SubstringSuffixAndWordPrefix)
{
    const char *text = "Default_Cursor.PCX";
    // "Default_" is 8 characters long, so the case-insensitive match of "cursor" starts at text +
    // 8.
    EXPECT_EQ(StrStrI(text, "cursor"), text + 8);
    EXPECT_EQ(StrStrI(text, ""), text);
    EXPECT_EQ(StrStrI(text, "cursors"), nullptr);
    EXPECT_EQ(StrStrI(nullptr, "a"), nullptr);
    EXPECT_TRUE(StrEndsWithI(text, ".pcx"));
    EXPECT_TRUE(StrEndsWithI(text, ""));
    EXPECT_FALSE(StrEndsWithI("cx", ".pcx"));
    EXPECT_FALSE(StrEndsWithI(nullptr, ""));

    // A word matches when it is a case-insensitive prefix of one white-space separated list word,
    // counted from that word's start: "bo" matches "bold", while "old" and "bolder" do not.
    struct Case {
        const char *word, *list;
        bool expect;
    } cases[] = {
        {"bold", "italic bold", true}, {"BOLD", "  underline\tBold  ", true}, {"bo", "bold", true},
        {"bolder", "bold", false},     {"old", "bold", false},                {"bold", "", false},
        {"bold", nullptr, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(StrPrefixInWordList(c.word, c.list), c.expect) << c.word << " in " << (c.list ? c.list : "null");
}

TEST(StrMatchExtFilter, ExtensionAgainstFilterEntries)
{
    // The 255-character entry is the longest that still matches; one of 256 characters makes the
    // filter fail even though "pcx" comes before it.
    std::string entry255(255, 'x'), entry256(256, 'x');
    struct Case {
        std::string name, filter;
        bool expect;
    } cases[] = {
        {"pic.PCX", "bmp|pcx", true},
        {"pic.jpg", "bmp|pcx", false},
        {"pic.jpg", "", true},
        {"a.b.pcx", "pcx", true},       // the text after the last dot
        {"a.pcx.bak", "pcx", false},
        {"readme", "txt", false},
        {"readme", "txt||", true},      // an empty entry matches no extension
        {"pic.pc", "pcx", false},
        {"x." + entry255, "pcx|" + entry255, true},
        {"pic.pcx", "pcx|" + entry256, false},   // a too long entry spoils the whole filter
    };
    for (const Case &c : cases)
        EXPECT_EQ(StrMatchExtFilter(c.name.c_str(), c.filter.c_str()), c.expect) << c.name << " / " << c.filter.size();
    EXPECT_FALSE(StrMatchExtFilter(nullptr, ""));
}

TEST(StrEdit, ChompCaseAndPrintf)
{
    char text[] = "line\r\n\n";
    // Any run of trailing CR and LF is removed, while line ends inside the text stay.
    EXPECT_STREQ(StrChomp(text), "line");
    char inner[] = "a\nb\r";
    EXPECT_STREQ(StrChomp(inner), "a\nb");
    char mixed[] = "MiXeD 1";
    EXPECT_STREQ(StrToLower(mixed), "mixed 1");
    EXPECT_STREQ(StrToUpper(mixed), "MIXED 1");
    EXPECT_EQ(StrChomp(nullptr), nullptr);

    char small[5];
    // The return is the length the full text needed, 6 for "abc-42", while the buffer keeps size -
    // 1 = 4 characters.
    EXPECT_EQ(StrPrintf(small, sizeof(small), "%s-%d", "abc", 42), 6);   // needs 6, keeps 4
    EXPECT_STREQ(small, "abc-");
    EXPECT_EQ(StrPrintf(nullptr, 5, "x"), 0);
}

class Str256Test : public LogDirTest {
protected:
    void SetUp() override
    {
        LogDirTest::SetUp();
        Str256Init();
    }
};

// Each pooled string holds 255 characters plus its terminator; longer copies and printf output are
// cut there, and shutting the pool down logs to boot.log.
TEST_F(Str256Test, CopyAndPrintfKeepAt255Characters)
{
    char *a = Str256Alloc();
    char *b = Str256Alloc();
    EXPECT_STREQ(a, "");
    EXPECT_NE(a, b);
    std::string longText(300, 'q');
    Str256Copy(a, longText.c_str());
    EXPECT_EQ(std::string(a), longText.substr(0, 255));
    Str256Printf(b, "%s!", longText.c_str());
    EXPECT_EQ(std::string(b), longText.substr(0, 255));
    Str256Copy(b, nullptr);   // nothing to do
    EXPECT_EQ(strlen(b), 255u);
    Str256Free(a);
    // Allocated after a was freed, c is expected empty whether or not it reuses a's block.
    char *c = Str256Alloc();
    EXPECT_STREQ(c, "");
    Str256Free(b);
    Str256Free(c);
    Str256UnInit();
    EXPECT_EQ(LogFile("boot.log"), "bt!: Str256UnInit: UnInitializing\n");
}

}  // namespace
