// Input events from device state: auto-repeat, modifiers, mouse latches,
// joystick directions and characters, driven in-process through the same
// platform state that real devices and replay files feed. Cases that start
// the engine run in a child process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/system.h"
#include "input/input.h"
#include "platform/input_plat.h"
#include "platform/sys_plat.h"
#include "tests/core/engine_fixture.h"

// Non-move events taken by InputRecord, in the order they came.
static std::vector<InputEvent> inputSeen;

// Returns the first recorded event with the code, or an event with device and code -1 if there is
// none.
static InputEvent InputSeenCode(int code)
{
    for (const InputEvent &ev : inputSeen)
        if (ev.ieCode == code)
            return ev;
    return InputEvent{-1, -1, 0, 0, 0};
}

static int InputRecord(InputEvent *event)
{
    if (event->ieCode != INPUT_CODE_MOUSE_MOVE)
        inputSeen.push_back(*event);
    return 1;   // taken: nothing behind it runs
}

class InputTest : public EngineTest {
protected:
    // Run inside each child process: the handler is added after the engine starts, and the record
    // is emptied of whatever came before.
    static void Start()
    {
        StartEngine();
        InputAddHandler(InputRecord);
        inputSeen.clear();
    }
};

TEST_F(InputTest, HeldKeyRepeatsAfterTheDelayThenAtTheInterval)
{
    // Ticks are 62 ms. The press is the first event, and after eight more ticks (496 ms held)
    // there is still no repeat. The ninth tick (558 ms) brings the first repeat, and four more
    // ticks (248 ms) give two more, so four events in all. Pressing shift adds a fifth event and
    // stops the repeat even through a 500 ms tick.
    EXPECT_EXIT(
        {
            Start();
            InputPlatSetKey('a', 1);
            InputUpdate(62);                       // press
            for (int i = 0; i < 8; i++)
                InputUpdate(62);                   // held 496 ms: no repeat yet
            size_t beforeDelay = inputSeen.size();
            InputUpdate(62);                       // held 558 ms: the first repeat
            size_t afterDelay = inputSeen.size();
            for (int i = 0; i < 4; i++)
                InputUpdate(62);                   // then one per 125 ms held: two more
            size_t afterInterval = inputSeen.size();
            InputPlatSetKey(INPUT_CODE_LEFTSHIFT, 1);   // a modifier: stops the repeat
            InputUpdate(62);
            InputUpdate(500);
            bool ok = inputSeen[0].ieFlags == INPUT_FLAG_PRESSED && inputSeen[0].ieCode == 'a' &&
                      beforeDelay == 1 && afterDelay == 2 && inputSeen[1].ieFlags == INPUT_FLAG_REPEAT &&
                      afterInterval == 4 && inputSeen.size() == 5 &&
                      inputSeen[4].ieCode == INPUT_CODE_LEFTSHIFT &&
                      inputSeen[4].ieFlags == (INPUT_FLAG_PRESSED | INPUT_FLAG_SHIFT);
            _exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(InputTest, CapsLockInvertsShiftAndClickBetweenTicksIsSeenTwice)
{
    // With caps lock on, q carries the shift flag and gives 'Q', while caps lock plus a held shift
    // gives plain 'w'. A mouse press and release between two ticks comes out as a press on the
    // first tick and a release on the next.
    EXPECT_EXIT(
        {
            Start();
            InputPlatSetKey(INPUT_CODE_CAPSLOCK, 1);
            InputPlatSetKey(INPUT_CODE_CAPSLOCK, 0);   // toggled on, key released
            InputPlatSetKey('q', 1);
            InputUpdate(62);
            bool ok = InputKeyCheck(INPUT_CODE_CAPSLOCK) == 1;
            InputEvent last = InputSeenCode('q');
            ok = ok && last.ieCode == 'q' && (last.ieFlags & INPUT_FLAG_SHIFT) &&
                 InputEventToChar(&last) == 'Q';
            InputPlatSetKey(INPUT_CODE_RIGHTSHIFT, 1);
            InputPlatSetKey('q', 0);
            InputPlatSetKey('w', 1);
            InputUpdate(62);
            last = InputSeenCode('w');
            ok = ok && last.ieCode == 'w' && InputEventToChar(&last) == 'w';

            inputSeen.clear();
            InputPlatSetKey(INPUT_CODE_MOUSE1, 1);
            InputPlatSetKey(INPUT_CODE_MOUSE1, 0);   // press and release between two ticks
            InputUpdate(62);
            ok = ok && inputSeen.size() == 1 && inputSeen[0].ieDevice == INPUT_DEVICE_MOUSE &&
                 (inputSeen[0].ieFlags & INPUT_FLAG_PRESSED);
            InputUpdate(62);
            ok = ok && inputSeen.size() == 2 && (inputSeen[1].ieFlags & INPUT_FLAG_RELEASED);
            _exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(InputNames, CodesNamesAndCharacters)
{
    // Both "tilde" and "`" give 96, and an unknown or empty name gives -1.
    const struct { const char *name; int code; } names[] = {
        {"ESCAPE", 0}, {"tilde", 96}, {"`", 96}, {"a", 97}, {"Z", 122}, {"0", 48},
        {"F12", 276}, {"NUMENTER", 294}, {"PAGEDOWN", 310}, {"MOUSE1", 311}, {"MOUSE10", 320},
        {"JOY1BUTTON20", 343}, {"JOY1DOWN", 347}, {"JOY2LEFT", 369}, {"nosuchkey", -1}, {"", -1},
    };
    for (const auto &n : names)
        EXPECT_EQ(InputNameTableFind(n.name), n.code) << n.name;

    // Shift turns '1' into '!', '`' into '~' and '/' into '?'. Code 10 maps to itself, and 256
    // maps to no character.
    const struct { int code, flags, c; } chars[] = {
        {'a', 0, 'a'}, {'a', INPUT_FLAG_SHIFT, 'A'}, {'1', INPUT_FLAG_SHIFT, '!'},
        {'`', INPUT_FLAG_SHIFT, '~'}, {'/', INPUT_FLAG_SHIFT, '?'}, {10, 0, 10},
        {256, 0, 0},
    };
    for (const auto &c : chars) {
        InputEvent ev = {INPUT_DEVICE_KEYBOARD, c.code, c.flags, 0, 0};
        EXPECT_EQ(InputEventToChar(&ev), c.c) << c.code;
        int shift;
        // The way back is checked only for codes that give a character, and the shift result is
        // not compared.
        if (c.c)
            EXPECT_EQ(InputCharToCode(c.c, &shift), c.code);
    }
    // Only keyboard events give characters, even when the code is a letter's.
    InputEvent mouse = {INPUT_DEVICE_MOUSE, 'a', 0, 0, 0};
    EXPECT_EQ(InputEventToChar(&mouse), 0);
}
