// The system layer's termination signals: the first SIGTERM or SIGINT is
// only noted for the interpreter and the message loop; a second one ends
// the process at once.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include "platform/sys_plat.h"

TEST(SysPlatTermination, FirstSignalIsNotedSecondEndsTheProcess)
{
    EXPECT_EXIT(
        {
            SysPlatArmTerminationHandlers();
            raise(SIGTERM);
            if (sysPlatTerminationSignal != SIGTERM)
                _exit(1);
            raise(SIGINT);
            _exit(0);
        },
        testing::KilledBySignal(SIGINT), "");
}
