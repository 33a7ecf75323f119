/* The PS3 controller (and one pad that speaks its reports), with pressure
   axes, an accelerometer and one output report for rumble and the player
   LEDs; and PS3-compatible pads of other makers, input only. Both are off
   unless "HUX_JOYSTICK_HIDAPI_PS3" is set. */
#include "HUX_internal.h"

#include "HUX_hidapi_ps_common.h"
#include "HUX_hidapi_rumble.h"

namespace {

using namespace hidapi_ps;

// A named array, because a string literal cannot be a template argument. Both driver tables at the
// end take it, so one hint switches both.
constexpr char HINT_PS3[] = "HUX_JOYSTICK_HIDAPI_PS3";

constexpr uint16_t USB_PRODUCT_SONY_DS3 = 0x0268;
constexpr uint16_t USB_VENDOR_SHANWAN = 0x2563;
constexpr uint16_t USB_PRODUCT_SHANWAN_DS3 = 0x0523;

constexpr uint8_t REPORT_STATE = 0x01;
// A state report with this in byte 1 is passed over whole: it neither reaches the joystick nor
// replaces the previous state, so the next compares still run against the last report decoded.
constexpr uint8_t REPORT_SKIPPED = 0xFF;
constexpr int MINI_REPORT_SIZE = 7;
constexpr int STATE_MIN_SIZE = 26;       /* up to the last pressure byte */
constexpr int STATE_ACCEL_MIN_SIZE = 47; /* up to the accelerometer */
constexpr int THIRD_PARTY_REPORT_SIZE = 27;
constexpr int STATE_SIZE = 64;
// One byte of report number and 48 of payload. The 35 bytes of SendEffects fill bytes 1 to 35, and
// the last 13 stay zero.
constexpr int OUTPUT_SIZE = 49;
constexpr int EFFECTS_SIZE = 35;
constexpr int NUM_BUTTONS = 15;
// Six stick and trigger axes plus the ten buttons with a pressure byte. Another entry in the
// pressure tables needs a higher count here.
constexpr int NUM_AXES = 16;
constexpr float ACCEL_RATE = 100.0f;

constexpr uint8_t FEATURE_SETUP[] = {0xF4, 0x42, 0x03, 0x00, 0x00};
constexpr uint8_t FEATURE_F2 = 0xF2, FEATURE_F5 = 0xF5;
constexpr uint8_t FEATURE_THIRD_PARTY = 0x03;
constexpr int THIRD_PARTY_FEATURE_SIZE = 8;
constexpr uint8_t THIRD_PARTY_SIGNATURE = 0x26;

/* Report 0x01. */
constexpr ButtonBits STATE_BUTTONS2 = {HUX_CONTROLLER_BUTTON_BACK,       HUX_CONTROLLER_BUTTON_LEFTSTICK,
                                       HUX_CONTROLLER_BUTTON_RIGHTSTICK, HUX_CONTROLLER_BUTTON_START,
                                       HUX_CONTROLLER_BUTTON_DPAD_UP,    HUX_CONTROLLER_BUTTON_DPAD_RIGHT,
                                       HUX_CONTROLLER_BUTTON_DPAD_DOWN,  HUX_CONTROLLER_BUTTON_DPAD_LEFT};
// Entry n belongs to bit n of the byte, as in the other tables; 0x40 is bit 6 and so button A.
constexpr ButtonBits STATE_BUTTONS3 = {NO_BUTTON,
                                       NO_BUTTON,
                                       HUX_CONTROLLER_BUTTON_LEFTSHOULDER,
                                       HUX_CONTROLLER_BUTTON_RIGHTSHOULDER,
                                       HUX_CONTROLLER_BUTTON_Y,
                                       HUX_CONTROLLER_BUTTON_B,
                                       HUX_CONTROLLER_BUTTON_A,
                                       HUX_CONTROLLER_BUTTON_X};
constexpr ButtonBits STATE_BUTTONS4 = {
    HUX_CONTROLLER_BUTTON_GUIDE, NO_BUTTON, NO_BUTTON, NO_BUTTON, NO_BUTTON, NO_BUTTON, NO_BUTTON, NO_BUTTON};

/* The mini report. */
constexpr ButtonBits MINI_BUTTONS4 = {NO_BUTTON,
                                      NO_BUTTON,
                                      NO_BUTTON,
                                      NO_BUTTON,
                                      HUX_CONTROLLER_BUTTON_Y,
                                      HUX_CONTROLLER_BUTTON_B,
                                      HUX_CONTROLLER_BUTTON_A,
                                      HUX_CONTROLLER_BUTTON_X};
/* Byte 5: the shoulders, then the trigger bits, then the rest. */
constexpr ButtonBits MINI_SHOULDERS5 = {HUX_CONTROLLER_BUTTON_LEFTSHOULDER,
                                        HUX_CONTROLLER_BUTTON_RIGHTSHOULDER,
                                        NO_BUTTON,
                                        NO_BUTTON,
                                        NO_BUTTON,
                                        NO_BUTTON,
                                        NO_BUTTON,
                                        NO_BUTTON};
constexpr ButtonBits MINI_BUTTONS5 = {NO_BUTTON,
                                      NO_BUTTON,
                                      NO_BUTTON,
                                      NO_BUTTON,
                                      HUX_CONTROLLER_BUTTON_BACK,
                                      HUX_CONTROLLER_BUTTON_START,
                                      HUX_CONTROLLER_BUTTON_LEFTSTICK,
                                      HUX_CONTROLLER_BUTTON_RIGHTSTICK};

/* The compatible pads' report. */
constexpr ButtonBits THIRD_PARTY_BUTTONS0 = {HUX_CONTROLLER_BUTTON_X,
                                             HUX_CONTROLLER_BUTTON_A,
                                             HUX_CONTROLLER_BUTTON_B,
                                             HUX_CONTROLLER_BUTTON_Y,
                                             HUX_CONTROLLER_BUTTON_LEFTSHOULDER,
                                             HUX_CONTROLLER_BUTTON_RIGHTSHOULDER,
                                             NO_BUTTON,
                                             NO_BUTTON};
constexpr ButtonBits THIRD_PARTY_BUTTONS1 = {HUX_CONTROLLER_BUTTON_BACK,
                                             HUX_CONTROLLER_BUTTON_START,
                                             NO_BUTTON,
                                             NO_BUTTON,
                                             HUX_CONTROLLER_BUTTON_GUIDE,
                                             NO_BUTTON,
                                             NO_BUTTON,
                                             NO_BUTTON};

/* Where the sticks and triggers lie: left X, left Y, right X, right Y, left
   trigger, right trigger. */
using AxisBytes = uint8_t[6];
// The first four places double as axis numbers in ReportAxes, so their order is fixed; the
// triggers must stay at 4 and 5.
constexpr AxisBytes STATE_AXES = {6, 7, 8, 9, 18, 19};
constexpr AxisBytes THIRD_PARTY_AXES = {3, 4, 5, 6, 17, 18};

/* The pressure byte of each gamepad button, 0 for none; the buttons that
   have one are the axes from 6 on, in button order. */
using PressureBytes = uint8_t[NUM_BUTTONS];
// Zeros take no axis number, so the count runs on past them: button 0 reads byte 24 as axis 6,
// button 3 reads byte 22 as axis 9, and button 9 reads byte 20 as axis 10. The last, button 14, is
// axis 15.
constexpr PressureBytes STATE_PRESSURE = {24, 23, 25, 22, 0, 0, 0, 0, 0, 20, 21, 14, 16, 17, 15};
// Has its zeros in the same places as STATE_PRESSURE, which gives a button the same axis on either
// kind of pad.
constexpr PressureBytes THIRD_PARTY_PRESSURE = {13, 12, 14, 11, 0, 0, 0, 0, 0, 15, 16, 9, 10, 8, 7};

/* Accelerometer: X, then Y and Z negated, each big-endian. */
constexpr int STATE_ACCEL_X = 41, STATE_ACCEL_Z = 43, STATE_ACCEL_Y = 45;
constexpr int ACCEL_ZERO = 511;
constexpr float ACCEL_PER_G = 113.0f;

/* The effects payload. */
constexpr int EFFECTS_HIGH_MOTOR_ON = 2, EFFECTS_LOW_MOTOR = 4, EFFECTS_LEDS = 9, EFFECTS_LED_TIMINGS = 10;
constexpr uint8_t LED_TIMING[5] = {0xFF, 0x27, 0x10, 0x00, 0x32};

// One per device, made when the device is set up. Both drivers use this type, though the code for
// the compatible pads works with joystick and previous_state only.
struct Context {
    HUX_HIDAPI_Device *device;
    HUX_Joystick *joystick;
    HUX_bool is_shanwan;
    HUX_bool sensors_enabled;
    // Cleared at each open, so that the first decoded report sends the rumble and LED state once.
    HUX_bool effects_sent;
    int player_index;
    // Motor strengths as last asked for. They are kept because rumble and LEDs share one output
    // report: a change to either sends both again.
    uint8_t low_motor;
    uint8_t high_motor;
    uint8_t previous_state[STATE_SIZE];
};

void OpenCommon(HUX_HIDAPI_Device *device, HUX_Joystick *joystick)
{
    Context *ctx = Ctx<Context>(device);
    ctx->joystick = joystick;
    // With zeros here, a button already held at the first report shows up as a change and is
    // reported as pressed.
    HUX_zero(ctx->previous_state);
    joystick->nbuttons = NUM_BUTTONS;
    joystick->naxes = NUM_AXES;
    joystick->epowerlevel = HUX_JOYSTICK_POWER_WIRED;
}

// Reads at the offsets in the tables without a length check, so a caller must have made sure of 26
// bytes for the state report and 19 for that of the compatible pads.
void ReportAxes(HUX_Joystick *joystick, const uint8_t *data, const AxisBytes &axes, const PressureBytes &pressure)
{
    HUX_PrivateJoystickAxis(joystick, HUX_CONTROLLER_AXIS_TRIGGERLEFT, ByteAxis(data[axes[4]]));
    HUX_PrivateJoystickAxis(joystick, HUX_CONTROLLER_AXIS_TRIGGERRIGHT, ByteAxis(data[axes[5]]));
    for (int axis = 0; axis < 4; ++axis) {
        HUX_PrivateJoystickAxis(joystick, (uint8_t)axis, ByteAxis(data[axes[axis]]));
    }
    uint8_t axis = HUX_CONTROLLER_AXIS_MAX;
    for (uint8_t offset : pressure) {
        if (offset) {
            HUX_PrivateJoystickAxis(joystick, axis++, ByteAxis(data[offset]));
        }
    }
}

void KeepState(Context *ctx, const uint8_t *data, int size)
{
    // Call this after the compares, which need the old bytes. A shorter report leaves the bytes
    // beyond it as they were; the compares look only at bytes 0 to 5, which every caller supplies.
    HUX_memcpy(ctx->previous_state, data, (size_t)(size < STATE_SIZE ? size : STATE_SIZE));
}

/* The update both drivers run; decode takes each report read while a
   joystick is open. */
template <typename Decode>
HUX_bool DecodeReports(HUX_HIDAPI_Device *device, Decode decode)
{
    // The device is read even with no joystick open, and those reports are dropped here. Decoders
    // can therefore count on a joystick that is not null.
    return UpdateOneJoystick<STATE_SIZE>(device, [&](HUX_Joystick *joystick, const uint8_t *data, int size) {
        if (joystick) {
            decode(joystick, data, size);
        }
    });
}

/* The PS3 driver. */

HUX_bool IsSupportedDevice(HUX_HIDAPI_Device *, const char *, HUX_GameControllerType, uint16_t vendor_id,
                           uint16_t product_id, uint16_t, int, int, int, int)
{
    return (vendor_id == USB_VENDOR_SONY && product_id == USB_PRODUCT_SONY_DS3) ||
        (vendor_id == USB_VENDOR_SHANWAN && product_id == USB_PRODUCT_SHANWAN_DS3);
}

HUX_bool InitDevice(HUX_HIDAPI_Device *device)
{
    // A ShanWan pad may carry Sony's vendor number, so there the first seven letters of the name
    // decide, in upper or lower case. This has to come before HIDAPI_SetDeviceName below, which
    // puts another name in place.
    const bool is_shanwan =
        (device->vendor_id == USB_VENDOR_SONY && device->name && HUX_strncasecmp(device->name, "ShanWan", 7) == 0) ||
        device->vendor_id == USB_VENDOR_SHANWAN;
    Context *ctx = CreateContext<Context>(device);
    if (!ctx) {
        return HUX_FALSE;
    }
    ctx->is_shanwan = is_shanwan;

    HUX_hid_send_feature_report(device->dev, FEATURE_SETUP, sizeof(FEATURE_SETUP));
    // Sized for the longer read of 17 bytes and used again for the 8 of 0xF5, so the write below
    // sends the first byte as the second read left it.
    uint8_t data[17];
    if (GetFeature(device->dev, FEATURE_F2, data, 17) < 0) {
        HUX_LogDebug(HUX_LOG_CATEGORY_INPUT, "HIDAPI_DriverPS3_InitDevice(): Couldn't read feature report 0xf2");
        return HUX_FALSE;
    }
    if (GetFeature(device->dev, FEATURE_F5, data, 8) < 0) {
        HUX_LogDebug(HUX_LOG_CATEGORY_INPUT, "HIDAPI_DriverPS3_InitDevice(): Couldn't read feature report 0xf5");
        return HUX_FALSE;
    }
    /* Starts the reports; the ShanWan pads do not need it. */
    if (!ctx->is_shanwan) {
        HUX_hid_write(device->dev, data, 1);
    }

    device->type = HUX_CONTROLLER_TYPE_PS3;
    HIDAPI_SetDeviceName(device, "PS3 Controller");
    return HIDAPI_JoystickConnected(device, nullptr);
}

int SendJoystickEffect(HUX_HIDAPI_Device *device, HUX_Joystick *, const void *data, int size)
{
    uint8_t report[OUTPUT_SIZE] = {0x01};
    // A negative size counts as 0 and a larger one is cut to 48 bytes. With nothing to copy, data
    // is not touched and may be null.
    const int copied = size < 0 ? 0 : (size > OUTPUT_SIZE - 1 ? OUTPUT_SIZE - 1 : size);
    if (copied > 0) {
        HUX_memcpy(report + 1, data, (size_t)copied);
    }
    return SendReport(device, report, sizeof(report));
}

uint8_t PlayerLEDs(int player_index)
{
    // The player bits start at 0x02: players 0 to 3 give 0x02, 0x04, 0x08 and 0x10, and player 4
    // is back at 0x02. A negative index, meaning no player, gives 0x01.
    return player_index >= 0 ? (uint8_t)(0x02 << (player_index % 4)) : 0x01;
}

// Builds the whole payload afresh from the context, so a change has to be stored there before the
// call. The joystick passed on may be null, as SendJoystickEffect does not use it.
int SendEffects(HUX_HIDAPI_Device *device)
{
    Context *ctx = Ctx<Context>(device);
    uint8_t effects[EFFECTS_SIZE] = {0x01, 0xFF};
    // The high-frequency motor is only on or off in this report, while the low-frequency one below
    // takes a strength from 0 to 255.
    effects[EFFECTS_HIGH_MOTOR_ON] = ctx->high_motor ? 1 : 0;
    effects[3] = 0xFF;
    effects[EFFECTS_LOW_MOTOR] = ctx->low_motor;
    effects[EFFECTS_LEDS] = PlayerLEDs(ctx->player_index);
    for (int i = 0; i < 4; ++i) {
        HUX_memcpy(effects + EFFECTS_LED_TIMINGS + i * sizeof(LED_TIMING), LED_TIMING, sizeof(LED_TIMING));
    }
    return SendJoystickEffect(device, ctx->joystick, effects, sizeof(effects));
}

void SetDevicePlayerIndex(HUX_HIDAPI_Device *device, HUX_JoystickID, int player_index)
{
    Context *ctx = Ctx<Context>(device);
    if (!ctx) {
        return;
    }
    ctx->player_index = player_index;
    SendEffects(device);
}

void HandleStatePacket(Context *ctx, HUX_Joystick *joystick, const uint8_t *data, int size)
{
    const uint8_t *previous = ctx->previous_state;
    ReportChangedBits(joystick, data[2], previous[2], STATE_BUTTONS2);
    ReportChangedBits(joystick, data[3], previous[3], STATE_BUTTONS3);
    ReportChangedBits(joystick, data[4], previous[4], STATE_BUTTONS4);
    ReportAxes(joystick, data, STATE_AXES, STATE_PRESSURE);

    // The state report is accepted from 26 bytes on, and the accelerometer ends at byte 46, so a
    // shorter report still gives buttons and axes but no sensor values.
    if (ctx->sensors_enabled && size >= STATE_ACCEL_MIN_SIZE) {
        const auto accel = [data](int offset) {
            return (float)((int16_t)(data[offset] << 8 | data[offset + 1]) - ACCEL_ZERO) / ACCEL_PER_G;
        };
        const float values[3] = {accel(STATE_ACCEL_X), -accel(STATE_ACCEL_Y), -accel(STATE_ACCEL_Z)};
        HUX_PrivateJoystickSensor(joystick, HUX_SENSOR_ACCEL, 0, values, 3);
    }
    KeepState(ctx, data, size);
}

void HandleMiniStatePacket(Context *ctx, HUX_Joystick *joystick, const uint8_t *data)
{
    const uint8_t *previous = ctx->previous_state;
    if (data[4] != previous[4]) {
        ReportDpad(joystick, data[4] & 0x0F);
        ReportBits(joystick, data[4], MINI_BUTTONS4);
    }
    if (data[5] != previous[5]) {
        ReportBits(joystick, data[5], MINI_SHOULDERS5);
        // The mini report has one bit per trigger and no position, so the axis jumps between its
        // two ends.
        HUX_PrivateJoystickAxis(joystick, HUX_CONTROLLER_AXIS_TRIGGERLEFT, (data[5] & 0x04) ? 32767 : -32768);
        HUX_PrivateJoystickAxis(joystick, HUX_CONTROLLER_AXIS_TRIGGERRIGHT, (data[5] & 0x08) ? 32767 : -32768);
        ReportBits(joystick, data[5], MINI_BUTTONS5);
    }
    HUX_PrivateJoystickAxis(joystick, HUX_CONTROLLER_AXIS_LEFTX, ByteAxis(data[2]));
    HUX_PrivateJoystickAxis(joystick, HUX_CONTROLLER_AXIS_LEFTY, ByteAxis(data[3]));
    HUX_PrivateJoystickAxis(joystick, HUX_CONTROLLER_AXIS_RIGHTX, ByteAxis(data[0]));
    HUX_PrivateJoystickAxis(joystick, HUX_CONTROLLER_AXIS_RIGHTY, ByteAxis(data[1]));
    KeepState(ctx, data, MINI_REPORT_SIZE);
}

HUX_bool UpdateDevice(HUX_HIDAPI_Device *device)
{
    Context *ctx = Ctx<Context>(device);
    return DecodeReports(device, [device, ctx](HUX_Joystick *joystick, const uint8_t *data, int size) {
        // Told by size before byte 0 is looked at, since in a mini report that byte is the right
        // stick's X and not a report number. Reports of neither kind return early and so do not
        // set off the first effects.
        if (size == MINI_REPORT_SIZE) {
            HandleMiniStatePacket(ctx, joystick, data);
        } else if (data[0] == REPORT_STATE && size >= STATE_MIN_SIZE && data[1] != REPORT_SKIPPED) {
            HandleStatePacket(ctx, joystick, data, size);
        } else {
            return;
        }
        /* The first report of an open lights the player LED. */
        if (!ctx->effects_sent) {
            // Reached only after a report was decoded. The flag is set whether or not the send
            // worked, so there is one try for each open.
            SendEffects(device);
            ctx->effects_sent = HUX_TRUE;
        }
    });
}

HUX_bool OpenJoystick(HUX_HIDAPI_Device *device, HUX_Joystick *joystick)
{
    Context *ctx = Ctx<Context>(device);
    OpenCommon(device, joystick);
    ctx->effects_sent = HUX_FALSE;
    // Cleared along with effects_sent, so the first send of a new open does not bring back the
    // rumble of the last one.
    ctx->low_motor = ctx->high_motor = 0;
    ctx->player_index = HUX_JoystickGetPlayerIndex(joystick);
    HUX_PrivateJoystickAddSensor(joystick, HUX_SENSOR_ACCEL, ACCEL_RATE);
    return HUX_TRUE;
}

int RumbleJoystick(HUX_HIDAPI_Device *device, HUX_Joystick *, uint16_t low_frequency_rumble,
                   uint16_t high_frequency_rumble)
{
    Context *ctx = Ctx<Context>(device);
    // The high byte is kept: 0x8000 becomes 128, and anything under 0x0100 becomes 0, which turns
    // the motor off.
    ctx->low_motor = (uint8_t)(low_frequency_rumble >> 8);
    ctx->high_motor = (uint8_t)(high_frequency_rumble >> 8);
    return SendEffects(device);
}

uint32_t GetJoystickCapabilities(HUX_HIDAPI_Device *, HUX_Joystick *)
{
    return HUX_JOYCAP_RUMBLE;
}

int SetJoystickSensorsEnabled(HUX_HIDAPI_Device *device, HUX_Joystick *, HUX_bool enabled)
{
    // Sends nothing to the pad; HandleStatePacket looks at the flag from the next report on.
    Ctx<Context>(device)->sensors_enabled = enabled;
    return 0;
}

void CloseJoystick(HUX_HIDAPI_Device *device, HUX_Joystick *)
{
    Ctx<Context>(device)->joystick = nullptr;
}

/* The compatible-pad driver. */

HUX_bool ThirdPartyIsSupportedDevice(HUX_HIDAPI_Device *device, const char *, HUX_GameControllerType,
                                     uint16_t vendor_id, uint16_t, uint16_t, int, int, int, int)
{
    if (!IsThirdPartyVendor(vendor_id)) {
        return HUX_FALSE;
    }
    if (!device) {
        return HUX_TRUE;
    }
    /* Asked again once the device is open. */
    if (!device->dev) {
        return HUX_FALSE;
    }
    uint8_t data[64];
    // The length is compared first, so data[2] is read only after 8 bytes have come in. A failed
    // or shorter read gives false.
    return GetFeature(device->dev, FEATURE_THIRD_PARTY, data, sizeof(data)) == THIRD_PARTY_FEATURE_SIZE &&
        data[2] == THIRD_PARTY_SIGNATURE;
}

HUX_bool ThirdPartyInitDevice(HUX_HIDAPI_Device *device)
{
    if (!CreateContext<Context>(device)) {
        return HUX_FALSE;
    }
    // Unlike InitDevice, this function sends no set-up reports and leaves the device's name as it
    // is.
    device->type = HUX_CONTROLLER_TYPE_PS3;
    return HIDAPI_JoystickConnected(device, nullptr);
}

// The caller has checked for exactly 27 bytes. There is no report number, so the buttons start at
// byte 0.
void HandleThirdPartyStatePacket(Context *ctx, HUX_Joystick *joystick, const uint8_t *data)
{
    const uint8_t *previous = ctx->previous_state;
    ReportChangedBits(joystick, data[0], previous[0], THIRD_PARTY_BUTTONS0);
    ReportChangedBits(joystick, data[1], previous[1], THIRD_PARTY_BUTTONS1);
    if (data[2] != previous[2]) {
        ReportDpad(joystick, data[2] & 0x0F);
    }
    ReportAxes(joystick, data, THIRD_PARTY_AXES, THIRD_PARTY_PRESSURE);
    KeepState(ctx, data, THIRD_PARTY_REPORT_SIZE);
}

HUX_bool ThirdPartyUpdateDevice(HUX_HIDAPI_Device *device)
{
    Context *ctx = Ctx<Context>(device);
    return DecodeReports(device, [ctx](HUX_Joystick *joystick, const uint8_t *data, int size) {
        if (size == THIRD_PARTY_REPORT_SIZE) {
            HandleThirdPartyStatePacket(ctx, joystick, data);
        }
    });
}

HUX_bool ThirdPartyOpenJoystick(HUX_HIDAPI_Device *device, HUX_Joystick *joystick)
{
    OpenCommon(device, joystick);
    return HUX_TRUE;
}

}  // namespace

HUX_HIDAPI_DeviceDriver HUX_HIDAPI_DriverPS3 = Driver<OptInHints<HINT_PS3>>({
    .IsSupportedDevice = IsSupportedDevice,
    .InitDevice = InitDevice,
    .SetDevicePlayerIndex = SetDevicePlayerIndex,
    .UpdateDevice = UpdateDevice,
    .OpenJoystick = OpenJoystick,
    .RumbleJoystick = RumbleJoystick,
    .GetJoystickCapabilities = GetJoystickCapabilities,
    .SendJoystickEffect = SendJoystickEffect,
    .SetJoystickSensorsEnabled = SetJoystickSensorsEnabled,
    .CloseJoystick = CloseJoystick,
});

// Shares the hint and CloseJoystick with the PS3 driver. Sharing the latter works because both
// set-ups create the same Context; a separate type here would need its own close.
HUX_HIDAPI_DeviceDriver HUX_HIDAPI_DriverPS3ThirdParty = Driver<OptInHints<HINT_PS3>>({
    .IsSupportedDevice = ThirdPartyIsSupportedDevice,
    .InitDevice = ThirdPartyInitDevice,
    .UpdateDevice = ThirdPartyUpdateDevice,
    .OpenJoystick = ThirdPartyOpenJoystick,
    .CloseJoystick = CloseJoystick,
});
