// The system variable table: the script module's own constants first, static
// entries before dynamic ones whatever the order of registration, the name
// limit, setting by name, and the dump.
#include <string>

#include <gtest/gtest.h>

#include "script/sysvar.h"
#include "script_fixture.h"

namespace {

// The fixture switches the debug channel on so that CodeSysVarDump writes to debug.log, and calls
// CodeSysVarFree on both sides of each test; the dumps show that afterwards only the nine built-in
// entries remain, at indexes 0 to 8.
class SysVarTest : public LogDirTest {
protected:
    void SetUp() override
    {
        LogDirTest::SetUp();
        LogChannelSwitch("debug", 1);
        CodeSysVarFree();
    }

    void TearDown() override
    {
        CodeSysVarFree();
        LogChannelSwitch("debug", 0);
        LogDirTest::TearDown();
    }
};

// TRANSPARENT is registered after BLOCK_CMD yet lands at index 9, moving BLOCK_CMD to 10. The
// counts are 9 built-ins plus 3 added, giving 12, with 10 of them static. Setting "transparent" in
// lower case changes cData to 00123456, so names match regardless of case.
TEST_F(SysVarTest, StaticEntriesStayBeforeDynamicOnes)
{
    CodeSysVarAddDynamic("BLOCK_CMD", CODE_SYSVAR_INT, 0);
    CodeSysVarAddStatic("TRANSPARENT", CODE_SYSVAR_INT, 0xFF00FF);
    CodeSysVarAddDynamic("LATER", CODE_SYSVAR_RESID, -1);
    CodeSysVarSet("transparent", 0x123456);
    EXPECT_EQ(CodeSysVarCount(), 12);
    EXPECT_EQ(CodeSysVarStaticCount(), 10);
    EXPECT_EQ(CodeSysVarFind("block_cmd"), 10);
    CodeSysVarDump();
    EXPECT_EQ(LogFile("debug.log"),
              "dbg: <+---STATIC---+>\n"
              "dbg: cSysVar[  0]: cText='NULL                          ', cType=2, cData=00000000\n"
              "dbg: cSysVar[  1]: cText='TRUE                          ', cType=1, cData=00000001\n"
              "dbg: cSysVar[  2]: cText='FALSE                         ', cType=1, cData=00000000\n"
              "dbg: cSysVar[  3]: cText='YES                           ', cType=1, cData=00000001\n"
              "dbg: cSysVar[  4]: cText='NO                            ', cType=1, cData=00000000\n"
              "dbg: cSysVar[  5]: cText='CODE_THING                    ', cType=3, cData=00000000\n"
              "dbg: cSysVar[  6]: cText='CODE_THING_TYPE               ', cType=1, cData=00000000\n"
              "dbg: cSysVar[  7]: cText='SELF                          ', cType=4, cData=FFFFFFFF\n"
              "dbg: cSysVar[  8]: cText='RES_INVALID                   ', cType=4, cData=FFFFFFFF\n"
              "dbg: cSysVar[  9]: cText='TRANSPARENT                   ', cType=1, cData=00123456\n"
              "dbg: <+---DYNAMIC---+>\n"
              "dbg: cSysVar[ 10]: cText='BLOCK_CMD                     ', cType=1, cData=00000000\n"
              "dbg: cSysVar[ 11]: cText='LATER                         ', cType=4, cData=FFFFFFFF\n");
}

// Thirty-one characters are accepted and land at index 9, the first slot after the built-ins,
// while 32 end the process. The exit status keeps only the low byte of 314. The static message
// names the limit of 32, and the dynamic one does not.
TEST_F(SysVarTest, NamesHoldThirtyOneCharacters)
{
    std::string longest(31, 'N');
    CodeSysVarAddStatic(longest.c_str(), CODE_SYSVAR_INT, 1);
    EXPECT_EQ(CodeSysVarFind(longest.c_str()), 9);
    std::string over(32, 'N');
    EXPECT_EXIT(CodeSysVarAddStatic(over.c_str(), CODE_SYSVAR_INT, 1),
                ::testing::ExitedWithCode(314 & 0xFF), "");
    EXPECT_NE(ErrorLog().find("CodeSysVarAddStatic: Maximal label length of 32 exceeded\n"),
              std::string::npos);
    EXPECT_EXIT(CodeSysVarAddDynamic(over.c_str(), CODE_SYSVAR_INT, 1),
                ::testing::ExitedWithCode(314 & 0xFF), "");
    EXPECT_NE(ErrorLog().find("CodeSysVarAddDynamic: Maximal label length exceeded\n"),
              std::string::npos);
}

}  // namespace
