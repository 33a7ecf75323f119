/* The controller drivers that are not in this build yet: each driver
   follows its enabling hint and matches no device. */
#include "HUX_internal.h"

#include "HUX_hidapijoystick_c.h"

namespace {

// Builds complete driver tables for controllers that cannot be served here, so that code which
// walks the drivers finds every slot filled. A row of standins gives a driver its hint and its
// default, and the row number N is a template argument that ties the hint functions to that row.
// StandInDriver<N> puts those functions together with slots that refuse, ignore or return nothing,
// and the definitions at the end pick their rows by number.
struct StandIn {
    const char *hint;
    bool on_by_default; /* else off whatever "HUX_JOYSTICK_HIDAPI" says */
};

// The position of a row is its identity: StandInDriver<7> is the Stadia driver because that row is
// the eighth. Inserting, removing or moving a row means renumbering the definitions at the end.
constexpr StandIn standins[] = {
    { "HUX_JOYSTICK_HIDAPI_GAMECUBE", true },
    { "HUX_JOYSTICK_HIDAPI_LUNA", true },
    { "HUX_JOYSTICK_HIDAPI_SHIELD", true },
    { "HUX_JOYSTICK_HIDAPI_PS3", false },
    { "HUX_JOYSTICK_HIDAPI_PS3", false },
    { "HUX_JOYSTICK_HIDAPI_PS4", true },
    { "HUX_JOYSTICK_HIDAPI_PS5", true },
    { "HUX_JOYSTICK_HIDAPI_STADIA", true },
    { "HUX_JOYSTICK_HIDAPI_STEAM", false },
    { "HUX_JOYSTICK_HIDAPI_NINTENDO_CLASSIC", true },
    { "HUX_JOYSTICK_HIDAPI_JOY_CONS", true },
    { "HUX_JOYSTICK_HIDAPI_SWITCH", true },
    { "HUX_JOYSTICK_HIDAPI_WII", false },
    { "HUX_JOYSTICK_HIDAPI_XBOX_360", true },
    { "HUX_JOYSTICK_HIDAPI_XBOX_360_WIRELESS", true },
    { "HUX_JOYSTICK_HIDAPI_XBOX_ONE", true },
    { "HUX_JOYSTICK_HIDAPI_COMBINED", true }, /* read by nothing */
};

// The row is a template argument because a driver slot is a plain function pointer and the
// callback signature has no room for a row number.
template <int N>
void RegisterHints(HUX_HintCallback callback, void *userdata)
{
    HUX_AddHintCallback(standins[N].hint, callback, userdata);
}

template <int N>
void UnregisterHints(HUX_HintCallback callback, void *userdata)
{
    HUX_DelHintCallback(standins[N].hint, callback, userdata);
}

template <int N>
HUX_bool IsEnabled(void)
{
    // The driver's own hint wins when it is set. With "HUX_JOYSTICK_HIDAPI" off and no hint of its
    // own, a row with true falls back to off; a row with false falls back to off without that
    // general hint being read.
    const HUX_bool fallback = standins[N].on_by_default && HUX_GetHintBoolean("HUX_JOYSTICK_HIDAPI", HUX_TRUE);
    return HUX_GetHintBoolean(standins[N].hint, fallback);
}

HUX_bool IsSupportedDevice(HUX_HIDAPI_Device *, const char *, HUX_GameControllerType, uint16_t, uint16_t, uint16_t,
                           int, int, int, int)
{
    return HUX_FALSE;
}

template <int N>
constexpr HUX_HIDAPI_DeviceDriver StandInDriver()
{
    // Filled by position, so the order has to follow the fields of HUX_HIDAPI_DeviceDriver. The
    // lambdas capture nothing and so convert to function pointers; the casts on their results give
    // the exact return type the slot needs for that conversion.
    return {
        standins[N].hint,
        HUX_TRUE,
        RegisterHints<N>,
        UnregisterHints<N>,
        IsEnabled<N>,
        IsSupportedDevice,
        [](HUX_HIDAPI_Device *) { return (HUX_bool)HUX_FALSE; },                   /* InitDevice */
        [](HUX_HIDAPI_Device *, HUX_JoystickID) { return -1; },                     /* GetDevicePlayerIndex */
        [](HUX_HIDAPI_Device *, HUX_JoystickID, int) {},                            /* SetDevicePlayerIndex */
        [](HUX_HIDAPI_Device *) { return (HUX_bool)HUX_FALSE; },                   /* UpdateDevice */
        [](HUX_HIDAPI_Device *, HUX_Joystick *) { return (HUX_bool)HUX_FALSE; },   /* OpenJoystick */
        [](HUX_HIDAPI_Device *, HUX_Joystick *, uint16_t, uint16_t) { return HUX_Unsupported(); },
        [](HUX_HIDAPI_Device *, HUX_Joystick *, uint16_t, uint16_t) { return HUX_Unsupported(); },
        [](HUX_HIDAPI_Device *, HUX_Joystick *) { return (uint32_t)0; },          /* GetJoystickCapabilities */
        [](HUX_HIDAPI_Device *, HUX_Joystick *, uint8_t, uint8_t, uint8_t) { return HUX_Unsupported(); },
        [](HUX_HIDAPI_Device *, HUX_Joystick *, const void *, int) { return HUX_Unsupported(); },
        [](HUX_HIDAPI_Device *, HUX_Joystick *, HUX_bool) { return HUX_Unsupported(); },
        [](HUX_HIDAPI_Device *, HUX_Joystick *) {},                                 /* CloseJoystick */
        [](HUX_HIDAPI_Device *) {},                                                 /* FreeDevice */
    };
}

}  // namespace

// The number is the row's index in standins, counted from 0.
HUX_HIDAPI_DeviceDriver HUX_HIDAPI_DriverLuna = StandInDriver<1>();
HUX_HIDAPI_DeviceDriver HUX_HIDAPI_DriverShield = StandInDriver<2>();
HUX_HIDAPI_DeviceDriver HUX_HIDAPI_DriverStadia = StandInDriver<7>();
HUX_HIDAPI_DeviceDriver HUX_HIDAPI_DriverSteam = StandInDriver<8>();
HUX_HIDAPI_DeviceDriver HUX_HIDAPI_DriverXbox360 = StandInDriver<13>();
HUX_HIDAPI_DeviceDriver HUX_HIDAPI_DriverXbox360W = StandInDriver<14>();
HUX_HIDAPI_DeviceDriver HUX_HIDAPI_DriverXboxOne = StandInDriver<15>();
