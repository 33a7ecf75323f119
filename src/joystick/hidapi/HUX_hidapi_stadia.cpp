/* The Google Stadia controller: one state report and a rumble report. */
#include "HUX_internal.h"

#include "HUX_hidapi_pads.h"
#include "HUX_hidapi_rumble.h"

namespace {

using namespace hidapi_pads;

constexpr char HINT_STADIA[] = "HUX_JOYSTICK_HIDAPI_STADIA";
constexpr uint8_t REPORT_STATE = 0x03;
constexpr int STATE_MIN_SIZE = 10;
constexpr uint8_t STICK_CENTRE = 0x80;

/* The previous report. */
struct Context {
    uint8_t last_state[64];
};

Context *Ctx(HUX_HIDAPI_Device *device)
{
    return (Context *)device->context;
}

int16_t StickAxis(uint8_t b)
{
    if (b == STICK_CENTRE) {
        return 0;
    }
    const int value = (int)HIDAPI_RemapVal((float)(b - 128), -127, 127, INT16_MIN, INT16_MAX);
    return (int16_t)(value < INT16_MIN ? INT16_MIN : value);
}

constexpr BitButton byte2[] = { { 6, 4 }, { 4, 5 }, { 5, 6 }, { 7, 8 }, { 0, 15 }, { 1, 16 } };
constexpr BitButton byte3[] = { { 6, 0 }, { 5, 1 }, { 4, 2 }, { 3, 3 }, { 2, 9 }, { 1, 10 }, { 0, 7 } };

void HandleState(HUX_Joystick *joystick, Context *ctx, const uint8_t *data, int size)
{
    if (size < STATE_MIN_SIZE || data[0] != REPORT_STATE) {
        return;
    }
    const uint8_t *last = ctx->last_state;
    if (data[1] != last[1]) {
        ReportDpad(joystick, data[1]);
    }
    if (data[2] != last[2]) {
        ReportBits(joystick, data[2], byte2);
    }
    if (data[3] != last[3]) {
        ReportBits(joystick, data[3], byte3);
    }
    for (uint8_t axis = 0; axis < 4; ++axis) {
        HUX_PrivateJoystickAxis(joystick, axis, StickAxis(data[4 + axis]));
    }
    HUX_PrivateJoystickAxis(joystick, 4, (int16_t)(data[8] * 257 - 32768));
    HUX_PrivateJoystickAxis(joystick, 5, (int16_t)(data[9] * 257 - 32768));
    KeepReport(ctx->last_state, data, size);
}

HUX_bool IsSupportedDevice(HUX_HIDAPI_Device *, const char *, HUX_GameControllerType type, uint16_t, uint16_t,
                           uint16_t, int, int, int, int)
{
    return type == HUX_CONTROLLER_TYPE_GOOGLE_STADIA;
}

HUX_bool InitDevice(HUX_HIDAPI_Device *device)
{
    device->type = HUX_CONTROLLER_TYPE_GOOGLE_STADIA;
    return hidapi_pads::InitDevice(device, sizeof(Context), "Google Stadia Controller");
}

HUX_bool UpdateDevice(HUX_HIDAPI_Device *device)
{
    if (device->num_joysticks <= 0) {
        return HUX_FALSE;
    }
    HUX_Joystick *joystick = OpenJoystickOf(device);
    uint8_t data[64];
    const int last = ReadReports(device, data, [&](const uint8_t *report, int size) {
        if (joystick) {
            HandleState(joystick, Ctx(device), report, size);
        }
    });
    return FinishUpdate(device, last);
}

HUX_bool OpenJoystick(HUX_HIDAPI_Device *device, HUX_Joystick *joystick)
{
    HUX_zerop(Ctx(device));
    joystick->nbuttons = 17;
    joystick->naxes = 6;
    joystick->epowerlevel = HUX_JOYSTICK_POWER_WIRED;
    return HUX_TRUE;
}

int RumbleJoystick(HUX_HIDAPI_Device *device, HUX_Joystick *, uint16_t low, uint16_t high)
{
    const uint8_t report[] = { 0x05, (uint8_t)low, (uint8_t)(low >> 8), (uint8_t)high, (uint8_t)(high >> 8) };
    if (HUX_HIDAPI_SendRumble(device, report, sizeof(report)) != (int)sizeof(report)) {
        return HUX_SetError("Couldn't send rumble packet");
    }
    return 0;
}

uint32_t GetJoystickCapabilities(HUX_HIDAPI_Device *, HUX_Joystick *)
{
    return HUX_JOYCAP_RUMBLE;
}

}  // namespace

HUX_HIDAPI_DeviceDriver HUX_HIDAPI_DriverStadia = {
    HINT_STADIA,
    HUX_TRUE,
    RegisterHints<HINT_STADIA>,
    UnregisterHints<HINT_STADIA>,
    EnabledWithHidapi<HINT_STADIA>,
    IsSupportedDevice,
    InitDevice,
    NoPlayerIndex,
    IgnorePlayerIndex,
    UpdateDevice,
    OpenJoystick,
    RumbleJoystick,
    NoRumble,
    GetJoystickCapabilities,
    NoLED,
    NoEffect,
    NoSensors,
    NoClose,
    NoFree,
};
