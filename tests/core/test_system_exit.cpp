// The fatal exit's trap: a trap that jumps away ends the work in hand and the
// process goes on; one that returns lets the exit go on with its level.
#include <gtest/gtest.h>

#include <setjmp.h>

#include "core/system.h"

namespace {

jmp_buf trapJump;
int trapLevel;

void JumpingTrap(int level)
{
    trapLevel = level;
    longjmp(trapJump, 1);
}

void ReturningTrap(int level)
{
    trapLevel = level;
}

}  // namespace

TEST(SystemExitTrap, JumpingTrapEndsTheWorkNotTheProcess)
{
    SystemHooks saved;
    SystemGetHooks(&saved);
    SystemHooks hooks = saved;
    hooks.exitTrap = JumpingTrap;
    SystemSetHooks(&hooks);
    trapLevel = 0;
    for (int level : {SYSTEM_EXIT_FATAL, SYSTEM_EXIT_TABLE}) {
        if (setjmp(trapJump) == 0) {
            SystemExit(level);
            ADD_FAILURE() << "SystemExit returned";
        }
        EXPECT_EQ(trapLevel, level);
    }
    SystemSetHooks(&saved);
}

TEST(SystemExitTrap, ReturningTrapLetsTheExitGoOn)
{
    EXPECT_EXIT(
        {
            SystemHooks hooks = {};
            hooks.exitTrap = ReturningTrap;
            SystemSetHooks(&hooks);
            SystemExit(SYSTEM_EXIT_TABLE);
        },
        ::testing::ExitedWithCode(SYSTEM_EXIT_TABLE), "Exiting with error level 1");
}
