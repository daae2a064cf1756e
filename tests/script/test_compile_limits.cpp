// Compiler limits that need generated sources: the variable table, the
// 65535-byte program, and system variables registered between compilations.
#include <string>

#include <gtest/gtest.h>

#include "script/bytecode.h"
#include "script/sysvar.h"
#include "script_fixture.h"

namespace {

using CompileLimitTest = ScriptTest;

// Builds an open block that declares `count` ints named v0 upward, with no closing brace, so
// callers can append statements and the brace themselves; for example, Declarations(2) gives "{
// int v0; int v1;".
std::string Declarations(int count)
{
    std::string source = "{";
    for (int i = 0; i < count; i++)
        source += " int v" + std::to_string(i) + ";";
    return source;
}

TEST_F(CompileLimitTest, VariableTableHoldsFiveHundredTwelveEntries)
{
    // System variables share the COMPILE_VAR_MAX slots with locals, so this many locals fills
    // exactly what is left, and one more must overflow.
    int locals = COMPILE_VAR_MAX - CodeSysVarCount();
    int rc = -1;
    // Assigning the last declared local checks that its slot still resolves when the table is
    // full.
    SStr *program = Compile(Declarations(locals) + " v" + std::to_string(locals - 1) + " = 1; }", &rc);
    ASSERT_EQ(rc, 0) << Snoop();
    SStrFree(program);
    // On overflow the compile returns no program and rc 2.
    EXPECT_EQ(Compile(Declarations(locals + 1) + " }", &rc), nullptr);
    EXPECT_EQ(rc, 2);
    std::string printed = Snoop();
    EXPECT_NE(printed.find("compile error: variable table full. You've got too many variables!\n"),
              std::string::npos);
    // Variables never carry over from one compilation to the next.
    program = Compile(Declarations(locals) + " }", &rc);
    EXPECT_EQ(rc, 0);
    SStrFree(program);
}

// A program of `statements` assignments and one kept comment of `comment`
// bytes: 28 + 7 * statements + 2 + comment bytes long.
std::string LongProgram(int statements, int comment)
{
    std::string source = "{ int x; /*" + std::string((size_t)comment, 'c') + "*/";
    for (int i = 0; i < statements; i++)
        source += " x = 1;";
    return source + " }";
}

TEST_F(CompileLimitTest, ProgramsStopAt65535Bytes)
{
    CodeCompileSetSaveComment(1);
    int rc = -1;
    // By the length formula above, 28 + 7 * 9216 + 2 + 993 = 65535, exactly the limit; the
    // 994-byte comment at the next compile makes 65536 and is refused.
    SStr *program = Compile(LongProgram(9216, 993), &rc);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(program->sLength, 65535);
    EXPECT_EQ(CodeRead16((const uint8_t *)program->sText + 8), 0xFFED);   // the code section's end
    SStrFree(program);

    EXPECT_EQ(Compile(LongProgram(9216, 994), &rc), nullptr);
    EXPECT_EQ(rc, 2);
    EXPECT_NE(Snoop().find("compile error: compiled program exceeds 65535 bytes.\n"), std::string::npos);
    // With no comment, 28 + 140000 + 2 bytes is far past the limit, so statements alone also trip
    // the size check.
    EXPECT_EQ(Compile(LongProgram(20000, 0), &rc), nullptr);
    EXPECT_EQ(rc, 2);
}

TEST_F(CompileLimitTest, LaterSystemVariablesJoinTheTable)
{
    int rc = -1;
    // Compiling once before registering LATE_VAR checks that a system variable added after an
    // earlier compilation is still seen by the next one.
    SStr *program = Compile("{ BLOCK_CMD = 1; }", &rc);
    ASSERT_EQ(rc, 0);
    SStrFree(program);
    CodeSysVarAddDynamic("LATE_VAR", CODE_SYSVAR_INT, 5);
    program = Compile("{ int x; x = LATE_VAR; LATE_VAR = x; }", &rc);
    ASSERT_EQ(rc, 0) << Snoop();
    Snoop();
    // In the listing, LATE_VAR takes slot 0x0E, just ahead of the local x at 0x0F.
    Disassemble(program, 1);
    EXPECT_EQ(Snoop(),
              "Disassemble: start=000A, end=001A\n"
              "000A:  08 0F 00       pushl  x\n"
              "000D:  08 0E 00       pushl  LATE_VAR\n"
              "0010:  2A             =\n"
              "0011:  10             pop\n"
              "0012:  08 0E 00       pushl  LATE_VAR\n"
              "0015:  08 0F 00       pushl  x\n"
              "0018:  2A             =\n"
              "0019:  10             pop\n");
    SStrFree(program);
}

}  // namespace
