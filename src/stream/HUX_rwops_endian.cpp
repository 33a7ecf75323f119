/* Fixed-width values in either byte order. */
#include "HUX_internal.h"

#include <bit>

#include "HUX_byteswap.h"

namespace {

/* Converts between the host's order and the given one (both directions). */
template <std::endian order, typename T>
constexpr T Order(T v)
{
    return order == std::endian::native ? v : hux::ByteSwap(v);
}

/* A value that got fewer bytes than its width keeps the bytes read, the rest
   zero, and leaves an error text so the caller can tell. */
template <std::endian order, typename T>
T Read(HUX_RWops *src)
{
    T value = 0;
    if (HUX_RWread(src, &value, sizeof(value), 1) != 1) {
        HUX_SetError("Short read of a %d-byte value from datastream", (int)sizeof(value));
    }
    return Order<order>(value);
}

template <std::endian order, typename T>
size_t Write(HUX_RWops *dst, T value)
{
    const T v = Order<order>(value);
    return HUX_RWwrite(dst, &v, sizeof(v), 1);
}

constexpr auto LE = std::endian::little;
constexpr auto BE = std::endian::big;

}  // namespace

uint8_t HUX_ReadU8(HUX_RWops *src)
{
    return Read<LE, uint8_t>(src);
}
uint16_t HUX_ReadLE16(HUX_RWops *src)
{
    return Read<LE, uint16_t>(src);
}
uint16_t HUX_ReadBE16(HUX_RWops *src)
{
    return Read<BE, uint16_t>(src);
}
uint32_t HUX_ReadLE32(HUX_RWops *src)
{
    return Read<LE, uint32_t>(src);
}
uint32_t HUX_ReadBE32(HUX_RWops *src)
{
    return Read<BE, uint32_t>(src);
}
uint64_t HUX_ReadLE64(HUX_RWops *src)
{
    return Read<LE, uint64_t>(src);
}
uint64_t HUX_ReadBE64(HUX_RWops *src)
{
    return Read<BE, uint64_t>(src);
}

size_t HUX_WriteU8(HUX_RWops *dst, uint8_t value)
{
    return Write<LE>(dst, value);
}
size_t HUX_WriteLE16(HUX_RWops *dst, uint16_t value)
{
    return Write<LE>(dst, value);
}
size_t HUX_WriteBE16(HUX_RWops *dst, uint16_t value)
{
    return Write<BE>(dst, value);
}
size_t HUX_WriteLE32(HUX_RWops *dst, uint32_t value)
{
    return Write<LE>(dst, value);
}
size_t HUX_WriteBE32(HUX_RWops *dst, uint32_t value)
{
    return Write<BE>(dst, value);
}
size_t HUX_WriteLE64(HUX_RWops *dst, uint64_t value)
{
    return Write<LE>(dst, value);
}
size_t HUX_WriteBE64(HUX_RWops *dst, uint64_t value)
{
    return Write<BE>(dst, value);
}
