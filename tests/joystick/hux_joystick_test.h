// What the joystick tests share: a fixture that runs the joystick
// subsystem, virtual pads that record what the core asks of them, and the
// event helpers of the event tests.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "../events/hux_events_test.h"
#include "HUX_internal.h"
#include "HUX_scoped.h"
#include "joystick/HUX_sysjoystick.h"

namespace hux_test {

class JoystickTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(HUX_InitSubSystem(HUX_INIT_JOYSTICK), 0) << HUX_GetError(); }
    void TearDown() override { HUX_Quit(); }
};

// The values of the queued axis events, taking every event.
inline std::vector<int> AxisValues()
{
    std::vector<int> values;
    for (const HUX_Event &e : TakeAll()) {
        if (e.type == HUX_JOYAXISMOTION) values.push_back(e.joyaxis.value);
    }
    return values;
}

// A virtual device whose callbacks record what reaches them.
struct RecordingPad {
    std::vector<std::pair<int, int>> rumbles;
    std::vector<std::pair<int, int>> trigger_rumbles;
    std::vector<std::vector<int>> leds;
    std::vector<std::string> effects;
    std::vector<int> player_indices;
    int updates = 0;
    int result = 0;  // what the request callbacks answer
    std::function<void()> on_update;

    HUX_VirtualJoystickDesc Desc(int type = HUX_JOYSTICK_TYPE_GAMECONTROLLER, int naxes = 6, int nbuttons = 15,
                                 int nhats = 1)
    {
        HUX_VirtualJoystickDesc desc;
        HUX_zero(desc);
        desc.version = HUX_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = (uint16_t)type;
        desc.naxes = (uint16_t)naxes;
        desc.nbuttons = (uint16_t)nbuttons;
        desc.nhats = (uint16_t)nhats;
        desc.userdata = this;
        desc.Update = [](void *p) {
            Self(p)->updates++;
            if (Self(p)->on_update) Self(p)->on_update();
        };
        desc.SetPlayerIndex = [](void *p, int index) { Self(p)->player_indices.push_back(index); };
        desc.Rumble = [](void *p, uint16_t low, uint16_t high) {
            Self(p)->rumbles.push_back({low, high});
            return Self(p)->result;
        };
        desc.RumbleTriggers = [](void *p, uint16_t left, uint16_t right) {
            Self(p)->trigger_rumbles.push_back({left, right});
            return Self(p)->result;
        };
        desc.SetLED = [](void *p, uint8_t r, uint8_t g, uint8_t b) {
            Self(p)->leds.push_back({r, g, b});
            return Self(p)->result;
        };
        desc.SendEffect = [](void *p, const void *data, int size) {
            Self(p)->effects.emplace_back((const char *)data, (size_t)size);
            return Self(p)->result;
        };
        return desc;
    }

    // Attaches and opens the pad; the attach events are taken.
    HUX_Joystick *Open(const HUX_VirtualJoystickDesc &desc)
    {
        const int index = HUX_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << HUX_GetError();
        HUX_Joystick *joystick = HUX_JoystickOpen(index);
        EXPECT_NE(joystick, nullptr) << HUX_GetError();
        TakeAll();
        return joystick;
    }
    HUX_Joystick *Open() { return Open(Desc()); }

private:
    static RecordingPad *Self(void *p) { return (RecordingPad *)p; }
};

// Runs a report call with the joystick lock held, as drivers do.
template <typename F>
auto Locked(F f)
{
    const hux::JoystickLock lock;
    return f();
}

// Forgets what the joystick's axes have seen, as if no report had come yet.
inline void ForgetAxes(HUX_Joystick *joystick)
{
    for (int i = 0; i < joystick->naxes; ++i) {
        HUX_zero(joystick->axes[i]);
    }
}

// Puts a driver into the table for the lifetime of the object.
class ScopedJoystickDriver {
public:
    ScopedJoystickDriver(int slot, HUX_JoystickDriver *driver)
        : slot_(slot)
    {
        saved_ = HUX_joystick_drivers[slot];
        HUX_joystick_drivers[slot] = driver;
    }
    ~ScopedJoystickDriver() { HUX_joystick_drivers[slot_] = saved_; }

private:
    int slot_;
    HUX_JoystickDriver *saved_;
};

}  // namespace hux_test
