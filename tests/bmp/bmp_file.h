// BMP files built field by field, and pixel rows packed as files hold them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "HUX_internal.h"

namespace bmptest {

using Image = std::vector<std::vector<uint32_t>>;  // rows from the top

struct ByteWriter {
    std::vector<uint8_t> b;
    void U8(uint32_t v) { b.push_back((uint8_t)v); }
    void U16(uint32_t v)
    {
        U8(v);
        U8(v >> 8);
    }
    void U32(uint32_t v)
    {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    void Append(const std::vector<uint8_t> &v) { b.insert(b.end(), v.begin(), v.end()); }
};

struct BmpFile {
    uint32_t header_size = 40;  // 12 is the core header
    int32_t width = 0, height = 0;
    uint16_t bits = 8;
    uint32_t compression = 0;
    uint32_t colors_used = 0;
    std::vector<uint32_t> masks;  // after the 40 fixed bytes of the info header
    std::vector<HUX_Color> palette;
    std::vector<uint8_t> data;  // the pixel data as stored
    int64_t off_bits = -1;      // -1: right after the colour table

    std::vector<uint8_t> Bytes() const
    {
        ByteWriter h;
        h.U32(header_size);
        if (header_size == 12) {
            h.U16((uint32_t)width);
            h.U16((uint32_t)height);
            h.U16(1);
            h.U16(bits);
        } else {
            h.U32((uint32_t)width);
            h.U32((uint32_t)height);
            h.U16(1);
            h.U16(bits);
            h.U32(compression);
            h.U32((uint32_t)data.size());
            h.U32(2835);
            h.U32(2835);
            h.U32(colors_used);
            h.U32(0);
            for (uint32_t m : masks) h.U32(m);
        }
        while (h.b.size() < header_size) h.U8(0);
        for (const HUX_Color &c : palette) {
            h.U8(c.b);
            h.U8(c.g);
            h.U8(c.r);
            if (header_size != 12) h.U8(0x5A);  // reserved, unused
        }
        // An offset of its own is written as it is, the data right after the colour table.
        const uint32_t offset = off_bits >= 0 ? (uint32_t)off_bits : 14 + (uint32_t)h.b.size();
        ByteWriter f;
        f.U8('B');
        f.U8('M');
        f.U32(14 + (uint32_t)(h.b.size() + data.size()));
        f.U32(0);
        f.U32(offset);
        f.Append(h.b);
        f.Append(data);
        return f.b;
    }
};

// The rows of an image as a file stores them: packed from the most
// significant bits below 8 bits per pixel, little-endian above, each row
// padded to 4 bytes, the bottom row first unless top_down.
inline std::vector<uint8_t> Rows(const Image &image, int bits, bool top_down)
{
    std::vector<uint8_t> out;
    const size_t h = image.size();
    for (size_t i = 0; i < h; ++i) {
        const std::vector<uint32_t> &row = image[top_down ? i : h - 1 - i];
        std::vector<uint8_t> bytes;
        if (bits < 8) {
            bytes.assign((row.size() * bits + 7) / 8, 0);
            for (size_t x = 0; x < row.size(); ++x) {
                const size_t bit = x * bits;
                bytes[bit / 8] |= (uint8_t)(row[x] << (8 - bits - bit % 8));
            }
        } else {
            const int n = (bits + 7) / 8;
            for (uint32_t v : row) {
                for (int k = 0; k < n; ++k) bytes.push_back((uint8_t)(v >> (8 * k)));
            }
        }
        while (bytes.size() % 4) bytes.push_back(0);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

inline std::vector<HUX_Color> TestPalette(int n)
{
    std::vector<HUX_Color> colors;
    for (int i = 0; i < n; ++i) colors.push_back({ (uint8_t)(i * 7), (uint8_t)(i * 3), (uint8_t)(255 - i), 0 });
    return colors;
}

}  // namespace bmptest
