// The /proc/apm and /proc/acpi parsers on arbitrary text. The input is cut
// at zero bytes into the apm text, a battery's state and info texts, and
// an adapter's state text.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "HUX_internal.h"
#include "power/HUX_syspower.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string parts[4];
    size_t part = 0;
    for (size_t i = 0; i < size && part < 4; ++i) {
        if (data[i] == 0) {
            ++part;
        } else {
            parts[part] += (char)data[i];
        }
    }

    HUX_PowerState state;
    int seconds = -7, percent = -7;
    if (HUX_ParseProcAPM(parts[0].c_str(), &state, &seconds, &percent)) {
        if (percent > 100 || state < HUX_POWERSTATE_UNKNOWN || state > HUX_POWERSTATE_CHARGED) {
            __builtin_trap();
        }
    }

    HUX_bool present, charging;
    HUX_ParseProcACPIBattery(parts[1].data(), parts[2].data(), &present, &charging, &percent);
    if (percent < -1 || percent > 100) {
        __builtin_trap();
    }
    HUX_ParseProcACPIAdapter(parts[3].data());
    return 0;
}
