// The text that key codes type: through the built-in US maps when there is
// no console, and through a console's own maps (dead keys, compose, keypad
// numbers, locks, sticky modifiers, Unicode entries).
#include <gtest/gtest.h>

#include <linux/kd.h>

#include "hux_console_test.h"

namespace {

using hux_test::Join;
using hux_test::Stroke;
using hux_test::Tap;
using hux_test::Taps;
using hux_test::With;

// An empty text means that the strokes must type nothing at all; accented letters are given as
// their UTF-8 bytes.
struct KeyCase {
    const char *name;
    uint8_t leds; /* ledflagstate before the strokes */
    std::vector<Stroke> strokes;
    std::string text;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// KeyCase; a failed case then shows its name instead of its raw bytes.
void PrintTo(const KeyCase &c, std::ostream *os)
{
    *os << c.name;
}

class ConsoleKeysTest : public hux_test::ConsoleTest, public ::testing::WithParamInterface<KeyCase> {
protected:
    void Check()
    {
        const KeyCase &c = GetParam();
        // Overwrites the flags the start left, so a case can begin with a lock on without typing a
        // lock key. kbd is null before Start(), which therefore has to come first.
        kbd->ledflagstate = c.leds;
        EXPECT_EQ(Type(c.strokes), c.text);
    }
};

class BuiltInMaps : public ConsoleKeysTest { };

TEST_P(BuiltInMaps, Type)
{
    Start(); /* no console: the built-in maps */
    EXPECT_EQ(kbd->fd, -1);
    Check();
}

// Shift and Caps Lock cancel out on a letter. One press and two repeats give "aaa", and the
// release adds nothing. Alt selects a combination without a built-in map, so even a letter types
// nothing there.
const KeyCase built_in_cases[] = {
    {"Letter", 0, Tap(KEY_A), "a"},
    {"ShiftedLetter", 0, With(KEY_LEFTSHIFT, {KEY_A}), "A"},
    {"RightShift", 0, With(KEY_RIGHTSHIFT, {KEY_Z}), "Z"},
    {"CapsLock", K_CAPSLOCK, Tap(KEY_A), "A"},
    {"CapsLockAndShift", K_CAPSLOCK, With(KEY_LEFTSHIFT, {KEY_A}), "a"},
    {"CapsLockLeavesDigits", K_CAPSLOCK, Tap(KEY_1), "1"},
    {"AutoRepeat", 0, {{KEY_A, 1}, {KEY_A, 2}, {KEY_A, 2}, {KEY_A, 0}}, "aaa"},
    {"ReleaseAlone", 0, {{KEY_A, 0}}, ""},
    {"CodeBeyondTheMaps", 0, Tap(300), ""},
    {"DigitRow", 0, Taps({KEY_1, KEY_2, KEY_3, KEY_4, KEY_5, KEY_6, KEY_7, KEY_8, KEY_9, KEY_0}), "1234567890"},
    {"ShiftedDigits", 0, With(KEY_LEFTSHIFT, {KEY_1, KEY_2, KEY_0, KEY_MINUS}), "!@)_"},
    {"Punctuation", 0, Taps({KEY_SPACE, KEY_COMMA, KEY_DOT, KEY_SLASH, KEY_SEMICOLON, KEY_APOSTROPHE, KEY_GRAVE}),
     " ,./;'`"},
    {"KeypadWithNumLock", K_NUMLOCK, Taps({KEY_KP1, KEY_KP0, KEY_KPPLUS, KEY_KPDOT}), "10+."},
    {"KeypadWithoutNumLock", 0, Taps({KEY_KP1, KEY_KP0}), ""},
    {"ControlCharactersAreNoText", 0, Taps({KEY_ESC, KEY_TAB, KEY_BACKSPACE}), ""},
    {"AltHasNoMap", 0, With(KEY_LEFTALT, {KEY_A}), ""},
};
INSTANTIATE_TEST_SUITE_P(Console, BuiltInMaps, ::testing::ValuesIn(built_in_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// A console layout with an entry of every kind the layer handles.
enum : int {
    K_DEAD_CIRCUMFLEX = KEY_F1,  /* KT_DEAD 2 */
    K_COMPOSE = KEY_F2,          /* KT_SPEC 14 */
    K_SURROGATE = KEY_F3,        /* U+D800 */
    K_EURO = KEY_F4,             /* U+20AC */
    K_CAPS_TOGGLE = KEY_F5,      /* KT_SPEC 7 */
    K_NUM_TOGGLE = KEY_F6,       /* KT_SPEC 8 */
    K_ALTGR_LOCK = KEY_F7,       /* KT_LOCK 1 */
    K_STICKY_SHIFT = KEY_F8,     /* KT_SLOCK 0 */
    K_LOCK_BIT8 = KEY_F9,        /* KT_LOCK 8 */
    K_DEAD2_TILDE = KEY_F10,     /* KT_DEAD2 '~' */
    K_ENTER = KEY_ENTER,         /* KT_SPEC 1 */
    K_CTRL_LOCK = KEY_F11,       /* KT_LOCK 2: a combination without a map */
    K_STICKY_BIT8 = KEY_F12,     /* KT_SLOCK 8 */
    K_CAPS_SHIFT = KEY_CAPSLOCK, /* KT_SHIFT 8 */
    K_CAPS_ON = KEY_SCROLLLOCK,  /* KT_SPEC 13 */
};

// A map's number is the sum of the modifier bits in force: Shift 1, AltGr 2, Ctrl 4, Alt 8. Map 4
// stays unfilled for the K_CTRL_LOCK case. Entries from 0xF000 up hold a type and a value, so
// 0xF402 is type 4 (KT_DEAD) with value 2; lower ones such as 0x20AC are Unicode code points.
void FillLayout(hux_test::FakeConsole &console)
{
    /* Plain, shift, AltGr (through the lock) and Alt maps. */
    for (int table : {0, 1, 2, 8}) {
        // The special keys are repeated in each map because a stroke is looked up in the map in
        // force: after one tap of K_ALTGR_LOCK that is map 2, and the tap that unlocks must find
        // its entry there.
        std::array<uint16_t, 256> &map = console.Map(table);
        map[KEY_LEFTSHIFT] = 0xF700;
        map[KEY_LEFTALT] = 0xF703;
        map[K_DEAD_CIRCUMFLEX] = 0xF402;
        map[K_COMPOSE] = 0xF20E;
        map[K_SURROGATE] = 0xD800;
        map[K_EURO] = 0x20AC;
        map[K_CAPS_TOGGLE] = 0xF207;
        map[K_NUM_TOGGLE] = 0xF208;
        map[K_ALTGR_LOCK] = 0xFA01;
        map[K_STICKY_SHIFT] = 0xFC00;
        map[K_LOCK_BIT8] = 0xFA08;
        map[K_DEAD2_TILDE] = 0xFD7E;
        map[K_ENTER] = 0xF201;
        map[K_CTRL_LOCK] = 0xFA02;
        map[K_STICKY_BIT8] = 0xFC08;
        map[K_CAPS_SHIFT] = 0xF708;
        map[K_CAPS_ON] = 0xF20D;
        map[KEY_KP1] = 0xF301;
        map[KEY_SPACE] = 0xF020;
        map[KEY_APOSTROPHE] = table == 1 ? 0xF022 : 0xF027;
    }
    const struct {
        int code;
        uint16_t plain, shifted;
    } letters[] = {{KEY_A, 'a', 'A'}, {KEY_E, 'e', 'E'}, {KEY_N, 'n', 'N'}, {KEY_Q, 'q', 'Q'}};
    for (const auto &l : letters) {
        console.Map(0)[l.code] = 0xFB00 | l.plain;
        console.Map(1)[l.code] = 0xFB00 | l.shifted;
    }
    console.Map(2)[KEY_A] = 0x00E6; /* æ */
    /* Alt: decimal digits on the keypad, two hexadecimal ones on letters. */
    const int keypad[] = {KEY_KP0, KEY_KP1, KEY_KP2, KEY_KP3, KEY_KP4, KEY_KP5, KEY_KP6, KEY_KP7, KEY_KP8, KEY_KP9};
    // Has to follow the first loop, which gave KEY_KP1 its ordinary keypad entry in map 8 too.
    // With Alt held, 6 then 5 build 6 * 10 + 5 = 65, which types "A".
    for (int digit = 0; digit < 10; ++digit) {
        console.Map(8)[keypad[digit]] = (uint16_t)(0xF900 + digit);
    }
    // Values from 10 up are hexadecimal digits, so Q then E build 4 * 16 + 1 = 65, again "A".
    console.Map(8)[KEY_Q] = 0xF90A + 4;
    console.Map(8)[KEY_E] = 0xF90A + 1;
}

class ConsoleMaps : public ConsoleKeysTest { };

TEST_P(ConsoleMaps, Type)
{
    FillLayout(kernel.AddConsole());
    Start();
    // Without this check a failed console start could go unnoticed, as the built-in maps pass the
    // plain letter case as well.
    ASSERT_NE(kbd->fd, -1);
    Check();
}

// A second dead circumflex folds into the pending one, and one without a match for the next letter
// is typed before it. The run of nines exceeds the last code point, U+10FFFF, and types nothing;
// the next number starts from zero, 97 being "a". K_CTRL_LOCK is pressed without a release so that
// the first KEY_A meets the absent map 4: it types nothing, the locks are dropped, and the second
// types "a". K_CAPS_ON sets the flag instead of flipping it, so two taps leave it on.
const KeyCase console_cases[] = {
    {"Letter", 0, Tap(KEY_A), "a"},
    {"UnicodeEntry", 0, Tap(K_EURO), "\xE2\x82\xAC"},
    {"SurrogateEntry", 0, Tap(K_SURROGATE), ""},
    {"DeadKeyAndLetter", 0, Taps({K_DEAD_CIRCUMFLEX, KEY_E}), "\xC3\xAA"},
    {"DeadKeyAndSpace", 0, Taps({K_DEAD_CIRCUMFLEX, KEY_SPACE}), "^"},
    {"DeadKeyAndOther", 0, Taps({K_DEAD_CIRCUMFLEX, KEY_Q}), "^q"},
    {"DeadKeyTwice", 0, Taps({K_DEAD_CIRCUMFLEX, K_DEAD_CIRCUMFLEX, KEY_A}), "\xC3\xA2"},
    {"DeadKeyShiftedLetter", 0, Join({Tap(K_DEAD_CIRCUMFLEX), With(KEY_LEFTSHIFT, {KEY_E})}), "\xC3\x8A"},
    {"Dead2", 0, Taps({K_DEAD2_TILDE, KEY_N}), "\xC3\xB1"},
    {"EnterTypesThePendingDeadKey", 0, Taps({K_DEAD_CIRCUMFLEX, K_ENTER, KEY_E}), "^e"},
    {"Compose", 0, Taps({K_COMPOSE, KEY_APOSTROPHE, KEY_E}), "\xC3\xA9"},
    {"AltKeypadNumber", 0, With(KEY_LEFTALT, {KEY_KP6, KEY_KP5}), "A"},
    {"AltKeypadBeyondUnicode", 0,
     Join({With(KEY_LEFTALT,
                {KEY_KP9, KEY_KP9, KEY_KP9, KEY_KP9, KEY_KP9, KEY_KP9, KEY_KP9, KEY_KP9, KEY_KP9, KEY_KP9, KEY_KP9,
                 KEY_KP9}),
           With(KEY_LEFTALT, {KEY_KP9, KEY_KP7})}),
     "a"},
    {"AltHexDigits", 0, With(KEY_LEFTALT, {KEY_Q, KEY_E}), "A"},
    {"AltGrLock", 0, Join({Tap(K_ALTGR_LOCK), Tap(KEY_A), Tap(K_ALTGR_LOCK), Tap(KEY_A)}),
     "\xC3\xA6"
     "a"},
    {"LockBit8ChangesNothing", 0, Taps({K_LOCK_BIT8, KEY_A}), "a"},
    {"LockWithoutMapStartsAgain", 0, Join({{{K_CTRL_LOCK, 1}}, Taps({KEY_A, KEY_A})}), "a"},
    {"StickyShiftLastsOneKey", 0, Taps({K_STICKY_SHIFT, KEY_A, KEY_A}), "Aa"},
    {"StickyBit8ChangesNothing", 0, Taps({K_STICKY_BIT8, KEY_A}), "a"},
    {"CapsToggle", 0, Join({Tap(K_CAPS_TOGGLE), Tap(KEY_A), {{K_CAPS_TOGGLE, 1}, {K_CAPS_TOGGLE, 2}}}), "A"},
    {"CapsToggleRepeatIgnored", 0, Join({{{K_CAPS_TOGGLE, 1}, {K_CAPS_TOGGLE, 2}, {K_CAPS_TOGGLE, 0}}, Tap(KEY_A)}),
     "A"},
    {"CapsOn", 0, Taps({K_CAPS_ON, K_CAPS_ON, KEY_A}), "A"},
    {"CapsShiftClearsCapsLock", K_CAPSLOCK, Join({With(K_CAPS_SHIFT, {KEY_A}), Tap(KEY_A)}), "Aa"},
    {"NumToggle", 0, Join({Tap(KEY_KP1), Tap(K_NUM_TOGGLE), Tap(KEY_KP1)}), "1"},
};
INSTANTIATE_TEST_SUITE_P(Console, ConsoleMaps, ::testing::ValuesIn(console_cases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
