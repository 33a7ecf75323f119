/* The pieces the PlayStation drivers share. */
#include "HUX_internal.h"

#include "HUX_hidapi_ps_common.h"

#include <algorithm>
#include <math.h>

#include "HUX_hidapi_rumble.h"

namespace hidapi_ps {

namespace {

// Turns the raw bytes of PlayStation-style pads into joystick events and frames the reports sent
// back to them. On the way in, state blocks go through ReportButtonsAndSticks, ReportTouchPoint
// and ReportMotion, the last of which scales by what ComputeCalibration stored earlier. On the way
// out, BuildOutputReport joins header, payload and CRC, and keep-alives go through the rumble
// queue. Nothing is remembered here between calls: lasting state lives in the device, PadContext
// and Calibration passed in. In set-up, NameDevice has to store the serial before
// ConnectUnlessServedOverUSB uses it to find the pad's twin.
constexpr uint16_t THIRD_PARTY_VENDORS[] = {
    0x0079, 0x0F0D, 0x0738, 0x146B, 0x0E6F, 0x24C6, 0x20D6, 0x2C22, 0x2563, 0x20BC, 0x044F, 0x0C12, 0x7545,
};

/* Touch coordinates run to 1920 across. */
constexpr float TOUCHPAD_SCALEX = 1.0f / 1920;

/* Calibration entries beyond these are not trusted. */
constexpr int MAX_BIAS = 1024;
// Relative to the divisor, so a gyro sensitivity may lie between 32 and 96 and an accelerometer
// one between 0.5 and 1.5.
constexpr float MAX_SENSITIVITY_ERROR = 0.5f;
// Both the nominal gyro sensitivity that calibration is checked against and the scale SensorValue
// falls back on without one.
constexpr float GYRO_DIVISOR = 64.0f;
constexpr float ACCEL_DIVISOR = 1.0f;
constexpr float GYRO_NUMERATOR = 1024.0f;
constexpr float ACCEL_NUMERATOR = 16384.0f;

/* Sensor scaling. */
constexpr float GYRO_RES_PER_DEGREE = 1024.0f;
constexpr float ACCEL_RES_PER_G = 8192.0f;
constexpr float PI = 3.1415927f;
constexpr float STANDARD_GRAVITY = 9.80665f;

/* Capability bits of byte 4, and the player-light bit of byte 20. */
constexpr uint8_t CAP_SENSORS = 0x02;
constexpr uint8_t CAP_LIGHTBAR = 0x04;
constexpr uint8_t CAP_VIBRATION = 0x08;
constexpr uint8_t CAP_TOUCHPAD = 0x40;
constexpr uint8_t CAP_PLAYER_LIGHTS = 0x80;
constexpr int CAPABILITIES_SIZE = 48;

constexpr uint8_t FEATURE_CAPABILITIES = 0x03;

}  // namespace

uint32_t BluetoothCRC(uint8_t prefix, const uint8_t *data, int size)
{
    // The prefix is not part of the report buffer, so it is hashed first and its result seeds the
    // CRC of the data.
    const uint32_t crc = HUX_crc32(0, &prefix, 1);
    return HUX_crc32(crc, data, (size_t)size);
}

bool BluetoothCRCMatches(const uint8_t *report, int size)
{
    if (size < CRC_SIZE) {
        return false;
    }
    return BluetoothCRC(CRC_PREFIX_INPUT, report, size - CRC_SIZE) == Load32(report + size - CRC_SIZE);
}

void SetBluetoothCRC(uint8_t *report, int size)
{
    // The sum covers everything before the last four bytes, so it has to be written after all
    // other changes to the report; size must be at least 4. The bytes go out lowest first, the
    // order Load32 reads.
    const uint32_t crc = BluetoothCRC(CRC_PREFIX_OUTPUT, report, size - CRC_SIZE);
    for (int i = 0; i < CRC_SIZE; ++i) {
        report[size - CRC_SIZE + i] = (uint8_t)(crc >> (8 * i));
    }
}

bool IsThirdPartyVendor(uint16_t vendor_id)
{
    const uint16_t *end = THIRD_PARTY_VENDORS + HUX_arraysize(THIRD_PARTY_VENDORS);
    return std::find(THIRD_PARTY_VENDORS, end, vendor_id) != end;
}

int GetFeature(HUX_hid_device *dev, uint8_t report_id, uint8_t *buffer, int size)
{
    // Clearing first means that bytes a short reply does not fill read as zero.
    HUX_memset(buffer, 0, (size_t)size);
    buffer[0] = report_id;
    return HUX_hid_get_feature_report(dev, buffer, (size_t)size);
}

uint16_t Load16(const uint8_t *data)
{
    return (uint16_t)(data[0] | data[1] << 8);
}

uint32_t Load32(const uint8_t *data)
{
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return (uint32_t)data[0] | (uint32_t)data[1] << 8 | (uint32_t)data[2] << 16 | (uint32_t)data[3] << 24;
}

void ReportButtonsAndSticks(HUX_Joystick *joystick, const uint8_t *state, const uint8_t *previous,
                            const ButtonLayout &layout, const ButtonBits &buttons2)
{
    const uint8_t *buttons = state + layout.buttons, *was = previous + layout.buttons;
    // The d-pad is a 4-bit value rather than one bit per direction, so a change anywhere in this
    // byte reports the face buttons and the d-pad together.
    if (buttons[0] != was[0]) {
        ReportBits(joystick, buttons[0], FACE_BUTTONS);
        ReportDpad(joystick, buttons[0] & 0x0F);
    }
    ReportChangedBits(joystick, buttons[1], was[1], SHOULDER_BUTTONS);
    ReportChangedBits(joystick, buttons[2], was[2], buttons2);
    // The axes are sent on each call without comparing them with previous. ByteAxis spreads a byte
    // over the full range: 0 gives -32768, 128 gives 128 and 255 gives 32767.
    HUX_PrivateJoystickAxis(joystick, HUX_CONTROLLER_AXIS_TRIGGERLEFT, ByteAxis(state[layout.trigger_left]));
    HUX_PrivateJoystickAxis(joystick, HUX_CONTROLLER_AXIS_TRIGGERRIGHT, ByteAxis(state[layout.trigger_right]));
    for (int axis = 0; axis < 4; ++axis) {
        HUX_PrivateJoystickAxis(joystick, (uint8_t)axis, ByteAxis(state[axis]));
    }
}

void ReportTouchPoint(HUX_Joystick *joystick, int finger, const uint8_t *point, float scale_y)
{
    const bool down = (point[0] & 0x80) == 0;
    // Byte 2 is shared: its low nibble is the top of X, its high nibble the bottom of Y. Bytes 1
    // to 3 of C0 73 1D give X 0x3C0 = 960, reported as 0.5, and Y 0x1D7 = 471.
    const int x = point[1] | (point[2] & 0x0F) << 8;
    const int y = point[2] >> 4 | point[3] << 4;
    HUX_PrivateJoystickTouchpad(joystick, 0, finger, down, x * TOUCHPAD_SCALEX, y * scale_y, down ? 1.0f : 0.0f);
}

HUX_JoystickPowerLevel BatteryLevel(uint8_t level)
{
    if (level == 0) {
        return HUX_JOYSTICK_POWER_EMPTY;
    }
    if (level <= 2) {
        return HUX_JOYSTICK_POWER_LOW;
    }
    if (level <= 7) {
        return HUX_JOYSTICK_POWER_MEDIUM;
    }
    return HUX_JOYSTICK_POWER_FULL;
}

const Color &PlayerColor(const PlayerColors &colors, int player_index)
{
    // The sign is tested first because -1 % 7 is -1 in C++ and would index before the table.
    // Player 9 takes row 2.
    return colors[player_index < 0 ? 0 : player_index % 7];
}

void SerialText(const char *serial, char (&text)[SERIAL_TEXT_SIZE])
{
    // Set before the length check, so a null serial or one of the wrong length leaves an empty
    // text. Twelve characters become 17 with the dashes, which with the terminator fills the
    // 18-byte buffer exactly.
    text[0] = '\0';
    if (!serial || HUX_strlen(serial) != 12) {
        return;
    }
    char *out = text;
    for (int i = 0; i < 12; i += 2) {
        if (i) {
            *out++ = '-';
        }
        *out++ = serial[i];
        *out++ = serial[i + 1];
    }
    *out = '\0';
}

void AddressText(const uint8_t *report, char (&text)[SERIAL_TEXT_SIZE])
{
    const uint8_t *a = ReportAs<AddressReport>(report).address;
    // The report holds the address last byte first, so it is printed from a[5] down.
    HUX_snprintf(text, sizeof(text), "%.2x-%.2x-%.2x-%.2x-%.2x-%.2x", a[5], a[4], a[3], a[2], a[1], a[0]);
}

void ComputeCalibration(const uint8_t *report, bool bluetooth_layout, Calibration *calibration)
{
    const CalibrationReport &r = ReportAs<CalibrationReport>(report);
    const auto s16 = [](const uint8_t(&value)[2]) { return (int16_t)Load16(value); };
    /* plus and minus of gyro X, Y, Z */
    int plus[3], minus[3];
    for (int axis = 0; axis < 3; ++axis) {
        // For axis 1 the default layout has its limits at entries 2 and 3, the Bluetooth layout at
        // 1 and 4. Reading with the wrong layout would pair limits of different axes.
        plus[axis] = s16(r.gyro_limits[bluetooth_layout ? axis : 2 * axis]);
        minus[axis] = s16(r.gyro_limits[bluetooth_layout ? 3 + axis : 2 * axis + 1]);
    }
    // One numerator serves all three gyro axes. With speeds of 540 and 540 and limits of 8640 and
    // -8640, the sensitivity is 1024 * 1080 / 17280 = 64, exactly GYRO_DIVISOR.
    const float numerator = GYRO_NUMERATOR * (float)(s16(r.gyro_speed[0]) + s16(r.gyro_speed[1]));
    for (int axis = 0; axis < 3; ++axis) {
        CalibrationEntry &entry = calibration->entries[axis];
        entry.bias = s16(r.gyro_bias[axis]);
        entry.sensitivity = numerator / (float)(plus[axis] - minus[axis]);
    }
    for (int axis = 0; axis < 3; ++axis) {
        CalibrationEntry &entry = calibration->entries[3 + axis];
        const int accel_plus = s16(r.accel_limits[axis][0]);
        const int accel_minus = s16(r.accel_limits[axis][1]);
        const int16_t range = (int16_t)(accel_plus - accel_minus);
        // The bias is the midpoint of the two limits. Limits of 8292 and -8092 give a range of
        // 16384, a bias of 100 and a sensitivity of 1.
        entry.bias = (int16_t)(accel_plus - range / 2);
        entry.sensitivity = ACCEL_NUMERATOR / (float)range;
    }

    // One entry out of bounds clears the flag for all six, so calibrated and nominal axes are not
    // mixed.
    calibration->valid = true;
    for (int i = 0; i < 6; ++i) {
        const CalibrationEntry &entry = calibration->entries[i];
        const float divisor = i < 3 ? GYRO_DIVISOR : ACCEL_DIVISOR;
        /* Equal limits give no finite sensitivity. */
        if (abs(entry.bias) > MAX_BIAS || !isfinite(entry.sensitivity) ||
            fabsf(1.0f - entry.sensitivity / divisor) > MAX_SENSITIVITY_ERROR) {
            calibration->valid = false;
        }
    }
}

float SensorValue(const Calibration &calibration, int index, int16_t raw)
{
    float value;
    if (calibration.valid) {
        const CalibrationEntry &entry = calibration.entries[index];
        value = entry.sensitivity * (float)(raw - entry.bias);
    } else {
        // The nominal scale, with no bias removed. It yields the same units as the calibrated
        // branch, so the conversions below serve both.
        value = index < 3 ? raw * GYRO_DIVISOR : (float)raw;
    }
    if (index < 3) {
        // Degrees per second to radians per second: an uncalibrated raw value of 16 becomes 1024,
        // then 1 degree, then about 0.01745 rad/s.
        return value / GYRO_RES_PER_DEGREE * PI / 180.0f;
    }
    return value / ACCEL_RES_PER_G * STANDARD_GRAVITY;
}

void ReportMotion(HUX_Joystick *joystick, const Calibration &calibration, const uint8_t *gyro, const uint8_t *accel,
                  uint64_t timestamp_us)
{
    float values[3];
    for (int i = 0; i < 3; ++i) {
        values[i] = SensorValue(calibration, i, (int16_t)Load16(gyro + 2 * i));
    }
    // Sent before the loop below reuses the array for the accelerometer; both samples carry the
    // same timestamp.
    HUX_PrivateJoystickSensor(joystick, HUX_SENSOR_GYRO, timestamp_us, values, 3);
    for (int i = 0; i < 3; ++i) {
        values[i] = SensorValue(calibration, 3 + i, (int16_t)Load16(accel + 2 * i));
    }
    HUX_PrivateJoystickSensor(joystick, HUX_SENSOR_ACCEL, timestamp_us, values, 3);
}

bool ReadCapabilities(HUX_hid_device *dev, uint8_t signature, int buffer_size, const DeviceKinds &kinds,
                      Capabilities *capabilities)
{
    uint8_t report[128];
    buffer_size = std::min(buffer_size, (int)sizeof(report));
    // Requiring exactly 48 bytes also guarantees that bytes 4, 5 and 20 came from the pad. On
    // failure the caller's capabilities are left untouched.
    if (GetFeature(dev, FEATURE_CAPABILITIES, report, buffer_size) != CAPABILITIES_SIZE || report[2] != signature) {
        return false;
    }
    capabilities->sensors = (report[4] & CAP_SENSORS) != 0;
    capabilities->lightbar = (report[4] & CAP_LIGHTBAR) != 0;
    capabilities->vibration = (report[4] & CAP_VIBRATION) != 0;
    capabilities->touchpad = (report[4] & CAP_TOUCHPAD) != 0;
    capabilities->player_lights = (report[20] & CAP_PLAYER_LIGHTS) != 0;
    capabilities->type = report[5] < KIND_COUNT ? kinds[report[5]] : HUX_JOYSTICK_TYPE_UNKNOWN;
    return true;
}

int BuildOutputReport(uint8_t (&report)[BLUETOOTH_REPORT_SIZE], const uint8_t *header, int header_size, int length,
                      const void *payload, int payload_size, bool crc)
{
    HUX_memset(report, 0, sizeof(report));
    HUX_memcpy(report, header, (size_t)header_size);
    // The cut is made against the 78-byte buffer, not against length: an 80-byte payload after a
    // 3-byte header keeps 75 bytes. The header must not exceed the buffer, or the clamp's bounds
    // would cross.
    const int copied = std::clamp(payload_size, 0, BLUETOOTH_REPORT_SIZE - header_size);
    if (copied > 0) {
        HUX_memcpy(report + header_size, payload, (size_t)copied);
    }
    if (crc) {
        // Comes last, as it covers header and payload; payload bytes reaching into the last four
        // of length are overwritten.
        SetBluetoothCRC(report, length);
    }
    return length;
}

void QueueKeepAlive(HUX_HIDAPI_Device *device, const uint8_t (&report)[BLUETOOTH_REPORT_SIZE])
{
    // Held across both the check and the queueing, so no other report can be queued in between.
    const RumbleLock queue;
    if (!queue) {
        return;
    }
    uint8_t *data;
    int *size, maximum_size;
    if (HUX_HIDAPI_GetPendingRumbleLocked(device, &data, &size, &maximum_size)) {
        return; /* that report keeps the pad awake */
    }
    queue.Queue(device, report, BLUETOOTH_REPORT_SIZE);
}

void UpdateBluetoothLink(HUX_HIDAPI_Device *device, int reports, uint32_t last_packet_tick, uint32_t now,
                         const uint8_t (&keep_alive)[BLUETOOTH_REPORT_SIZE])
{
    if (!device->is_bluetooth) {
        return;
    }
    // A keep-alive does not move last_packet_tick, so each pass during a silence tries again; the
    // pending check in QueueKeepAlive stops them from piling up.
    if (reports == 0 && TicksPassed(last_packet_tick, SILENCE_MS, now)) {
        QueueKeepAlive(device, keep_alive);
    } else if (reports > 0 && device->num_joysticks == 0 && !HIDAPI_HasConnectedUSBDevice(device->serial)) {
        HIDAPI_JoystickConnected(device, nullptr);
    }
}

HUX_bool IsSupportedPad(HUX_HIDAPI_Device *device, HUX_GameControllerType type, uint16_t vendor_id,
                        HUX_GameControllerType pad_type, uint8_t signature, const DeviceKinds &kinds)
{
    if (type == pad_type) {
        return HUX_TRUE;
    }
    if (!IsThirdPartyVendor(vendor_id)) {
        return HUX_FALSE;
    }
    if (!device || !device->dev) {
        return HUX_TRUE; /* asked again once it is open */
    }
    Capabilities capabilities;
    // Only whether the report could be read counts here; its contents are dropped.
    return ReadCapabilities(device->dev, signature, 64, kinds, &capabilities);
}

HUX_bool ConnectUnlessServedOverUSB(HUX_HIDAPI_Device *device)
{
    if (device->is_bluetooth) {
        if (HIDAPI_HasConnectedUSBDevice(device->serial)) {
            // Success without a joystick: UpdateBluetoothLink adds it later, once reports arrive
            // and the USB twin is gone.
            return HUX_TRUE;
        }
    } else {
        // Dropped before the connect below, so that one pad does not appear as two joysticks.
        HIDAPI_DisconnectBluetoothDevice(device->serial);
    }
    return HIDAPI_JoystickConnected(device, nullptr);
}

void TakeCapabilities(PadContext *ctx, const Capabilities &capabilities)
{
    // Player lights and joystick type have no field in PadContext, so a caller that needs them
    // must take them from the capabilities itself.
    ctx->sensors_supported = capabilities.sensors;
    ctx->lightbar_supported = capabilities.lightbar;
    ctx->vibration_supported = capabilities.vibration;
    ctx->touchpad_supported = capabilities.touchpad;
}

void NameDevice(HUX_HIDAPI_Device *device, HUX_GameControllerType type, HUX_JoystickType joystick_type,
                const char *vendor_name, const char *serial)
{
    device->joystick_type = joystick_type;
    device->type = type;
    if (device->vendor_id == USB_VENDOR_SONY) {
        HIDAPI_SetDeviceName(device, vendor_name);
    }
    HIDAPI_SetDeviceSerial(device, serial);
}

bool EnterEnhancedMode(PadContext *ctx, HUX_Joystick *joystick, float sensor_rate)
{
    // Keeps the touchpad and sensors from being added twice to one joystick. ReenterEnhancedMode
    // clears the flag so that a newly opened joystick gets its own.
    if (ctx->enhanced_mode) {
        return false;
    }
    ctx->enhanced_mode = HUX_TRUE;
    if (ctx->touchpad_supported) {
        HUX_PrivateJoystickAddTouchpad(joystick, 2);
        ctx->touchpad_added = HUX_TRUE;
    }
    if (ctx->sensors_supported) {
        HUX_PrivateJoystickAddSensor(joystick, HUX_SENSOR_GYRO, sensor_rate);
        HUX_PrivateJoystickAddSensor(joystick, HUX_SENSOR_ACCEL, sensor_rate);
    }
    return true;
}

bool CanSendEffects(const PadContext *ctx)
{
    return ctx->enhanced_mode && ctx->effects_supported;
}

Color EffectsColor(const PadContext *ctx, const PlayerColors &colors)
{
    // A flag rather than a test of the colour, so black set by the application still replaces the
    // player's colour.
    if (ctx->custom_color) {
        return {ctx->color_red, ctx->color_green, ctx->color_blue};
    }
    return PlayerColor(colors, ctx->player_index);
}

}  // namespace hidapi_ps
