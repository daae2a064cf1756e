// Script functions on time, through the C library's local-time conversions.
// A script time t is the calendar time base + t, the base being 1970-01-01
// 00:00:00 in the local time zone, found once before start-up.
#include "script/lib_time.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "script/interp.h"

static const char *timeMonthNames[12];
static const char *timeWeekdayNames[7];
static time_t timeBase;

void LibTimeRegister()
{
    static const char *const months[12] = {"january", "february", "march",     "april",   "may",      "june",
                                           "july",    "august",   "september", "october", "november", "december"};
    static const char *const weekdays[7] = {"sunday",   "monday", "tuesday", "wednesday",
                                            "thursday", "friday", "saturday"};
    for (int i = 0; i < 12; i++)
        timeMonthNames[i] = months[i];
    for (int i = 0; i < 7; i++)
        timeWeekdayNames[i] = weekdays[i];
    struct tm base = {};
    base.tm_year = 70;
    base.tm_mday = 1;
    base.tm_isdst = -1;
    timeBase = mktime(&base);
}

// The local calendar fields of a script time; false when the conversion fails.
static bool TimeFields(int32_t t, struct tm *out)
{
    time_t when = timeBase + t;
    return localtime_r(&when, out) != nullptr;
}

// Floor division and its remainder, for normalising calendar fields.
static int64_t TimeFloorDiv(int64_t a, int64_t b)
{
    return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

// The script time of calendar fields: year, month (0 is January), day and
// clock, each any value a script can make and normalised in 64 bits before
// the conversion sees them; isdst as the conversion takes it. A moment
// outside the script times (or the conversion's reach) gives 0.
static int32_t TimeFromFields(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute,
                              int64_t second, int isdst)
{
    enum : int64_t { DAY = 86400, CYCLE_DAYS = 146097, CYCLE_YEARS = 400 };   // the calendar repeats every 400 years
    year += TimeFloorDiv(month, 12);
    month -= TimeFloorDiv(month, 12) * 12;
    int64_t clock = hour * 3600 + minute * 60 + second;
    day += TimeFloorDiv(clock, DAY);
    clock -= TimeFloorDiv(clock, DAY) * DAY;
    int64_t cycles = TimeFloorDiv(day, CYCLE_DAYS);
    day -= cycles * CYCLE_DAYS;
    year += cycles * CYCLE_YEARS;
    // The date now lies within 401 years after the first of the year: far
    // from 1970 it cannot be a script time.
    if (year < 1500 || year > 2100)
        return 0;
    struct tm fields = {};
    fields.tm_year = (int)(year - 1900);
    fields.tm_mon = (int)month;
    fields.tm_mday = (int)day;
    fields.tm_hour = (int)(clock / 3600);
    fields.tm_min = (int)(clock / 60 % 60);
    fields.tm_sec = (int)(clock % 60);
    fields.tm_isdst = isdst;
    int64_t t = (int64_t)mktime(&fields) - (int64_t)timeBase;
    return t >= INT32_MIN && t <= INT32_MAX ? (int32_t)t : 0;
}

// The script time of year yy, month field mm (0 is January), day dd and
// h:m:s, without daylight saving.
static int32_t TimeMake(int64_t yy, int64_t mm, int64_t dd, int64_t h, int64_t m, int64_t s)
{
    return TimeFromFields(yy, mm, dd, h, m, s, 0);
}

enum TimeField { TIME_YEAR, TIME_MONTH, TIME_WEEKDAY, TIME_DAY, TIME_HOUR, TIME_MINUTE, TIME_SECOND };

static int TimeGet(int32_t t, TimeField field)
{
    struct tm f;
    if (!TimeFields(t, &f))
        return 0;
    switch (field) {
    case TIME_YEAR: return f.tm_year + 1900;
    case TIME_MONTH: return f.tm_mon + 1;
    case TIME_WEEKDAY: return f.tm_wday + 1;
    case TIME_DAY: return f.tm_mday;
    case TIME_HOUR: return f.tm_hour;
    case TIME_MINUTE: return f.tm_min;
    default: return f.tm_sec;
    }
}

FN_HANDLER(FnTimeGetYear) { result->value = TimeGet(args[0].value, TIME_YEAR); }
FN_HANDLER(FnTimeGetMonth) { result->value = TimeGet(args[0].value, TIME_MONTH); }
FN_HANDLER(FnTimeGetWeekday) { result->value = TimeGet(args[0].value, TIME_WEEKDAY); }
FN_HANDLER(FnTimeGetDay) { result->value = TimeGet(args[0].value, TIME_DAY); }
FN_HANDLER(FnTimeGetHour) { result->value = TimeGet(args[0].value, TIME_HOUR); }
FN_HANDLER(FnTimeGetMinute) { result->value = TimeGet(args[0].value, TIME_MINUTE); }
FN_HANDLER(FnTimeGetSecond) { result->value = TimeGet(args[0].value, TIME_SECOND); }

FN_HANDLER(FnTimeGetNow)
{
    result->value = (int32_t)(int64_t)(time(nullptr) - timeBase);
}

FN_HANDLER(FnTimeMakeTime)
{
    result->value = TimeMake(args[0].value, args[1].value, args[2].value, args[3].value, args[4].value,
                             args[5].value);
}

// Shifts every field; the conversion back decides daylight saving for the
// new date, so adding months across a change keeps the clock time.
FN_HANDLER(FnTimeAddTime)
{
    struct tm f;
    if (!TimeFields(args[0].value, &f)) {
        result->value = 0;
        return;
    }
    result->value = TimeFromFields((int64_t)f.tm_year + args[1].value, (int64_t)f.tm_mon + args[2].value,
                                   (int64_t)f.tm_mday + args[3].value, (int64_t)f.tm_hour + args[4].value,
                                   (int64_t)f.tm_min + args[5].value, (int64_t)f.tm_sec + args[6].value, -1);
}

static int TimeClamp(int v, int lo, int hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

FN_HANDLER(FnTimeGetMonthStr)
{
    FnResultText(result, timeMonthNames[TimeClamp(TimeGet(args[0].value, TIME_MONTH), 1, 12) - 1]);
}

FN_HANDLER(FnTimeGetWeekdayStr)
{
    FnResultText(result, timeWeekdayNames[TimeClamp(TimeGet(args[0].value, TIME_WEEKDAY), 1, 7) - 1]);
}

FN_HANDLER(FnTimeGetClock24Str)
{
    struct tm f = {};
    if (!TimeFields(args[0].value, &f))
        f = tm{};
    char text[32];
    snprintf(text, sizeof(text), "%02d:%02d:%02d", f.tm_hour, f.tm_min, f.tm_sec);
    FnResultText(result, text);
}

FN_HANDLER(FnTimeGetClock12Str)
{
    struct tm f = {};
    if (!TimeFields(args[0].value, &f))
        f = tm{};
    int hour = f.tm_hour % 12 == 0 ? 12 : f.tm_hour % 12;
    char text[32];
    snprintf(text, sizeof(text), "%02d:%02d:%02d %s", hour, f.tm_min, f.tm_sec, f.tm_hour < 12 ? "AM" : "PM");
    FnResultText(result, text);
}

// ---- sunrise and sunset ----

static double TimeRad(double degrees)
{
    return degrees * M_PI / 180.0;
}

static double TimeDeg(double radians)
{
    return radians * 180.0 / M_PI;
}

static double TimeCircle(double degrees)
{
    degrees = std::fmod(degrees, 360.0);
    return degrees < 0 ? degrees + 360.0 : degrees;
}

FN_HANDLER(FnTimeGetSunSetRise)
{
    int64_t yy = args[0].value, mm = args[1].value, dd = args[2].value;
    double lat = args[3].value, lng = args[4].value;
    bool rise = args[5].value != 0;

    double n1 = std::floor(275.0 * mm / 9.0);
    double n2 = std::floor((double)(mm + 9) / 12.0);
    double n3 = 1 + std::floor(((double)yy - 4 * std::floor((double)yy / 4.0) + 2) / 3.0);
    double n = n1 - n2 * n3 + (double)dd - 30;

    double lngHour = lng / 15.0;
    double t = n + ((rise ? 6 : 18) - lngHour) / 24.0;
    double m = 0.9856 * t - 3.289;
    double l = TimeCircle(m + 1.916 * std::sin(TimeRad(m)) + 0.020 * std::sin(TimeRad(2 * m)) + 282.634);
    double ra = TimeCircle(TimeDeg(std::atan(0.91764 * std::tan(TimeRad(l)))));
    ra += std::floor(l / 90) * 90 - std::floor(ra / 90) * 90;
    ra /= 15;

    double sinDec = 0.39782 * std::sin(TimeRad(l));
    double cosDec = std::cos(std::asin(sinDec));
    double cosH = (std::cos(TimeRad(96)) - sinDec * std::sin(TimeRad(lat))) / (cosDec * std::cos(TimeRad(lat)));
    if (cosH > 1 || cosH < -1) {
        result->value = 0;
        return;
    }
    double h = rise ? 360 - TimeDeg(std::acos(cosH)) : TimeDeg(std::acos(cosH));
    h /= 15;
    double ut = h + ra - 0.06571 * t - 6.622 - lngHour;
    // Into (0, 24] from above and [0, 24) from below, in one step however
    // far off a script's date puts it.
    if (ut > 24) {
        ut = std::fmod(ut, 24.0);
        if (ut == 0)
            ut = 24;
    } else if (ut < 0) {
        ut = std::fmod(ut, 24.0);
        if (ut < 0)
            ut += 24;
    }
    int hour = (int)std::floor(ut);
    int minute = (int)std::floor(60 * ut - 60 * hour);
    int second = (int)std::floor(3600 * ut - 3600 * hour - 60 * minute);
    // The formula counts months from 1, the calendar fields from 0.
    result->value = TimeMake(yy, mm - 1, dd, hour, minute, second);
}
