// BMP files built field by field, and pixel rows packed as files hold them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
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

// A stream that cannot tell its size: the bytes, then filler bytes of one
// value, then the end. Positions past the bytes read as filler.
class SizelessStream {
public:
    SizelessStream(std::vector<uint8_t> bytes, uint64_t filler, uint8_t value = 0)
        : bytes_(std::move(bytes))
        , end_(bytes_.size() + filler)
        , value_(value)
    {
        rw_ = HUX_AllocRW();
        rw_->size = [](HUX_RWops *) -> int64_t { return -1; };
        rw_->seek = Seek;
        rw_->read = Read;
        rw_->write = [](HUX_RWops *, const void *, size_t, size_t) -> size_t { return 0; };
        rw_->close = [](HUX_RWops *rw) {
            HUX_FreeRW(rw);
            return 0;
        };
        rw_->hidden.unknown.data1 = this;
    }
    SizelessStream(const SizelessStream &) = delete;
    SizelessStream &operator=(const SizelessStream &) = delete;

    // Handed to a reader that closes it.
    HUX_RWops *rw() const { return rw_; }

private:
    static SizelessStream *Of(HUX_RWops *rw) { return (SizelessStream *)rw->hidden.unknown.data1; }
    static int64_t Seek(HUX_RWops *rw, int64_t offset, int whence)
    {
        SizelessStream *s = Of(rw);
        const int64_t to = whence == HUX_RW_SEEK_SET ? offset
            : whence == HUX_RW_SEEK_CUR              ? (int64_t)s->pos_ + offset
                                                     : -1;
        if (to < 0) return -1;
        s->pos_ = (uint64_t)to;
        return to;
    }
    static size_t Read(HUX_RWops *rw, void *ptr, size_t size, size_t maxnum)
    {
        SizelessStream *s = Of(rw);
        if (size == 0 || s->pos_ >= s->end_) return 0;
        const size_t num = (size_t)std::min<uint64_t>(maxnum, (s->end_ - s->pos_) / size);
        uint8_t *out = (uint8_t *)ptr;
        for (size_t i = 0; i < num * size; ++i, ++s->pos_)
            out[i] = s->pos_ < s->bytes_.size() ? s->bytes_[s->pos_] : s->value_;
        return num;
    }

    std::vector<uint8_t> bytes_;
    uint64_t end_, pos_ = 0;
    uint8_t value_;
    HUX_RWops *rw_;
};

inline std::vector<HUX_Color> TestPalette(int n)
{
    std::vector<HUX_Color> colors;
    for (int i = 0; i < n; ++i) colors.push_back({(uint8_t)(i * 7), (uint8_t)(i * 3), (uint8_t)(255 - i), 0});
    return colors;
}

}  // namespace bmptest
