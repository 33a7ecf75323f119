/* Game controllers: joysticks described as gamepads. */
#ifndef HUX_gamecontroller_h_
#define HUX_gamecontroller_h_

#include "HUX_stdinc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The controller family a device belongs to. */
typedef enum {
    HUX_CONTROLLER_TYPE_UNKNOWN = 0,
    HUX_CONTROLLER_TYPE_XBOX360 = 1,
    HUX_CONTROLLER_TYPE_XBOXONE = 2,
    HUX_CONTROLLER_TYPE_PS3 = 3,
    HUX_CONTROLLER_TYPE_PS4 = 4,
    HUX_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO = 5,
    HUX_CONTROLLER_TYPE_VIRTUAL = 6,
    HUX_CONTROLLER_TYPE_PS5 = 7,
    HUX_CONTROLLER_TYPE_AMAZON_LUNA = 8,
    HUX_CONTROLLER_TYPE_GOOGLE_STADIA = 9,
    HUX_CONTROLLER_TYPE_NVIDIA_SHIELD = 10,
    HUX_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_LEFT = 11,
    HUX_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_RIGHT = 12,
    HUX_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_PAIR = 13
} HUX_GameControllerType;

#ifdef __cplusplus
}
#endif

#endif
