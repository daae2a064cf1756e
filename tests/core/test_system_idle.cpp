// The main loop's timing rules, driven in-process by the virtual clock. Each
// case runs in a child process, since start-up sets up the whole engine.
#include <gtest/gtest.h>

#include "console/cvar.h"
#include "core/system.h"
#include "platform/headless.h"
#include "platform/sys_plat.h"
#include "tests/core/engine_fixture.h"

// The frame clock starts only after the engine is up, so each virtual clock advance below counts
// from that moment.
class SystemIdleTest : public EngineTest {
protected:
    static void Start()
    {
        StartEngine();
        SystemFrameClockStart();
    }
};

// At 62 ms a frame, 130 ms gives two frames (124 ms) with 6 ms kept, one of them counted as
// dropped; 6 + 50 = 56 runs nothing and leaves sysTime alone; 56 + 10 = 66 runs one frame and
// keeps 4.
TEST_F(SystemIdleTest, CatchUpTicksCountDroppedFramesAndKeepTheRest)
{
    EXPECT_EXIT(
        {
            Start();
            HeadlessClockAdvance(130);   // 130 ms owed at 62 ms a frame
            SystemIdle();
            bool ok = sys.sysFrames == 2 && sys.sysDroppedFrames == 1 && sys.sysAccumMs == 6 &&
                      sys.sysFrameMs == 62 && sys.sysTime == 130;
            HeadlessClockAdvance(50);    // 56 ms owed: not a whole frame, nothing runs
            SystemIdle();
            ok = ok && sys.sysFrames == 2 && sys.sysAccumMs == 56 && sys.sysTime == 130;
            HeadlessClockAdvance(10);
            SystemIdle();
            ok = ok && sys.sysFrames == 3 && sys.sysDroppedFrames == 1 && sys.sysAccumMs == 4;
            _exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// A framerate of 0 is raised to 1 and written back to the variable, giving 1000 ms frames, so a
// 1000 ms advance runs exactly one frame.
TEST_F(SystemIdleTest, FrameRateBelowOneIsCorrected)
{
    EXPECT_EXIT(
        {
            Start();
            CVarSetInt(CVarFind("framerate"), 0);
            HeadlessClockAdvance(1000);
            SystemIdle();
            bool ok = sys.sysFrameMs == 1000 && CVarGetIntValue(CVarFind("framerate")) == 1 &&
                      sys.sysFrames == 1;
            _exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// A negative accumulator counts as a rollover: it is logged and reset to 0, and no frame runs even
// though 62 ms were added.
TEST_F(SystemIdleTest, NegativeAccumulatedTimeIsARollover)
{
    EXPECT_EXIT(
        {
            Start();
            sys.sysAccumMs = -1000;
            HeadlessClockAdvance(62);
            SystemIdle();
            bool ok = sys.sysAccumMs == 0 && sys.sysFrames == 0 &&
                      LogFile("boot.log").find("bt!: SystemIdle: Timing rollover\n") != std::string::npos;
            _exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
