/* The Wii controller driver: the Wii Remote bare or with a Nunchuk or a
   Classic Controller, a Motion Plus between them, and the Wii U Pro
   Controller. Extension identification through the register space, the
   reporting mode, buttons, sticks with learnt centres, accelerometers and
   gyroscope, rumble, player lights, battery, and the end of the joystick
   when the remote falls silent or its extension changes; the next report
   after that identifies the remote again and brings a new joystick. */
#include "HUX_internal.h"

#include <algorithm>

#include "HUX_hidapi_exchange.h"

namespace {

using namespace hidapi;

constexpr uint16_t USB_VENDOR_NINTENDO = 0x057E;
constexpr uint16_t USB_PRODUCT_NINTENDO_WII_REMOTE = 0x0306;
constexpr uint16_t USB_PRODUCT_NINTENDO_WII_REMOTE2 = 0x0330;

constexpr char HINT_WII[] = "HUX_JOYSTICK_HIDAPI_WII";
constexpr char HINT_WII_PLAYER_LED[] = "HUX_JOYSTICK_HIDAPI_WII_PLAYER_LED";

/* Extension types, also the GUID's last byte. */
enum ExtensionType : int {
    // Also the answer when an identifier matches no known extension or when identification gives
    // up.
    EXTENSION_UNKNOWN = 0,
    EXTENSION_NONE = 128,
    EXTENSION_NUNCHUK = 129,
    EXTENSION_GAMEPAD = 130,
    EXTENSION_WII_U_PRO = 131,
};

/* Extension identifiers at 0xA400FE. */
constexpr uint16_t ID_NUNCHUK = 0x0000;
constexpr uint16_t ID_GAMEPAD = 0x0101;
constexpr uint16_t ID_WII_U_PRO = 0x0120;
constexpr uint16_t ID_NONE = 0x2E2E;
constexpr uint16_t ID_UNINITIALIZED = 0xFFFF;
constexpr uint8_t MOTION_PLUS_MODE_NUNCHUK = 0x05;
constexpr uint8_t MOTION_PLUS_MODE_GAMEPAD = 0x07;
constexpr uint8_t MOTION_PLUS_MODE_ALONE = 0x04;

enum OutputReport : uint8_t {
    OUTPUT_RUMBLE = 0x10,
    OUTPUT_LEDS = 0x11,
    OUTPUT_DATA_REPORTING_MODE = 0x12,
    OUTPUT_STATUS_REQUEST = 0x15,
    OUTPUT_WRITE_MEMORY = 0x16,
    OUTPUT_READ_MEMORY = 0x17,
};

enum InputReport : uint8_t {
    INPUT_STATUS = 0x20,
    INPUT_READ_MEMORY = 0x21,
    INPUT_ACKNOWLEDGE = 0x22,
    INPUT_BUTTON_DATA0 = 0x30,
    INPUT_BUTTON_DATA_F = 0x3F,
};

/* Registers. */
constexpr uint32_t REGISTER_EXTENSION_INIT1 = 0xA400F0;
constexpr uint32_t REGISTER_EXTENSION_INIT2 = 0xA400FB;
constexpr uint32_t REGISTER_EXTENSION_ID = 0xA400FE;
constexpr uint32_t REGISTER_MOTION_PLUS_ID = 0xA600FE;

/* Bit 0 of byte 1 of every output report. */
constexpr uint8_t RUMBLE_BIT = 0x01;
/* Byte 1 of register and mode requests: to the register space. */
constexpr uint8_t REGISTER_SPACE = 0x04;

// One identifier byte and at most 21 bytes of payload: mode 0x3D starts its extension bytes at 1
// and carries 21, which fills the buffer exactly.
constexpr int READ_BUFFER_SIZE = 22;
constexpr int MAX_EXTENSION_BYTES = 21;
// Six header bytes plus these 16 make the 22-byte report that WriteRegister sends.
constexpr int WRITE_DATA_SIZE = 16;
// Applies to a single awaited reply. A remote that stays silent can hold
// ReadExtensionControllerType for 20 x 250 ms, about five seconds.
constexpr uint32_t REPLY_WINDOW_MS = 250;
constexpr int IDENTIFY_ATTEMPTS = 20;
constexpr uint32_t SILENCE_MS = 3000;
constexpr uint32_t STATUS_INTERVAL_MS = 15 * 60 * 1000;
constexpr uint32_t MOTION_PLUS_CHECK_MS = 8000;
constexpr float SENSOR_RATE = 100.0f;
constexpr float GRAVITY = 9.80665f;
constexpr float PI = 3.1415927f;

// Learnt range of one stick axis in raw units. A centre of 0 means not learnt yet; min and max
// start from InitStickCalibrationData and widen as values beyond them arrive.
struct StickCalibration {
    uint16_t min, max, centre, deadzone;
};

// State of one remote. It outlives the joystick: when the joystick ends, the context stays and
// Reconnect identifies the remote into it again.
struct Context {
    HUX_HIDAPI_Device *device;
    HUX_Joystick *joystick;
    // UpdateDevice starts the check at 1; HandleResponse moves it on as the answers come in with
    // the ordinary input.
    int check_stage; /* 0 idle, 1 extension id asked, 2 Motion Plus id asked */
    int extension_type;
    bool use_button_labels;
    bool player_lights;
    int player_index;
    bool rumble_active;
    bool motion_plus_present;
    uint8_t motion_plus_mode; /* 0: none active */
    bool report_sensors;
    // Shared by awaited replies and streamed input. Each read overwrites it, so a report has to be
    // decoded before the next read.
    uint8_t read_buffer[READ_BUFFER_SIZE];
    uint32_t last_input_tick;
    uint32_t last_status_tick;       /* 0: never */
    uint32_t next_motion_plus_check; /* 0: none scheduled */
    // Set while a report is being decoded and acted on at the end of UpdateDevice, so the joystick
    // is not removed while handlers still post to it.
    bool disconnected;
    StickCalibration stick_calibration[4];
};

/* One input report, decoded. */
struct ButtonData {
    // Besides the buttons these two bytes carry the low bits of the accelerometer, in positions
    // that the button tables leave UNMAPPED.
    uint8_t buttons[2];
    uint8_t accel[3];
    uint8_t extension[MAX_EXTENSION_BYTES];
    bool has_base_buttons;
    bool has_accel;
    // Stays 0 when the report has no usable extension data; the extension handlers then return
    // without posting.
    uint8_t extension_bytes;
};

/* Bit tables of packed button bytes, bit 0 first; UNMAPPED: no button. */
constexpr int8_t UNMAPPED = -1;
using ByteMap = int8_t[8];
constexpr int8_t A = HUX_CONTROLLER_BUTTON_A, B = HUX_CONTROLLER_BUTTON_B, X = HUX_CONTROLLER_BUTTON_X,
                 Y = HUX_CONTROLLER_BUTTON_Y, BACK = HUX_CONTROLLER_BUTTON_BACK, GUIDE = HUX_CONTROLLER_BUTTON_GUIDE,
                 START = HUX_CONTROLLER_BUTTON_START, LSTICK = HUX_CONTROLLER_BUTTON_LEFTSTICK,
                 RSTICK = HUX_CONTROLLER_BUTTON_RIGHTSTICK, LSHOULDER = HUX_CONTROLLER_BUTTON_LEFTSHOULDER,
                 RSHOULDER = HUX_CONTROLLER_BUTTON_RIGHTSHOULDER, UP = HUX_CONTROLLER_BUTTON_DPAD_UP,
                 DOWN = HUX_CONTROLLER_BUTTON_DPAD_DOWN, LEFT = HUX_CONTROLLER_BUTTON_DPAD_LEFT,
                 RIGHT = HUX_CONTROLLER_BUTTON_DPAD_RIGHT;

// Row is the byte, column the bit. The Classic Controller uses the first two rows, the Wii U Pro
// Controller all three. In the second row bits 2 and 7 stay unmapped because the handlers post
// them as trigger axes.
constexpr ByteMap GAMEPAD_BUTTON_DEFS[3] = {
    {UNMAPPED, RSHOULDER, START, GUIDE, BACK, LSHOULDER, DOWN, RIGHT},
    {UP, LEFT, UNMAPPED, X, A, Y, B, UNMAPPED},
    {RSTICK, LSTICK, UNMAPPED, UNMAPPED, UNMAPPED, UNMAPPED, UNMAPPED, UNMAPPED},
};
// Differs from the table above in the second row, where A and B as well as X and Y change places:
// bit 4 posts B here and A there.
constexpr ByteMap GAMEPAD_BUTTON_DEFS_POSITIONAL[3] = {
    {UNMAPPED, RSHOULDER, START, GUIDE, BACK, LSHOULDER, DOWN, RIGHT},
    {UP, LEFT, UNMAPPED, Y, B, X, A, UNMAPPED},
    {RSTICK, LSTICK, UNMAPPED, UNMAPPED, UNMAPPED, UNMAPPED, UNMAPPED, UNMAPPED},
};
// For a Classic Controller behind an active Motion Plus. Bits 0 and 1 of the second byte then hold
// Motion Plus flags, so up and left are missing here and come from MP_FIXUP_DPAD_BUTTON_DEFS.
constexpr ByteMap MP_GAMEPAD_BUTTON_DEFS[3] = {
    {UNMAPPED, RSHOULDER, START, GUIDE, BACK, LSHOULDER, DOWN, RIGHT},
    {UNMAPPED, UNMAPPED, UNMAPPED, X, A, Y, B, UNMAPPED},
    {RSTICK, LSTICK, UNMAPPED, UNMAPPED, UNMAPPED, UNMAPPED, UNMAPPED, UNMAPPED},
};
constexpr ByteMap MP_GAMEPAD_BUTTON_DEFS_POSITIONAL[3] = {
    {UNMAPPED, RSHOULDER, START, GUIDE, BACK, LSHOULDER, DOWN, RIGHT},
    {UNMAPPED, UNMAPPED, UNMAPPED, Y, B, X, A, UNMAPPED},
    {RSTICK, LSTICK, UNMAPPED, UNMAPPED, UNMAPPED, UNMAPPED, UNMAPPED, UNMAPPED},
};
// Up and left travel in bit 0 of the first two extension bytes in that mode, the lowest bits of
// the left stick's axes.
constexpr ByteMap MP_FIXUP_DPAD_BUTTON_DEFS[2] = {
    {UP, UNMAPPED, UNMAPPED, UNMAPPED, UNMAPPED, UNMAPPED, UNMAPPED, UNMAPPED},
    {LEFT, UNMAPPED, UNMAPPED, UNMAPPED, UNMAPPED, UNMAPPED, UNMAPPED, UNMAPPED},
};

/* The remote's own bytes: joystick buttons 15 to 25 always, and the
   gamepad buttons when the remote is the main controller. */
constexpr ByteMap REMOTE_BUTTONS[2] = {
    {24, 25, 23, 22, 19, UNMAPPED, UNMAPPED, UNMAPPED},
    {18, 17, 16, 15, 20, UNMAPPED, UNMAPPED, 21},
};
// Same bit positions as REMOTE_BUTTONS, so one press posts two buttons: bit 3 of the second byte
// posts both 15 and B.
constexpr ByteMap REMOTE_GAMEPAD_BUTTONS[2] = {
    {LEFT, RIGHT, DOWN, UP, START, UNMAPPED, UNMAPPED, UNMAPPED},
    {Y, X, A, B, BACK, UNMAPPED, UNMAPPED, GUIDE},
};

// The mask ignores the low half of the high byte, where the active mode stands: 0x0405, 0x0505 and
// 0x0705 all match. Callers take the mode as id >> 8.
bool IsMotionPlus(uint16_t id)
{
    return (id & 0xF0FF) == 0x0005;
}

// Motion Plus and uninitialized identifiers fall to the default, so the caller has to reset the
// port and read again before it asks for the type.
int ExtensionTypeOf(uint16_t id)
{
    switch (id) {
    case ID_NUNCHUK: return EXTENSION_NUNCHUK;
    case ID_GAMEPAD: return EXTENSION_GAMEPAD;
    case ID_WII_U_PRO: return EXTENSION_WII_U_PRO;
    case ID_NONE: return EXTENSION_NONE;
    default: return EXTENSION_UNKNOWN;
    }
}

const char *ExtensionName(int type)
{
    switch (type) {
    case EXTENSION_NONE: return "Nintendo Wii Remote";
    case EXTENSION_NUNCHUK: return "Nintendo Wii Remote with Nunchuk";
    case EXTENSION_GAMEPAD: return "Nintendo Wii Remote with Classic Controller";
    case EXTENSION_WII_U_PRO: return "Nintendo Wii U Pro Controller";
    default: return "Nintendo Wii Remote with Unknown Extension";
    }
}

/* Input and output. */

int ReadInput(Context *ctx)
{
    // Callers take a positive result as a report, 0 as an empty queue and a negative one as a
    // failed device.
    return hidapi::ReadQueuedInput(ctx->device, ctx->read_buffer, READ_BUFFER_SIZE);
}

bool WriteOutput(Context *ctx, const uint8_t *data, int size, bool sync)
{
    return hidapi::WriteOutput(ctx->device, data, size, sync);
}

// Waits for a report with this identifier that also passes the filter. Callers decode the reply
// from read_buffer afterwards. Other reports that come in during the wait are not decoded, so
// button changes in them are not posted.
template <typename Filter>
bool ReadInputSync(Context *ctx, uint8_t id, Filter filter)
{
    const uint8_t *r = ctx->read_buffer;
    if (hidapi::AwaitReport(
            REPLY_WINDOW_MS, [&] { return ReadInput(ctx); }, [&](int) { return r[0] == id && filter(r); }) !=
        hidapi::Awaited::Found) {
        HUX_SetError("Read timed out");
        return false;
    }
    return true;
}

bool ReadInputSync(Context *ctx, uint8_t id)
{
    return ReadInputSync(ctx, id, [](const uint8_t *) { return true; });
}

// The rumble bit is part of each output report, whatever its purpose. Leaving it out of a light or
// mode request would stop a running motor.
uint8_t Rumble(const Context *ctx)
{
    return ctx->rumble_active ? RUMBLE_BIT : 0;
}

// Sends a fixed 22-byte report with the address high byte first: 0xA400F0 goes out as A4 00 F0.
// With sync it also waits for the remote's acknowledgement and fails on an error code; without
// sync, success means no more than that the write was accepted.
bool WriteRegister(Context *ctx, uint32_t address, const uint8_t *data, int size, bool sync)
{
    uint8_t report[READ_BUFFER_SIZE] = {};
    report[0] = OUTPUT_WRITE_MEMORY;
    report[1] = Rumble(ctx) | REGISTER_SPACE;
    report[2] = (uint8_t)(address >> 16);
    report[3] = (uint8_t)(address >> 8);
    report[4] = (uint8_t)address;
    report[5] = (uint8_t)size;
    HUX_memcpy(&report[6], data, (size_t)std::min(size, WRITE_DATA_SIZE));
    if (!WriteOutput(ctx, report, sizeof(report), sync)) {
        return false;
    }
    if (sync) {
        // Byte 3 of an acknowledgement names the output report it answers, so one that belongs to
        // another request is passed over.
        const auto IsWriteMemoryResponse = [](const uint8_t *r) { return r[3] == OUTPUT_WRITE_MEMORY; };
        if (!ReadInputSync(ctx, INPUT_ACKNOWLEDGE, IsWriteMemoryResponse)) {
            return false;
        }
        // Byte 4 is the result code; 0 means the write was carried out.
        if (ctx->read_buffer[4] != 0) {
            HUX_SetError("Write memory failed: %d", ctx->read_buffer[4]);
            return false;
        }
    }
    return true;
}

bool WriteRegisterByte(Context *ctx, uint32_t address, uint8_t value, bool sync)
{
    return WriteRegister(ctx, address, &value, 1, sync);
}

// With sync the answer is in read_buffer on return. Without it the answer arrives later through
// UpdateDevice and lands in HandleResponse, which needs check_stage to know what was asked.
bool ReadRegister(Context *ctx, uint32_t address, int size, bool sync)
{
    const uint8_t report[7] = {
        OUTPUT_READ_MEMORY,
        (uint8_t)(Rumble(ctx) | REGISTER_SPACE),
        (uint8_t)(address >> 16),
        (uint8_t)(address >> 8),
        (uint8_t)address,
        (uint8_t)(size >> 8),
        (uint8_t)size,
    };
    if (!WriteOutput(ctx, report, sizeof(report), sync)) {
        return false;
    }
    return !sync || ReadInputSync(ctx, INPUT_READ_MEMORY);
}

/* Extension identification. */

bool SendExtensionIdentify(Context *ctx, bool sync)
{
    return ReadRegister(ctx, REGISTER_EXTENSION_ID, 2, sync);
}

// Decodes a two-byte identifier read. The reply holds just the low 16 bits of the address, 00 FE,
// which are the same for the extension and the Motion Plus register; the caller must know which
// one it asked for. On failure *id is left as it was.
bool ParseExtensionIdentifyResponse(Context *ctx, uint16_t *id)
{
    const uint8_t *r = ctx->read_buffer;
    if (r[0] != INPUT_READ_MEMORY) {
        HUX_SetError("Unexpected extension response type");
        return false;
    }
    if (r[4] != 0x00 || r[5] != 0xFE) {
        HUX_SetError("Unexpected extension response address");
        return false;
    }
    // The high half of byte 3 is the length less one, the low half the error: 0x10 is two bytes
    // without error. Bytes 01 20 then give 0x0120, the Wii U Pro Controller.
    if (r[3] == 0x10) {
        *id = (uint16_t)(r[6] << 8 | r[7]);
        return true;
    }
    const int error = r[3] & 0x0F;
    // Error 7 is a valid answer, not a failure: no device responds at that address, so the caller
    // gets ID_NONE and does not retry.
    if (error == 7) {
        *id = ID_NONE; /* nothing attached */
        return true;
    }
    if (error != 0) {
        HUX_SetError("Failed to read extension type: %d", error);
    } else {
        // No error but a wrong length: 0x50 in byte 3, for example, is reported as 6 bytes.
        HUX_SetError("Unexpected read length when reading extension type: %d", (r[3] >> 4) + 1);
    }
    return false;
}

// The reply must be parsed straight after the read, while it is still in read_buffer. *id is set
// only when this returns true.
bool Identify(Context *ctx, uint16_t *id)
{
    return SendExtensionIdentify(ctx, true) && ParseExtensionIdentifyResponse(ctx, id);
}

// Initializes the extension with two writes, in this order, after which it reports plain data. It
// also takes an active Motion Plus off the extension port, so that the device behind it can be
// read. The result is that of the first write.
bool SendExtensionReset(Context *ctx, bool sync)
{
    const bool ok = WriteRegisterByte(ctx, REGISTER_EXTENSION_INIT1, 0x55, sync);
    WriteRegisterByte(ctx, REGISTER_EXTENSION_INIT2, 0x00, sync);
    return ok;
}

/* Motion Plus activation sends nothing: the gyroscope reports only when the
   port already reads as an active Motion Plus. */
void ActivateMotionPlusWithMode(Context *, uint8_t) { }

void ActivateMotionPlus(Context *ctx)
{
    const uint8_t mode = ctx->extension_type == EXTENSION_NUNCHUK ? MOTION_PLUS_MODE_NUNCHUK
        : ctx->extension_type == EXTENSION_GAMEPAD                ? MOTION_PLUS_MODE_GAMEPAD
                                                                  : MOTION_PLUS_MODE_ALONE;
    ActivateMotionPlusWithMode(ctx, mode);
}

// Finds out what is attached. Failed reads are repeated up to IDENTIFY_ATTEMPTS times; the first
// identifier that can be parsed settles the answer, even if it is unknown.
int ReadExtensionControllerType(Context *ctx)
{
    for (int attempt = 0; attempt < IDENTIFY_ATTEMPTS; ++attempt) {
        uint16_t id;
        if (!Identify(ctx, &id)) {
            continue;
        }
        // An active Motion Plus answers in place of the extension behind it. With 0x0505 the mode
        // is 5; after the reset the second read can return 0x0000, which is the Nunchuk.
        const uint8_t mode = IsMotionPlus(id) ? (uint8_t)(id >> 8) : 0;
        if (mode || id == ID_UNINITIALIZED) {
            SendExtensionReset(ctx, true);
            uint16_t reset_id;
            // If the second read fails the first identifier stands, and a Motion Plus or
            // uninitialized one then becomes EXTENSION_UNKNOWN.
            if (Identify(ctx, &reset_id)) {
                id = reset_id;
            }
        }
        const int type = ExtensionTypeOf(id);
        if (mode) {
            ActivateMotionPlusWithMode(ctx, mode);
        }
        return type;
    }
    return EXTENSION_UNKNOWN;
}

// The first initialization write switches the Motion Plus off. The change on the port makes the
// remote send a status report, which is awaited here; the mode is cleared whether or not it
// arrives.
void DeactivateMotionPlus(Context *ctx)
{
    WriteRegisterByte(ctx, REGISTER_EXTENSION_INIT1, 0x55, true);
    ReadInputSync(ctx, INPUT_STATUS);
    ctx->motion_plus_mode = 0;
}

// Tells three cases apart. An active Motion Plus answers at the extension address and gives its
// mode; an inactive one answers at its own address, leaving present true and the mode 0; otherwise
// both stay cleared. Extension_type must be known, since the Wii U Pro Controller is not asked.
void GetMotionPlusState(Context *ctx)
{
    ctx->motion_plus_present = false;
    ctx->motion_plus_mode = 0;
    if (ctx->extension_type == EXTENSION_WII_U_PRO) {
        return;
    }
    uint16_t id;
    if (Identify(ctx, &id) && IsMotionPlus(id)) {
        ctx->motion_plus_present = true;
        ctx->motion_plus_mode = (uint8_t)(id >> 8);
        return;
    }
    if (ReadRegister(ctx, REGISTER_MOTION_PLUS_ID, 2, true) && ParseExtensionIdentifyResponse(ctx, &id) &&
        IsMotionPlus(id)) {
        ctx->motion_plus_present = true;
    }
}

// While a Motion Plus is active its own data shows whether an extension is plugged in, so no
// polling is needed. A status report still calls for a check, because it may mean that the Motion
// Plus itself was removed.
bool NeedsPeriodicMotionPlusCheck(const Context *ctx, bool from_status)
{
    if (ctx->extension_type == EXTENSION_WII_U_PRO) {
        return false;
    }
    return !(ctx->motion_plus_mode != 0 && !from_status);
}

// Tick 0 means "never" or "none scheduled" in the context, so a real tick of 0 is stored as 1, one
// millisecond off.
uint32_t NonZeroTick(uint32_t tick)
{
    return tick ? tick : 1;
}

void SchedulePeriodicMotionPlusCheck(Context *ctx)
{
    ctx->next_motion_plus_check = NonZeroTick(HUX_GetTicks() + MOTION_PLUS_CHECK_MS);
}

// Does not wait, unlike GetMotionPlusState, because it runs during normal updates. HandleResponse
// picks up the answer and asks the second question if needed.
void CheckMotionPlusConnection(Context *ctx)
{
    SendExtensionIdentify(ctx, false);
    ctx->check_stage = 1;
}

/* Reporting mode, lights, rumble. */

uint8_t GetButtonPacketType(const Context *ctx)
{
    // A bare remote with sensors on uses 0x35 rather than a mode without extension bytes, because
    // the gyroscope data arrives in those bytes. 0x3D carries extension bytes alone, enough for
    // the Wii U Pro Controller.
    switch (ctx->extension_type) {
    case EXTENSION_WII_U_PRO: return 0x3D;
    case EXTENSION_NUNCHUK:
    case EXTENSION_GAMEPAD: return ctx->report_sensors ? 0x35 : 0x32;
    default: return ctx->report_sensors ? 0x35 : 0x30;
    }
}

void RequestButtonPacketType(Context *ctx, uint8_t mode)
{
    // In a mode request bit 0x04 asks for continuous reports, also when nothing changes. The
    // silence limit in UpdateDevice relies on this: a remote lying still must keep sending.
    const uint8_t report[3] = {OUTPUT_DATA_REPORTING_MODE, (uint8_t)(Rumble(ctx) | REGISTER_SPACE), mode};
    WriteOutput(ctx, report, sizeof(report), false);
}

void ResetButtonPacketType(Context *ctx)
{
    RequestButtonPacketType(ctx, GetButtonPacketType(ctx));
}

void InitStickCalibrationData(Context *ctx)
{
    // Clearing sets each centre to 0, so PostStickCalibrated learns it again from the first report
    // after opening. The starting ranges fit the raw widths: 8 bits for the Nunchuk, 6 and 5 bits
    // for the Classic Controller's left and right stick.
    HUX_zero(ctx->stick_calibration);
    StickCalibration *cal = ctx->stick_calibration;
    switch (ctx->extension_type) {
    case EXTENSION_NUNCHUK: cal[0] = cal[1] = {40, 215, 0, 10}; break;
    case EXTENSION_GAMEPAD:
        cal[0] = cal[1] = {9, 54, 0, 4};
        cal[2] = cal[3] = {5, 26, 0, 2};
        break;
    case EXTENSION_WII_U_PRO: cal[0] = cal[1] = cal[2] = cal[3] = {1000, 3000, 0, 100}; break;
    default: break;
    }
}

// Needs extension_type from IdentifyDevice, as both the stick ranges and the reporting mode are
// chosen by it.
void InitializeExtension(Context *ctx)
{
    SendExtensionReset(ctx, true);
    InitStickCalibrationData(ctx);
    ResetButtonPacketType(ctx);
}

// The four lights are the high half of the byte. Players 0 to 3 get one light, 4 to 6 two: index 4
// gives 0x30, the first and second. An index outside 0 to 6, such as -1, lights all four; with
// player lights off just the rumble bit is sent.
void UpdateSlotLED(Context *ctx)
{
    constexpr uint8_t lights[7] = {0x10, 0x20, 0x40, 0x80, 0x30, 0x50, 0x90};
    uint8_t bits = Rumble(ctx);
    if (ctx->player_lights) {
        bits |= ctx->player_index >= 0 && ctx->player_index < 7 ? lights[ctx->player_index] : 0xF0;
    }
    const uint8_t report[2] = {OUTPUT_LEDS, bits};
    WriteOutput(ctx, report, sizeof(report), false);
}

constexpr auto PlayerLEDHintChanged = PlayerLightsHintChanged<Context, UpdateSlotLED>;

constexpr auto LabelsHintChanged = ButtonLabelsHintChanged<Context>;

/* Decoding. */

void PostPackedButtonData(HUX_Joystick *joystick, const ByteMap *maps, const uint8_t *bytes, int count, uint8_t on_set,
                          uint8_t on_clear)
{
    // on_set and on_clear give the polarity. The remote's own buttons are 1 when pressed and pass
    // 1, 0; extension buttons are 0 when pressed and pass 0, 1.
    for (int i = 0; i < count; ++i) {
        for (int bit = 0; bit < 8; ++bit) {
            if (maps[i][bit] != UNMAPPED) {
                HUX_PrivateJoystickButton(joystick, (uint8_t)maps[i][bit], (bytes[i] >> bit) & 1 ? on_set : on_clear);
            }
        }
    }
}

void PostStickCalibrated(HUX_Joystick *joystick, StickCalibration *cal, uint8_t axis, uint16_t value)
{
    // The first value counts as the rest position and posts nothing, so the stick should be
    // untouched at that moment. A value of 0 leaves the centre unlearnt and the next one is tried.
    if (cal->centre == 0) {
        cal->centre = value;
        return;
    }
    // Widening before scaling keeps the result in range, and it keeps the divisors below above
    // zero: a value past the deadzone lies at or inside min and max.
    cal->min = std::min(cal->min, value);
    cal->max = std::max(cal->max, value);
    const uint16_t low = (uint16_t)(cal->centre - cal->deadzone);
    const uint16_t high = (uint16_t)(cal->centre + cal->deadzone);
    // Each side is scaled on its own. For a Nunchuk with centre 128, deadzone 10 and max 215, high
    // is 138: 215 gives 32767, 176 gives 38/77 of that, 16170, and 118 to 138 give 0.
    int v = 0;
    if (value < low) {
        v = (int)((float)(uint16_t)(low - value) / (float)(uint16_t)(low - cal->min) * -32768.0f);
    } else if (value > high) {
        v = (int)((float)(uint16_t)(value - high) / (float)(uint16_t)(cal->max - high) * 32767.0f);
    }
    // Flips the vertical axes. ~v equals -v - 1, so -32768 becomes 32767 without overflow; 0 is
    // left out because it would become -1 and a resting stick would not read as centred.
    if (v != 0 && (axis == HUX_CONTROLLER_AXIS_LEFTY || axis == HUX_CONTROLLER_AXIS_RIGHTY)) {
        v = ~v;
    }
    HUX_PrivateJoystickAxis(joystick, axis, (int16_t)v);
}

void SendAccel(HUX_Joystick *joystick, HUX_SensorType type, int x, int y, int z, float counts_per_g)
{
    // Converts counts to metres per second squared and reorders the axes to -x, z, y. A raw z of
    // 100 at 100 counts per g posts 9.80665 as the second value.
    const float values[3] = {
        -((float)x / counts_per_g) * GRAVITY,
        ((float)z / counts_per_g) * GRAVITY,
        ((float)y / counts_per_g) * GRAVITY,
    };
    HUX_PrivateJoystickSensor(joystick, type, 0, values, 3);
}

void HandleWiiRemoteButtonData(const Context *, HUX_Joystick *joystick, const ButtonData &data)
{
    // Reports without base buttons leave these bytes zero; posting them would release every button
    // of the remote.
    if (data.has_base_buttons) {
        PostPackedButtonData(joystick, REMOTE_BUTTONS, data.buttons, 2, 1, 0);
    }
}

void HandleWiiRemoteButtonDataAsMainController(HUX_Joystick *joystick, const ButtonData &data)
{
    if (data.has_base_buttons) {
        PostPackedButtonData(joystick, REMOTE_GAMEPAD_BUTTONS, data.buttons, 2, 1, 0);
    }
}

void HandleNunchuckButtonData(Context *ctx, HUX_Joystick *joystick, const ButtonData &data)
{
    if (data.extension_bytes < 6) {
        return;
    }
    const uint8_t *e = data.extension;
    // With a Motion Plus passing the data through, bits 0 and 1 of the last byte are its flags, so
    // both buttons sit two bits higher. They are 0 when pressed: without Motion Plus, a last byte
    // of 0xFE means z is down and c is up.
    const bool mp = ctx->motion_plus_mode == MOTION_PLUS_MODE_NUNCHUK;
    const bool c = !(e[5] & (mp ? 0x08 : 0x02));
    const bool z = !(e[5] & (mp ? 0x04 : 0x01));
    HUX_PrivateJoystickButton(joystick, LSHOULDER, c);
    HUX_PrivateJoystickAxis(joystick, HUX_CONTROLLER_AXIS_TRIGGERLEFT, hidapi::TriggerAxis(z));
    PostStickCalibrated(joystick, &ctx->stick_calibration[0], HUX_CONTROLLER_AXIS_LEFTX, e[0]);
    PostStickCalibrated(joystick, &ctx->stick_calibration[1], HUX_CONTROLLER_AXIS_LEFTY, e[1]);

    if (ctx->report_sensors) {
        // Ten-bit readings: the high eight bits have a byte each, the low two share e[5]. 0x80
        // with zero low bits gives 512, the midpoint subtracted below.
        int x = e[2] << 2, y = e[3] << 2, z_axis = e[4] << 2;
        if (mp) {
            x |= (e[5] >> 3) & 0x02;
            y |= (e[5] >> 4) & 0x02;
            // Bit 0 of e[4] is the extension flag here and was shifted to 0x04, so it is cleared
            // first. Bits 6 and 7 of e[5] then supply bits 1 and 2 of the reading; the lowest bit
            // is not transmitted.
            z_axis = (z_axis & ~0x04) | ((e[5] >> 5) & 0x06);
        } else {
            x |= (e[5] >> 2) & 0x03;
            y |= (e[5] >> 4) & 0x03;
            z_axis |= (e[5] >> 6) & 0x03;
        }
        SendAccel(joystick, HUX_SENSOR_ACCEL_L, x - 512, y - 512, z_axis - 512, 200.0f);
    }
}

void HandleGamepadControllerButtonData(Context *ctx, HUX_Joystick *joystick, const ButtonData &data)
{
    if (data.extension_bytes < 6) {
        return;
    }
    const uint8_t *e = data.extension;
    const bool mp = ctx->motion_plus_mode == MOTION_PLUS_MODE_GAMEPAD;
    const ByteMap *defs = mp ? (ctx->use_button_labels ? MP_GAMEPAD_BUTTON_DEFS : MP_GAMEPAD_BUTTON_DEFS_POSITIONAL)
                             : (ctx->use_button_labels ? GAMEPAD_BUTTON_DEFS : GAMEPAD_BUTTON_DEFS_POSITIONAL);
    PostPackedButtonData(joystick, defs, &e[4], 2, 0, 1);
    if (mp) {
        PostPackedButtonData(joystick, MP_FIXUP_DPAD_BUTTON_DEFS, &e[0], 2, 0, 1);
    }
    // The triggers are read as switches, 0 when pressed, from the two bits that the button tables
    // leave unmapped.
    HUX_PrivateJoystickAxis(joystick, HUX_CONTROLLER_AXIS_TRIGGERLEFT, hidapi::TriggerAxis(!(e[5] & 0x80)));
    HUX_PrivateJoystickAxis(joystick, HUX_CONTROLLER_AXIS_TRIGGERRIGHT, hidapi::TriggerAxis(!(e[5] & 0x04)));

    // With Motion Plus, bit 0 of the first two bytes is a direction of the pad, already posted
    // above, and must not reach the stick value.
    const uint8_t mask = mp ? 0x3E : 0x3F;
    // The right stick's horizontal value is scattered over three bytes: two bits from e[0], two
    // from e[1], one from e[2]. 0x80, 0x40 and 0x80 give 16 + 2 + 1 = 19.
    const uint16_t values[4] = {
        (uint16_t)(e[0] & mask),
        (uint16_t)(e[1] & mask),
        (uint16_t)((e[2] >> 7) | ((e[1] >> 5) & 0x06) | ((e[0] >> 3) & 0x18)),
        (uint16_t)(e[2] & 0x1F),
    };
    const uint8_t axes[4] = {HUX_CONTROLLER_AXIS_LEFTX, HUX_CONTROLLER_AXIS_LEFTY, HUX_CONTROLLER_AXIS_RIGHTX,
                             HUX_CONTROLLER_AXIS_RIGHTY};
    // The order of axes must match InitStickCalibrationData, where entries 0 and 1 have the 6-bit
    // range and 2 and 3 the 5-bit range.
    for (int i = 0; i < 4; ++i) {
        PostStickCalibrated(joystick, &ctx->stick_calibration[i], axes[i], values[i]);
    }
}

HUX_JoystickPowerLevel WiiPowerLevel(uint8_t level)
{
    // The limits are about 70, 20 and 5 percent of 255. They are exclusive: 179 is full, 178
    // medium, 51 low and 13 empty.
    if (level > 178) {
        return HUX_JOYSTICK_POWER_FULL;
    }
    if (level > 51) {
        return HUX_JOYSTICK_POWER_MEDIUM;
    }
    return level > 13 ? HUX_JOYSTICK_POWER_LOW : HUX_JOYSTICK_POWER_EMPTY;
}

HUX_JoystickPowerLevel WiiUPowerLevel(uint8_t status)
{
    // Bit 2 clear with bit 3 set means wired, which wins over the level: 0x48 is wired, while 0x4C
    // has level 4 and is full.
    if (!(status & 0x04) && (status & 0x08)) {
        return HUX_JOYSTICK_POWER_WIRED;
    }
    const int level = status >> 4;
    if (level >= 4) {
        return HUX_JOYSTICK_POWER_FULL;
    }
    if (level >= 2) {
        return HUX_JOYSTICK_POWER_MEDIUM;
    }
    return level == 1 ? HUX_JOYSTICK_POWER_LOW : HUX_JOYSTICK_POWER_EMPTY;
}

void HandleWiiUProButtonData(Context *ctx, HUX_Joystick *joystick, const ButtonData &data)
{
    // The highest byte used is e[10], so eleven bytes are needed. A status report brings none and
    // stops here.
    if (data.extension_bytes <= 10) {
        return;
    }
    const uint8_t *e = data.extension;
    // Three button bytes follow the eight stick bytes. The third shares its space with the battery
    // state, whose bits are unmapped in the tables.
    PostPackedButtonData(joystick, ctx->use_button_labels ? GAMEPAD_BUTTON_DEFS : GAMEPAD_BUTTON_DEFS_POSITIONAL, &e[8],
                         3, 0, 1);
    HUX_PrivateJoystickAxis(joystick, HUX_CONTROLLER_AXIS_TRIGGERLEFT, hidapi::TriggerAxis(!(e[9] & 0x80)));
    HUX_PrivateJoystickAxis(joystick, HUX_CONTROLLER_AXIS_TRIGGERRIGHT, hidapi::TriggerAxis(!(e[9] & 0x04)));
    // Both horizontal axes come before the vertical ones, unlike the Classic Controller. All four
    // calibrations start alike, so the index needs no matching order.
    const uint8_t axes[4] = {HUX_CONTROLLER_AXIS_LEFTX, HUX_CONTROLLER_AXIS_RIGHTX, HUX_CONTROLLER_AXIS_LEFTY,
                             HUX_CONTROLLER_AXIS_RIGHTY};
    for (int i = 0; i < 4; ++i) {
        // Low byte first: 0xD0, 0x07 is 0x07D0, or 2000, the middle of the starting range.
        const uint16_t value = (uint16_t)(e[2 * i] | e[2 * i + 1] << 8);
        PostStickCalibrated(joystick, &ctx->stick_calibration[i], axes[i], value);
    }
    HUX_PrivateJoystickBatteryLevel(joystick, WiiUPowerLevel(e[10]));
}

void HandleWiiRemoteAccelData(Context *ctx, HUX_Joystick *joystick, const ButtonData &data)
{
    if (!ctx->report_sensors || !data.has_accel) {
        return;
    }
    const uint8_t b1 = data.buttons[0], b2 = data.buttons[1];
    // The low bits come from spare positions in the button bytes. The first axis has both of them,
    // the other two just bit 1, so those change in steps of two. An accel byte of 0x80 with b1 at
    // 0x20 gives 513 - 512 = 1.
    const int x = (((b1 >> 5) & 0x03) | data.accel[0] << 2) - 512;
    const int y = (((b2 >> 4) & 0x02) | data.accel[1] << 2) - 512;
    const int z = (((b2 >> 5) & 0x02) | data.accel[2] << 2) - 512;
    SendAccel(joystick, HUX_SENSOR_ACCEL, x, y, z, 100.0f);
}

void HandleMotionPlusData(Context *ctx, HUX_Joystick *joystick, const ButtonData &data)
{
    if (!ctx->report_sensors) {
        return;
    }
    const uint8_t *e = data.extension;
    const auto Rate = [](uint8_t high, uint8_t low, bool slow) {
        // Fourteen-bit value: the top six bits of high move to bits 8 to 13, and its two flag bits
        // are masked off. 0x80 and 0x00 give 8192, which is standing still.
        const int raw = (((high << 6) & 0xFF00) | low) - 8192;
        // Full scale is 440 or 2000 degrees per second, chosen per axis by its flag. A raw offset
        // of 4096 in the slow range is 4096 x 440 / 8192 = 220 degrees per second, posted as about
        // 3.84 radians.
        return (float)(raw * (slow ? 440 : 2000));
    };
    // The slow flags are not all beside their own axis: e[3] holds those of the first and third,
    // e[4] that of the second.
    const float g0 = Rate(e[3], e[0], e[3] & 0x02);
    const float g1 = Rate(e[4], e[1], e[4] & 0x02);
    const float g2 = Rate(e[5], e[2], e[3] & 0x01);
    const float values[3] = {
        -(g2 / 8192.0f) * PI / 180.0f,
        (g0 / 8192.0f) * PI / 180.0f,
        (g1 / 8192.0f) * PI / 180.0f,
    };
    HUX_PrivateJoystickSensor(joystick, HUX_SENSOR_GYRO, 0, values, 3);
}

void HandleButtonData(Context *ctx, HUX_Joystick *joystick, ButtonData &data)
{
    if (ctx->extension_type == EXTENSION_WII_U_PRO) {
        HandleWiiUProButtonData(ctx, joystick, data);
        return;
    }
    // An active Motion Plus takes over the extension bytes and sends either its own data or the
    // extension's, told apart by the flags tested here.
    if (ctx->motion_plus_mode != 0 && data.extension_bytes > 5) {
        const uint8_t *e = data.extension;
        // The whole report is dropped, including the remote's own buttons.
        if (e[5] & 0x01) {
            return;
        }
        const bool extension_in = e[4] & 0x01;
        // True when the flag disagrees with what was identified: an extension appears while the
        // type is EXTENSION_NONE, or is gone while another type is set.
        if (extension_in == (ctx->extension_type == EXTENSION_NONE)) {
            ctx->disconnected = true;
        }
        if (e[5] & 0x02) {
            HandleMotionPlusData(ctx, joystick, data);
            // These bytes were gyroscope data. With the count at 0 the Nunchuk and Classic
            // Controller handlers skip them rather than read them as sticks; the remote's own
            // buttons are still posted below.
            data.extension_bytes = 0;
        }
    }
    HandleWiiRemoteButtonData(ctx, joystick, data);
    switch (ctx->extension_type) {
    case EXTENSION_NUNCHUK:
        HandleNunchuckButtonData(ctx, joystick, data);
        // With a Nunchuk the remote supplies the face buttons and the directions, while the
        // Nunchuk adds the left stick, left shoulder and left trigger. No gamepad button is posted
        // by both.
        HandleWiiRemoteButtonDataAsMainController(joystick, data);
        break;
    case EXTENSION_NONE: HandleWiiRemoteButtonDataAsMainController(joystick, data); break;
    case EXTENSION_GAMEPAD: HandleGamepadControllerButtonData(ctx, joystick, data); break;
    default: break;
    }
    HandleWiiRemoteAccelData(ctx, joystick, data);
}

void GetBaseButtons(ButtonData &data, const uint8_t *r)
{
    data.buttons[0] = r[1];
    data.buttons[1] = r[2];
    data.has_base_buttons = true;
}

void GetAccelerometer(ButtonData &data, const uint8_t *r)
{
    HUX_memcpy(data.accel, &r[3], sizeof(data.accel));
    data.has_accel = true;
}

void GetExtensionData(ButtonData &data, const uint8_t *bytes, int count)
{
    count = std::min(count, MAX_EXTENSION_BYTES);
    // A block of nothing but 0xFF is treated as no data. Decoded, it would push the sticks to the
    // end and widen their learnt range for good.
    bool all_ff = true;
    for (int i = 0; i < count; ++i) {
        all_ff = all_ff && bytes[i] == 0xFF;
    }
    if (!all_ff) {
        HUX_memcpy(data.extension, bytes, (size_t)count);
        data.extension_bytes = (uint8_t)count;
    }
}

/* Where each reporting mode keeps what (0: absent). */
struct PacketLayout {
    uint8_t id;
    bool buttons, accel;
    uint8_t extension_offset, extension_count;
};
// Offset and count must stay within READ_BUFFER_SIZE. Mode 0x35 has buttons at 1, accelerometer at
// 3 and extension bytes from 6: 6 + 16 = 22.
constexpr PacketLayout PACKET_LAYOUTS[] = {
    {0x30, true, false, 0, 0},  {0x31, true, true, 0, 0},   {0x32, true, false, 3, 8},
    {0x33, true, true, 0, 0},   {0x34, true, false, 3, 19}, {0x35, true, true, 6, 16},
    {0x36, true, false, 13, 9}, {0x37, true, false, 16, 6}, {0x3D, false, false, 1, 21},
};

void HandleButtonPacket(Context *ctx, HUX_Joystick *joystick)
{
    const uint8_t *r = ctx->read_buffer;
    const uint8_t wanted = GetButtonPacketType(ctx);
    // The remote may still be in another mode after a change. The right mode is asked for again,
    // and this report is decoded by its own layout all the same.
    if (r[0] != wanted) {
        HUX_LogDebug(HUX_LOG_CATEGORY_INPUT, "HIDAPI Wii: Resetting report mode to %d", wanted);
        RequestButtonPacketType(ctx, wanted);
    }
    const PacketLayout *layout = nullptr;
    for (const PacketLayout &l : PACKET_LAYOUTS) {
        if (l.id == r[0]) {
            layout = &l;
        }
    }
    if (!layout) {
        HUX_LogDebug(HUX_LOG_CATEGORY_INPUT, "HIDAPI Wii: Unsupported button data type %02x", r[0]);
        return;
    }
    // Starts zeroed, so parts that the layout lacks keep their flags false and the handlers skip
    // them.
    ButtonData data = {};
    if (layout->buttons) {
        GetBaseButtons(data, r);
    }
    if (layout->accel) {
        GetAccelerometer(data, r);
    }
    if (layout->extension_count) {
        GetExtensionData(data, &r[layout->extension_offset], layout->extension_count);
    }
    HandleButtonData(ctx, joystick, data);
}

void HandleStatus(Context *ctx, HUX_Joystick *joystick)
{
    const uint8_t *r = ctx->read_buffer;
    const bool had_extension = ctx->extension_type != EXTENSION_NONE;
    const bool has_extension = r[3] & 0x02;

    // A status report carries the base buttons too. Without accelerometer or extension bytes, the
    // other handlers post nothing from it.
    ButtonData data = {};
    GetBaseButtons(data, r);
    HandleButtonData(ctx, joystick, data);

    // The Wii U Pro Controller sends its battery state with its button data instead.
    if (ctx->extension_type != EXTENSION_WII_U_PRO) {
        HUX_PrivateJoystickBatteryLevel(joystick, WiiPowerLevel(r[6]));
    }
    // After an extension change the remote stops sending data reports until a reporting mode is
    // set again, so each status is answered with one.
    ResetButtonPacketType(ctx);
    HUX_LogDebug(HUX_LOG_CATEGORY_INPUT, "HIDAPI Wii: Status update, extension %s\n",
                 has_extension ? "CONNECTED" : "DISCONNECTED");

    // Without an active Motion Plus the flag is compared directly with the identified type;
    // EXTENSION_UNKNOWN counts as having an extension. With one, the change is left to a Motion
    // Plus check that is due at once.
    if (ctx->motion_plus_mode == 0) {
        if (had_extension != has_extension) {
            ctx->disconnected = true;
        }
    } else if (NeedsPeriodicMotionPlusCheck(ctx, true)) {
        ctx->next_motion_plus_check = NonZeroTick(HUX_GetTicks());
    }
}

void HandleResponse(Context *ctx, HUX_Joystick *joystick)
{
    ButtonData data = {};
    GetBaseButtons(data, ctx->read_buffer);
    HandleButtonData(ctx, joystick, data);

    if (ctx->check_stage != 1 && ctx->check_stage != 2) {
        return;
    }
    uint16_t id;
    // An acknowledgement or a failed read ends here with the stage unchanged, so the awaited
    // answer can still be taken when it comes.
    if (!ParseExtensionIdentifyResponse(ctx, &id)) {
        return;
    }
    if (IsMotionPlus(id)) {
        HUX_LogDebug(HUX_LOG_CATEGORY_INPUT, "HIDAPI Wii: Motion Plus CONNECTED (stage %d)\n", ctx->check_stage);
        // Only a difference from the state found at opening ends the joystick, because the
        // gyroscope is added just once, in OpenJoystick.
        if (!ctx->motion_plus_present) {
            ctx->disconnected = true;
        }
    } else if (ctx->check_stage == 1) {
        // No active Motion Plus on the extension port; an inactive one can still answer at its own
        // address. The stage returns to 0 only after that reply.
        ReadRegister(ctx, REGISTER_MOTION_PLUS_ID, 2, false);
        ctx->check_stage = 2;
        return;
    } else {
        HUX_LogDebug(HUX_LOG_CATEGORY_INPUT, "HIDAPI Wii: Motion Plus DISCONNECTED (stage %d)\n", ctx->check_stage);
        if (ctx->motion_plus_present) {
            ctx->disconnected = true;
        }
    }
    ctx->check_stage = 0;
}

void HandleInput(Context *ctx, HUX_Joystick *joystick)
{
    const uint8_t id = ctx->read_buffer[0];
    if (id == INPUT_STATUS) {
        HandleStatus(ctx, joystick);
    } else if (id == INPUT_READ_MEMORY || id == INPUT_ACKNOWLEDGE) {
        HandleResponse(ctx, joystick);
    } else if (id >= INPUT_BUTTON_DATA0 && id <= INPUT_BUTTON_DATA_F) {
        HandleButtonPacket(ctx, joystick);
    } else {
        HUX_LogDebug(HUX_LOG_CATEGORY_INPUT, "HIDAPI Wii: Unexpected input packet of type %x", id);
    }
}

/* Identity, also when the remote comes back. */
void IdentifyDevice(HUX_HIDAPI_Device *device)
{
    Context *ctx = Ctx<Context>(device);
    if (device->vendor_id != USB_VENDOR_NINTENDO) {
        return;
    }
    // Waits for replies from the remote, possibly for seconds. Reconnect releases the update lock
    // around it for that reason.
    ctx->extension_type = ReadExtensionControllerType(ctx);
    HIDAPI_SetDeviceName(device, ExtensionName(ctx->extension_type));
    device->guid.data[15] = (uint8_t)ctx->extension_type;
}

HUX_bool IsSupportedDevice(HUX_HIDAPI_Device *, const char *, HUX_GameControllerType, uint16_t vendor_id,
                           uint16_t product_id, uint16_t, int, int, int, int)
{
    // The product number does not tell a Wii U Pro Controller from a remote; that is decided later
    // by the extension identifier.
    return vendor_id == USB_VENDOR_NINTENDO &&
        (product_id == USB_PRODUCT_NINTENDO_WII_REMOTE || product_id == USB_PRODUCT_NINTENDO_WII_REMOTE2);
}

HUX_bool InitDevice(HUX_HIDAPI_Device *device)
{
    Context *ctx = CreateContext<Context>(device);
    if (!ctx) {
        return HUX_FALSE;
    }
    ctx->player_index = -1;
    // Must come before the joystick is announced, since its name and GUID are set here.
    IdentifyDevice(device);
    /* Silence counts from here, not from the start of the clock. */
    ctx->last_input_tick = HUX_GetTicks();
    return HIDAPI_JoystickConnected(device, nullptr);
}

void SetDevicePlayerIndex(HUX_HIDAPI_Device *device, HUX_JoystickID, int player_index)
{
    Context *ctx = Ctx<Context>(device);
    // Without an open joystick nothing is sent or stored; OpenJoystick fetches the current index
    // itself.
    if (ctx->joystick) {
        ctx->player_index = player_index;
        UpdateSlotLED(ctx);
    }
}

HUX_bool OpenJoystick(HUX_HIDAPI_Device *device, HUX_Joystick *joystick)
{
    Context *ctx = Ctx<Context>(device);
    ctx->joystick = joystick;
    // The extension has to be set up before the Motion Plus is looked for, and that result is
    // needed for the sensors added further down.
    InitializeExtension(ctx);
    GetMotionPlusState(ctx);
    if (NeedsPeriodicMotionPlusCheck(ctx, false)) {
        SchedulePeriodicMotionPlusCheck(ctx);
    }

    if (ctx->extension_type == EXTENSION_NONE || ctx->extension_type == EXTENSION_NUNCHUK) {
        HUX_PrivateJoystickAddSensor(joystick, HUX_SENSOR_ACCEL, SENSOR_RATE);
        if (ctx->extension_type == EXTENSION_NUNCHUK) {
            HUX_PrivateJoystickAddSensor(joystick, HUX_SENSOR_ACCEL_L, SENSOR_RATE);
        }
        // An inactive Motion Plus counts as well: presence decides here, not the mode.
        if (ctx->motion_plus_present) {
            HUX_PrivateJoystickAddSensor(joystick, HUX_SENSOR_GYRO, SENSOR_RATE);
        }
    }

    HUX_AddHintCallback(HINT_USE_BUTTON_LABELS, LabelsHintChanged, ctx);
    ctx->player_index = HUX_JoystickGetPlayerIndex(joystick);
    ctx->player_lights = HUX_GetHintBoolean(HINT_WII_PLAYER_LED, HUX_TRUE);
    UpdateSlotLED(ctx);
    HUX_AddHintCallback(HINT_WII_PLAYER_LED, PlayerLEDHintChanged, ctx);

    // Buttons 0 to 14 are the gamepad's; the remote's own 15 to 25 bring the count to 26. The Wii
    // U Pro Controller has no remote behind it.
    joystick->nbuttons = ctx->extension_type == EXTENSION_WII_U_PRO ? 15 : 26;
    joystick->naxes = 6;
    // The exchanges above may have taken long without UpdateDevice running, so silence is counted
    // afresh.
    ctx->last_input_tick = HUX_GetTicks();
    return HUX_TRUE;
}

int RumbleJoystick(HUX_HIDAPI_Device *device, HUX_Joystick *, uint16_t low, uint16_t high)
{
    Context *ctx = Ctx<Context>(device);
    // The motor is either on or off, so any nonzero strength on either side turns it on. A report
    // goes out only when that changes, and rumble_active then keeps the bit in later reports.
    const bool on = low || high;
    if (on != ctx->rumble_active) {
        const uint8_t report[2] = {OUTPUT_RUMBLE, (uint8_t)(on ? RUMBLE_BIT : 0)};
        WriteOutput(ctx, report, sizeof(report), false);
        ctx->rumble_active = on;
    }
    return 0;
}

uint32_t GetJoystickCapabilities(HUX_HIDAPI_Device *, HUX_Joystick *)
{
    return HUX_JOYCAP_RUMBLE;
}

int SetJoystickSensorsEnabled(HUX_HIDAPI_Device *device, HUX_Joystick *, HUX_bool enabled)
{
    Context *ctx = Ctx<Context>(device);
    if ((bool)enabled == ctx->report_sensors) {
        return 0;
    }
    // Has to be set before ResetButtonPacketType, which picks a mode with or without accelerometer
    // data by it.
    ctx->report_sensors = enabled;
    if (ctx->motion_plus_present) {
        if (enabled) {
            ActivateMotionPlus(ctx);
        } else {
            DeactivateMotionPlus(ctx);
        }
    }
    ResetButtonPacketType(ctx);
    return 0;
}

/* Without an instance: the remote fell silent or changed its extension; its
   next report identifies it again and brings a new joystick. */
HUX_bool Reconnect(HUX_HIDAPI_Device *device, Context *ctx)
{
    int size;
    bool arrived = false;
    // Empties the queue without decoding. That something arrived is all that counts, and old
    // reports are out of the way before identification waits for its replies.
    while ((size = ReadInput(ctx)) > 0) {
        arrived = true;
    }
    if (arrived) {
        {
            const hidapi::ReleasedLock released = hidapi::ReleaseUpdateLock(device);
            IdentifyDevice(device);
        }
        // Without this the old tick would make the new joystick look silent at the next update and
        // end it again.
        ctx->last_input_tick = HUX_GetTicks();
        HIDAPI_JoystickConnected(device, nullptr);
    }
    return size >= 0;
}

HUX_bool UpdateDevice(HUX_HIDAPI_Device *device)
{
    Context *ctx = Ctx<Context>(device);
    if (device->num_joysticks == 0) {
        return Reconnect(device, ctx);
    }
    HUX_Joystick *joystick = OpenJoystickOf(device);
    const uint32_t now = HUX_GetTicks();

    int size;
    // Reports are drained even when the joystick is not open; they still count as a sign of life.
    while ((size = ReadInput(ctx)) > 0) {
        if (joystick) {
            HandleInput(ctx, joystick);
        }
        ctx->last_input_tick = now;
    }
    // Silence is handled like a failed read: with the last report at tick 10000, the joystick ends
    // at about 13000 and the update returns false.
    if (HUX_TICKS_PASSED(now, ctx->last_input_tick + SILENCE_MS)) {
        size = -1;
    }

    if (joystick && ctx->extension_type != EXTENSION_WII_U_PRO) {
        if (ctx->next_motion_plus_check && HUX_TICKS_PASSED(now, ctx->next_motion_plus_check)) {
            CheckMotionPlusConnection(ctx);
            // The check is repeated every eight seconds as long as no Motion Plus is active;
            // otherwise the schedule stays empty until a status report sets it.
            if (NeedsPeriodicMotionPlusCheck(ctx, false)) {
                SchedulePeriodicMotionPlusCheck(ctx);
            } else {
                ctx->next_motion_plus_check = 0;
            }
        }
        // The first request goes out at the first update with an open joystick, then every 15
        // minutes. The answer refreshes the battery level and the extension flag.
        if (ctx->last_status_tick == 0 || HUX_TICKS_PASSED(now, ctx->last_status_tick + STATUS_INTERVAL_MS)) {
            const uint8_t report[2] = {OUTPUT_STATUS_REQUEST, Rumble(ctx)};
            WriteOutput(ctx, report, sizeof(report), false);
            ctx->last_status_tick = NonZeroTick(now);
        }
    }

    // Ends the joystick after all reports are handled. A mere extension change still returns true,
    // and a later update goes through Reconnect. The flag is cleared so that it does not end the
    // next joystick too.
    if (size < 0 || ctx->disconnected) {
        HIDAPI_JoystickDisconnected(device, device->joysticks[0]);
        ctx->disconnected = false;
    }
    return size >= 0;
}

void CloseJoystick(HUX_HIDAPI_Device *device, HUX_Joystick *)
{
    Context *ctx = Ctx<Context>(device);
    // Function and context must be the same as in OpenJoystick for the callbacks to be found and
    // removed.
    HUX_DelHintCallback(HINT_USE_BUTTON_LABELS, LabelsHintChanged, ctx);
    HUX_DelHintCallback(HINT_WII_PLAYER_LED, PlayerLEDHintChanged, ctx);
    ctx->joystick = nullptr;
}

}  // namespace

HUX_HIDAPI_DeviceDriver HUX_HIDAPI_DriverWii = Driver<OptInHints<HINT_WII>>({
    .IsSupportedDevice = IsSupportedDevice,
    .InitDevice = InitDevice,
    .SetDevicePlayerIndex = SetDevicePlayerIndex,
    .UpdateDevice = UpdateDevice,
    .OpenJoystick = OpenJoystick,
    .RumbleJoystick = RumbleJoystick,
    .GetJoystickCapabilities = GetJoystickCapabilities,
    .SetJoystickSensorsEnabled = SetJoystickSensorsEnabled,
    .CloseJoystick = CloseJoystick,
});
