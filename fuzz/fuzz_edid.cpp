// EDID output properties as a server may return them: the first byte picks
// the item format, the rest are the bytes. Every property goes through the
// length-checked entry from a buffer of exactly its size.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "HUX_internal.h"
#include "fuzz_check.h"
#include "video/x11/HUX_edid.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    static const int formats[3] = {8, 16, 32};
    const int format = formats[data[0] % 3];
    const std::vector<unsigned char> bytes(data + 1, data + size);
    const unsigned long items = bytes.size() / (size_t)(format / 8);

    MonitorInfo *info = decode_edid_property(bytes.empty() ? NULL : bytes.data(), format, items);
    if (!info) {
        return 0;
    }
    check(format == 8 && bytes.size() >= EDID_BLOCK_SIZE);
    check(info->checksum >= 0 && info->checksum <= 255);
    check(info->n_detailed_timings >= 0 && info->n_detailed_timings <= 4);
    check(memchr(info->dsc_product_name, '\0', 14) && memchr(info->dsc_serial_number, '\0', 14) &&
          memchr(info->dsc_string, '\0', 14));
    for (int i = 0; i < 3; ++i) {
        check(info->manufacturer_code[i] >= '@' && info->manufacturer_code[i] <= '_');
    }
    check(!info->is_digital || info->connector.digital.interface <= EDID_INTERFACE_DISPLAY_PORT);
    for (int i = 0; i < info->n_detailed_timings; ++i) {
        check(info->detailed_timings[i].stereo <= EDID_STEREO_SIDE_BY_SIDE);
    }
    HUX_free(info);
    return 0;
}
