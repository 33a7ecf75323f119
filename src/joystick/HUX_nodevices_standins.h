/* A joystick driver that offers no devices: what the drivers that are not in
   this build yet put in the driver table. */
#ifndef HUX_nodevices_standins_h_
#define HUX_nodevices_standins_h_

#include "HUX_sysjoystick.h"

constexpr HUX_JoystickDriver HUX_NoDevicesJoystickDriver = {
    [] { return 0; },                                                            /* Init */
    [] { return 0; },                                                            /* GetCount */
    [] {},                                                                       /* Detect */
    [](int) -> const char * { return NULL; },                                    /* GetDeviceName */
    [](int) -> const char * { return NULL; },                                    /* GetDevicePath */
    [](int) { return -1; },                                                      /* GetDevicePlayerIndex */
    [](int, int) {},                                                             /* SetDevicePlayerIndex */
    [](int) { return HUX_JoystickGUID{}; },                                      /* GetDeviceGUID */
    [](int) { return (HUX_JoystickID)-1; },                                      /* GetDeviceInstanceID */
    [](HUX_Joystick *, int) { return HUX_SetError("No such device"); },         /* Open */
    [](HUX_Joystick *, uint16_t, uint16_t) { return HUX_Unsupported(); },        /* Rumble */
    [](HUX_Joystick *, uint16_t, uint16_t) { return HUX_Unsupported(); },        /* RumbleTriggers */
    [](HUX_Joystick *) { return (uint32_t)0; },                                  /* GetCapabilities */
    [](HUX_Joystick *, uint8_t, uint8_t, uint8_t) { return HUX_Unsupported(); }, /* SetLED */
    [](HUX_Joystick *, const void *, int) { return HUX_Unsupported(); },         /* SendEffect */
    [](HUX_Joystick *, HUX_bool) { return HUX_Unsupported(); },                  /* SetSensorsEnabled */
    [](HUX_Joystick *) {},                                                       /* Update */
    [](HUX_Joystick *) {},                                                       /* Close */
    [] {},                                                                       /* Quit */
    [](int, HUX_GamepadMapping *) { return (HUX_bool)HUX_FALSE; },               /* GetGamepadMapping */
};

#endif
