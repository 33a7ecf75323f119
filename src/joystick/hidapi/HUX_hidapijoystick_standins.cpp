/* The HIDAPI joystick driver until the HID access layer is in this build: an
   entry of the driver table that offers no devices. */
#include "HUX_internal.h"

#include "HUX_hidapijoystick_c.h"
#include "joystick/HUX_nodevices_standins.h"

HUX_JoystickDriver HUX_HIDAPI_JoystickDriver = HUX_NoDevicesJoystickDriver;

HUX_INTERNAL void HIDAPI_UpdateDevices(void)
{
}

HUX_INTERNAL HUX_JoystickType HIDAPI_GetJoystickTypeFromGUID(HUX_JoystickGUID guid)
{
    (void)guid;
    return HUX_JOYSTICK_TYPE_UNKNOWN;
}

HUX_INTERNAL HUX_GameControllerType HIDAPI_GetGameControllerTypeFromGUID(HUX_JoystickGUID guid)
{
    (void)guid;
    return HUX_CONTROLLER_TYPE_UNKNOWN;
}

HUX_INTERNAL HUX_bool HIDAPI_IsDevicePresent(uint16_t vendor_id, uint16_t product_id, uint16_t version,
                                            const char *name)
{
    (void)vendor_id;
    (void)product_id;
    (void)version;
    (void)name;
    return HUX_FALSE;
}
