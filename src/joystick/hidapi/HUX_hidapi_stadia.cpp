/* The Google Stadia controller: one state report and a rumble report. */
#include "HUX_internal.h"

#include "HUX_hidapi_pads.h"

namespace {

using namespace hidapi_pads;

// UpdateDevice passes reports to HandleState while a joystick is open. HandleState compares the
// D-pad and button bytes with last_state, sends the axes every time and then keeps the report for
// the next comparison. Rumble goes the other way as one queued report, with no state kept.
constexpr char HINT_STADIA[] = "HUX_JOYSTICK_HIDAPI_STADIA";
constexpr char NAME_STADIA[] = "Google Stadia Controller";
constexpr uint8_t REPORT_STATE = 0x03;
constexpr int STATE_MIN_SIZE = 10;
constexpr uint8_t STICK_CENTRE = 0x80;

/* The previous report. */
struct Context {
    uint8_t last_state[64];
};

// The centre byte gives exactly 0. Byte 0 becomes -128, one step below the mapped range of -127 to
// 127, so its result is clamped before the cast could wrap it.
int16_t StickAxis(uint8_t b)
{
    if (b == STICK_CENTRE) {
        return 0;
    }
    const int value = (int)HIDAPI_RemapVal((float)(b - 128), -127, 127, INT16_MIN, INT16_MAX);
    return (int16_t)(value < INT16_MIN ? INT16_MIN : value);
}

// Pairs of bit and button; the highest button, 16, matches the 17 given to OpenWithClearedContext.
constexpr BitButton STATE_BYTE2[] = {{6, 4}, {4, 5}, {5, 6}, {7, 8}, {0, 15}, {1, 16}};
constexpr BitButton STATE_BYTE3[] = {{6, 0}, {5, 1}, {4, 2}, {3, 3}, {2, 9}, {1, 10}, {0, 7}};

void HandleState(HUX_Joystick *joystick, Context *ctx, const uint8_t *data, int size)
{
    // Byte 9 is the last one read below, hence the minimum of ten.
    if (size < STATE_MIN_SIZE || data[0] != REPORT_STATE) {
        return;
    }
    const uint8_t *last = ctx->last_state;
    if (data[1] != last[1]) {
        ReportDpad(joystick, data[1]);
    }
    ReportChangedBits(joystick, data[2], last[2], STATE_BYTE2);
    ReportChangedBits(joystick, data[3], last[3], STATE_BYTE3);
    for (uint8_t axis = 0; axis < 4; ++axis) {
        HUX_PrivateJoystickAxis(joystick, axis, StickAxis(data[4 + axis]));
    }
    // Multiplying by 257 spreads a byte over the full range: 0 gives -32768 and 255 gives 32767.
    HUX_PrivateJoystickAxis(joystick, 4, (int16_t)(data[8] * 257 - 32768));
    HUX_PrivateJoystickAxis(joystick, 5, (int16_t)(data[9] * 257 - 32768));
    KeepReport(ctx->last_state, data, size);
}

HUX_bool UpdateDevice(HUX_HIDAPI_Device *device)
{
    return UpdateOneJoystick<64>(device, [&](HUX_Joystick *joystick, const uint8_t *report, int size) {
        if (joystick) {
            HandleState(joystick, Ctx<Context>(device), report, size);
        }
    });
}

int RumbleJoystick(HUX_HIDAPI_Device *device, HUX_Joystick *, uint16_t low, uint16_t high)
{
    // Both strengths keep all 16 bits, low byte first: 0x1234 is sent as 34 12.
    const uint8_t report[] = {0x05, (uint8_t)low, (uint8_t)(low >> 8), (uint8_t)high, (uint8_t)(high >> 8)};
    return QueueRumble(device, report);
}

uint32_t GetJoystickCapabilities(HUX_HIDAPI_Device *, HUX_Joystick *)
{
    return HUX_JOYCAP_RUMBLE;
}

}  // namespace

HUX_HIDAPI_DeviceDriver HUX_HIDAPI_DriverStadia = Driver<EnablingHints<HINT_STADIA>>({
    .IsSupportedDevice = IsSupportedType<HUX_CONTROLLER_TYPE_GOOGLE_STADIA>,
    .InitDevice = InitTypedDevice<Context, HUX_CONTROLLER_TYPE_GOOGLE_STADIA, NAME_STADIA>,
    .UpdateDevice = UpdateDevice,
    .OpenJoystick = OpenWithClearedContext<Context, 17, HUX_JOYSTICK_POWER_WIRED>,
    .RumbleJoystick = RumbleJoystick,
    .GetJoystickCapabilities = GetJoystickCapabilities,
});
