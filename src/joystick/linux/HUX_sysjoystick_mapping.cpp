/* The automatic gamepad description of a Linux joystick, from the kernel
   codes its device reports; worked out once per listed device. */
#include "HUX_internal.h"

#include "HUX_sysjoystick_c.h"

#include "HUX_scoped.h"

namespace {

constexpr uint16_t SONY_VENDOR = 0x054C; /* north and west face buttons the other way round */

/* Writes an entry when the device has the control; true when it did. */
struct MappingSource {
    // Borrowed from the caller and only read here; its tables must already have been filled by
    // LINUX_PrepareJoystickHwdata.
    const LINUX_JoystickHWData *hw;

    // When the control is absent, m keeps what it held. The fallback chains in FillMapping depend
    // on that.
    bool Button(HUX_InputMapping &m, int code) const
    {
        if (!hw->key_present[code]) {
            return false;
        }
        m = {EMappingKind_Button, hw->button_of_key[code]};
        return true;
    }
    bool Axis(HUX_InputMapping &m, int code) const
    {
        if (!hw->abs_present[code]) {
            return false;
        }
        m = {EMappingKind_Axis, hw->axis_of_abs[code]};
        return true;
    }
    bool Hat(HUX_InputMapping &m, int k, uint8_t mask) const
    {
        if (!hw->has_hat[k]) {
            return false;
        }
        // The hat number takes the high four bits and the direction mask the low four: hat 1 with
        // mask 4 gives 1 << 4 | 4 = 0x14.
        m = {EMappingKind_Hat, (uint8_t)(hw->hat_number[k] << 4 | mask)};
        return true;
    }
};

// Fills out one control group at a time. A later write replaces an earlier one, so the order
// inside a group is its priority. Entries without a matching control stay as the caller passed
// them.
void FillMapping(const MappingSource &src, uint16_t vendor, HUX_GamepadMapping *out)
{
    src.Button(out->a, BTN_SOUTH);
    src.Button(out->b, BTN_EAST);
    const bool sony = vendor == SONY_VENDOR;
    // Linux gives BTN_X and BTN_NORTH one code, and BTN_Y and BTN_WEST another, so x normally
    // takes BTN_NORTH.
    src.Button(out->x, sony ? BTN_WEST : BTN_NORTH);
    src.Button(out->y, sony ? BTN_NORTH : BTN_WEST);
    src.Button(out->back, BTN_SELECT);
    src.Button(out->start, BTN_START);
    src.Button(out->leftstick, BTN_THUMBL);
    src.Button(out->rightstick, BTN_THUMBR);
    src.Button(out->guide, BTN_MODE);

    /* Shoulders: buttons, else hat 1, else its codes as axes. */
    bool left = src.Button(out->leftshoulder, BTN_TL);
    bool right = src.Button(out->rightshoulder, BTN_TR);
    // One missing shoulder button is enough to move both sides to hat 1, replacing a button
    // already found, so the pair never mixes a button with a hat.
    if (!(left && right) && src.hw->has_hat[1]) {
        src.Hat(out->leftshoulder, 1, HUX_HAT_DOWN);
        src.Hat(out->rightshoulder, 1, HUX_HAT_RIGHT);
        left = right = true;
    }
    // Each side falls back alone here: with BTN_TL but no BTN_TR and no hat 1, the left keeps its
    // button and only the right tries an axis.
    if (!left) {
        src.Axis(out->leftshoulder, ABS_HAT1Y);
    }
    if (!right) {
        src.Axis(out->rightshoulder, ABS_HAT1X);
    }

    /* Triggers: axes, else hat 2, else buttons. */
    left = src.Axis(out->lefttrigger, ABS_HAT2Y) || src.Axis(out->lefttrigger, ABS_Z);
    // The second axis is tried only when the first is absent; otherwise it would overwrite the
    // entry.
    right = src.Axis(out->righttrigger, ABS_HAT2X) || src.Axis(out->righttrigger, ABS_RZ);
    // With ABS_Z but no ABS_RZ, hat 2 takes both triggers, the left one's axis included.
    if (!(left && right) && src.hw->has_hat[2]) {
        src.Hat(out->lefttrigger, 2, HUX_HAT_DOWN);
        src.Hat(out->righttrigger, 2, HUX_HAT_RIGHT);
        left = right = true;
    }
    if (!left) {
        src.Button(out->lefttrigger, BTN_TL2);
    }
    if (!right) {
        src.Button(out->righttrigger, BTN_TR2);
    }

    /* D-pad: four buttons, else hat 0 or its two codes as axes. */
    const bool up = src.Button(out->dpup, BTN_DPAD_UP);
    const bool down = src.Button(out->dpdown, BTN_DPAD_DOWN);
    const bool dleft = src.Button(out->dpleft, BTN_DPAD_LEFT);
    const bool dright = src.Button(out->dpright, BTN_DPAD_RIGHT);
    // A partial set of buttons is replaced by the hat or the axis pair. With neither present, the
    // buttons found remain.
    if (!(up && down && dleft && dright)) {
        if (src.hw->has_hat[0]) {
            src.Hat(out->dpup, 0, HUX_HAT_UP);
            src.Hat(out->dpdown, 0, HUX_HAT_DOWN);
            src.Hat(out->dpleft, 0, HUX_HAT_LEFT);
            src.Hat(out->dpright, 0, HUX_HAT_RIGHT);
        } else if (src.hw->abs_present[ABS_HAT0X] && src.hw->abs_present[ABS_HAT0Y]) {
            // Opposite directions get identical entries, because an entry names the axis but not
            // which half of it.
            src.Axis(out->dpleft, ABS_HAT0X);
            src.Axis(out->dpright, ABS_HAT0X);
            src.Axis(out->dpup, ABS_HAT0Y);
            src.Axis(out->dpdown, ABS_HAT0Y);
        }
    }

    // A stick is mapped only as a pair; a lone ABS_X leaves both entries untouched.
    if (src.hw->abs_present[ABS_X] && src.hw->abs_present[ABS_Y]) {
        src.Axis(out->leftx, ABS_X);
        src.Axis(out->lefty, ABS_Y);
    }
    if (src.hw->abs_present[ABS_RX] && src.hw->abs_present[ABS_RY]) {
        src.Axis(out->rightx, ABS_RX);
        src.Axis(out->righty, ABS_RY);
    }
}

}  // namespace

// Probes the device on the first call and answers later ones from the entry. A false return leaves
// out unwritten. What out held before in unmatched entries is stored along with the mapping.
HUX_bool LINUX_JoystickGetGamepadMapping(int device_index, HUX_GamepadMapping *out)
{
    LINUX_JoylistEntry *entry = LINUX_JoystickByDevIndex(device_index);
    if (!entry) {
        return HUX_FALSE;
    }
    // Done without a stored mapping means the answer was no, so the device is not probed again.
    if (entry->mapping_done) {
        if (!entry->auto_mapping) {
            return HUX_FALSE;
        }
        *out = *entry->auto_mapping;
        return HUX_TRUE;
    }

    /* A temporary open of its own, beside any joystick open on the entry. */
    HUX_Joystick *joystick = hux::HeapObject<HUX_Joystick>();
    if (!joystick) {
        return HUX_FALSE;
    }
    joystick->guid = entry->guid;
    LINUX_JoystickHWData *hw = (LINUX_JoystickHWData *)HUX_calloc(1, sizeof(*hw));
    if (!hw) {
        HUX_free(joystick);
        HUX_OutOfMemory();
        return HUX_FALSE;
    }
    joystick->hwdata = hw;

    /* From here on this answer holds for the entry's life. */
    entry->mapping_done = true;
    // A failure here counts as a lasting no, since the flag is already set. The allocation
    // failures above return before it, so a later call tries again.
    if (LINUX_PrepareJoystickHwdata(joystick, entry) < 0) {
        HUX_free(hw);
        HUX_free(joystick);
        return HUX_FALSE;
    }
    // BTN_SOUTH alone decides whether the device is a gamepad.
    const bool gamepad = hw->key_present[BTN_SOUTH];
    if (gamepad) {
        uint16_t vendor = 0;
        HUX_GetJoystickGUIDInfo(joystick->guid, &vendor, nullptr, nullptr, nullptr);
        FillMapping(MappingSource{hw}, vendor, out);
    }
    // hw is not used past this close; the gamepad flag was copied out of it beforehand.
    LINUX_JoystickClose(joystick);
    HUX_free(joystick);
    if (!gamepad) {
        return HUX_FALSE;
    }

    entry->auto_mapping = (HUX_GamepadMapping *)HUX_malloc(sizeof(*entry->auto_mapping));
    if (entry->auto_mapping) {
        *entry->auto_mapping = *out;
    }
    return HUX_TRUE;
}
