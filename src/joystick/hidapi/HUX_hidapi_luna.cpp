/* The Amazon Luna controller: a 10-byte report over USB, three reports over
   Bluetooth, rumble on product 0x0419. */
#include "HUX_internal.h"

#include "HUX_hidapi_pads.h"

namespace {

using namespace hidapi_pads;

constexpr char HINT_LUNA[] = "HUX_JOYSTICK_HIDAPI_LUNA";
constexpr char NAME_LUNA[] = "Amazon Luna Controller";
constexpr uint16_t PRODUCT_LUNA_RUMBLE = 0x0419;
constexpr int USB_REPORT_SIZE = 10;
constexpr int BT_STATE_MIN_SIZE = 17;
constexpr uint8_t STICK_CENTRE = 0x7F;
// 65535 / 655 is 100, so full strength becomes 100 and 0x8000 becomes 50; strengths below 655
// become 0.
constexpr uint16_t RUMBLE_STEP = 655; /* strength per percent */

/* The previous report. */
struct Context {
    uint8_t last_state[64];
};

int16_t ByteAxis(uint8_t b)
{
    return (int16_t)HIDAPI_RemapVal(b, 0, 255, INT16_MIN, INT16_MAX);
}

int16_t StickAxis(uint8_t b)
{
    // ByteAxis spreads 0 to 255 over the whole range, which has no exact middle: 0x7F would come
    // out near -129. The resting value is therefore sent as 0 outright.
    return b == STICK_CENTRE ? 0 : ByteAxis(b);
}

/* A 10-bit trigger of the Bluetooth report. */
int16_t TriggerAxis(const uint8_t *p)
{
    // Low byte first, and the mask drops the six upper bits of the second byte. FF 03 gives 1023,
    // then 511 after the subtraction, and so the full 32767.
    const float v = (float)((p[0] | (p[1] << 8)) & 0x3FF) - 512;
    return (int16_t)HIDAPI_RemapVal(v, -512, 511, INT16_MIN, INT16_MAX);
}

constexpr BitButton USB_BYTE1[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 9}, {5, 10}, {6, 4}, {7, 6}};
constexpr BitButton USB_BYTE2[] = {{0, 5}, {1, 15}, {2, 7}, {3, 8}};
// Together the Bluetooth tables reach the same buttons as the USB ones except button 5, which
// comes in a report of its own.
constexpr BitButton BT_BYTE14[] = {{0, 0}, {1, 1}, {3, 2}, {4, 3}, {6, 9}, {7, 10}};
constexpr BitButton BT_BYTE15[] = {{3, 6}, {5, 7}, {6, 8}};
constexpr BitButton BT_BYTE16[] = {{0, 4}, {1, 15}};

// Reads up to data[9], so the caller must have checked the size. The report is kept last, since
// the compares need the old bytes until then.
void HandleUSBState(HUX_Joystick *joystick, Context *ctx, const uint8_t *data, int size)
{
    const uint8_t *last = ctx->last_state;
    ReportChangedBits(joystick, data[1], last[1], USB_BYTE1);
    ReportChangedBits(joystick, data[2], last[2], USB_BYTE2);
    if (data[3] != last[3]) {
        ReportDpad(joystick, data[3] & 0x0F);
    }
    for (uint8_t axis = 0; axis < 4; ++axis) {
        HUX_PrivateJoystickAxis(joystick, axis, StickAxis(data[4 + axis]));
    }
    // Triggers go through ByteAxis, as 0x7F is a half pull here and not a position of rest.
    HUX_PrivateJoystickAxis(joystick, 4, ByteAxis(data[8]));
    HUX_PrivateJoystickAxis(joystick, 5, ByteAxis(data[9]));
    KeepReport(ctx->last_state, data, size);
}

HUX_JoystickPowerLevel BatteryLevel(uint8_t charge)
{
    // Integer division rounds down: a charge of 2 gives 0 and is empty, 3 gives 1 and is low, 54
    // gives 21 and is medium.
    const int percent = charge * 100 / 255;
    return percent == 0 ? HUX_JOYSTICK_POWER_EMPTY
        : percent <= 20 ? HUX_JOYSTICK_POWER_LOW
        : percent <= 70 ? HUX_JOYSTICK_POWER_MEDIUM
                        : HUX_JOYSTICK_POWER_FULL;
}

void HandleBluetoothState(HUX_Joystick *joystick, Context *ctx, const uint8_t *data, int size)
{
    // Reports 0x02 and 0x04 return before KeepReport, so they do not overwrite the state bytes
    // compared further down.
    if (data[0] == 0x02 && size >= 2) {
        HUX_PrivateJoystickButton(joystick, 5, data[1] & 1);
        return;
    }
    if (data[0] == 0x04 && size >= 2) {
        HUX_PrivateJoystickBatteryLevel(joystick, BatteryLevel(data[1]));
        return;
    }
    if (data[0] != 0x01 || size < BT_STATE_MIN_SIZE) {
        return;
    }
    const uint8_t *last = ctx->last_state;
    if (data[13] != last[13]) {
        ReportDpad(joystick, (data[13] & 0x0F) - 1); /* 1 is up here */
    }
    ReportChangedBits(joystick, data[14], last[14], BT_BYTE14);
    ReportChangedBits(joystick, data[15], last[15], BT_BYTE15);
    ReportChangedBits(joystick, data[16], last[16], BT_BYTE16);
    for (uint8_t axis = 0; axis < 4; ++axis) {
        HUX_PrivateJoystickAxis(joystick, axis, StickAxis(data[2 + 2 * axis]));
    }
    HUX_PrivateJoystickAxis(joystick, 4, TriggerAxis(data + 9));
    HUX_PrivateJoystickAxis(joystick, 5, TriggerAxis(data + 11));
    KeepReport(ctx->last_state, data, size);
}

HUX_bool UpdateDevice(HUX_HIDAPI_Device *device)
{
    return UpdateOneJoystick<64>(device, [&](HUX_Joystick *joystick, const uint8_t *report, int size) {
        if (!joystick) {
            return;
        }
        // The size alone picks the layout; every other size goes on to the Bluetooth handler,
        // which checks the report number and length itself.
        if (size == USB_REPORT_SIZE) {
            HandleUSBState(joystick, Ctx<Context>(device), report, size);
        } else {
            HandleBluetoothState(joystick, Ctx<Context>(device), report, size);
        }
    });
}

int RumbleJoystick(HUX_HIDAPI_Device *device, HUX_Joystick *, uint16_t low, uint16_t high)
{
    if (device->product_id != PRODUCT_LUNA_RUMBLE) {
        return HUX_Unsupported();
    }
    const uint8_t report[] = {0x03, 0x0F, 0x00, 0x00, (uint8_t)(low / RUMBLE_STEP), (uint8_t)(high / RUMBLE_STEP),
                              0xFF, 0x00, 0xEB};
    return QueueRumble(device, report);
}

uint32_t GetJoystickCapabilities(HUX_HIDAPI_Device *device, HUX_Joystick *)
{
    // Tests the same product as RumbleJoystick, so the two must change together.
    return device->product_id == PRODUCT_LUNA_RUMBLE ? HUX_JOYCAP_RUMBLE : 0;
}

}  // namespace

HUX_HIDAPI_DeviceDriver HUX_HIDAPI_DriverLuna = Driver<EnablingHints<HINT_LUNA>>({
    .IsSupportedDevice = IsSupportedType<HUX_CONTROLLER_TYPE_AMAZON_LUNA>,
    .InitDevice = InitTypedDevice<Context, HUX_CONTROLLER_TYPE_AMAZON_LUNA, NAME_LUNA>,
    .UpdateDevice = UpdateDevice,
    .OpenJoystick = OpenWithClearedContext<Context, 16, HUX_JOYSTICK_POWER_FULL>,
    .RumbleJoystick = RumbleJoystick,
    .GetJoystickCapabilities = GetJoystickCapabilities,
});
