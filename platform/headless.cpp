// Headless runs: the virtual clock (see headless.h).
#include "platform/headless.h"

#include "platform/sys_plat.h"

static int64_t headlessNowMs;

int HeadlessActive()
{
    return sysPlatOptions.headless;
}

int64_t HeadlessClockNow()
{
    return headlessNowMs;
}

void HeadlessClockAdvance(int ms)
{
    headlessNowMs += ms;
}
