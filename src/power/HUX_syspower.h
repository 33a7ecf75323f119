/* The power sources, tried in order by HUX_GetPowerInfo, and the parsers
   of the files they read. */
#ifndef HUX_syspower_h_
#define HUX_syspower_h_

#include "HUX_power.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Each source gives true when it answered, and only then writes the state,
   the seconds and the percentage (-1 for unknown). */
HUX_bool HUX_GetPowerInfo_Linux_org_freedesktop_upower(HUX_PowerState *state, int *seconds, int *percent);
HUX_bool HUX_GetPowerInfo_Linux_sys_class_power_supply(HUX_PowerState *state, int *seconds, int *percent);
HUX_bool HUX_GetPowerInfo_Linux_proc_acpi(HUX_PowerState *state, int *seconds, int *percent);
HUX_bool HUX_GetPowerInfo_Linux_proc_apm(HUX_PowerState *state, int *seconds, int *percent);

/* The text of /proc/apm; true when it holds all nine fields. */
HUX_bool HUX_ParseProcAPM(const char *text, HUX_PowerState *state, int *seconds, int *percent);

/* One battery of /proc/acpi/battery from its "state" and "info" texts,
   which are split in place: whether it is present and charging, and its
   percentage (-1 when unknown). */
void HUX_ParseProcACPIBattery(char *state, char *info, HUX_bool *present, HUX_bool *charging, int *percent);

/* One entry of /proc/acpi/ac_adapter from its "state" text, split in
   place: true when it reports mains power. */
HUX_bool HUX_ParseProcACPIAdapter(char *state);

#ifdef __cplusplus
}
#endif

#endif
