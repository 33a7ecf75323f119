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

/* The state block of report 0x01 (from byte 1) and of reports 0x11 to
   0x19 (from byte 3). */
struct State {
    SimpleState head;
    uint8_t timestamp[2]; /* in 16/3 us */
    uint8_t temperature;
    uint8_t gyro[6], accel[6]; /* three s16 each */
    uint8_t reserved[5];
    uint8_t battery; /* a level in the low nibble, BATTERY_CABLE_BIT */
    uint8_t status;  /* NO_PAD_BIT from the wireless adapter */
    uint8_t reserved2[3], touch[2][4];
};
// Each member is a byte or an array of bytes, so the struct has no padding and can overlay a
// report at an odd offset such as 1 or 3. Over USB its 42 bytes are bytes 1 to 42 of the 64 in the
// report.
static_assert(sizeof(State) == 42, "PS4 state block");
constexpr int STATE_SIZE = sizeof(State);
constexpr int USB_STATE_MIN_SIZE = 64;
constexpr int USB_STATE_OFFSET = 1;
constexpr int BT_STATE_OFFSET = 3;
constexpr int CALIBRATION_MIN_SIZE = sizeof(CalibrationReport);
constexpr int CALIBRATION_ATTEMPTS = 5;
constexpr uint32_t CALIBRATION_RETRY_MS = 2;
constexpr int SETUP_READ_TIMEOUT_MS = 16;
/* The effects block of output reports 0x05 and 0x11. */
struct Effects {
    uint8_t high_motor, low_motor, lightbar[3], reserved[14];
};
static_assert(sizeof(Effects) == 19, "PS4 effects block");
constexpr int USB_OUTPUT_SIZE = 32;
constexpr float SENSOR_RATE = 250.0f;
constexpr float TOUCHPAD_SCALEY = 1.0f / 920;

/* No pad behind the adapter. */
constexpr uint8_t NO_PAD_BIT = 0x04;
/* The bits of buttons[1] of a trigger pressed. */
constexpr uint8_t LEFT_TRIGGER_BIT = 0x04, RIGHT_TRIGGER_BIT = 0x08;
constexpr uint8_t BT_REPORT_VALID_BIT = 0x80;
constexpr uint8_t BATTERY_CABLE_BIT = 0x10;

constexpr PlayerColors PLAYER_COLORS = {
    {0x00, 0x00, 0x40}, {0x40, 0x00, 0x00}, {0x00, 0x40, 0x00}, {0x20, 0x00, 0x20},
    {0x02, 0x01, 0x00}, {0x00, 0x01, 0x01}, {0x01, 0x01, 0x01},
};

// The position in the table is the kind a pad gives in its capabilities report: 0x01 is a guitar,
// 0x04 a dance pad. The PS5 table differs from this one at 0x04.
constexpr DeviceKinds DEVICE_KINDS = {
    HUX_JOYSTICK_TYPE_GAMECONTROLLER, HUX_JOYSTICK_TYPE_GUITAR,       HUX_JOYSTICK_TYPE_DRUM_KIT,
    HUX_JOYSTICK_TYPE_UNKNOWN,        HUX_JOYSTICK_TYPE_DANCE_PAD,    HUX_JOYSTICK_TYPE_UNKNOWN,
    HUX_JOYSTICK_TYPE_WHEEL,          HUX_JOYSTICK_TYPE_ARCADE_STICK, HUX_JOYSTICK_TYPE_FLIGHT_STICK,
};

// The Effects block follows the header, so over USB the motors are bytes 4 and 5 and the light bar
// bytes 6 to 8. The Bluetooth header is two bytes longer and moves them all by two.
constexpr uint8_t USB_HEADER[] = {0x05, 0x07, 0x00, 0x00};
constexpr uint8_t BT_HEADER[] = {0x11, 0xC4, 0x00, 0x03, 0x00, 0x00};
constexpr uint8_t KEEP_ALIVE[BLUETOOTH_REPORT_SIZE] = {0x11, 0xC0};

struct Context : PadContext {
    HUX_bool is_wireless_adapter;
    // True for the wireless adapter as well, since it goes by the vendor alone. It decides who is
    // asked for calibration, whose battery byte is read and who gets the Bluetooth form of output
    // reports.
    HUX_bool is_sony_pad;
    // The pad's 16-bit count wraps after 65536 * 16 / 3 us, about 0.35 s, so the last value is
    // kept to carry the count on in the wider sensor clock.
    uint16_t last_raw_timestamp;
    // The last decoded block, with the trigger values as HandleStatePacket corrected them.
    uint8_t previous_state[STATE_SIZE];
};

/* The address report: usable when whole, with an address other than 0. */
bool ReadAddress(HUX_hid_device *dev, uint8_t *buffer, int size, int *result, char (&text)[SERIAL_TEXT_SIZE])
{
    *result = GetFeature(dev, FEATURE_ADDRESS, buffer, size);
    if (*result < (int)sizeof(AddressReport)) {
        return false;
    }
    for (uint8_t byte : ReportAs<AddressReport>(buffer).address) {
        if (byte) {
            AddressText(buffer, text);
            return true;
        }
    }
    return false;
}

// Declared ahead because the calls form a ring: SendEffects calls it, and it hands PrepareEffect
// the function SetEnhancedMode, which calls SendEffects.
int SendJoystickEffect(HUX_HIDAPI_Device *device, HUX_Joystick *joystick, const void *data, int size);

/* The effects block: motors and light bar. */
int SendEffects(HUX_HIDAPI_Device *device)
{
    Context *ctx = Ctx<Context>(device);
    if (!CanSendEffects(ctx)) {
        return HUX_Unsupported();
    }
    // The block is rebuilt whole from the context each time, so a light change also carries the
    // running motor values, and a rumble change the current colour. Parts the pad does not support
    // stay zero.
    Effects effects = {};
    if (ctx->vibration_supported) {
        effects.high_motor = ctx->high_motor;
        effects.low_motor = ctx->low_motor;
    }
    if (ctx->lightbar_supported) {
        const Color color = EffectsColor(ctx, PLAYER_COLORS);
        effects.lightbar[0] = color.red;
        effects.lightbar[1] = color.green;
        effects.lightbar[2] = color.blue;
    }
    return SendJoystickEffect(device, ctx->joystick, &effects, sizeof(effects));
}

void SetEnhancedMode(HUX_HIDAPI_Device *device, HUX_Joystick *joystick)
{
    // HandleReport comes here with every Bluetooth state report of an open joystick, so the
    // effects are sent only when EnterEnhancedMode returns true.
    if (EnterEnhancedMode(Ctx<Context>(device), joystick, SENSOR_RATE)) {
        SendEffects(device);
    }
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
        // The result is not checked: without a linked pad the serial stays what SerialText made of
        // the device's own, and the test before the return decides on that.
        ReadAddress(device->dev, data, sizeof(data), &size, serial);
        device->is_bluetooth = HUX_FALSE;
        ctx->enhanced_mode = HUX_TRUE;
    } else if (device->vendor_id == USB_VENDOR_SONY) {
        // The address report tells the connection: a pad that answers it is taken as USB, one that
        // does not as Bluetooth.
        if (ReadAddress(device->dev, data, sizeof(data), &size, serial)) {
            device->is_bluetooth = HUX_FALSE;
            ctx->enhanced_mode = HUX_TRUE;
        } else {
            device->is_bluetooth = HUX_TRUE;
            // A short look at the input shows whether the pad already sends full reports. Silence
            // for 16 ms or another report id leaves the mode flag alone.
            size = HUX_hid_read_timeout(device->dev, data, sizeof(data), SETUP_READ_TIMEOUT_MS);
            if (size > 0 && data[0] >= REPORT_BT_STATE_FIRST && data[0] <= REPORT_BT_STATE_LAST) {
                ctx->enhanced_mode = HUX_TRUE;
            }
        }
    } else {
        // Pads of other makers count as USB here; the two Raiju Bluetooth products are corrected
        // below.
        device->is_bluetooth = HUX_FALSE;
        ctx->enhanced_mode = HUX_TRUE;
    }

    Capabilities capabilities = {};
    capabilities.type = HUX_JOYSTICK_TYPE_GAMECONTROLLER;
    if (device->vendor_id == USB_VENDOR_SONY) {
        ctx->is_sony_pad = HUX_TRUE;
        TakeCapabilities(ctx, SONY_CAPABILITIES);
    } else if (ReadCapabilities(device->dev, CAPABILITIES_SIGNATURE, sizeof(data), DEVICE_KINDS, &capabilities)) {
        TakeCapabilities(ctx, capabilities);
    } else if (device->vendor_id == USB_VENDOR_RAZER) {
        // Reached when the pad did not answer the capabilities report, so vibration and touchpad
        // are assumed from the vendor.
        ctx->vibration_supported = ctx->touchpad_supported = HUX_TRUE;
        if (device->product_id == USB_PRODUCT_RAZER_RAIJU_BLUETOOTH ||
            device->product_id == USB_PRODUCT_RAZER_RAIJU_ULTIMATE_BLUETOOTH) {
            device->is_bluetooth = HUX_TRUE;
        }
    }
    ctx->effects_supported = ctx->lightbar_supported || ctx->vibration_supported;
    NameDevice(device, HUX_CONTROLLER_TYPE_PS4, capabilities.type, "PS4 Controller", serial);

    // The adapter is present without a pad, so initialization succeeds with no joystick.
    // UpdateDevice connects one once state reports arrive.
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
    // At most five rounds with 2 ms between them. If every answer is zeros, or one is too short,
    // ctx->calibration stays as it was.
    for (int attempt = 0; attempt < CALIBRATION_ATTEMPTS; ++attempt) {
        // Report 0x02 is requested on Bluetooth too, and a short answer to it ends the load. The
        // answer to 0x05 then replaces it in the same buffer.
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
        // Starts at 1 because the report id is not zero even in an empty answer, and stops at the
        // buffer's end should size be larger.
        for (int i = 1; i < size && i < (int)sizeof(data); ++i) {
            answered = answered || data[i] != 0;
        }
        if (answered) {
            // The adapter is named separately because InitDevice marks it as not Bluetooth, yet
            // its data is handled like that of a Bluetooth pad.
            ComputeCalibration(data, device->is_bluetooth || ctx->is_wireless_adapter, &ctx->calibration);
            return;
        }
        HUX_Delay(CALIBRATION_RETRY_MS);
    }
}

void HandleStatePacket(HUX_HIDAPI_Device *device, HUX_Joystick *joystick, uint8_t *state)
{
    Context *ctx = Ctx<Context>(device);
    State &block = ReportAs<State>(state);

    /* Some pads set the pressed bit with a zero trigger value; the block
       keeps the full value. */
    if ((block.head.buttons[1] & LEFT_TRIGGER_BIT) && block.head.left_trigger == 0) {
        block.head.left_trigger = 0xFF;
    }
    if ((block.head.buttons[1] & RIGHT_TRIGGER_BIT) && block.head.right_trigger == 0) {
        block.head.right_trigger = 0xFF;
    }
    ReportButtonsAndSticks(joystick, state, ctx->previous_state, PS4_BUTTON_LAYOUT, GUIDE_AND_TOUCHPAD_BUTTONS);

    // Other pads keep the power level OpenJoystick gave them, since their battery byte is not
    // read.
    if (device->is_bluetooth && ctx->is_sony_pad) {
        HUX_PrivateJoystickBatteryLevel(joystick,
                                        (block.battery & BATTERY_CABLE_BIT) ? HUX_JOYSTICK_POWER_WIRED
                                                                            : BatteryLevel(block.battery & 0x0F));
    }
    if (ctx->touchpad_added) {
        ReportTouchPoint(joystick, 0, block.touch[0], TOUCHPAD_SCALEY);
        ReportTouchPoint(joystick, 1, block.touch[1], TOUCHPAD_SCALEY);
    }
    if (ctx->sensors_enabled) {
        const uint64_t clock =
            AdvanceSensorClock(&ctx->sensor_clock, &ctx->last_raw_timestamp, Load16(block.timestamp));
        // Multiplying before dividing keeps the fraction: 100 ticks give 533 us, where 16 / 3
        // taken first would give 500.
        ReportMotion(joystick, ctx->calibration, block.gyro, block.accel, clock * 16 / 3);
    }
    // Must come last, as ReportButtonsAndSticks needs the block of the report before.
    HUX_memcpy(ctx->previous_state, state, STATE_SIZE);
}

bool IsBluetoothState(const uint8_t *data, int size)
{
    // The length is tested before the checksum, which covers BLUETOOTH_REPORT_SIZE bytes whatever
    // the read returned.
    return data[0] >= REPORT_BT_STATE_FIRST && data[0] <= REPORT_BT_STATE_LAST && size >= BLUETOOTH_REPORT_SIZE &&
        (data[1] & BT_REPORT_VALID_BIT) && BluetoothCRCMatches(data, BLUETOOTH_REPORT_SIZE);
}

bool IsUSBState(const uint8_t *data, int size)
{
    // The size test comes first because the status byte is byte 31 of the report. An adapter
    // report with NO_PAD_BIT set is refused, so it does not pass for a sign of a linked pad.
    return data[0] == REPORT_USB_STATE && size >= USB_STATE_MIN_SIZE &&
        !(ReportAs<State>(data + USB_STATE_OFFSET).status & NO_PAD_BIT);
}

/* A state report decoded while a joystick is open; false for another. */
bool HandleReport(HUX_HIDAPI_Device *device, HUX_Joystick *joystick, uint8_t *data, int size)
{
    const bool usb_state = IsUSBState(data, size);
    if (!usb_state && !IsBluetoothState(data, size)) {
        return false;
    }
    // Still true without a joystick: UpdateDevice needs to learn that a pad behind the adapter is
    // sending before it connects one.
    if (!joystick) {
        return true;
    }
    if (usb_state) {
        HandleStatePacket(device, joystick, data + USB_STATE_OFFSET);
    } else {
        // Entered before decoding, so that what the switch sets up already applies to this report.
        SetEnhancedMode(device, joystick);
        HandleStatePacket(device, joystick, data + BT_STATE_OFFSET);
    }
    return true;
}

HUX_bool UpdateDevice(HUX_HIDAPI_Device *device)
{
    Context *ctx = Ctx<Context>(device);
    const uint32_t now = HUX_GetTicks();
    int size;
    const int reports =
        ReadStateReports(device, ctx, now, KEEP_ALIVE, &size, [device](HUX_Joystick *joystick, uint8_t *data, int n) {
            return HandleReport(device, joystick, data, n);
        });
    // Only behind the adapter does a pad come and go while the device stays. No state reports for
    // SILENCE_MS removes the joystick; the first ones after that add it again.
    if (ctx->is_wireless_adapter) {
        if (reports == 0 && device->num_joysticks > 0 && TicksPassed(ctx->last_packet_tick, SILENCE_MS, now)) {
            HIDAPI_JoystickDisconnected(device, device->joysticks[0]);
        } else if (reports > 0 && device->num_joysticks == 0) {
            char serial[SERIAL_TEXT_SIZE];
            uint8_t data[128];
            // The pad linked now may be another one, so its address is read before the joystick is
            // announced. The old serial stays if the request fails.
            if (ReadAddress(device->dev, data, sizeof(data), &size, serial)) {
                HIDAPI_SetDeviceSerial(device, serial);
            }
            HIDAPI_JoystickConnected(device, nullptr);
        }
    }
    // After a new link, size holds the result of the address request, otherwise that of the reads.
    return FinishUpdate(device, size);
}

HUX_bool OpenJoystick(HUX_HIDAPI_Device *device, HUX_Joystick *joystick)
{
    Context *ctx = Ctx<Context>(device);
    ResetForOpen(ctx, joystick);
    // The sixteenth button is the touchpad click.
    joystick->nbuttons = ctx->touchpad_supported ? 16 : 15;
    if (device->is_bluetooth) {
        // A Sony pad's level arrives with its first state report. Other Bluetooth pads get no
        // battery updates, so they are shown as full from the start.
        joystick->epowerlevel = ctx->is_sony_pad ? HUX_JOYSTICK_POWER_UNKNOWN : HUX_JOYSTICK_POWER_FULL;
    } else {
        joystick->epowerlevel = HUX_JOYSTICK_POWER_WIRED;
    }

    // The rumble hint is watched only when the pad did not go back to enhanced mode here, so that
    // the hint can still switch it later.
    if (!ReenterEnhancedMode<Context, SetEnhancedMode>(device, joystick)) {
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
    // The motors take the high byte: 0xC000 becomes 0xC0, and anything below 0x0100 becomes 0. The
    // values stay in the context for later effects reports.
    ctx->low_motor = (uint8_t)(low_frequency_rumble >> 8);
    ctx->high_motor = (uint8_t)(high_frequency_rumble >> 8);
    return SendEffects(device);
}

int SendJoystickEffect(HUX_HIDAPI_Device *device, HUX_Joystick *joystick, const void *data, int size)
{
    // This may first switch the pad to enhanced mode, which sends a report of its own through this
    // same function.
    if (!PrepareEffect<Context, SetEnhancedMode>(device, joystick)) {
        return HUX_Unsupported();
    }
    const Context *ctx = Ctx<Context>(device);
    uint8_t report[BLUETOOTH_REPORT_SIZE];
    // A Bluetooth pad of another maker gets the USB header and length; only the last argument of
    // BuildOutputReport tells it from a pad on a cable.
    const bool bluetooth_form = device->is_bluetooth && ctx->is_sony_pad;
    const int length = bluetooth_form
        ? BuildOutputReport(report, BT_HEADER, sizeof(BT_HEADER), BLUETOOTH_REPORT_SIZE, data, size, true)
        : BuildOutputReport(report, USB_HEADER, sizeof(USB_HEADER), USB_OUTPUT_SIZE, data, size, device->is_bluetooth);
    return SendReport(device, report, length);
}

void CloseJoystick(HUX_HIDAPI_Device *device, HUX_Joystick *)
{
    Context *ctx = Ctx<Context>(device);
    // The watcher holds ctx, so it is removed before the joystick is cleared.
    HUX_DelHintCallback(HINT_PS4_RUMBLE, RumbleHintWatcher, ctx);
    ctx->joystick = nullptr;
}

}  // namespace

// The shared templates are bound to this driver's Context and refresh functions: a new player
// index or LED colour resends the effects through SendEffects, and calibration is loaded by way of
// the sensor switch, not in InitDevice.
HUX_HIDAPI_DeviceDriver HUX_HIDAPI_DriverPS4 = Driver<EnablingHints<HINT_PS4>>({
    .IsSupportedDevice = IsSupportedDevice<HUX_CONTROLLER_TYPE_PS4, CAPABILITIES_SIGNATURE, DEVICE_KINDS>,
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
