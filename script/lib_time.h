// Script functions on time: script times are seconds since 1970-01-01
// 00:00:00 local time, read as calendar fields, made from them, shifted,
// named, and the times of sunrise and sunset. Calendar fields are worked out
// in 64 bits; a moment that is no script time (beyond 32 bits) gives 0.
#pragma once
#include "script/registry.h"

// The month and weekday names and the base time; part of the registration
// before start-up.
void LibTimeRegister();

FN_HANDLER(FnTimeGetYear);
FN_HANDLER(FnTimeGetMonth);
FN_HANDLER(FnTimeGetWeekday);
FN_HANDLER(FnTimeGetDay);
FN_HANDLER(FnTimeGetHour);
FN_HANDLER(FnTimeGetMinute);
FN_HANDLER(FnTimeGetSecond);
FN_HANDLER(FnTimeGetNow);
FN_HANDLER(FnTimeMakeTime);
FN_HANDLER(FnTimeGetMonthStr);
FN_HANDLER(FnTimeGetWeekdayStr);
FN_HANDLER(FnTimeGetClock24Str);
FN_HANDLER(FnTimeGetClock12Str);
FN_HANDLER(FnTimeGetSunSetRise);
FN_HANDLER(FnTimeAddTime);
