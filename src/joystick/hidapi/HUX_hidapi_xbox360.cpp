/* The Xbox 360 wired controller driver, and the state report that the
   wireless receiver's slots carry as well. */
#include "HUX_internal.h"

#include <algorithm>

#include "HUX_hidapi_xbox.h"

namespace hidapi_xbox {

namespace {

// These three ids are turned down in IsSupportedDevice even when the pad's type is Xbox 360, so a
// new exception needs its id here and a test there.
constexpr uint16_t VENDOR_MICROSOFT = 0x045E;
constexpr uint16_t VENDOR_NVIDIA = 0x0955;
constexpr uint16_t PRODUCT_WIRELESS_RECEIVER_1 = 0x0291;
constexpr uint16_t PRODUCT_WIRELESS_RECEIVER_2 = 0x0719;
// An Xbox 360 type interface with this protocol is refused here and accepted by the receiver
// driver; the two tests have to stay opposite, or both drivers would claim one slot.
constexpr int XB360W_IFACE_PROTOCOL = 0x81;

constexpr uint8_t STATE_REPORT = 0x00;
constexpr int READ_SIZE = 64;

// One per device, made by InitDevice and kept across opens. last_state has to hold
// XBOX360_STATE_COPY bytes, since HandleXbox360State may copy that many into it.
struct Context {
    HUX_HIDAPI_Device *device;
    HUX_Joystick *joystick; /* nullptr while none is open */
    int player_index;
    bool player_lights;
    uint8_t last_state[XBOX360_STATE_COPY];
};

// One entry per bit, lowest first: 0x01 is up on the pad and 0x10 is start.
constexpr ButtonBits DPAD_BYTE = {
    HUX_CONTROLLER_BUTTON_DPAD_UP,    HUX_CONTROLLER_BUTTON_DPAD_DOWN,  HUX_CONTROLLER_BUTTON_DPAD_LEFT,
    HUX_CONTROLLER_BUTTON_DPAD_RIGHT, HUX_CONTROLLER_BUTTON_START,      HUX_CONTROLLER_BUTTON_BACK,
    HUX_CONTROLLER_BUTTON_LEFTSTICK,  HUX_CONTROLLER_BUTTON_RIGHTSTICK,
};
constexpr ButtonBits FACE_BYTE = {
    HUX_CONTROLLER_BUTTON_LEFTSHOULDER,
    HUX_CONTROLLER_BUTTON_RIGHTSHOULDER,
    HUX_CONTROLLER_BUTTON_GUIDE,
    NO_BUTTON,
    HUX_CONTROLLER_BUTTON_A,
    HUX_CONTROLLER_BUTTON_B,
    HUX_CONTROLLER_BUTTON_X,
    HUX_CONTROLLER_BUTTON_Y,
};

// Reads a little-endian signed value byte by byte, so alignment does not matter: 0x34 0x12 gives
// 0x1234, and 0xFF 0xFF gives 65535, which the cast turns into -1.
int16_t S16(const uint8_t *data)
{
    return (int16_t)(data[0] | (data[1] << 8));
}

int16_t Trigger(uint8_t value)
{
    // 257 stretches 0 to 255 over the whole axis without a gap at either end: 0 gives -32768, 128
    // gives 128 and 255 gives 65535 - 32768 = 32767.
    return (int16_t)(value * 257 - 32768);
}

// Serves the open, a change of player and a change of the hint alike, so it reads both settings
// from the context. Player 1 with lights on sends 01 03 07; with lights off the last byte is 0.
void UpdateLights(Context *ctx)
{
    const uint8_t report[] = {0x01, 0x03, Xbox360LightsValue(ctx->player_lights, ctx->player_index)};
    HUX_hid_write(ctx->device->dev, report, sizeof(report));
}

HUX_bool IsSupportedDevice(HUX_HIDAPI_Device *, const char *, HUX_GameControllerType type, uint16_t vendor_id,
                           uint16_t product_id, uint16_t, int interface_number, int, int, int interface_protocol)
{
    if (vendor_id == VENDOR_NVIDIA) {
        return HUX_FALSE; /* served by its own driver */
    }
    if (vendor_id == VENDOR_MICROSOFT &&
        (product_id == PRODUCT_WIRELESS_RECEIVER_1 || product_id == PRODUCT_WIRELESS_RECEIVER_2)) {
        return HUX_FALSE; /* the wireless receiver */
    }
    if (type == HUX_CONTROLLER_TYPE_XBOX360 && interface_protocol == XB360W_IFACE_PROTOCOL) {
        return HUX_FALSE;
    }
    // Interface 0 passes, and so does a negative number.
    if (interface_number > 0) {
        return HUX_FALSE; /* the headset and other interfaces */
    }
    return type == HUX_CONTROLLER_TYPE_XBOX360;
}

HUX_bool InitDevice(HUX_HIDAPI_Device *device)
{
    if (!CreateContext<Context>(device)) {
        return HUX_FALSE;
    }
    device->type = HUX_CONTROLLER_TYPE_XBOX360;
    return HIDAPI_JoystickConnected(device, nullptr);
}

// Ignored while no joystick is open: OpenXbox360 asks for the player index itself, so nothing is
// lost by not storing it here.
void SetDevicePlayerIndex(HUX_HIDAPI_Device *device, HUX_JoystickID, int player_index)
{
    Context *ctx = Ctx<Context>(device);
    if (ctx && ctx->joystick) {
        ctx->player_index = player_index;
        UpdateLights(ctx);
    }
}

HUX_bool UpdateDevice(HUX_HIDAPI_Device *device)
{
    Context *ctx = Ctx<Context>(device);
    return UpdateOneJoystick<READ_SIZE>(device, [ctx](HUX_Joystick *joystick, const uint8_t *data, int size) {
        // Reports of another type share the endpoint and must not reach the decoder, which does
        // not look at the type byte.
        if (joystick && data[0] == STATE_REPORT) {
            HandleXbox360State(joystick, ctx->last_state, data, size);
        }
    });
}

HUX_bool OpenJoystick(HUX_HIDAPI_Device *device, HUX_Joystick *joystick)
{
    Context *ctx = Ctx<Context>(device);
    ctx->joystick = joystick;
    OpenXbox360<Context, UpdateLights>(ctx, joystick, HUX_JOYSTICK_POWER_WIRED);
    return HUX_TRUE;
}

int RumbleJoystick(HUX_HIDAPI_Device *device, HUX_Joystick *, uint16_t low_frequency_rumble,
                   uint16_t high_frequency_rumble)
{
    // The motors take one byte each, so only the high byte of a strength counts: 0x8000 is sent as
    // 0x80, and anything below 0x0100 stops the motor.
    const uint8_t report[] = {
        0x00, 0x08, 0x00, (uint8_t)(low_frequency_rumble >> 8), (uint8_t)(high_frequency_rumble >> 8),
        0x00, 0x00, 0x00};
    return SendReport(device, report, sizeof(report));
}

void CloseJoystick(HUX_HIDAPI_Device *device, HUX_Joystick *)
{
    Context *ctx = Ctx<Context>(device);
    // The callback holds ctx as its user data, so it has to be gone before the context can be
    // freed.
    CloseXbox360<Context, UpdateLights>(ctx);
    ctx->joystick = nullptr;
}

}  // namespace

// Also called by the receiver driver with a pointer into its longer report, so data must point at
// the type byte of the state and size must count from there.
void HandleXbox360State(HUX_Joystick *joystick, uint8_t *last_state, const uint8_t *data, int size)
{
    if (size < (int)sizeof(Xbox360State)) {
        return;
    }
    const Xbox360State &state = ReportAs<Xbox360State>(data);
    // This is a view of last_state and not a copy, which is why the copy at the end has to come
    // after both button comparisons.
    const Xbox360State &last = ReportAs<Xbox360State>(last_state);
    ReportChangedBits(joystick, state.buttons[0], last.buttons[0], DPAD_BYTE);
    ReportChangedBits(joystick, state.buttons[1], last.buttons[1], FACE_BYTE);
    // Axes are passed on with each report, unlike the buttons, which are compared with the last
    // one first.
    HUX_PrivateJoystickAxis(joystick, HUX_CONTROLLER_AXIS_TRIGGERLEFT, Trigger(state.left_trigger));
    HUX_PrivateJoystickAxis(joystick, HUX_CONTROLLER_AXIS_TRIGGERRIGHT, Trigger(state.right_trigger));
    HUX_PrivateJoystickAxis(joystick, HUX_CONTROLLER_AXIS_LEFTX, S16(state.left_x));
    // The complement turns Y up into Y down without overflow: -32768 becomes 32767, where a plain
    // negation would not fit in 16 bits. The price is that 0 becomes -1.
    HUX_PrivateJoystickAxis(joystick, HUX_CONTROLLER_AXIS_LEFTY, (int16_t)~S16(state.left_y));
    HUX_PrivateJoystickAxis(joystick, HUX_CONTROLLER_AXIS_RIGHTX, S16(state.right_x));
    HUX_PrivateJoystickAxis(joystick, HUX_CONTROLLER_AXIS_RIGHTY, (int16_t)~S16(state.right_y));
    HUX_memcpy(last_state, data, (size_t)std::min(size, XBOX360_STATE_COPY));
}

uint8_t Xbox360LightsValue(bool on, int player_index)
{
    // The remainder keeps the sign of the index, so -1 gives 5, while player 5 gives 6 + 1 = 7.
    return on ? (uint8_t)(6 + player_index % 4) : 0;
}

}  // namespace hidapi_xbox

using namespace hidapi_xbox;

HUX_HIDAPI_DeviceDriver HUX_HIDAPI_DriverXbox360 = Driver<EnablingHints<HINT_XBOX_360, HINT_XBOX>>({
    .IsSupportedDevice = IsSupportedDevice,
    .InitDevice = InitDevice,
    .SetDevicePlayerIndex = SetDevicePlayerIndex,
    .UpdateDevice = UpdateDevice,
    .OpenJoystick = OpenJoystick,
    .RumbleJoystick = RumbleJoystick,
    .GetJoystickCapabilities = GetXbox360Capabilities,
    .CloseJoystick = CloseJoystick,
});
