/* Reflected CRCs of 8 to 64 bits, slicing eight bytes at a time. The tables
   are built at compile time. */
#ifndef HUX_crc_h_
#define HUX_crc_h_

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <array>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the slicing reads words in little-endian order");

namespace hux_crc {

/* poly is the reflected polynomial. tables[0] is the byte table; tables[k]
   advances a byte that lies k bytes before the end of an 8-byte word. */
template <typename T, T poly>
struct Reflected {
    using Tables = std::array<std::array<T, 256>, 8>;

    static constexpr Tables make()
    {
        Tables t{};
        for (unsigned i = 0; i < 256; i++) {
            T c = (T)i;
            for (int bit = 0; bit < 8; bit++) {
                c = (c & 1) ? (T)((c >> 1) ^ poly) : (T)(c >> 1);
            }
            t[0][i] = c;
        }
        for (int k = 1; k < 8; k++) {
            for (unsigned i = 0; i < 256; i++) {
                T prev = t[k - 1][i];
                t[k][i] = (T)(t[0][prev & 0xFF] ^ (T)((uint64_t)prev >> 8));
            }
        }
        return t;
    }

    static constexpr Tables tables = make();

    static T update(T crc, const uint8_t *p, size_t len)
    {
        const auto &t = tables;
        while (len >= 8) {
            uint64_t w;
            memcpy(&w, p, 8);
            w ^= crc;
            crc = (T)(t[7][w & 0xFF] ^ t[6][(w >> 8) & 0xFF] ^ t[5][(w >> 16) & 0xFF] ^ t[4][(w >> 24) & 0xFF] ^
                      t[3][(w >> 32) & 0xFF] ^ t[2][(w >> 40) & 0xFF] ^ t[1][(w >> 48) & 0xFF] ^ t[0][w >> 56]);
            p += 8;
            len -= 8;
        }
        while (len--) {
            crc = (T)(t[0][(crc ^ *p++) & 0xFF] ^ (T)((uint64_t)crc >> 8));
        }
        return crc;
    }
};

}  // namespace hux_crc

#endif
