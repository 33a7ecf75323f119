/* The Xbox 360 wireless receiver driver: one controller slot per device,
   announced and removed as the receiver's connection reports come and go. */
#include "HUX_internal.h"

#include "HUX_hidapi_xbox.h"

namespace {

using namespace hidapi_xbox;

constexpr uint16_t VENDOR_MICROSOFT = 0x045E;
// Looked up only for interfaces with protocol 0; an interface with the slot protocol is judged by
// its controller type instead.
constexpr uint16_t RECEIVER_PRODUCTS[] = {0x0291, 0x02A9, 0x0719};
constexpr int XB360W_IFACE_PROTOCOL = 0x81;

constexpr int READ_SIZE = 64;

/* Report 0x08: whether a controller is in the slot. */
constexpr uint8_t CONNECTION_REPORT = 0x08;
constexpr uint8_t CONNECTED_BIT = 0x80;
struct ConnectionReport {
    uint8_t id, status;
};
// HandleReport tells a connection report from a slot report by its exact size, so these sizes are
// part of the decoding and not just a layout check.
static_assert(sizeof(ConnectionReport) == 2, "connection report");

/* The slot reports, 29 bytes: a head that tells what follows. A battery
   level, in one of two places by the head, or the state report. */
constexpr uint8_t BATTERY_FIRST_FORM[4] = {0x00, 0x0F, 0x00, 0xF0};
constexpr uint8_t BATTERY_SECOND_FORM[4] = {0x00, 0x00, 0x00, 0x13};
// The level is byte 17 here, after 4 bytes of head and 13 reserved ones, and byte 4 in the second
// form.
struct BatteryFirstForm {
    uint8_t head[4], reserved[13], level, rest[11];
};
struct BatterySecondForm {
    uint8_t head[4], level, rest[24];
};
/* With head[0] 0 and bit 0 of head[1] set. */
struct StateForm {
    uint8_t head[4];
    Xbox360State state;
    uint8_t rest[11];
};
constexpr int SLOT_REPORT_SIZE = 29;
// HandleReport checks the size once, against 29, before it views the bytes as one of these forms.
// A form of another size could read past the report.
static_assert(sizeof(BatteryFirstForm) == SLOT_REPORT_SIZE && sizeof(BatterySecondForm) == SLOT_REPORT_SIZE &&
                  sizeof(StateForm) == SLOT_REPORT_SIZE,
              "slot reports");

constexpr uint8_t INIT_PACKET[12] = {0x08, 0x00, 0x0F, 0xC0};
constexpr int LIGHTS_SIZE = 12;
constexpr int RUMBLE_SIZE = 12;

constexpr char HINT_XBOX_360_WIRELESS[] = "HUX_JOYSTICK_HIDAPI_XBOX_360_WIRELESS";
using Hints = EnablingHints<HINT_XBOX_360_WIRELESS, HINT_XBOX_360, HINT_XBOX>;

// One per slot, living through many controllers. connected follows the receiver's reports and not
// whether a joystick is open, so a pad can be connected here with nobody using it.
struct Context {
    HUX_HIDAPI_Device *device;
    bool connected; /* the receiver last reported a controller here */
    int player_index;
    bool player_lights; /* false until the first open */
    uint8_t last_state[XBOX360_STATE_COPY];
};

void UpdateLights(Context *ctx)
{
    const uint8_t v = Xbox360LightsValue(ctx->player_lights, ctx->player_index);
    // The lights value goes into the low bits over 0x40: player 1 gives 7 and so 0x47, off gives
    // 0x40. The initialiser fills the other eight bytes with 0.
    const uint8_t report[LIGHTS_SIZE] = {0x00, 0x00, 0x08, (uint8_t)(0x40 + v % 14)};
    HUX_hid_write(ctx->device->dev, report, sizeof(report));
}

HUX_bool IsSupportedDevice(HUX_HIDAPI_Device *, const char *, HUX_GameControllerType type, uint16_t vendor_id,
                           uint16_t product_id, uint16_t, int, int, int, int interface_protocol)
{
    // Protocol 0 says nothing about a slot, so the vendor and product have to settle it, whatever
    // type the pad was given.
    if (vendor_id == VENDOR_MICROSOFT && interface_protocol == 0) {
        for (uint16_t product : RECEIVER_PRODUCTS) {
            if (product_id == product) {
                return HUX_TRUE;
            }
        }
    }
    return type == HUX_CONTROLLER_TYPE_XBOX360 && interface_protocol == XB360W_IFACE_PROTOCOL;
}

// Unlike the wired driver this announces no joystick: the slot may be empty, and HandleReport does
// it once a connection report has the bit set.
HUX_bool InitDevice(HUX_HIDAPI_Device *device)
{
    HIDAPI_SetDeviceName(device, "Xbox 360 Wireless Controller");
    if (!CreateContext<Context>(device)) {
        return HUX_FALSE;
    }
    // A short write counts as a failure too, and the device is then not taken on.
    if (HUX_hid_write(device->dev, INIT_PACKET, sizeof(INIT_PACKET)) != (int)sizeof(INIT_PACKET)) {
        HUX_SetError("Couldn't write init packet");
        return HUX_FALSE;
    }
    device->type = HUX_CONTROLLER_TYPE_XBOX360;
    return HUX_TRUE;
}

void SetDevicePlayerIndex(HUX_HIDAPI_Device *device, HUX_JoystickID, int player_index)
{
    Context *ctx = Ctx<Context>(device);
    // Works without an open joystick as well. Before the first open player_lights is false, so
    // such a call keeps the index but sends 0x40, lights off.
    if (ctx) {
        ctx->player_index = player_index;
        UpdateLights(ctx);
    }
}

// The limits fall between whole levels: 0 to 12 are empty, 13 to 51 low, 52 to 178 medium and 179
// to 255 full.
HUX_JoystickPowerLevel BatteryLevel(uint8_t level)
{
    const float fraction = (float)level / 255.0f;
    if (fraction <= 0.05f) {
        return HUX_JOYSTICK_POWER_EMPTY;
    }
    if (fraction <= 0.2f) {
        return HUX_JOYSTICK_POWER_LOW;
    }
    if (fraction <= 0.7f) {
        return HUX_JOYSTICK_POWER_MEDIUM;
    }
    return HUX_JOYSTICK_POWER_FULL;
}

/* Removes the slot's joystick; the next connection report with the bit set
   announces a new one. */
void Disconnect(HUX_HIDAPI_Device *device, Context *ctx)
{
    ctx->connected = false;
    // A slot may fail before any controller was announced, and then there is no joysticks[0] to
    // remove.
    if (device->num_joysticks > 0) {
        HIDAPI_JoystickDisconnected(device, device->joysticks[0]);
    }
}

// joystick is passed by address because a removal in the middle of a pass has to stop the later
// reports of the same pass from using it.
void HandleReport(HUX_HIDAPI_Device *device, Context *ctx, HUX_Joystick **joystick, const uint8_t *data, int size)
{
    if (size == (int)sizeof(ConnectionReport) && data[0] == CONNECTION_REPORT) {
        const bool connected = (ReportAs<ConnectionReport>(data).status & CONNECTED_BIT) != 0;
        // A repeated report must not announce a second joystick or remove one twice, so only a
        // change goes on.
        if (connected == ctx->connected) {
            return;
        }
        if (connected) {
            ctx->connected = true;
            HIDAPI_JoystickConnected(device, nullptr);
        } else {
            Disconnect(device, ctx);
            *joystick = nullptr; /* closed with the instance */
        }
        return;
    }
    if (size != SLOT_REPORT_SIZE || !*joystick) {
        return;
    }
    // Battery heads are tested before the state: the first form has 0x0F in head[1], whose bit 0
    // is set, so the state test would take it for buttons and sticks.
    if (HUX_memcmp(data, BATTERY_FIRST_FORM, sizeof(BATTERY_FIRST_FORM)) == 0) {
        HUX_PrivateJoystickBatteryLevel(*joystick, BatteryLevel(ReportAs<BatteryFirstForm>(data).level));
    } else if (HUX_memcmp(data, BATTERY_SECOND_FORM, sizeof(BATTERY_SECOND_FORM)) == 0) {
        HUX_PrivateJoystickBatteryLevel(*joystick, BatteryLevel(ReportAs<BatterySecondForm>(data).level));
    } else if (data[0] == 0x00 && (data[1] & 0x01)) {
        constexpr int state_offset = offsetof(StateForm, state);
        // The state starts at byte 4, so the decoder sees 29 - 4 = 25 bytes, enough for its 14,
        // and keeps all 25 in last_state.
        HandleXbox360State(*joystick, ctx->last_state, data + state_offset, size - state_offset);
    }
}

HUX_bool UpdateDevice(HUX_HIDAPI_Device *device)
{
    Context *ctx = Ctx<Context>(device);
    /* Looked up once: a pad announced in this pass is not open yet. */
    HUX_Joystick *joystick = OpenJoystickOf(device);
    uint8_t data[READ_SIZE];
    const int size = ReadReports(device, data, [&](const uint8_t *report, int report_size) {
        HandleReport(device, ctx, &joystick, report, report_size);
    });
    // A failed read means that the receiver itself is gone, so the slot is emptied without waiting
    // for a connection report.
    if (size < 0) {
        Disconnect(device, ctx);
    }
    return size >= 0;
}

HUX_bool OpenJoystick(HUX_HIDAPI_Device *device, HUX_Joystick *joystick)
{
    /* The power level is unknown until a battery report. */
    OpenXbox360<Context, UpdateLights>(Ctx<Context>(device), joystick, HUX_JOYSTICK_POWER_UNKNOWN);
    return HUX_TRUE;
}

int RumbleJoystick(HUX_HIDAPI_Device *device, HUX_Joystick *, uint16_t low_frequency_rumble,
                   uint16_t high_frequency_rumble)
{
    // Seven bytes are given and the other five are 0. Each motor gets the high byte of its
    // strength, so 0xFFFF becomes 0xFF.
    const uint8_t report[RUMBLE_SIZE] = {
        0x00, 0x01, 0x0F, 0xC0, 0x00, (uint8_t)(low_frequency_rumble >> 8), (uint8_t)(high_frequency_rumble >> 8)};
    return SendReport(device, report, sizeof(report));
}

void CloseJoystick(HUX_HIDAPI_Device *device, HUX_Joystick *)
{
    // Only the hint callback goes; connected and last_state stay, as the controller may still be
    // in the slot. The next open clears last_state.
    CloseXbox360<Context, UpdateLights>(Ctx<Context>(device));
}

}  // namespace

// Any of the hints of this family can bear on this driver, the most specific one being listed
// first.
HUX_HIDAPI_DeviceDriver HUX_HIDAPI_DriverXbox360W = Driver<Hints>({
    .IsSupportedDevice = IsSupportedDevice,
    .InitDevice = InitDevice,
    .SetDevicePlayerIndex = SetDevicePlayerIndex,
    .UpdateDevice = UpdateDevice,
    .OpenJoystick = OpenJoystick,
    .RumbleJoystick = RumbleJoystick,
    .GetJoystickCapabilities = GetXbox360Capabilities,
    .CloseJoystick = CloseJoystick,
});
