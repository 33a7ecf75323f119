/* The Switch controller driver: one body behind three tables (classic
   controllers, Joy-Cons, Pro Controllers and their kin). Acceptance,
   identification over USB commands and subcommands, flash calibration,
   rumble encoding and pacing, lights, modes and the update's timers. The
   input reports are decoded in HUX_hidapi_switch_input.cpp. */
#include "HUX_internal.h"

#include "HUX_hidapi_switch.h"

#include <algorithm>
#include <iterator>

namespace hidapi_switch {

namespace {

constexpr uint16_t USB_VENDOR_NINTENDO = 0x057E;
constexpr uint16_t USB_PRODUCT_NINTENDO_SWITCH_JOYCON_LEFT = 0x2006;
constexpr uint16_t USB_PRODUCT_NINTENDO_SWITCH_JOYCON_RIGHT = 0x2007;
constexpr uint16_t USB_PRODUCT_NINTENDO_SWITCH_PRO = 0x2009;
constexpr uint16_t USB_PRODUCT_NINTENDO_SWITCH_JOYCON_GRIP = 0x200E;
constexpr uint16_t USB_PRODUCT_NINTENDO_SNES_CONTROLLER = 0x2017;
constexpr uint16_t USB_PRODUCT_NINTENDO_N64_CONTROLLER = 0x2019;
constexpr uint16_t USB_PRODUCT_NINTENDO_SEGA_GENESIS_CONTROLLER = 0x201E;
constexpr uint16_t USB_VENDOR_HORI = 0x0F0D;
constexpr uint16_t USB_PRODUCT_HORI_POKKEN = 0x00F6;

constexpr const char HINT_NINTENDO_CLASSIC[] = "HUX_JOYSTICK_HIDAPI_NINTENDO_CLASSIC";
constexpr const char HINT_JOY_CONS[] = "HUX_JOYSTICK_HIDAPI_JOY_CONS";
constexpr const char HINT_SWITCH[] = "HUX_JOYSTICK_HIDAPI_SWITCH";
constexpr const char HINT_JOYCON_HOME_LED[] = "HUX_JOYSTICK_HIDAPI_JOYCON_HOME_LED";
constexpr const char HINT_SWITCH_HOME_LED[] = "HUX_JOYSTICK_HIDAPI_SWITCH_HOME_LED";
constexpr const char HINT_SWITCH_PLAYER_LED[] = "HUX_JOYSTICK_HIDAPI_SWITCH_PLAYER_LED";
constexpr const char HINT_VERTICAL_JOY_CONS[] = "HUX_JOYSTICK_HIDAPI_VERTICAL_JOY_CONS";
constexpr const char HINT_USE_BUTTON_LABELS[] = "HUX_GAMECONTROLLER_USE_BUTTON_LABELS";

/* Output report ids. */
constexpr uint8_t kOutputSubcommand = 0x01;
constexpr uint8_t kOutputRumble = 0x10;
constexpr uint8_t kOutputUSBCommand = 0x80;

/* Every report leaves padded to one of these. */
constexpr int kBluetoothReportSize = 49;
constexpr int kUSBReportSize = 64;

/* USB commands. */
constexpr uint8_t kUSBStatus = 0x01;
constexpr uint8_t kUSBHandshake = 0x02;
constexpr uint8_t kUSBHighSpeed = 0x03;
constexpr uint8_t kUSBForceUSB = 0x04;

/* Subcommands. */
constexpr uint8_t kSubRequestDeviceInfo = 0x02;
constexpr uint8_t kSubSetInputReportMode = 0x03;
constexpr uint8_t kSubSPIFlashRead = 0x10;
constexpr uint8_t kSubSetPlayerLights = 0x30;
constexpr uint8_t kSubSetHomeLight = 0x38;
constexpr uint8_t kSubEnableIMU = 0x40;
constexpr uint8_t kSubEnableVibration = 0x48;

/* Report 0x01: id, counter, 8 rumble bytes, subcommand, payload. */
struct SubcommandReport {
    uint8_t id;
    uint8_t counter;
    uint8_t rumble[8];
    uint8_t subcommand;
    uint8_t payload[38];
};
static_assert(sizeof(SubcommandReport) == kBluetoothReportSize, "subcommand report");

/* Report 0x80: id, command, payload. */
struct USBCommandReport {
    uint8_t id;
    uint8_t command;
    uint8_t payload[47];
};
static_assert(sizeof(USBCommandReport) == kBluetoothReportSize, "USB command report");

/* Report 0x21 and 0x81 offsets. */
constexpr int kReplyAck = 13;
constexpr int kReplySubcommand = 14;
constexpr int kReplyFlashData = 20;
constexpr int kReplyInfoType = 17;
constexpr int kReplyInfoMAC = 19;
constexpr int kUSBReplyCommand = 1;
constexpr int kUSBReplyType = 3;
constexpr int kUSBReplyMACLast = 9;

constexpr uint32_t kReplyWindowMs = 100;
constexpr uint32_t kProbePauseMs = 100;
constexpr int kWriteAttempts = 5;
constexpr int kGripWriteAttempts = 20;
constexpr uint32_t kRumbleSpacingMs = 30;
constexpr uint32_t kRumbleRefreshMs = 50;
constexpr uint32_t kUSBKeepAliveMs = 100;
constexpr uint32_t kBluetoothSilenceMs = 3000;
constexpr uint32_t kInitialIMUIntervalUs = 5000;
constexpr float kSensorRate = 200.0f;

/* Flash areas. */
constexpr uint32_t kFlashFactoryStick = 0x603D;
constexpr uint8_t kFlashFactoryStickSize = 18;
constexpr uint32_t kFlashFactoryIMU = 0x6020;
constexpr uint8_t kFlashFactoryIMUSize = 24;
constexpr uint32_t kFlashUserIMU = 0x8026;
constexpr uint8_t kFlashUserIMUSize = 20;
constexpr uint8_t kUserIMUMarker[2] = { 0xB2, 0xA1 };

constexpr float kGravity = 9.80665f;
constexpr float kPi = 3.1415927f;
constexpr float kDefaultAccelScale = kGravity / 4096.0f;
constexpr float kDefaultGyroScale = (kPi / 180.0f) / 14.2842f;

/* Input modes. */
constexpr uint8_t kInputModeFull = kReportFullState;
constexpr uint8_t kInputModeSimple = kReportSimpleState;

constexpr uint16_t rumble_amplitudes[101] = {
    0,     514,   775,   921,   1096,  1303,  1550,  1843,  2192,  2606,  3100,  3686,  4383,  5213,  6199,
    7372,  7698,  8039,  8395,  8767,  9155,  9560,  9984,  10426, 10887, 11369, 11873, 12398, 12947, 13520,
    14119, 14744, 15067, 15397, 15734, 16079, 16431, 16790, 17158, 17534, 17918, 18310, 18711, 19121, 19540,
    19967, 20405, 20851, 21308, 21775, 22251, 22739, 23236, 23745, 24265, 24797, 25340, 25894, 26462, 27041,
    27633, 28238, 28856, 29488, 30134, 30794, 31468, 32157, 32861, 33581, 34316, 35068, 35836, 36620, 37422,
    38242, 39079, 39935, 40809, 41703, 42616, 43549, 44503, 45477, 46473, 47491, 48531, 49593, 50679, 51789,
    52923, 54082, 55266, 56476, 57713, 58977, 60268, 61588, 62936, 64315, 65535,
};
constexpr uint16_t kRumbleHighFrequency = 0x74;
constexpr uint8_t kRumbleLowFrequency = 0x3D;
constexpr uint8_t neutral_rumble[4] = { 0x00, 0x01, 0x40, 0x40 };

/* vendor << 16 | product of the GameCube-shaped pads. */
constexpr uint32_t gamecube_formfactor[] = { 0x0E6F0185, 0x20D6A711 };

Context *Ctx(HUX_HIDAPI_Device *device)
{
    return (Context *)device->context;
}

/* Writing and reading. */

bool WritePacket(Context *ctx, const void *data, int size)
{
    if (size > kBluetoothReportSize) {
        return false;
    }
    uint8_t packet[kUSBReportSize] = {};
    HUX_memcpy(packet, data, (size_t)size);
    const int padded = ctx->device->is_bluetooth ? kBluetoothReportSize : kUSBReportSize;
    return hidapi::WriteOutput(ctx->device, packet, padded, ctx->synchronous_write);
}

int ReadInput(Context *ctx)
{
    return hidapi::ReadQueuedInput(ctx->device, ctx->read_buffer, kReadBufferSize);
}

bool ReadSubcommandReply(Context *ctx, uint8_t id)
{
    const uint8_t *r = ctx->read_buffer;
    return hidapi::AwaitReport(kReplyWindowMs, [&] { return ReadInput(ctx); }, [&](int) {
               return r[0] == kReportSubcommandReply && r[kReplySubcommand] == id && (r[kReplyAck] & 0x80);
           }) == hidapi::Awaited::Found;
}

bool ReadProprietaryReply(Context *ctx, uint8_t command)
{
    const uint8_t *r = ctx->read_buffer;
    return hidapi::AwaitReport(kReplyWindowMs, [&] { return ReadInput(ctx); }, [&](int) {
               return r[0] == kReportUSBReply && r[kUSBReplyCommand] == command;
           }) == hidapi::Awaited::Found;
}

void ConstructSubcommand(Context *ctx, uint8_t id, const uint8_t *payload, int length, SubcommandReport *out)
{
    HUX_zerop(out);
    out->id = kOutputSubcommand;
    out->counter = ctx->packet_counter;
    ctx->packet_counter = (uint8_t)((ctx->packet_counter + 1) & 0x0F);
    HUX_memcpy(out->rumble, &ctx->rumble_packet[2], sizeof(out->rumble));
    out->subcommand = id;
    if (length > 0) {
        HUX_memcpy(out->payload, payload, (size_t)std::min(length, (int)sizeof(out->payload)));
    }
}

/* The reply, from byte 1 of the read buffer, through reply. */
bool WriteSubcommand(Context *ctx, uint8_t id, const uint8_t *payload, int length, const uint8_t **reply)
{
    bool found = false;
    for (int attempt = 0; attempt < ctx->write_attempts && !found; ++attempt) {
        SubcommandReport report;
        ConstructSubcommand(ctx, id, payload, length, &report);
        if (WritePacket(ctx, &report, sizeof(report))) {
            found = ReadSubcommandReply(ctx, id);
        }
    }
    if (reply) {
        *reply = found ? &ctx->read_buffer[1] : NULL;
    }
    return found;
}

bool WriteProprietary(Context *ctx, uint8_t command, const uint8_t *payload, int length, bool wait_for_reply)
{
    for (int attempt = 0; attempt < ctx->write_attempts; ++attempt) {
        if ((length > 0 && !payload) || length > (int)sizeof(USBCommandReport::payload)) {
            return false;
        }
        USBCommandReport report = {};
        report.id = kOutputUSBCommand;
        report.command = command;
        if (length > 0) {
            HUX_memcpy(report.payload, payload, (size_t)length);
        }
        if (WritePacket(ctx, &report, sizeof(report))) {
            if (!wait_for_reply || ReadProprietaryReply(ctx, command)) {
                return true;
            }
        }
    }
    return false;
}

bool WriteSubcommandByte(Context *ctx, uint8_t id, uint8_t value)
{
    return WriteSubcommand(ctx, id, &value, 1, NULL);
}

/* Identification. */

int GetMaxWriteAttempts(HUX_HIDAPI_Device *device)
{
    return device->vendor_id == USB_VENDOR_NINTENDO && device->product_id == USB_PRODUCT_NINTENDO_SWITCH_JOYCON_GRIP
               ? kGripWriteAttempts
               : kWriteAttempts;
}

bool IsGameCubeFormFactor(uint16_t vendor_id, uint16_t product_id)
{
    const uint32_t id = (uint32_t)vendor_id << 16 | product_id;
    return std::find(std::begin(gamecube_formfactor), std::end(gamecube_formfactor), id) !=
           std::end(gamecube_formfactor);
}

int CalculateControllerType(Context *ctx, int type)
{
    const HUX_HIDAPI_Device *device = ctx->device;
    if (type == kTypeProController && device->product_id == USB_PRODUCT_NINTENDO_N64_CONTROLLER) {
        return kTypeN64;
    }
    if (type == kTypeUnknown && device->product_id == USB_PRODUCT_NINTENDO_SWITCH_JOYCON_GRIP) {
        return device->interface_number == 1 ? kTypeJoyConLeft : kTypeJoyConRight;
    }
    return type;
}

bool BReadDeviceInfo(Context *ctx)
{
    HUX_HIDAPI_Device *device = ctx->device;
    device->is_bluetooth = HUX_FALSE;
    if (WriteProprietary(ctx, kUSBStatus, NULL, 0, true)) {
        const uint8_t *r = ctx->read_buffer;
        ctx->controller_type = CalculateControllerType(ctx, r[kUSBReplyType]);
        for (int i = 0; i < 6; ++i) {
            ctx->mac[i] = r[kUSBReplyMACLast - i];
        }
        return true;
    }
    device->is_bluetooth = HUX_TRUE;
    if (WriteSubcommand(ctx, kSubRequestDeviceInfo, NULL, 0, NULL)) {
        const uint8_t *r = ctx->read_buffer;
        ctx->controller_type = CalculateControllerType(ctx, r[kReplyInfoType]);
        HUX_memcpy(ctx->mac, &r[kReplyInfoMAC], sizeof(ctx->mac));
        return true;
    }
    device->is_bluetooth = HUX_FALSE;
    return false;
}

/* Asked during matching; the device keeps its connection kind. */
int ReadJoyConControllerType(HUX_HIDAPI_Device *device)
{
    Context *ctx = (Context *)HUX_calloc(1, sizeof(*ctx));
    if (!ctx) {
        return kTypeUnknown;
    }
    ctx->device = device;
    ctx->synchronous_write = true;
    ctx->write_attempts = GetMaxWriteAttempts(device);

    const HUX_bool was_bluetooth = device->is_bluetooth;
    int type = kTypeUnknown;
    if (WriteProprietary(ctx, kUSBStatus, NULL, 0, true)) {
        type = CalculateControllerType(ctx, ctx->read_buffer[kUSBReplyType]);
    } else {
        device->is_bluetooth = HUX_TRUE;
        if (WriteSubcommand(ctx, kSubRequestDeviceInfo, NULL, 0, NULL)) {
            type = CalculateControllerType(ctx, ctx->read_buffer[kReplyInfoType]);
        }
    }
    device->is_bluetooth = was_bluetooth;
    if (type == kTypeUnknown) {
        HUX_Delay(kProbePauseMs);
    }
    HUX_free(ctx);
    return type;
}

struct Identity {
    int type;
    const char *name;
    uint16_t product; /* 0: unchanged */
    HUX_GameControllerType controller_type;
};

constexpr Identity identities[] = {
    { kTypeJoyConLeft, "Nintendo Switch Joy-Con (L)", USB_PRODUCT_NINTENDO_SWITCH_JOYCON_LEFT,
      HUX_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_LEFT },
    { kTypeJoyConRight, "Nintendo Switch Joy-Con (R)", USB_PRODUCT_NINTENDO_SWITCH_JOYCON_RIGHT,
      HUX_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_RIGHT },
    { kTypeProController, "Nintendo Switch Pro Controller", USB_PRODUCT_NINTENDO_SWITCH_PRO,
      HUX_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO },
    { kTypeNESLeft, "Nintendo NES Controller (L)", 0, HUX_CONTROLLER_TYPE_UNKNOWN },
    { kTypeNESRight, "Nintendo NES Controller (R)", 0, HUX_CONTROLLER_TYPE_UNKNOWN },
    { kTypeSNES, "Nintendo SNES Controller", USB_PRODUCT_NINTENDO_SNES_CONTROLLER, HUX_CONTROLLER_TYPE_UNKNOWN },
    { kTypeN64, "Nintendo N64 Controller", USB_PRODUCT_NINTENDO_N64_CONTROLLER, HUX_CONTROLLER_TYPE_UNKNOWN },
    { kTypeSEGAGenesis, "Nintendo SEGA Genesis Controller", USB_PRODUCT_NINTENDO_SEGA_GENESIS_CONTROLLER,
      HUX_CONTROLLER_TYPE_UNKNOWN },
};

void UpdateDeviceIdentity(HUX_HIDAPI_Device *device)
{
    Context *ctx = Ctx(device);
    for (const Identity &identity : identities) {
        if (identity.type != ctx->controller_type) {
            continue;
        }
        HIDAPI_SetDeviceName(device, identity.name);
        if (identity.product) {
            HIDAPI_SetDeviceProduct(device, identity.product);
        }
        device->type = identity.controller_type;
    }
    device->guid.data[15] = (uint8_t)ctx->controller_type;

    char serial[18];
    HUX_snprintf(serial, sizeof(serial), "%.2x-%.2x-%.2x-%.2x-%.2x-%.2x", ctx->mac[0], ctx->mac[1], ctx->mac[2],
                 ctx->mac[3], ctx->mac[4], ctx->mac[5]);
    HIDAPI_SetDeviceSerial(device, serial);
}

bool BTrySetupUSB(Context *ctx)
{
    if (!WriteProprietary(ctx, kUSBHandshake, NULL, 0, true)) {
        return false;
    }
    WriteProprietary(ctx, kUSBHighSpeed, NULL, 0, true);
    WriteProprietary(ctx, kUSBHandshake, NULL, 0, true);
    return WriteProprietary(ctx, kUSBForceUSB, NULL, 0, false);
}

/* Calibration from flash. */

bool ReadFlash(Context *ctx, uint32_t address, uint8_t length, const uint8_t **data)
{
    const uint8_t payload[5] = { (uint8_t)address, (uint8_t)(address >> 8), (uint8_t)(address >> 16),
                                 (uint8_t)(address >> 24), length };
    if (!WriteSubcommand(ctx, kSubSPIFlashRead, payload, sizeof(payload), NULL)) {
        return false;
    }
    *data = &ctx->read_buffer[kReplyFlashData];
    return true;
}

/* The six 12-bit values of one 9-byte stick half. */
void Unpack12(const uint8_t *b, int q[6])
{
    for (int i = 0; i < 3; ++i) {
        q[2 * i] = (b[3 * i + 1] & 0x0F) << 8 | b[3 * i];
        q[2 * i + 1] = b[3 * i + 2] << 4 | b[3 * i + 1] >> 4;
    }
}

bool LoadStickCalibration(Context *ctx)
{
    const uint8_t *data;
    if (!ReadFlash(ctx, kFlashFactoryStick, kFlashFactoryStickSize, &data)) {
        return false;
    }
    int q[6];
    StickCalibration(&cal)[2][2] = ctx->stick_calibration;
    Unpack12(data, q);
    cal[0][0] = { (int16_t)q[2], (int16_t)q[4], (int16_t)q[0] };
    cal[0][1] = { (int16_t)q[3], (int16_t)q[5], (int16_t)q[1] };
    Unpack12(data + 9, q);
    cal[1][0] = { (int16_t)q[0], (int16_t)q[2], (int16_t)q[4] };
    cal[1][1] = { (int16_t)q[1], (int16_t)q[3], (int16_t)q[5] };

    for (int stick = 0; stick < 2; ++stick) {
        for (int axis = 0; axis < 2; ++axis) {
            StickCalibration &c = cal[stick][axis];
            if (c.centre == 0xFFF) {
                c.centre = 0x800;
            }
            if (c.above == 0xFFF) {
                c.above = (int16_t)(0.7f * c.centre);
            }
            if (c.below == 0xFFF) {
                c.below = (int16_t)(0.7f * c.centre);
            }
            ctx->stick_extents[stick][axis] = { (int16_t)-(int)(0.7f * c.below), (int16_t)(0.7f * c.above) };
            ctx->simple_stick_extents[stick][axis] = { -16384, 16383 };
        }
    }
    return true;
}

int16_t S16(const uint8_t *p)
{
    return (int16_t)(p[0] | p[1] << 8);
}

/* A raw value whose scale would divide by zero keeps the default. */
float AccelScale(int16_t raw)
{
    return raw == 16384 ? kDefaultAccelScale : (4.0f / (16384.0f - (float)raw)) * kGravity;
}
float GyroScale(int16_t raw)
{
    return raw == 13371 ? kDefaultGyroScale : ((936.0f / (13371.0f - (float)raw)) * kPi) / 180.0f;
}

bool LoadIMUCalibration(Context *ctx)
{
    const uint8_t *data;
    if (!ReadFlash(ctx, kFlashFactoryIMU, kFlashFactoryIMUSize, &data)) {
        for (int i = 0; i < 3; ++i) {
            ctx->imu_scale[i] = kDefaultAccelScale;
            ctx->imu_scale[3 + i] = kDefaultGyroScale;
        }
        return false;
    }
    int16_t raw[6];
    for (int i = 0; i < 3; ++i) {
        raw[i] = S16(data + 2 * i);
        raw[3 + i] = S16(data + 12 + 2 * i);
    }
    if (ReadFlash(ctx, kFlashUserIMU, kFlashUserIMUSize, &data) && data[0] == kUserIMUMarker[0] &&
        data[1] == kUserIMUMarker[1]) {
        for (int i = 0; i < 3; ++i) {
            raw[i] = S16(data + 2 + 2 * i);
            raw[3 + i] = S16(data + 14 + 2 * i);
        }
    }
    for (int i = 0; i < 3; ++i) {
        ctx->imu_scale[i] = AccelScale(raw[i]);
        ctx->imu_scale[3 + i] = GyroScale(raw[3 + i]);
    }
    return true;
}

/* Rumble. */

int AmplitudeIndex(uint16_t strength)
{
    return (int)(std::lower_bound(std::begin(rumble_amplitudes), std::end(rumble_amplitudes), strength) -
                 std::begin(rumble_amplitudes));
}

uint8_t EncodeRumbleHighAmplitude(uint16_t strength)
{
    return (uint8_t)(2 * AmplitudeIndex(strength));
}

uint16_t EncodeRumbleLowAmplitude(uint16_t strength)
{
    const int i = AmplitudeIndex(strength);
    return i % 2 == 0 ? (uint16_t)(0x40 + i / 2) : (uint16_t)(0x8000 | (0x40 + (i - 1) / 2));
}

void SetNeutralRumble(uint8_t *motor)
{
    HUX_memcpy(motor, neutral_rumble, sizeof(neutral_rumble));
}

void EncodeRumble(uint8_t *motor, uint16_t high_frequency, uint8_t high_amplitude, uint8_t low_frequency,
                  uint16_t low_amplitude)
{
    if (high_amplitude == 0 && low_amplitude == 0) {
        SetNeutralRumble(motor);
        return;
    }
    motor[0] = (uint8_t)(high_frequency & 0xFF);
    motor[1] = (uint8_t)(high_amplitude | ((high_frequency >> 8) & 0x01));
    motor[2] = (uint8_t)(low_frequency | ((low_amplitude >> 8) & 0x80));
    motor[3] = (uint8_t)(low_amplitude & 0xFF);
}

bool WriteRumble(Context *ctx)
{
    ctx->rumble_packet[0] = kOutputRumble;
    ctx->rumble_packet[1] = ctx->packet_counter;
    ctx->packet_counter = (uint8_t)((ctx->packet_counter + 1) & 0x0F);
    ctx->rumble_sent_tick = HUX_GetTicks();
    return WritePacket(ctx, ctx->rumble_packet, sizeof(ctx->rumble_packet));
}

int HIDAPI_DriverSwitch_ActuallyRumbleJoystick(Context *ctx, uint16_t low, uint16_t high)
{
    uint8_t *left = &ctx->rumble_packet[2];
    uint8_t *right = &ctx->rumble_packet[6];
    if (low || high) {
        const uint8_t high_code = EncodeRumbleHighAmplitude(high);
        const uint16_t low_code = EncodeRumbleLowAmplitude(low);
        EncodeRumble(left, kRumbleHighFrequency, high_code, kRumbleLowFrequency, low_code);
        EncodeRumble(right, kRumbleHighFrequency, high_code, kRumbleLowFrequency, low_code);
    } else {
        SetNeutralRumble(left);
        SetNeutralRumble(right);
    }
    ctx->rumble_active = low || high;
    if (!WriteRumble(ctx)) {
        return HUX_SetError("Couldn't send rumble packet");
    }
    return 0;
}

bool RumbleSpaced(const Context *ctx)
{
    return HUX_TICKS_PASSED(HUX_GetTicks(), ctx->rumble_sent_tick + kRumbleSpacingMs);
}

int HIDAPI_DriverSwitch_SendPendingRumble(Context *ctx)
{
    if (!RumbleSpaced(ctx)) {
        return 0;
    }
    if (ctx->rumble_pending) {
        const uint16_t low = ctx->pending_low, high = ctx->pending_high;
        ctx->rumble_pending = false;
        ctx->pending_low = ctx->pending_high = 0;
        return HIDAPI_DriverSwitch_ActuallyRumbleJoystick(ctx, low, high);
    }
    if (ctx->rumble_zero_pending) {
        ctx->rumble_zero_pending = false;
        return HIDAPI_DriverSwitch_ActuallyRumbleJoystick(ctx, 0, 0);
    }
    return 0;
}

/* Lights and modes. */

void UpdateSlotLED(Context *ctx)
{
    if (ctx->input_only) {
        return;
    }
    const uint8_t lights = ctx->player_lights && ctx->player_index >= 0 ? (uint8_t)(1 << (ctx->player_index & 3)) : 0;
    WriteSubcommandByte(ctx, kSubSetPlayerLights, lights);
}

bool HasHomeLED(Context *ctx)
{
    const uint16_t vendor = ctx->device->vendor_id, product = ctx->device->product_id;
    if (vendor == 0 && product == 0) {
        return false;
    }
    if (vendor == USB_VENDOR_HORI && product == USB_PRODUCT_HORI_POKKEN) {
        return false;
    }
    return !(vendor == USB_VENDOR_NINTENDO && ctx->controller_type > kTypeProController);
}

bool AlwaysUsesLabels(int type)
{
    return type == kTypeNESLeft || type == kTypeNESRight || type == kTypeN64 || type == kTypeSEGAGenesis;
}

/* Brightness 0 to 255; the light has 16 steps. */
void SetHomeLED(Context *ctx, int brightness)
{
    int intensity = 0;
    if (brightness > 64) {
        intensity = (uint8_t)HUX_ceilf(15.0f * HUX_powf((float)brightness / 100.0f, 2.13f));
    } else if (brightness > 0) {
        intensity = (brightness + 5) / 10;
    }
    intensity = std::min(intensity, 15);
    const uint8_t payload[4] = { 0x01, (uint8_t)(intensity << 4), (uint8_t)(intensity << 4), 0x00 };
    WriteSubcommand(ctx, kSubSetHomeLight, payload, sizeof(payload), NULL);
}

const char *HomeLEDHint(const Context *ctx)
{
    return ctx->controller_type == kTypeJoyConLeft || ctx->controller_type == kTypeJoyConRight
               ? HINT_JOYCON_HOME_LED
               : HINT_SWITCH_HOME_LED;
}

void HUX_HomeLEDHintChanged(void *userdata, const char *, const char *, const char *hint)
{
    if (!hint || !*hint) {
        return;
    }
    hidapi::JoystickLock lock;
    int brightness;
    if (HUX_strchr(hint, '.')) {
        brightness = std::clamp((int)(HUX_atof(hint) * 100.0), 0, 255);
    } else {
        brightness = HUX_GetStringBoolean(hint, HUX_TRUE) ? 100 : 0;
    }
    SetHomeLED((Context *)userdata, brightness);
}

constexpr auto PlayerLEDHintChanged = hidapi::HUX_PlayerLEDHintChanged<Context, UpdateSlotLED>;

constexpr auto ButtonLabelsHintChanged = hidapi::HUX_GameControllerButtonReportingHintChanged<Context>;

bool SetInputMode(Context *ctx, uint8_t mode)
{
    return WriteSubcommandByte(ctx, kSubSetInputReportMode, mode);
}

bool SetVibrationEnabled(Context *ctx, bool on)
{
    return WriteSubcommandByte(ctx, kSubEnableVibration, on ? 1 : 0);
}

/* The three tables' acceptance. */

bool IsNintendoClassic(const char *name, uint16_t vendor_id, uint16_t product_id)
{
    if (vendor_id != USB_VENDOR_NINTENDO) {
        return false;
    }
    if (product_id == USB_PRODUCT_NINTENDO_SWITCH_JOYCON_RIGHT) {
        return name && HUX_strncmp(name, "NES Controller", 14) == 0;
    }
    return product_id == USB_PRODUCT_NINTENDO_SNES_CONTROLLER || product_id == USB_PRODUCT_NINTENDO_N64_CONTROLLER ||
           product_id == USB_PRODUCT_NINTENDO_SEGA_GENESIS_CONTROLLER;
}

bool IsJoyCons(HUX_HIDAPI_Device *device, uint16_t vendor_id, uint16_t product_id)
{
    if (vendor_id != USB_VENDOR_NINTENDO) {
        return false;
    }
    if (product_id == USB_PRODUCT_NINTENDO_SWITCH_PRO) {
        if (!device || !device->dev) {
            return false;
        }
        const int type = ReadJoyConControllerType(device);
        return type == kTypeJoyConLeft || type == kTypeJoyConRight;
    }
    return product_id == USB_PRODUCT_NINTENDO_SWITCH_JOYCON_LEFT ||
           product_id == USB_PRODUCT_NINTENDO_SWITCH_JOYCON_RIGHT ||
           product_id == USB_PRODUCT_NINTENDO_SWITCH_JOYCON_GRIP;
}

HUX_bool HIDAPI_DriverNintendoClassic_IsSupportedDevice(HUX_HIDAPI_Device *, const char *name,
                                                        HUX_GameControllerType, uint16_t vendor_id,
                                                        uint16_t product_id, uint16_t, int, int, int, int)
{
    return IsNintendoClassic(name, vendor_id, product_id);
}

HUX_bool HIDAPI_DriverJoyCons_IsSupportedDevice(HUX_HIDAPI_Device *device, const char *, HUX_GameControllerType,
                                                uint16_t vendor_id, uint16_t product_id, uint16_t, int, int, int, int)
{
    return IsJoyCons(device, vendor_id, product_id);
}

HUX_bool HIDAPI_DriverSwitch_IsSupportedDevice(HUX_HIDAPI_Device *device, const char *name,
                                               HUX_GameControllerType type, uint16_t vendor_id, uint16_t product_id,
                                               uint16_t, int, int, int, int)
{
    if (name && HUX_strcmp(name, "HORI Wireless Switch Pad") == 0) {
        return HUX_FALSE;
    }
    if (IsNintendoClassic(name, vendor_id, product_id) || IsJoyCons(device, vendor_id, product_id)) {
        return HUX_FALSE;
    }
    return type == HUX_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO;
}

/* The operations the three tables share. */

HUX_bool HIDAPI_DriverSwitch_InitDevice(HUX_HIDAPI_Device *device)
{
    Context *ctx = hidapi::CreateContext<Context>(device);
    if (!ctx) {
        return HUX_FALSE;
    }
    ctx->player_index = -1;
    ctx->write_attempts = GetMaxWriteAttempts(device);
    ctx->synchronous_write = true;
    ctx->gamecube_form_factor = IsGameCubeFormFactor(device->vendor_id, device->product_id);
    ctx->input_only = HUX_IsJoystickNintendoSwitchProInputOnly(device->vendor_id, device->product_id);

    if (!ctx->input_only) {
        if (!BReadDeviceInfo(ctx)) {
            HUX_LogDebug(HUX_LOG_CATEGORY_INPUT, "HIDAPI_DriverSwitch_InitDevice(): Couldn't read device info");
            return HUX_FALSE;
        }
        UpdateDeviceIdentity(device);
    }

    if (device->is_bluetooth) {
        if (HIDAPI_HasConnectedUSBDevice(device->serial)) {
            return HUX_TRUE; /* served over USB; announced once that goes */
        }
    } else {
        HIDAPI_DisconnectBluetoothDevice(device->serial);
    }
    return HIDAPI_JoystickConnected(device, NULL);
}

void HIDAPI_DriverSwitch_SetDevicePlayerIndex(HUX_HIDAPI_Device *device, HUX_JoystickID, int player_index)
{
    Context *ctx = Ctx(device);
    if (!ctx->joystick) {
        return;
    }
    ctx->player_index = player_index;
    UpdateSlotLED(ctx);
}

void AddSensors(HUX_Joystick *joystick, HUX_HIDAPI_Device *device, int type)
{
    if (!device->parent || type == kTypeJoyConRight) {
        HUX_PrivateJoystickAddSensor(joystick, HUX_SENSOR_GYRO, kSensorRate);
        HUX_PrivateJoystickAddSensor(joystick, HUX_SENSOR_ACCEL, kSensorRate);
    }
    if (device->parent && type == kTypeJoyConLeft) {
        HUX_PrivateJoystickAddSensor(joystick, HUX_SENSOR_GYRO_L, kSensorRate);
        HUX_PrivateJoystickAddSensor(joystick, HUX_SENSOR_ACCEL_L, kSensorRate);
    }
    if (device->parent && type == kTypeJoyConRight) {
        HUX_PrivateJoystickAddSensor(joystick, HUX_SENSOR_GYRO_R, kSensorRate);
        HUX_PrivateJoystickAddSensor(joystick, HUX_SENSOR_ACCEL_R, kSensorRate);
    }
}

/* The commanded part of the open; false with the error set. */
bool StartReports(HUX_HIDAPI_Device *device, HUX_Joystick *joystick, Context *ctx)
{
    SetNeutralRumble(&ctx->rumble_packet[2]);
    SetNeutralRumble(&ctx->rumble_packet[6]);

    if (!device->is_bluetooth && !BTrySetupUSB(ctx)) {
        HUX_SetError("Couldn't setup USB mode");
        return false;
    }
    uint8_t input_mode = device->is_bluetooth ? kInputModeSimple : kInputModeFull;
    if (device->vendor_id == USB_VENDOR_NINTENDO) {
        input_mode = kInputModeFull;
    }
    if (input_mode == kInputModeFull && !IsClassicType(ctx->controller_type)) {
        AddSensors(joystick, device, ctx->controller_type);
    }
    if (!LoadStickCalibration(ctx)) {
        HUX_SetError("Couldn't load stick calibration");
        return false;
    }
    if (!LoadIMUCalibration(ctx)) {
        HUX_SetError("Couldn't load sensor calibration");
        return false;
    }
    if (!SetVibrationEnabled(ctx, true)) {
        HUX_SetError("Couldn't enable vibration");
        return false;
    }
    if (!SetInputMode(ctx, input_mode)) {
        HUX_SetError("Couldn't set input mode");
        return false;
    }
    if (!device->is_bluetooth && !WriteProprietary(ctx, kUSBForceUSB, NULL, 0, false)) {
        HUX_SetError("Couldn't start USB reports");
        return false;
    }
    if (HasHomeLED(ctx)) {
        HUX_AddHintCallback(HomeLEDHint(ctx), HUX_HomeLEDHintChanged, ctx);
    }
    return true;
}

HUX_bool HIDAPI_DriverSwitch_OpenJoystick(HUX_HIDAPI_Device *device, HUX_Joystick *joystick)
{
    Context *ctx = Ctx(device);
    ctx->joystick = joystick;
    ctx->synchronous_write = true;

    if (!ctx->input_only && !StartReports(device, joystick, ctx)) {
        ctx->joystick = NULL;
        return HUX_FALSE;
    }
    if (AlwaysUsesLabels(ctx->controller_type)) {
        ctx->use_button_labels = true;
    } else {
        HUX_AddHintCallback(HINT_USE_BUTTON_LABELS, ButtonLabelsHintChanged, ctx);
    }

    ctx->player_index = HUX_JoystickGetPlayerIndex(joystick);
    ctx->player_lights = HUX_GetHintBoolean(HINT_SWITCH_PLAYER_LED, HUX_TRUE);
    UpdateSlotLED(ctx);
    HUX_AddHintCallback(HINT_SWITCH_PLAYER_LED, PlayerLEDHintChanged, ctx);

    joystick->nbuttons = 20;
    joystick->naxes = 6;
    joystick->epowerlevel = device->is_bluetooth ? HUX_JOYSTICK_POWER_UNKNOWN : HUX_JOYSTICK_POWER_WIRED;

    ctx->synchronous_write = false;
    const uint32_t now = HUX_GetTicks();
    ctx->last_input_tick = now;
    ctx->last_imu_reset_tick = now;
    ctx->imu_update_interval_us = kInitialIMUIntervalUs;
    ctx->vertical_mode = HUX_GetHintBoolean(HINT_VERTICAL_JOY_CONS, HUX_FALSE);
    return HUX_TRUE;
}

int HIDAPI_DriverSwitch_RumbleJoystick(HUX_HIDAPI_Device *device, HUX_Joystick *, uint16_t low, uint16_t high)
{
    Context *ctx = Ctx(device);
    if (ctx->input_only) {
        return HUX_Unsupported();
    }
    if (device->parent) {
        if (ctx->controller_type == kTypeJoyConLeft) {
            high = 0;
        } else if (ctx->controller_type == kTypeJoyConRight) {
            low = 0;
        }
    }
    if ((ctx->rumble_pending || ctx->rumble_zero_pending) && HIDAPI_DriverSwitch_SendPendingRumble(ctx) < 0) {
        return -1;
    }
    if (!RumbleSpaced(ctx)) {
        if (low || high) {
            ctx->pending_low = std::max(ctx->pending_low, low);
            ctx->pending_high = std::max(ctx->pending_high, high);
            ctx->rumble_pending = true;
            ctx->rumble_zero_pending = false;
        } else {
            ctx->rumble_zero_pending = true;
        }
        return 0;
    }
    return HIDAPI_DriverSwitch_ActuallyRumbleJoystick(ctx, low, high);
}

uint32_t HIDAPI_DriverSwitch_GetJoystickCapabilities(HUX_HIDAPI_Device *device, HUX_Joystick *)
{
    const Context *ctx = Ctx(device);
    return ctx->controller_type == kTypeProController && !ctx->input_only ? HUX_JOYCAP_RUMBLE : 0;
}

int HIDAPI_DriverSwitch_SetJoystickSensorsEnabled(HUX_HIDAPI_Device *device, HUX_Joystick *, HUX_bool enabled)
{
    Context *ctx = Ctx(device);
    SetIMUEnabled(ctx, enabled);
    ctx->report_sensors = enabled;
    ctx->imu_samples = 0;
    ctx->imu_sample_tick = HUX_GetTicks();
    return 0;
}

HUX_bool HIDAPI_DriverSwitch_UpdateDevice(HUX_HIDAPI_Device *device)
{
    Context *ctx = Ctx(device);
    const uint32_t now = HUX_GetTicks();
    HUX_Joystick *joystick = device->num_joysticks > 0 ? HUX_JoystickFromInstanceID(device->joysticks[0]) : NULL;

    int packets = 0;
    int size;
    while ((size = ReadInput(ctx)) > 0) {
        ++packets;
        ctx->last_input_tick = now;
        if (!joystick) {
            continue;
        }
        /* A copy: the motion handler's exchange reads into read_buffer. */
        uint8_t r[kReadBufferSize];
        HUX_memcpy(r, ctx->read_buffer, sizeof(r));
        if (ctx->input_only) {
            if (size >= kInputOnlyStateSize) {
                HandleInputOnlyControllerState(joystick, ctx, r);
            }
        } else if (r[0] == kReportFullState && size > kFullStateSize) {
            HandleFullControllerState(joystick, ctx, r + 1);
        } else if (r[0] == kReportSimpleState && size > kSimpleStateSize) {
            HandleSimpleControllerState(joystick, ctx, r + 1);
        }
    }

    if (joystick) {
        if (packets == 0) {
            if (!ctx->input_only && !device->is_bluetooth &&
                device->product_id != USB_PRODUCT_NINTENDO_SWITCH_JOYCON_GRIP) {
                if (HUX_TICKS_PASSED(now, ctx->last_input_tick + kUSBKeepAliveMs)) {
                    WriteProprietary(ctx, kUSBForceUSB, NULL, 0, false);
                }
            } else if (device->is_bluetooth && HUX_TICKS_PASSED(now, ctx->last_input_tick + kBluetoothSilenceMs)) {
                size = -1;
            }
        }
        if (ctx->rumble_pending || ctx->rumble_zero_pending) {
            HIDAPI_DriverSwitch_SendPendingRumble(ctx);
        } else if (ctx->rumble_active && HUX_TICKS_PASSED(now, ctx->rumble_sent_tick + kRumbleRefreshMs)) {
            WriteRumble(ctx);
        }
    }

    if (device->num_joysticks == 0 && device->is_bluetooth && packets > 0 &&
        !HIDAPI_HasConnectedUSBDevice(device->serial)) {
        HIDAPI_JoystickConnected(device, NULL);
    }
    if (size < 0 && device->num_joysticks > 0) {
        HIDAPI_JoystickDisconnected(device, device->joysticks[0]);
    }
    return size >= 0;
}

void HIDAPI_DriverSwitch_CloseJoystick(HUX_HIDAPI_Device *device, HUX_Joystick *)
{
    Context *ctx = Ctx(device);
    if (!ctx->input_only) {
        /* A pad that goes is closed inside its update. */
        hidapi::ExchangeOutsideUpdate(device, [ctx] { SetInputMode(ctx, kInputModeSimple); });
    }
    HUX_DelHintCallback(HINT_USE_BUTTON_LABELS, ButtonLabelsHintChanged, ctx);
    HUX_DelHintCallback(HomeLEDHint(ctx), HUX_HomeLEDHintChanged, ctx);
    HUX_DelHintCallback(HINT_SWITCH_PLAYER_LED, PlayerLEDHintChanged, ctx);
    ctx->joystick = NULL;
}

template <const char *Hint, decltype(HUX_HIDAPI_DeviceDriver::IsSupportedDevice) IsSupported>
constexpr HUX_HIDAPI_DeviceDriver SwitchTable()
{
    return {
        Hint,
        HUX_TRUE,
        hidapi::RegisterHints<Hint>,
        hidapi::UnregisterHints<Hint>,
        hidapi::IsEnabled<Hint, true>,
        IsSupported,
        HIDAPI_DriverSwitch_InitDevice,
        hidapi::GetDevicePlayerIndex,
        HIDAPI_DriverSwitch_SetDevicePlayerIndex,
        HIDAPI_DriverSwitch_UpdateDevice,
        HIDAPI_DriverSwitch_OpenJoystick,
        HIDAPI_DriverSwitch_RumbleJoystick,
        hidapi::UnsupportedRumble,
        HIDAPI_DriverSwitch_GetJoystickCapabilities,
        hidapi::UnsupportedLED,
        hidapi::UnsupportedEffect,
        HIDAPI_DriverSwitch_SetJoystickSensorsEnabled,
        HIDAPI_DriverSwitch_CloseJoystick,
        hidapi::FreeDevice,
    };
}

}  // namespace

bool SetIMUEnabled(Context *ctx, bool enabled)
{
    return WriteSubcommandByte(ctx, kSubEnableIMU, enabled ? 1 : 0);
}

}  // namespace hidapi_switch

using namespace hidapi_switch;

HUX_HIDAPI_DeviceDriver HUX_HIDAPI_DriverNintendoClassic =
    SwitchTable<HINT_NINTENDO_CLASSIC, HIDAPI_DriverNintendoClassic_IsSupportedDevice>();
HUX_HIDAPI_DeviceDriver HUX_HIDAPI_DriverJoyCons =
    SwitchTable<HINT_JOY_CONS, HIDAPI_DriverJoyCons_IsSupportedDevice>();
HUX_HIDAPI_DeviceDriver HUX_HIDAPI_DriverSwitch = SwitchTable<HINT_SWITCH, HIDAPI_DriverSwitch_IsSupportedDevice>();
