// Input replay: the file is expanded at load into primitive events (a key or
// button going down or up, the pointer moving, a console line), each with its
// tick, kept in file order.
#include "platform/input_replay.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "console/command.h"
#include "input/input.h"
#include "platform/input_plat.h"

// KEY carries code and down, MOVE carries x and y, and COMMAND carries line; the other fields stay
// 0 or empty.
enum InputReplayKind { REPLAY_KEY, REPLAY_MOVE, REPLAY_COMMAND };

struct InputReplayEvent {
    int tick;
    InputReplayKind kind;
    int code, down;
    int x, y;
    std::string line;
};

static std::vector<InputReplayEvent> inputReplayEvents;
// This is the index of the next event to apply; it only moves forward until the next load resets
// it.
static size_t inputReplayNext;

static bool InputReplayNumber(const std::string &text, long long min, long long max, int *out)
{
    if (text.empty())
        return false;
    char *end;
    errno = 0;
    long long v = strtoll(text.c_str(), &end, 10);
    // The whole word must be a number: trailing text, overflow reported through errno, or a value
    // outside min..max all fail.
    if (*end || errno || v < min || v > max)
        return false;
    *out = (int)v;
    return true;
}

// Splits off the next blank-separated word.
static std::string InputReplayWord(std::string &rest)
{
    // Leading blanks are skipped, but the blank after the word stays in rest: from "  down a" it
    // returns "down" and leaves " a".
    size_t start = rest.find_first_not_of(" \t");
    if (start == std::string::npos) {
        rest.clear();
        return "";
    }
    size_t end = rest.find_first_of(" \t", start);
    std::string word = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
    rest = end == std::string::npos ? "" : rest.substr(end);
    return word;
}

static void InputReplayAddKey(int tick, int code, int down)
{
    inputReplayEvents.push_back({tick, REPLAY_KEY, code, down, 0, 0, ""});
}

// Parses one line; false when it cannot be read.
static bool InputReplayParse(const std::string &text)
{
    std::string rest = text;
    int tick;
    // Ticks start at 1; zero, negative values and values above INT_MAX / 4 are rejected.
    if (!InputReplayNumber(InputReplayWord(rest), 1, INT_MAX / 4, &tick))
        return false;
    std::string verb = InputReplayWord(rest);
    if (verb == "move") {
        int x, y;
        // A move takes exactly two integers and nothing after them.
        if (!InputReplayNumber(InputReplayWord(rest), INT_MIN, INT_MAX, &x) ||
            !InputReplayNumber(InputReplayWord(rest), INT_MIN, INT_MAX, &y) ||
            !InputReplayWord(rest).empty())
            return false;
        inputReplayEvents.push_back({tick, REPLAY_MOVE, 0, 0, x, y, ""});
        return true;
    }
    if (verb == "down" || verb == "up" || verb == "press") {
        std::string name = InputReplayWord(rest);
        int code = InputNameTableFind(name.c_str());
        // The name must be one the input name table knows, with no word after it.
        if (name.empty() || code < 0 || !InputReplayWord(rest).empty())
            return false;
        if (verb == "press") {
            // A press is a down at the given tick and an up at the next tick.
            InputReplayAddKey(tick, code, 1);
            InputReplayAddKey(tick + 1, code, 0);
        } else {
            InputReplayAddKey(tick, code, verb == "down");
        }
        return true;
    }
    // type and command take the rest of the line after one blank, as written.
    if (rest.empty() || (rest[0] != ' ' && rest[0] != '\t'))
        return false;
    // Only the first blank is removed, so "5 command  say hi" passes " say hi" with one leading
    // blank.
    rest.erase(0, 1);
    if (verb == "type") {
        if (rest.empty())
            return false;
        for (size_t i = 0; i < rest.size(); i++) {
            int shift;
            int code = InputCharToCode((unsigned char)rest[i], &shift);
            if (code < 0)
                return false;
            // Each character takes two ticks: for "5 type Ab", A goes down at 5 and up at 6, and b
            // goes down at 7 and up at 8; when a character needs shift, left shift goes down and
            // up with it.
            int t = tick + 2 * (int)i;
            if (shift)
                InputReplayAddKey(t, INPUT_CODE_LEFTSHIFT, 1);
            InputReplayAddKey(t, code, 1);
            InputReplayAddKey(t + 1, code, 0);
            if (shift)
                InputReplayAddKey(t + 1, INPUT_CODE_LEFTSHIFT, 0);
        }
        return true;
    }
    if (verb == "command") {
        inputReplayEvents.push_back({tick, REPLAY_COMMAND, 0, 0, 0, 0, rest});
        return true;
    }
    // Any other verb fails, even when text follows it.
    return false;
}

bool InputReplayLoad(const char *fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    if (!in) {
        fprintf(stderr, "vorlo: cannot read the input file \"%s\": %s\n", fileName, strerror(errno));
        return false;
    }
    // A file loaded again replaces what the last one held.
    inputReplayEvents.clear();
    inputReplayNext = 0;
    std::string line;
    int number = 0;
    // The counter counts every line, blank and comment lines included, so messages give the line's
    // place in the file.
    while (std::getline(in, line)) {
        number++;
        // Trailing carriage returns are stripped so files with CRLF endings parse.
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#')
            continue;
        if (!InputReplayParse(line)) {
            fprintf(stderr, "vorlo: %s:%d: cannot read this input event: %s\n", fileName, number,
                    line.c_str());
            return false;
        }
    }
    // Events of one tick keep their file order.
    std::stable_sort(inputReplayEvents.begin(), inputReplayEvents.end(),
                     [](const InputReplayEvent &a, const InputReplayEvent &b) { return a.tick < b.tick; });
    // Sorting lets press and type events for later ticks sit among lines written for those ticks;
    // applying starts over at the first event.
    inputReplayNext = 0;
    return true;
}

void InputReplayApply(int tick)
{
    // Every event up to and including this tick is applied, so the events of a skipped tick run at
    // the next call.
    while (inputReplayNext < inputReplayEvents.size() && inputReplayEvents[inputReplayNext].tick <= tick) {
        // Copied: a replayed console command may do anything, even load more.
        InputReplayEvent ev = inputReplayEvents[inputReplayNext++];
        switch (ev.kind) {
        // Keys and moves only change the platform state; the input poll of this tick reads them.
        case REPLAY_KEY: InputPlatSetKey(ev.code, ev.down); break;
        case REPLAY_MOVE: InputPlatSetPointer(ev.x, ev.y); break;
        case REPLAY_COMMAND: CommandExecute(ev.line.c_str()); break;
        }
    }
}
