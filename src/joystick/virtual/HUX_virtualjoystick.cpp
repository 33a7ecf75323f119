/* Virtual joysticks: devices that exist only in software. The application
   describes them and sets their state; each update reports that state. */
#include "HUX_internal.h"

#include <stdint.h>

#include <algorithm>

#include "HUX_scoped.h"
#include "joystick/HUX_sysjoystick.h"

namespace {

/* Gamepad button and axis counts of the mask bits. */
constexpr int GAMEPAD_BUTTON_COUNT = 20; /* a .. paddle4; the touchpad bit is not mapped */
constexpr int GAMEPAD_AXIS_COUNT = 6;
// Bit positions in the axis mask, not joystick axis indexes; ForEachMapped turns one into the
// other.
constexpr int GAMEPAD_AXIS_LEFTTRIGGER = 4;
constexpr int GAMEPAD_AXIS_RIGHTTRIGGER = 5;
/* A report and its event carry a control's index in a byte. */
constexpr int REPORTED_CONTROLS = 256;

// One attached device, linked into devices and freed by FreeDevice together with its name and
// value arrays. While a joystick is open on it, the device's joystick and that joystick's hwdata
// point at each other, and both are cleared together on close or detach.
struct VirtualDevice {
    char *name;
    HUX_JoystickGUID guid;
    HUX_VirtualJoystickDesc desc; /* with the default masks filled in */
    // The current values, desc.naxes of them, or null when there are none. SetVirtualValue writes
    // them and VIRTUAL_JoystickUpdate reports them; buttons and hats work the same way.
    int16_t *axes;
    uint8_t *buttons;
    uint8_t *hats;
    HUX_JoystickID instance_id;
    HUX_Joystick *joystick; /* the open joystick, or NULL */
    VirtualDevice *next;
};

// The driver's device index is a position in this list, so detaching a device moves those behind
// it down by one. The instance_id does not change.
VirtualDevice *devices = nullptr; /* attach order */

VirtualDevice *DeviceAt(int device_index)
{
    VirtualDevice *vjoy = devices;
    for (; vjoy && device_index > 0; --device_index) {
        vjoy = vjoy->next;
    }
    // Index 0 must have been reached exactly. A negative index skips the loop and fails this test;
    // with two devices, index 2 ends on a null vjoy and index 3 stops with 1 left over.
    return device_index == 0 ? vjoy : nullptr;
}

// Gives null once the device is detached or the joystick closed, so callers test the result. The
// cast is unchecked: the joystick must belong to this driver.
VirtualDevice *DeviceOf(HUX_Joystick *joystick)
{
    return (VirtualDevice *)joystick->hwdata;
}

/* Unlinks and frees a device; an open joystick of it stays open, detached
   from it. */
void FreeDevice(VirtualDevice *vjoy)
{
    if (!vjoy) {
        return;
    }
    // Walking the links rather than the devices lets the head be removed like any other. A device
    // that was never linked, as after a failed allocation in AttachVirtual, is not found and is
    // simply freed.
    for (VirtualDevice **link = &devices; *link; link = &(*link)->next) {
        if (*link == vjoy) {
            *link = vjoy->next;
            break;
        }
    }
    // Without this, the open joystick's hwdata would point at freed memory; a null hwdata is how
    // the other methods recognise a detached joystick.
    if (vjoy->joystick) {
        vjoy->joystick->hwdata = nullptr;
        vjoy->joystick = nullptr;
    }
    HUX_free(vjoy->name);
    HUX_free(vjoy->axes);
    HUX_free(vjoy->buttons);
    HUX_free(vjoy->hats);
    HUX_free(vjoy);
}

const char *DefaultName(int type)
{
    switch (type) {
    case HUX_JOYSTICK_TYPE_GAMECONTROLLER: return "Virtual Controller";
    case HUX_JOYSTICK_TYPE_WHEEL: return "Virtual Wheel";
    case HUX_JOYSTICK_TYPE_ARCADE_STICK: return "Virtual Arcade Stick";
    case HUX_JOYSTICK_TYPE_FLIGHT_STICK: return "Virtual Flight Stick";
    case HUX_JOYSTICK_TYPE_DANCE_PAD: return "Virtual Dance Pad";
    case HUX_JOYSTICK_TYPE_GUITAR: return "Virtual Guitar";
    case HUX_JOYSTICK_TYPE_DRUM_KIT: return "Virtual Drum Kit";
    case HUX_JOYSTICK_TYPE_ARCADE_PAD: return "Virtual Arcade Pad";
    case HUX_JOYSTICK_TYPE_THROTTLE: return "Virtual Throttle";
    default: return "Virtual Joystick";
    }
}

/* Gives each set bit of mask, in bit order, the next of count joystick
   controls: f(bit, control index). */
template <typename F>
void ForEachMapped(uint32_t mask, int bits, int count, F f)
{
    // The control index advances only on set bits. Mask 0x0B with count 3 calls f(0, 0), f(1, 1)
    // and f(3, 2); with count 2 it stops after bit 1. bits may be at most 32, the width of the
    // shifted value.
    int control = 0;
    for (int bit = 0; bit < bits && control < count; ++bit) {
        if (mask & (1u << bit)) {
            f(bit, control++);
        }
    }
}

// The values start at zero. A count of 0 gives a null array and still succeeds, so a device
// without hats, say, is not mistaken for a failed allocation.
template <typename T>
bool AllocateValues(int count, T **values)
{
    *values = count > 0 ? (T *)HUX_calloc((size_t)count, sizeof(T)) : nullptr;
    return count <= 0 || *values;
}

// Builds the whole device before linking it, so a failure leaves the list unchanged. Returns the
// new device index, or a negative value on error. The caller holds the joystick lock.
int AttachVirtual(const HUX_VirtualJoystickDesc *desc)
{
    if (!desc) {
        return HUX_InvalidParamError("desc");
    }
    if (desc->version != HUX_VIRTUAL_JOYSTICK_DESC_VERSION) {
        return HUX_SetError("Unsupported virtual joystick description version %d", desc->version);
    }

    VirtualDevice *vjoy = hux::HeapObject<VirtualDevice>();
    if (!vjoy) {
        return -1;
    }
    // The description is copied, so the application may discard its own. The copied userdata
    // pointer is still handed to the callbacks and must stay valid while the device is attached.
    vjoy->desc = *desc;
    HUX_VirtualJoystickDesc &d = vjoy->desc;

    int left_trigger = -1;
    int right_trigger = -1;
    if (d.type == HUX_JOYSTICK_TYPE_GAMECONTROLLER) {
        if (!d.button_mask) {
            // Sets one bit per button: 10 buttons give 0x3FF. Shifting a 32-bit value by 32 or
            // more is undefined, hence the separate case.
            d.button_mask = d.nbuttons >= 32 ? 0xFFFFFFFFu : (1u << d.nbuttons) - 1;
        }
        if (!d.axis_mask) {
            // Axes are taken in pairs: 2 give 0x03, 4 give 0x0F and 6 give 0x3F. With 5 the last
            // pair is incomplete, so the mask stays 0x0F and has no triggers.
            d.axis_mask = (d.naxes > 1 ? 0x03u : 0) | (d.naxes > 3 ? 0x0Cu : 0) | (d.naxes > 5 ? 0x30u : 0);
        }
        // Uses the same assignment as VIRTUAL_JoystickGetGamepadMapping, so both agree on which
        // axes are triggers. Mask 0x33 with 4 axes puts the triggers on axes 2 and 3.
        ForEachMapped(d.axis_mask, GAMEPAD_AXIS_COUNT, d.naxes, [&](int bit, int axis) {
            if (bit == GAMEPAD_AXIS_LEFTTRIGGER) {
                left_trigger = axis;
            } else if (bit == GAMEPAD_AXIS_RIGHTTRIGGER) {
                right_trigger = axis;
            }
        });
    }

    // Must run before d.name is cleared. The device owns this copy, and the GUID below is made
    // from it too.
    vjoy->name = HUX_strdup(d.name ? d.name : DefaultName(d.type));
    /* The description's name belongs to the application. */
    d.name = nullptr;
    if (!vjoy->name || !AllocateValues(d.naxes, &vjoy->axes) || !AllocateValues(d.nbuttons, &vjoy->buttons) ||
        !AllocateValues(d.nhats, &vjoy->hats)) {
        FreeDevice(vjoy);
        return HUX_OutOfMemory();
    }
    vjoy->guid = HUX_CreateJoystickGUID(HUX_HARDWARE_BUS_VIRTUAL, d.vendor_id, d.product_id, 0, vjoy->name,
                                        HUX_JOYSTICK_SIGNATURE_VIRTUAL, (uint8_t)d.type);

    /* A released trigger rests at the far end. */
    for (int axis : {left_trigger, right_trigger}) {
        // -1 means the mask gave this trigger no axis. Any other index is below naxes, because
        // ForEachMapped stops there. The remaining axes rest at the zero they were allocated with.
        if (axis >= 0) {
            vjoy->axes[axis] = HUX_JOYSTICK_AXIS_MIN;
        }
    }

    vjoy->instance_id = HUX_GetNextJoystickInstanceID();
    // Appending at the tail keeps the indexes of the devices already attached.
    VirtualDevice **tail = &devices;
    while (*tail) {
        tail = &(*tail)->next;
    }
    *tail = vjoy;

    HUX_PrivateJoystickAdded(vjoy->instance_id);
    // The device is already linked, so it can be found by its instance id. The result is the index
    // across drivers, which HUX_JoystickDetachVirtual translates back, not the position in
    // devices.
    return HUX_JoystickGetDeviceIndexFromInstanceID(vjoy->instance_id);
}

int DetachVirtual(int device_index)
{
    VirtualDevice *vjoy = DeviceAt(device_index);
    if (!vjoy) {
        return HUX_SetError("Virtual joystick data not found");
    }
    // Saved first, because the removal is announced after the device has been freed.
    const HUX_JoystickID instance_id = vjoy->instance_id;
    FreeDevice(vjoy);
    HUX_PrivateJoystickRemoved(instance_id);
    return 0;
}

/* Stores a value that the next update reports. */
template <typename T>
int SetVirtualValue(HUX_Joystick *joystick, int index, T value, T *VirtualDevice::*values,
                    uint16_t HUX_VirtualJoystickDesc::*count, const char *index_error)
{
    // Held over both the checks and the store, so a detach through HUX_JoystickDetachVirtual
    // cannot free the array in between.
    const hux::JoystickLock lock;
    if (!HUX_PrivateJoystickValid(joystick)) {
        return -1;
    }
    // The driver is compared first, since another driver's hwdata is not a VirtualDevice. A null
    // device means it was detached while the joystick stayed open.
    if (joystick->driver != &HUX_VIRTUAL_JoystickDriver || !DeviceOf(joystick)) {
        return HUX_SetError("Invalid joystick");
    }
    // values and count are member pointers that must name an array and its own count, or this
    // bound would not protect the store below.
    if (index < 0 || index >= DeviceOf(joystick)->desc.*count) {
        return HUX_SetError("%s", index_error);
    }
    (DeviceOf(joystick)->*values)[index] = value;
    return 0;
}

/* A count the description can hold, else the parameter's error. */
bool ValidCount(int count, const char *name)
{
    // HUX_JoystickAttachVirtual narrows the counts to 16 bits; unchecked, 65537 would become 1.
    if (count < 0 || count > UINT16_MAX) {
        HUX_InvalidParamError(name);
        return false;
    }
    return true;
}

/* The driver table. */

int VIRTUAL_JoystickInit(void)
{
    return 0;
}

int VIRTUAL_JoystickGetCount(void)
{
    int count = 0;
    for (VirtualDevice *vjoy = devices; vjoy; vjoy = vjoy->next) {
        ++count;
    }
    return count;
}

// Nothing to poll for: attaching and detaching announce their changes themselves.
void VIRTUAL_JoystickDetect(void) { }

const char *VIRTUAL_JoystickGetDeviceName(int device_index)
{
    VirtualDevice *vjoy = DeviceAt(device_index);
    return vjoy ? vjoy->name : nullptr;
}

const char *VIRTUAL_JoystickGetDevicePath(int)
{
    return nullptr;
}

int VIRTUAL_JoystickGetDevicePlayerIndex(int)
{
    return -1;
}

void VIRTUAL_JoystickSetDevicePlayerIndex(int device_index, int player_index)
{
    VirtualDevice *vjoy = DeviceAt(device_index);
    if (vjoy && vjoy->desc.SetPlayerIndex) {
        vjoy->desc.SetPlayerIndex(vjoy->desc.userdata, player_index);
    }
}

HUX_JoystickGUID VIRTUAL_JoystickGetDeviceGUID(int device_index)
{
    VirtualDevice *vjoy = DeviceAt(device_index);
    return vjoy ? vjoy->guid : HUX_JoystickGUID{};
}

HUX_JoystickID VIRTUAL_JoystickGetDeviceInstanceID(int device_index)
{
    VirtualDevice *vjoy = DeviceAt(device_index);
    return vjoy ? vjoy->instance_id : -1;
}

int VIRTUAL_JoystickOpen(HUX_Joystick *joystick, int device_index)
{
    VirtualDevice *vjoy = DeviceAt(device_index);
    if (!vjoy) {
        return HUX_SetError("No such device");
    }
    joystick->instance_id = vjoy->instance_id;
    joystick->hwdata = vjoy;
    // The full counts, not limited to REPORTED_CONTROLS, so a joystick can have controls that
    // updates do not report.
    joystick->naxes = vjoy->desc.naxes;
    joystick->nbuttons = vjoy->desc.nbuttons;
    joystick->nhats = vjoy->desc.nhats;
    vjoy->joystick = joystick;
    return 0;
}

/* The callback's answer; the texts for a detached joystick and a missing
   callback. */
template <typename Callback, typename... Args>
int Request(HUX_Joystick *joystick, Callback HUX_VirtualJoystickDesc::*callback, const char *what, Args... args)
{
    VirtualDevice *vjoy = DeviceOf(joystick);
    if (!vjoy) {
        return HUX_SetError("%s failed, device disconnected", what);
    }
    if (!(vjoy->desc.*callback)) {
        return HUX_Unsupported();
    }
    // userdata goes first, then the arguments in the caller's order. The callback's result is
    // returned unchanged.
    return (vjoy->desc.*callback)(vjoy->desc.userdata, args...);
}

int VIRTUAL_JoystickRumble(HUX_Joystick *joystick, uint16_t low_frequency_rumble, uint16_t high_frequency_rumble)
{
    return Request(joystick, &HUX_VirtualJoystickDesc::Rumble, "Rumble", low_frequency_rumble, high_frequency_rumble);
}

int VIRTUAL_JoystickRumbleTriggers(HUX_Joystick *joystick, uint16_t left_rumble, uint16_t right_rumble)
{
    return Request(joystick, &HUX_VirtualJoystickDesc::RumbleTriggers, "Rumble", left_rumble, right_rumble);
}

// Each capability follows from the presence of its callback, the same test Request makes before
// calling it. A detached joystick has none.
uint32_t VIRTUAL_JoystickGetCapabilities(HUX_Joystick *joystick)
{
    VirtualDevice *vjoy = DeviceOf(joystick);
    if (!vjoy) {
        return 0;
    }
    return (vjoy->desc.Rumble ? HUX_JOYCAP_RUMBLE : 0) | (vjoy->desc.RumbleTriggers ? HUX_JOYCAP_RUMBLE_TRIGGERS : 0) |
        (vjoy->desc.SetLED ? HUX_JOYCAP_LED : 0);
}

int VIRTUAL_JoystickSetLED(HUX_Joystick *joystick, uint8_t red, uint8_t green, uint8_t blue)
{
    return Request(joystick, &HUX_VirtualJoystickDesc::SetLED, "SetLED", red, green, blue);
}

int VIRTUAL_JoystickSendEffect(HUX_Joystick *joystick, const void *data, int size)
{
    return Request(joystick, &HUX_VirtualJoystickDesc::SendEffect, "SendEffect", data, size);
}

int VIRTUAL_JoystickSetSensorsEnabled(HUX_Joystick *, HUX_bool)
{
    return HUX_Unsupported();
}

void VIRTUAL_JoystickUpdate(HUX_Joystick *joystick)
{
    VirtualDevice *vjoy = DeviceOf(joystick);
    if (!vjoy) {
        return;
    }
    // Runs before the values are read, so whatever the callback sets is reported in this same
    // update.
    if (vjoy->desc.Update) {
        vjoy->desc.Update(vjoy->desc.userdata);
        /* The callback may have detached the device. */
        vjoy = DeviceOf(joystick);
        if (!vjoy) {
            return;
        }
    }
    /* Controls past the first 256 keep their values unreported. */
    for (int i = 0; i < std::min<int>(vjoy->desc.naxes, REPORTED_CONTROLS); ++i) {
        // The limit of 256 keeps i at 255 or less, so the cast to a byte loses nothing.
        HUX_PrivateJoystickAxis(joystick, (uint8_t)i, vjoy->axes[i]);
    }
    for (int i = 0; i < std::min<int>(vjoy->desc.nbuttons, REPORTED_CONTROLS); ++i) {
        HUX_PrivateJoystickButton(joystick, (uint8_t)i, vjoy->buttons[i]);
    }
    for (int i = 0; i < std::min<int>(vjoy->desc.nhats, REPORTED_CONTROLS); ++i) {
        HUX_PrivateJoystickHat(joystick, (uint8_t)i, vjoy->hats[i]);
    }
}

void VIRTUAL_JoystickClose(HUX_Joystick *joystick)
{
    VirtualDevice *vjoy = DeviceOf(joystick);
    // After a detach both links are already cleared and nothing is left to do. Otherwise the
    // device stays attached with its values and can be opened again.
    if (vjoy) {
        vjoy->joystick = nullptr;
        joystick->hwdata = nullptr;
    }
}

void VIRTUAL_JoystickQuit(void)
{
    // FreeDevice unlinks the head, which moves devices on to the next one and ends the loop. No
    // removal is announced here.
    while (devices) {
        FreeDevice(devices);
    }
}

HUX_bool VIRTUAL_JoystickGetGamepadMapping(int device_index, HUX_GamepadMapping *out)
{
    VirtualDevice *vjoy = DeviceAt(device_index);
    if (!vjoy || vjoy->desc.type != HUX_JOYSTICK_TYPE_GAMECONTROLLER) {
        return HUX_FALSE;
    }
    /* The gamepad's buttons and then its axes, in mapping order. */
    HUX_InputMapping *buttons = &out->a;
    // The fields from a and from leftx are addressed as arrays, so their order in
    // HUX_GamepadMapping must match the mask bits.
    HUX_InputMapping *axes = &out->leftx;
    // With button mask 0x05, entry 0 gets button 0 and entry 2 gets button 1. Entries of clear
    // bits are left as passed. Targets stay below 20 and fit a byte.
    ForEachMapped(vjoy->desc.button_mask, GAMEPAD_BUTTON_COUNT, vjoy->desc.nbuttons, [buttons](int bit, int button) {
        buttons[bit].kind = EMappingKind_Button;
        buttons[bit].target = (uint8_t)button;
    });
    ForEachMapped(vjoy->desc.axis_mask, GAMEPAD_AXIS_COUNT, vjoy->desc.naxes, [axes](int bit, int axis) {
        axes[bit].kind = EMappingKind_Axis;
        axes[bit].target = (uint8_t)axis;
    });
    return HUX_TRUE;
}

}  // namespace

// The initialisers are positional, so their order must follow the members of HUX_JoystickDriver.
// The table's address also identifies virtual joysticks in the checks on driver.
HUX_JoystickDriver HUX_VIRTUAL_JoystickDriver = {
    VIRTUAL_JoystickInit,
    VIRTUAL_JoystickGetCount,
    VIRTUAL_JoystickDetect,
    VIRTUAL_JoystickGetDeviceName,
    VIRTUAL_JoystickGetDevicePath,
    VIRTUAL_JoystickGetDevicePlayerIndex,
    VIRTUAL_JoystickSetDevicePlayerIndex,
    VIRTUAL_JoystickGetDeviceGUID,
    VIRTUAL_JoystickGetDeviceInstanceID,
    VIRTUAL_JoystickOpen,
    VIRTUAL_JoystickRumble,
    VIRTUAL_JoystickRumbleTriggers,
    VIRTUAL_JoystickGetCapabilities,
    VIRTUAL_JoystickSetLED,
    VIRTUAL_JoystickSendEffect,
    VIRTUAL_JoystickSetSensorsEnabled,
    VIRTUAL_JoystickUpdate,
    VIRTUAL_JoystickClose,
    VIRTUAL_JoystickQuit,
    VIRTUAL_JoystickGetGamepadMapping,
};

/* The application's entries. */

int HUX_JoystickAttachVirtual(int type, int naxes, int nbuttons, int nhats)
{
    if (!ValidCount(naxes, "naxes") || !ValidCount(nbuttons, "nbuttons") || !ValidCount(nhats, "nhats")) {
        return -1;
    }
    HUX_VirtualJoystickDesc desc;
    // The zeroed name and masks make AttachVirtual choose its defaults, and the null callbacks
    // make requests such as rumble report as unsupported.
    HUX_zero(desc);
    desc.version = HUX_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = (uint16_t)type;
    desc.naxes = (uint16_t)naxes;
    desc.nbuttons = (uint16_t)nbuttons;
    desc.nhats = (uint16_t)nhats;
    return HUX_JoystickAttachVirtualEx(&desc);
}

int HUX_JoystickAttachVirtualEx(const HUX_VirtualJoystickDesc *desc)
{
    // Covers linking the device, announcing it and looking up its index, so the list cannot change
    // between those steps for others who take the lock.
    const hux::JoystickLock lock;
    return AttachVirtual(desc);
}

int HUX_JoystickDetachVirtual(int device_index)
{
    HUX_JoystickDriver *driver;
    int driver_index;
    // Taken before the index is translated; otherwise another thread's attach or detach could make
    // driver_index mean a different device.
    const hux::JoystickLock lock;
    // driver and driver_index are used only once the lookup has succeeded. The driver test refuses
    // devices that belong to another driver.
    if (HUX_GetDriverAndJoystickIndex(device_index, &driver, &driver_index) && driver == &HUX_VIRTUAL_JoystickDriver) {
        return DetachVirtual(driver_index);
    }
    return HUX_SetError("Virtual joystick not found at provided index");
}

HUX_bool HUX_JoystickIsVirtual(int device_index)
{
    HUX_JoystickDriver *driver;
    int driver_index;
    const hux::JoystickLock lock;
    // An index that no driver has gives false, without reading driver.
    return HUX_GetDriverAndJoystickIndex(device_index, &driver, &driver_index) && driver == &HUX_VIRTUAL_JoystickDriver;
}

int HUX_JoystickSetVirtualAxis(HUX_Joystick *joystick, int axis, int16_t value)
{
    // Picks the axis array together with its count; the button and hat setters below do the same
    // with theirs.
    return SetVirtualValue(joystick, axis, value, &VirtualDevice::axes, &HUX_VirtualJoystickDesc::naxes,
                           "Invalid axis index");
}

int HUX_JoystickSetVirtualButton(HUX_Joystick *joystick, int button, uint8_t value)
{
    return SetVirtualValue(joystick, button, value, &VirtualDevice::buttons, &HUX_VirtualJoystickDesc::nbuttons,
                           "Invalid button index");
}

int HUX_JoystickSetVirtualHat(HUX_Joystick *joystick, int hat, uint8_t value)
{
    return SetVirtualValue(joystick, hat, value, &VirtualDevice::hats, &HUX_VirtualJoystickDesc::nhats,
                           "Invalid hat index");
}
