/* The Switch controller driver's input reports: the full report 0x30 with
   its Joy-Con layouts, battery and motion samples, the simple report 0x3F,
   and the report of input-only pads. */
#include "HUX_internal.h"

#include "HUX_hidapi_switch.h"

namespace hidapi_switch {

namespace {

/* What a bit of a button byte reports: a button, a face button through the
   label rule, or a trigger axis. */
constexpr int8_t UNMAPPED = -1;
// The two flags sit above the button ids, so a map entry holds a flag and an id in one signed
// byte. 0x40 is the highest bit an int8_t has before the sign, and a negative entry means
// UNMAPPED.
constexpr int8_t FACE_BUTTON = 0x20;
constexpr int8_t TRIGGER_AXIS = 0x40;

constexpr int8_t A = HUX_CONTROLLER_BUTTON_A;
constexpr int8_t B = HUX_CONTROLLER_BUTTON_B;
constexpr int8_t X = HUX_CONTROLLER_BUTTON_X;
constexpr int8_t Y = HUX_CONTROLLER_BUTTON_Y;
constexpr int8_t BACK = HUX_CONTROLLER_BUTTON_BACK;
constexpr int8_t GUIDE = HUX_CONTROLLER_BUTTON_GUIDE;
constexpr int8_t START = HUX_CONTROLLER_BUTTON_START;
constexpr int8_t LSTICK = HUX_CONTROLLER_BUTTON_LEFTSTICK;
constexpr int8_t RSTICK = HUX_CONTROLLER_BUTTON_RIGHTSTICK;
constexpr int8_t LSHOULDER = HUX_CONTROLLER_BUTTON_LEFTSHOULDER;
constexpr int8_t RSHOULDER = HUX_CONTROLLER_BUTTON_RIGHTSHOULDER;
constexpr int8_t UP = HUX_CONTROLLER_BUTTON_DPAD_UP;
constexpr int8_t DOWN = HUX_CONTROLLER_BUTTON_DPAD_DOWN;
constexpr int8_t LEFT = HUX_CONTROLLER_BUTTON_DPAD_LEFT;
constexpr int8_t RIGHT = HUX_CONTROLLER_BUTTON_DPAD_RIGHT;
constexpr int8_t MISC1 = HUX_CONTROLLER_BUTTON_MISC1;
constexpr int8_t PADDLE1 = HUX_CONTROLLER_BUTTON_PADDLE1;
constexpr int8_t PADDLE2 = HUX_CONTROLLER_BUTTON_PADDLE2;
constexpr int8_t PADDLE3 = HUX_CONTROLLER_BUTTON_PADDLE3;
constexpr int8_t PADDLE4 = HUX_CONTROLLER_BUTTON_PADDLE4;
constexpr int8_t FA = FACE_BUTTON | A, FB = FACE_BUTTON | B, FX = FACE_BUTTON | X, FY = FACE_BUTTON | Y;
constexpr int8_t TL = TRIGGER_AXIS | HUX_CONTROLLER_AXIS_TRIGGERLEFT;
constexpr int8_t TR = TRIGGER_AXIS | HUX_CONTROLLER_AXIS_TRIGGERRIGHT;

using ByteMap = int8_t[8]; /* bit 0 first */

/* Report 0x30. */
constexpr ByteMap FULL_BYTE3 = {FY, FX, FB, FA, UNMAPPED, UNMAPPED, RSHOULDER, TR};
constexpr ByteMap FULL_BYTE4 = {BACK, START, RSTICK, LSTICK, GUIDE, MISC1, UNMAPPED, UNMAPPED};
constexpr ByteMap FULL_BYTE5 = {DOWN, UP, RIGHT, LEFT, UNMAPPED, UNMAPPED, LSHOULDER, TL};
constexpr ByteMap COMBINED_LEFT_BYTE4 = {BACK, UNMAPPED, UNMAPPED, LSTICK, UNMAPPED, MISC1, UNMAPPED, UNMAPPED};
constexpr ByteMap COMBINED_LEFT_BYTE5 = {DOWN, UP, RIGHT, LEFT, PADDLE4, PADDLE2, LSHOULDER, TL};
// Held sideways, a lone left Joy-Con must supply start and guide itself, so the bits that
// FULL_BYTE4 maps to BACK and MISC1 become START and GUIDE here.
constexpr ByteMap MINI_LEFT_BYTE4 = {START, UNMAPPED, UNMAPPED, LSTICK, UNMAPPED, GUIDE, UNMAPPED, UNMAPPED};
// The d-pad bits become face buttons as they lie after the quarter turn. Bit 0, DOWN in
// FULL_BYTE5, is entered as FA, which RemapButton turns into B when labels are off. Bits 4 and 5
// take over as shoulders, and the usual shoulder and trigger bits move to paddles.
constexpr ByteMap MINI_LEFT_BYTE5 = {FA, FY, FX, FB, RSHOULDER, LSHOULDER, PADDLE2, PADDLE4};
constexpr ByteMap COMBINED_RIGHT_BYTE3 = {FY, FX, FB, FA, PADDLE1, PADDLE3, RSHOULDER, TR};
constexpr ByteMap COMBINED_RIGHT_BYTE4 = {UNMAPPED, START, RSTICK, UNMAPPED, GUIDE, UNMAPPED, UNMAPPED, UNMAPPED};
constexpr ByteMap MINI_RIGHT_BYTE3 = {FX, FA, FY, FB, RSHOULDER, LSHOULDER, PADDLE1, PADDLE3};
constexpr ByteMap MINI_RIGHT_BYTE4 = {UNMAPPED, START, LSTICK, UNMAPPED, GUIDE, UNMAPPED, UNMAPPED, UNMAPPED};

/* Report 0x3F; the input-only report has the same two button bytes but the
   first in another order. */
constexpr ByteMap SIMPLE_BYTE1 = {FB, FA, FY, FX, LSHOULDER, RSHOULDER, TL, TR};
// The stick clicks are in the opposite order to FULL_BYTE4: left is bit 2 and right is bit 3.
constexpr ByteMap SIMPLE_BYTE2 = {BACK, START, LSTICK, RSTICK, GUIDE, MISC1, UNMAPPED, UNMAPPED};
constexpr ByteMap INPUT_ONLY_BYTE0 = {FY, FB, FA, FX, LSHOULDER, RSHOULDER, TL, TR};

/* One stick axis of report 0x30: which raw value, calibrated as which stick
   and axis, complemented or not. */
enum Raw : uint8_t { LX, LY, RX, RY };
struct StickAxis {
    uint8_t axis;
    // These index stick_calibration and stick_extents by the physical stick and axis, apart from
    // the reported axis above, because a sideways Joy-Con reports its physical X as Y.
    uint8_t stick, calibration_axis;
    Raw raw;
    bool complement;
};

// A Joy-Con layout leaves the byte of the other half at nullptr and fills two of the four stick
// entries; num_sticks keeps the zeroed rest from being read as axes.
struct Layout {
    const int8_t *byte3, *byte4, *byte5; /* nullptr: not decoded */
    StickAxis sticks[4];
    int num_sticks;
};

constexpr uint8_t AXIS_LX = HUX_CONTROLLER_AXIS_LEFTX, AXIS_LY = HUX_CONTROLLER_AXIS_LEFTY;
constexpr uint8_t AXIS_RX = HUX_CONTROLLER_AXIS_RIGHTX, AXIS_RY = HUX_CONTROLLER_AXIS_RIGHTY;

constexpr Layout FULL_LAYOUT = {
    FULL_BYTE3,
    FULL_BYTE4,
    FULL_BYTE5,
    {{AXIS_LX, 0, 0, LX, false}, {AXIS_LY, 0, 1, LY, true}, {AXIS_RX, 1, 0, RX, false}, {AXIS_RY, 1, 1, RY, true}},
    4,
};
constexpr Layout COMBINED_LEFT_LAYOUT = {
    nullptr, COMBINED_LEFT_BYTE4, COMBINED_LEFT_BYTE5, {{AXIS_LX, 0, 0, LX, false}, {AXIS_LY, 0, 1, LY, true}}, 2,
};
// The quarter turn swaps the axes: raw X drives the reported Y and raw Y the reported X, both
// complemented. The calibration indices still follow the raw axis.
constexpr Layout MINI_LEFT_LAYOUT = {
    nullptr, MINI_LEFT_BYTE4, MINI_LEFT_BYTE5, {{AXIS_LY, 0, 0, LX, true}, {AXIS_LX, 0, 1, LY, true}}, 2,
};
constexpr Layout COMBINED_RIGHT_LAYOUT = {
    COMBINED_RIGHT_BYTE3, COMBINED_RIGHT_BYTE4, nullptr, {{AXIS_RX, 1, 0, RX, false}, {AXIS_RY, 1, 1, RY, true}}, 2,
};
// The right stick feeds the left stick's axes, so a lone right Joy-Con acts as a small pad of its
// own. It is turned the other way from the left one, hence no complement.
constexpr Layout MINI_RIGHT_LAYOUT = {
    MINI_RIGHT_BYTE3, MINI_RIGHT_BYTE4, nullptr, {{AXIS_LY, 1, 0, RX, false}, {AXIS_LX, 1, 1, RY, false}}, 2,
};

/* Offsets into the state (the report after its id). */
constexpr int OFFSET_BATTERY = 1;
// The numbers in the names count the report id as byte 0, so byte 3 is at offset 2 of the state.
constexpr int OFFSET_BUTTONS3 = 2, OFFSET_BUTTONS4 = 3, OFFSET_BUTTONS5 = 4;
constexpr int OFFSET_LEFT_STICK = 5, OFFSET_RIGHT_STICK = 8;
// Three samples of 12 bytes fill offsets 12 to 47, exactly up to FULL_STATE_SIZE. A sample holds
// accelerometer x, y, z and then gyroscope x, y, z, 16 bits apiece.
constexpr int OFFSET_SAMPLES = 12, SAMPLE_SIZE = 12;
constexpr int OFFSET_SIMPLE_BUTTONS1 = 0, OFFSET_SIMPLE_BUTTONS2 = 1, OFFSET_SIMPLE_HAT = 2, OFFSET_SIMPLE_STICKS = 3;
constexpr int OFFSET_INPUT_ONLY_HAT = 2, OFFSET_INPUT_ONLY_STICKS = 3;

constexpr uint32_t IMU_RESET_MS = 3000;
constexpr uint32_t IMU_RATE_SAMPLES = 1000;

// The maps name buttons by their printed label. With labels off the result goes by position, so A
// and B trade places, as do X and Y; the GameCube form factor swaps just B and X. Other ids pass
// through unchanged.
int RemapButton(const Context *ctx, int button)
{
    if (ctx->use_button_labels) {
        return button;
    }
    if (ctx->gamecube_form_factor) {
        return button == B ? X : button == X ? B : button;
    }
    switch (button) {
    case A: return B;
    case B: return A;
    case X: return Y;
    case Y: return X;
    default: return button;
    }
}

void ReportBits(HUX_Joystick *joystick, const Context *ctx, const int8_t *map, uint8_t bits)
{
    for (int bit = 0; bit < 8; ++bit) {
        const int8_t target = map[bit];
        const bool pressed = (bits >> bit) & 1;
        // This test has to come before the flag tests: -1 has every bit set and would otherwise
        // pass as a trigger axis.
        if (target == UNMAPPED) {
            continue;
        }
        if (target & TRIGGER_AXIS) {
            HUX_PrivateJoystickAxis(joystick, (uint8_t)(target & 0x0F), hidapi::TriggerAxis(pressed));
        } else if (target & FACE_BUTTON) {
            // The mask strips the flag and relies on the four face button ids fitting in two bits.
            HUX_PrivateJoystickButton(joystick, (uint8_t)RemapButton(ctx, target & 0x03), pressed);
        } else {
            HUX_PrivateJoystickButton(joystick, (uint8_t)target, pressed);
        }
    }
}

/* v onto the axis range, the extents widened to take it. */
int16_t Remap(StickExtents &extents, int16_t v)
{
    if (v > extents.max) {
        extents.max = v;
    }
    if (v < extents.min) {
        extents.min = v;
    }
    return HIDAPI_ClampToS16(HIDAPI_RemapVal(v, extents.min, extents.max, -32768.0f, 32767.0f));
}

int16_t ApplyStickCalibration(Context *ctx, int stick, int axis, int16_t raw)
{
    const int16_t v = (int16_t)(raw - ctx->stick_calibration[stick][axis].centre);
    return Remap(ctx->stick_extents[stick][axis], v);
}

int16_t ApplySimpleStickCalibration(Context *ctx, int stick, int axis, uint16_t raw)
{
    // The 16-bit reading is unsigned with its middle at 0x8000: 0 becomes -32768, 0x8000 becomes 0
    // and 0xFFFF becomes 32767. No stored centre is used here, unlike for the full report.
    return Remap(ctx->simple_stick_extents[stick][axis], (int16_t)(raw - 0x8000));
}

int16_t Complement(int16_t v)
{
    // The bitwise complement is -v - 1, so -32768 turns into 32767, where a plain negation would
    // not fit in 16 bits. A centred 0 becomes -1.
    return (int16_t)~v;
}

const Layout &ChooseLayout(const Context *ctx)
{
    // A device with a parent is half of a combined pair and is held upright, as is a lone one in
    // vertical mode.
    const bool upright = ctx->device->parent || ctx->vertical_mode;
    switch (ctx->controller_type) {
    case TYPE_JOY_CON_LEFT: return upright ? COMBINED_LEFT_LAYOUT : MINI_LEFT_LAYOUT;
    case TYPE_JOY_CON_RIGHT: return upright ? COMBINED_RIGHT_LAYOUT : MINI_RIGHT_LAYOUT;
    default: return FULL_LAYOUT;
    }
}

HUX_JoystickPowerLevel PowerLevel(uint8_t status)
{
    if (status & 0x01) {
        return HUX_JOYSTICK_POWER_WIRED;
    }
    // The lowest bit of the high nibble is dropped, leaving even levels from 0 to 14. A status of
    // 0x70 gives 6, medium, and 0x90 gives 8, full.
    const int level = (status >> 4) & 0x0E;
    if (level == 0) {
        return HUX_JOYSTICK_POWER_EMPTY;
    }
    if (level == 2) {
        return HUX_JOYSTICK_POWER_LOW;
    }
    return level <= 6 ? HUX_JOYSTICK_POWER_MEDIUM : HUX_JOYSTICK_POWER_FULL;
}

int16_t S16(const uint8_t *p)
{
    return (int16_t)(p[0] | p[1] << 8);
}

bool IsGyro(HUX_SensorType type)
{
    return type == HUX_SENSOR_GYRO || type == HUX_SENSOR_GYRO_L || type == HUX_SENSOR_GYRO_R;
}

void SendSensorUpdate(HUX_Joystick *joystick, const Context *ctx, HUX_SensorType type, uint64_t timestamp_us,
                      const uint8_t *raw)
{
    const float *scale = &ctx->imu_scale[IsGyro(type) ? 3 : 0];
    const float x = S16(raw), y = S16(raw + 2), z = S16(raw + 4);
    // The scales are applied per raw axis before the axes are reordered. Scaled raw values (1, 2,
    // 3) come out as (-2, 3, -1).
    float out[3] = {-(y * scale[1]), z * scale[2], -(x * scale[0])};

    const bool sideways = !ctx->device->parent && !ctx->vertical_mode;
    if (ctx->controller_type == TYPE_JOY_CON_RIGHT) {
        out[0] = -out[0];
        out[1] = -out[1];
        // Sideways Joy-Cons are turned a quarter about the y axis, the right one opposite to the
        // left one below. Continuing the example, the right one has (2, -3, -1) after the sign
        // changes and (1, -3, 2) after the turn.
        if (sideways) {
            const float out0 = out[0];
            out[0] = -out[2];
            out[2] = out0;
        }
    } else if (ctx->controller_type == TYPE_JOY_CON_LEFT && sideways) {
        const float out0 = out[0];
        out[0] = out[2];
        out[2] = -out0;
    }
    HUX_PrivateJoystickSensor(joystick, type, timestamp_us, out, 3);
}

void ReenableIMU(Context *ctx)
{
    {
        // The inner block ends the guard's life as soon as the subcommand returns, so the lock is
        // given up for that call and no longer.
        const hidapi::ReleasedLock released = hidapi::ReleaseUpdateLock(ctx->device);
        SetIMUEnabled(ctx, true);
    }
    // Taken after the call and whatever its result, so the next attempt waits the full
    // IMU_RESET_MS from here.
    ctx->last_imu_reset_tick = HUX_GetTicks();
}

void HandleMotion(HUX_Joystick *joystick, Context *ctx, const uint8_t *state)
{
    const uint8_t *sample0 = &state[OFFSET_SAMPLES];
    // Gravity keeps a running accelerometer from reading zero on all three axes at once, so the
    // first sample's accelerometer is enough to tell whether the sensors are on.
    const bool has_data = S16(sample0) || S16(sample0 + 2) || S16(sample0 + 4);
    const uint32_t now = HUX_GetTicks();
    if (!has_data) {
        // Sensors are switched on again only if they have delivered data before, and at most once
        // per IMU_RESET_MS, so that a stream of empty reports does not cause a stream of
        // subcommands.
        if (ctx->has_sensor_data && HUX_TICKS_PASSED(now, ctx->last_imu_reset_tick + IMU_RESET_MS)) {
            ReenableIMU(ctx);
        }
        return;
    }
    ctx->has_sensor_data = true;
    ctx->imu_samples += 3;
    // The sample interval is measured, not assumed. Counting by threes, the threshold is met at
    // 1002 samples; if those took 5010 ms, the interval becomes 5010 * 1000 / 1002 = 5000
    // microseconds. With no time elapsed the previous interval stays.
    if (ctx->imu_samples >= IMU_RATE_SAMPLES) {
        const uint32_t elapsed = now - ctx->imu_sample_tick;
        if (elapsed != 0) {
            ctx->imu_update_interval_us = elapsed * 1000 / ctx->imu_samples;
        }
        ctx->imu_samples = 0;
        ctx->imu_sample_tick = now;
    }
    // The times are worked out once, before the passes, so that a paired right Joy-Con sends the
    // same times under both of its sensor types and the clock advances by three intervals per
    // report, not six.
    uint64_t timestamps[3];
    for (uint64_t &t : timestamps) {
        ctx->timestamp_us += ctx->imu_update_interval_us;
        t = ctx->timestamp_us;
    }

    struct Pass {
        HUX_SensorType gyro, accel;
    };
    Pass passes[3];
    int num_passes = 0;
    const bool paired = ctx->device->parent != nullptr;
    // In a pair the right half supplies the plain motion sensors as well as its own R types, while
    // the left half sends just the L types. A device without a parent sends the plain types.
    if (!paired || ctx->controller_type == TYPE_JOY_CON_RIGHT) {
        passes[num_passes++] = {HUX_SENSOR_GYRO, HUX_SENSOR_ACCEL};
    }
    if (paired && ctx->controller_type == TYPE_JOY_CON_LEFT) {
        passes[num_passes++] = {HUX_SENSOR_GYRO_L, HUX_SENSOR_ACCEL_L};
    }
    if (paired && ctx->controller_type == TYPE_JOY_CON_RIGHT) {
        passes[num_passes++] = {HUX_SENSOR_GYRO_R, HUX_SENSOR_ACCEL_R};
    }
    for (int p = 0; p < num_passes; ++p) {
        /* The oldest sample is the last in the report. */
        for (int i = 0; i < 3; ++i) {
            // i = 0 reads offset 36 and i = 2 reads offset 12, so samples go out oldest first,
            // matching the rising timestamps.
            const uint8_t *sample = &state[OFFSET_SAMPLES + (2 - i) * SAMPLE_SIZE];
            SendSensorUpdate(joystick, ctx, passes[p].gyro, timestamps[i], sample + 6);
            SendSensorUpdate(joystick, ctx, passes[p].accel, timestamps[i], sample);
        }
    }
}

// Two 12-bit values share three bytes, with the middle byte split between them. Bytes 0x34, 0x12,
// 0x56 give x = 0x234 and y = 0x561. Results are 0 to 4095, so they stay positive in an int16_t.
void Unpack12(const uint8_t *p, int16_t *x, int16_t *y)
{
    *x = (int16_t)(p[0] | (p[1] & 0x0F) << 8);
    *y = (int16_t)(p[1] >> 4 | p[2] << 4);
}

}  // namespace

void HandleFullControllerState(HUX_Joystick *joystick, Context *ctx, const uint8_t *state)
{
    const Layout &layout = ChooseLayout(ctx);
    const int8_t *maps[3] = {layout.byte3, layout.byte4, layout.byte5};
    const int offsets[3] = {OFFSET_BUTTONS3, OFFSET_BUTTONS4, OFFSET_BUTTONS5};
    for (int i = 0; i < 3; ++i) {
        // A changed byte resends the state of its mapped bits, pressed or not; an unchanged one is
        // skipped. The stick axes below are sent with every report instead.
        if (maps[i] && state[offsets[i]] != ctx->last_full[offsets[i]]) {
            ReportBits(joystick, ctx, maps[i], state[offsets[i]]);
        }
    }

    int16_t raw[4];
    Unpack12(&state[OFFSET_LEFT_STICK], &raw[LX], &raw[LY]);
    Unpack12(&state[OFFSET_RIGHT_STICK], &raw[RX], &raw[RY]);
    for (int i = 0; i < layout.num_sticks; ++i) {
        const StickAxis &s = layout.sticks[i];
        const int16_t value = ApplyStickCalibration(ctx, s.stick, s.calibration_axis, raw[s.raw]);
        HUX_PrivateJoystickAxis(joystick, s.axis, s.complement ? Complement(value) : value);
    }

    HUX_PrivateJoystickBatteryLevel(joystick, PowerLevel(state[OFFSET_BATTERY]));

    if (ctx->report_sensors) {
        HandleMotion(joystick, ctx, state);
    }
    // The copy comes last because the button comparison above needs the previous report.
    HUX_memcpy(ctx->last_full, state, sizeof(ctx->last_full));
}

void HandleSimpleControllerState(HUX_Joystick *joystick, Context *ctx, const uint8_t *state)
{
    if (state[OFFSET_SIMPLE_BUTTONS1] != ctx->last_simple[OFFSET_SIMPLE_BUTTONS1]) {
        ReportBits(joystick, ctx, SIMPLE_BYTE1, state[OFFSET_SIMPLE_BUTTONS1]);
    }
    if (state[OFFSET_SIMPLE_BUTTONS2] != ctx->last_simple[OFFSET_SIMPLE_BUTTONS2]) {
        ReportBits(joystick, ctx, SIMPLE_BYTE2, state[OFFSET_SIMPLE_BUTTONS2]);
    }
    if (state[OFFSET_SIMPLE_HAT] != ctx->last_simple[OFFSET_SIMPLE_HAT]) {
        hidapi::ReportDpad(joystick, state[OFFSET_SIMPLE_HAT]);
    }
    const uint8_t axes[4] = {AXIS_LX, AXIS_LY, AXIS_RX, AXIS_RY};
    for (int i = 0; i < 4; ++i) {
        // The loop index splits into stick (i / 2) and axis (i % 2). For i = 3 that is the right
        // stick's Y at offsets 9 and 10, the last two bytes of the state.
        const uint8_t *p = &state[OFFSET_SIMPLE_STICKS + 2 * i];
        const uint16_t raw = (uint16_t)(p[0] | p[1] << 8);
        HUX_PrivateJoystickAxis(joystick, axes[i], ApplySimpleStickCalibration(ctx, i / 2, i % 2, raw));
    }
    HUX_memcpy(ctx->last_simple, state, sizeof(ctx->last_simple));
}

void HandleInputOnlyControllerState(HUX_Joystick *joystick, Context *ctx, const uint8_t *state)
{
    uint8_t *last = ctx->last_input_only;
    if (state[0] != last[0]) {
        ReportBits(joystick, ctx, INPUT_ONLY_BYTE0, state[0]);
    }
    if (state[1] != last[1]) {
        ReportBits(joystick, ctx, SIMPLE_BYTE2, state[1]);
    }
    if (state[OFFSET_INPUT_ONLY_HAT] != last[OFFSET_INPUT_ONLY_HAT]) {
        hidapi::ReportDpad(joystick, state[OFFSET_INPUT_ONLY_HAT]);
    }
    const uint8_t axes[4] = {AXIS_LX, AXIS_LY, AXIS_RX, AXIS_RY};
    for (int i = 0; i < 4; ++i) {
        const int offset = OFFSET_INPUT_ONLY_STICKS + i;
        if (state[offset] != last[offset]) {
            // One byte per axis is stretched straight to the full range, with no calibration or
            // learned extents: 0 gives -32768, 128 gives 128 and 255 gives 32767.
            HUX_PrivateJoystickAxis(joystick, axes[i],
                                    HIDAPI_ClampToS16(HIDAPI_RemapVal(state[offset], 0, 255, -32768.0f, 32767.0f)));
        }
    }
    // The size is taken from the context's array, since last is a pointer and its sizeof would be
    // that of the pointer.
    HUX_memcpy(last, state, sizeof(ctx->last_input_only));
}

}  // namespace hidapi_switch
