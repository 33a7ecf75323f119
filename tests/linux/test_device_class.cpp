// The device class of an evdev device from its capability bitmaps.
#include <gtest/gtest.h>

#include <initializer_list>

#include "HUX_internal.h"
#include "core/linux/HUX_evdev_capabilities.h"

#include <linux/input.h>

namespace {

// Builds the capability bitmaps of made-up evdev devices and checks which device class
// HUX_EVDEV_GuessDeviceClass gives them. Each row of the test chains setters on an empty Caps, so
// it names only the bits its device reports, and keeps the result beside the expected class. The
// loop at the end runs the guess over the rows, which share no state and can stand in any order.
struct Caps {
    uint64_t ev[1] = {};
    uint64_t abs[1] = {};
    uint64_t key[12] = {};
    uint64_t rel[1] = {};

    // Bit n sits in word n / 64 at position n % 64: BTN_TOUCH, 0x14a or 330, is bit 10 of word 5.
    // The range is not checked, so ev, abs and rel take bits below 64 and key takes bits below
    // 768.
    static void Set(uint64_t *words, int bit) { words[bit / 64] |= 1ull << (bit % 64); }
    // Adds to the bits already set and returns the same object, so that calls chain; the finished
    // temporary is copied into its Case.
    Caps &Ev(std::initializer_list<int> bits)
    {
        for (int b : bits) Set(ev, b);
        return *this;
    }
    Caps &Abs(std::initializer_list<int> bits)
    {
        for (int b : bits) Set(abs, b);
        return *this;
    }
    Caps &Key(std::initializer_list<int> bits)
    {
        for (int b : bits) Set(key, b);
        return *this;
    }
    Caps &Rel(std::initializer_list<int> bits)
    {
        for (int b : bits) Set(rel, b);
        return *this;
    }
    int Class() const { return HUX_EVDEV_GuessDeviceClass(ev, abs, key, rel); }
};

struct Case {
    const char *what;
    Caps caps;
    int expected;
};

TEST(DeviceClass, Guesses)
{
    // Expected values are masks: a pad that also has KEY_VOLUMEUP is joystick and keyboard at
    // once, and 0 means no class. The high-block rows probe single codes: 0x161 and 0x2BF count as
    // keyboard keys, 0x220 between them does not.
    const Case cases[] = {
        {"nothing", Caps(), 0},
        {"game pad", Caps().Ev({EV_KEY, EV_ABS}).Abs({ABS_X, ABS_Y, ABS_RX, ABS_RY}).Key({BTN_A}),
         HUX_UDEV_DEVICE_JOYSTICK},
        {"game pad with a key below 256",
         Caps().Ev({EV_KEY, EV_ABS}).Abs({ABS_X, ABS_Y, ABS_RX, ABS_RY}).Key({BTN_A, KEY_VOLUMEUP}),
         HUX_UDEV_DEVICE_JOYSTICK | HUX_UDEV_DEVICE_KEYBOARD},
        {"flight stick by its throttle", Caps().Ev({EV_ABS}).Abs({ABS_X, ABS_Y, ABS_THROTTLE}),
         HUX_UDEV_DEVICE_JOYSTICK},
        {"ABS_Z alone makes no joystick", Caps().Ev({EV_KEY, EV_ABS}).Abs({ABS_X, ABS_Y, ABS_Z}), 0},
        {"accelerometer", Caps().Ev({EV_ABS}).Abs({ABS_X, ABS_Y, ABS_Z, ABS_RX}), HUX_UDEV_DEVICE_ACCELEROMETER},
        {"gyroscope", Caps().Ev({EV_ABS}).Abs({ABS_RX, ABS_RY, ABS_RZ}), HUX_UDEV_DEVICE_ACCELEROMETER},
        {"three axes with keys are no accelerometer",
         Caps().Ev({EV_KEY, EV_ABS}).Abs({ABS_X, ABS_Y, ABS_Z}).Key({BTN_TRIGGER}), HUX_UDEV_DEVICE_JOYSTICK},
        {"touchpad wins over mouse and touchscreen",
         Caps().Ev({EV_KEY, EV_ABS}).Abs({ABS_X, ABS_Y}).Key({BTN_TOOL_FINGER, BTN_TOUCH, BTN_MOUSE}),
         HUX_UDEV_DEVICE_TOUCHPAD},
        {"absolute mouse", Caps().Ev({EV_KEY, EV_ABS}).Abs({ABS_X, ABS_Y}).Key({BTN_MOUSE}), HUX_UDEV_DEVICE_MOUSE},
        {"touchscreen", Caps().Ev({EV_KEY, EV_ABS}).Abs({ABS_X, ABS_Y}).Key({BTN_TOUCH}), HUX_UDEV_DEVICE_TOUCHSCREEN},
        {"pen tablet", Caps().Ev({EV_KEY, EV_ABS}).Abs({ABS_X, ABS_Y}).Key({BTN_TOOL_PEN, BTN_TOOL_FINGER}), 0},
        {"relative mouse", Caps().Ev({EV_KEY, EV_REL}).Rel({REL_X, REL_Y}).Key({BTN_MOUSE}), HUX_UDEV_DEVICE_MOUSE},
        {"relative axes without a button", Caps().Ev({EV_REL}).Rel({REL_X, REL_Y}), 0},
        {"power button", Caps().Ev({EV_KEY}).Key({KEY_POWER}), HUX_UDEV_DEVICE_KEYBOARD},
        {"a key in the first high block", Caps().Ev({EV_KEY}).Key({0x161}), HUX_UDEV_DEVICE_KEYBOARD},
        {"a key in the second high block", Caps().Ev({EV_KEY}).Key({0x2BF}), HUX_UDEV_DEVICE_KEYBOARD},
        {"a key between the blocks", Caps().Ev({EV_KEY}).Key({0x220}), 0},
        {"KEY_ESC without EV_KEY", Caps().Key({KEY_ESC}), HUX_UDEV_DEVICE_KEYBOARD},
        {"button-only device", Caps().Ev({EV_KEY}).Key({BTN_TRIGGER, BTN_THUMB}), 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.caps.Class(), c.expected) << c.what;
    }
}

}  // namespace
