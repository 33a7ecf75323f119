/* The SHIELD controllers: two layouts of the state report and a touchpad
   report, numbered commands through the rumble queue (battery and charging
   queries, rumble, raw effects), a battery query every minute and running
   rumble refreshed every 500 ms. */
#include "HUX_internal.h"

#include "HUX_hidapi_pads.h"

namespace {

using namespace hidapi_pads;

// Input and output meet in Context. UpdateDevice sorts incoming reports by their first byte, and
// the state handlers compare each one with last_state before keeping it. Numbered commands go out
// through SendCommand, while product 0x7210 gets its rumble as a separate short report. Rumble
// commands are paced by their echo: RumbleJoystick stores the amplitudes, SendNextRumble sends
// them, and HandleAnswer sends whatever was stored while the echo was awaited. OpenJoystick must
// run first, as it clears the rumble state and asks for the battery and charging state.
constexpr char HINT_SHIELD[] = "HUX_JOYSTICK_HIDAPI_SHIELD";
constexpr char NAME_SHIELD[] = "NVIDIA SHIELD Controller";
constexpr uint16_t PRODUCT_SHIELD_V103 = 0x7210; /* touchpad, wired, direct rumble */

constexpr uint8_t REPORT_STATE = 0x01;
constexpr uint8_t REPORT_TOUCHPAD = 0x02;
constexpr uint8_t REPORT_ANSWER = 0x03;
constexpr uint8_t REPORT_COMMAND = 0x04;

constexpr uint8_t CMD_BATTERY_STATE = 0x07;
constexpr uint8_t CMD_RUMBLE = 0x39;
constexpr uint8_t CMD_CHARGE_STATE = 0x3A;

// Report id, command and sequence number take three bytes, which leaves 30 for data.
constexpr int COMMAND_SIZE = 33;
constexpr int COMMAND_DATA_MAX = COMMAND_SIZE - 3;
constexpr int FIRST_LAYOUT_SIZE = 16;
// The highest byte the second layout reads is 22, the upper half of axis 5.
constexpr int SECOND_LAYOUT_MIN_SIZE = 23;

constexpr uint32_t BATTERY_QUERY_INTERVAL_MS = 60000;
constexpr uint32_t RUMBLE_REFRESH_MS = 500;

// OpenJoystick declares 19 buttons for product 0x7210, so index 18 fits, and 16 for the others,
// whose last index is 15.
constexpr uint8_t BUTTON_SHIELD_15 = 15, BUTTON_TOUCHPAD = 16, BUTTON_SHIELD_17 = 17, BUTTON_SHIELD_18 = 18;

// OpenJoystick resets the rumble fields and last_state, but leaves sequence, battery_level and
// charging as they were.
struct Context {
    uint8_t sequence;
    // Kept up to date during charging too, so the level is at hand once ReportBattery stops
    // showing the wired state.
    HUX_JoystickPowerLevel battery_level;
    bool charging;
    uint32_t last_battery_query_time;
    bool rumble_report_pending;                          /* a rumble command is not echoed yet */
    bool rumble_update_pending;                          /* amplitudes wait to be sent */
    uint8_t left_motor_amplitude, right_motor_amplitude; /* 0 to 31 */
    uint32_t last_rumble_time;
    uint8_t last_state[64];
};

/* Queues command report 0x04 with the next sequence number. */
int SendCommand(HUX_HIDAPI_Device *device, uint8_t command, const void *data, int size)
{
    // Keeps the copy behind the three header bytes inside the report: 30 bytes end exactly at 33,
    // 31 are refused.
    if (size > COMMAND_DATA_MAX) {
        return HUX_SetError("Command data exceeds HID report size");
    }
    // The lock spans both taking the sequence number and queueing, so the numbers stand in the
    // queue in the order they were taken.
    const RumbleLock queue;
    if (!queue) {
        return -1;
    }
    // Bytes without data stay zero, and the full 33 bytes are sent whatever the size. The sequence
    // number wraps from 255 to 0 and is used up even when queueing fails.
    uint8_t report[COMMAND_SIZE] = {REPORT_COMMAND, command, Ctx<Context>(device)->sequence++};
    if (size > 0) {
        HUX_memcpy(report + 3, data, (size_t)size);
    }
    // Queue never merges. All commands share size and report id, so HUX_HIDAPI_SendRumble could
    // overwrite a waiting battery query with a rumble command.
    if (queue.Queue(device, report, sizeof(report)) != (int)sizeof(report)) {
        return HUX_SetError("Couldn't send command packet");
    }
    return 0;
}

// Sends the latest stored amplitudes once per pending update, and returns 0 when there is nothing
// to send. The flag and the time are set before the send, so a failed command is not repeated at
// once; RunTimers tries again after 500 ms if a motor should be running.
int SendNextRumble(HUX_HIDAPI_Device *device)
{
    Context *ctx = Ctx<Context>(device);
    if (!ctx->rumble_update_pending) {
        return 0;
    }
    ctx->rumble_update_pending = false;
    ctx->last_rumble_time = HUX_GetTicks();
    const uint8_t data[] = {0x01, ctx->left_motor_amplitude, ctx->right_motor_amplitude};
    const int result = SendCommand(device, CMD_RUMBLE, data, sizeof(data));
    // Set only for a queued command: without one no echo would come to clear it, and
    // RumbleJoystick would keep holding back new amplitudes.
    if (result == 0) {
        ctx->rumble_report_pending = true;
    }
    return result;
}

HUX_JoystickPowerLevel BatteryLevel(uint8_t level)
{
    return level == 0 ? HUX_JOYSTICK_POWER_EMPTY
        : level == 1  ? HUX_JOYSTICK_POWER_LOW
        : level <= 4  ? HUX_JOYSTICK_POWER_MEDIUM
        : level == 5  ? HUX_JOYSTICK_POWER_FULL
                      : HUX_JOYSTICK_POWER_UNKNOWN;
}

// Charging hides the measured level behind the wired state. With no joystick open nothing is
// reported, but the callers have already stored the value.
void ReportBattery(HUX_Joystick *joystick, const Context *ctx)
{
    if (joystick) {
        HUX_PrivateJoystickBatteryLevel(joystick, ctx->charging ? HUX_JOYSTICK_POWER_WIRED : ctx->battery_level);
    }
}

// Moves an unsigned little-endian value with its centre at 0x8000 to a signed one: bytes 00 80
// give 0, 00 00 give -32768 and FF FF give 32767.
int16_t Axis16(const uint8_t *p)
{
    return (int16_t)((p[0] | (p[1] << 8)) - 0x8000);
}

/* The face buttons, shoulders and stick clicks, bits 0 to 7. */
constexpr BitButton FACE_BUTTONS[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 9}, {5, 10}, {6, 7}, {7, 8}};
// Each pair is a bit of the report byte, then the button it drives. Bits 0 and 2 of this byte are
// not mapped.
constexpr BitButton FIRST_BYTE2[] = {{1, 6}, {3, BUTTON_SHIELD_18}, {4, BUTTON_SHIELD_17}, {5, 5},
                                     {6, 4}, {7, BUTTON_SHIELD_15}};
constexpr BitButton SECOND_BYTE4[] = {{0, 6}};
constexpr BitButton SECOND_BYTE17[] = {{0, BUTTON_SHIELD_15}, {1, 4}, {2, 5}};

// Buttons are reported on change, axes with every report. KeepReport has to come last, because
// last points into the buffer it overwrites.
void HandleFirstLayout(HUX_Joystick *joystick, Context *ctx, const uint8_t *data, int size)
{
    const uint8_t *last = ctx->last_state;
    if (data[3] != last[3]) {
        ReportDpad(joystick, data[3]);
    }
    ReportChangedBits(joystick, data[1], last[1], FACE_BUTTONS);
    ReportChangedBits(joystick, data[2], last[2], FIRST_BYTE2);
    for (uint8_t axis = 0; axis < 6; ++axis) {
        // Axis 5 takes bytes 14 and 15, the end of the 16-byte report.
        HUX_PrivateJoystickAxis(joystick, axis, Axis16(data + 4 + 2 * axis));
    }
    KeepReport(ctx->last_state, data, size);
}

void HandleSecondLayout(HUX_Joystick *joystick, Context *ctx, const uint8_t *data, int size)
{
    const uint8_t *last = ctx->last_state;
    if (data[2] != last[2]) {
        ReportDpad(joystick, data[2]);
    }
    ReportChangedBits(joystick, data[3], last[3], FACE_BUTTONS);
    ReportChangedBits(joystick, data[4], last[4], SECOND_BYTE4);
    // Axes 0 to 3 fill bytes 9 to 16. Byte 17 holds buttons, so axes 4 and 5 are read apart from
    // the loop, from byte 19 on.
    for (uint8_t axis = 0; axis < 4; ++axis) {
        HUX_PrivateJoystickAxis(joystick, axis, Axis16(data + 9 + 2 * axis));
    }
    HUX_PrivateJoystickAxis(joystick, 4, Axis16(data + 19));
    HUX_PrivateJoystickAxis(joystick, 5, Axis16(data + 21));
    ReportChangedBits(joystick, data[17], last[17], SECOND_BYTE17);
    KeepReport(ctx->last_state, data, size);
}

float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
}

void HandleTouchpad(HUX_Joystick *joystick, const uint8_t *data)
{
    HUX_PrivateJoystickButton(joystick, BUTTON_TOUCHPAD, data[1] & 0x01);
    // Bit 7 is set while no finger touches. The position maps 112 to 192 onto 0 to 1 across and 64
    // to 85 down, so an x byte of 152 gives 0.5; bytes outside these ranges are clamped.
    const bool touching = !(data[1] & 0x80);
    const float x = Clamp01((float)(data[2] - 112) / 80.0f);
    const float y = Clamp01((float)(data[4] - 64) / 21.0f);
    HUX_PrivateJoystickTouchpad(joystick, 0, 0, touching ? HUX_PRESSED : HUX_RELEASED, x, y, touching ? 1.0f : 0.0f);
}

/* An answer to a command; one too short for its field is dropped. */
void HandleAnswer(HUX_HIDAPI_Device *device, HUX_Joystick *joystick, const uint8_t *data, int size)
{
    Context *ctx = Ctx<Context>(device);
    if (size < 2) {
        return;
    }
    switch (data[1]) {
    case CMD_RUMBLE:
        // The echo frees the channel, and amplitudes stored meanwhile go out now. Several changes
        // during one wait collapse into the last.
        ctx->rumble_report_pending = false;
        SendNextRumble(device);
        break;
    case CMD_CHARGE_STATE:
        if (size > 3) {
            ctx->charging = data[3] != 0;
            ReportBattery(joystick, ctx);
        }
        break;
    case CMD_BATTERY_STATE:
        if (size > 5) {
            ctx->battery_level = BatteryLevel(data[5]);
            ReportBattery(joystick, ctx);
        }
        break;
    default: break;
    }
}

void RunTimers(HUX_HIDAPI_Device *device, HUX_Joystick *joystick)
{
    Context *ctx = Ctx<Context>(device);
    // The time is stamped before the query, so a failed one waits a full minute rather than being
    // repeated on each update.
    if (joystick && TicksPassed(ctx->last_battery_query_time, BATTERY_QUERY_INTERVAL_MS)) {
        ctx->last_battery_query_time = HUX_GetTicks();
        SendCommand(device, CMD_BATTERY_STATE, nullptr, 0);
    }
    // This ignores rumble_report_pending, so a lost echo cannot hold up running rumble beyond the
    // refresh. Product 0x7210 leaves both amplitudes at 0 and never gets here.
    if ((ctx->left_motor_amplitude || ctx->right_motor_amplitude) &&
        TicksPassed(ctx->last_rumble_time, RUMBLE_REFRESH_MS)) {
        ctx->rumble_update_pending = true;
        SendNextRumble(device);
    }
}

HUX_bool UpdateDevice(HUX_HIDAPI_Device *device)
{
    Context *ctx = Ctx<Context>(device);
    auto handle = [&](HUX_Joystick *joystick, const uint8_t *report, int size) {
        switch (report[0]) {
        case REPORT_STATE:
            if (!joystick) {
                break;
            }
            // The size alone tells the layouts apart: exactly 16 bytes is the first, 23 or more
            // the second, and 17 to 22 are dropped.
            if (size == FIRST_LAYOUT_SIZE) {
                HandleFirstLayout(joystick, ctx, report, size);
            } else if (size >= SECOND_LAYOUT_MIN_SIZE) {
                HandleSecondLayout(joystick, ctx, report, size);
            }
            break;
        case REPORT_TOUCHPAD:
            if (joystick && size >= 5) {
                HandleTouchpad(joystick, report);
            }
            break;
        // Answers are handled without an open joystick too, so the charging state and battery
        // level in Context stay current.
        case REPORT_ANSWER: HandleAnswer(device, joystick, report, size); break;
        default: break;
        }
    };
    return UpdateOneJoystick<64>(device, handle, [&](HUX_Joystick *joystick) { RunTimers(device, joystick); });
}

HUX_bool OpenJoystick(HUX_HIDAPI_Device *device, HUX_Joystick *joystick)
{
    Context *ctx = Ctx<Context>(device);
    ctx->rumble_report_pending = false;
    ctx->rumble_update_pending = false;
    ctx->left_motor_amplitude = ctx->right_motor_amplitude = 0;
    ctx->last_rumble_time = 0;
    HUX_zero(ctx->last_state);

    joystick->naxes = 6;
    if (device->product_id == PRODUCT_SHIELD_V103) {
        joystick->nbuttons = 19;
        joystick->epowerlevel = HUX_JOYSTICK_POWER_WIRED;
        HUX_PrivateJoystickAddTouchpad(joystick, 1);
    } else {
        joystick->nbuttons = 16;
        joystick->epowerlevel = HUX_JOYSTICK_POWER_UNKNOWN;
    }

    // Puts the first timed query a minute after the two below. Their results are ignored, so a
    // failed query does not stop the joystick from opening.
    ctx->last_battery_query_time = HUX_GetTicks();
    SendCommand(device, CMD_CHARGE_STATE, nullptr, 0);
    SendCommand(device, CMD_BATTERY_STATE, nullptr, 0);
    return HUX_TRUE;
}

int RumbleJoystick(HUX_HIDAPI_Device *device, HUX_Joystick *, uint16_t low, uint16_t high)
{
    if (device->product_id == PRODUCT_SHIELD_V103) {
        // This product takes the upper byte of each strength directly, with no sequence number and
        // no echo to wait for.
        const uint8_t report[] = {0x01, 0x00, (uint8_t)(low >> 8), 0x00, (uint8_t)(high >> 8), 0x00, 0x00};
        return QueueRumble(device, report);
    }
    Context *ctx = Ctx<Context>(device);
    // Keeps the top five bits: 0xFFFF becomes 31, 0x8000 becomes 16, and anything under 0x0800
    // becomes 0, which counts as off.
    ctx->left_motor_amplitude = (uint8_t)(low >> 11);
    ctx->right_motor_amplitude = (uint8_t)(high >> 11);
    ctx->rumble_update_pending = true;
    if (ctx->rumble_report_pending) {
        return 0; /* goes out with the echo of the one in flight */
    }
    return SendNextRumble(device);
}

uint32_t GetJoystickCapabilities(HUX_HIDAPI_Device *, HUX_Joystick *)
{
    return HUX_JOYCAP_RUMBLE;
}

// The first byte is the command and the rest its data, so 31 bytes are the most that pass;
// SendCommand refuses longer ones.
int SendJoystickEffect(HUX_HIDAPI_Device *device, HUX_Joystick *, const void *data, int size)
{
    if (size < 1 || !data) {
        return HUX_SetError("Effect data must at least contain a command byte");
    }
    const uint8_t *bytes = (const uint8_t *)data;
    return SendCommand(device, bytes[0], bytes + 1, size - 1);
}

}  // namespace

HUX_HIDAPI_DeviceDriver HUX_HIDAPI_DriverShield = Driver<EnablingHints<HINT_SHIELD>>({
    .IsSupportedDevice = IsSupportedType<HUX_CONTROLLER_TYPE_NVIDIA_SHIELD>,
    .InitDevice = InitTypedDevice<Context, HUX_CONTROLLER_TYPE_NVIDIA_SHIELD, NAME_SHIELD>,
    .UpdateDevice = UpdateDevice,
    .OpenJoystick = OpenJoystick,
    .RumbleJoystick = RumbleJoystick,
    .GetJoystickCapabilities = GetJoystickCapabilities,
    .SendJoystickEffect = SendJoystickEffect,
});
