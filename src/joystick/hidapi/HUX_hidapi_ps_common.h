/* What the PS3, PS4 and PS5 drivers share: the Bluetooth CRC of PS4 and
   PS5 reports, the motion calibration and the sensor scaling built on it,
   the d-pad, touch points, battery levels, player colours, serial texts,
   output report framing and the keep-alive of a silent Bluetooth pad; and
   what the PS4 and PS5 drivers do alike: the report layouts they share,
   their context, set-up naming, enhanced mode, update loop and slots. */
#ifndef HUX_hidapi_ps_common_h_
#define HUX_hidapi_ps_common_h_

#include "HUX_internal.h"

#include "HUX_hidapi_driver_common.h"

namespace hidapi_ps {

using namespace hidapi;

constexpr uint16_t USB_VENDOR_SONY = 0x054C;

/* The CRC's first byte: input reports, output reports. */
constexpr uint8_t CRC_PREFIX_INPUT = 0xA1;
constexpr uint8_t CRC_PREFIX_OUTPUT = 0xA2;
constexpr int CRC_SIZE = 4;

/* Bluetooth reports are this long, the CRC in their last four bytes. */
constexpr int BLUETOOTH_REPORT_SIZE = 78;

/* HUX_crc32 from 0 over the prefix and then the first size bytes. */
uint32_t BluetoothCRC(uint8_t prefix, const uint8_t *data, int size);
/* The CRC of the first size - 4 bytes of an input report against its last
   four; false for a report too short to carry one. */
bool BluetoothCRCMatches(const uint8_t *report, int size);
/* Writes the output CRC of the first size - 4 bytes into the last four. */
void SetBluetoothCRC(uint8_t *report, int size);

/* Vendors whose pads may speak a PlayStation protocol. */
bool IsThirdPartyVendor(uint16_t vendor_id);

/* Reads a feature report into a zeroed buffer whose byte 0 is its id: the
   bytes returned, the id included, or -1. */
int GetFeature(HUX_hid_device *dev, uint8_t report_id, uint8_t *buffer, int size);

uint16_t Load16(const uint8_t *data);
uint32_t Load32(const uint8_t *data);

/* An 8-bit stick or trigger byte as an axis value. */
inline int16_t ByteAxis(uint8_t value)
{
    return (int16_t)((int)value * 257 - 32768);
}

/* The PS4 and PS5 button bytes: face buttons above the d-pad nibble, then
   shoulders, back, start and the sticks. */
constexpr ButtonBits FACE_BUTTONS = {NO_BUTTON,
                                     NO_BUTTON,
                                     NO_BUTTON,
                                     NO_BUTTON,
                                     HUX_CONTROLLER_BUTTON_X,
                                     HUX_CONTROLLER_BUTTON_A,
                                     HUX_CONTROLLER_BUTTON_B,
                                     HUX_CONTROLLER_BUTTON_Y};
constexpr ButtonBits SHOULDER_BUTTONS = {HUX_CONTROLLER_BUTTON_LEFTSHOULDER,
                                         HUX_CONTROLLER_BUTTON_RIGHTSHOULDER,
                                         NO_BUTTON,
                                         NO_BUTTON,
                                         HUX_CONTROLLER_BUTTON_BACK,
                                         HUX_CONTROLLER_BUTTON_START,
                                         HUX_CONTROLLER_BUTTON_LEFTSTICK,
                                         HUX_CONTROLLER_BUTTON_RIGHTSTICK};
/* The third button byte of a PS4 pad and of a PS5 pad's simple report:
   the PS button and the touchpad click. */
constexpr ButtonBits GUIDE_AND_TOUCHPAD_BUTTONS = {HUX_CONTROLLER_BUTTON_GUIDE,
                                                   HUX_CONTROLLER_BUTTON_MISC1,
                                                   NO_BUTTON,
                                                   NO_BUTTON,
                                                   NO_BUTTON,
                                                   NO_BUTTON,
                                                   NO_BUTTON,
                                                   NO_BUTTON};
/* Where the buttons, sticks and triggers of a PS4 or PS5 state block lie;
   the sticks are bytes 0 to 3 (left X and Y, right X and Y). */
struct ButtonLayout {
    size_t buttons, trigger_left, trigger_right; /* buttons: three bytes */
};
template <typename State>
constexpr ButtonLayout ButtonLayoutOf()
{
    return {offsetof(State, buttons), offsetof(State, left_trigger), offsetof(State, right_trigger)};
}
/* The head of a PS4 state block, the whole of a PS5 simple one. */
struct SimpleState {
    uint8_t sticks[4], buttons[3], left_trigger, right_trigger;
};
static_assert(sizeof(SimpleState) == 9, "simple state block");
constexpr ButtonLayout PS4_BUTTON_LAYOUT = ButtonLayoutOf<SimpleState>();
/* The buttons of the three bytes that changed since previous (the d-pad in
   the low nibble of the first), then all six axes. */
void ReportButtonsAndSticks(HUX_Joystick *joystick, const uint8_t *state, const uint8_t *previous,
                            const ButtonLayout &layout, const ButtonBits &buttons2);

/* A four-byte touch point: bit 7 of byte 0 set when not touching, then
   12-bit X and Y. */
void ReportTouchPoint(HUX_Joystick *joystick, int finger, const uint8_t *point, float scale_y);

/* A 4-bit battery level. */
HUX_JoystickPowerLevel BatteryLevel(uint8_t level);

struct Color {
    uint8_t red, green, blue;
};
using PlayerColors = Color[7];
/* By player index modulo 7; a negative index takes row 0. */
const Color &PlayerColor(const PlayerColors &colors, int player_index);

/* The feature report of the pad's address, last byte first. */
struct AddressReport {
    uint8_t id, address[6];
};
static_assert(sizeof(AddressReport) == 7, "address report");

/* Text forms of a serial: a 12-character serial as six pairs joined by
   "-" (else empty), and an address report's address. */
constexpr int SERIAL_TEXT_SIZE = 18;
void SerialText(const char *serial, char (&text)[SERIAL_TEXT_SIZE]);
void AddressText(const uint8_t *report, char (&text)[SERIAL_TEXT_SIZE]);

/* Motion calibration: six entries, gyro X, Y, Z, then accelerometer X, Y,
   Z, and whether they hold. */
struct CalibrationEntry {
    int16_t bias;
    float sensitivity;
};
struct Calibration {
    bool valid;
    CalibrationEntry entries[6];
};
/* The calibration feature report; values are s16. */
struct CalibrationReport {
    uint8_t id;
    uint8_t gyro_bias[3][2];
    /* Per axis its plus and minus limit; in the Bluetooth layout the three
       plus limits come first. */
    uint8_t gyro_limits[6][2];
    uint8_t gyro_speed[2][2];      /* plus, minus */
    uint8_t accel_limits[3][2][2]; /* per axis plus, minus */
};
static_assert(sizeof(CalibrationReport) == 35, "calibration report");

/* From a calibration report (at least its size). */
void ComputeCalibration(const uint8_t *report, bool bluetooth_layout, Calibration *calibration);
/* A raw value of entry 0 to 2 in rad/s, of entry 3 to 5 in m/s^2. */
float SensorValue(const Calibration &calibration, int index, int16_t raw);
/* One gyroscope and one accelerometer sample from six s16 values. */
void ReportMotion(HUX_Joystick *joystick, const Calibration &calibration, const uint8_t *gyro, const uint8_t *accel,
                  uint64_t timestamp_us);

/* The sensor clock: starts at the first raw stamp and grows by the
   difference of raw stamps, modulo the stamp's width. */
template <typename Stamp>
uint64_t AdvanceSensorClock(uint64_t *clock, Stamp *last, Stamp raw)
{
    if (*clock) {
        *clock += (Stamp)(raw - *last);
    } else {
        *clock = raw;
    }
    *last = raw;
    return *clock;
}

/* A capabilities report of a pad of another maker, valid when exactly 48
   bytes came back with its signature in byte 2; byte 5 is its kind, the
   joystick type of kinds 0 to 8 by the driver's table, unknown above. */
constexpr int KIND_COUNT = 9;
using DeviceKinds = HUX_JoystickType[KIND_COUNT];
struct Capabilities {
    bool sensors, lightbar, vibration, touchpad, player_lights;
    HUX_JoystickType type;
};
bool ReadCapabilities(HUX_hid_device *dev, uint8_t signature, int buffer_size, const DeviceKinds &kinds,
                      Capabilities *capabilities);
/* What the vendor's own pads have. */
constexpr Capabilities SONY_CAPABILITIES = {true, true, true, true, true, HUX_JOYSTICK_TYPE_GAMECONTROLLER};

/* An output report: header, then the payload from the header's end, cut to
   fit a 78-byte buffer, the report length long; with crc the last four
   bytes are the output CRC. Returns the length. */
int BuildOutputReport(uint8_t (&report)[BLUETOOTH_REPORT_SIZE], const uint8_t *header, int header_size, int length,
                      const void *payload, int payload_size, bool crc);

/* Queues a keep-alive report while none of the device's reports waits in
   the rumble queue. */
void QueueKeepAlive(HUX_HIDAPI_Device *device, const uint8_t (&report)[BLUETOOTH_REPORT_SIZE]);

/* The end of a PS4 or PS5 update pass on Bluetooth: a keep-alive after 500
   ms without reports, the instance once reports come and no USB twin is
   served. */
void UpdateBluetoothLink(HUX_HIDAPI_Device *device, int reports, uint32_t last_packet_tick, uint32_t now,
                         const uint8_t (&keep_alive)[BLUETOOTH_REPORT_SIZE]);
constexpr uint32_t SILENCE_MS = 500;

/* The PS4 and PS5 drivers: a pad of the vendor, of its own controller type,
   or of another maker whose capabilities report holds. */
HUX_bool IsSupportedPad(HUX_HIDAPI_Device *device, HUX_GameControllerType type, uint16_t vendor_id,
                        HUX_GameControllerType pad_type, uint8_t signature, const DeviceKinds &kinds);

/* The end of their set-up: a Bluetooth pad waits while its USB twin is
   served; a USB pad takes the place of its Bluetooth twin. */
HUX_bool ConnectUnlessServedOverUSB(HUX_HIDAPI_Device *device);

/* What the PS4 and PS5 drivers keep of a pad alike; each driver's Context
   adds its own fields and previous_state, the last state block. */
struct PadContext {
    HUX_HIDAPI_Device *device;
    HUX_Joystick *joystick; /* while open */
    HUX_bool sensors_supported;
    HUX_bool lightbar_supported;
    HUX_bool vibration_supported;
    HUX_bool touchpad_supported;
    HUX_bool effects_supported;
    HUX_bool enhanced_mode;
    HUX_bool sensors_enabled;
    HUX_bool touchpad_added;
    Calibration calibration;
    uint32_t last_packet_tick;
    int player_index;
    uint8_t low_motor;
    uint8_t high_motor;
    HUX_bool custom_color;
    uint8_t color_red;
    uint8_t color_green;
    uint8_t color_blue;
    uint64_t sensor_clock;
};

/* The features a capabilities report gives. */
void TakeCapabilities(PadContext *ctx, const Capabilities &capabilities);

/* The end of their set-up's naming: the types, the vendor's own pads
   named, the serial text. */
void NameDevice(HUX_HIDAPI_Device *device, HUX_GameControllerType type, HUX_JoystickType joystick_type,
                const char *vendor_name, const char *serial);

/* Enters enhanced mode once, with the touchpad and the motion sensors the
   pad has; false when it was in it already. */
bool EnterEnhancedMode(PadContext *ctx, HUX_Joystick *joystick, float sensor_rate);

/* Effects can be sent: the pad is in enhanced mode and has some. */
bool CanSendEffects(const PadContext *ctx);

/* Reads every pending report: handle(open joystick or nullptr, data, size)
   decodes a state report and says whether it was one; each one counts and
   keeps its tick. Then the Bluetooth link is looked after. Gives the
   count; *last_result the last read's result. */
template <typename Handle>
int ReadStateReports(HUX_HIDAPI_Device *device, PadContext *ctx, uint32_t now,
                     const uint8_t (&keep_alive)[BLUETOOTH_REPORT_SIZE], int *last_result, Handle handle)
{
    HUX_Joystick *joystick = OpenJoystickOf(device);
    int reports = 0;
    uint8_t data[128];
    int size;
    while ((size = HUX_hid_read_timeout(device->dev, data, sizeof(data), 0)) > 0) {
        if (handle(joystick, data, size)) {
            ++reports;
            ctx->last_packet_tick = now;
        }
    }
    UpdateBluetoothLink(device, reports, ctx->last_packet_tick, now, keep_alive);
    *last_result = size;
    return reports;
}

/* Their slots over a Context derived from PadContext; Refresh sends the
   effects a slot changed, SetEnhancedMode switches the pad, Load reads its
   calibration. */
template <HUX_GameControllerType PadType, uint8_t Signature, const DeviceKinds &Kinds>
HUX_bool IsSupportedDevice(HUX_HIDAPI_Device *device, const char *, HUX_GameControllerType type, uint16_t vendor_id,
                           uint16_t, uint16_t, int, int, int, int)
{
    return IsSupportedPad(device, type, vendor_id, PadType, Signature, Kinds);
}

template <typename Context>
void ResetForOpen(Context *ctx, HUX_Joystick *joystick)
{
    ctx->joystick = joystick;
    ctx->last_packet_tick = HUX_GetTicks();
    ctx->sensors_enabled = HUX_FALSE;
    ctx->touchpad_added = HUX_FALSE;
    ctx->low_motor = ctx->high_motor = 0;
    ctx->custom_color = HUX_FALSE;
    HUX_zero(ctx->previous_state);
    ctx->player_index = HUX_JoystickGetPlayerIndex(joystick);
    joystick->naxes = HUX_CONTROLLER_AXIS_MAX;
}

template <typename Context, int (*Refresh)(HUX_HIDAPI_Device *)>
void SetPlayerIndex(HUX_HIDAPI_Device *device, HUX_JoystickID, int player_index)
{
    Context *ctx = Ctx<Context>(device);
    if (!ctx || !ctx->joystick) {
        return;
    }
    ctx->player_index = player_index;
    Refresh(device);
}

template <typename Context>
uint32_t GetCapabilities(HUX_HIDAPI_Device *device, HUX_Joystick *)
{
    const Context *ctx = Ctx<Context>(device);
    uint32_t result = 0;
    if (ctx->enhanced_mode) {
        if (ctx->lightbar_supported) {
            result |= HUX_JOYCAP_LED;
        }
        if (ctx->vibration_supported) {
            result |= HUX_JOYCAP_RUMBLE;
        }
    }
    return result;
}

template <typename Context, int (*Refresh)(HUX_HIDAPI_Device *)>
int SetLED(HUX_HIDAPI_Device *device, HUX_Joystick *, uint8_t red, uint8_t green, uint8_t blue)
{
    Context *ctx = Ctx<Context>(device);
    if (!ctx->lightbar_supported) {
        return HUX_Unsupported();
    }
    ctx->custom_color = HUX_TRUE;
    ctx->color_red = red;
    ctx->color_green = green;
    ctx->color_blue = blue;
    return Refresh(device);
}

template <typename Context, void (*Load)(HUX_HIDAPI_Device *)>
int SetSensorsEnabled(HUX_HIDAPI_Device *device, HUX_Joystick *, HUX_bool enabled)
{
    Context *ctx = Ctx<Context>(device);
    if (!ctx->enhanced_mode) {
        return HUX_Unsupported();
    }
    if (enabled) {
        Load(device);
    }
    ctx->sensors_enabled = enabled;
    ctx->sensor_clock = 0;
    return 0;
}

/* The watcher of a rumble hint: a true value switches the open pad. */
template <typename Context, void (*SetEnhancedMode)(HUX_HIDAPI_Device *, HUX_Joystick *)>
void RumbleHintChanged(void *userdata, const char *, const char *, const char *value)
{
    if (!HUX_GetStringBoolean(value, HUX_FALSE)) {
        return;
    }
    Context *ctx = (Context *)userdata;
    const hux::JoystickLock lock;
    if (ctx->joystick) {
        SetEnhancedMode(ctx->device, ctx->joystick);
    }
}

/* The end of an open: a pad in enhanced mode gives the new joystick its
   touchpad, sensors and effects; false for another one. */
template <typename Context, void (*SetEnhancedMode)(HUX_HIDAPI_Device *, HUX_Joystick *)>
bool ReenterEnhancedMode(HUX_HIDAPI_Device *device, HUX_Joystick *joystick)
{
    Context *ctx = Ctx<Context>(device);
    if (!ctx->enhanced_mode) {
        return false;
    }
    ctx->enhanced_mode = HUX_FALSE;
    SetEnhancedMode(device, joystick);
    return true;
}

/* The start of the effect slot: false for a pad without effects; a pad
   not in enhanced mode enters it. */
template <typename Context, void (*SetEnhancedMode)(HUX_HIDAPI_Device *, HUX_Joystick *)>
bool PrepareEffect(HUX_HIDAPI_Device *device, HUX_Joystick *joystick)
{
    const Context *ctx = Ctx<Context>(device);
    if (!ctx->effects_supported) {
        return false;
    }
    if (!ctx->enhanced_mode) {
        SetEnhancedMode(device, joystick);
    }
    return true;
}

/* The colour the effects carry: the application's, else the player's. */
Color EffectsColor(const PadContext *ctx, const PlayerColors &colors);

}  // namespace hidapi_ps

#endif
