/* The Linux joystick driver until it is in this build: an entry of the
   driver table that offers no devices. */
#include "HUX_internal.h"

#include "joystick/HUX_nodevices_standins.h"

HUX_JoystickDriver HUX_LINUX_JoystickDriver = HUX_NoDevicesJoystickDriver;
