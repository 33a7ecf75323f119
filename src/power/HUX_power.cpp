/* Power status: the first source that answers decides. */
#include "HUX_internal.h"

#include "power/HUX_syspower.h"

namespace {

typedef HUX_bool (*HUX_GetPowerInfo_Impl)(HUX_PowerState *state, int *seconds, int *percent);

const HUX_GetPowerInfo_Impl implementations[] = {
    HUX_GetPowerInfo_Linux_org_freedesktop_upower,
    HUX_GetPowerInfo_Linux_sys_class_power_supply,
    HUX_GetPowerInfo_Linux_proc_acpi,
    HUX_GetPowerInfo_Linux_proc_apm,
};

}  // namespace

HUX_PowerState HUX_GetPowerInfo(int *seconds, int *percent)
{
    int seconds_local, percent_local;
    if (!seconds) {
        seconds = &seconds_local;
    }
    if (!percent) {
        percent = &percent_local;
    }
    HUX_PowerState state = HUX_POWERSTATE_UNKNOWN;
    for (HUX_GetPowerInfo_Impl impl : implementations) {
        if (impl(&state, seconds, percent)) {
            return state;
        }
    }
    *seconds = -1;
    *percent = -1;
    return HUX_POWERSTATE_UNKNOWN;
}
