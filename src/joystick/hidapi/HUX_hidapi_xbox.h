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

/* The first hint set of a chain, else the default. */
inline HUX_bool HIDAPI_Xbox_HintChain(const char *const *hints, int count)
{
    HUX_bool value = HUX_GetHintBoolean("HUX_JOYSTICK_HIDAPI", HUX_TRUE);
    for (int i = count - 1; i >= 0; --i) {
        value = HUX_GetHintBoolean(hints[i], value);
    }
    return value;
}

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

#endif
