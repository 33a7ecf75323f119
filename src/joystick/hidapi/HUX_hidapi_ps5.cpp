/* The PS5 controller over USB or Bluetooth, and pads of other makers that
   answer its capabilities report. Rumble takes the form the firmware
   knows; a Bluetooth pad takes light changes only after its lights were
   reset, once it has run for a while. */
#include "HUX_internal.h"

#include "HUX_hidapi_ps_common.h"
#include "HUX_hidapi_rumble.h"

namespace {

using namespace hidapi_ps;

constexpr char HINT_PS5[] = "HUX_JOYSTICK_HIDAPI_PS5";
constexpr char HINT_PS4_RUMBLE[] = "HUX_JOYSTICK_HIDAPI_PS4_RUMBLE";
constexpr char HINT_PS5_RUMBLE[] = "HUX_JOYSTICK_HIDAPI_PS5_RUMBLE";
constexpr char HINT_PS5_PLAYER_LED[] = "HUX_JOYSTICK_HIDAPI_PS5_PLAYER_LED";

constexpr uint8_t REPORT_STATE = 0x01;
constexpr uint8_t REPORT_BT_STATE = 0x31;
constexpr uint8_t FEATURE_CALIBRATION = 0x05;
constexpr uint8_t FEATURE_ADDRESS = 0x09;
constexpr uint8_t FEATURE_FIRMWARE = 0x20;
constexpr uint8_t CAPABILITIES_SIGNATURE = 0x28;

/* The full state block of report 0x01 (from byte 1) and report 0x31 (from
   byte 2); a report may end early, and each group is read only when the
   report holds it. */
struct FullState {
    uint8_t sticks[4], left_trigger, right_trigger, counter, buttons[3];
    uint8_t reserved[5];
    uint8_t gyro[6], accel[6]; /* three s16 each */
    uint8_t timestamp[4];      /* in 1/3 us */
    uint8_t reserved2, touch[2][4], reserved3[12];
    uint8_t battery; /* a level in the low nibble */
    uint8_t rest[11];
};
// With byte members there is no padding, so the offsets are those in the report: buttons at 7,
// gyro at 15, timestamp at 27, touch at 32, battery at 52.
static_assert(sizeof(FullState) == 64, "PS5 full state block");
/* Pads of other makers keep their touch points a byte earlier. */
struct AlternateState {
    uint8_t head[31], touch[2][4], rest[25];
};
// Here the touch points start at byte 31 instead of 32. The equal size lets either struct overlay
// the same buffer.
static_assert(sizeof(AlternateState) == sizeof(FullState), "PS5 state block of other makers");

/* How far a block reaches that holds a group. */
constexpr int FULL_BUTTONS_END = offsetof(FullState, buttons) + sizeof(FullState::buttons);
// The ends work out as 10 for the buttons, 31 for the sensors, 40 and 39 for the two touch layouts
// and 53 for the battery. A block of 39 bytes thus holds touch points for another maker's pad but
// not for a Sony one.
constexpr int SENSORS_END = offsetof(FullState, timestamp) + sizeof(FullState::timestamp);
constexpr int SONY_TOUCH_END = offsetof(FullState, touch) + sizeof(FullState::touch);
constexpr int ALTERNATE_TOUCH_END = offsetof(AlternateState, touch) + sizeof(AlternateState::touch);
constexpr int BATTERY_END = offsetof(FullState, battery) + 1;

/* Feature report 0x20: the firmware. */
struct FirmwareReport {
    uint8_t id, reserved[43], update_version[2];
};
static_assert(sizeof(FirmwareReport) == 46, "firmware report");

/* The effects block of output reports 0x02 and 0x31. */
struct Effects {
    uint8_t flags0, flags1, right_motor, left_motor;
    uint8_t reserved[34], flags2, reserved2[4];
    uint8_t player_lights, lightbar[3];
};
// Player lights are byte 43 and the light bar bytes 44 to 46, the last of the block. With the
// one-byte USB header this fills USB_OUTPUT_SIZE exactly: 1 + 47 = 48.
static_assert(sizeof(Effects) == 47, "PS5 effects block");

constexpr int USB_STATE_SIZE = 64;
// Report 0x01 carries both the simple and the full state, and these sizes alone mark the simple
// one. The shorter is the id and the nine bytes of a SimpleState.
constexpr int SIMPLE_REPORT_SIZES[] = {10, 78};
constexpr int STATE_OFFSET = 1;
constexpr int BT_STATE_OFFSET = 2;
constexpr int STATE_SIZE = sizeof(FullState);
constexpr int CALIBRATION_MIN_SIZE = sizeof(CalibrationReport);
constexpr int SETUP_READ_TIMEOUT_MS = 16;
constexpr int USB_OUTPUT_SIZE = 48;
constexpr float BT_SENSOR_RATE = 1000.0f;
constexpr float USB_SENSOR_RATE = 250.0f;
constexpr float TOUCHPAD_SCALEY = 1.0f / 1070;

/* Firmware above this has the improved rumble. */
constexpr uint16_t COMPATIBLE_RUMBLE_FIRMWARE = 0x0223;
/* A Bluetooth pad takes a lights reset once its sensor clock is here. */
constexpr uint32_t LIGHTS_RESET_TIMESTAMP = 10200000;

constexpr ButtonLayout SIMPLE_LAYOUT = PS4_BUTTON_LAYOUT;
// A full block has its triggers and a counter ahead of the buttons, so it needs a layout of its
// own.
constexpr ButtonLayout FULL_LAYOUT = ButtonLayoutOf<FullState>();

/* The microphone button of the full report follows the touchpad click. */
constexpr ButtonBits BUTTONS2_FULL = {HUX_CONTROLLER_BUTTON_GUIDE,
                                      HUX_CONTROLLER_BUTTON_MISC1,
                                      HUX_CONTROLLER_BUTTON_MISC1 + 1,
                                      NO_BUTTON,
                                      NO_BUTTON,
                                      NO_BUTTON,
                                      NO_BUTTON,
                                      NO_BUTTON};

constexpr PlayerColors PLAYER_COLORS = {
    {0x00, 0x00, 0x40}, {0x40, 0x00, 0x00}, {0x00, 0x40, 0x00}, {0x20, 0x00, 0x20},
    {0x20, 0x10, 0x00}, {0x00, 0x10, 0x10}, {0x10, 0x10, 0x10},
};
// One to four lights for players 1 to 4: the patterns have one, two, three and four bits set.
constexpr uint8_t PLAYER_LIGHT_PATTERNS[4] = {0x04, 0x0A, 0x15, 0x1B};
constexpr uint8_t PLAYER_LIGHTS_FADE = 0x20;

/* Kind 0x04 names no type here. */
constexpr DeviceKinds DEVICE_KINDS = {
    HUX_JOYSTICK_TYPE_GAMECONTROLLER, HUX_JOYSTICK_TYPE_GUITAR,       HUX_JOYSTICK_TYPE_DRUM_KIT,
    HUX_JOYSTICK_TYPE_UNKNOWN,        HUX_JOYSTICK_TYPE_UNKNOWN,      HUX_JOYSTICK_TYPE_UNKNOWN,
    HUX_JOYSTICK_TYPE_WHEEL,          HUX_JOYSTICK_TYPE_ARCADE_STICK, HUX_JOYSTICK_TYPE_FLIGHT_STICK,
};

constexpr uint8_t USB_HEADER[] = {0x02};
constexpr uint8_t BT_HEADER[] = {0x31, 0x02};
constexpr uint8_t KEEP_ALIVE[BLUETOOTH_REPORT_SIZE] = {0x31, 0x02};

/* What one effects update carries. */
enum EffectRequest : uint8_t {
    REQUEST_RUMBLE_START = 0x01,
    REQUEST_RUMBLE = 0x02,
    REQUEST_LIGHTS_RESET = 0x04,
    REQUEST_LIGHTBAR = 0x08,
    REQUEST_PLAYER_LIGHTS = 0x10,
};

/* The bits of the effects block's flags. */
constexpr uint8_t FLAGS0_COMPATIBLE_VIBRATION = 0x01, FLAGS0_RUMBLE = 0x02;
constexpr uint8_t FLAGS1_LIGHTBAR = 0x04, FLAGS1_LIGHTS_RESET = 0x08, FLAGS1_PLAYER_LIGHTS = 0x10;
constexpr uint8_t FLAGS2_IMPROVED_RUMBLE = 0x04;

// Used on Bluetooth only. A light request moves NONE to PENDING, CheckPendingLEDReset moves that
// to DONE, and OpenJoystick goes back to NONE.
enum LightsResetState { LIGHTS_RESET_NONE, LIGHTS_RESET_PENDING, LIGHTS_RESET_DONE };

struct Context : PadContext {
    // Set for pads of other makers that answered the capabilities report; it selects
    // AlternateState for touch points and turns battery reports off.
    HUX_bool alternate_layout;
    HUX_bool player_lights_supported;
    uint16_t firmware_version;
    HUX_bool player_lights_enabled;
    int lights_reset_state;
    uint32_t last_raw_timestamp;
    // Besides finding changed buttons and sticks, this gives CheckPendingLEDReset the pad's last
    // timestamp.
    uint8_t previous_state[STATE_SIZE];
};

uint8_t PlayerLights(const Context *ctx)
{
    // Without a player or with the hint off the result is 0, which turns the lights off. Otherwise
    // the index wraps at four: 5 & 3 is 1, giving 0x0A | 0x20 = 0x2A.
    if (ctx->player_index < 0 || !ctx->player_lights_enabled) {
        return 0;
    }
    return PLAYER_LIGHT_PATTERNS[ctx->player_index & 3] | PLAYER_LIGHTS_FADE;
}

// Needed ahead of its definition because UpdateEffects calls it, and it can come back to
// UpdateEffects through SetEnhancedMode.
int SendJoystickEffect(HUX_HIDAPI_Device *device, HUX_Joystick *joystick, const void *data, int size);

int UpdateEffects(HUX_HIDAPI_Device *device, uint8_t requests)
{
    Context *ctx = Ctx<Context>(device);
    if (!CanSendEffects(ctx)) {
        return HUX_Unsupported();
    }
    Effects effects = {};
    // A request with light bits is put off as a whole and counts as success. No values are stored:
    // CheckPendingLEDReset asks again later, and the colours and lights are then taken from the
    // context as it is at that time. Rumble and the reset itself pass.
    if (device->is_bluetooth && (requests & (REQUEST_LIGHTBAR | REQUEST_PLAYER_LIGHTS)) &&
        ctx->lights_reset_state != LIGHTS_RESET_DONE) {
        ctx->lights_reset_state = LIGHTS_RESET_PENDING; /* sent once the lights were reset */
        return 0;
    }
    if (ctx->vibration_supported) {
        // Running motors go into every update, whatever was requested, so a light change does not
        // drop them.
        if (ctx->low_motor || ctx->high_motor) {
            // Newer firmware gets the full values and a flag in flags2. Older firmware gets the
            // compatible flag and halved values: a motor at 0xC0 is sent as 0x60. A version of
            // exactly 0x0223 still counts as older.
            if (ctx->firmware_version > COMPATIBLE_RUMBLE_FIRMWARE) {
                effects.flags2 |= FLAGS2_IMPROVED_RUMBLE;
                effects.right_motor = ctx->high_motor;
                effects.left_motor = ctx->low_motor;
            } else {
                effects.flags0 |= FLAGS0_COMPATIBLE_VIBRATION;
                effects.right_motor = ctx->high_motor >> 1;
                effects.left_motor = ctx->low_motor >> 1;
            }
            effects.flags0 |= FLAGS0_RUMBLE;
        }
        // Sets the rumble flag while both motors are still zero, as RumbleJoystick asks before it
        // stores the first values.
        if (requests & REQUEST_RUMBLE_START) {
            effects.flags0 |= FLAGS0_RUMBLE;
        }
    }
    if (ctx->lightbar_supported) {
        if (requests & REQUEST_LIGHTS_RESET) {
            effects.flags1 |= FLAGS1_LIGHTS_RESET;
        }
        if (requests & REQUEST_LIGHTBAR) {
            effects.flags1 |= FLAGS1_LIGHTBAR;
            const Color color = EffectsColor(ctx, PLAYER_COLORS);
            effects.lightbar[0] = color.red;
            effects.lightbar[1] = color.green;
            effects.lightbar[2] = color.blue;
        }
    }
    // The flag is set even when PlayerLights returns 0, since that is how the lights are turned
    // off.
    if (ctx->player_lights_supported && (requests & REQUEST_PLAYER_LIGHTS)) {
        effects.flags1 |= FLAGS1_PLAYER_LIGHTS;
        effects.player_lights = PlayerLights(ctx);
    }
    return SendJoystickEffect(device, ctx->joystick, &effects, sizeof(effects));
}

void SetEnhancedMode(HUX_HIDAPI_Device *device, HUX_Joystick *joystick)
{
    if (EnterEnhancedMode(Ctx<Context>(device), joystick, device->is_bluetooth ? BT_SENSOR_RATE : USB_SENSOR_RATE)) {
        // The first update requests nothing and carries only motors that are running. The second
        // asks for the lights: over USB it goes out at once, on Bluetooth it is held until the
        // lights reset is done.
        UpdateEffects(device, 0);
        UpdateEffects(device, REQUEST_LIGHTBAR | REQUEST_PLAYER_LIGHTS);
    }
}

constexpr auto RumbleHintWatcher = RumbleHintChanged<Context, SetEnhancedMode>;

/* The refreshes of the shared slots. */
int UpdateLights(HUX_HIDAPI_Device *device)
{
    // A player index can change both the light bar colour and the player lights, so both are
    // requested. Setting the LED touches the bar alone and uses UpdateLightbar.
    return UpdateEffects(device, REQUEST_LIGHTBAR | REQUEST_PLAYER_LIGHTS);
}

int UpdateLightbar(HUX_HIDAPI_Device *device)
{
    return UpdateEffects(device, REQUEST_LIGHTBAR);
}

void PlayerLEDHintChanged(void *userdata, const char *, const char *, const char *value)
{
    Context *ctx = (Context *)userdata;
    const HUX_bool enabled = HUX_GetStringBoolean(value, HUX_TRUE);
    // Held while the joystick and the flag are looked at and changed, so that the pad is not
    // closed in between. With no joystick open the new value is not stored; OpenJoystick reads the
    // hint itself.
    const hux::JoystickLock lock;
    if (ctx->joystick && enabled != ctx->player_lights_enabled) {
        ctx->player_lights_enabled = enabled;
        UpdateEffects(ctx->device, REQUEST_PLAYER_LIGHTS);
    }
}

HUX_bool InitDevice(HUX_HIDAPI_Device *device)
{
    Context *ctx = CreateContext<Context>(device);
    if (!ctx) {
        return HUX_FALSE;
    }

    char serial[SERIAL_TEXT_SIZE];
    SerialText(device->serial, serial);

    uint8_t data[128];
    const int size = HUX_hid_read_timeout(device->dev, data, sizeof(data), SETUP_READ_TIMEOUT_MS);
    // The exact size of the first report marks USB. Anything else is taken as Bluetooth, also when
    // nothing arrives within the 16 ms.
    if (size == USB_STATE_SIZE) {
        device->is_bluetooth = HUX_FALSE;
        ctx->enhanced_mode = HUX_TRUE;
    } else if (size > 0 && data[0] == REPORT_BT_STATE) {
        device->is_bluetooth = HUX_TRUE;
        ctx->enhanced_mode = HUX_TRUE;
    } else {
        /* A pad in its simple mode stays there unless rumble was asked for. */
        device->is_bluetooth = HUX_TRUE;
        // The PS5 hint decides; if it is not set the PS4 hint does, and without either the answer
        // is no.
        ctx->enhanced_mode = HUX_GetHintBoolean(HINT_PS5_RUMBLE, HUX_GetHintBoolean(HINT_PS4_RUMBLE, HUX_FALSE));
    }

    // The feature reports are requested only for enhanced mode. A pad left in simple mode keeps
    // the serial the device came with, and no firmware version is read for it.
    if (ctx->enhanced_mode) {
        if (GetFeature(device->dev, FEATURE_ADDRESS, data, sizeof(data)) >= (int)sizeof(AddressReport)) {
            AddressText(data, serial);
        }
        // A shorter answer would not hold update_version, the last two of the report's 46 bytes,
        // so it is ignored.
        if (GetFeature(device->dev, FEATURE_FIRMWARE, data, 64) >= (int)sizeof(FirmwareReport)) {
            ctx->firmware_version = Load16(ReportAs<FirmwareReport>(data).update_version);
        }
    }

    Capabilities capabilities = {};
    if (device->vendor_id == USB_VENDOR_SONY) {
        capabilities = SONY_CAPABILITIES;
    } else if (ReadCapabilities(device->dev, CAPABILITIES_SIGNATURE, sizeof(data), DEVICE_KINDS, &capabilities)) {
        ctx->alternate_layout = HUX_TRUE;
    } else {
        // A pad that does not answer is still accepted, as a plain game controller.
        capabilities.type = HUX_JOYSTICK_TYPE_GAMECONTROLLER;
    }
    TakeCapabilities(ctx, capabilities);
    ctx->player_lights_supported = capabilities.player_lights;
    // Player lights count too, so a pad with nothing but those can still be sent effects.
    ctx->effects_supported = ctx->lightbar_supported || ctx->vibration_supported || ctx->player_lights_supported;
    NameDevice(device, HUX_CONTROLLER_TYPE_PS5, capabilities.type, "PS5 Controller", serial);
    return ConnectUnlessServedOverUSB(device);
}

void CheckPendingLEDReset(HUX_HIDAPI_Device *device)
{
    Context *ctx = Ctx<Context>(device);
    // This is the timestamp of the report before the current one, as HandleStatePacket stores its
    // block only after this check.
    const uint32_t timestamp = Load32(ReportAs<FullState>(ctx->previous_state).timestamp);
    // At 1/3 us a tick the limit is 3.4 s. The signed difference makes a passed limit negative
    // instead of huge: at 9000000 there are 1200000 ticks left and the reset waits, at 10200000
    // the result is 0 and it goes ahead. A pad without sensors is not made to wait.
    if (ctx->sensors_supported && (int32_t)(LIGHTS_RESET_TIMESTAMP - timestamp) > 0) {
        return;
    }
    // The order matters. The reset passes UpdateEffects in any state, but the lights pass on
    // Bluetooth only once the state is DONE; set any later, they would be put off again.
    UpdateEffects(device, REQUEST_LIGHTS_RESET);
    ctx->lights_reset_state = LIGHTS_RESET_DONE;
    UpdateEffects(device, REQUEST_LIGHTBAR | REQUEST_PLAYER_LIGHTS);
}

void HandleSimpleStatePacket(HUX_HIDAPI_Device *device, HUX_Joystick *joystick, const uint8_t *state)
{
    Context *ctx = Ctx<Context>(device);
    ReportButtonsAndSticks(joystick, state, ctx->previous_state, SIMPLE_LAYOUT, GUIDE_AND_TOUCHPAD_BUTTONS);
    // Only the part a simple report carries is replaced. The bytes behind it, the stored timestamp
    // among them, stay.
    HUX_memcpy(ctx->previous_state, state, sizeof(SimpleState));
}

/* A full state block of size bytes (at least the buttons and sticks). */
void HandleStatePacket(HUX_HIDAPI_Device *device, HUX_Joystick *joystick, const uint8_t *state, int size)
{
    Context *ctx = Ctx<Context>(device);
    const FullState &block = ReportAs<FullState>(state);
    // Comes before the copy at the end, which overwrites the block it compares with.
    ReportButtonsAndSticks(joystick, state, ctx->previous_state, FULL_LAYOUT, BUTTONS2_FULL);

    if (ctx->sensors_enabled && size >= SENSORS_END) {
        const uint64_t clock =
            AdvanceSensorClock(&ctx->sensor_clock, &ctx->last_raw_timestamp, Load32(block.timestamp));
        // Three ticks make one microsecond, so a clock of 12000 is passed on as 4000 us.
        ReportMotion(joystick, ctx->calibration, block.gyro, block.accel, clock / 3);
    }
    // Pads of other makers have their own touch offsets, and their battery byte is not read, so
    // their power level stays as OpenJoystick set it.
    if (ctx->alternate_layout) {
        if (ctx->touchpad_added && size >= ALTERNATE_TOUCH_END) {
            const AlternateState &alternate = ReportAs<AlternateState>(state);
            ReportTouchPoint(joystick, 0, alternate.touch[0], TOUCHPAD_SCALEY);
            ReportTouchPoint(joystick, 1, alternate.touch[1], TOUCHPAD_SCALEY);
        }
    } else {
        if (ctx->touchpad_added && size >= SONY_TOUCH_END) {
            ReportTouchPoint(joystick, 0, block.touch[0], TOUCHPAD_SCALEY);
            ReportTouchPoint(joystick, 1, block.touch[1], TOUCHPAD_SCALEY);
        }
        if (!device->is_bluetooth) {
            // On a cable the level byte is left alone and the pad is reported as wired.
            HUX_PrivateJoystickBatteryLevel(joystick, HUX_JOYSTICK_POWER_WIRED);
        } else if (size >= BATTERY_END) {
            HUX_PrivateJoystickBatteryLevel(joystick, BatteryLevel(block.battery & 0x0F));
        }
    }

    /* Bytes the report did not carry read as zero next time. */
    const int kept = size < STATE_SIZE ? size : STATE_SIZE;
    // A 64-byte USB report has 63 bytes after its id, so 63 are copied and the last one is
    // cleared. A longer block is cut at STATE_SIZE.
    HUX_memcpy(ctx->previous_state, state, (size_t)kept);
    HUX_memset(ctx->previous_state + kept, 0, (size_t)(STATE_SIZE - kept));
}

bool IsSimpleReportSize(int size)
{
    for (int simple : SIMPLE_REPORT_SIZES) {
        if (size == simple) {
            return true;
        }
    }
    return false;
}

/* Where a report's state block starts and how long it is; false for a
   report that is dropped. */
bool LocateState(const uint8_t *data, int size, int *offset, int *state_size)
{
    if (data[0] == REPORT_STATE) {
        *offset = STATE_OFFSET;
        *state_size = size - STATE_OFFSET;
        // A simple report passes by its size alone. Any other needs 10 bytes after the id, enough
        // to reach the last button byte, so 11 in all; the later groups are checked one by one in
        // HandleStatePacket.
        return IsSimpleReportSize(size) || *state_size >= FULL_BUTTONS_END;
    }
    // The checksum at the end is not part of the state, so its size is taken off along with the
    // two leading bytes.
    if (data[0] == REPORT_BT_STATE && BluetoothCRCMatches(data, size)) {
        *offset = BT_STATE_OFFSET;
        *state_size = size - BT_STATE_OFFSET - CRC_SIZE;
        return *state_size >= FULL_BUTTONS_END;
    }
    return false;
}

/* A state report decoded while a joystick is open; false for another. */
bool HandleReport(HUX_HIDAPI_Device *device, HUX_Joystick *joystick, const uint8_t *data, int size)
{
    int offset, state_size;
    if (!LocateState(data, size, &offset, &state_size)) {
        return false;
    }
    // Checked after LocateState, so that a valid report counts as one even while no joystick is
    // open.
    if (!joystick) {
        return true;
    }
    // Simple reports have to be sorted out first, as their buttons and triggers lie elsewhere than
    // in a full block.
    if (data[0] == REPORT_STATE && IsSimpleReportSize(size)) {
        HandleSimpleStatePacket(device, joystick, data + offset);
        return true;
    }
    if (data[0] == REPORT_BT_STATE) {
        // The switch comes first because it can leave a light request pending, which the next
        // check then finds in the same report. While the pad's clock is short of the limit, each
        // further report tries again.
        SetEnhancedMode(device, joystick);
        if (Ctx<Context>(device)->lights_reset_state == LIGHTS_RESET_PENDING) {
            CheckPendingLEDReset(device);
        }
    }
    HandleStatePacket(device, joystick, data + offset, state_size);
    return true;
}

HUX_bool UpdateDevice(HUX_HIDAPI_Device *device)
{
    int size;
    ReadStateReports(device, Ctx<Context>(device), HUX_GetTicks(), KEEP_ALIVE, &size,
                     [device](HUX_Joystick *joystick, const uint8_t *data, int n) {
                         return HandleReport(device, joystick, data, n);
                     });
    return FinishUpdate(device, size);
}

HUX_bool OpenJoystick(HUX_HIDAPI_Device *device, HUX_Joystick *joystick)
{
    Context *ctx = Ctx<Context>(device);
    ResetForOpen(ctx, joystick);
    // Both light fields are set before ReenterEnhancedMode, which may send effects that depend on
    // them. Starting at NONE makes a reopened Bluetooth pad go through the lights reset again.
    ctx->lights_reset_state = LIGHTS_RESET_NONE;
    ctx->player_lights_enabled = HUX_GetHintBoolean(HINT_PS5_PLAYER_LED, HUX_TRUE);
    // The two extra buttons are the touchpad click and the microphone button.
    joystick->nbuttons = ctx->touchpad_supported ? 17 : 15;
    joystick->epowerlevel = device->is_bluetooth ? HUX_JOYSTICK_POWER_UNKNOWN : HUX_JOYSTICK_POWER_WIRED;
    joystick->firmware_version = ctx->firmware_version;

    // The rumble hint is watched only if the pad did not re-enter enhanced mode. The player light
    // hint is watched in either case.
    if (!ReenterEnhancedMode<Context, SetEnhancedMode>(device, joystick)) {
        HUX_AddHintCallback(HINT_PS5_RUMBLE, RumbleHintWatcher, ctx);
    }
    HUX_AddHintCallback(HINT_PS5_PLAYER_LED, PlayerLEDHintChanged, ctx);
    return HUX_TRUE;
}

int RumbleJoystick(HUX_HIDAPI_Device *device, HUX_Joystick *, uint16_t low_frequency_rumble,
                   uint16_t high_frequency_rumble)
{
    Context *ctx = Ctx<Context>(device);
    if (!ctx->vibration_supported) {
        return HUX_Unsupported();
    }
    // Going from rest to rumble takes two updates: one that sets the rumble flag with the motors
    // at zero, then one with the new values. The old values must therefore be tested before they
    // are replaced.
    if (!ctx->low_motor && !ctx->high_motor) {
        UpdateEffects(device, REQUEST_RUMBLE_START);
    }
    // The high byte is kept, so 0x8000 becomes 0x80 and anything below 0x0100 stops the motor.
    ctx->low_motor = (uint8_t)(low_frequency_rumble >> 8);
    ctx->high_motor = (uint8_t)(high_frequency_rumble >> 8);
    return UpdateEffects(device, REQUEST_RUMBLE);
}

int SendJoystickEffect(HUX_HIDAPI_Device *device, HUX_Joystick *joystick, const void *data, int size)
{
    // May enter enhanced mode first, and that sends effects through this function before the
    // caller's own report is built.
    if (!PrepareEffect<Context, SetEnhancedMode>(device, joystick)) {
        return HUX_Unsupported();
    }
    uint8_t report[BLUETOOTH_REPORT_SIZE];
    int length, offset;
    if (device->is_bluetooth) {
        length = BuildOutputReport(report, BT_HEADER, sizeof(BT_HEADER), BLUETOOTH_REPORT_SIZE, data, size, true);
        // The effects block starts right after the header, so this is where flags0 lies: byte 2 on
        // Bluetooth, byte 1 over USB.
        offset = sizeof(BT_HEADER);
    } else {
        length = BuildOutputReport(report, USB_HEADER, sizeof(USB_HEADER), USB_OUTPUT_SIZE, data, size, false);
        offset = sizeof(USB_HEADER);
    }

    // The lock covers the search and the queueing together, so the pending report cannot be sent
    // or removed while it is being compared and overwritten.
    const hidapi::RumbleLock queue;
    if (!queue) {
        return -1;
    }
    /* A queued report with the same flags takes the newer state. */
    uint8_t *pending;
    int *pending_size, maximum_size;
    // The first two flag bytes must match, or a replaced report would lose a request. Two rumble
    // updates with flags 0x02 and 0x00 merge; one with 0x14 in flags1, for light bar and player
    // lights, does not replace them and is queued behind.
    if (HUX_HIDAPI_GetPendingRumbleLocked(device, &pending, &pending_size, &maximum_size) && *pending_size == length &&
        pending[offset] == report[offset] && pending[offset + 1] == report[offset + 1]) {
        HUX_memcpy(pending, report, (size_t)length);
        return 0;
    }
    return queue.Queue(device, report, length) == length ? 0 : -1;
}

void LoadCalibrationData(HUX_HIDAPI_Device *device)
{
    Context *ctx = Ctx<Context>(device);
    uint8_t data[64];
    // Asked once, with no retry. After a short answer the calibration stays as it was.
    if (GetFeature(device->dev, FEATURE_CALIBRATION, data, sizeof(data)) >= CALIBRATION_MIN_SIZE) {
        ComputeCalibration(data, false, &ctx->calibration);
    }
}

void CloseJoystick(HUX_HIDAPI_Device *device, HUX_Joystick *)
{
    Context *ctx = Ctx<Context>(device);
    // Both callbacks were given ctx, so they are removed before the joystick is cleared. The
    // rumble one is removed whether or not OpenJoystick added it.
    HUX_DelHintCallback(HINT_PS5_RUMBLE, RumbleHintWatcher, ctx);
    HUX_DelHintCallback(HINT_PS5_PLAYER_LED, PlayerLEDHintChanged, ctx);
    ctx->joystick = nullptr;
}

}  // namespace

// A new player index refreshes through UpdateLights and a new LED colour through UpdateLightbar,
// so on Bluetooth both are held back until the lights reset. Calibration is loaded by way of the
// sensor switch.
HUX_HIDAPI_DeviceDriver HUX_HIDAPI_DriverPS5 = Driver<EnablingHints<HINT_PS5>>({
    .IsSupportedDevice = IsSupportedDevice<HUX_CONTROLLER_TYPE_PS5, CAPABILITIES_SIGNATURE, DEVICE_KINDS>,
    .InitDevice = InitDevice,
    .SetDevicePlayerIndex = SetPlayerIndex<Context, UpdateLights>,
    .UpdateDevice = UpdateDevice,
    .OpenJoystick = OpenJoystick,
    .RumbleJoystick = RumbleJoystick,
    .GetJoystickCapabilities = GetCapabilities<Context>,
    .SetJoystickLED = SetLED<Context, UpdateLightbar>,
    .SendJoystickEffect = SendJoystickEffect,
    .SetJoystickSensorsEnabled = SetSensorsEnabled<Context, LoadCalibrationData>,
    .CloseJoystick = CloseJoystick,
});
