/* What the Xbox drivers share: their hints, the reporting of button bits,
   and the Xbox 360 state report with the player lights of the wired and
   wireless pads. */
#ifndef HUX_hidapi_xbox_h_
#define HUX_hidapi_xbox_h_

#include "HUX_hidapijoystick_c.h"
#include "joystick/HUX_joystick_c.h"

#define HUX_XBOX_HINT "HUX_JOYSTICK_HIDAPI_XBOX"
#define HUX_XBOX360_HINT "HUX_JOYSTICK_HIDAPI_XBOX_360"
#define HUX_XBOX360_HINT_PLAYER_LED "HUX_JOYSTICK_HIDAPI_XBOX_360_PLAYER_LED"

/* No button: a bit that means nothing. */
#define HUX_XBOX_NO_BUTTON 0xFF

/* Reports the eight bits of a byte as the buttons of a table, bit 0 first. */
inline void HIDAPI_Xbox_ReportBits(HUX_Joystick *joystick, uint8_t bits, const uint8_t (&buttons)[8])
{
    for (int bit = 0; bit < 8; ++bit) {
        if (buttons[bit] != HUX_XBOX_NO_BUTTON) {
            HUX_PrivateJoystickButton(joystick, buttons[bit], (bits >> bit) & 1);
        }
    }
}

/* The device's zeroed context, or NULL with the out-of-memory error. */
template <typename Context>
Context *HIDAPI_Xbox_NewContext(HUX_HIDAPI_Device *device)
{
    Context *ctx = (Context *)HUX_calloc(1, sizeof(Context));
    if (!ctx) {
        HUX_OutOfMemory();
        return NULL;
    }
    ctx->device = device;
    device->context = ctx;
    return ctx;
}

/* A driver's enabling hints, most specific first: each is watched, and the
   first that is set decides, else "HUX_JOYSTICK_HIDAPI", else on. */
template <const auto &hints>
struct HIDAPI_XboxHints {
    static void Register(HUX_HintCallback callback, void *userdata)
    {
        for (const char *hint : hints) {
            HUX_AddHintCallback(hint, callback, userdata);
        }
    }
    static void Unregister(HUX_HintCallback callback, void *userdata)
    {
        for (const char *hint : hints) {
            HUX_DelHintCallback(hint, callback, userdata);
        }
    }
    static HUX_bool IsEnabled(void)
    {
        HUX_bool value = HUX_GetHintBoolean("HUX_JOYSTICK_HIDAPI", HUX_TRUE);
        for (size_t i = HUX_arraysize(hints); i-- > 0;) {
            value = HUX_GetHintBoolean(hints[i], value);
        }
        return value;
    }
};

#define HUX_XBOX360_NUM_AXES 6
#define HUX_XBOX360_NUM_BUTTONS 15
/* The state report: type 0, its length, two button bytes, two trigger
   bytes, four sticks (s16, Y up). */
#define HUX_XBOX360_STATE_MIN_SIZE 14
#define HUX_XBOX360_STATE_COPY 64 /* bytes of a report kept for the next one */

/* Reports a state report of size bytes, buttons only where their byte
   changed since last_state, which then takes the report's first 64 bytes.
   A report too short for its sticks is dropped. */
void HIDAPI_Xbox360_HandleState(HUX_Joystick *joystick, uint8_t *last_state, const uint8_t *data, int size);

/* The lights byte: 0 for off, else 6 + the player index's signed remainder
   by 4 (players 0 to 3 light 6 to 9). */
uint8_t HIDAPI_Xbox360_LightsValue(bool on, int player_index);

/* Queues a rumble report: 0, or -1 when the queue does not take it. */
int HIDAPI_Xbox360_SendRumble(HUX_HIDAPI_Device *device, const uint8_t *report, int size);

/* The player-lights hint watcher over a context with player_lights, whose
   Update writes the lights; a change of the hint writes them once. */
template <typename Context, void (*Update)(Context *)>
void HIDAPI_Xbox360_PlayerLedHintChanged(void *userdata, const char *, const char *, const char *value)
{
    Context *ctx = (Context *)userdata;
    const bool on = HUX_GetStringBoolean(value, HUX_TRUE) != HUX_FALSE;
    HUX_LockJoysticks();
    if (on != ctx->player_lights) {
        ctx->player_lights = on;
        Update(ctx);
    }
    HUX_UnlockJoysticks();
}

/* The open of an Xbox 360 pad: a fresh state, the lights for the joystick's
   player as the hint says, the hint followed, the layout and power level. */
template <typename Context, void (*Update)(Context *)>
void HIDAPI_Xbox360_Open(Context *ctx, HUX_Joystick *joystick, HUX_JoystickPowerLevel power)
{
    HUX_zero(ctx->last_state);
    ctx->player_index = HUX_JoystickGetPlayerIndex(joystick);
    ctx->player_lights = HUX_GetHintBoolean(HUX_XBOX360_HINT_PLAYER_LED, HUX_TRUE) != HUX_FALSE;
    Update(ctx);
    HUX_AddHintCallback(HUX_XBOX360_HINT_PLAYER_LED, HIDAPI_Xbox360_PlayerLedHintChanged<Context, Update>, ctx);
    joystick->nbuttons = HUX_XBOX360_NUM_BUTTONS;
    joystick->naxes = HUX_XBOX360_NUM_AXES;
    joystick->epowerlevel = power;
}

template <typename Context, void (*Update)(Context *)>
void HIDAPI_Xbox360_Close(Context *ctx)
{
    HUX_DelHintCallback(HUX_XBOX360_HINT_PLAYER_LED, HIDAPI_Xbox360_PlayerLedHintChanged<Context, Update>, ctx);
}

/* The slots of requests that the Xbox 360 pads do not support, and those
   that every Xbox driver answers alike. */
inline int HIDAPI_Xbox_GetDevicePlayerIndex(HUX_HIDAPI_Device *, HUX_JoystickID)
{
    return -1;
}
inline int HIDAPI_Xbox360_RumbleJoystickTriggers(HUX_HIDAPI_Device *, HUX_Joystick *, uint16_t, uint16_t)
{
    return HUX_Unsupported();
}
inline uint32_t HIDAPI_Xbox360_GetJoystickCapabilities(HUX_HIDAPI_Device *, HUX_Joystick *)
{
    return HUX_JOYCAP_RUMBLE;
}
inline int HIDAPI_Xbox360_SetJoystickLED(HUX_HIDAPI_Device *, HUX_Joystick *, uint8_t, uint8_t, uint8_t)
{
    return HUX_Unsupported();
}
inline int HIDAPI_Xbox_SendJoystickEffect(HUX_HIDAPI_Device *, HUX_Joystick *, const void *, int)
{
    return HUX_Unsupported();
}
inline int HIDAPI_Xbox_SetJoystickSensorsEnabled(HUX_HIDAPI_Device *, HUX_Joystick *, HUX_bool)
{
    return HUX_Unsupported();
}
inline void HIDAPI_Xbox_FreeDevice(HUX_HIDAPI_Device *)
{
}

#endif
