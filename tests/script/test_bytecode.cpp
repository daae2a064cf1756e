// Compiled programs outside the compiler: listings of hand-made code (what the
// compiler never emits), the hex dump, telling programs from source, and
// compiling a property in place.
#include <string>

#include <gtest/gtest.h>

#include "script/bytecode.h"
#include "script/sstr.h"
#include "script_fixture.h"

namespace {

using BytecodeTest = ScriptTest;

// The length is passed explicitly, so zero bytes inside the program are kept.
SStr *Bytes(const std::string &bytes)
{
    return SStrCreate(bytes.data(), (int)bytes.size(), 1);
}

// "<code>", its zero byte, a code section holding code, an empty info section.
SStr *Program(const std::string &code)
{
    // Layout: the 7 bytes "<code>" plus its zero, a section tag, then the section's end offset as
    // two little-endian bytes, so code begins at 10; with 19 code bytes, end = 29 = 0x1D.
    int end = 10 + (int)code.size();
    std::string bytes = std::string("<code>\0\x03", 8) + (char)end + (char)(end >> 8) + code;
    // The info section is a tag, an end offset and six zero bytes, nine in all, so it ends at end
    // + 9; for 19 code bytes that is 38.
    int info = end + 9;
    bytes += std::string("\x04", 1) + (char)info + (char)(info >> 8) + std::string(6, '\0');
    return Bytes(bytes);
}

TEST_F(BytecodeTest, HandMadeInstructions)
{
    // The pushv operand is read little-endian: 04 03 02 01 = 67305985.
    SStr *program = Program(std::string(
        "\x05\xC8"              // pushv1 of 200 lists unsigned
        "\x04\x01\x02\x03\x04"  // pushv
        "\x02\x0D\x00"          // exec
        "\x09\x01\x00"          // pushg: no operand, so 01 and 00 list as opcodes
        "\x11\x50\xFF"          // nop and two invalid opcodes
        "\x06\xFF\xFF",         // pushv2 of 65535
        19));
    EXPECT_EQ(Disassemble(program, 1), 0);
    EXPECT_EQ(Snoop(),
              "Disassemble: start=000A, end=001D\n"
              "000A:  05 C8          pushv1 200\n"
              "000C:  04 01 02 03 04 pushv  67305985\n"
              "0011:  02 0D 00       exec   Random(int,int)\n"
              "0014:  09             <unknown> <this should not happen>\n"
              "0015:  01             stop\n"
              "0016:  00             null <this should not happen>\n"
              "0017:  11             nop\n"
              "0018:  50             <unknown> <this should not happen>\n"
              "0019:  FF             <unknown> <this should not happen>\n"
              "001A:  06 FF FF       pushv2 65535\n");
    SStrFree(program);
}

TEST_F(BytecodeTest, ProgramWithoutCodeSectionListsNothing)
{
    // The header is followed only by an info section of tag 4 ending at 0x10 = 7 + 1 + 2 + 6 = 16;
    // with no code section the call returns 0 and prints nothing.
    SStr *program = Bytes(std::string("<code>\0\x04\x10\x00\0\0\0\0\0\0", 16));
    EXPECT_EQ(Disassemble(program, 1), 0);
    EXPECT_EQ(Snoop(), "");
    SStrFree(program);
}

TEST_F(BytecodeTest, SourceTextIsNotAProgram)
{
    // None of these texts holds "<code>" followed by its zero byte, since -1 takes the length up
    // to the first zero, so each returns 2 with the same message.
    for (const char *text : {"{ int x; }", "<code>", "<code>x{ }"}) {
        SStr *source = SStrCreate(text, -1, 1);
        EXPECT_EQ(Disassemble(source, 1), 2);
        EXPECT_EQ(Snoop(), "disassemble error: this is not a compiled program!\n");
        SStrFree(source);
    }
}

TEST_F(BytecodeTest, HexDump)
{
    // Rows hold sixteen bytes after a four-digit hex offset; 0x01 and 0x7F print as dots, 0xE9
    // prints as itself, and the short row is padded with three spaces per missing byte, 13 × 3.
    SStr *text = SStrCreate("0123456789ABCDEF\x01\x7F\xE9", -1, 1);
    CodeDump(text, 1);
    EXPECT_EQ(Snoop(),
              std::string("0000:  30 31 32 33 34 35 36 37 38 39 41 42 43 44 45 46   0123456789ABCDEF\n") +
                  "0010:  01 7F E9 " + std::string(13 * 3, ' ') + "  ..\xE9\n");
    SStrFree(text);
    // An empty string still prints one row: offset, 48 spaces, and an empty text column.
    CodeDump(SStrEmpty(), 1);
    EXPECT_EQ(Snoop(), "0000:  " + std::string(48, ' ') + "  \n");
}

TEST_F(BytecodeTest, CompileProperty)
{
    PROPERTY prop = {SStrCreate("@DRAW", -1, 1), SStrCreate("{ int x; x = 1; }", -1, 1), nullptr};
    EXPECT_FALSE(CodeIsCompiled(&prop));
    ASSERT_EQ(CodeCompileProperty(&prop, 1), 0);
    // A successful compile replaces the value with the program and lowercases the name.
    EXPECT_STREQ(prop.pName->sText, "@draw");
    EXPECT_TRUE(CodeIsCompiled(&prop));
    SStr *program = prop.pValue;
    EXPECT_EQ(CodeCompileProperty(&prop, 1), 0);   // already compiled: left alone
    EXPECT_EQ(prop.pValue, program);

    PROPERTY plain = {SStrCreate("Text", -1, 1), SStrCreate("{ }", -1, 1), nullptr};
    // "Text" is not an event name, so the call returns 1 and the source text stays as it was.
    EXPECT_EQ(CodeCompileProperty(&plain, 1), 1);
    EXPECT_STREQ(plain.pValue->sText, "{ }");
    EXPECT_FALSE(CodeIsCompiled(&plain));

    PROPERTY broken = {SStrCreate("@BOOT", -1, 1), SStrCreate("{ x }", -1, 1), nullptr};
    SStr *source = broken.pValue;
    // A failed compile returns 1 and leaves both the value and the name's case untouched.
    EXPECT_EQ(CodeCompileProperty(&broken, 1), 1);
    EXPECT_EQ(broken.pValue, source);
    EXPECT_STREQ(broken.pName->sText, "@BOOT");

    for (PROPERTY *p : {&prop, &plain, &broken}) {
        SStrFree(p->pName);
        SStrFree(p->pValue);
    }
}

}  // namespace
