/* Two served Joy-Con halves as one joystick: the pairing that runs after
   every device-list pass, and the driver of the combined device, which
   hands every request to both halves' drivers. */
#include "HUX_internal.h"

#include "HUX_hidapi_exchange.h"

namespace {

using namespace hidapi;

// HIDAPI_CreateCombinedJoyCons looks through the device list for a left and a right half that have
// a driver and no parent, and adds a virtual device with the two as its children. The driver in
// this file keeps no context of its own: its slots reach the hardware through device->children and
// the driver of each child. Both children work on the one HUX_Joystick that was opened for the
// pair. Rumble, LED and sensor requests succeed when one half takes them, while opening and
// updating need every child to succeed.
constexpr char LABEL_COMBINED[] = "HUX_JOYSTICK_HIDAPI_COMBINED";
constexpr uint16_t USB_VENDOR_NINTENDO = 0x057E;
constexpr uint16_t USB_PRODUCT_NINTENDO_SWITCH_JOYCON_PAIR = 0x2008;

/* Calls op on every child in order; 0 when at least one child took it. */
template <typename Op>
int FanOut(HUX_HIDAPI_Device *device, Op op)
{
    // Starts as a failure, so a device without children gives -1. A success does not end the loop:
    // when the left half returns -1 and the right one 0, both have been called and the result is
    // 0.
    int result = -1;
    for (int i = 0; i < device->num_children; ++i) {
        if (op(device->children[i]) == 0) {
            result = 0;
        }
    }
    return result;
}

HUX_bool IsSupportedDevice(HUX_HIDAPI_Device *, const char *, HUX_GameControllerType, uint16_t, uint16_t, uint16_t, int,
                           int, int, int)
{
    // Claims nothing by name, type or ids, which keeps this driver off the single halves.
    return HUX_FALSE;
}

HUX_bool InitDevice(HUX_HIDAPI_Device *device)
{
    return HIDAPI_JoystickConnected(device, nullptr);
}

HUX_bool UpdateDevice(HUX_HIDAPI_Device *device)
{
    // False from the start when there are no children. A failing child does not end the loop, so
    // the other half is still updated in this pass, yet one failure makes the whole result false.
    bool result = device->num_children > 0;
    for (int i = 0; i < device->num_children; ++i) {
        HUX_HIDAPI_Device *child = device->children[i];
        if (!child->driver->UpdateDevice(child)) {
            result = false;
        }
    }
    return result;
}

/* A child's serial: the one its open gave the joystick, else its device's. */
char *TakeSerial(HUX_Joystick *joystick, const HUX_HIDAPI_Device *child)
{
    // Takes the string over from the joystick. The field is cleared so that the text has one owner
    // and the next child's serial is not mixed up with this one. The caller frees the result,
    // which is nullptr when neither source has a serial.
    char *serial = joystick->serial;
    joystick->serial = nullptr;
    if (!serial && child->serial) {
        serial = HUX_strdup(child->serial);
    }
    return serial;
}

/* Appends part after a comma; the text stays as it was when it cannot grow. */
void AppendSerial(char **text, const char *part)
{
    if (!*text) {
        *text = HUX_strdup(part);
        return;
    }
    // Old text, comma, new part and terminator: "ABC" and "DEF" need 3 + 1 + 3 + 1 = 8 bytes for
    // "ABC,DEF". The same length bounds both appends below.
    const size_t length = HUX_strlen(*text) + 1 + HUX_strlen(part) + 1;
    char *grown = (char *)HUX_realloc(*text, length);
    if (!grown) {
        return;
    }
    HUX_strlcat(grown, ",", length);
    HUX_strlcat(grown, part, length);
    *text = grown;
}

// The children are opened in order on the same joystick. Their serials gather in a local string,
// and the joystick gets the joined text, left half first, once every child is open.
HUX_bool OpenJoystick(HUX_HIDAPI_Device *device, HUX_Joystick *joystick)
{
    char *serial = nullptr;
    for (int i = 0; i < device->num_children; ++i) {
        HUX_HIDAPI_Device *child = device->children[i];
        if (!child->driver->OpenJoystick(child, joystick)) {
            // Closes the children opened so far in reverse order and leaves out the one that
            // failed: a failure at i = 1 closes child 0, a failure at i = 0 closes nothing.
            while (i-- > 0) {
                HUX_HIDAPI_Device *opened = device->children[i];
                opened->driver->CloseJoystick(opened, joystick);
            }
            HUX_free(serial);
            return HUX_FALSE;
        }
        if (char *part = TakeSerial(joystick, child)) {
            AppendSerial(&serial, part);
            HUX_free(part);
        }
    }
    joystick->serial = serial;
    return HUX_TRUE;
}

int RumbleJoystick(HUX_HIDAPI_Device *device, HUX_Joystick *joystick, uint16_t low, uint16_t high)
{
    return FanOut(device,
                  [&](HUX_HIDAPI_Device *child) { return child->driver->RumbleJoystick(child, joystick, low, high); });
}

int RumbleJoystickTriggers(HUX_HIDAPI_Device *device, HUX_Joystick *joystick, uint16_t left, uint16_t right)
{
    return FanOut(device, [&](HUX_HIDAPI_Device *child) {
        return child->driver->RumbleJoystickTriggers(child, joystick, left, right);
    });
}

uint32_t GetJoystickCapabilities(HUX_HIDAPI_Device *device, HUX_Joystick *joystick)
{
    // The union of the children's bits: a feature of one half counts for the pair, which fits
    // FanOut, where one half is enough for success.
    uint32_t caps = 0;
    for (int i = 0; i < device->num_children; ++i) {
        HUX_HIDAPI_Device *child = device->children[i];
        caps |= child->driver->GetJoystickCapabilities(child, joystick);
    }
    return caps;
}

int SetJoystickLED(HUX_HIDAPI_Device *device, HUX_Joystick *joystick, uint8_t red, uint8_t green, uint8_t blue)
{
    return FanOut(device, [&](HUX_HIDAPI_Device *child) {
        return child->driver->SetJoystickLED(child, joystick, red, green, blue);
    });
}

int SetJoystickSensorsEnabled(HUX_HIDAPI_Device *device, HUX_Joystick *joystick, HUX_bool enabled)
{
    return FanOut(device, [&](HUX_HIDAPI_Device *child) {
        return child->driver->SetJoystickSensorsEnabled(child, joystick, enabled);
    });
}

void CloseJoystick(HUX_HIDAPI_Device *device, HUX_Joystick *joystick)
{
    for (int i = 0; i < device->num_children; ++i) {
        HUX_HIDAPI_Device *child = device->children[i];
        child->driver->CloseJoystick(child, joystick);
    }
}

/* A half by its GUID's ids, so that a product the Switch driver wrote
   there counts. */
bool IsHalf(HUX_HIDAPI_Device *device, bool left)
{
    uint16_t vendor, product;
    HUX_GetJoystickGUIDInfo(device->guid, &vendor, &product, nullptr, nullptr);
    if (left ? HUX_IsJoystickNintendoSwitchJoyConLeft(vendor, product)
             : HUX_IsJoystickNintendoSwitchJoyConRight(vendor, product)) {
        return true;
    }
    // The grip's ids do not tell the sides apart, so its device name has to contain the side's
    // mark.
    return HUX_IsJoystickNintendoSwitchJoyConGrip(vendor, product) && HUX_strstr(device->name, left ? "(L)" : "(R)");
}

}  // namespace

// The slots left out take the defaults of Operations: player index -1, effects unsupported,
// nothing to free.
HUX_HIDAPI_DeviceDriver HUX_HIDAPI_DriverCombined = Driver<NoHints<LABEL_COMBINED>>({
    .IsSupportedDevice = IsSupportedDevice,
    .InitDevice = InitDevice,
    .UpdateDevice = UpdateDevice,
    .OpenJoystick = OpenJoystick,
    .RumbleJoystick = RumbleJoystick,
    .RumbleJoystickTriggers = RumbleJoystickTriggers,
    .GetJoystickCapabilities = GetJoystickCapabilities,
    .SetJoystickLED = SetJoystickLED,
    .SetJoystickSensorsEnabled = SetJoystickSensorsEnabled,
    .CloseJoystick = CloseJoystick,
});

// Makes at most one pair per call and returns true when it did; with four free halves in the list,
// the second pair takes a second call.
HUX_INTERNAL HUX_bool HIDAPI_CreateCombinedJoyCons(void)
{
    if (!HUX_HIDAPI_combine_joycons) {
        return HUX_FALSE;
    }
    HUX_HIDAPI_Device *left = nullptr, *right = nullptr;
    for (HUX_HIDAPI_Device *device = HUX_HIDAPI_devices; device && !(left && right); device = device->next) {
        // A half that already has a parent is passed over, so it cannot end up in two pairs.
        if (!device->driver || device->parent) {
            continue;
        }
        if (!left && IsHalf(device, true)) {
            left = device;
        } else if (!right && IsHalf(device, false)) {
            right = device;
        }
    }
    if (!left || !right) {
        return HUX_FALSE;
    }

    // On the heap because the combined device goes on using the array after this call. It is freed
    // here when no device was created; once there is one, the array is left to it, also on the
    // path that deletes the device for want of a driver.
    HUX_HIDAPI_Device **children = (HUX_HIDAPI_Device **)HUX_malloc(2 * sizeof(*children));
    if (!children) {
        return HUX_FALSE;
    }
    children[0] = left;
    children[1] = right;

    wchar_t manufacturer[] = L"Nintendo";
    wchar_t product[] = L"Switch Joy-Con (L/R)";
    char path[] = "nintendo_joycons_combined";
    HUX_hid_device_info info = {};
    info.path = path;
    info.vendor_id = USB_VENDOR_NINTENDO;
    info.product_id = USB_PRODUCT_NINTENDO_SWITCH_JOYCON_PAIR;
    info.interface_number = -1;
    info.usage_page = 1;
    info.usage = 5;
    info.manufacturer_string = manufacturer;
    info.product_string = product;

    HUX_HIDAPI_Device *combined = HIDAPI_AddDevice(&info, 2, children);
    if (!combined) {
        HUX_free(children);
        return HUX_FALSE;
    }
    if (!combined->driver) {
        HIDAPI_DelDevice(combined);
        return HUX_FALSE;
    }
    return HUX_TRUE;
}
