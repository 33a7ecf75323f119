/* The standard CRC-32 with a running value: 0 starts, the last result goes on. */
#include "HUX_internal.h"

#include "HUX_crc.h"

uint32_t HUX_crc32(uint32_t crc, const void *data, size_t len)
{
    return ~hux_crc::Reflected<uint32_t, 0xEDB88320u>::update(~crc, (const uint8_t *)data, len);
}
