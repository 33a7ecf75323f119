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

constexpr int USB_STATE_SIZE = 64;
constexpr int SIMPLE_REPORT_SIZES[] = {10, 78};
constexpr int STATE_OFFSET = 1;
constexpr int BT_STATE_OFFSET = 2;
constexpr int SIMPLE_STATE_SIZE = 9;
constexpr int STATE_SIZE = 64;
constexpr int CALIBRATION_MIN_SIZE = 35;
constexpr int FIRMWARE_MIN_SIZE = 46;
constexpr int ADDRESS_MIN_SIZE = 7;
constexpr int FIRMWARE_VERSION_OFFSET = 44;
constexpr int SETUP_READ_TIMEOUT_MS = 16;
constexpr int EFFECTS_SIZE = 47;
constexpr int USB_OUTPUT_SIZE = 48;
constexpr float BT_SENSOR_RATE = 1000.0f;
constexpr float USB_SENSOR_RATE = 250.0f;
constexpr float TOUCHPAD_SCALEY = 1.0f / 1070;

/* Firmware above this has the improved rumble. */
constexpr uint16_t COMPATIBLE_RUMBLE_FIRMWARE = 0x0223;
/* A Bluetooth pad takes a lights reset once its sensor clock is here. */
constexpr uint32_t LIGHTS_RESET_TIMESTAMP = 10200000;

constexpr ButtonLayout SIMPLE_LAYOUT = PS4_BUTTON_LAYOUT;
constexpr ButtonLayout FULL_LAYOUT = {7, 8, 9, 4, 5};
constexpr int FULL_BUTTONS_END = 10;

/* The rest of the full block, each group decoded only when the report
   holds it. */
constexpr int STATE_GYRO = 15, STATE_ACCEL = 21, STATE_TIMESTAMP = 27, SENSORS_END = 31;
constexpr int SONY_TOUCH0 = 32, SONY_TOUCH1 = 36, SONY_TOUCH_END = 40;
constexpr int ALTERNATE_TOUCH0 = 31, ALTERNATE_TOUCH1 = 35, ALTERNATE_TOUCH_END = 39;
constexpr int STATE_BATTERY = 52, BATTERY_END = 53;

/* The microphone button follows the touchpad click. */
constexpr ButtonBits BUTTONS2_SIMPLE = {HUX_CONTROLLER_BUTTON_GUIDE,
                                        HUX_CONTROLLER_BUTTON_MISC1,
                                        NO_BUTTON,
                                        NO_BUTTON,
                                        NO_BUTTON,
                                        NO_BUTTON,
                                        NO_BUTTON,
                                        NO_BUTTON};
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

/* The effects block. */
constexpr int EFFECTS_FLAGS0 = 0, EFFECTS_FLAGS1 = 1, EFFECTS_MOTOR_RIGHT = 2, EFFECTS_MOTOR_LEFT = 3;
constexpr int EFFECTS_FLAGS2 = 38, EFFECTS_PLAYER_LIGHTS = 43, EFFECTS_LIGHTBAR = 44;
constexpr uint8_t FLAGS0_COMPATIBLE_VIBRATION = 0x01, FLAGS0_RUMBLE = 0x02;
constexpr uint8_t FLAGS1_LIGHTBAR = 0x04, FLAGS1_LIGHTS_RESET = 0x08, FLAGS1_PLAYER_LIGHTS = 0x10;
constexpr uint8_t FLAGS2_IMPROVED_RUMBLE = 0x04;

enum LightsResetState { LIGHTS_RESET_NONE, LIGHTS_RESET_PENDING, LIGHTS_RESET_DONE };

struct Context {
    HUX_HIDAPI_Device *device;
    HUX_Joystick *joystick;
    HUX_bool alternate_layout;
    HUX_bool sensors_supported;
    HUX_bool lightbar_supported;
    HUX_bool vibration_supported;
    HUX_bool player_lights_supported;
    HUX_bool touchpad_supported;
    HUX_bool effects_supported;
    HUX_bool enhanced_mode;
    HUX_bool sensors_enabled;
    HUX_bool touchpad_added;
    Calibration calibration;
    uint16_t firmware_version;
    uint32_t last_packet_tick;
    int player_index;
    HUX_bool player_lights_enabled;
    uint8_t low_motor;
    uint8_t high_motor;
    HUX_bool custom_color;
    uint8_t color_red;
    uint8_t color_green;
    uint8_t color_blue;
    int lights_reset_state;
    uint32_t last_raw_timestamp;
    uint64_t sensor_clock;
    uint8_t previous_state[STATE_SIZE];
};

HUX_bool IsSupportedDevice(HUX_HIDAPI_Device *device, const char *, HUX_GameControllerType type, uint16_t vendor_id,
                           uint16_t, uint16_t, int, int, int, int)
{
    return IsSupportedPad(device, type, vendor_id, HUX_CONTROLLER_TYPE_PS5, CAPABILITIES_SIGNATURE, DEVICE_KINDS);
}

uint8_t PlayerLights(const Context *ctx)
{
    if (ctx->player_index < 0 || !ctx->player_lights_enabled) {
        return 0;
    }
    return PLAYER_LIGHT_PATTERNS[ctx->player_index & 3] | PLAYER_LIGHTS_FADE;
}

int SendJoystickEffect(HUX_HIDAPI_Device *device, HUX_Joystick *joystick, const void *data, int size);

int UpdateEffects(HUX_HIDAPI_Device *device, uint8_t requests)
{
    Context *ctx = Ctx<Context>(device);
    if (!ctx->enhanced_mode || !ctx->effects_supported) {
        return HUX_Unsupported();
    }
    uint8_t effects[EFFECTS_SIZE] = {};
    if (device->is_bluetooth && (requests & (REQUEST_LIGHTBAR | REQUEST_PLAYER_LIGHTS)) &&
        ctx->lights_reset_state != LIGHTS_RESET_DONE) {
        ctx->lights_reset_state = LIGHTS_RESET_PENDING; /* sent once the lights were reset */
        return 0;
    }
    if (ctx->vibration_supported) {
        if (ctx->low_motor || ctx->high_motor) {
            if (ctx->firmware_version > COMPATIBLE_RUMBLE_FIRMWARE) {
                effects[EFFECTS_FLAGS2] |= FLAGS2_IMPROVED_RUMBLE;
                effects[EFFECTS_MOTOR_RIGHT] = ctx->high_motor;
                effects[EFFECTS_MOTOR_LEFT] = ctx->low_motor;
            } else {
                effects[EFFECTS_FLAGS0] |= FLAGS0_COMPATIBLE_VIBRATION;
                effects[EFFECTS_MOTOR_RIGHT] = ctx->high_motor >> 1;
                effects[EFFECTS_MOTOR_LEFT] = ctx->low_motor >> 1;
            }
            effects[EFFECTS_FLAGS0] |= FLAGS0_RUMBLE;
        }
        if (requests & REQUEST_RUMBLE_START) {
            effects[EFFECTS_FLAGS0] |= FLAGS0_RUMBLE;
        }
    }
    if (ctx->lightbar_supported) {
        if (requests & REQUEST_LIGHTS_RESET) {
            effects[EFFECTS_FLAGS1] |= FLAGS1_LIGHTS_RESET;
        }
        if (requests & REQUEST_LIGHTBAR) {
            effects[EFFECTS_FLAGS1] |= FLAGS1_LIGHTBAR;
            const Color color = EffectsColor(ctx, PLAYER_COLORS);
            effects[EFFECTS_LIGHTBAR] = color.red;
            effects[EFFECTS_LIGHTBAR + 1] = color.green;
            effects[EFFECTS_LIGHTBAR + 2] = color.blue;
        }
    }
    if (ctx->player_lights_supported && (requests & REQUEST_PLAYER_LIGHTS)) {
        effects[EFFECTS_FLAGS1] |= FLAGS1_PLAYER_LIGHTS;
        effects[EFFECTS_PLAYER_LIGHTS] = PlayerLights(ctx);
    }
    return SendJoystickEffect(device, ctx->joystick, effects, sizeof(effects));
}

void SetEnhancedMode(HUX_HIDAPI_Device *device, HUX_Joystick *joystick)
{
    Context *ctx = Ctx<Context>(device);
    if (ctx->enhanced_mode) {
        return;
    }
    ctx->enhanced_mode = HUX_TRUE;
    AddTouchpadAndSensors(ctx, joystick, device->is_bluetooth ? BT_SENSOR_RATE : USB_SENSOR_RATE);
    UpdateEffects(device, 0);
    UpdateEffects(device, REQUEST_LIGHTBAR | REQUEST_PLAYER_LIGHTS);
}

constexpr auto RumbleHintWatcher = RumbleHintChanged<Context, SetEnhancedMode>;

/* The refreshes of the shared slots. */
int UpdateLights(HUX_HIDAPI_Device *device)
{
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
    if (size == USB_STATE_SIZE) {
        device->is_bluetooth = HUX_FALSE;
        ctx->enhanced_mode = HUX_TRUE;
    } else if (size > 0 && data[0] == REPORT_BT_STATE) {
        device->is_bluetooth = HUX_TRUE;
        ctx->enhanced_mode = HUX_TRUE;
    } else {
        /* A pad in its simple mode stays there unless rumble was asked for. */
        device->is_bluetooth = HUX_TRUE;
        ctx->enhanced_mode = HUX_GetHintBoolean(HINT_PS5_RUMBLE, HUX_GetHintBoolean(HINT_PS4_RUMBLE, HUX_FALSE));
    }

    if (ctx->enhanced_mode) {
        if (GetFeature(device->dev, FEATURE_ADDRESS, data, sizeof(data)) >= ADDRESS_MIN_SIZE) {
            AddressText(data, serial);
        }
        if (GetFeature(device->dev, FEATURE_FIRMWARE, data, 64) >= FIRMWARE_MIN_SIZE) {
            ctx->firmware_version = Load16(data + FIRMWARE_VERSION_OFFSET);
        }
    }

    HUX_JoystickType joystick_type = HUX_JOYSTICK_TYPE_GAMECONTROLLER;
    Capabilities capabilities;
    if (device->vendor_id == USB_VENDOR_SONY) {
        ctx->sensors_supported = ctx->lightbar_supported = ctx->vibration_supported = HUX_TRUE;
        ctx->player_lights_supported = ctx->touchpad_supported = HUX_TRUE;
    } else if (ReadCapabilities(device->dev, CAPABILITIES_SIGNATURE, sizeof(data), DEVICE_KINDS, &capabilities)) {
        ctx->alternate_layout = HUX_TRUE;
        ctx->sensors_supported = capabilities.sensors;
        ctx->lightbar_supported = capabilities.lightbar;
        ctx->vibration_supported = capabilities.vibration;
        ctx->touchpad_supported = capabilities.touchpad;
        ctx->player_lights_supported = capabilities.player_lights;
        joystick_type = capabilities.type;
    }
    ctx->effects_supported = ctx->lightbar_supported || ctx->vibration_supported || ctx->player_lights_supported;

    device->joystick_type = joystick_type;
    device->type = HUX_CONTROLLER_TYPE_PS5;
    if (device->vendor_id == USB_VENDOR_SONY) {
        HIDAPI_SetDeviceName(device, "PS5 Controller");
    }
    HIDAPI_SetDeviceSerial(device, serial);
    return ConnectUnlessServedOverUSB(device);
}

void CheckPendingLEDReset(HUX_HIDAPI_Device *device)
{
    Context *ctx = Ctx<Context>(device);
    const uint32_t timestamp = Load32(ctx->previous_state + STATE_TIMESTAMP);
    if (ctx->sensors_supported && (int32_t)(LIGHTS_RESET_TIMESTAMP - timestamp) > 0) {
        return;
    }
    UpdateEffects(device, REQUEST_LIGHTS_RESET);
    ctx->lights_reset_state = LIGHTS_RESET_DONE;
    UpdateEffects(device, REQUEST_LIGHTBAR | REQUEST_PLAYER_LIGHTS);
}

void HandleSimpleStatePacket(HUX_HIDAPI_Device *device, HUX_Joystick *joystick, const uint8_t *state)
{
    Context *ctx = Ctx<Context>(device);
    ReportButtonsAndSticks(joystick, state, ctx->previous_state, SIMPLE_LAYOUT, BUTTONS2_SIMPLE);
    HUX_memcpy(ctx->previous_state, state, SIMPLE_STATE_SIZE);
}

/* A full state block of size bytes (at least the buttons and sticks). */
void HandleStatePacket(HUX_HIDAPI_Device *device, HUX_Joystick *joystick, const uint8_t *state, int size)
{
    Context *ctx = Ctx<Context>(device);
    ReportButtonsAndSticks(joystick, state, ctx->previous_state, FULL_LAYOUT, BUTTONS2_FULL);

    if (ctx->sensors_enabled && size >= SENSORS_END) {
        const uint64_t clock =
            AdvanceSensorClock(&ctx->sensor_clock, &ctx->last_raw_timestamp, Load32(state + STATE_TIMESTAMP));
        ReportMotion(joystick, ctx->calibration, state + STATE_GYRO, state + STATE_ACCEL, clock / 3);
    }
    if (ctx->alternate_layout) {
        if (ctx->touchpad_added && size >= ALTERNATE_TOUCH_END) {
            ReportTouchPoint(joystick, 0, state + ALTERNATE_TOUCH0, TOUCHPAD_SCALEY);
            ReportTouchPoint(joystick, 1, state + ALTERNATE_TOUCH1, TOUCHPAD_SCALEY);
        }
    } else {
        if (ctx->touchpad_added && size >= SONY_TOUCH_END) {
            ReportTouchPoint(joystick, 0, state + SONY_TOUCH0, TOUCHPAD_SCALEY);
            ReportTouchPoint(joystick, 1, state + SONY_TOUCH1, TOUCHPAD_SCALEY);
        }
        if (!device->is_bluetooth) {
            HUX_PrivateJoystickBatteryLevel(joystick, HUX_JOYSTICK_POWER_WIRED);
        } else if (size >= BATTERY_END) {
            HUX_PrivateJoystickBatteryLevel(joystick, BatteryLevel(state[STATE_BATTERY] & 0x0F));
        }
    }

    /* Bytes the report did not carry read as zero next time. */
    const int kept = size < STATE_SIZE ? size : STATE_SIZE;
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
        return IsSimpleReportSize(size) || *state_size >= FULL_BUTTONS_END;
    }
    if (data[0] == REPORT_BT_STATE && BluetoothCRCMatches(data, size)) {
        *offset = BT_STATE_OFFSET;
        *state_size = size - BT_STATE_OFFSET - CRC_SIZE;
        return *state_size >= FULL_BUTTONS_END;
    }
    return false;
}

HUX_bool UpdateDevice(HUX_HIDAPI_Device *device)
{
    Context *ctx = Ctx<Context>(device);
    const uint32_t now = HUX_GetTicks();
    HUX_Joystick *joystick = OpenJoystickOf(device);
    int reports = 0;
    uint8_t data[128];
    int size;
    while ((size = HUX_hid_read_timeout(device->dev, data, sizeof(data), 0)) > 0) {
        int offset, state_size;
        if (!LocateState(data, size, &offset, &state_size)) {
            continue;
        }
        ++reports;
        ctx->last_packet_tick = now;
        if (!joystick) {
            continue;
        }
        if (data[0] == REPORT_STATE && IsSimpleReportSize(size)) {
            HandleSimpleStatePacket(device, joystick, data + offset);
            continue;
        }
        if (data[0] == REPORT_BT_STATE) {
            SetEnhancedMode(device, joystick);
            if (ctx->lights_reset_state == LIGHTS_RESET_PENDING) {
                CheckPendingLEDReset(device);
            }
        }
        HandleStatePacket(device, joystick, data + offset, state_size);
    }
    UpdateBluetoothLink(device, reports, ctx->last_packet_tick, now, KEEP_ALIVE);
    return FinishUpdate(device, size);
}

HUX_bool OpenJoystick(HUX_HIDAPI_Device *device, HUX_Joystick *joystick)
{
    Context *ctx = Ctx<Context>(device);
    ResetForOpen(ctx, joystick);
    ctx->lights_reset_state = LIGHTS_RESET_NONE;
    ctx->player_lights_enabled = HUX_GetHintBoolean(HINT_PS5_PLAYER_LED, HUX_TRUE);
    joystick->nbuttons = ctx->touchpad_supported ? 17 : 15;
    joystick->epowerlevel = device->is_bluetooth ? HUX_JOYSTICK_POWER_UNKNOWN : HUX_JOYSTICK_POWER_WIRED;
    joystick->firmware_version = ctx->firmware_version;

    if (ctx->enhanced_mode) {
        /* The new joystick gets the touchpad, the sensors and the effects. */
        ctx->enhanced_mode = HUX_FALSE;
        SetEnhancedMode(device, joystick);
    } else {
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
    if (!ctx->low_motor && !ctx->high_motor) {
        UpdateEffects(device, REQUEST_RUMBLE_START);
    }
    ctx->low_motor = (uint8_t)(low_frequency_rumble >> 8);
    ctx->high_motor = (uint8_t)(high_frequency_rumble >> 8);
    return UpdateEffects(device, REQUEST_RUMBLE);
}

int SendJoystickEffect(HUX_HIDAPI_Device *device, HUX_Joystick *joystick, const void *data, int size)
{
    Context *ctx = Ctx<Context>(device);
    if (!ctx->effects_supported) {
        return HUX_Unsupported();
    }
    if (!ctx->enhanced_mode) {
        SetEnhancedMode(device, joystick);
    }
    uint8_t report[BLUETOOTH_REPORT_SIZE];
    int length, offset;
    if (device->is_bluetooth) {
        length = BuildOutputReport(report, BT_HEADER, sizeof(BT_HEADER), BLUETOOTH_REPORT_SIZE, data, size, true);
        offset = sizeof(BT_HEADER);
    } else {
        length = BuildOutputReport(report, USB_HEADER, sizeof(USB_HEADER), USB_OUTPUT_SIZE, data, size, false);
        offset = sizeof(USB_HEADER);
    }

    const hidapi::RumbleLock queue;
    if (!queue) {
        return -1;
    }
    /* A queued report with the same flags takes the newer state. */
    uint8_t *pending;
    int *pending_size, maximum_size;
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
    if (GetFeature(device->dev, FEATURE_CALIBRATION, data, sizeof(data)) >= CALIBRATION_MIN_SIZE) {
        ComputeCalibration(data, false, &ctx->calibration);
    }
}

void CloseJoystick(HUX_HIDAPI_Device *device, HUX_Joystick *)
{
    Context *ctx = Ctx<Context>(device);
    HUX_DelHintCallback(HINT_PS5_RUMBLE, RumbleHintWatcher, ctx);
    HUX_DelHintCallback(HINT_PS5_PLAYER_LED, PlayerLEDHintChanged, ctx);
    ctx->joystick = nullptr;
}

}  // namespace

HUX_HIDAPI_DeviceDriver HUX_HIDAPI_DriverPS5 = Driver<EnablingHints<HINT_PS5>>({
    .IsSupportedDevice = IsSupportedDevice,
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
