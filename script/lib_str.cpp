// Script functions on texts. Every text result is a temporary string of the
// running script, at most FN_TEXT_MAX bytes; a null text argument gives the
// function's default result.
#include "script/lib_str.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/str.h"
#include "data/strtable.h"
#include "res/res.h"
#include "script/interp.h"
#include "script/lib_core.h"
#include "script/sstr.h"

FN_HANDLER(FnIntToStr)
{
    // Sixteen bytes hold any int in decimal: at most eleven characters with the sign, plus the
    // terminator.
    char text[16];
    snprintf(text, sizeof(text), "%d", args[0].value);
    FnResultText(result, text);
}

// Groups of three digits while 1000 or more is left; 1000 itself, and
// negative values, stay ungrouped.
FN_HANDLER(FnIntToCommaStr)
{
    int value = args[0].value;
    char text[32];
    // Example: 1234567 fails this test; the loop takes 567, then 234, each zero-padded to three
    // digits, leaving 1, so the result is "1,234,567". 1001 gives "1,001"; 1000 takes this branch
    // and prints "1000".
    if (value <= 1000) {
        snprintf(text, sizeof(text), "%d", value);
        FnResultText(result, text);
        return;
    }
    std::string out;
    while (value >= 1000) {
        snprintf(text, sizeof(text), "%03d", value % 1000);
        out = out.empty() ? std::string(text) : std::string(text) + "," + out;
        value /= 1000;
    }
    snprintf(text, sizeof(text), "%d,", value);
    FnResultText(result, (text + out).c_str());
}

// value / precision with as many decimals as the precision has digits less
// one; a precision below 10 (0 and negative ones too) counts as 10, one
// decimal. Computed in 64 bits, the sign kept for values between -1 and 0.
FN_HANDLER(FnIntToDecimalStr)
{
    int64_t value = args[0].value;
    // Example: value -1234, precision 100: decimals 2, whole "-12.", fraction "34", result
    // "-12.34". Value 5, precision 1000: whole "0.", fraction "5" padded to "005", result "0.005".
    int64_t precision = args[1].value < 10 ? 10 : args[1].value;
    int decimals = 0;
    for (int64_t p = precision; p >= 10; p /= 10)
        decimals++;
    int64_t magnitude = value < 0 ? -value : value;
    char whole[32], fraction[32];
    snprintf(whole, sizeof(whole), "%s%lld.", value < 0 ? "-" : "", (long long)(magnitude / precision));
    snprintf(fraction, sizeof(fraction), "%lld", (long long)(magnitude % precision));
    std::string text = whole;
    // Zeros pad the remainder on the left up to the decimal count; a remainder already that long
    // gets none.
    text.append(decimals > (int)strlen(fraction) ? decimals - strlen(fraction) : 0, '0');
    FnResultText(result, (text + fraction).c_str());
}

FN_HANDLER(FnStrCat)
{
    const char *a = FnArgText(&args[0]);
    const char *b = FnArgText(&args[1]);
    if (!a || !b) {
        FnResultText(result, "");
        return;
    }
    std::string text = std::string(a) + b;
    FnResultText(result, text.c_str(), (int)text.size());
}

FN_HANDLER(FnStrFormatStr)
{
    const char *format = FnArgText(&args[0]);
    char text[FN_SUBSTITUTE_SIZE];
    // FnProcessStrSubstitute builds the text from the format and the arguments after it, into a
    // buffer of FN_SUBSTITUTE_SIZE bytes; a null format gives the empty text.
    FnResultText(result, format ? FnProcessStrSubstitute(text, sizeof(text), format, &args[1]) : "");
}

static int FnSign(int v)
{
    // Reduces a comparison to -1, 0 or 1, so results never depend on the magnitude the C library
    // returns.
    return v < 0 ? -1 : v > 0;
}

FN_HANDLER(FnStrCmp)
{
    const char *a = FnArgText(&args[0]);
    const char *b = FnArgText(&args[1]);
    // A null text gives 1, as if the texts differed.
    result->value = a && b ? FnSign(strcmp(a, b)) : 1;
}

// A null string gives 1; a string whose text is gone gives 0.
FN_HANDLER(FnStrICmp)
{
    if (!args[0].value || !args[1].value) {
        result->value = 1;
        return;
    }
    const char *a = FnArgText(&args[0]);
    const char *b = FnArgText(&args[1]);
    // StrICmp's result is returned as it is, not reduced to its sign.
    result->value = a && b ? StrICmp(a, b) : 0;
}

FN_HANDLER(FnStrNCmp)
{
    const char *a = FnArgText(&args[0]);
    const char *b = FnArgText(&args[1]);
    result->value = a && b ? FnSign(strncmp(a, b, (size_t)args[2].value)) : 1;
}

FN_HANDLER(FnStrNICmp)
{
    const char *a = FnArgText(&args[0]);
    const char *b = FnArgText(&args[1]);
    // Unlike FnStrNCmp, a null text here gives 0, the same as equal texts.
    result->value = a && b ? FnSign(strncasecmp(a, b, (size_t)args[2].value)) : 0;
}

FN_HANDLER(FnStrLen)
{
    const char *a = FnArgText(&args[0]);
    result->value = a ? (int)strlen(a) : 0;
}

FN_HANDLER(FnStrIn)
{
    const char *text = FnArgText(&args[0]);
    result->value = 0;
    if (!text)
        return;
    // The patterns are the following arguments for as long as their type is CODE_TYPE_STR; the
    // first other type ends the list. Each is searched with StrStrI, case ignored, and the first
    // hit gives 1.
    for (const CodeValue *sub = &args[1]; sub->type == CODE_TYPE_STR; sub++) {
        const char *pattern = FnArgText(sub);
        if (pattern && StrStrI(text, pattern)) {
            result->value = 1;
            return;
        }
    }
}

static bool FnBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The text at word number position (leading blanks skipped, runs of blanks
// one separator), or null beyond the last word.
static const char *FnWordAt(const char *text, int position)
{
    while (FnBlank(*text))
        text++;
    for (int i = 0; i < position && *text; i++) {
        while (*text && !FnBlank(*text))
            text++;
        while (FnBlank(*text))
            text++;
    }
    // Example: "  ab  cd" at position 1 gives "cd"; position 2 runs off the end and gives null,
    // while position 0 or below on an all-blank text gives the empty tail.
    return *text || position <= 0 ? text : nullptr;
}

FN_HANDLER(FnStrAt)
{
    const char *sub = FnArgText(&args[0]);
    const char *text = FnArgText(&args[1]);
    const char *word = sub && text ? FnWordAt(text, args[2].value) : nullptr;
    // The word only has to start with sub, case ignored: "at" matches "attic".
    result->value = word && strncasecmp(word, sub, strlen(sub)) == 0;
}

FN_HANDLER(FnStrAtExact)
{
    const char *sub = FnArgText(&args[0]);
    const char *text = FnArgText(&args[1]);
    const char *word = sub && text ? FnWordAt(text, args[2].value) : nullptr;
    size_t n = sub ? strlen(sub) : 0;
    // The match must also end where the word ends: a blank or the end of the text must follow, so
    // "at" does not match "attic".
    result->value = word && strncasecmp(word, sub, n) == 0 && (word[n] == 0 || FnBlank(word[n]));
}

FN_HANDLER(FnStrExact)
{
    const char *a = FnArgText(&args[0]);
    const char *b = FnArgText(&args[1]);
    // Arguments with equal values, two nulls among them, match without any text being compared.
    result->value = args[0].value == args[1].value || (a && b && StrICmp(a, b) == 0);
}

FN_HANDLER(FnStrGetChar)
{
    const char *a = FnArgText(&args[0]);
    int position = args[1].value;
    // Bytes above 127 come back negative through signed char; a position outside the text gives 0.
    result->value = a && position >= 0 && position < (int)strlen(a) ? (signed char)a[position] : 0;
}

FN_HANDLER(FnStrToInt)
{
    const char *a = FnArgText(&args[0]);
    // Base 10 through strtol: a text with no leading number gives 0, and the long is cut to 32
    // bits.
    result->value = a ? (int32_t)strtol(a, nullptr, 10) : 0;
}

// The text of a str argument cut to the text-result limit, and its length.
static std::string FnTextArg(const CodeValue *arg)
{
    const char *a = FnArgText(arg);
    std::string text = a ? a : "";
    if (text.size() > FN_TEXT_MAX)
        text.resize(FN_TEXT_MAX);
    return text;
}

FN_HANDLER(FnStrToLower)
{
    std::string text = FnTextArg(&args[0]);
    for (char &c : text)
        c = (char)tolower((unsigned char)c);
    FnResultText(result, text.c_str(), (int)text.size());
}

FN_HANDLER(FnStrToUpper)
{
    std::string text = FnTextArg(&args[0]);
    for (char &c : text)
        c = (char)toupper((unsigned char)c);
    FnResultText(result, text.c_str(), (int)text.size());
}

FN_HANDLER(FnStrCapFirst)
{
    std::string text = FnTextArg(&args[0]);
    if (!text.empty())
        text[0] = (char)toupper((unsigned char)text[0]);
    FnResultText(result, text.c_str(), (int)text.size());
}

FN_HANDLER(FnStrToFilename)
{
    std::string text = FnTextArg(&args[0]);
    // Each character from the set becomes '_', every other one is lower-cased; the test on c is
    // there because strchr also finds the terminator when c is 0.
    for (char &c : text)
        c = strchr(" !\"'*./:<>?\\`~", c) && c ? '_' : (char)tolower((unsigned char)c);
    FnResultText(result, text.c_str(), (int)text.size());
}

// A cut of the text from start, at most count bytes; start and count are
// clamped to the text.
static void FnResultCut(InterpStackEntry *result, const CodeValue *arg, int64_t start, int64_t count)
{
    const char *a = FnArgText(arg);
    int64_t length = a ? (int64_t)strlen(a) : 0;
    // Example: "hello" with start 3 and count 10 keeps start 3 and cuts count to 2, giving "lo"; a
    // negative start counts as 0 and a negative count as 0.
    start = start < 0 ? 0 : start > length ? length : start;
    count = count < 0 ? 0 : count > length - start ? length - start : count;
    // The count is also capped at FN_TEXT_MAX; a null text gives the empty text.
    FnResultText(result, a ? a + start : "", (int)(count > (int64_t)FN_TEXT_MAX ? (int64_t)FN_TEXT_MAX : count));
}

FN_HANDLER(FnStrLeft)
{
    FnResultCut(result, &args[0], 0, args[1].value);
}

FN_HANDLER(FnStrRight)
{
    const char *a = FnArgText(&args[0]);
    int64_t length = a ? (int64_t)strlen(a) : 0;
    int64_t count = args[1].value;
    // "hello" with count 2 starts at 3 and gives "lo"; a count reaching the length starts at 0,
    // and a negative count clamps to an empty result.
    FnResultCut(result, &args[0], count >= length ? 0 : length - count, count);
}

FN_HANDLER(FnStrMid)
{
    FnResultCut(result, &args[0], args[1].value, args[2].value);
}

FN_HANDLER(FnUniqueName)
{
    const char *prefix = FnArgText(&args[0]);
    if (!prefix)
        prefix = "";
    std::string name;
    // Four random values are folded into 32 bits, each one xored in after a shift of eight bits,
    // and printed as upper-case hex after the prefix; the loop repeats while a resource of that
    // name is found.
    do {
        uint32_t number = 0;
        for (int i = 0; i < 4; i++)
            number = (number << 8) ^ (uint32_t)FnRandomValue();
        char digits[16];
        snprintf(digits, sizeof(digits), "%X", number);
        name = std::string(prefix) + digits;
    } while (ResAlloc(name.c_str(), RES_LOAD_FIND_ONLY));
    FnResultText(result, name.c_str(), (int)name.size());
}

// ---- string identifiers ----

FN_HANDLER(FnMangleLoadTable)
{
    // A null file name reads no table.
    if (const char *file = FnArgText(&args[0]))
        StrTableRead(file);
}

FN_HANDLER(FnMangleStrToStr)
{
    result->value = args[0].value;
}

FN_HANDLER(FnMangleSIDToStr)
{
    // An ID with no text in the table gives the empty text.
    const char *text = StrTableGet(args[0].value);
    FnResultText(result, text ? text : "");
}

FN_HANDLER(FnMangleStrToSID)
{
    const char *text = FnArgText(&args[0]);
    // A null text gives 0.
    result->value = text ? MangleStrToSID(text) : 0;
}
