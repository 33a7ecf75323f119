/* The Steam Controller over Bluetooth LE: messages cut into 20-byte feature
   segments both ways, the controller's settings written at open and its
   defaults put back at close, and state messages decoded into six axes,
   seventeen buttons, a gyroscope and an accelerometer. */
#include "HUX_internal.h"

#include "HUX_hidapi_steam.h"

#include <math.h>
#include <stddef.h>

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "HUX_hidapi_pads.h"

namespace {

using namespace hidapi_pads;

// State reports arrive as segments: UpdateDevice feeds them to HUX_Steam_AddSegment, a whole
// message goes to HUX_Steam_DecodeState, and ReportState passes the result to the joystick.
// Commands and their answers use feature reports instead, through WriteMessage and ReadMessage,
// with a separate assembler. OpenJoystick clears the state and must get through
// ResetSteamController before the joystick is set up; CloseJoystick undoes the settings. Context
// carries the decoded state from one message to the next, as a message may update just a part of
// it.
constexpr char HINT_STEAM[] = "HUX_JOYSTICK_HIDAPI_STEAM";

// The second byte of a segment holds these two flags and, in its low three bits, the segment
// number from 0 to 7.
constexpr uint8_t SEGMENT_VALID = 0x80;
constexpr uint8_t SEGMENT_LAST = 0x40;
constexpr uint8_t SEGMENT_NUMBER_MASK = 0x07;

/* Commands, as buffers whose first byte is not sent. */
constexpr uint8_t ID_GET_ATTRIBUTES_VALUES = 0x83;
constexpr uint8_t ID_SET_SETTINGS_VALUES = 0x87;
constexpr uint8_t CMD_GET_ATTRIBUTES[] = {0, ID_GET_ATTRIBUTES_VALUES};
constexpr uint8_t CMD_CLEAR_DIGITAL_MAPPINGS[] = {0, 0x81};
constexpr uint8_t CMD_LOAD_DEFAULT_SETTINGS[] = {0, 0x8E, 0x00};
constexpr uint8_t CMD_RESTORE[] = {0, 0x85};

/* Settings. */
constexpr uint8_t SETTING_LEFT_TRACKPAD_MODE = 0x07;
constexpr uint8_t SETTING_RIGHT_TRACKPAD_MODE = 0x08;
constexpr uint8_t SETTING_SMOOTH_ABSOLUTE_MOUSE = 0x18;
constexpr uint8_t SETTING_IMU_MODE = 0x30;
constexpr uint8_t SETTING_WIRELESS_PACKET_VERSION = 0x31;
constexpr uint16_t TRACKPAD_NONE = 7;
constexpr uint16_t IMU_MODE_SENSORS = 0x18;

constexpr uint8_t ATTRIB_UPDATE_RATE = 11;
constexpr uint32_t DEFAULT_UPDATE_RATE_US = 9000;

constexpr int FEATURE_ANSWER_MAX = 64;
constexpr int FEATURE_FAILURES_IN_A_ROW = 8;
constexpr int FEATURE_READS_MAX = 64;
constexpr int READ_BUFFER_SIZE = 128;

/* Button word bits. */
constexpr int BIT_LEFT_PAD_CLICK = 17;
constexpr int BIT_LEFT_PAD_TOUCH = 19;
constexpr int BIT_RIGHT_PAD_TOUCH = 20;
constexpr int BIT_LEFT_STICK_CLICK = 22;
constexpr int BIT_LEFT_PAD_AND_STICK = 23;
// In messages with a header these bits hold the two analog trigger bytes, not buttons.
constexpr uint64_t TRIGGER_BITS = 0xFFFFull << 24; /* bits 24-39 */

constexpr float PAD_ANGLE = 0.261799f; /* 15 degrees */
constexpr int PAD_TOUCH_OFFSET = 1000;
constexpr int16_t DPAD_THRESHOLD = 10000;

struct Context {
    bool report_sensors;
    uint32_t update_rate_us;
    // Advances by update_rate_us for each state reported while sensors are on; it is not read from
    // a clock.
    uint32_t sensor_timestamp; /* microseconds, wraps */
    SteamControllerPacketAssembler assembler;
    // Must persist between messages: DecodeBLEState leaves fields without a section as they were,
    // and DecodeHeaderState compares packet numbers and reads the prev_ fields.
    SteamControllerState state;
    SteamControllerState last_state;
};

bool Bit(uint64_t word, int bit)
{
    return (word >> bit) & 1;
}

int16_t S16(const uint8_t *p)
{
    return (int16_t)(p[0] | (p[1] << 8));
}

uint32_t U32(const uint8_t *p)
{
    // The casts come before the shifts because a byte of 0x80 or more shifted by 24 would overflow
    // a signed int.
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

uint64_t U64(const uint8_t *p)
{
    return U32(p) | ((uint64_t)U32(p + 4) << 32);
}

/* v from a..b onto c..d, clamped. */
float RemapClamped(float v, float a, float b, float c, float d)
{
    // Avoids dividing by zero for an empty source range; v then picks one end of the target.
    if (a == b) {
        return v - b >= 0 ? d : c;
    }
    float t = (v - a) / (b - a);
    t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
    return c + (d - c) * t;
}

// Spreads the byte over 15 bits and treats 26000 as fully pulled. A byte of 202 becomes 26058 and
// already gives 32767, as does 255.
uint16_t Trigger(uint8_t b)
{
    return (uint16_t)RemapClamped((float)((b << 7) | b), 0, 26000, 0, 32767);
}

// Needed after a turn: a pad at 32767, 32767 turned by 15 degrees reaches about 40131 on one axis,
// which a plain cast would wrap.
int16_t ClampS16(int32_t v)
{
    return (int16_t)(v < INT16_MIN ? INT16_MIN : v > INT16_MAX ? INT16_MAX : v);
}

/* Turns a pad's axes by angle and moves a touched pad by the offset. */
void RotatePad(int16_t *x, int16_t *y, float angle, bool touched)
{
    // Both inputs are copied first, since each result needs the old x and y. Turning 10000, 0 by
    // +15 degrees gives 9659, 2588, and a touched pad then ends at 10659, 3588.
    const float fx = *x, fy = *y;
    const float c = cosf(angle), s = sinf(angle);
    int32_t rx = (int32_t)(c * fx - s * fy);
    int32_t ry = (int32_t)(c * fy + s * fx);
    if (touched) {
        rx += PAD_TOUCH_OFFSET;
        ry += PAD_TOUCH_OFFSET;
    }
    *x = ClampS16(rx);
    *y = ClampS16(ry);
}

void RotateLeftPad(SteamControllerState *s)
{
    // The touch bit comes from the decoded buttons, so these must be up to date before a pad is
    // turned. The two pads turn in opposite directions.
    RotatePad(&s->left_pad_x, &s->left_pad_y, -PAD_ANGLE, Bit(s->buttons, BIT_LEFT_PAD_TOUCH));
}

void RotateRightPad(SteamControllerState *s)
{
    RotatePad(&s->right_pad_x, &s->right_pad_y, PAD_ANGLE, Bit(s->buttons, BIT_RIGHT_PAD_TOUCH));
}

void Read3(const uint8_t *p, int16_t *x, int16_t *y, int16_t *z)
{
    *x = S16(p);
    *y = S16(p + 2);
    *z = S16(p + 4);
}

void ReadOrientation(const uint8_t *p, float *orientation)
{
    for (int i = 0; i < 4; ++i) {
        orientation[i] = S16(p + 2 * i);
    }
}

/* A message whose low nibble of byte 0 is 4: sections by flags, each only
   while it fits in the message. */
HUX_bool DecodeBLEState(SteamControllerState *s, const uint8_t *m, int length)
{
    // The order matters: a section's place here is its flag bit, its index into section_size and
    // its position in the message.
    enum Section { BUTTONS, TRIGGERS, MORE_BUTTONS, LEFT_STICK, LEFT_PAD, RIGHT_PAD, ACCEL, GYRO, ORIENTATION };
    static constexpr int section_size[] = {3, 2, 3, 4, 4, 4, 6, 6, 16};

    // These messages bring no packet number of their own, so they are counted here.
    ++s->packet_number;
    // The high nibble of byte 0 gives flags 0 to 3 and byte 1 gives flags 4 to 11. Bytes 34 01
    // give 0x13: BUTTONS, TRIGGERS and LEFT_PAD, so 2 + 3 + 2 + 4 = 11 bytes are needed.
    const unsigned flags = (unsigned)(m[0] >> 4) | ((unsigned)m[1] << 4);
    int at = 2;
    for (int section = BUTTONS; section <= ORIENTATION; ++section) {
        if (!(flags & (1u << section))) {
            continue;
        }
        // Later sections would start beyond the cut, so decoding ends here. Sections already read
        // stay applied and the message still counts as decoded.
        if (at + section_size[section] > length) {
            break;
        }
        const uint8_t *p = m + at;
        at += section_size[section];
        switch (section) {
        // Replaces bits 0 to 23 alone; MORE_BUTTONS owns bits 40 to 63, so either section can come
        // without the other.
        case BUTTONS: s->buttons = (s->buttons & ~0xFFFFFFull) | p[0] | (p[1] << 8) | ((uint64_t)p[2] << 16); break;
        case TRIGGERS:
            s->left_trigger = Trigger(p[0]);
            s->right_trigger = Trigger(p[1]);
            break;
        case MORE_BUTTONS:
            s->buttons = (s->buttons & ~(0xFFFFFFull << 40)) | ((uint64_t)(p[0] | (p[1] << 8) | (p[2] << 16)) << 40);
            break;
        case LEFT_STICK:
            s->left_stick_x = S16(p);
            s->left_stick_y = S16(p + 2);
            break;
        case LEFT_PAD:
            s->left_pad_x = S16(p);
            s->left_pad_y = S16(p + 2);
            // Turned here, on fresh raw values only. Doing it after the loop would turn an old
            // position again with each message that has no pad section.
            RotateLeftPad(s);
            break;
        case RIGHT_PAD:
            s->right_pad_x = S16(p);
            s->right_pad_y = S16(p + 2);
            RotateRightPad(s);
            break;
        case ACCEL: Read3(p, &s->accel_x, &s->accel_y, &s->accel_z); break;
        case GYRO: Read3(p, &s->gyro_x, &s->gyro_y, &s->gyro_z); break;
        default: /* orientation: not reported */ break;
        }
    }
    return HUX_TRUE;
}

/* A message with a header: 16-bit 1, the kind, a byte, then the payload. */
constexpr int HEADER_SIZE = 4;
constexpr uint8_t KIND_STATE = 1;
constexpr uint8_t KIND_SENSORS = 7;
// The last bytes read are the orientation, 36 to 43.
constexpr int KIND_STATE_PAYLOAD = 44;
constexpr int KIND_SENSORS_VALUES = 21; /* where the sensor values begin */

HUX_bool DecodeHeaderState(SteamControllerState *s, const uint8_t *m, int length)
{
    const uint8_t kind = m[2];
    const uint8_t *p = m + HEADER_SIZE;
    const int payload = length - HEADER_SIZE;
    if (kind == KIND_STATE) {
        if (payload < KIND_STATE_PAYLOAD) {
            return HUX_FALSE;
        }
    } else if (kind == KIND_SENSORS) {
        if (payload < KIND_SENSORS_VALUES) {
            return HUX_FALSE;
        }
        // Byte 20 tells what the message measures: 1 is orientation with four values, 2
        // acceleration and 3 rotation with three each. Type 1 therefore needs 21 + 8 = 29 payload
        // bytes.
        const int values = p[20] == 1 ? 4 : (p[20] == 2 || p[20] == 3) ? 3 : 0;
        if (payload < KIND_SENSORS_VALUES + 2 * values) {
            return HUX_FALSE;
        }
    } else {
        return HUX_FALSE;
    }
    const uint32_t packet_number = U32(p);
    // A repeated packet is dropped before anything in the state changes.
    if (packet_number == s->packet_number) {
        return HUX_FALSE;
    }

    // Clears the state only up to prev_left_pad_x. The prev_ fields used below must stay behind
    // that point in the struct, or the remembered pad and stick positions would be lost with each
    // message.
    HUX_memset(s, 0, offsetof(SteamControllerState, prev_left_pad_x));
    s->controller_type = 2;
    s->packet_number = packet_number;
    const uint64_t payload_buttons = U64(p + 4);
    // Left in, the trigger bytes would make the button word differ on every trigger movement.
    s->buttons = payload_buttons & ~TRIGGER_BITS;

    const int16_t left_x = S16(p + 12), left_y = S16(p + 14);
    // Left pad and left stick share one pair of coordinates, and the touch bit says whose they
    // are. When bit 23 marks both as in use, the other one keeps its remembered position;
    // otherwise it returns to zero and its memory is cleared.
    const bool both = Bit(payload_buttons, BIT_LEFT_PAD_AND_STICK);
    if (Bit(payload_buttons, BIT_LEFT_PAD_TOUCH)) {
        s->left_pad_x = s->prev_left_pad_x = left_x;
        s->left_pad_y = s->prev_left_pad_y = left_y;
        if (both) {
            s->left_stick_x = s->prev_left_stick_x;
            s->left_stick_y = s->prev_left_stick_y;
        } else {
            s->prev_left_stick_x = s->prev_left_stick_y = 0;
        }
    } else {
        s->left_stick_x = s->prev_left_stick_x = left_x;
        s->left_stick_y = s->prev_left_stick_y = left_y;
        if (both) {
            s->left_pad_x = s->prev_left_pad_x;
            s->left_pad_y = s->prev_left_pad_y;
        } else {
            s->prev_left_pad_x = s->prev_left_pad_y = 0;
            // Without a touched pad the click belongs to the stick, so bit 17 is moved to bit 22.
            if (Bit(s->buttons, BIT_LEFT_PAD_CLICK)) {
                s->buttons &= ~(1ull << BIT_LEFT_PAD_CLICK);
                s->buttons |= 1ull << BIT_LEFT_STICK_CLICK;
            }
        }
    }
    // A message that carries the stick's coordinates has the touch bit clear although the pad is
    // in use. It is set before RotateLeftPad, which reads it to add the touch offset.
    if (both) {
        s->buttons |= 1ull << BIT_LEFT_PAD_TOUCH;
    }

    s->right_pad_x = S16(p + 16);
    s->right_pad_y = S16(p + 18);
    // Only the current positions are turned. The prev_ fields keep raw values, so a remembered
    // position is turned once each time it is used.
    RotateLeftPad(s);
    RotateRightPad(s);

    s->left_trigger = Trigger(p[7]);
    s->right_trigger = Trigger(p[8]);

    if (kind == KIND_STATE) {
        Read3(p + 24, &s->accel_x, &s->accel_y, &s->accel_z);
        Read3(p + 30, &s->gyro_x, &s->gyro_y, &s->gyro_z);
        ReadOrientation(p + 36, s->orientation);
    } else {
        const uint8_t *v = p + KIND_SENSORS_VALUES;
        switch (p[20]) {
        case 1: ReadOrientation(v, s->orientation); break;
        case 2: Read3(v, &s->accel_x, &s->accel_y, &s->accel_z); break;
        case 3: Read3(v, &s->gyro_x, &s->gyro_y, &s->gyro_z); break;
        default: break;
        }
    }
    return HUX_TRUE;
}

/* Sends a command buffer (its first byte skipped) as feature segments:
   every one is sent, the result is the last send's. */
int WriteMessage(HUX_hid_device *dev, const uint8_t *command, int length)
{
    // A length of 1 also ends in -1, because nothing follows the skipped byte and no segment is
    // sent.
    if (length <= 0) {
        return -1;
    }
    int result = -1;
    int segment = 0;
    for (int at = 1; at < length; at += STEAM_SEGMENT_PAYLOAD, ++segment) {
        const int n = std::min(STEAM_SEGMENT_PAYLOAD, length - at);
        uint8_t report[STEAM_SEGMENT_SIZE] = {STEAM_REPORT_ID};
        // Marks the segment that reaches the end of the command. A command that fits in one
        // segment gets 0x80 | 0 | 0x40 = 0xC0; unused bytes behind the data are zero.
        report[1] = (uint8_t)(SEGMENT_VALID | (segment & SEGMENT_NUMBER_MASK) | (at + n >= length ? SEGMENT_LAST : 0));
        HUX_memcpy(report + 2, command + at, (size_t)n);
        result = HUX_hid_send_feature_report(dev, report, sizeof(report));
    }
    return result;
}

template <size_t N>
int WriteMessage(HUX_hid_device *dev, const uint8_t (&command)[N])
{
    return WriteMessage(dev, command, (int)N);
}

/* SET_SETTINGS with (id, value) pairs. */
int WriteSettings(HUX_hid_device *dev, std::initializer_list<std::pair<uint8_t, uint16_t>> settings)
{
    // There is room for eight settings of three bytes and no check below, so callers must not pass
    // more.
    uint8_t command[3 + 3 * 8] = {0, ID_SET_SETTINGS_VALUES, 0};
    int length = 3;
    for (const auto &[id, value] : settings) {
        command[length++] = id;
        command[length++] = (uint8_t)value;
        command[length++] = (uint8_t)(value >> 8);
    }
    // The count covers the settings alone: four of them give 12. Values go low byte first, so
    // setting 0x30 with 0x18 is written as 30 18 00.
    command[2] = (uint8_t)(length - 3);
    return WriteMessage(dev, command, length);
}

/* Reads feature segments until a message of 1 to 64 bytes is whole: its
   length, with the message from out[1]; -1 after 8 failed reads in a row
   or 64 reads in all. */
int ReadMessage(HUX_hid_device *dev, uint8_t (&out)[FEATURE_ANSWER_MAX + 1])
{
    // Local to this call, so an answer cannot disturb a state message half assembled in Context.
    SteamControllerPacketAssembler assembler;
    HUX_Steam_InitAssembler(&assembler, HUX_TRUE);
    int failures = 0;
    for (int reads = 0; failures < FEATURE_FAILURES_IN_A_ROW; ++reads) {
        if (reads == FEATURE_READS_MAX) {
            HUX_Log("Could not get a full ble packet after %d retries\n", reads);
            return -1;
        }
        // Set up anew for each read, because the first byte tells hidapi which report to fetch and
        // the read overwrites the buffer.
        uint8_t segment[STEAM_SEGMENT_SIZE + 1] = {STEAM_REPORT_ID};
        const int result = HUX_hid_get_feature_report(dev, segment, STEAM_SEGMENT_SIZE);
        // One valid segment resets the failure count. The cap on all reads is what ends a stream
        // of valid segments that never makes a usable message.
        if (result > 2 && (segment[1] & SEGMENT_VALID)) {
            failures = 0;
        } else {
            ++failures;
        }
        if (result > 0) {
            const int length = HUX_Steam_AddSegment(&assembler, segment, result);
            if (length > 0 && length <= FEATURE_ANSWER_MAX) {
                // The answer gets the same layout as a command buffer, with an unused first byte,
                // so its id is at 1 and its length byte at 2.
                out[0] = 0;
                HUX_memcpy(out + 1, assembler.buffer, (size_t)length);
                return length;
            }
        }
    }
    HUX_Log("Could not get a full ble packet after %d retries\n", failures);
    return -1;
}

int ReadAnswer(HUX_hid_device *dev, uint8_t command, uint8_t (&out)[FEATURE_ANSWER_MAX + 1])
{
    const int length = ReadMessage(dev, out);
    // Only the first whole message is considered; one with another id fails the call instead of
    // being skipped.
    return length > 0 && out[1] == command ? length : -1;
}

/* Clears the mappings and writes the settings this driver reads. */
bool ResetSteamController(HUX_HIDAPI_Device *device, uint32_t *update_rate_us)
{
    HUX_hid_device *dev = device->dev;
    if (WriteMessage(dev, CMD_GET_ATTRIBUTES) < 0) {
        HUX_Log("GET_ATTRIBUTES_VALUES failed for controller %p\n", (void *)dev);
        return false;
    }
    uint8_t answer[FEATURE_ANSWER_MAX + 1];
    const int length = ReadAnswer(dev, ID_GET_ATTRIBUTES_VALUES, answer);
    /* The attributes follow the id and their length byte. */
    if (length < 2 || answer[2] > length - 2) {
        HUX_Log("Bad GET_ATTRIBUTES_VALUES response for controller %p\n", (void *)dev);
        return false;
    }
    *update_rate_us = DEFAULT_UPDATE_RATE_US;
    // An attribute is an id and a 32-bit value, five bytes in all. An incomplete one at the end is
    // left out, and the default rate stays when no attribute gives one.
    for (int i = 0; i + 5 <= answer[2]; i += 5) {
        const uint8_t *attribute = answer + 3 + i;
        if (attribute[0] == ATTRIB_UPDATE_RATE) {
            *update_rate_us = U32(attribute + 1);
        }
    }
    if (WriteMessage(dev, CMD_CLEAR_DIGITAL_MAPPINGS) < 0) {
        HUX_Log("CLEAR_DIGITAL_MAPPINGS failed for controller %p\n", (void *)dev);
        return false;
    }
    // The defaults are loaded before the settings below, so that these are written over them and
    // not the reverse.
    if (WriteMessage(dev, CMD_LOAD_DEFAULT_SETTINGS) < 0) {
        HUX_Log("LOAD_DEFAULT_SETTINGS failed for controller %p\n", (void *)dev);
        return false;
    }
    if (WriteSettings(dev,
                      {{SETTING_WIRELESS_PACKET_VERSION, 2},
                       {SETTING_LEFT_TRACKPAD_MODE, TRACKPAD_NONE},
                       {SETTING_RIGHT_TRACKPAD_MODE, TRACKPAD_NONE},
                       {SETTING_SMOOTH_ABSOLUTE_MOUSE, 0}}) < 0) {
        HUX_Log("SET_SETTINGS failed for controller %p\n", (void *)dev);
        return false;
    }
    return true;
}

/* The controller's own behaviour back; results ignored. */
void RestoreSteamController(HUX_HIDAPI_Device *device)
{
    WriteMessage(device->dev, CMD_RESTORE);
    WriteMessage(device->dev, CMD_LOAD_DEFAULT_SETTINGS);
    // Comes after the defaults for the same reason: this value has to be the last one written.
    WriteSettings(device->dev, {{SETTING_RIGHT_TRACKPAD_MODE, 0}});
}

// The button comes first here and the bit second, the reverse of the BitButton tables used for the
// other controllers.
struct ButtonBit {
    uint8_t button;
    uint8_t bit;
};
// The D-pad buttons are missing because ReportState derives them from the left pad's position.
constexpr ButtonBit BUTTON_BITS[] = {
    {0, 7}, {1, 5}, {2, 6}, {3, 4}, {4, 12}, {5, 13}, {6, 14}, {7, 22}, {9, 3}, {10, 2}, {15, 15}, {16, 16},
};

void ReportState(HUX_Joystick *joystick, Context *ctx)
{
    const SteamControllerState &s = ctx->state;
    // The whole word is compared, so a change in one bit reports the full table again.
    if (s.buttons != ctx->last_state.buttons) {
        for (const ButtonBit &b : BUTTON_BITS) {
            HUX_PrivateJoystickButton(joystick, b.button, Bit(s.buttons, b.bit));
        }
    }
    // Uses the turned and offset pad position. Each direction has its own test, so a diagonal such
    // as 12000, 12000 presses up and right together.
    HUX_PrivateJoystickButton(joystick, HUX_CONTROLLER_BUTTON_DPAD_UP, s.left_pad_y > DPAD_THRESHOLD);
    HUX_PrivateJoystickButton(joystick, HUX_CONTROLLER_BUTTON_DPAD_DOWN, s.left_pad_y < -DPAD_THRESHOLD);
    HUX_PrivateJoystickButton(joystick, HUX_CONTROLLER_BUTTON_DPAD_LEFT, s.left_pad_x < -DPAD_THRESHOLD);
    HUX_PrivateJoystickButton(joystick, HUX_CONTROLLER_BUTTON_DPAD_RIGHT, s.left_pad_x > DPAD_THRESHOLD);

    // Moves 0 to 32767 onto the signed axis range: 0 gives -32768 and 32767 gives 32766.
    HUX_PrivateJoystickAxis(joystick, 4, (int16_t)((s.left_trigger - 16384) * 2));
    HUX_PrivateJoystickAxis(joystick, 5, (int16_t)((s.right_trigger - 16384) * 2));
    HUX_PrivateJoystickAxis(joystick, 0, s.left_stick_x);
    // The complement flips the axis without overflow: -32768 becomes 32767, where a negation would
    // not fit in 16 bits.
    HUX_PrivateJoystickAxis(joystick, 1, (int16_t)~s.left_stick_y);
    HUX_PrivateJoystickAxis(joystick, 2, s.right_pad_x);
    HUX_PrivateJoystickAxis(joystick, 3, (int16_t)~s.right_pad_y);

    if (ctx->report_sensors) {
        ctx->sensor_timestamp += ctx->update_rate_us;
        constexpr float gyro_scale = 34.906586f; /* 2000 degrees per second in radians */
        // The controller's z value is reported second and its y value third; for acceleration y
        // also changes sign. An acceleration of 16384 is half of the 2 g range and so gives one
        // standard gravity.
        const float gyro[3] = {s.gyro_x / 32768.0f * gyro_scale, s.gyro_z / 32768.0f * gyro_scale,
                               s.gyro_y / 32768.0f * gyro_scale};
        HUX_PrivateJoystickSensor(joystick, HUX_SENSOR_GYRO, ctx->sensor_timestamp, gyro, 3);
        constexpr float accel_scale = 2.0f * HUX_STANDARD_GRAVITY;
        const float accel[3] = {s.accel_x / 32768.0f * accel_scale, s.accel_z / 32768.0f * accel_scale,
                                -s.accel_y / 32768.0f * accel_scale};
        HUX_PrivateJoystickSensor(joystick, HUX_SENSOR_ACCEL, ctx->sensor_timestamp, accel, 3);
    }
    ctx->last_state = ctx->state;
}

HUX_bool IsSupportedDevice(HUX_HIDAPI_Device *, const char *, HUX_GameControllerType, uint16_t vendor_id,
                           uint16_t product_id, uint16_t, int, int, int, int)
{
    return HUX_IsJoystickSteamController(vendor_id, product_id);
}

HUX_bool InitDevice(HUX_HIDAPI_Device *device)
{
    return hidapi_pads::InitDevice(device, sizeof(Context), "Steam Controller");
}

HUX_bool UpdateDevice(HUX_HIDAPI_Device *device)
{
    Context *ctx = Ctx<Context>(device);
    return UpdateOneJoystick<READ_BUFFER_SIZE, STEAM_REPORT_ID>(
        device, [&](HUX_Joystick *joystick, const uint8_t *report, int size) {
            if (!joystick) {
                return; /* dropped while closed */
            }
            // A result of 0 or -1 means there is no whole message yet, and the joystick keeps its
            // last reported state.
            const int length = HUX_Steam_AddSegment(&ctx->assembler, report, size);
            if (length > 0 && HUX_Steam_DecodeState(&ctx->state, ctx->assembler.buffer, length)) {
                ReportState(joystick, ctx);
            }
        });
}

HUX_bool OpenJoystick(HUX_HIDAPI_Device *device, HUX_Joystick *joystick)
{
    Context *ctx = Ctx<Context>(device);
    ctx->report_sensors = false;
    HUX_Steam_InitAssembler(&ctx->assembler, HUX_FALSE);
    HUX_zero(ctx->state);
    HUX_zero(ctx->last_state);

    // A controller that does not answer or refuses a setting fails the open before buttons, axes
    // or sensors are declared.
    if (!ResetSteamController(device, &ctx->update_rate_us)) {
        HUX_SetError("Couldn't reset controller");
        return HUX_FALSE;
    }
    // The default 9000 microseconds gives about 111 reports a second; an interval of 0 gives rate
    // 0 instead of a division by zero.
    const float rate = ctx->update_rate_us ? 1000000.0f / (float)ctx->update_rate_us : 0.0f;
    HUX_Steam_InitAssembler(&ctx->assembler, HUX_TRUE);

    joystick->nbuttons = 17;
    joystick->naxes = 6;
    HUX_PrivateJoystickAddSensor(joystick, HUX_SENSOR_GYRO, rate);
    HUX_PrivateJoystickAddSensor(joystick, HUX_SENSOR_ACCEL, rate);
    return HUX_TRUE;
}

int SetJoystickSensorsEnabled(HUX_HIDAPI_Device *device, HUX_Joystick *, HUX_bool enabled)
{
    if (WriteSettings(device->dev, {{SETTING_IMU_MODE, enabled ? IMU_MODE_SENSORS : (uint16_t)0}}) < 0) {
        return HUX_SetError("Couldn't write feature report");
    }
    // Changed only after the controller took the setting, so a failed write leaves reporting as it
    // was.
    Ctx<Context>(device)->report_sensors = enabled != HUX_FALSE;
    return 0;
}

void CloseJoystick(HUX_HIDAPI_Device *device, HUX_Joystick *)
{
    RestoreSteamController(device);
}

}  // namespace

HUX_INTERNAL void HUX_Steam_InitAssembler(SteamControllerPacketAssembler *assembler, HUX_bool is_ble)
{
    HUX_zerop(assembler);
    assembler->is_ble = is_ble;
}

// Returns the message length once the last segment is in, 0 while more are needed or the input is
// ignored, and -1 when the message in progress is lost.
HUX_INTERNAL int HUX_Steam_AddSegment(SteamControllerPacketAssembler *assembler, const uint8_t *segment, int length)
{
    if (length < 1 || segment[0] != STEAM_REPORT_ID) {
        return 0;
    }
    if (length != STEAM_SEGMENT_SIZE) {
        HUX_Log("Bad segment size! %d\n", length);
        // Each byte takes three characters. The loop's limit leaves room for the line end and the
        // terminator: 128 bytes fill 384 characters, and two remain.
        char dump[READ_BUFFER_SIZE * 3 + 2];
        int at = 0;
        for (int i = 0; i < length && at + 4 < (int)sizeof(dump); ++i) {
            at += HUX_snprintf(dump + at, sizeof(dump) - (size_t)at, "%02x ", segment[i]);
        }
        HUX_snprintf(dump + at, sizeof(dump) - (size_t)at, "\n");
        HUX_Log("%s", dump);
        HUX_Steam_InitAssembler(assembler, assembler->is_ble);
        return -1;
    }
    const uint8_t header = segment[1];
    if (!(header & SEGMENT_VALID)) {
        return 0;
    }
    const int number = header & SEGMENT_NUMBER_MASK;
    // A gap discards what was collected. Segment 0 then starts a new message at once, while
    // another number is an error: after segment 0, receiving 2 returns -1 and segment 0 is
    // expected next.
    if (number != assembler->expected_segment) {
        HUX_Steam_InitAssembler(assembler, assembler->is_ble);
        if (number != 0) {
            return -1;
        }
    }
    // The masked number can reach 7, so the buffer must hold eight payloads.
    HUX_memcpy(assembler->buffer + STEAM_SEGMENT_PAYLOAD * number, segment + 2, STEAM_SEGMENT_PAYLOAD);
    if (header & SEGMENT_LAST) {
        assembler->expected_segment = 0;
        // Counts full payloads, so the length includes any padding in the last segment and can
        // exceed what the sender filled.
        return STEAM_SEGMENT_PAYLOAD * (number + 1);
    }
    // After segment 7 this becomes 8, which no header can carry, so a message that never marks its
    // end is discarded with the next valid segment.
    ++assembler->expected_segment;
    return 0;
}

// The first byte separates the two formats: a low nibble of 4 means flagged sections, while 01 00
// starts a header. HUX_FALSE means there is nothing new to report.
HUX_INTERNAL HUX_bool HUX_Steam_DecodeState(SteamControllerState *state, const uint8_t *message, int length)
{
    if (length >= 1 && (message[0] & 0x0F) == 4) {
        // The section flags extend into the second byte, so a single byte is not enough.
        return length >= 2 && DecodeBLEState(state, message, length);
    }
    if (length >= HEADER_SIZE && message[0] == 1 && message[1] == 0) {
        return DecodeHeaderState(state, message, length);
    }
    return HUX_FALSE;
}

HUX_HIDAPI_DeviceDriver HUX_HIDAPI_DriverSteam = Driver<OptInHints<HINT_STEAM>>({
    .IsSupportedDevice = IsSupportedDevice,
    .InitDevice = InitDevice,
    .UpdateDevice = UpdateDevice,
    .OpenJoystick = OpenJoystick,
    .SetJoystickSensorsEnabled = SetJoystickSensorsEnabled,
    .CloseJoystick = CloseJoystick,
});
