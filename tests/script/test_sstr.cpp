// Shared strings: interning and counts, normalisation that leaves the
// caller's text alone, handles (readable in freed headers), and the release
// of the string constants held by compiled programs (recognised by the whole
// "<code>" marker, walked only within the string).
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "core/poison.h"
#include "script/bytecode.h"
#include "script/sstr.h"
#include "script_fixture.h"

namespace {

using SStrTest = ScriptTest;

std::string Text(const SStr *s)
{
    return std::string(s->sText, (size_t)s->sLength);
}

TEST_F(SStrTest, EqualPublicTextsAreOneCountedString)
{
    SStr *a = SStrCreate("abc", -1, 1);
    SStr *b = SStrCreate("abc", 3, 1);
    ASSERT_EQ(a, b);
    EXPECT_EQ(a->sNum, 2);
    SStrFree(b);
    EXPECT_EQ(a->sNum, 1);
    SStrFree(a);
    EXPECT_EQ(a->sNum, SSTR_FREED);
    SStr *again = SStrCreate("abc", -1, 1);
    EXPECT_EQ(again->sNum, 1);
    SStrFree(again);
}

TEST_F(SStrTest, EmbeddedZeroBytesTakePartInInterning)
{
    SStr *a = SStrCreate("ab\0x", 4, 1);
    SStr *b = SStrCreate("ab\0y", 4, 1);
    SStr *c = SStrCreate("ab\0x", 4, 1);
    EXPECT_NE(a, b);
    EXPECT_EQ(a, c);
    EXPECT_EQ(a->sText[4], 0);
    SStrFree(a);
    SStrFree(b);
    SStrFree(c);
}

TEST_F(SStrTest, ManyTextsOfOneLengthStayDistinct)
{
    std::vector<SStr *> all;
    for (int i = 0; i < 3000; i++)
        all.push_back(SStrCreate(std::to_string(100000 + i).c_str(), -1, 1));
    for (int i = 0; i < 3000; i++) {
        SStr *again = SStrCreate(std::to_string(100000 + i).c_str(), -1, 1);
        ASSERT_EQ(again, all[i]);
        SStrFree(again);
    }
    for (SStr *s : all)
        SStrFree(s);
}

TEST_F(SStrTest, MeasuredTextIsNormalisedInACopy)
{
    struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"a\r\nb", "a\nb"}, {"a\n\rb", "a\nb"}, {"a\rb", "a\nb"},
        {"x~y~", "xy"},     {"\n\r\n", "\n\n"}, {"\r\n\r", "\n\n"},
    };
    for (const auto &c : cases) {
        char source[16];
        strcpy(source, c.in);
        SStr *s = SStrCreate(source, -1, 1);
        EXPECT_EQ(Text(s), c.out) << c.in;
        EXPECT_STREQ(source, c.in);   // the caller's text is untouched
        SStrFree(s);
    }
    // With a length the bytes are taken as they are.
    SStr *raw = SStrCreate("a\r~", 3, 1);
    EXPECT_EQ(Text(raw), "a\r~");
    SStrFree(raw);
}

TEST_F(SStrTest, PrivateStringsAreCopiedNotShared)
{
    SStr *a = SStrCreate("abc", -1, 0);
    SStr *b = SStrCreate("abc", -1, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->sNum, SSTR_PRIVATE);
    SStr *copy = SStrAlloc(a);
    EXPECT_NE(copy, a);
    EXPECT_EQ(Text(copy), "abc");
    SStr *pub = SStrCreate("abc", -1, 1);
    EXPECT_NE(pub, a);
    EXPECT_EQ(pub->sNum, 1);
    for (SStr *s : {a, b, copy, pub})
        SStrFree(s);
}

TEST_F(SStrTest, NullAndEmpty)
{
    EXPECT_EQ(SStrAlloc(nullptr), nullptr);
    EXPECT_EQ(SStrFree(nullptr), nullptr);
    EXPECT_NE(ErrorLog().find("SStrFree passed Null Pointer\n"), std::string::npos);
    SStr *empty = SStrCreate(nullptr, -1, 1);
    EXPECT_EQ(empty, SStrEmpty());
    EXPECT_EQ(empty->sLength, 0);
    SStrFree(empty);
}

TEST_F(SStrTest, HandlesFindTheirHeaders)
{
    std::vector<SStr *> all;
    for (int i = 0; i < 100; i++)
        all.push_back(SStrCreate(std::to_string(i).c_str(), -1, 1));
    for (SStr *s : all) {
        ASSERT_NE(SStrGetHandle(s), 0u);
        EXPECT_EQ(SStrFromHandle(SStrGetHandle(s)), s);
    }
    EXPECT_EQ(SStrGetHandle(nullptr), 0u);
    EXPECT_EQ(SStrFromHandle(0), nullptr);
    EXPECT_EQ(SStrFromHandle(0xFFFFFFF0u), nullptr);
    // A freed header keeps its handle and its freed mark readable in the
    // pool; the rest of it is poisoned in sanitizer builds.
    SStr *freed = all.back();
    SStrFree(freed);
    all.pop_back();
    EXPECT_EQ(freed->sNum, SSTR_FREED);
    EXPECT_EQ(SStrFromHandle(freed->sHandle), freed);
    EXPECT_EQ(PoisonedAt(&freed->sText), poisonEnabled);
    EXPECT_EQ(PoisonedAt(&freed->sNext), poisonEnabled);
    // A header reused from the pool keeps a handle that finds it.
    SStr *reused = SStrCreate("reused", -1, 1);
    EXPECT_EQ(SStrFromHandle(SStrGetHandle(reused)), reused);
    SStrFree(reused);
    for (SStr *s : all)
        SStrFree(s);
}

TEST_F(SStrTest, FreeingAFreedStringIsFatal)
{
    EXPECT_EXIT(
        {
            SStr *s = SStrCreate("twice", -1, 1);
            SStrFree(s);
            SStrFree(s);
        },
        ::testing::ExitedWithCode(314 & 0xFF), "");
    EXPECT_NE(ErrorLog().find("SStrFree: Attempt to free invalid SSTR.\n"), std::string::npos);
}

// ---- the release of compiled programs ----

class SStrReleaseTest : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        abc_ = SStrCreate("abc", -1, 1);
    }

    void TearDown() override
    {
        EXPECT_EQ(abc_->sNum, 1);   // every reference taken for "abc" came back
        SStrFree(abc_);
        ScriptTest::TearDown();
    }

    // A hand-made string of raw bytes.
    static SStr *Bytes(const std::string &bytes)
    {
        return SStrCreate(bytes.data(), (int)bytes.size(), 1);
    }

    std::string Handle()
    {
        uint32_t h = SStrGetHandle(abc_);
        return std::string{(char)h, (char)(h >> 8), (char)(h >> 16), (char)(h >> 24)};
    }

    SStr *abc_ = nullptr;
};

TEST_F(SStrReleaseTest, EachConstantReferenceIsReleasedOnce)
{
    SStr *program = Compile("{ str s; s = \"abc\"; s = \"abc\"; }");
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(abc_->sNum, 3);
    SStrFree(program);
}

TEST_F(SStrReleaseTest, AnEqualProgramSharesOneSetOfReferences)
{
    SStr *first = Compile("{ str s; s = \"abc\"; }");
    SStr *second = Compile("{ str s; s = \"abc\"; }");
    ASSERT_EQ(first, second);
    EXPECT_EQ(first->sNum, 2);
    EXPECT_EQ(abc_->sNum, 2);
    SStrFree(first);
    SStrFree(second);
}

TEST_F(SStrReleaseTest, AFailedCompileReleasesItsConstants)
{
    int rc = 0;
    EXPECT_EQ(Compile("{ str s; s = \"abc\"; s = \"abc\"; oops }", &rc), nullptr);
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(Compile("{ global str g; str s; s = \"abc\"; }", &rc), nullptr);
    EXPECT_EQ(rc, 2);
}

TEST_F(SStrReleaseTest, OnlyTheWholeMarkerMakesAProgram)
{
    // Byte 6 is zero, but the marker is not "<code>": nothing is released.
    std::string code = std::string("\x03\x0F\x00\x0B", 4) + Handle() + std::string("\x04\x15\x00", 3);
    SStr *lookalike = Bytes(std::string("<cod3>\0", 7) + code + std::string(6, '\0'));
    SStrFree(lookalike);
    SStr *program = Bytes(std::string("<code>\0", 7) + code + std::string(6, '\0'));
    SStrAlloc(abc_);   // the reference the program's pushpt holds
    SStrFree(program);
}

TEST_F(SStrReleaseTest, TheWalkStaysInsideTheString)
{
    // An end field far past the string, and a pushpt cut off by its end.
    SStr *cut = Bytes(std::string("<code>\0\x03\xFF\xFF\x0B", 11) + Handle().substr(0, 2));
    SStrFree(cut);
    // A text instruction without its zero byte.
    SStr *text = Bytes(std::string("<code>\0\x03\xFF\xFF\x0Fnever ends", 21));
    SStrFree(text);
    // A section chain that points backwards.
    SStr *loop = Bytes(std::string("<code>\0\x01\x07\x00\x00", 11));
    SStrFree(loop);
}

}  // namespace
