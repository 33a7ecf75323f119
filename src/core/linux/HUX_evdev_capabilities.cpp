/* The device class of an evdev device from what it says it can report. */
#include "HUX_internal.h"

#include "HUX_evdev_capabilities.h"
#include "HUX_syscalls.h"

#include <linux/input.h>

namespace {

/* Key codes beyond the first 256 that keyboards use. */
struct KeyBlock {
    unsigned first, end; /* end not included */
};
constexpr KeyBlock HIGH_KEY_BLOCKS[] = {
    {KEY_OK, BTN_DPAD_UP},               /* 0x160 .. 0x21F */
    {KEY_ALS_TOGGLE, BTN_TRIGGER_HAPPY}, /* 0x230 .. 0x2BF */
};
static_assert(KEY_OK == 0x160 && BTN_DPAD_UP == 0x220 && KEY_ALS_TOGGLE == 0x230 && BTN_TRIGGER_HAPPY == 0x2C0);

/* KEY_ESC to KEY_S: the first key word without KEY_RESERVED. */
constexpr uint64_t FIRST_KEYBOARD_KEYS = 0xFFFFFFFEull;

bool HasKeyboardKeys(const uint64_t *key)
{
    if (key[0] || key[1] || key[2] || key[3]) {
        return true; /* a code below 256 */
    }
    for (const KeyBlock &block : HIGH_KEY_BLOCKS) {
        for (unsigned code = block.first; code < block.end; ++code) {
            if (HUX_TestBit(key, code)) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

HUX_INTERNAL int HUX_EVDEV_GuessDeviceClass(const uint64_t *ev, const uint64_t *abs, const uint64_t *key,
                                            const uint64_t *rel)
{
    auto has_ev = [ev](unsigned bit) { return HUX_TestBit(ev, bit); };
    auto has_abs = [abs](unsigned bit) { return HUX_TestBit(abs, bit); };
    auto has_key = [key](unsigned bit) { return HUX_TestBit(key, bit); };
    auto has_rel = [rel](unsigned bit) { return HUX_TestBit(rel, bit); };

    /* Three linear or three rotational axes and no keys. */
    if (has_ev(EV_ABS) && !has_ev(EV_KEY) &&
        ((has_abs(ABS_X) && has_abs(ABS_Y) && has_abs(ABS_Z)) ||
         (has_abs(ABS_RX) && has_abs(ABS_RY) && has_abs(ABS_RZ)))) {
        return HUX_UDEV_DEVICE_ACCELEROMETER;
    }

    int devclass = 0;
    if (has_ev(EV_ABS) && has_abs(ABS_X) && has_abs(ABS_Y)) {
        if (has_key(BTN_STYLUS) || has_key(BTN_TOOL_PEN)) {
            /* a pen tablet: no pointer of ours */
        } else if (has_key(BTN_TOOL_FINGER)) {
            devclass |= HUX_UDEV_DEVICE_TOUCHPAD;
        } else if (has_key(BTN_MOUSE)) {
            devclass |= HUX_UDEV_DEVICE_MOUSE; /* an absolute mouse */
        } else if (has_key(BTN_TOUCH)) {
            devclass |= HUX_UDEV_DEVICE_TOUCHSCREEN;
        }
        constexpr unsigned joystick_axes[] = {ABS_RX,     ABS_RY,    ABS_RZ,  ABS_THROTTLE,
                                              ABS_RUDDER, ABS_WHEEL, ABS_GAS, ABS_BRAKE};
        bool joystick = has_key(BTN_TRIGGER) || has_key(BTN_A) || has_key(BTN_1);
        for (unsigned axis : joystick_axes) {
            joystick = joystick || has_abs(axis);
        }
        if (joystick) {
            devclass |= HUX_UDEV_DEVICE_JOYSTICK;
        }
    }

    if (has_ev(EV_REL) && has_rel(REL_X) && has_rel(REL_Y) && has_key(BTN_MOUSE)) {
        devclass |= HUX_UDEV_DEVICE_MOUSE;
    }

    if (has_ev(EV_KEY) && HasKeyboardKeys(key)) {
        devclass |= HUX_UDEV_DEVICE_KEYBOARD;
    }
    if (key[0] & FIRST_KEYBOARD_KEYS) {
        devclass |= HUX_UDEV_DEVICE_KEYBOARD;
    }
    return devclass;
}
