/* Stand-ins for the keyboard, gesture, joystick and sensor layers, which the
   pump and the push call; each layer replaces its functions here with its
   own when it joins the build. */
#include "HUX_internal.h"

#include "HUX_gesture_c.h"
#include "HUX_keyboard_c.h"

HUX_INTERNAL void HUX_ReleaseAutoReleaseKeys(void)
{
}

HUX_INTERNAL void HUX_GestureProcessEvent(HUX_Event *event)
{
    (void)event;
}
