// What the hidraw layer reads from the system, on arbitrary bytes: the input
// as a uevent text (up to its first zero byte), as a report descriptor, as
// an inotify read, and as the kernel's answer to a feature request of a
// Bluetooth device (its first two bytes give the byte count and the report
// id asked for, the rest is the buffer).
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "HUX_internal.h"
#include "fuzz_check.h"
#include "hid/linux/HUX_hidraw_parse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text((const char *)data, strnlen((const char *)data, size));
    HUX_hidraw_uevent uevent;
    if (HUX_hidraw_ParseUevent(text.c_str(), &uevent)) {
        check(uevent.name && uevent.unique_id);
    }
    HUX_hidraw_FreeUevent(&uevent);
    HUX_hidraw_ParseKernelVersion(text.c_str());

    /* Exact copies, so that a read past the end is seen. */
    const std::vector<uint8_t> descriptor(data, data + size);
    if (HUX_hidraw_UsesNumberedReports(descriptor.data(), descriptor.size())) {
        check(std::find(descriptor.begin(), descriptor.end(), 0x85) != descriptor.end());
    }
    const std::vector<char> events(data, data + size);
    check(HUX_hidraw_CountNodeEvents(events.data(), events.size()) <= (int)(size / 16));

    if (size >= 3) {
        std::vector<uint8_t> buffer(data + 2, data + size);
        const int n = data[0] % (buffer.size() + 1);
        const uint8_t id = data[1];
        const int result = HUX_hidraw_RepairFeatureAnswer(buffer.data(), buffer.size(), n, id);
        check(result >= n && (size_t)result <= buffer.size());
        check(n == 0 || buffer[0] == id);
    }
    return 0;
}
