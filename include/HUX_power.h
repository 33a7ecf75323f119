/* Battery and mains state of the machine. */
#ifndef HUX_power_h_
#define HUX_power_h_

#include "HUX_stdinc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Where the machine takes its power from. */
typedef enum HUX_PowerState {
    HUX_POWERSTATE_UNKNOWN = 0,
    HUX_POWERSTATE_ON_BATTERY = 1, /* discharging */
    HUX_POWERSTATE_NO_BATTERY = 2,
    HUX_POWERSTATE_CHARGING = 3,
    HUX_POWERSTATE_CHARGED = 4
} HUX_PowerState;

/* The power state, with the seconds and the percentage of battery left
   (-1 when unknown; a source's percentage below 0 is unknown, above 100 is
   100); either pointer may be NULL. */
extern HUX_DECLSPEC HUX_PowerState HUX_GetPowerInfo(int *seconds, int *percent);

#ifdef __cplusplus
}
#endif

#endif
