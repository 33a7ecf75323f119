/* What the PS3, PS4 and PS5 drivers share: the Bluetooth CRC of PS4 and
   PS5 reports, the motion calibration and the sensor scaling built on it,
   the d-pad, touch points, battery levels, player colours, serial texts,
   output report framing and the keep-alive of a silent Bluetooth pad. */
#ifndef HUX_hidapi_ps_common_h_
#define HUX_hidapi_ps_common_h_

#include "HUX_internal.h"

#include "HUX_hidapijoystick_c.h"

namespace hux_ps {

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

/* Buttons for bits 0 to 7 of a byte; -1 skips a bit. */
void ReportButtons(HUX_Joystick *joystick, uint8_t bits, const int8_t (&buttons)[8]);
/* A d-pad direction (0 up, clockwise to 7, 8 and above none) as the
   buttons down, up, right and left, in that order. */
void ReportDpad(HUX_Joystick *joystick, uint8_t direction);

/* A four-byte touch point: bit 7 of byte 0 set when not touching, then
   12-bit X and Y. */
void ReportTouchPoint(HUX_Joystick *joystick, int finger, const uint8_t *point, float scale_y);

/* A 4-bit battery level. */
HUX_JoystickPowerLevel BatteryLevel(uint8_t level);

/* Wrap-safe: ms have passed since tick since. */
inline bool TicksPassed(uint32_t since, uint32_t ms, uint32_t now)
{
    return (int32_t)(since + ms - now) <= 0;
}

struct Color {
    uint8_t red, green, blue;
};
using PlayerColors = Color[7];
/* By player index modulo 7; a negative index takes row 0. */
const Color &PlayerColor(const PlayerColors &colors, int player_index);

/* Text forms of a serial: a 12-character serial as six pairs joined by
   "-" (else empty), and an address report's bytes 6 down to 1. */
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
/* From a calibration report (at least 35 bytes); the Bluetooth layout
   interleaves the gyro limits. */
void ComputeCalibration(const uint8_t *report, bool bluetooth_layout, Calibration *calibration);
/* A raw value of entry 0 to 2 in rad/s, of entry 3 to 5 in m/s^2. */
float SensorValue(const Calibration &calibration, int index, int16_t raw);
/* One gyroscope and one accelerometer sample from six s16 values. */
void ReportMotion(HUX_Joystick *joystick, const Calibration &calibration, const uint8_t *gyro,
                  const uint8_t *accel, uint64_t timestamp_us);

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

/* An output report: header, then the payload from the header's end, cut to
   fit a 78-byte buffer, the report length long; with crc the last four
   bytes are the output CRC. Returns the length. */
int BuildOutputReport(uint8_t (&report)[BLUETOOTH_REPORT_SIZE], const uint8_t *header, int header_size, int length,
                      const void *payload, int payload_size, bool crc);

/* Queues a keep-alive report while none of the device's reports waits in
   the rumble queue. */
void QueueKeepAlive(HUX_HIDAPI_Device *device, const uint8_t (&report)[BLUETOOTH_REPORT_SIZE]);

/* The open joystick of the device's first instance, or NULL. */
HUX_Joystick *OpenJoystickOf(HUX_HIDAPI_Device *device);

/* The end of a PS4 or PS5 update pass on Bluetooth: a keep-alive after 500
   ms without reports, the instance once reports come and no USB twin is
   served. */
void UpdateBluetoothLink(HUX_HIDAPI_Device *device, int reports, uint32_t last_packet_tick, uint32_t now,
                         const uint8_t (&keep_alive)[BLUETOOTH_REPORT_SIZE]);
constexpr uint32_t SILENCE_MS = 500;

/* Disconnects the first instance after a failed read; the update's result. */
HUX_bool FinishUpdate(HUX_HIDAPI_Device *device, int last_result);

/* Holds the joystick lock for a scope (hint watchers run on any thread). */
struct JoystickLock {
    JoystickLock() { HUX_LockJoysticks(); }
    ~JoystickLock() { HUX_UnlockJoysticks(); }
    JoystickLock(const JoystickLock &) = delete;
    JoystickLock &operator=(const JoystickLock &) = delete;
};

/* A driver's enabling hint, on by default with "HUX_JOYSTICK_HIDAPI". */
HUX_bool HintEnabled(const char *hint, bool on_by_default);

}  // namespace hux_ps

#endif
