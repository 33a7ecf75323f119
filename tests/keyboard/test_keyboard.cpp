// Keyboard state: keys and their sources, modifiers, the keymap, focus, and
// the key, text and composition events.
#include <cstring>
#include <string>

#include "HUX_internal.h"
#include "hux_alloc_check.h"
#include "hux_input_test.h"

namespace {

using hux_test::Error;
using hux_test::InputTest;
using hux_test::Queued;
using hux_test::TakeAll;
using hux_test::TakeEvents;
using hux_test::Types;

// Feeds keys, text and compositions into the keyboard layer and checks that its key state,
// modifier bits, focus and queued events agree. A test sends input, then drains the queue through
// TakeAll or TakeEvents, often by way of the helpers below, and compares the result with a full
// expected list, so that a missing, extra or misplaced event fails. Draining removes events, so
// those caused by setup, such as a focus change, are taken out before the part under test. The
// constants are scancodes, used both as arguments and as indexes into the key state.
constexpr HUX_Scancode A = 4, B = 5, ONE = 30, CAPS = 57, SCROLL = 71, NUMLOCK = 83, LCTRL = 224, LSHIFT = 225,
                       LALT = 226, LGUI = 227, RCTRL = 228, RSHIFT = 229, RALT = 230, RGUI = 231, MODE = 257;

// The parts of a key event that most tests compare. Modifier bits and window ids are left out and
// checked separately where they matter.
struct Key {
    uint32_t type;
    HUX_Scancode scancode;
    HUX_Keycode keycode;
    uint8_t repeat;
    bool operator==(const Key &o) const
    {
        return type == o.type && scancode == o.scancode && keycode == o.keycode && repeat == o.repeat;
    }
};

std::ostream &operator<<(std::ostream &os, const Key &k)
{
    // The type prints in hex and the stream goes back to decimal for the codes. repeat is widened
    // because a uint8_t would print as a character.
    return os << "{" << std::hex << k.type << std::dec << ", " << k.scancode << ", " << k.keycode << ", "
              << (int)k.repeat << "}";
}

std::vector<Key> TakeKeys()
{
    std::vector<Key> keys;
    for (const HUX_Event &e : TakeAll()) {
        // Any other event kind would be read through the wrong member of the union below. EXPECT
        // is used because gtest's ASSERT macros cannot return from a function that has a result.
        EXPECT_TRUE(e.type == HUX_KEYDOWN || e.type == HUX_KEYUP) << std::hex << e.type;
        keys.push_back({e.type, e.keyboard.keysym.scancode, e.keyboard.keysym.keycode, e.keyboard.repeat});
    }
    return keys;
}

std::vector<std::string> TakeTexts()
{
    std::vector<std::string> texts;
    // Each text is copied into a string, so it outlives the event it came in.
    for (const HUX_Event &e : TakeEvents(HUX_TEXTINPUT)) texts.push_back(e.textinput.text);
    return texts;
}

const uint8_t *State()
{
    // The key count is optional; null leaves it out.
    return HUX_GetKeyboardState(nullptr);
}

class KeyboardTest : public InputTest { };

TEST_F(KeyboardTest, PressesRepeatsAndReleases)
{
    EXPECT_EQ(HUX_SendKeyboardKey(HUX_PRESSED, A), 1);
    // A press of a key that is already down is accepted as a repeat, which is why the second event
    // below has repeat 1.
    EXPECT_EQ(HUX_SendKeyboardKey(HUX_PRESSED, A), 1);
    EXPECT_EQ(HUX_SendKeyboardKeyAutoRelease(A), 0) << "held by the hardware: only the source is added";
    EXPECT_EQ(State()[A], HUX_PRESSED);
    EXPECT_EQ(HUX_SendKeyboardKey(HUX_RELEASED, A), 1);
    EXPECT_EQ(HUX_SendKeyboardKey(HUX_RELEASED, A), 0) << "not pressed";
    HUX_PumpEvents();
    EXPECT_EQ(TakeKeys(),
              (std::vector<Key>{{HUX_KEYDOWN, A, 'a', 0}, {HUX_KEYDOWN, A, 'a', 1}, {HUX_KEYUP, A, 'a', 0}}))
        << "the release cleared both sources: the pump releases nothing";

    EXPECT_EQ(HUX_SendKeyboardKeyAndKeycode(HUX_PRESSED, B, 'q'), 1);
    // Keycode 0 means none was given, so the release falls back to the keymap and reports 'b',
    // although the press reported 'q'.
    EXPECT_EQ(HUX_SendKeyboardKeyAndKeycode(HUX_RELEASED, B, 0), 1);
    EXPECT_EQ(TakeKeys(), (std::vector<Key>{{HUX_KEYDOWN, B, 'q', 0}, {HUX_KEYUP, B, 'b', 0}}));

    int numkeys = 0;
    const uint8_t *state = HUX_GetKeyboardState(&numkeys);
    EXPECT_EQ(numkeys, 512);
    // Valid scancodes are 1 to 511: 0 is refused, 512 is one past the end and -3 would index
    // before the array.
    for (HUX_Scancode bad : {0, 512, -3}) {
        EXPECT_EQ(HUX_SendKeyboardKey(HUX_PRESSED, bad), 0) << bad;
    }
    EXPECT_EQ(HUX_SendKeyboardKey(2, A), 0) << "neither pressed nor released";
    EXPECT_EQ(state[0], HUX_RELEASED);
    EXPECT_EQ(state[A], HUX_RELEASED);
    EXPECT_TRUE(TakeAll().empty());
}

TEST_F(KeyboardTest, AutoReleasedKeysGoUpAtTheNextPump)
{
    EXPECT_EQ(HUX_SendKeyboardKeyAutoRelease(A), 1);
    EXPECT_FALSE(HUX_HardwareKeyboardKeyPressed());
    EXPECT_EQ(HUX_SendKeyboardKey(HUX_PRESSED, B), 1);
    EXPECT_EQ(HUX_SendKeyboardKeyAutoRelease(B), 0);
    EXPECT_TRUE(HUX_HardwareKeyboardKeyPressed());
    // The pump takes the auto-release source from both keys. A has no other source and goes up; B
    // is still held by the hardware.
    HUX_PumpEvents();
    EXPECT_EQ(TakeKeys(),
              (std::vector<Key>{{HUX_KEYDOWN, A, 'a', 0}, {HUX_KEYDOWN, B, 'b', 0}, {HUX_KEYUP, A, 'a', 0}}))
        << "a key the hardware holds too stays down";
    EXPECT_EQ(State()[B], HUX_PRESSED);
}

TEST_F(KeyboardTest, ModifierBits)
{
    // The rows run in order on one keyboard, so each expected value builds on the rows above.
    // Shift bits follow the held key, while lock bits flip on a press and ignore the release: caps
    // goes on, off, then on again through the repeat.
    struct Step {
        uint8_t state;
        HUX_Scancode scancode;
        HUX_Keymod after;
    } steps[] = {
        {HUX_PRESSED, LSHIFT, HUX_KMOD_LSHIFT},
        {HUX_RELEASED, RSHIFT, HUX_KMOD_LSHIFT},  // not pressed: nothing changes
        {HUX_PRESSED, RSHIFT, HUX_KMOD_SHIFT},
        {HUX_RELEASED, LSHIFT, HUX_KMOD_RSHIFT},
        {HUX_RELEASED, RSHIFT, 0},
        {HUX_PRESSED, CAPS, HUX_KMOD_CAPS},
        {HUX_RELEASED, CAPS, HUX_KMOD_CAPS},
        {HUX_PRESSED, CAPS, 0},
        {HUX_PRESSED, CAPS, HUX_KMOD_CAPS},  // a repeat toggles again
        {HUX_RELEASED, CAPS, HUX_KMOD_CAPS},
        {HUX_PRESSED, NUMLOCK, HUX_KMOD_CAPS | HUX_KMOD_NUM},
        {HUX_PRESSED, SCROLL, HUX_KMOD_CAPS | HUX_KMOD_NUM | HUX_KMOD_SCROLL},
        {HUX_RELEASED, NUMLOCK, HUX_KMOD_CAPS | HUX_KMOD_NUM | HUX_KMOD_SCROLL},
    };
    for (const Step &s : steps) {
        HUX_SendKeyboardKey(s.state, s.scancode);
        EXPECT_EQ(HUX_GetModState(), s.after) << (int)s.state << " " << s.scancode;
    }
    const std::vector<HUX_Event> events = TakeAll();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().keyboard.keysym.mod, HUX_KMOD_CAPS | HUX_KMOD_NUM | HUX_KMOD_SCROLL)
        << "events carry the state after the key";

    // Each of these is pressed and released alone and must set exactly its own bit. The last row
    // is a plain key, which sets none.
    const struct {
        HUX_Scancode scancode;
        HUX_Keymod bit;
    } modifiers[] = {
        {LCTRL, HUX_KMOD_LCTRL}, {LSHIFT, HUX_KMOD_LSHIFT},
        {LALT, HUX_KMOD_LALT},   {LGUI, HUX_KMOD_LGUI},
        {RCTRL, HUX_KMOD_RCTRL}, {RSHIFT, HUX_KMOD_RSHIFT},
        {RALT, HUX_KMOD_RALT},   {RGUI, HUX_KMOD_RGUI},
        {MODE, HUX_KMOD_MODE},   {A, 0},
    };
    // The steps above leave three lock bits on, and the loop compares the whole modifier state, so
    // it has to start from 0.
    HUX_SetModState(0);
    for (const auto &m : modifiers) {
        HUX_SendKeyboardKey(HUX_PRESSED, m.scancode);
        EXPECT_EQ(HUX_GetModState(), m.bit) << m.scancode;
        HUX_SendKeyboardKey(HUX_RELEASED, m.scancode);
        EXPECT_EQ(HUX_GetModState(), 0) << m.scancode;
    }

    // Modifiers follow the keycode, not the scancode.
    HUX_SendKeyboardKeyAndKeycode(HUX_PRESSED, A, HUX_SCANCODE_TO_KEYCODE(LCTRL));
    EXPECT_EQ(HUX_GetModState(), HUX_KMOD_LCTRL);
    HUX_SendKeyboardKey(HUX_RELEASED, A);
    EXPECT_EQ(HUX_GetModState(), HUX_KMOD_LCTRL) << "released as 'a'";

    // Setting the state outright also drops the control bit left over from above.
    HUX_SetModState(HUX_KMOD_NUM | HUX_KMOD_LALT);
    // Nothing is flipped here, despite the name: true sets the given bits and false clears them.
    // NUM is already on and stays on; in the next call SCROLL is already off and stays off.
    HUX_ToggleModState(HUX_KMOD_CAPS | HUX_KMOD_NUM, HUX_TRUE);
    EXPECT_EQ(HUX_GetModState(), HUX_KMOD_CAPS | HUX_KMOD_NUM | HUX_KMOD_LALT);
    HUX_ToggleModState(HUX_KMOD_NUM | HUX_KMOD_SCROLL, HUX_FALSE);
    EXPECT_EQ(HUX_GetModState(), HUX_KMOD_CAPS | HUX_KMOD_LALT);
    TakeAll();
}

TEST_F(KeyboardTest, DisabledKeyEventsStillChangeTheState)
{
    HUX_EventState(HUX_KEYDOWN, HUX_DISABLE);
    // The result tells whether an event was queued, not whether the key state changed.
    EXPECT_EQ(HUX_SendKeyboardKey(HUX_PRESSED, LSHIFT), 0);
    EXPECT_EQ(State()[LSHIFT], HUX_PRESSED);
    EXPECT_EQ(HUX_GetModState(), HUX_KMOD_LSHIFT);
    // Only the press event is disabled, so the release is queued as usual.
    EXPECT_EQ(HUX_SendKeyboardKey(HUX_RELEASED, LSHIFT), 1);
    EXPECT_EQ(TakeKeys(), (std::vector<Key>{{HUX_KEYUP, LSHIFT, HUX_SCANCODE_TO_KEYCODE(LSHIFT), 0}}));
}

TEST_F(KeyboardTest, ResetReleasesEveryKeyInScancodeOrder)
{
    // Pressed in the order 225, 30, 4 and expected back as 4, 30, 225, which shows that the reset
    // goes by scancode and not by time of press.
    for (HUX_Scancode s : {LSHIFT, ONE, A}) HUX_SendKeyboardKey(HUX_PRESSED, s);
    TakeAll();
    HUX_ResetKeyboard();
    EXPECT_EQ(TakeKeys(),
              (std::vector<Key>{{HUX_KEYUP, A, 'a', 0},
                                {HUX_KEYUP, ONE, '1', 0},
                                {HUX_KEYUP, LSHIFT, HUX_SCANCODE_TO_KEYCODE(LSHIFT), 0}}));
    EXPECT_EQ(HUX_GetModState(), 0);
}

TEST_F(KeyboardTest, Keymaps)
{
    HUX_Keycode keys[HUX_NUM_SCANCODES];
    for (HUX_Keycode &k : keys) k = 'x';
    HUX_SetKeymap(0, keys, HUX_NUM_SCANCODES, HUX_TRUE);
    EXPECT_EQ(Types(TakeAll()), std::vector<uint32_t>{HUX_KEYMAPCHANGED});
    // Scancodes 30 to 38 are '1' to '9' in sequence. '0' comes after '9' at 39 and breaks the
    // formula, so it is checked by itself.
    for (HUX_Scancode s = 30; s <= 38; ++s) EXPECT_EQ(HUX_GetKeyFromScancode(s), '1' + (s - 30));
    EXPECT_EQ(HUX_GetKeyFromScancode(39), '0') << "the number row keeps its digits";
    EXPECT_EQ(HUX_GetKeyFromScancode(A), 'x');
    // The lookup returns the lowest scancode with this keycode. All entries outside the number row
    // hold 'x', so the 0 is a real match here, while for the unknown 0x7777 further down it means
    // not found.
    EXPECT_EQ(HUX_GetScancodeFromKey('x'), 0) << "scancode 0 takes a keycode too";
    EXPECT_EQ(HUX_GetScancodeFromKey('1'), 30);

    HUX_SetKeymap(0, keys, HUX_NUM_SCANCODES, HUX_TRUE);
    EXPECT_EQ(Queued(), 0) << "no change, no event";

    HUX_Keycode z = 'z';
    // 500 + 13 = 513 is one entry more than the 512 there are. The next two calls try a negative
    // start and a null table; each must be refused as a whole.
    HUX_SetKeymap(500, keys, 13, HUX_TRUE);
    HUX_SetKeymap(-1, &z, 1, HUX_TRUE);
    HUX_SetKeymap(A, nullptr, 1, HUX_TRUE);
    EXPECT_EQ(Queued(), 0) << "out of range";
    HUX_SetKeymap(A, &z, 1, HUX_FALSE);
    EXPECT_EQ(HUX_GetKeyFromScancode(A), 'z');
    EXPECT_EQ(HUX_GetKeyFromScancode(B), 'x') << "only the range changes";
    EXPECT_EQ(Queued(), 0) << "asked for no event";

    // A key sent without a keycode takes it from the current keymap, so the change shows in events
    // too.
    EXPECT_EQ(HUX_SendKeyboardKey(HUX_PRESSED, A), 1);
    EXPECT_EQ(TakeAll()[0].keyboard.keysym.keycode, 'z');

    // Starting the keyboard again replaces the changed keymap, so 'a' is back at its place.
    ASSERT_EQ(HUX_KeyboardInit(), 0);
    EXPECT_EQ(HUX_GetKeyFromScancode(A), 'a');
    EXPECT_EQ(HUX_GetScancodeFromKey('a'), A);
    EXPECT_EQ(HUX_GetScancodeFromKey(0x7777), 0);
    EXPECT_EQ(Queued(), 0) << "the start installs the built-in keymap quietly";

    // 0 is also the keycode of an unmapped key, so the error text is what tells a bad scancode
    // apart.
    EXPECT_EQ(HUX_GetKeyFromScancode(512), 0);
    EXPECT_EQ(Error(), "Parameter 'scancode' is invalid");
}

TEST_F(KeyboardTest, TextArrivesInWholeCharacters)
{
    HUX_EventState(HUX_TEXTINPUT, HUX_ENABLE);
    HUX_SetKeyboardFocus(window(1));
    // Drops the focus event, so that only text is left to count.
    TakeAll();

    // An event holds at most 31 bytes of text and the terminator, so 70 bytes arrive as 31 + 31 +
    // 8.
    const std::string ascii(70, 'a');
    EXPECT_EQ(HUX_SendKeyboardText(ascii.c_str()), 1);
    const std::vector<HUX_Event> events = TakeEvents(HUX_TEXTINPUT);
    ASSERT_EQ(events.size(), 3u);
    std::vector<size_t> lengths;
    for (const HUX_Event &e : events) {
        lengths.push_back(std::strlen(e.textinput.text));
        EXPECT_EQ(e.textinput.windowid, window(1)->id);
    }
    EXPECT_EQ(lengths, (std::vector<size_t>{31, 31, 8}));

    std::string emoji;
    // Each character takes 4 bytes. Seven fit into 31 bytes, 7 * 4 = 28, and an eighth would be
    // split, so the other three go into a second event of 12 bytes.
    for (int i = 0; i < 10; ++i) emoji += "\xF0\x9F\x98\x80";
    EXPECT_EQ(HUX_SendKeyboardText(emoji.c_str()), 1);
    const std::vector<std::string> pieces = TakeTexts();
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].size(), 28u);
    EXPECT_EQ(pieces[1].size(), 12u);
    EXPECT_EQ(pieces[0] + pieces[1], emoji);

    // Text that is empty or begins with a control character, 127 included, is dropped whole. The
    // literal after \x7F is separate because 'a' and 'b' are hex digits and would otherwise join
    // the escape.
    for (const char *dropped : {"\tab", "",
                                "\x7F"
                                "ab",
                                "\x1B"}) {
        EXPECT_EQ(HUX_SendKeyboardText(dropped), 0) << dropped;
    }
    EXPECT_EQ(HUX_SendKeyboardText(nullptr), 0);
    // Only the first character decides: a tab further in is passed on.
    EXPECT_EQ(HUX_SendKeyboardText("a\tb"), 1);
    EXPECT_EQ(TakeTexts(), std::vector<std::string>{"a\tb"});

    // A cut lead byte at the end ends the text.
    EXPECT_EQ(HUX_SendKeyboardText("ab\xC3"), 1);
    EXPECT_EQ(TakeTexts(), std::vector<std::string>{"ab"});

    HUX_EventState(HUX_TEXTINPUT, HUX_DISABLE);
    EXPECT_EQ(HUX_SendKeyboardText("ab"), 0);
    EXPECT_EQ(Queued(), 0);
}

TEST_F(KeyboardTest, Compositions)
{
    EXPECT_EQ(HUX_SendEditingText("ab", 1, 0), 0) << "composition events start disabled";
    HUX_EventState(HUX_TEXTEDITING, HUX_ENABLE);
    HUX_SetKeyboardFocus(window(0));
    TakeAll();

    const std::string forty(40, 'c');
    std::string cut = "a";
    for (int i = 0; i < 10; ++i) cut += "\xF0\x9F\x98\x80";  // 41 bytes, cut after 29
    // A composition is cut to one event, not spread over several as typed text is. 40 ASCII bytes
    // become 31. The mixed text keeps 'a' and seven characters, 1 + 7 * 4 = 29, because an eighth
    // would need 33.
    EXPECT_EQ(HUX_SendEditingText(forty.c_str(), 3, 2), 1);
    EXPECT_EQ(HUX_SendEditingText(cut.c_str(), 0, 0), 1);
    EXPECT_EQ(HUX_SendEditingText(nullptr, 0, 0), 1) << "no text is an empty composition";
    std::vector<HUX_Event> events = TakeEvents(HUX_TEXTEDITING);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(std::string(events[0].textediting.text), forty.substr(0, 31));
    EXPECT_EQ(events[0].textediting.start, 3);
    EXPECT_EQ(events[0].textediting.length, 2);
    EXPECT_EQ(events[0].textediting.windowid, window(0)->id);
    EXPECT_EQ(std::string(events[1].textediting.text), cut.substr(0, 29));
    EXPECT_STREQ(events[2].textediting.text, "");

    HUX_SetHint(HUX_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
    EXPECT_EQ(HUX_SendEditingText(forty.c_str(), 5, 1), 1);
    // 31 bytes is the longest text that still fits the short event, so this checks the boundary.
    EXPECT_EQ(HUX_SendEditingText(forty.substr(0, 31).c_str(), 0, 0), 1) << "short texts keep the short kind";
    // TakeEvents removes only the kind asked for, so the extended event is still queued for the
    // next call.
    EXPECT_EQ(TakeEvents(HUX_TEXTEDITING).size(), 1u);
    events = TakeEvents(HUX_TEXTEDITING_EXT);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(std::string(events[0].texteditingext.text), forty);
    EXPECT_EQ(events[0].texteditingext.start, 5);
    // The extended event points to an allocated copy, and whoever takes the event must free it.
    HUX_free(events[0].texteditingext.text);

    // A refused long composition frees its copy (the run's block count checks it).
    HUX_SetEventFilter([](void *, HUX_Event *) { return 0; }, nullptr);
    // The filter returns 0 and so refuses the event; nobody will receive the text, and the sender
    // has to free it.
    EXPECT_EQ(HUX_SendEditingText(forty.c_str(), 0, 0), 0);
    HUX_SetEventFilter(nullptr, nullptr);
}

// At namespace scope because the device hooks are plain function pointers: a lambda converts to
// one only if it captures nothing. The test resets both counters before use.
int text_starts = 0, text_stops = 0;

TEST_F(KeyboardTest, FocusMovesWithWindowEventsAndTextInput)
{
    text_starts = text_stops = 0;
    video.device()->StartTextInput = [](HUX_VideoDevice *) { ++text_starts; };
    video.device()->StopTextInput = [](HUX_VideoDevice *) { ++text_stops; };
    HUX_Window *a = window(0), *b = window(1);

    HUX_SetKeyboardFocus(a);
    EXPECT_EQ(HUX_GetKeyboardFocus(), a);
    EXPECT_EQ(text_starts, 0) << "text input is off";
    HUX_EventState(HUX_TEXTINPUT, HUX_ENABLE);

    HUX_SendKeyboardKey(HUX_PRESSED, A);
    // A is still held while the focus moves from one window to the other. It is not released by
    // the move, and its release is later reported to b.
    HUX_SetKeyboardFocus(b);
    EXPECT_EQ(text_stops, 1);
    EXPECT_EQ(text_starts, 1);
    HUX_SendKeyboardKey(HUX_RELEASED, A);
    // Giving the focus to its present holder queues no window event, as the list below shows, and
    // does not stop text input first.
    HUX_SetKeyboardFocus(b);
    EXPECT_EQ(text_starts, 2) << "the same window starts text input again";
    EXPECT_EQ(text_stops, 1);

    std::vector<std::pair<uint32_t, uint32_t>> seen;  // (type or window event id, window id)
    for (const HUX_Event &e : TakeAll()) {
        if (e.type == HUX_WINDOWEVENT) seen.push_back({e.window.event, e.window.windowid});
        else seen.push_back({e.type, e.keyboard.windowid});
    }
    EXPECT_EQ(seen,
              (std::vector<std::pair<uint32_t, uint32_t>>{{HUX_WINDOWEVENT_FOCUS_GAINED, a->id},
                                                          {HUX_KEYDOWN, a->id},
                                                          {HUX_WINDOWEVENT_FOCUS_LOST, a->id},
                                                          {HUX_WINDOWEVENT_FOCUS_GAINED, b->id},
                                                          {HUX_KEYUP, b->id}}));
    EXPECT_EQ(a->flags & HUX_WINDOW_INPUT_FOCUS, 0u);
    EXPECT_NE(b->flags & HUX_WINDOW_INPUT_FOCUS, 0u);

    HUX_SendKeyboardKey(HUX_PRESSED, B);
    // Here no window takes over, so held keys go up. This happens before the focus is cleared: key
    // down, key up, then focus lost, all for b.
    HUX_SetKeyboardFocus(nullptr);
    EXPECT_EQ(HUX_GetKeyboardFocus(), nullptr);
    EXPECT_EQ(State()[B], HUX_RELEASED) << "losing focus releases the keys";
    EXPECT_EQ(text_stops, 2);
    const std::vector<HUX_Event> events = TakeAll();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1].type, (uint32_t)HUX_KEYUP);
    EXPECT_EQ(events[1].keyboard.windowid, b->id) << "released while the window still had focus";
    EXPECT_EQ(events[2].window.event, HUX_WINDOWEVENT_FOCUS_LOST);

    // Without a focused window keys still work, and their events carry window id 0.
    HUX_SendKeyboardKey(HUX_PRESSED, B);
    EXPECT_EQ(TakeAll()[0].keyboard.windowid, 0u);
}

TEST_F(KeyboardTest, CharactersAsKeysOfAUSKeyboard)
{
    // shift tells whether left shift must wrap the key. 'Z' gives four events: shift down, 29
    // down, 29 up, shift up; 'a' gives only the middle two. Line feed and carriage return share
    // key 40.
    const struct {
        uint32_t ch;
        HUX_Scancode scancode;
        bool shift;
    } cases[] = {
        {'a', 4, false},   {'Z', 29, true},   {'1', 30, false}, {'0', 39, false}, {'!', 30, true},
        {'@', 31, true},   {')', 39, true},   {'-', 45, false}, {'_', 45, true},  {'/', 56, false},
        {'?', 56, true},   {'~', 53, true},   {'`', 53, true},  {' ', 44, false}, {'\n', 40, false},
        {'\r', 40, false}, {'\b', 42, false}, {127, 42, true},  {'"', 52, true},  {'|', 49, true},
    };
    for (const auto &c : cases) {
        // The result is 0 for characters with and without a key, so only the queued events show
        // what was typed.
        EXPECT_EQ(HUX_SendKeyboardUnicodeKey(c.ch), 0);
        std::vector<std::pair<uint32_t, HUX_Scancode>> keys;
        for (const Key &k : TakeKeys()) keys.push_back({k.type, k.scancode});
        std::vector<std::pair<uint32_t, HUX_Scancode>> expected;
        if (c.shift) expected.push_back({HUX_KEYDOWN, LSHIFT});
        expected.push_back({HUX_KEYDOWN, c.scancode});
        expected.push_back({HUX_KEYUP, c.scancode});
        if (c.shift) expected.push_back({HUX_KEYUP, LSHIFT});
        EXPECT_EQ(keys, expected) << c.ch;
    }
    // A tab, 0 and 31 are control characters without a key here, and 200 and 0x20AC lie beyond
    // ASCII. The cast on the tab is needed because the elements of the list must share one type.
    for (uint32_t none : {(uint32_t)'\t', 0u, 31u, 200u, 0x20ACu}) {
        EXPECT_EQ(HUX_SendKeyboardUnicodeKey(none), 0);
        EXPECT_TRUE(TakeAll().empty()) << none;
    }
}

}  // namespace
