/* The known-controller table: controller kinds and names by vendor and
   product id. */
#ifndef controller_type_h_
#define controller_type_h_

#include "HUX_stdinc.h"

typedef enum {
    k_eControllerType_Steam = 2,
    k_eControllerType_Steam2 = 3,
    k_eControllerType_Unknown = 30,
    k_eControllerType_Xbox360 = 31,
    k_eControllerType_XboxOne = 32,
    k_eControllerType_PS3 = 33,
    k_eControllerType_PS4 = 34,
    k_eControllerType_Apple = 36,
    k_eControllerType_SwitchPro = 38,
    k_eControllerType_JoyConLeft = 39,
    k_eControllerType_JoyConRight = 40,
    k_eControllerType_JoyConPair = 41,
    k_eControllerType_SwitchInputOnly = 42,
    k_eControllerType_Other = 43,
    k_eControllerType_XInputSwitch = 44,
    k_eControllerType_PS5 = 45,
    k_eControllerType_XInputPS4 = 46
} EControllerType;

#ifdef __cplusplus
extern "C" {
#endif

/* The kind "HUX_GAMECONTROLLERTYPE" forces for the device, else the table's,
   else k_eControllerType_Unknown. */
EControllerType GuessControllerType(uint16_t vendor, uint16_t product);
/* The table's display name for the device, or NULL. */
const char *GuessControllerName(uint16_t vendor, uint16_t product);
/* The text after the device's entry in "HUX_GAMECONTROLLERTYPE", or NULL. */
const char *GetControllerTypeOverride(uint16_t vendor, uint16_t product);

#ifdef __cplusplus
}
#endif

#endif
