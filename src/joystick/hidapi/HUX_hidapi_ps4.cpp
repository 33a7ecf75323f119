/* The PS4 controller over USB or Bluetooth, the USB wireless adapter, and
   pads of other makers that speak its reports. A pad on Bluetooth starts in
   its simple mode and enters enhanced mode (full reports, effects, touchpad
   and motion) when asked or when it sends full reports by itself. */
#include "HUX_internal.h"

#include "HUX_hidapi_ps_common.h"
#include "HUX_hidapi_rumble.h"

namespace {

using namespace hidapi_ps;

constexpr char HINT_PS4[] = "HUX_JOYSTICK_HIDAPI_PS4";
constexpr char HINT_PS4_RUMBLE[] = "HUX_JOYSTICK_HIDAPI_PS4_RUMBLE";

constexpr uint16_t USB_PRODUCT_SONY_DS4_DONGLE = 0x0BA0;
constexpr uint16_t USB_VENDOR_RAZER = 0x1532;
constexpr uint16_t USB_PRODUCT_RAZER_RAIJU_BLUETOOTH = 0x100A;
constexpr uint16_t USB_PRODUCT_RAZER_RAIJU_ULTIMATE_BLUETOOTH = 0x1009;

constexpr uint8_t REPORT_USB_STATE = 0x01;
constexpr uint8_t REPORT_BT_STATE_FIRST = 0x11;
constexpr uint8_t REPORT_BT_STATE_LAST = 0x19;
constexpr uint8_t FEATURE_CALIBRATION_USB = 0x02;
constexpr uint8_t FEATURE_CALIBRATION_BT = 0x05;
constexpr uint8_t FEATURE_ADDRESS = 0x12;
constexpr uint8_t CAPABILITIES_SIGNATURE = 0x27;

constexpr int USB_STATE_MIN_SIZE = 64;
constexpr int USB_STATE_OFFSET = 1;
constexpr int BT_STATE_OFFSET = 3;
constexpr int STATE_SIZE = 42;
constexpr int CALIBRATION_MIN_SIZE = 35;
constexpr int CALIBRATION_ATTEMPTS = 5;
constexpr uint32_t CALIBRATION_RETRY_MS = 2;
constexpr int SETUP_READ_TIMEOUT_MS = 16;
constexpr int EFFECTS_SIZE = 19;
constexpr int USB_OUTPUT_SIZE = 32;
constexpr float SENSOR_RATE = 250.0f;
constexpr float TOUCHPAD_SCALEY = 1.0f / 920;

/* State block offsets. */
constexpr int STATE_BUTTONS1 = 5, STATE_TRIGGER_LEFT = 7, STATE_TRIGGER_RIGHT = 8;
constexpr int STATE_TIMESTAMP = 9, STATE_GYRO = 12, STATE_ACCEL = 18;
constexpr int STATE_BATTERY = 29, STATE_TOUCH0 = 34, STATE_TOUCH1 = 38;
/* Report 0x01 byte 31: no pad behind the adapter. */
constexpr int USB_REPORT_NO_PAD = 31;
constexpr uint8_t NO_PAD_BIT = 0x04;
constexpr uint8_t BT_REPORT_VALID_BIT = 0x80;
constexpr uint8_t BATTERY_CABLE_BIT = 0x10;

constexpr ButtonBits BUTTONS2 = {HUX_CONTROLLER_BUTTON_GUIDE,
                                 HUX_CONTROLLER_BUTTON_MISC1,
                                 NO_BUTTON,
                                 NO_BUTTON,
                                 NO_BUTTON,
                                 NO_BUTTON,
                                 NO_BUTTON,
                                 NO_BUTTON};

constexpr PlayerColors PLAYER_COLORS = {
    {0x00, 0x00, 0x40}, {0x40, 0x00, 0x00}, {0x00, 0x40, 0x00}, {0x20, 0x00, 0x20},
    {0x02, 0x01, 0x00}, {0x00, 0x01, 0x01}, {0x01, 0x01, 0x01},
};

constexpr DeviceKinds DEVICE_KINDS = {
    HUX_JOYSTICK_TYPE_GAMECONTROLLER, HUX_JOYSTICK_TYPE_GUITAR,       HUX_JOYSTICK_TYPE_DRUM_KIT,
    HUX_JOYSTICK_TYPE_UNKNOWN,        HUX_JOYSTICK_TYPE_DANCE_PAD,    HUX_JOYSTICK_TYPE_UNKNOWN,
    HUX_JOYSTICK_TYPE_WHEEL,          HUX_JOYSTICK_TYPE_ARCADE_STICK, HUX_JOYSTICK_TYPE_FLIGHT_STICK,
};

constexpr uint8_t USB_HEADER[] = {0x05, 0x07, 0x00, 0x00};
constexpr uint8_t BT_HEADER[] = {0x11, 0xC4, 0x00, 0x03, 0x00, 0x00};
constexpr uint8_t KEEP_ALIVE[BLUETOOTH_REPORT_SIZE] = {0x11, 0xC0};

struct Context {
    HUX_HIDAPI_Device *device;
    HUX_Joystick *joystick;
    HUX_bool is_wireless_adapter;
    HUX_bool is_sony_pad;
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
    uint16_t last_raw_timestamp;
    uint64_t sensor_clock;
    uint8_t previous_state[STATE_SIZE];
};

/* The address report: usable with 7 bytes and a non-zero address. */
bool ReadAddress(HUX_hid_device *dev, uint8_t *buffer, int size, int *result, char (&text)[SERIAL_TEXT_SIZE])
{
    *result = GetFeature(dev, FEATURE_ADDRESS, buffer, size);
    if (*result < 7) {
        return false;
    }
    for (int i = 1; i <= 6; ++i) {
        if (buffer[i]) {
            AddressText(buffer, text);
            return true;
        }
    }
    return false;
}

HUX_bool IsSupportedDevice(HUX_HIDAPI_Device *device, const char *, HUX_GameControllerType type, uint16_t vendor_id,
                           uint16_t, uint16_t, int, int, int, int)
{
    return IsSupportedPad(device, type, vendor_id, HUX_CONTROLLER_TYPE_PS4, CAPABILITIES_SIGNATURE, DEVICE_KINDS);
}

int SendJoystickEffect(HUX_HIDAPI_Device *device, HUX_Joystick *joystick, const void *data, int size);

/* The effects block: motors and light bar. */
int SendEffects(HUX_HIDAPI_Device *device)
{
    Context *ctx = Ctx<Context>(device);
    if (!ctx->enhanced_mode || !ctx->effects_supported) {
        return HUX_Unsupported();
    }
    uint8_t effects[EFFECTS_SIZE] = {};
    if (ctx->vibration_supported) {
        effects[0] = ctx->high_motor;
        effects[1] = ctx->low_motor;
    }
    if (ctx->lightbar_supported) {
        const Color color = EffectsColor(ctx, PLAYER_COLORS);
        effects[2] = color.red;
        effects[3] = color.green;
        effects[4] = color.blue;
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
    AddTouchpadAndSensors(ctx, joystick, SENSOR_RATE);
    SendEffects(device);
}

constexpr auto RumbleHintWatcher = RumbleHintChanged<Context, SetEnhancedMode>;

HUX_bool InitDevice(HUX_HIDAPI_Device *device)
{
    Context *ctx = CreateContext<Context>(device);
    if (!ctx) {
        return HUX_FALSE;
    }

    char serial[SERIAL_TEXT_SIZE];
    SerialText(device->serial, serial);

    uint8_t data[64];
    int size;
    ctx->is_wireless_adapter =
        device->vendor_id == USB_VENDOR_SONY && device->product_id == USB_PRODUCT_SONY_DS4_DONGLE;
    if (ctx->is_wireless_adapter) {
        ReadAddress(device->dev, data, sizeof(data), &size, serial);
        device->is_bluetooth = HUX_FALSE;
        ctx->enhanced_mode = HUX_TRUE;
    } else if (device->vendor_id == USB_VENDOR_SONY) {
        if (ReadAddress(device->dev, data, sizeof(data), &size, serial)) {
            device->is_bluetooth = HUX_FALSE;
            ctx->enhanced_mode = HUX_TRUE;
        } else {
            device->is_bluetooth = HUX_TRUE;
            size = HUX_hid_read_timeout(device->dev, data, sizeof(data), SETUP_READ_TIMEOUT_MS);
            if (size > 0 && data[0] >= REPORT_BT_STATE_FIRST && data[0] <= REPORT_BT_STATE_LAST) {
                ctx->enhanced_mode = HUX_TRUE;
            }
        }
    } else {
        device->is_bluetooth = HUX_FALSE;
        ctx->enhanced_mode = HUX_TRUE;
    }

    HUX_JoystickType joystick_type = HUX_JOYSTICK_TYPE_GAMECONTROLLER;
    Capabilities capabilities;
    if (device->vendor_id == USB_VENDOR_SONY) {
        ctx->is_sony_pad = HUX_TRUE;
        ctx->sensors_supported = ctx->lightbar_supported = HUX_TRUE;
        ctx->vibration_supported = ctx->touchpad_supported = HUX_TRUE;
    } else if (ReadCapabilities(device->dev, CAPABILITIES_SIGNATURE, sizeof(data), DEVICE_KINDS, &capabilities)) {
        ctx->sensors_supported = capabilities.sensors;
        ctx->lightbar_supported = capabilities.lightbar;
        ctx->vibration_supported = capabilities.vibration;
        ctx->touchpad_supported = capabilities.touchpad;
        joystick_type = capabilities.type;
    } else if (device->vendor_id == USB_VENDOR_RAZER) {
        ctx->vibration_supported = ctx->touchpad_supported = HUX_TRUE;
        if (device->product_id == USB_PRODUCT_RAZER_RAIJU_BLUETOOTH ||
            device->product_id == USB_PRODUCT_RAZER_RAIJU_ULTIMATE_BLUETOOTH) {
            device->is_bluetooth = HUX_TRUE;
        }
    }
    ctx->effects_supported = ctx->lightbar_supported || ctx->vibration_supported;

    device->joystick_type = joystick_type;
    device->type = HUX_CONTROLLER_TYPE_PS4;
    if (device->vendor_id == USB_VENDOR_SONY) {
        HIDAPI_SetDeviceName(device, "PS4 Controller");
    }
    HIDAPI_SetDeviceSerial(device, serial);

    if (ctx->is_wireless_adapter && !*serial) {
        HIDAPI_DisconnectBluetoothDevice(device->serial);
        return HUX_TRUE; /* no pad linked yet */
    }
    return ConnectUnlessServedOverUSB(device);
}

void LoadCalibrationData(HUX_HIDAPI_Device *device)
{
    Context *ctx = Ctx<Context>(device);
    if (!ctx->is_sony_pad) {
        return;
    }
    uint8_t data[64];
    for (int attempt = 0; attempt < CALIBRATION_ATTEMPTS; ++attempt) {
        int size = GetFeature(device->dev, FEATURE_CALIBRATION_USB, data, sizeof(data));
        if (size < CALIBRATION_MIN_SIZE) {
            return;
        }
        if (device->is_bluetooth) {
            size = GetFeature(device->dev, FEATURE_CALIBRATION_BT, data, sizeof(data));
            if (size < CALIBRATION_MIN_SIZE) {
                return;
            }
        }
        /* A pad that is not ready answers zeros after the report id. */
        bool answered = false;
        for (int i = 1; i < size && i < (int)sizeof(data); ++i) {
            answered = answered || data[i] != 0;
        }
        if (answered) {
            ComputeCalibration(data, device->is_bluetooth || ctx->is_wireless_adapter, &ctx->calibration);
            return;
        }
        HUX_Delay(CALIBRATION_RETRY_MS);
    }
}

void HandleStatePacket(HUX_HIDAPI_Device *device, HUX_Joystick *joystick, uint8_t *state)
{
    Context *ctx = Ctx<Context>(device);
    uint8_t *previous = ctx->previous_state;

    /* Some pads set the pressed bit with a zero trigger value; the block
       keeps the full value. */
    if ((state[STATE_BUTTONS1] & 0x04) && state[STATE_TRIGGER_LEFT] == 0) {
        state[STATE_TRIGGER_LEFT] = 0xFF;
    }
    if ((state[STATE_BUTTONS1] & 0x08) && state[STATE_TRIGGER_RIGHT] == 0) {
        state[STATE_TRIGGER_RIGHT] = 0xFF;
    }
    ReportButtonsAndSticks(joystick, state, previous, PS4_BUTTON_LAYOUT, BUTTONS2);

    if (device->is_bluetooth && ctx->is_sony_pad) {
        const uint8_t battery = state[STATE_BATTERY];
        HUX_PrivateJoystickBatteryLevel(
            joystick, (battery & BATTERY_CABLE_BIT) ? HUX_JOYSTICK_POWER_WIRED : BatteryLevel(battery & 0x0F));
    }
    if (ctx->touchpad_added) {
        ReportTouchPoint(joystick, 0, state + STATE_TOUCH0, TOUCHPAD_SCALEY);
        ReportTouchPoint(joystick, 1, state + STATE_TOUCH1, TOUCHPAD_SCALEY);
    }
    if (ctx->sensors_enabled) {
        const uint64_t clock =
            AdvanceSensorClock(&ctx->sensor_clock, &ctx->last_raw_timestamp, Load16(state + STATE_TIMESTAMP));
        ReportMotion(joystick, ctx->calibration, state + STATE_GYRO, state + STATE_ACCEL, clock * 16 / 3);
    }
    HUX_memcpy(previous, state, STATE_SIZE);
}

bool IsBluetoothState(const uint8_t *data, int size)
{
    return data[0] >= REPORT_BT_STATE_FIRST && data[0] <= REPORT_BT_STATE_LAST && size >= BLUETOOTH_REPORT_SIZE &&
        (data[1] & BT_REPORT_VALID_BIT) && BluetoothCRCMatches(data, BLUETOOTH_REPORT_SIZE);
}

bool IsUSBState(const uint8_t *data, int size)
{
    return data[0] == REPORT_USB_STATE && size >= USB_STATE_MIN_SIZE && !(data[USB_REPORT_NO_PAD] & NO_PAD_BIT);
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
        const bool usb_state = IsUSBState(data, size);
        if (!usb_state && !IsBluetoothState(data, size)) {
            continue;
        }
        ++reports;
        ctx->last_packet_tick = now;
        if (!joystick) {
            continue;
        }
        if (usb_state) {
            HandleStatePacket(device, joystick, data + USB_STATE_OFFSET);
        } else {
            SetEnhancedMode(device, joystick);
            HandleStatePacket(device, joystick, data + BT_STATE_OFFSET);
        }
    }

    UpdateBluetoothLink(device, reports, ctx->last_packet_tick, now, KEEP_ALIVE);
    if (ctx->is_wireless_adapter) {
        if (reports == 0 && device->num_joysticks > 0 && TicksPassed(ctx->last_packet_tick, SILENCE_MS, now)) {
            HIDAPI_JoystickDisconnected(device, device->joysticks[0]);
        } else if (reports > 0 && device->num_joysticks == 0) {
            char serial[SERIAL_TEXT_SIZE];
            if (ReadAddress(device->dev, data, sizeof(data), &size, serial)) {
                HIDAPI_SetDeviceSerial(device, serial);
            }
            HIDAPI_JoystickConnected(device, nullptr);
        }
    }
    return FinishUpdate(device, size);
}

HUX_bool OpenJoystick(HUX_HIDAPI_Device *device, HUX_Joystick *joystick)
{
    Context *ctx = Ctx<Context>(device);
    ResetForOpen(ctx, joystick);
    joystick->nbuttons = ctx->touchpad_supported ? 16 : 15;
    if (device->is_bluetooth) {
        joystick->epowerlevel = ctx->is_sony_pad ? HUX_JOYSTICK_POWER_UNKNOWN : HUX_JOYSTICK_POWER_FULL;
    } else {
        joystick->epowerlevel = HUX_JOYSTICK_POWER_WIRED;
    }

    if (ctx->enhanced_mode) {
        /* The new joystick gets the touchpad, the sensors and the effects. */
        ctx->enhanced_mode = HUX_FALSE;
        SetEnhancedMode(device, joystick);
    } else {
        HUX_AddHintCallback(HINT_PS4_RUMBLE, RumbleHintWatcher, ctx);
    }
    return HUX_TRUE;
}

int RumbleJoystick(HUX_HIDAPI_Device *device, HUX_Joystick *, uint16_t low_frequency_rumble,
                   uint16_t high_frequency_rumble)
{
    Context *ctx = Ctx<Context>(device);
    if (!ctx->vibration_supported) {
        return HUX_Unsupported();
    }
    ctx->low_motor = (uint8_t)(low_frequency_rumble >> 8);
    ctx->high_motor = (uint8_t)(high_frequency_rumble >> 8);
    return SendEffects(device);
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
    const bool bluetooth_form = device->is_bluetooth && ctx->is_sony_pad;
    const int length = bluetooth_form
        ? BuildOutputReport(report, BT_HEADER, sizeof(BT_HEADER), BLUETOOTH_REPORT_SIZE, data, size, true)
        : BuildOutputReport(report, USB_HEADER, sizeof(USB_HEADER), USB_OUTPUT_SIZE, data, size, device->is_bluetooth);
    return SendReport(device, report, length);
}

void CloseJoystick(HUX_HIDAPI_Device *device, HUX_Joystick *)
{
    Context *ctx = Ctx<Context>(device);
    HUX_DelHintCallback(HINT_PS4_RUMBLE, RumbleHintWatcher, ctx);
    ctx->joystick = nullptr;
}

}  // namespace

HUX_HIDAPI_DeviceDriver HUX_HIDAPI_DriverPS4 = Driver<EnablingHints<HINT_PS4>>({
    .IsSupportedDevice = IsSupportedDevice,
    .InitDevice = InitDevice,
    .SetDevicePlayerIndex = SetPlayerIndex<Context, SendEffects>,
    .UpdateDevice = UpdateDevice,
    .OpenJoystick = OpenJoystick,
    .RumbleJoystick = RumbleJoystick,
    .GetJoystickCapabilities = GetCapabilities<Context>,
    .SetJoystickLED = SetLED<Context, SendEffects>,
    .SendJoystickEffect = SendJoystickEffect,
    .SetJoystickSensorsEnabled = SetSensorsEnabled<Context, LoadCalibrationData>,
    .CloseJoystick = CloseJoystick,
});
