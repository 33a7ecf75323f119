/* Stand-ins for the joystick and sensor layers, which the pump calls; each
   layer replaces its function here with its own when it joins the build. */
#include "HUX_internal.h"

void HUX_JoystickUpdate(void)
{
}

void HUX_SensorUpdate(void)
{
}
