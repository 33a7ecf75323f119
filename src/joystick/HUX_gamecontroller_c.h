/* What the joystick core calls of the game-controller layer. */
#ifndef HUX_gamecontroller_c_h_
#define HUX_gamecontroller_c_h_

#include "HUX_internal.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The mapping store, loaded at joystick start and dropped at its stop. */
int HUX_GameControllerInitMappings(void);
void HUX_GameControllerQuitMappings(void);

/* Sends a guide-button release that the layer held back. */
void HUX_GameControllerHandleDelayedGuideButton(HUX_Joystick *joystick);

/* The "HUX_GAMECONTROLLER_IGNORE_DEVICES" rules. */
HUX_bool HUX_ShouldIgnoreGameController(const char *name, HUX_JoystickGUID guid);

#ifdef __cplusplus
}
#endif

#endif
