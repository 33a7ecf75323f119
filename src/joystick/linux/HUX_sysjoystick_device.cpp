/* Open Linux joysticks: how the kernel's codes become numbered buttons,
   axes, hats and a trackball, reading event and joydev nodes, and rumble
   through the kernel's force feedback. */
#include "HUX_internal.h"

#include "HUX_sysjoystick_c.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/joystick.h>
#include <string.h>

#include <algorithm>

#include "core/linux/HUX_syscalls.h"
#include "HUX_scoped.h"

namespace {

// Turns kernel input codes into numbered joystick controls, reads their changes and drives rumble.
// LINUX_JoystickOpen allocates the record, and LINUX_PrepareJoystickHwdata opens the node and has
// ConfigJoystick fill the code-to-number tables, from evdev bitmaps or else from joydev maps.
// LINUX_JoystickUpdate then reads the non-blocking descriptor until it is empty, translates
// records through those tables and flushes the trackball motion gathered on the way. The first
// update also reports the resting state. A lost device is only flagged in the record; the
// discovery code removes the entry, and LINUX_JoystickClose releases the rest.
static_assert(sizeof(struct input_event) == 24, "input_event on x86-64");
static_assert(sizeof(struct js_event) == 8, "js_event");
static_assert(sizeof(struct ff_effect) == 48, "ff_effect on x86-64");

constexpr int EVENTS_PER_READ = 32;
constexpr int JS_BUTTON_MAP_SIZE = KEY_MAX - BTN_MISC + 1; /* JSIOCGBTNMAP's u16 entries */
constexpr int JS_AXIS_MAP_SIZE = ABS_CNT;                  /* JSIOCGAXMAP's bytes */
static_assert(JS_BUTTON_MAP_SIZE == 512 && JS_AXIS_MAP_SIZE == 64);

/* Buttons are reported by a byte index and 0xFF marks a code that is none. */
constexpr int MAX_BUTTONS = LINUX_UNMAPPED;

// The length field has 16 bits, so this is its maximum, about 65 seconds. The kernel ends the
// effect then unless it is started again.
constexpr uint32_t RUMBLE_LENGTH_MS = 0xFFFF;

LINUX_JoystickHWData *HWData(HUX_Joystick *joystick)
{
    return (LINUX_JoystickHWData *)joystick->hwdata;
}

bool IsHatCode(int code)
{
    // The hat codes are contiguous, two to a hat, from ABS_HAT0X to ABS_HAT3Y, and other helpers
    // compute with that layout.
    return code >= ABS_HAT0X && code <= ABS_HAT3Y;
}

int KernelHatOf(int code)
{
    // ABS_HAT1Y is ABS_HAT0X + 3, so it gives 3 / 2 = hat 1. The remainder of the same division,
    // 1, is its Y axis.
    return (code - ABS_HAT0X) / 2;
}

void AddButton(HUX_Joystick *joystick, int code)
{
    LINUX_JoystickHWData *hw = HWData(joystick);
    // Indices run from 0 to 254, because 255 is the unmapped mark. Further keys stay unmapped and
    // absent.
    if (joystick->nbuttons >= MAX_BUTTONS) {
        return;
    }
    hw->button_of_key[code] = (uint8_t)joystick->nbuttons++;
    hw->key_present[code] = true;
}

void AddHat(HUX_Joystick *joystick, int k, const LINUX_HatRange &range)
{
    LINUX_JoystickHWData *hw = HWData(joystick);
    // Joystick hats are numbered without gaps: a device with kernel hats 0 and 2 reports them as 0
    // and 1. The ranges stay indexed by the kernel's number.
    hw->hat_number[k] = joystick->nhats++;
    hw->has_hat[k] = true;
    hw->hat_range[k] = range;
}

/* A pair of codes that move in steps, taken for a hat. */
bool GuessIfAxesAreDigitalHat(const struct input_absinfo *x, const struct input_absinfo *y)
{
    // A null pointer stands for an absent code. One present code is enough to form a hat, but not
    // none, whatever the hint says.
    if (!x && !y) {
        return false;
    }
    if (HUX_GetHintBoolean("HUX_LINUX_DIGITAL_HATS", HUX_FALSE)) {
        return true;
    }
    // An absent code passes any test, so the decision rests on the codes that exist.
    auto all = [x, y](auto test) { return (!x || test(*x)) && (!y || test(*y)); };
    if (all([](const input_absinfo &a) { return a.minimum == -1 && a.maximum == 1; })) {
        return true;
    }
    // A device that states no fuzz, flat zone or resolution is taken to be digital even if its
    // range is wider than -1 to 1.
    return all([](const input_absinfo &a) { return a.fuzz == 0 && a.flat == 0 && a.resolution == 0; });
}

void ConfigEvdev(HUX_Joystick *joystick, int fd, const uint64_t *keybit, const uint64_t *absbit, const uint64_t *relbit)
{
    LINUX_JoystickHWData *hw = HWData(joystick);
    const bool use_deadzones = HUX_GetHintBoolean("HUX_LINUX_JOYSTICK_DEADZONES", HUX_FALSE);
    const bool use_hat_deadzones = HUX_GetHintBoolean("HUX_LINUX_HAT_DEADZONES", HUX_TRUE);

    /* Joystick and gamepad buttons first, then the keyboard range. */
    for (int code = BTN_JOYSTICK; code < LINUX_KEY_CODES; ++code) {
        // The order of these two loops fixes the button numbers that applications and mappings
        // see, so changing it renumbers the buttons of existing devices.
        if (HUX_TestBit(keybit, code)) {
            AddButton(joystick, code);
        }
    }
    for (int code = 0; code < BTN_JOYSTICK; ++code) {
        if (HUX_TestBit(keybit, code)) {
            AddButton(joystick, code);
        }
    }

    // Hats are settled before axes, because the axis loop leaves out the codes of accepted hats. A
    // pair that does not look digital falls through to it and becomes ordinary axes.
    for (int k = 0; k < LINUX_KERNEL_HATS; ++k) {
        struct input_absinfo info[2];
        bool present[2];
        for (int a = 0; a < 2; ++a) {
            const int code = ABS_HAT0X + 2 * k + a;
            // The range is read only when the bit is set, and info[a] is meaningful only when
            // present[a] is true. The uses below keep to that.
            present[a] = HUX_TestBit(absbit, code) && HUX_syscalls.ioctl(fd, EVIOCGABS(code), &info[a]) >= 0;
        }
        if (GuessIfAxesAreDigitalHat(present[0] ? &info[0] : nullptr, present[1] ? &info[1] : nullptr)) {
            // A missing half gets the range -1 to 1, so that both halves have valid limits.
            AddHat(joystick, k,
                   {use_hat_deadzones,
                    {present[0] ? info[0].minimum : -1, present[1] ? info[1].minimum : -1},
                    {present[0] ? info[0].maximum : 1, present[1] ? info[1].maximum : 1}});
        }
    }

    for (int code = 0; code < LINUX_ABS_CODES; ++code) {
        if (!HUX_TestBit(absbit, code) || (IsHatCode(code) && hw->has_hat[KernelHatOf(code)])) {
            continue;
        }
        struct input_absinfo info;
        if (HUX_syscalls.ioctl(fd, EVIOCGABS(code), &info) < 0) {
            // An axis whose range cannot be read gets no number, so the numbering stays without
            // gaps.
            continue;
        }
        hw->axis_of_abs[code] = (uint8_t)joystick->naxes++;
        hw->abs_present[code] = true;
        LINUX_SetAxisCorrection(&hw->axis_correction[code], &info, use_deadzones);
    }

    // Either motion code is enough for a trackball, and both feed the single ball 0.
    if (HUX_TestBit(relbit, REL_X) || HUX_TestBit(relbit, REL_Y)) {
        joystick->nballs = 1;
    }
}

/* Joydev maps its own buttons and axes; a failed map request drops all of
   that kind. */
void ConfigJoydev(HUX_Joystick *joystick, int fd, uint8_t buttons, uint8_t axes)
{
    LINUX_JoystickHWData *hw = HWData(joystick);
    hw->is_classic = true;

    // The kernel copies out its whole map whatever the number of buttons, so the buffer must have
    // the full size.
    hw->js_button_codes = (uint16_t *)HUX_calloc(JS_BUTTON_MAP_SIZE, sizeof(uint16_t));
    if (hw->js_button_codes && HUX_syscalls.ioctl(fd, JSIOCGBTNMAP, hw->js_button_codes) >= 0) {
        for (int number = 0; number < buttons; ++number) {
            const int code = hw->js_button_codes[number];
            // KEY_MAX itself lies outside the lookup tables and is skipped, as in the event path.
            if (code < LINUX_KEY_CODES) {
                AddButton(joystick, code);
            }
        }
    } else {
        HUX_free(hw->js_button_codes);
        hw->js_button_codes = nullptr;
    }

    hw->js_axis_codes = (uint8_t *)HUX_calloc(JS_AXIS_MAP_SIZE, 1);
    if (hw->js_axis_codes && HUX_syscalls.ioctl(fd, JSIOCGAXMAP, hw->js_axis_codes) >= 0) {
        // The count comes from the device while the map has 64 entries, hence the second bound.
        for (int number = 0; number < axes && number < JS_AXIS_MAP_SIZE; ++number) {
            const int code = hw->js_axis_codes[number];
            if (IsHatCode(code)) {
                // X and Y of one hat arrive as two joydev axes. The first one met creates the hat
                // and the second finds it there.
                if (!hw->has_hat[KernelHatOf(code)]) {
                    // Joydev states no range here, so it starts at -1 to 1 and HandleHat widens it
                    // as values arrive. Without dead zones any non-zero value counts as a
                    // direction.
                    AddHat(joystick, KernelHatOf(code), {false, {-1, -1}, {1, 1}});
                }
            } else if (code < LINUX_ABS_CODES) {
                hw->axis_of_abs[code] = (uint8_t)joystick->naxes++;
                hw->abs_present[code] = true;
            }
        }
    } else {
        HUX_free(hw->js_axis_codes);
        hw->js_axis_codes = nullptr;
    }
}

template <typename T>
T *AllocateCentred(int count, int centre)
{
    T *state = (T *)HUX_malloc((size_t)count * sizeof(T));
    // The pointer is tested in the loop condition, so a failed allocation falls through and
    // returns null.
    for (int i = 0; state && i < count; ++i) {
        state[i].axis[0] = centre;
        state[i].axis[1] = centre;
    }
    return state;
}

void ConfigJoystick(HUX_Joystick *joystick, int fd)
{
    LINUX_JoystickHWData *hw = HWData(joystick);
    uint64_t keybit[HUX_BitWords(KEY_MAX)] = {};
    uint64_t absbit[HUX_BitWords(ABS_MAX)] = {};
    uint64_t relbit[HUX_BitWords(REL_MAX)] = {};
    static_assert(sizeof(keybit) == 96 && sizeof(absbit) == 8 && sizeof(relbit) == 8);

    uint8_t buttons = 0, axes = 0;
    // Event nodes answer all three requests. Joydev nodes refuse them and are asked for their
    // counts instead. A node that answers neither opens with no controls.
    if (HUX_syscalls.ioctl(fd, EVIOCGBIT(EV_KEY, sizeof(keybit)), keybit) >= 0 &&
        HUX_syscalls.ioctl(fd, EVIOCGBIT(EV_ABS, sizeof(absbit)), absbit) >= 0 &&
        HUX_syscalls.ioctl(fd, EVIOCGBIT(EV_REL, sizeof(relbit)), relbit) >= 0) {
        ConfigEvdev(joystick, fd, keybit, absbit, relbit);
    } else if (HUX_syscalls.ioctl(fd, JSIOCGBUTTONS, &buttons) >= 0 && HUX_syscalls.ioctl(fd, JSIOCGAXES, &axes) >= 0) {
        ConfigJoydev(joystick, fd, buttons, axes);
    }

    /* Without this state hats and the trackball are not reported. */
    if (joystick->nhats > 0) {
        hw->hat_state = AllocateCentred<std::remove_pointer_t<decltype(hw->hat_state)>>(joystick->nhats, 1);
        if (!hw->hat_state) {
            // Setting the count to 0 keeps it in step with the missing state, which HandleHat
            // checks before use.
            joystick->nhats = 0;
        }
    }
    if (joystick->nballs > 0) {
        hw->ball_motion = AllocateCentred<std::remove_pointer_t<decltype(hw->ball_motion)>>(joystick->nballs, 0);
        if (!hw->ball_motion) {
            joystick->nballs = 0;
        }
    }

    uint64_t ffbit[HUX_BitWords(FF_MAX)] = {};
    static_assert(sizeof(ffbit) == 16);
    // A device without force feedback fails or returns no bits, which leaves both flags false and
    // LINUX_JoystickRumble unsupported.
    if (HUX_syscalls.ioctl(fd, EVIOCGBIT(EV_FF, sizeof(ffbit)), ffbit) >= 0) {
        hw->has_ff_rumble = HUX_TestBit(ffbit, FF_RUMBLE);
        hw->has_ff_sine = HUX_TestBit(ffbit, FF_SINE);
    }
}

/* Reading. */

void HandleHat(HUX_Joystick *joystick, int k, int axis, int value)
{
    // Indexed by Y first and X second, with 0 negative, 1 centred and 2 positive. X at 2 and Y at
    // 0 therefore give HUX_HAT_RIGHTUP.
    static constexpr uint8_t position_map[3][3] = {
        {HUX_HAT_LEFTUP, HUX_HAT_UP, HUX_HAT_RIGHTUP},
        {HUX_HAT_LEFT, HUX_HAT_CENTERED, HUX_HAT_RIGHT},
        {HUX_HAT_LEFTDOWN, HUX_HAT_DOWN, HUX_HAT_RIGHTDOWN},
    };
    LINUX_JoystickHWData *hw = HWData(joystick);
    if (!hw->hat_state) {
        return;
    }
    LINUX_HatRange &r = hw->hat_range[k];
    int position;
    if (value < 0) {
        // A value at or beyond the known end counts as fully pressed and becomes the new end, so
        // the limits adapt to what the device really sends.
        if (value <= r.min[axis]) {
            r.min[axis] = value;
            position = 0;
        } else {
            // With dead zones, a direction starts past a third of the range. For a minimum of -127
            // the limit is -42: -43 is pressed and -42 is centred. Without them any negative value
            // is pressed.
            position = !r.use_deadzones || value < r.min[axis] / 3 ? 0 : 1;
        }
    } else if (value == 0) {
        position = 1;
    } else if (value >= r.max[axis]) {
        r.max[axis] = value;
        position = 2;
    } else {
        position = !r.use_deadzones || value > r.max[axis] / 3 ? 2 : 1;
    }

    auto &state = hw->hat_state[hw->hat_number[k]];
    // Only a change is reported, since analog hats send many values that map to the same position.
    if (position != state.axis[axis]) {
        state.axis[axis] = position;
        HUX_PrivateJoystickHat(joystick, (uint8_t)hw->hat_number[k], position_map[state.axis[1]][state.axis[0]]);
    }
}

void HandleBall(HUX_Joystick *joystick, int ball, int axis, int value)
{
    LINUX_JoystickHWData *hw = HWData(joystick);
    if (hw->ball_motion) {
        /* Reported in 16 bits: the sum stops at their ends. */
        int &motion = hw->ball_motion[ball].axis[axis];
        // Several motion records can arrive between two updates, so they are summed here and
        // reported once by LINUX_JoystickUpdate. The addition is done in 64 bits so it cannot
        // overflow before it is clamped.
        motion = (int)std::clamp<int64_t>((int64_t)motion + value, INT16_MIN, INT16_MAX);
    }
}

/* A value read while the joystick opens is where the axis rests. */
void ReportAxisValue(HUX_Joystick *joystick, uint8_t axis, int16_t value, bool at_open)
{
    if (at_open) {
        HUX_PrivateJoystickAxisAtOpen(joystick, axis, value);
    } else {
        HUX_PrivateJoystickAxis(joystick, axis, value);
    }
}

void ReportAxis(HUX_Joystick *joystick, int code, int value, bool at_open = false)
{
    LINUX_JoystickHWData *hw = HWData(joystick);
    // LINUX_AxisCorrect clamps its result to the axis range, which makes the narrowing cast
    // lossless.
    ReportAxisValue(joystick, hw->axis_of_abs[code], (int16_t)LINUX_AxisCorrect(&hw->axis_correction[code], value),
                    at_open);
}

/* Every current value, at open and after lost events. */
void PollAllValues(HUX_Joystick *joystick, bool at_open)
{
    LINUX_JoystickHWData *hw = HWData(joystick);
    struct input_absinfo info;
    for (int code = 0; code < LINUX_ABS_CODES; ++code) {
        // Values are asked for only for mapped codes, and a failed request leaves the last
        // reported value in place.
        if (hw->abs_present[code] && HUX_syscalls.ioctl(hw->fd, EVIOCGABS(code), &info) >= 0) {
            ReportAxis(joystick, code, info.value, at_open);
        }
    }
    // Goes code by code, so both halves of a hat are refreshed. The offset from ABS_HAT0X is even
    // for X and odd for Y.
    for (int code = ABS_HAT0X; code <= ABS_HAT3Y; ++code) {
        if (hw->has_hat[KernelHatOf(code)] && HUX_syscalls.ioctl(hw->fd, EVIOCGABS(code), &info) >= 0) {
            HandleHat(joystick, KernelHatOf(code), (code - ABS_HAT0X) % 2, info.value);
        }
    }
    uint64_t keys[HUX_BitWords(KEY_MAX)] = {};
    if (HUX_syscalls.ioctl(hw->fd, EVIOCGKEY(sizeof(keys)), keys) < 0) {
        return;
    }
    for (int code = 0; code < LINUX_KEY_CODES; ++code) {
        if (hw->key_present[code]) {
            HUX_PrivateJoystickButton(joystick, hw->button_of_key[code], HUX_TestBit(keys, code));
        }
    }
}

/* Reads records of type T in blocks until the node has none; f gets each
   whole one and returns false to drop the rest of its block. False when the
   last read failed with ENODEV. */
template <typename T, typename F>
bool ReadRecords(int fd, F f)
{
    T records[EVENTS_PER_READ];
    for (;;) {
        const ssize_t bytes = HUX_syscalls.read(fd, records, sizeof(records));
        if (bytes <= 0) {
            // On the non-blocking descriptor the usual end is EAGAIN, which counts as present, as
            // do end of file and other errors. Only ENODEV means that the device has gone.
            return !(bytes < 0 && errno == ENODEV);
        }
        const size_t count = (size_t)bytes / sizeof(T);
        for (size_t i = 0; i < count; ++i) {
            // Leaves the current block only. The outer loop goes on reading, so records queued
            // later are still handled.
            if (!f(records[i])) {
                break;
            }
        }
    }
}

void HandleInputEvents(HUX_Joystick *joystick)
{
    LINUX_JoystickHWData *hw = HWData(joystick);
    // Reading the state first gives the core a starting point, as event nodes report changes only
    // and would stay silent about a button already held.
    if (hw->needs_full_poll) {
        PollAllValues(joystick, true);
        hw->needs_full_poll = false;
    }
    const bool present = ReadRecords<struct input_event>(hw->fd, [joystick, hw](const struct input_event &e) {
        const int code = e.code;
        // After an overflow the queued records are incomplete up to the next SYN_REPORT, so they
        // are skipped rather than applied to a wrong state.
        if (hw->resyncing && !(e.type == EV_SYN && code == SYN_REPORT)) {
            return true;
        }
        switch (e.type) {
        case EV_KEY:
            /* 2 is the kernel's key repeat */
            if (code < LINUX_KEY_CODES && (e.value == 0 || e.value == 1)) {
                HUX_PrivateJoystickButton(joystick, hw->button_of_key[code], (uint8_t)e.value);
            }
            break;
        case EV_ABS:
            // Hat codes that were not accepted as a hat go on to the axis branch, which matches
            // how ConfigEvdev numbered them.
            if (IsHatCode(code) && hw->has_hat[KernelHatOf(code)]) {
                HandleHat(joystick, KernelHatOf(code), (code - ABS_HAT0X) % 2, e.value);
            } else if (code < LINUX_ABS_CODES) {
                ReportAxis(joystick, code, e.value);
            }
            break;
        case EV_REL:
            if (code == REL_X || code == REL_Y) {
                // REL_X and REL_Y are 0 and 1, so the difference is the index into the motion
                // pair.
                HandleBall(joystick, 0, code - REL_X, e.value);
            }
            break;
        case EV_SYN:
            if (code == SYN_DROPPED) {
                hw->resyncing = true;
            } else if (code == SYN_REPORT && hw->resyncing) {
                hw->resyncing = false;
                PollAllValues(joystick, false);
                /* The rest of this block is older than the state just read,
                   and the key state request dropped the queued key records
                   that would have followed it. */
                return false;
            }
            break;
        }
        return true;
    });
    if (!present) {
        // The entry must not be removed from within an update. HandlePendingRemovals sees this
        // flag in the next detect pass.
        hw->device_gone = true;
    }
}

/* joydev starts each reader, and one whose records overflowed, with the
   current state in records flagged JS_EVENT_INIT; those of the open's read
   are where the axes rest. */
void HandleClassicEvents(HUX_Joystick *joystick)
{
    LINUX_JoystickHWData *hw = HWData(joystick);
    // Taken before the flag is cleared, because the reader below needs it for the whole first
    // read.
    const bool opening = hw->needs_full_poll;
    hw->needs_full_poll = false;
    const bool present = ReadRecords<struct js_event>(hw->fd, [joystick, hw, opening](const struct js_event &e) {
        // The initial-state flag is masked off to tell buttons from axes, and the axis branch
        // looks at it again in the unmasked type.
        const int type = e.type & ~JS_EVENT_INIT;
        if (type == JS_EVENT_BUTTON) {
            // The map is null if its request failed at open, and then no buttons were numbered
            // either.
            if (hw->js_button_codes && hw->js_button_codes[e.number] < LINUX_KEY_CODES) {
                HUX_PrivateJoystickButton(joystick, hw->button_of_key[hw->js_button_codes[e.number]], (uint8_t)e.value);
            }
        } else if (type == JS_EVENT_AXIS && hw->js_axis_codes && e.number < JS_AXIS_MAP_SIZE) {
            const int code = hw->js_axis_codes[e.number];
            if (IsHatCode(code) && hw->has_hat[KernelHatOf(code)]) {
                HandleHat(joystick, KernelHatOf(code), (code - ABS_HAT0X) % 2, e.value);
            } else if (code < LINUX_ABS_CODES) {
                // Joydev has already scaled its values to 16 bits, so they skip LINUX_AxisCorrect.
                ReportAxisValue(joystick, hw->axis_of_abs[code], e.value, opening && (e.type & JS_EVENT_INIT));
            }
        }
        return true;
    });
    if (!present) {
        hw->device_gone = true;
    }
}

/* Uploads the rumble effect, as a new one when the kernel lost the old. */
int UploadRumble(LINUX_JoystickHWData *hw)
{
    // With id -1 the kernel creates an effect and stores the new id in the structure. With a valid
    // id it updates that effect in place, so repeated calls do not use up the device's slots.
    if (HUX_syscalls.ioctl(hw->fd, EVIOCSFF, &hw->rumble_effect) < 0) {
        hw->rumble_effect.id = -1;
        if (HUX_syscalls.ioctl(hw->fd, EVIOCSFF, &hw->rumble_effect) < 0) {
            return HUX_SetError("Couldn't update rumble effect: %s", strerror(errno));
        }
    }
    return 0;
}

}  // namespace

void LINUX_SetAxisCorrection(LINUX_AxisCorrection *c, const struct input_absinfo *info, bool use_deadzones)
{
    // Sums of two 32-bit limits can leave the 32-bit range, so they are formed in 64 bits and
    // clamped on storing.
    auto to_int32 = [](int64_t v) { return (int32_t)std::clamp<int64_t>(v, INT32_MIN, INT32_MAX); };
    c->min = info->minimum;
    c->max = info->maximum;
    if (info->minimum == info->maximum) {
        return; /* values pass unchanged */
    }
    const int64_t sum = (int64_t)info->maximum + info->minimum;
    const int64_t span = (int64_t)info->maximum - info->minimum;
    if (use_deadzones) {
        c->use_deadzones = true;
        // Works in doubled units to keep a half-unit centre exact. For 0 to 255 with flat 15 the
        // sum is 255, so the zone runs from 255 - 30 = 225 to 285, which is values 113 to 142.
        c->coef[0] = to_int32(sum - 2 * (int64_t)info->flat);
        c->coef[1] = to_int32(sum + 2 * (int64_t)info->flat);
        // The span left in doubled units after taking off the flat zone at the centre and again at
        // both ends. In the same example it is 255 - 60 = 195, and the factor is 2^28 / 195 =
        // 1376592.
        const int64_t t = span - 4 * (int64_t)info->flat;
        c->coef[2] = t ? to_int32((1 << 28) / t) : 0;
    } else {
        // Stretches the span over all 65536 output values: 0 to 255 gives 65535 / 255 = 257 per
        // unit.
        c->scale = (float)(65535.0 / (double)span);
    }
}

int LINUX_AxisCorrect(const LINUX_AxisCorrection *c, int value)
{
    int64_t result;
    // Covers a range of zero width, for which no factor was computed. The value is still clamped
    // below.
    if (c->min == c->max) {
        result = value;
    } else if (c->use_deadzones) {
        int64_t w = 2 * (int64_t)value;
        if (w > c->coef[0]) {
            if (w < c->coef[1]) {
                return 0;
            }
            w -= c->coef[1];
        } else {
            w -= c->coef[0];
        }
        // The shift leaves a scale of 2^15 over the remaining span. With the example above, value
        // 240 gives 480 - 285 = 195, and 195 * 1376592 >> 13 = 32767, so full deflection is
        // reached 15 units before the end.
        result = (w * c->coef[2]) >> 13;
    } else {
        // Adding a half before the floor rounds to the nearest step. With a scale of 257, value 0
        // gives -32768, 128 gives 128 and 255 gives 32767.
        result = (int64_t)HUX_floorf(c->scale * (float)((int64_t)value - c->min) - 32768.0f + 0.5f);
    }
    return (int)std::clamp<int64_t>(result, HUX_JOYSTICK_AXIS_MIN, HUX_JOYSTICK_AXIS_MAX);
}

int LINUX_PrepareJoystickHwdata(HUX_Joystick *joystick, LINUX_JoylistEntry *entry)
{
    LINUX_JoystickHWData *hw = HWData(joystick);
    hw->entry = entry;
    hw->guid = entry->guid;
    hw->rumble_effect.id = -1;
    hw->is_steam_controller = entry->is_steam_controller;
    // The record arrives zero-filled, but 0 is a valid button and axis number, so both tables must
    // be set to the unmapped mark before codes are added.
    HUX_memset(hw->button_of_key, LINUX_UNMAPPED, sizeof(hw->button_of_key));
    HUX_memset(hw->axis_of_abs, LINUX_UNMAPPED, sizeof(hw->axis_of_abs));

    if (entry->is_steam_controller) {
        // Marks that there is no descriptor, since 0 would be a valid one and LINUX_JoystickClose
        // would close it.
        hw->fd = -1;
        HUX_GetSteamControllerInputs(&joystick->nbuttons, &joystick->naxes, &joystick->nhats);
        return 0;
    }

    // Write access is needed for rumble only. A node that permits just reading still works as an
    // input device.
    int fd = HUX_syscalls.open(entry->path, O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        fd = HUX_syscalls.open(entry->path, O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0) {
        return HUX_SetError("Unable to open %s", entry->path);
    }
    hw->path = HUX_strdup(entry->path);
    if (!hw->path) {
        HUX_syscalls.close(fd);
        return HUX_OutOfMemory();
    }
    hw->fd = fd;
    // Without this the read loop in ReadRecords would block the caller once the queue is empty.
    HUX_syscalls.fcntl(fd, F_SETFL, O_NONBLOCK);
    ConfigJoystick(joystick, fd);
    return 0;
}

int LINUX_JoystickOpen(HUX_Joystick *joystick, int device_index)
{
    LINUX_JoylistEntry *entry = LINUX_JoystickByDevIndex(device_index);
    if (!entry) {
        return HUX_SetError("No such device");
    }
    joystick->instance_id = entry->instance_id;
    LINUX_JoystickHWData *hw = hux::HeapObject<LINUX_JoystickHWData>();
    if (!hw) {
        return -1;
    }
    joystick->hwdata = hw;
    if (LINUX_PrepareJoystickHwdata(joystick, entry) < 0) {
        // Only the record is freed, because a failed preparation leaves nothing else behind.
        // LINUX_JoystickClose would not do here: the record's fd may still be 0 from the zero
        // fill.
        HUX_free(hw);
        joystick->hwdata = nullptr;
        return -1;
    }
    /* The core opens a device once and shares the joystick after. */
    HUX_assert(!entry->hwdata);
    // Linked only after success. From here on discovery can see device_gone and can clear the
    // joystick's pointer to the entry.
    entry->hwdata = hw;
    // Defers reading the initial state to the first update.
    hw->needs_full_poll = true;
    return 0;
}

int LINUX_JoystickRumble(HUX_Joystick *joystick, uint16_t low_frequency_rumble, uint16_t high_frequency_rumble)
{
    LINUX_JoystickHWData *hw = HWData(joystick);
    struct ff_effect *effect = &hw->rumble_effect;
    if (hw->has_ff_rumble) {
        effect->type = FF_RUMBLE;
        effect->replay.length = RUMBLE_LENGTH_MS;
        effect->u.rumble.strong_magnitude = low_frequency_rumble;
        effect->u.rumble.weak_magnitude = high_frequency_rumble;
    } else if (hw->has_ff_sine) {
        /* Scale and average the two strengths into one. */
        effect->type = FF_PERIODIC;
        effect->replay.length = RUMBLE_LENGTH_MS;
        effect->u.periodic.waveform = FF_SINE;
        // Halving each strength first keeps the result within 16 signed bits: two full strengths
        // give (32767 + 32767) / 2 = 32767, and one alone gives 16383.
        effect->u.periodic.magnitude = (int16_t)(((low_frequency_rumble >> 1) + (high_frequency_rumble >> 1)) / 2);
    } else {
        return HUX_Unsupported();
    }
    if (UploadRumble(hw) < 0) {
        return -1;
    }

    // The upload only stores the effect, and writing this event plays it once. Two zero strengths
    // take the same path and replace the running effect with a silent one.
    struct input_event play = {};
    play.type = EV_FF;
    play.code = (uint16_t)effect->id;
    play.value = 1;
    if (HUX_syscalls.write(hw->fd, &play, sizeof(play)) < 0) {
        return HUX_SetError("Couldn't start rumble effect: %s", strerror(errno));
    }
    return 0;
}

uint32_t LINUX_JoystickGetCapabilities(HUX_Joystick *joystick)
{
    const LINUX_JoystickHWData *hw = HWData(joystick);
    return hw->has_ff_rumble || hw->has_ff_sine ? HUX_JOYCAP_RUMBLE : 0;
}

void LINUX_JoystickUpdate(HUX_Joystick *joystick)
{
    LINUX_JoystickHWData *hw = HWData(joystick);
    if (hw->is_steam_controller) {
        HUX_UpdateSteamController(joystick);
        return;
    }
    if (hw->is_classic) {
        HandleClassicEvents(joystick);
    } else {
        HandleInputEvents(joystick);
    }
    // Runs after the queue is drained, so the motion of one update is a single report. The pair is
    // cleared before the core is called.
    for (int i = 0; i < joystick->nballs; ++i) {
        auto &motion = hw->ball_motion[i];
        if (motion.axis[0] || motion.axis[1]) {
            const int dx = motion.axis[0], dy = motion.axis[1];
            motion.axis[0] = motion.axis[1] = 0;
            HUX_PrivateJoystickBall(joystick, (uint8_t)i, (int16_t)dx, (int16_t)dy);
        }
    }
}

void LINUX_JoystickClose(HUX_Joystick *joystick)
{
    LINUX_JoystickHWData *hw = HWData(joystick);
    if (!hw) {
        return;
    }
    // An id of 0 or more means that the kernel holds an uploaded effect. It is removed while the
    // descriptor is still open.
    if (hw->rumble_effect.id >= 0) {
        HUX_syscalls.ioctl(hw->fd, EVIOCRMFF, (void *)(intptr_t)hw->rumble_effect.id);
        hw->rumble_effect.id = -1;
    }
    if (hw->fd >= 0) {
        HUX_syscalls.close(hw->fd);
    }
    // The entry pointer is null if the device was removed while open, and then there is nothing to
    // unlink. Otherwise clearing it lets the device be opened again.
    if (hw->entry && hw->entry->hwdata == hw) {
        hw->entry->hwdata = nullptr;
    }
    HUX_free(hw->js_button_codes);
    HUX_free(hw->js_axis_codes);
    HUX_free(hw->hat_state);
    HUX_free(hw->ball_motion);
    HUX_free(hw->path);
    HUX_free(hw);
    joystick->hwdata = nullptr;
}
