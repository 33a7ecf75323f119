/* What the joystick core calls of the HIDAPI joystick core. */
#ifndef HUX_hidapijoystick_c_h_
#define HUX_hidapijoystick_c_h_

#include "HUX_internal.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Reads every HIDAPI device once; skips its pass while another thread does. */
void HIDAPI_UpdateDevices(void);

/* What is recorded for the device with this GUID; 0 when none has it. */
HUX_JoystickType HIDAPI_GetJoystickTypeFromGUID(HUX_JoystickGUID guid);
HUX_GameControllerType HIDAPI_GetGameControllerTypeFromGUID(HUX_JoystickGUID guid);

/* True when a HIDAPI controller driver serves a device with these ids. */
HUX_bool HIDAPI_IsDevicePresent(uint16_t vendor_id, uint16_t product_id, uint16_t version, const char *name);

#ifdef __cplusplus
}
#endif

#endif
