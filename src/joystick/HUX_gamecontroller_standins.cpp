/* The game-controller layer until it is in this build: no mappings, so no
   device is a game controller. */
#include "HUX_internal.h"

#include "HUX_gamecontroller_c.h"

HUX_INTERNAL int HUX_GameControllerInit(void)
{
    return 0;
}

HUX_INTERNAL void HUX_GameControllerQuit(void)
{
}

HUX_INTERNAL int HUX_GameControllerInitMappings(void)
{
    return 0;
}

HUX_INTERNAL void HUX_GameControllerQuitMappings(void)
{
}

HUX_INTERNAL void HUX_GameControllerHandleDelayedGuideButton(HUX_Joystick *joystick)
{
    (void)joystick;
}

HUX_INTERNAL HUX_bool HUX_ShouldIgnoreGameController(const char *name, HUX_JoystickGUID guid)
{
    (void)name;
    (void)guid;
    return HUX_FALSE;
}

HUX_bool HUX_IsGameController(int joystick_index)
{
    (void)joystick_index;
    return HUX_FALSE;
}
