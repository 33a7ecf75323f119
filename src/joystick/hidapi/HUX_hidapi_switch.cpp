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

constexpr char HINT_NINTENDO_CLASSIC[] = "HUX_JOYSTICK_HIDAPI_NINTENDO_CLASSIC";
constexpr char HINT_JOY_CONS[] = "HUX_JOYSTICK_HIDAPI_JOY_CONS";
constexpr char HINT_SWITCH[] = "HUX_JOYSTICK_HIDAPI_SWITCH";
constexpr char HINT_JOYCON_HOME_LED[] = "HUX_JOYSTICK_HIDAPI_JOYCON_HOME_LED";
constexpr char HINT_SWITCH_HOME_LED[] = "HUX_JOYSTICK_HIDAPI_SWITCH_HOME_LED";
constexpr char HINT_SWITCH_PLAYER_LED[] = "HUX_JOYSTICK_HIDAPI_SWITCH_PLAYER_LED";
constexpr char HINT_VERTICAL_JOY_CONS[] = "HUX_JOYSTICK_HIDAPI_VERTICAL_JOY_CONS";
using hidapi::Ctx;
using hidapi::HINT_USE_BUTTON_LABELS;

/* Output report ids. */
constexpr uint8_t OUTPUT_SUBCOMMAND = 0x01;
constexpr uint8_t OUTPUT_RUMBLE = 0x10;
constexpr uint8_t OUTPUT_USB_COMMAND = 0x80;

/* Every report leaves padded to one of these. */
constexpr int BLUETOOTH_REPORT_SIZE = 49;
constexpr int USB_REPORT_SIZE = 64;

/* USB commands. */
constexpr uint8_t USB_STATUS = 0x01;
constexpr uint8_t USB_HANDSHAKE = 0x02;
constexpr uint8_t USB_HIGH_SPEED = 0x03;
constexpr uint8_t USB_FORCE_USB = 0x04;

/* Subcommands. */
constexpr uint8_t SUB_REQUEST_DEVICE_INFO = 0x02;
constexpr uint8_t SUB_SET_INPUT_REPORT_MODE = 0x03;
constexpr uint8_t SUB_SPI_FLASH_READ = 0x10;
constexpr uint8_t SUB_SET_PLAYER_LIGHTS = 0x30;
constexpr uint8_t SUB_SET_HOME_LIGHT = 0x38;
constexpr uint8_t SUB_ENABLE_IMU = 0x40;
constexpr uint8_t SUB_ENABLE_VIBRATION = 0x48;

/* Report 0x01: id, counter, 8 rumble bytes, subcommand, payload. */
struct SubcommandReport {
    uint8_t id;
    uint8_t counter;
    uint8_t rumble[8];
    uint8_t subcommand;
    uint8_t payload[38];
};
// 1 + 1 + 8 + 1 + 38 = 49. WritePacket refuses a larger report and copies the struct byte for
// byte, so a field added here must take its room from payload.
static_assert(sizeof(SubcommandReport) == BLUETOOTH_REPORT_SIZE, "subcommand report");

/* Report 0x80: id, command, payload. */
struct USBCommandReport {
    uint8_t id;
    uint8_t command;
    uint8_t payload[47];
};
static_assert(sizeof(USBCommandReport) == BLUETOOTH_REPORT_SIZE, "USB command report");

/* Report 0x21 and 0x81 offsets. */
constexpr int REPLY_ACK = 13;
constexpr int REPLY_SUBCOMMAND = 14;
constexpr int REPLY_FLASH_DATA = 20;
constexpr int REPLY_INFO_TYPE = 17;
constexpr int REPLY_INFO_MAC = 19;
constexpr int USB_REPLY_COMMAND = 1;
constexpr int USB_REPLY_TYPE = 3;
// The address arrives backwards over USB: it is read from byte 9 down to byte 4, while the
// subcommand reply holds it in forward order from byte 19.
constexpr int USB_REPLY_MAC_LAST = 9;

constexpr uint32_t REPLY_WINDOW_MS = 100;
constexpr uint32_t PROBE_PAUSE_MS = 100;
constexpr int WRITE_ATTEMPTS = 5;
constexpr int GRIP_WRITE_ATTEMPTS = 20;
constexpr uint32_t RUMBLE_SPACING_MS = 30;
// Longer than RUMBLE_SPACING_MS, so a refresh counted from the last rumble write cannot break the
// spacing between rumble packets.
constexpr uint32_t RUMBLE_REFRESH_MS = 50;
constexpr uint32_t USB_KEEP_ALIVE_MS = 100;
constexpr uint32_t BLUETOOTH_SILENCE_MS = 3000;
constexpr uint32_t INITIAL_IMU_INTERVAL_US = 5000;
constexpr float SENSOR_RATE = 200.0f;

/* Flash areas. */
constexpr uint32_t FLASH_FACTORY_STICK = 0x603D;
constexpr uint8_t FLASH_FACTORY_STICK_SIZE = 18;
constexpr uint32_t FLASH_FACTORY_IMU = 0x6020;
constexpr uint8_t FLASH_FACTORY_IMU_SIZE = 24;
constexpr uint32_t FLASH_USER_IMU = 0x8026;
constexpr uint8_t FLASH_USER_IMU_SIZE = 20;
// The user calibration counts only if its area begins with these two bytes; otherwise the factory
// values stay in use.
constexpr uint8_t USER_IMU_MARKER[2] = {0xB2, 0xA1};

constexpr float GRAVITY = 9.80665f;
constexpr float PI = 3.1415927f;
constexpr float DEFAULT_ACCEL_SCALE = GRAVITY / 4096.0f;
constexpr float DEFAULT_GYRO_SCALE = (PI / 180.0f) / 14.2842f;

/* Input modes. */
constexpr uint8_t INPUT_MODE_FULL = REPORT_FULL_STATE;
constexpr uint8_t INPUT_MODE_SIMPLE = REPORT_SIMPLE_STATE;

// Strength steps searched by AmplitudeIndex. The table must stay ascending for the binary search
// and must end in 65535, so that any 16-bit strength finds an entry and the index stays within 0
// to 100.
constexpr uint16_t RUMBLE_AMPLITUDES[101] = {
    0,     514,   775,   921,   1096,  1303,  1550,  1843,  2192,  2606,  3100,  3686,  4383,  5213,  6199,
    7372,  7698,  8039,  8395,  8767,  9155,  9560,  9984,  10426, 10887, 11369, 11873, 12398, 12947, 13520,
    14119, 14744, 15067, 15397, 15734, 16079, 16431, 16790, 17158, 17534, 17918, 18310, 18711, 19121, 19540,
    19967, 20405, 20851, 21308, 21775, 22251, 22739, 23236, 23745, 24265, 24797, 25340, 25894, 26462, 27041,
    27633, 28238, 28856, 29488, 30134, 30794, 31468, 32157, 32861, 33581, 34316, 35068, 35836, 36620, 37422,
    38242, 39079, 39935, 40809, 41703, 42616, 43549, 44503, 45477, 46473, 47491, 48531, 49593, 50679, 51789,
    52923, 54082, 55266, 56476, 57713, 58977, 60268, 61588, 62936, 64315, 65535,
};
constexpr uint16_t RUMBLE_HIGH_FREQUENCY = 0x74;
constexpr uint8_t RUMBLE_LOW_FREQUENCY = 0x3D;
constexpr uint8_t NEUTRAL_RUMBLE[4] = {0x00, 0x01, 0x40, 0x40};

/* vendor << 16 | product of the GameCube-shaped pads. */
constexpr uint32_t GAMECUBE_FORM_FACTOR[] = {0x0E6F0185, 0x20D6A711};

/* Writing and reading. */

bool WritePacket(Context *ctx, const void *data, int size)
{
    if (size > BLUETOOTH_REPORT_SIZE) {
        return false;
    }
    uint8_t packet[USB_REPORT_SIZE] = {};
    HUX_memcpy(packet, data, (size_t)size);
    const int padded = ctx->device->is_bluetooth ? BLUETOOTH_REPORT_SIZE : USB_REPORT_SIZE;
    return hidapi::WriteOutput(ctx->device, packet, padded, ctx->synchronous_write);
}

int ReadInput(Context *ctx)
{
    return hidapi::ReadQueuedInput(ctx->device, ctx->read_buffer, READ_BUFFER_SIZE);
}

// Waits for the answer to subcommand id. A match needs the reply report, the same subcommand
// number and the top bit of the acknowledge byte; a refusal lacks that bit and is passed over like
// any other report. The reply stays in read_buffer for the caller, until the next read overwrites
// it.
bool ReadSubcommandReply(Context *ctx, uint8_t id)
{
    const uint8_t *r = ctx->read_buffer;
    return hidapi::AwaitReport(
               REPLY_WINDOW_MS, [&] { return ReadInput(ctx); },
               [&](int) {
                   return r[0] == REPORT_SUBCOMMAND_REPLY && r[REPLY_SUBCOMMAND] == id && (r[REPLY_ACK] & 0x80);
               }) == hidapi::Awaited::Found;
}

bool ReadProprietaryReply(Context *ctx, uint8_t command)
{
    const uint8_t *r = ctx->read_buffer;
    return hidapi::AwaitReport(
               REPLY_WINDOW_MS, [&] { return ReadInput(ctx); },
               [&](int) { return r[0] == REPORT_USB_REPLY && r[USB_REPLY_COMMAND] == command; }) ==
        hidapi::Awaited::Found;
}

// Builds a subcommand report in out. The current rumble bytes travel in each one, so a subcommand
// sent during rumble repeats the present effect instead of changing it. A payload longer than the
// field is cut to 38 bytes.
void ConstructSubcommand(Context *ctx, uint8_t id, const uint8_t *payload, int length, SubcommandReport *out)
{
    HUX_zerop(out);
    out->id = OUTPUT_SUBCOMMAND;
    out->counter = ctx->packet_counter;
    // The counter runs from 0 to 15 and then starts over. WriteRumble advances the same counter,
    // so both kinds of report share one sequence.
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
    // The pointer leads into read_buffer and holds good until the next read; it is null if no
    // attempt was answered.
    if (reply) {
        *reply = found ? &ctx->read_buffer[1] : nullptr;
    }
    return found;
}

// Sends a USB command, up to write_attempts times. With wait_for_reply an attempt counts once the
// matching reply came, which is then in read_buffer; without it, one successful write is enough. A
// payload that is missing or over 47 bytes fails at once.
bool WriteProprietary(Context *ctx, uint8_t command, const uint8_t *payload, int length, bool wait_for_reply)
{
    for (int attempt = 0; attempt < ctx->write_attempts; ++attempt) {
        if ((length > 0 && !payload) || length > (int)sizeof(USBCommandReport::payload)) {
            return false;
        }
        USBCommandReport report = {};
        report.id = OUTPUT_USB_COMMAND;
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
    return WriteSubcommand(ctx, id, &value, 1, nullptr);
}

/* Identification. */

int GetMaxWriteAttempts(HUX_HIDAPI_Device *device)
{
    return device->vendor_id == USB_VENDOR_NINTENDO && device->product_id == USB_PRODUCT_NINTENDO_SWITCH_JOYCON_GRIP
        ? GRIP_WRITE_ATTEMPTS
        : WRITE_ATTEMPTS;
}

bool IsGameCubeFormFactor(uint16_t vendor_id, uint16_t product_id)
{
    // Vendor in the upper half, product in the lower: 0x0E6F and 0x0185 give 0x0E6F0185, the first
    // entry of the table.
    const uint32_t id = (uint32_t)vendor_id << 16 | product_id;
    return std::find(std::begin(GAMECUBE_FORM_FACTOR), std::end(GAMECUBE_FORM_FACTOR), id) !=
        std::end(GAMECUBE_FORM_FACTOR);
}

// Corrects the type the device reported with what its ids tell. An N64 pad that answers as a Pro
// Controller is told apart by product id, and a grip that answers with no known type is split by
// USB interface: 1 is the left Joy-Con, any other the right.
int CalculateControllerType(Context *ctx, int type)
{
    const HUX_HIDAPI_Device *device = ctx->device;
    if (type == TYPE_PRO_CONTROLLER && device->product_id == USB_PRODUCT_NINTENDO_N64_CONTROLLER) {
        return TYPE_N64;
    }
    if (type == TYPE_UNKNOWN && device->product_id == USB_PRODUCT_NINTENDO_SWITCH_JOYCON_GRIP) {
        return device->interface_number == 1 ? TYPE_JOY_CON_LEFT : TYPE_JOY_CON_RIGHT;
    }
    return type;
}

// Finds out type, address and connection kind in one go: whichever query is answered decides
// is_bluetooth. USB is tried first, then the subcommand with the flag set so that packets get the
// Bluetooth size. If neither is answered the flag ends as false and the caller gives up on the
// device.
bool ReadDeviceInfo(Context *ctx)
{
    HUX_HIDAPI_Device *device = ctx->device;
    device->is_bluetooth = HUX_FALSE;
    if (WriteProprietary(ctx, USB_STATUS, nullptr, 0, true)) {
        const uint8_t *r = ctx->read_buffer;
        ctx->controller_type = CalculateControllerType(ctx, r[USB_REPLY_TYPE]);
        for (int i = 0; i < 6; ++i) {
            // Byte 9 goes to mac[0] and byte 4 to mac[5]. Turned round like this, the address
            // matches the one read over Bluetooth, and so does the serial made from it, by which
            // InitDevice recognises one pad on two connections.
            ctx->mac[i] = r[USB_REPLY_MAC_LAST - i];
        }
        return true;
    }
    device->is_bluetooth = HUX_TRUE;
    if (WriteSubcommand(ctx, SUB_REQUEST_DEVICE_INFO, nullptr, 0, nullptr)) {
        const uint8_t *r = ctx->read_buffer;
        ctx->controller_type = CalculateControllerType(ctx, r[REPLY_INFO_TYPE]);
        HUX_memcpy(ctx->mac, &r[REPLY_INFO_MAC], sizeof(ctx->mac));
        return true;
    }
    device->is_bluetooth = HUX_FALSE;
    return false;
}

/* Asked during matching; the device keeps its connection kind. */
int ReadJoyConControllerType(HUX_HIDAPI_Device *device)
{
    // No driver context exists yet while devices are matched, so a zeroed temporary one carries
    // the buffers and counters that the write helpers need. It is freed on return.
    const hux::HeapPtr<Context> probe(static_cast<Context *>(HUX_calloc(1, sizeof(Context))));
    if (!probe) {
        return TYPE_UNKNOWN;
    }
    Context *ctx = probe.get();
    ctx->device = device;
    ctx->synchronous_write = true;
    ctx->write_attempts = GetMaxWriteAttempts(device);

    const HUX_bool was_bluetooth = device->is_bluetooth;
    int type = TYPE_UNKNOWN;
    if (WriteProprietary(ctx, USB_STATUS, nullptr, 0, true)) {
        type = CalculateControllerType(ctx, ctx->read_buffer[USB_REPLY_TYPE]);
    } else {
        device->is_bluetooth = HUX_TRUE;
        if (WriteSubcommand(ctx, SUB_REQUEST_DEVICE_INFO, nullptr, 0, nullptr)) {
            type = CalculateControllerType(ctx, ctx->read_buffer[REPLY_INFO_TYPE]);
        }
    }
    // Put back on success as well as on failure: the flag was changed just to try the other packet
    // size, and the device may end up with another driver.
    device->is_bluetooth = was_bluetooth;
    if (type == TYPE_UNKNOWN) {
        HUX_Delay(PROBE_PAUSE_MS);
    }
    return type;
}

// What a reported controller type says about a device. UpdateDeviceIdentity applies the matching
// row; a type without a row keeps the name, product and controller type the device already had.
struct Identity {
    int type;
    const char *name;
    uint16_t product; /* 0: unchanged */
    HUX_GameControllerType controller_type;
};

constexpr Identity IDENTITIES[] = {
    {TYPE_JOY_CON_LEFT, "Nintendo Switch Joy-Con (L)", USB_PRODUCT_NINTENDO_SWITCH_JOYCON_LEFT,
     HUX_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_LEFT},
    {TYPE_JOY_CON_RIGHT, "Nintendo Switch Joy-Con (R)", USB_PRODUCT_NINTENDO_SWITCH_JOYCON_RIGHT,
     HUX_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_RIGHT},
    {TYPE_PRO_CONTROLLER, "Nintendo Switch Pro Controller", USB_PRODUCT_NINTENDO_SWITCH_PRO,
     HUX_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO},
    {TYPE_NES_LEFT, "Nintendo NES Controller (L)", 0, HUX_CONTROLLER_TYPE_UNKNOWN},
    {TYPE_NES_RIGHT, "Nintendo NES Controller (R)", 0, HUX_CONTROLLER_TYPE_UNKNOWN},
    {TYPE_SNES, "Nintendo SNES Controller", USB_PRODUCT_NINTENDO_SNES_CONTROLLER, HUX_CONTROLLER_TYPE_UNKNOWN},
    {TYPE_N64, "Nintendo N64 Controller", USB_PRODUCT_NINTENDO_N64_CONTROLLER, HUX_CONTROLLER_TYPE_UNKNOWN},
    {TYPE_SEGA_GENESIS, "Nintendo SEGA Genesis Controller", USB_PRODUCT_NINTENDO_SEGA_GENESIS_CONTROLLER,
     HUX_CONTROLLER_TYPE_UNKNOWN},
};

// Gives the device the name, product and type that belong to what the controller reported, then
// its serial. It needs controller_type and mac, so ReadDeviceInfo must have succeeded before.
void UpdateDeviceIdentity(HUX_HIDAPI_Device *device)
{
    Context *ctx = Ctx<Context>(device);
    for (const Identity &identity : IDENTITIES) {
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

    // Six pairs of hex digits and five dashes make 17 characters, plus the terminating zero.
    char serial[18];
    HUX_snprintf(serial, sizeof(serial), "%.2x-%.2x-%.2x-%.2x-%.2x-%.2x", ctx->mac[0], ctx->mac[1], ctx->mac[2],
                 ctx->mac[3], ctx->mac[4], ctx->mac[5]);
    HIDAPI_SetDeviceSerial(device, serial);
}

// The USB start sequence. Its success rests on the first handshake being answered and on the last
// command being written; the speed change and the second handshake may go unanswered without
// ending the open. The last command is sent without waiting for a reply.
bool TrySetupUSB(Context *ctx)
{
    if (!WriteProprietary(ctx, USB_HANDSHAKE, nullptr, 0, true)) {
        return false;
    }
    WriteProprietary(ctx, USB_HIGH_SPEED, nullptr, 0, true);
    WriteProprietary(ctx, USB_HANDSHAKE, nullptr, 0, true);
    return WriteProprietary(ctx, USB_FORCE_USB, nullptr, 0, false);
}

/* Calibration from flash. */

bool ReadFlash(Context *ctx, uint32_t address, uint8_t length, const uint8_t **data)
{
    const uint8_t payload[5] = {(uint8_t)address, (uint8_t)(address >> 8), (uint8_t)(address >> 16),
                                (uint8_t)(address >> 24), length};
    if (!WriteSubcommand(ctx, SUB_SPI_FLASH_READ, payload, sizeof(payload), nullptr)) {
        return false;
    }
    *data = &ctx->read_buffer[REPLY_FLASH_DATA];
    return true;
}

/* The six 12-bit values of one 9-byte stick half. */
void Unpack12(const uint8_t *b, int q[6])
{
    for (int i = 0; i < 3; ++i) {
        // Two values share three bytes, the middle one split between them. The bytes 21 43 65 give
        // 0x321 (low nibble of 43, then 21) and 0x654 (65, then the high nibble of 43).
        q[2 * i] = (b[3 * i + 1] & 0x0F) << 8 | b[3 * i];
        q[2 * i + 1] = b[3 * i + 2] << 4 | b[3 * i + 1] >> 4;
    }
}

// Reads the factory calibration of both sticks and derives the ranges used to scale them. Without
// it the open fails. In each half the even values belong to axis 0 and the odd ones to axis 1.
bool LoadStickCalibration(Context *ctx)
{
    const uint8_t *data;
    if (!ReadFlash(ctx, FLASH_FACTORY_STICK, FLASH_FACTORY_STICK_SIZE, &data)) {
        return false;
    }
    int q[6];
    StickCalibration(&cal)[2][2] = ctx->stick_calibration;
    Unpack12(data, q);
    // The two halves store their three pairs in different orders: the left one's first pair goes
    // to the last field, the right one's first pair goes to the first. Here both are brought into
    // the same field order.
    cal[0][0] = {(int16_t)q[2], (int16_t)q[4], (int16_t)q[0]};
    cal[0][1] = {(int16_t)q[3], (int16_t)q[5], (int16_t)q[1]};
    Unpack12(data + 9, q);
    cal[1][0] = {(int16_t)q[0], (int16_t)q[2], (int16_t)q[4]};
    cal[1][1] = {(int16_t)q[1], (int16_t)q[3], (int16_t)q[5]};

    for (int stick = 0; stick < 2; ++stick) {
        for (int axis = 0; axis < 2; ++axis) {
            StickCalibration &c = cal[stick][axis];
            // 0xFFF, all twelve bits set, stands for a missing value. The centre must be settled
            // first, as the other two defaults are taken from it: with centre 0x800 (2048) they
            // become 1433.
            if (c.centre == 0xFFF) {
                c.centre = 0x800;
            }
            if (c.above == 0xFFF) {
                c.above = (int16_t)(0.7f * c.centre);
            }
            if (c.below == 0xFFF) {
                c.below = (int16_t)(0.7f * c.centre);
            }
            // The range is 70% of the calibrated travel, so a stick reaches full deflection before
            // its mechanical end. A travel of 1433 on both sides gives -1003 to 1003, relative to
            // the centre.
            ctx->stick_extents[stick][axis] = {(int16_t) - (int)(0.7f * c.below), (int16_t)(0.7f * c.above)};
            ctx->simple_stick_extents[stick][axis] = {-16384, 16383};
        }
    }
    return true;
}

int16_t S16(const uint8_t *p)
{
    // Low byte first; the cast brings back the sign, so FF FF is -1.
    return (int16_t)(p[0] | p[1] << 8);
}

/* A raw value whose scale would divide by zero keeps the default. */
float AccelScale(int16_t raw)
{
    // A raw value of 0 gives 4 / 16384 of gravity per count, the same as the default of 1 / 4096.
    return raw == 16384 ? DEFAULT_ACCEL_SCALE : (4.0f / (16384.0f - (float)raw)) * GRAVITY;
}
float GyroScale(int16_t raw)
{
    // Degrees per second per count, turned into radians. A raw value of 0 gives 936 / 13371, about
    // 0.07 degrees, close to the default of 1 / 14.2842.
    return raw == 13371 ? DEFAULT_GYRO_SCALE : ((936.0f / (13371.0f - (float)raw)) * PI) / 180.0f;
}

// Sets the six sensor scales, accelerometer first and gyroscope from index 3. Factory values are
// the base, and user values replace them as a whole if present. When the factory area can't be
// read, the defaults are set and false is returned, which StartReports treats as a failed open.
bool LoadIMUCalibration(Context *ctx)
{
    const uint8_t *data;
    if (!ReadFlash(ctx, FLASH_FACTORY_IMU, FLASH_FACTORY_IMU_SIZE, &data)) {
        for (int i = 0; i < 3; ++i) {
            ctx->imu_scale[i] = DEFAULT_ACCEL_SCALE;
            ctx->imu_scale[3 + i] = DEFAULT_GYRO_SCALE;
        }
        return false;
    }
    int16_t raw[6];
    for (int i = 0; i < 3; ++i) {
        // Copied out before the user area is read, because that read reuses the buffer data points
        // into. If it fails or lacks the marker, these values remain.
        raw[i] = S16(data + 2 * i);
        raw[3 + i] = S16(data + 12 + 2 * i);
    }
    if (ReadFlash(ctx, FLASH_USER_IMU, FLASH_USER_IMU_SIZE, &data) && data[0] == USER_IMU_MARKER[0] &&
        data[1] == USER_IMU_MARKER[1]) {
        for (int i = 0; i < 3; ++i) {
            // The same layout as the factory area, moved up by the two marker bytes. The last
            // value ends at byte 19, which is why 20 bytes are read.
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
    return (int)(std::lower_bound(std::begin(RUMBLE_AMPLITUDES), std::end(RUMBLE_AMPLITUDES), strength) -
                 std::begin(RUMBLE_AMPLITUDES));
}

uint8_t EncodeRumbleHighAmplitude(uint16_t strength)
{
    // From 0 to 200 and always even. The free lowest bit is where EncodeRumble puts the ninth bit
    // of the high frequency.
    return (uint8_t)(2 * AmplitudeIndex(strength));
}

uint16_t EncodeRumbleLowAmplitude(uint16_t strength)
{
    const int i = AmplitudeIndex(strength);
    // Two steps share one low byte and the top bit tells them apart: index 1 gives 0x8040, index 2
    // gives 0x0041, index 3 gives 0x8041, up to 0x0072 for index 100.
    return i % 2 == 0 ? (uint16_t)(0x40 + i / 2) : (uint16_t)(0x8000 | (0x40 + (i - 1) / 2));
}

void SetNeutralRumble(uint8_t *motor)
{
    HUX_memcpy(motor, NEUTRAL_RUMBLE, sizeof(NEUTRAL_RUMBLE));
}

// Packs two frequencies and two amplitudes into the four bytes of one motor. The high amplitude
// shares its byte with bit 8 of the high frequency, and the low frequency shares its byte with the
// top bit of the low amplitude. With low frequency 0x3D and low amplitude 0x8040 the last two
// bytes are BD 40.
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

// Sends the rumble bytes as they stand in rumble_packet with a new counter, so it serves for a new
// effect as well as for repeating the present one. The time is noted before the write, so a failed
// write also counts for spacing and refresh.
bool WriteRumble(Context *ctx)
{
    ctx->rumble_packet[0] = OUTPUT_RUMBLE;
    ctx->rumble_packet[1] = ctx->packet_counter;
    ctx->packet_counter = (uint8_t)((ctx->packet_counter + 1) & 0x0F);
    ctx->rumble_sent_tick = HUX_GetTicks();
    return WritePacket(ctx, ctx->rumble_packet, sizeof(ctx->rumble_packet));
}

int RumbleNow(Context *ctx, uint16_t low, uint16_t high)
{
    uint8_t *left = &ctx->rumble_packet[2];
    uint8_t *right = &ctx->rumble_packet[6];
    if (low || high) {
        const uint8_t high_code = EncodeRumbleHighAmplitude(high);
        const uint16_t low_code = EncodeRumbleLowAmplitude(low);
        EncodeRumble(left, RUMBLE_HIGH_FREQUENCY, high_code, RUMBLE_LOW_FREQUENCY, low_code);
        EncodeRumble(right, RUMBLE_HIGH_FREQUENCY, high_code, RUMBLE_LOW_FREQUENCY, low_code);
    } else {
        SetNeutralRumble(left);
        SetNeutralRumble(right);
    }
    // Set before the write: if a non-zero effect can't be sent now, the refresh in UpdateDevice
    // sends the stored packet again later.
    ctx->rumble_active = low || high;
    if (!WriteRumble(ctx)) {
        return HUX_SetError("Couldn't send rumble packet");
    }
    return 0;
}

bool RumbleSpaced(const Context *ctx)
{
    return HUX_TICKS_PASSED(HUX_GetTicks(), ctx->rumble_sent_tick + RUMBLE_SPACING_MS);
}

// Sends what RumbleJoystick had to put off, once the spacing allows it. A waiting strength goes
// before a waiting stop, and one call sends at most one of them, so a short pulse is still felt
// and the stop follows after another spacing.
int SendPendingRumble(Context *ctx)
{
    if (!RumbleSpaced(ctx)) {
        return 0;
    }
    if (ctx->rumble_pending) {
        const uint16_t low = ctx->pending_low, high = ctx->pending_high;
        ctx->rumble_pending = false;
        ctx->pending_low = ctx->pending_high = 0;
        return RumbleNow(ctx, low, high);
    }
    if (ctx->rumble_zero_pending) {
        ctx->rumble_zero_pending = false;
        return RumbleNow(ctx, 0, 0);
    }
    return 0;
}

/* Lights and modes. */

void UpdateSlotLED(Context *ctx)
{
    if (ctx->input_only) {
        return;
    }
    // One bit per light, and the player index wraps at four: index 0 lights bit 0, index 5 lights
    // bit 1. With no player (-1) or with the lights turned off by the hint, 0 is sent to switch
    // them off.
    const uint8_t lights = ctx->player_lights && ctx->player_index >= 0 ? (uint8_t)(1 << (ctx->player_index & 3)) : 0;
    WriteSubcommandByte(ctx, SUB_SET_PLAYER_LIGHTS, lights);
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
    // Depends on the order of the type values: a Nintendo type numbered above TYPE_PRO_CONTROLLER
    // is taken to have no home light.
    return !(vendor == USB_VENDOR_NINTENDO && ctx->controller_type > TYPE_PRO_CONTROLLER);
}

bool AlwaysUsesLabels(int type)
{
    return type == TYPE_NES_LEFT || type == TYPE_NES_RIGHT || type == TYPE_N64 || type == TYPE_SEGA_GENESIS;
}

/* Brightness 0 to 255; the light has 16 steps. */
void SetHomeLED(Context *ctx, int brightness)
{
    int intensity = 0;
    if (brightness > 64) {
        // A curve above 64, a straight line below, and they meet: 64 gives 69 / 10 = 6 and 65
        // gives 5.99, rounded up to 6. At 100 the curve reaches 15, and the limit below holds
        // larger values there.
        intensity = (uint8_t)HUX_ceilf(15.0f * HUX_powf((float)brightness / 100.0f, 2.13f));
    } else if (brightness > 0) {
        intensity = (brightness + 5) / 10;
    }
    intensity = std::min(intensity, 15);
    // The step goes into the upper four bits, so full brightness is 0xF0.
    const uint8_t payload[4] = {0x01, (uint8_t)(intensity << 4), (uint8_t)(intensity << 4), 0x00};
    WriteSubcommand(ctx, SUB_SET_HOME_LIGHT, payload, sizeof(payload), nullptr);
}

const char *HomeLEDHint(const Context *ctx)
{
    return ctx->controller_type == TYPE_JOY_CON_LEFT || ctx->controller_type == TYPE_JOY_CON_RIGHT
        ? HINT_JOYCON_HOME_LED
        : HINT_SWITCH_HOME_LED;
}

void HomeLEDHintChanged(void *userdata, const char *, const char *, const char *hint)
{
    // An unset or empty hint leaves the light as it is.
    if (!hint || !*hint) {
        return;
    }
    // SetHomeLED sends a subcommand and waits for its reply, so it uses the packet counter and
    // read buffer that the joystick update uses too; the lock keeps the two apart.
    const hux::JoystickLock lock;
    SetHomeLED((Context *)userdata, hidapi::HintBrightness(hint, 100.0, 100));
}

constexpr auto PlayerLEDHintChanged = hidapi::PlayerLightsHintChanged<Context, UpdateSlotLED>;

constexpr auto LabelsHintChanged = hidapi::ButtonLabelsHintChanged<Context>;

bool SetInputMode(Context *ctx, uint8_t mode)
{
    return WriteSubcommandByte(ctx, SUB_SET_INPUT_REPORT_MODE, mode);
}

bool SetVibrationEnabled(Context *ctx, bool on)
{
    return WriteSubcommandByte(ctx, SUB_ENABLE_VIBRATION, on ? 1 : 0);
}

/* The three tables' acceptance. */

bool IsNintendoClassic(const char *name, uint16_t vendor_id, uint16_t product_id)
{
    if (vendor_id != USB_VENDOR_NINTENDO) {
        return false;
    }
    if (product_id == USB_PRODUCT_NINTENDO_SWITCH_JOYCON_RIGHT) {
        // This product id is also that of the right Joy-Con, so the name decides. 14 characters
        // are compared, the length of the text, so a name with something after it, such as "NES
        // Controller (R)", matches too.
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
    // A Joy-Con can turn up under the Pro Controller's product id, so the device itself is asked.
    // That needs an open handle; without one the answer is no. The question may block for several
    // reply windows.
    if (product_id == USB_PRODUCT_NINTENDO_SWITCH_PRO) {
        if (!device || !device->dev) {
            return false;
        }
        const int type = ReadJoyConControllerType(device);
        return type == TYPE_JOY_CON_LEFT || type == TYPE_JOY_CON_RIGHT;
    }
    return product_id == USB_PRODUCT_NINTENDO_SWITCH_JOYCON_LEFT ||
        product_id == USB_PRODUCT_NINTENDO_SWITCH_JOYCON_RIGHT || product_id == USB_PRODUCT_NINTENDO_SWITCH_JOYCON_GRIP;
}

HUX_bool IsSupportedClassic(HUX_HIDAPI_Device *, const char *name, HUX_GameControllerType, uint16_t vendor_id,
                            uint16_t product_id, uint16_t, int, int, int, int)
{
    return IsNintendoClassic(name, vendor_id, product_id);
}

HUX_bool IsSupportedJoyCons(HUX_HIDAPI_Device *device, const char *, HUX_GameControllerType, uint16_t vendor_id,
                            uint16_t product_id, uint16_t, int, int, int, int)
{
    return IsJoyCons(device, vendor_id, product_id);
}

HUX_bool IsSupportedSwitch(HUX_HIDAPI_Device *device, const char *name, HUX_GameControllerType type, uint16_t vendor_id,
                           uint16_t product_id, uint16_t, int, int, int, int)
{
    if (name && HUX_strcmp(name, "HORI Wireless Switch Pad") == 0) {
        return HUX_FALSE;
    }
    // What belongs to the other two tables is refused here even if their hints have turned them
    // off, and also if type says Pro Controller.
    if (IsNintendoClassic(name, vendor_id, product_id) || IsJoyCons(device, vendor_id, product_id)) {
        return HUX_FALSE;
    }
    return type == HUX_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO;
}

/* The operations the three tables share. */

HUX_bool InitDevice(HUX_HIDAPI_Device *device)
{
    Context *ctx = hidapi::CreateContext<Context>(device);
    if (!ctx) {
        return HUX_FALSE;
    }
    ctx->player_index = -1;
    // Taken before UpdateDeviceIdentity, which may replace the product id this number depends on.
    ctx->write_attempts = GetMaxWriteAttempts(device);
    ctx->synchronous_write = true;
    ctx->gamecube_form_factor = IsGameCubeFormFactor(device->vendor_id, device->product_id);
    ctx->input_only = HUX_IsJoystickNintendoSwitchProInputOnly(device->vendor_id, device->product_id);

    if (!ctx->input_only) {
        if (!ReadDeviceInfo(ctx)) {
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
        // The same pad connected both ways would show up twice; the USB connection wins.
        HIDAPI_DisconnectBluetoothDevice(device->serial);
    }
    return HIDAPI_JoystickConnected(device, nullptr);
}

void SetDevicePlayerIndex(HUX_HIDAPI_Device *device, HUX_JoystickID, int player_index)
{
    Context *ctx = Ctx<Context>(device);
    if (!ctx->joystick) {
        return;
    }
    ctx->player_index = player_index;
    UpdateSlotLED(ctx);
}

// A controller on its own offers the plain gyro and accelerometer. In a combined pair each half
// offers its own side's sensors, and the right half also provides the plain ones, so the pair has
// one such set and not two.
void AddSensors(HUX_Joystick *joystick, HUX_HIDAPI_Device *device, int type)
{
    if (!device->parent || type == TYPE_JOY_CON_RIGHT) {
        HUX_PrivateJoystickAddSensor(joystick, HUX_SENSOR_GYRO, SENSOR_RATE);
        HUX_PrivateJoystickAddSensor(joystick, HUX_SENSOR_ACCEL, SENSOR_RATE);
    }
    if (device->parent && type == TYPE_JOY_CON_LEFT) {
        HUX_PrivateJoystickAddSensor(joystick, HUX_SENSOR_GYRO_L, SENSOR_RATE);
        HUX_PrivateJoystickAddSensor(joystick, HUX_SENSOR_ACCEL_L, SENSOR_RATE);
    }
    if (device->parent && type == TYPE_JOY_CON_RIGHT) {
        HUX_PrivateJoystickAddSensor(joystick, HUX_SENSOR_GYRO_R, SENSOR_RATE);
        HUX_PrivateJoystickAddSensor(joystick, HUX_SENSOR_ACCEL_R, SENSOR_RATE);
    }
}

/* The commanded part of the open; false with the error set. */
bool StartReports(HUX_HIDAPI_Device *device, HUX_Joystick *joystick, Context *ctx)
{
    // Before the first subcommand of the open, since each subcommand carries these bytes to the
    // motors.
    SetNeutralRumble(&ctx->rumble_packet[2]);
    SetNeutralRumble(&ctx->rumble_packet[6]);

    if (!device->is_bluetooth && !TrySetupUSB(ctx)) {
        HUX_SetError("Couldn't setup USB mode");
        return false;
    }
    // Nintendo's own devices send full reports on either connection; other vendors' pads are left
    // in simple mode over Bluetooth, and then no sensors are added.
    uint8_t input_mode = device->is_bluetooth ? INPUT_MODE_SIMPLE : INPUT_MODE_FULL;
    if (device->vendor_id == USB_VENDOR_NINTENDO) {
        input_mode = INPUT_MODE_FULL;
    }
    if (input_mode == INPUT_MODE_FULL && !IsClassicType(ctx->controller_type)) {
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
    if (!device->is_bluetooth && !WriteProprietary(ctx, USB_FORCE_USB, nullptr, 0, false)) {
        HUX_SetError("Couldn't start USB reports");
        return false;
    }
    // Comes after the steps that can fail, so a failed open leaves no callback behind that holds
    // ctx.
    if (HasHomeLED(ctx)) {
        HUX_AddHintCallback(HomeLEDHint(ctx), HomeLEDHintChanged, ctx);
    }
    return true;
}

HUX_bool OpenJoystick(HUX_HIDAPI_Device *device, HUX_Joystick *joystick)
{
    Context *ctx = Ctx<Context>(device);
    ctx->joystick = joystick;
    // Writes are synchronous while the open exchanges commands and replies, and go back to
    // asynchronous below, once the setup is through.
    ctx->synchronous_write = true;

    if (!ctx->input_only && !StartReports(device, joystick, ctx)) {
        ctx->joystick = nullptr;
        return HUX_FALSE;
    }
    if (AlwaysUsesLabels(ctx->controller_type)) {
        ctx->use_button_labels = true;
    } else {
        HUX_AddHintCallback(HINT_USE_BUTTON_LABELS, LabelsHintChanged, ctx);
    }

    // Both values must be in place before UpdateSlotLED, which works out the lights from them.
    ctx->player_index = HUX_JoystickGetPlayerIndex(joystick);
    ctx->player_lights = HUX_GetHintBoolean(HINT_SWITCH_PLAYER_LED, HUX_TRUE);
    UpdateSlotLED(ctx);
    HUX_AddHintCallback(HINT_SWITCH_PLAYER_LED, PlayerLEDHintChanged, ctx);

    joystick->nbuttons = 20;
    joystick->naxes = 6;
    joystick->epowerlevel = device->is_bluetooth ? HUX_JOYSTICK_POWER_UNKNOWN : HUX_JOYSTICK_POWER_WIRED;

    ctx->synchronous_write = false;
    const uint32_t now = HUX_GetTicks();
    // Starts the silence clocks at the open; an old time would make the first update without input
    // look like a long silence.
    ctx->last_input_tick = now;
    ctx->last_imu_reset_tick = now;
    ctx->imu_update_interval_us = INITIAL_IMU_INTERVAL_US;
    ctx->vertical_mode = HUX_GetHintBoolean(HINT_VERTICAL_JOY_CONS, HUX_FALSE);
    return HUX_TRUE;
}

// Plays an effect now or stores it until the spacing allows it; UpdateDevice then sends it. In a
// combined pair the left half plays the low part and the right half the high part.
int RumbleJoystick(HUX_HIDAPI_Device *device, HUX_Joystick *, uint16_t low, uint16_t high)
{
    Context *ctx = Ctx<Context>(device);
    if (ctx->input_only) {
        return HUX_Unsupported();
    }
    if (device->parent) {
        if (ctx->controller_type == TYPE_JOY_CON_LEFT) {
            high = 0;
        } else if (ctx->controller_type == TYPE_JOY_CON_RIGHT) {
            low = 0;
        }
    }
    // Puts out what is still owed first. If that sends a packet, the spacing starts anew and the
    // request at hand is stored below instead of following at once.
    if ((ctx->rumble_pending || ctx->rumble_zero_pending) && SendPendingRumble(ctx) < 0) {
        return -1;
    }
    if (!RumbleSpaced(ctx)) {
        if (low || high) {
            // Requests that arrive within one spacing are merged by their maximum: 1000/0 followed
            // by 500/2000 is sent as 1000/2000, so a short strong pulse is not lost. A later
            // strength cancels a waiting stop, but a stop leaves a waiting strength to play first.
            ctx->pending_low = std::max(ctx->pending_low, low);
            ctx->pending_high = std::max(ctx->pending_high, high);
            ctx->rumble_pending = true;
            ctx->rumble_zero_pending = false;
        } else {
            ctx->rumble_zero_pending = true;
        }
        return 0;
    }
    return RumbleNow(ctx, low, high);
}

uint32_t GetJoystickCapabilities(HUX_HIDAPI_Device *device, HUX_Joystick *)
{
    const Context *ctx = Ctx<Context>(device);
    return ctx->controller_type == TYPE_PRO_CONTROLLER && !ctx->input_only ? HUX_JOYCAP_RUMBLE : 0;
}

int SetJoystickSensorsEnabled(HUX_HIDAPI_Device *device, HUX_Joystick *, HUX_bool enabled)
{
    Context *ctx = Ctx<Context>(device);
    SetIMUEnabled(ctx, enabled);
    ctx->report_sensors = enabled;
    // The count and its start time begin anew together, so samples from before the switch don't
    // enter the next measurement of the sensor rate.
    ctx->imu_samples = 0;
    ctx->imu_sample_tick = HUX_GetTicks();
    return 0;
}

// Reads what is queued, hands the reports to the decoders, then runs the timers for keep-alive,
// silence and rumble. A negative size, from the read or from the silence check, means the device
// is gone: its joystick is disconnected and false returned.
HUX_bool UpdateDevice(HUX_HIDAPI_Device *device)
{
    Context *ctx = Ctx<Context>(device);
    const uint32_t now = HUX_GetTicks();
    HUX_Joystick *joystick = hidapi::OpenJoystickOf(device);

    int packets = 0;
    int size;
    while ((size = ReadInput(ctx)) > 0) {
        ++packets;
        ctx->last_input_tick = now;
        // Reports are still read and counted with no joystick open, which empties the queue and
        // lets the check further down see that a waiting Bluetooth pad is alive.
        if (!joystick) {
            continue;
        }
        /* A copy: the motion handler's exchange reads into read_buffer. */
        uint8_t r[READ_BUFFER_SIZE];
        HUX_memcpy(r, ctx->read_buffer, sizeof(r));
        if (ctx->input_only) {
            if (size >= INPUT_ONLY_STATE_SIZE) {
                HandleInputOnlyControllerState(joystick, ctx, r);
            }
        } else if (r[0] == REPORT_FULL_STATE && size > FULL_STATE_SIZE) {
            HandleFullControllerState(joystick, ctx, r + 1);
        } else if (r[0] == REPORT_SIMPLE_STATE && size > SIMPLE_STATE_SIZE) {
            HandleSimpleControllerState(joystick, ctx, r + 1);
        }
    }

    if (joystick) {
        if (packets == 0) {
            if (!ctx->input_only && !device->is_bluetooth &&
                device->product_id != USB_PRODUCT_NINTENDO_SWITCH_JOYCON_GRIP) {
                if (HUX_TICKS_PASSED(now, ctx->last_input_tick + USB_KEEP_ALIVE_MS)) {
                    WriteProprietary(ctx, USB_FORCE_USB, nullptr, 0, false);
                }
            } else if (device->is_bluetooth && HUX_TICKS_PASSED(now, ctx->last_input_tick + BLUETOOTH_SILENCE_MS)) {
                // A Bluetooth pad that goes away may just fall silent, with reads that return 0.
                // After three seconds without a report it is treated like a failed read.
                size = -1;
            }
        }
        if (ctx->rumble_pending || ctx->rumble_zero_pending) {
            // A waiting request takes the place of a refresh. Otherwise a running effect is sent
            // again every 50 ms or so; after a stop rumble_active is false and nothing is
            // repeated.
            SendPendingRumble(ctx);
        } else if (ctx->rumble_active && HUX_TICKS_PASSED(now, ctx->rumble_sent_tick + RUMBLE_REFRESH_MS)) {
            WriteRumble(ctx);
        }
    }

    // The other half of the early return in InitDevice: a Bluetooth pad held back because it was
    // also on USB gets its joystick once the USB connection is gone and reports arrive here.
    if (device->num_joysticks == 0 && device->is_bluetooth && packets > 0 &&
        !HIDAPI_HasConnectedUSBDevice(device->serial)) {
        HIDAPI_JoystickConnected(device, nullptr);
    }
    if (size < 0 && device->num_joysticks > 0) {
        HIDAPI_JoystickDisconnected(device, device->joysticks[0]);
    }
    return size >= 0;
}

void CloseJoystick(HUX_HIDAPI_Device *device, HUX_Joystick *)
{
    Context *ctx = Ctx<Context>(device);
    if (!ctx->input_only) {
        /* A pad that goes is closed inside its update. */
        const hidapi::ReleasedLock released = hidapi::ReleaseUpdateLock(device);
        SetInputMode(ctx, INPUT_MODE_SIMPLE);
    }
    HUX_DelHintCallback(HINT_USE_BUTTON_LABELS, LabelsHintChanged, ctx);
    // The hint's name is worked out from controller_type again, so the type must not change
    // between open and close, or the callback would stay registered with ctx.
    HUX_DelHintCallback(HomeLEDHint(ctx), HomeLEDHintChanged, ctx);
    HUX_DelHintCallback(HINT_SWITCH_PLAYER_LED, PlayerLEDHintChanged, ctx);
    ctx->joystick = nullptr;
}

/* The operations of the three tables, which differ in what they take. */
constexpr hidapi::Operations SwitchOperations(decltype(HUX_HIDAPI_DeviceDriver::IsSupportedDevice) is_supported)
{
    return {
        .IsSupportedDevice = is_supported,
        .InitDevice = InitDevice,
        .SetDevicePlayerIndex = SetDevicePlayerIndex,
        .UpdateDevice = UpdateDevice,
        .OpenJoystick = OpenJoystick,
        .RumbleJoystick = RumbleJoystick,
        .GetJoystickCapabilities = GetJoystickCapabilities,
        .SetJoystickSensorsEnabled = SetJoystickSensorsEnabled,
        .CloseJoystick = CloseJoystick,
    };
}

}  // namespace

// Outside the unnamed namespace, unlike the other helpers, so that it can be called from other
// source files. True means the controller acknowledged the change.
bool SetIMUEnabled(Context *ctx, bool enabled)
{
    return WriteSubcommandByte(ctx, SUB_ENABLE_IMU, enabled ? 1 : 0);
}

}  // namespace hidapi_switch

using namespace hidapi;
using namespace hidapi_switch;

// The three tables share their operations and differ in the enabling hint and the acceptance test,
// so a change to an operation reaches all of them.
HUX_HIDAPI_DeviceDriver HUX_HIDAPI_DriverNintendoClassic =
    Driver<EnablingHints<HINT_NINTENDO_CLASSIC>>(SwitchOperations(IsSupportedClassic));
HUX_HIDAPI_DeviceDriver HUX_HIDAPI_DriverJoyCons =
    Driver<EnablingHints<HINT_JOY_CONS>>(SwitchOperations(IsSupportedJoyCons));
HUX_HIDAPI_DeviceDriver HUX_HIDAPI_DriverSwitch =
    Driver<EnablingHints<HINT_SWITCH>>(SwitchOperations(IsSupportedSwitch));
