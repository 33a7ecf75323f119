/* CRC-16/ARC over the caller's running value, without inversion. */
#include "HUX_internal.h"

#include "HUX_crc.h"

uint16_t HUX_crc16(uint16_t crc, const void *data, size_t len)
{
    if (!data && len) {
        HUX_InvalidParamError("data");
        return 0;
    }
    return hux::ReflectedCrc<uint16_t, 0xA001>::Update(crc, (const uint8_t *)data, len);
}
