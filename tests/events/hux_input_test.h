// A fixture for the input state: the event subsystem with keyboard, mouse and
// touch state brought up as the video start does, over a test video device
// whose windows outlive every test's input state.
#pragma once

#include <string>

#include "hux_events_test.h"

#include "events/HUX_keyboard_c.h"
#include "events/HUX_mouse_c.h"
#include "events/HUX_touch_c.h"

namespace hux_test {

class InputTest : public EventsTest {
protected:
    static constexpr int kWidth = 640, kHeight = 480;

    void SetUp() override
    {
        EventsTest::SetUp();
        for (int i = 0; i < 2; ++i) {
            video.window(i)->w = kWidth;
            video.window(i)->h = kHeight;
        }
        ASSERT_EQ(HUX_KeyboardInit(), 0);
        ASSERT_EQ(HUX_MouseInit(), 0);
        ASSERT_EQ(HUX_TouchInit(), 0);
    }
    void TearDown() override
    {
        // As the video stop does; the keyboard state outlives it, so clear it.
        HUX_SetKeyboardFocus(nullptr);
        HUX_TouchQuit();
        HUX_MouseQuit();
        HUX_KeyboardQuit();
        HUX_ResetKeyboard();
        HUX_SetModState(HUX_KMOD_NONE);
        EventsTest::TearDown();
    }

    HUX_Window *window(int i = 0) { return video.window(i); }

    TestVideoDevice video{2};
};

// The events of one type, taken out of the queue in order.
inline std::vector<HUX_Event> TakeEvents(uint32_t type)
{
    std::vector<HUX_Event> out;
    HUX_Event e;
    while (HUX_PeepEvents(&e, 1, HUX_GETEVENT, type, type) == 1) {
        out.push_back(e);
    }
    return out;
}

inline std::string Error()
{
    return HUX_GetError();
}

}  // namespace hux_test
