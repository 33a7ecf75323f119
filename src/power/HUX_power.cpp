/* Power status: the first source that answers decides. */
#include "HUX_internal.h"

#include "power/HUX_syspower.h"

namespace {

using PowerSource = HUX_bool (*)(HUX_PowerState *state, int *seconds, int *percent);

// The order is the priority: a source is asked only when those before it gave false.
constexpr PowerSource SOURCES[] = {
    HUX_GetPowerInfo_Linux_org_freedesktop_upower,
    HUX_GetPowerInfo_Linux_sys_class_power_supply,
    HUX_GetPowerInfo_Linux_proc_acpi,
    HUX_GetPowerInfo_Linux_proc_apm,
};

}  // namespace

HUX_PowerState HUX_GetPowerInfo(int *seconds, int *percent)
{
    int seconds_local, percent_local;
    // Sources write through both pointers, so a caller's null is replaced by a local whose value
    // is dropped.
    if (!seconds) {
        seconds = &seconds_local;
    }
    if (!percent) {
        percent = &percent_local;
    }
    HUX_PowerState state = HUX_POWERSTATE_UNKNOWN;
    // Even an unknown state ends the search once its source gives true.
    for (PowerSource source : SOURCES) {
        if (source(&state, seconds, percent)) {
            return state;
        }
    }
    *seconds = -1;
    *percent = -1;
    return HUX_POWERSTATE_UNKNOWN;
}
