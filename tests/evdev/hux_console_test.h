// What the console keyboard tests share: the event subsystem and a scripted
// kernel (with a virtual console when a test adds one), a keyboard state,
// and typing through it.
#pragma once

#include <linux/input.h>

#include <string>
#include <utility>
#include <vector>

#include "../events/hux_events_test.h"
#include "core/linux/HUX_evdev_kbd.h"
#include "hux_fake_kernel.h"

namespace hux_test {

// A key code and its record value (0 release, 1 press, 2 auto-repeat).
using Stroke = std::pair<int, int>;

inline std::vector<Stroke> Tap(int code)
{
    return {{code, 1}, {code, 0}};
}
inline std::vector<Stroke> Taps(std::vector<int> codes)
{
    std::vector<Stroke> strokes;
    for (int code : codes) {
        for (const Stroke &s : Tap(code)) strokes.push_back(s);
    }
    return strokes;
}
// Taps of each code while the modifier is held.
inline std::vector<Stroke> With(int modifier, std::vector<int> codes)
{
    std::vector<Stroke> strokes = {{modifier, 1}};
    for (const Stroke &s : Taps(codes)) strokes.push_back(s);
    strokes.push_back({modifier, 0});
    return strokes;
}
inline std::vector<Stroke> Join(std::initializer_list<std::vector<Stroke>> parts)
{
    std::vector<Stroke> all;
    for (const auto &p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

class ConsoleTest : public EventsTest {
protected:
    void SetUp() override
    {
        EventsTest::SetUp();
        HUX_EventState(HUX_TEXTINPUT, HUX_ENABLE);
    }
    void TearDown() override
    {
        HUX_EVDEV_kbd_quit(kbd);
        kbd = nullptr;
        EventsTest::TearDown();
        EXPECT_EQ(kernel.open_fds(), 0) << "the console was left open";
    }
    void Start()
    {
        kbd = HUX_EVDEV_kbd_init();
        ASSERT_TRUE(kbd);
        TakeAll();
    }
    // The text the strokes type, all of it.
    std::string Type(const std::vector<Stroke> &strokes)
    {
        for (const Stroke &s : strokes) HUX_EVDEV_kbd_keycode(kbd, (unsigned)s.first, s.second);
        std::string text;
        for (const HUX_Event &e : TakeAll()) {
            if (e.type == HUX_TEXTINPUT) text += e.textinput.text;
        }
        return text;
    }

    FakeKernel kernel;
    HUX_EVDEV_ConsoleKeyboard *kbd = nullptr;
};

}  // namespace hux_test
