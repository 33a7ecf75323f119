/* What the Xbox drivers share: their hints, and the Xbox 360 state report
   with the player lights of the wired and wireless pads. */
#ifndef HUX_hidapi_xbox_h_
#define HUX_hidapi_xbox_h_

#include "HUX_hidapi_driver_common.h"

constexpr char HUX_XBOX_HINT[] = "HUX_JOYSTICK_HIDAPI_XBOX";
constexpr char HUX_XBOX360_HINT[] = "HUX_JOYSTICK_HIDAPI_XBOX_360";
#define HUX_XBOX360_HINT_PLAYER_LED "HUX_JOYSTICK_HIDAPI_XBOX_360_PLAYER_LED"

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

/* The Xbox 360 pads can rumble. */
inline uint32_t HIDAPI_Xbox360_GetJoystickCapabilities(HUX_HIDAPI_Device *, HUX_Joystick *)
{
    return HUX_JOYCAP_RUMBLE;
}

#endif
