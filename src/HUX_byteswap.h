/* A value in the other byte order, for every part that reads or writes
   foreign-endian data (streams, audio conversion and mixing). */
#ifndef HUX_byteswap_h_
#define HUX_byteswap_h_

#include "HUX_internal.h"

#include <bit>
#include <type_traits>

namespace hux {

/* Any trivially copyable value of 1, 2, 4 or 8 bytes, its bytes reversed. */
template <typename T>
constexpr T ByteSwap(T v)
{
    static_assert(std::is_trivially_copyable_v<T>, "a value of plain bytes");
    if constexpr (sizeof(T) == 1) {
        return v;
    } else if constexpr (sizeof(T) == 2) {
        return std::bit_cast<T>(__builtin_bswap16(std::bit_cast<uint16_t>(v)));
    } else if constexpr (sizeof(T) == 4) {
        return std::bit_cast<T>(__builtin_bswap32(std::bit_cast<uint32_t>(v)));
    } else {
        static_assert(sizeof(T) == 8, "a value of 1, 2, 4 or 8 bytes");
        return std::bit_cast<T>(__builtin_bswap64(std::bit_cast<uint64_t>(v)));
    }
}

}  // namespace hux

#endif
