/* Reflected CRCs of 8 to 64 bits, slicing 16 bytes at a time. The tables
   are built at compile time. */
#ifndef HUX_crc_h_
#define HUX_crc_h_

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <array>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the slicing reads words in little-endian order");

namespace hux {

/* POLY is the reflected polynomial. TABLES[0] is the byte table; TABLES[k]
   advances a byte that lies k bytes before the end of a 16-byte block. */
template <typename T, T POLY>
struct ReflectedCrc {
    static constexpr int SLICE = 16;
    using Tables = std::array<std::array<T, 256>, SLICE>;

    static constexpr Tables Make()
    {
        Tables t{};
        for (unsigned i = 0; i < 256; i++) {
            T c = (T)i;
            for (int bit = 0; bit < 8; bit++) {
                c = (c & 1) ? (T)((c >> 1) ^ POLY) : (T)(c >> 1);
            }
            t[0][i] = c;
        }
        for (int k = 1; k < SLICE; k++) {
            for (unsigned i = 0; i < 256; i++) {
                T prev = t[k - 1][i];
                t[k][i] = (T)(t[0][prev & 0xFF] ^ (T)((uint64_t)prev >> 8));
            }
        }
        return t;
    }

    static constexpr Tables TABLES = Make();

    /* The eight bytes of w, the first of them 'last' bytes before the end;
       the lookups are combined as a tree so they need not wait on each other. */
    static inline T Fold(uint64_t w, int last)
    {
        const auto &t = TABLES;
        T a = (T)(t[last][w & 0xFF] ^ t[last - 1][(w >> 8) & 0xFF]);
        T b = (T)(t[last - 2][(w >> 16) & 0xFF] ^ t[last - 3][(w >> 24) & 0xFF]);
        T c = (T)(t[last - 4][(w >> 32) & 0xFF] ^ t[last - 5][(w >> 40) & 0xFF]);
        T d = (T)(t[last - 6][(w >> 48) & 0xFF] ^ t[last - 7][w >> 56]);
        return (T)((a ^ b) ^ (c ^ d));
    }

    static T Update(T crc, const uint8_t *p, size_t len)
    {
        while (len >= SLICE) {
            uint64_t w[2];
            memcpy(w, p, sizeof(w));
            crc = (T)(Fold(w[0] ^ crc, 15) ^ Fold(w[1], 7));
            p += SLICE;
            len -= SLICE;
        }
        while (len--) {
            crc = (T)(TABLES[0][(crc ^ *p++) & 0xFF] ^ (T)((uint64_t)crc >> 8));
        }
        return crc;
    }
};

}  // namespace hux

/* HUX_crc32 by one method each: the tables, and carry-less multiplication
   (only where the processor has it). HUX_crc32 picks one at its first call. */
HUX_INTERNAL uint32_t HUX_crc32_Table(uint32_t crc, const void *data, size_t len);
HUX_INTERNAL uint32_t HUX_crc32_CLMUL(uint32_t crc, const void *data, size_t len);

#endif
