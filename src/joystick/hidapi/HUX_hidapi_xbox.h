/* What the Xbox drivers share: their hints, and the Xbox 360 state report
   with the player lights of the wired and wireless pads. */
#ifndef HUX_hidapi_xbox_h_
#define HUX_hidapi_xbox_h_

#include "HUX_internal.h"

#include "HUX_hidapi_driver_common.h"

namespace hidapi_xbox {

using namespace hidapi;

constexpr char HINT_XBOX[] = "HUX_JOYSTICK_HIDAPI_XBOX";
constexpr char HINT_XBOX_360[] = "HUX_JOYSTICK_HIDAPI_XBOX_360";
constexpr char HINT_XBOX_360_PLAYER_LED[] = "HUX_JOYSTICK_HIDAPI_XBOX_360_PLAYER_LED";

constexpr int XBOX360_NUM_AXES = 6;
constexpr int XBOX360_NUM_BUTTONS = 15;
/* The state report, type 0; sticks are s16 with Y up. */
struct Xbox360State {
    uint8_t type, length, buttons[2];
    uint8_t left_trigger, right_trigger;
    uint8_t left_x[2], left_y[2], right_x[2], right_y[2];
};
static_assert(sizeof(Xbox360State) == 14, "Xbox 360 state report");
constexpr int XBOX360_STATE_COPY = 64; /* bytes of a report kept for the next one */

/* Reports a state report of size bytes, buttons only where their byte
   changed since last_state, which then takes the report's first 64 bytes.
   A report too short for its sticks is dropped. */
void HandleXbox360State(HUX_Joystick *joystick, uint8_t *last_state, const uint8_t *data, int size);

/* The lights byte: 0 for off, else 6 + the player index's signed remainder
   by 4 (players 0 to 3 light 6 to 9). */
uint8_t Xbox360LightsValue(bool on, int player_index);

/* The open of an Xbox 360 pad over a context with last_state,
   player_index and player_lights, whose Update writes the lights: a fresh
   state, the lights for the joystick's player as the hint says, the hint
   followed, the layout and power level. */
template <typename Context, void (*Update)(Context *)>
void OpenXbox360(Context *ctx, HUX_Joystick *joystick, HUX_JoystickPowerLevel power)
{
    HUX_zero(ctx->last_state);
    ctx->player_index = HUX_JoystickGetPlayerIndex(joystick);
    ctx->player_lights = HUX_GetHintBoolean(HINT_XBOX_360_PLAYER_LED, HUX_TRUE) != HUX_FALSE;
    Update(ctx);
    HUX_AddHintCallback(HINT_XBOX_360_PLAYER_LED, PlayerLightsHintChanged<Context, Update>, ctx);
    joystick->nbuttons = XBOX360_NUM_BUTTONS;
    joystick->naxes = XBOX360_NUM_AXES;
    joystick->epowerlevel = power;
}

template <typename Context, void (*Update)(Context *)>
void CloseXbox360(Context *ctx)
{
    HUX_DelHintCallback(HINT_XBOX_360_PLAYER_LED, PlayerLightsHintChanged<Context, Update>, ctx);
}

/* The Xbox 360 pads can rumble. */
inline uint32_t GetXbox360Capabilities(HUX_HIDAPI_Device *, HUX_Joystick *)
{
    return HUX_JOYCAP_RUMBLE;
}

}  // namespace hidapi_xbox

#endif
