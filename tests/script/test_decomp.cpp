// The decompiler: its text compiles back to the same instructions over every
// script of the test corpus (corpus.qz, the compile cases that compile, the
// engine's case files), with and without kept comments; the layout of its
// text; parentheses where the right-grouping compiler needs them; and its
// refusals.
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "res/resprop.h"
#include "script/bytecode.h"
#include "script/decomp.h"
#include "script_fixture.h"

namespace {

// Sources of a file: every line starting a new source is matched by `start`,
// and a source runs until the next line matched by `stop` (or `start`).
std::vector<std::string> Sources(const char *path, const std::string &start, const std::string &stop)
{
    // Lines matching `start` open a new source but are not part of it; with an empty `stop`, only
    // the next `start` line ends a source.
    std::ifstream in(path);
    std::vector<std::string> sources;
    std::string line;
    // Lines before the first `start`, and lines between a `stop` and the next `start`, belong to
    // no source.
    bool inside = false;
    while (std::getline(in, line)) {
        if (line.rfind(start, 0) == 0) {
            sources.emplace_back();
            inside = true;
        } else if (!stop.empty() && line.rfind(stop, 0) == 0) {
            inside = false;
        } else if (inside) {
            sources.back() += line + "\n";
        }
    }
    return sources;
}

std::vector<std::string> Corpus()
{
    std::vector<std::string> all;
    // corpus.qz is split only at its "@" label lines; in the case files, the text after a "--- "
    // line is dropped up to the next "=== " header.
    for (const auto &[path, start, stop] : std::vector<std::tuple<const char *, std::string, std::string>>{
             {VORLO_SOURCE_DIR "/tests/script/corpus.qz", "@", ""},
             {VORLO_SOURCE_DIR "/tests/script/compile_cases.txt", "=== ", "--- "},
             {VORLO_SOURCE_DIR "/tests/engine/qz_cases.txt", "=== ", "--- "},
             {VORLO_SOURCE_DIR "/tests/engine/qz_fatal_cases.txt", "=== ", "--- "},
         }) {
        auto sources = Sources(path, start, stop);
        all.insert(all.end(), sources.begin(), sources.end());
    }
    return all;
}

class DecompTest : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        ResPropRegisterConstants();   // the constants the engine's cases use
        CodeDecompileInit();
    }

    void TearDown() override
    {
        CodeDecompileUnInit();
        ScriptTest::TearDown();
    }

    // The decompiled text of a source, compiled first (messages off).
    std::string Decompiled(const std::string &source)
    {
        SStr *text = SStrCreate(source.c_str(), (int)source.size(), 1);
        SStr *program = nullptr;
        EXPECT_EQ(CodeCompile(text, &program, 0), 0) << source;
        SStrFree(text);
        // A failed compile yields an empty text, so the expectations fail rather than the test
        // dereferencing null.
        if (!program)
            return "";
        SStr *back = nullptr;
        EXPECT_EQ(CodeDecompile(program, &back, 1), 0) << source;
        SStrFree(program);
        std::string out = back ? back->sText : "";
        if (back)
            SStrFree(back);
        return out;
    }

    // Compiles, decompiles and compiles again; the two programs must be
    // byte for byte the same, and decompiling the second gives the same text.
    void ExpectRoundTrip(const std::string &source)
    {
        SStr *text = SStrCreate(source.c_str(), (int)source.size(), 1);
        SStr *first = nullptr;
        // A failing source returns quietly, so only sources that compile are counted in compiled_.
        int rc = CodeCompile(text, &first, 0);
        SStrFree(text);
        if (rc != 0)
            return;   // sources that are meant to fail
        compiled_++;
        SStr *back = nullptr;
        ASSERT_EQ(CodeDecompile(first, &back, 1), 0) << source << Snoop();
        SStr *second = nullptr;
        ASSERT_EQ(CodeCompile(back, &second, 1), 0) << source << "\n--- decompiled\n" << back->sText << Snoop();
        // The programs are compared over sLength bytes because bytecode holds zero bytes, and
        // building the strings from sText alone would stop at the first one.
        EXPECT_EQ(std::string(first->sText, (size_t)first->sLength),
                  std::string(second->sText, (size_t)second->sLength))
            << source << "\n--- decompiled\n" << back->sText;
        SStr *again = nullptr;
        ASSERT_EQ(CodeDecompile(second, &again, 0), 0);
        EXPECT_STREQ(again->sText, back->sText);
        for (SStr *s : {first, back, second, again})
            SStrFree(s);
    }

    // Counts the sources that compiled in ExpectRoundTrip.
    int compiled_ = 0;
};

TEST_F(DecompTest, CorpusCompilesBackToTheSameCode)
{
    for (const std::string &source : Corpus())
        ExpectRoundTrip(source);
    // A floor on compiled sources keeps the test from passing with nothing checked if a corpus
    // file is missing or fails to parse.
    EXPECT_GT(compiled_, 80);
}

TEST_F(DecompTest, KeptCommentsComeBackInPlace)
{
    CodeCompileSetSaveComment(1);
    for (const std::string &source : Corpus())
        ExpectRoundTrip(source);
    ExpectRoundTrip("{ int x; /* before */ x = 1 /* inside */ + 2; // after */ this\n x++; /* end */ }");
    ExpectRoundTrip("{ /*a;b{c*/ if (1) { /* in the block */ } else /* else */ ; }");
}

TEST_F(DecompTest, LayoutOfTheText)
{
    // The layout is two-space indentation, no spaces around operators or after commas, braces
    // around every if and else body, and else on its own line.
    EXPECT_EQ(Decompiled("{ int a, b; a = Random(1, 6); if (a == 1) b = 2; else b = 3; }"),
              "{\n  int a, b;\n  a=Random(1,6);\n  if(a==1) {\n    b=2;\n  }\n  else {\n    b=3;\n  }\n}");
    EXPECT_EQ(Decompiled("{}"), "{\n}");
    // Adjacent declarations of one type are merged ("str s, t"), a postfix ++ is followed by a
    // space, and an empty block prints as "{\n}".
    EXPECT_EQ(Decompiled("{ int i; str s; str t; resid r; while (i < 3) { i++; } stop; }"),
              "{\n  int i;\n  str s, t;\n  resid r;\n  while(i<3) {\n    i++ ;\n  }\n  stop;\n}");
}

TEST_F(DecompTest, OperandsAndParentheses)
{
    // The compiler groups to the right, so "a * b + c" compiles as a*(b+c) and comes back with
    // those parentheses, while "a - b - c" is a-(b-c) and needs none; "(a - b) - c" keeps its
    // parentheses.
    const struct { const char *source; const char *expected; } cases[] = {
        {"{ int x, y; x = y = 3; }", "x=(y=3);"},
        {"{ int a, b, x; x = -(a + b); }", "x= -(a+b);"},
        {"{ int a, b, c, x; x = (a * b) + c; }", "x=(a*b)+c;"},
        {"{ int a, b, c, x; x = a * b + c; }", "x=a*(b+c);"},
        {"{ int a, b, c, x; x = (a - b) - c; }", "x=(a-b)-c;"},
        {"{ int a, b, c, x; x = a - b - c; }", "x=a-b-c;"},
        {"{ int a, x; x = (a = 2) + 1; }", "x=(a=2)+1;"},
        {"{ int x; x ^= 5; }", "x^=5;"},
        {"{ int x; x = -(x++); }", "x= -(x++ );"},
        {"{ int x; x = --x + !x + `x; }", "x= --x+!x+`x;"},
        {"{ str s; s = \"a?b\\\"c\\\\d'e\\n\\t\"; }", "s=\"a\\?b\\\"c\\\\d\\'e\\n\\t\";"},
        {"{ int x; x = 4294967295 + 200 + 40000; }", "x=4294967295+200+40000;"},
    };
    for (const auto &c : cases) {
        std::string text = Decompiled(c.source);
        // A substring match is used because the whole text also holds the declarations and the
        // enclosing braces.
        EXPECT_NE(text.find(c.expected), std::string::npos) << c.source << "\n" << text;
        ExpectRoundTrip(c.source);
    }
}

TEST_F(DecompTest, RefusalsAndErrors)
{
    // Source text that was never compiled is refused with rc 2, and no output string is made.
    SStr *source = SStrCreate("{ x = 1; }", -1, 1);
    SStr *out = nullptr;
    EXPECT_EQ(CodeDecompile(source, &out, 1), 2);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(Snoop(), "decompile error: this is not a compiled program!\n");
    SStrFree(source);

    // Hand-made programs: an opcode 0, an unknown opcode, a block whose end
    // lies beyond the code.
    const struct { std::vector<uint8_t> code; int rc; const char *message; } bad[] = {
        {{OP_NULL}, 2, "decompile error: invalid NULL op-code encountered.\nThis shouldn't happen. Notify your Sys "
                       "Admin of this error.\n"},
        {{20}, 2, "decompile error: unrecognized op-code: 14\nThis shouldn't happen. Notify your Sys Admin of this "
                  "error.\n"},
        {{OP_PUSHV1, 1, OP_IFZ, 0x40, 0}, 1, "decompile error: Stack non-zero after decompile.\n"},
        {{OP_MUL}, 1, "internal error (decomp): source marker underflow.\nThis shouldn't happen; it's an error in "
                      "the program. Contact your Sys Admin.\n"},
    };
    for (const auto &b : bad) {
        // The 7-byte "<code>" header plus the section tag and a 16-bit little-endian end offset
        // put the code at byte 10, so end = 10 + code size; for {OP_MUL}, end is 11.
        std::string bytes("<code>\0", 7);
        int end = 10 + (int)b.code.size();
        bytes += {(char)CODE_SECTION_CODE, (char)(end & 0xFF), (char)(end >> 8)};
        bytes.append(b.code.begin(), b.code.end());
        // The info section is 9 bytes (tag, a length low byte, seven zeros), so end + 9 is the
        // whole program's length; only the low byte is written, which these short programs fit.
        bytes += std::string{(char)CODE_SECTION_INFO, (char)(end + 9), 0, 0, 0, 0, 0, 0, 0};
        SStr *program = SStrCreate(bytes.c_str(), (int)bytes.size(), 1);
        // The second case writes opcode 20, which the message prints in hex as 14; the third has
        // an IFZ target of 0x0040, past the code's end at 15.
        EXPECT_EQ(CodeDecompile(program, &out, 1), b.rc);
        EXPECT_EQ(Snoop(), b.message);
        SStrFree(program);
    }
}

TEST_F(DecompTest, PropertyBecomesSourceWithAnUpperCaseName)
{
    PROPERTY prop = {SStrCreate("@Draw", -1, 1), SStrCreate("{ int x; x = 1; }", -1, 1), nullptr};
    ASSERT_EQ(CodeCompileProperty(&prop, 1), 0);
    EXPECT_STREQ(prop.pName->sText, "@draw");
    EXPECT_EQ(CodeDecompileProperty(&prop, 1), 0);
    EXPECT_STREQ(prop.pName->sText, "@DRAW");
    EXPECT_STREQ(prop.pValue->sText, "{\n  int x;\n  x=1;\n}");
    EXPECT_EQ(CodeDecompileProperty(&prop, 1), 0);   // source text: nothing to do
    EXPECT_STREQ(prop.pValue->sText, "{\n  int x;\n  x=1;\n}");
    SStrFree(prop.pName);
    SStrFree(prop.pValue);
}

}  // namespace
