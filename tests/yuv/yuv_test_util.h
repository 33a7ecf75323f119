// Shared pieces of the YUV tests: where each layout keeps the samples of a
// pixel (written from the layout tables, not from the library), images with
// padded pitches, and the conversion mode for one test.
#pragma once

#include <random>
#include <vector>

#include "../pixels/pixels_test_util.h"
#include "pixels/HUX_yuv_c.h"

namespace hux_yuv_test {

using namespace hux_video_test;

const uint32_t kYUVFormats[] = {HUX_PIXELFORMAT_YV12, HUX_PIXELFORMAT_IYUV, HUX_PIXELFORMAT_NV12, HUX_PIXELFORMAT_NV21,
                                HUX_PIXELFORMAT_YUY2, HUX_PIXELFORMAT_UYVY, HUX_PIXELFORMAT_YVYU};

inline bool IsPacked(uint32_t format)
{
    return format == HUX_PIXELFORMAT_YUY2 || format == HUX_PIXELFORMAT_UYVY || format == HUX_PIXELFORMAT_YVYU;
}

// Bytes of a luma row (planar) or packed row.
inline int RowBytes(uint32_t format, int w)
{
    return IsPacked(format) ? (w + 1) / 2 * 4 : w;
}

// Whole image: the luma plane and both chroma planes (or packed rows).
inline size_t ImageSize(uint32_t format, int h, int pitch)
{
    const size_t luma = (size_t)pitch * h;
    return IsPacked(format) ? luma : luma + 2 * (size_t)((pitch + 1) / 2) * (size_t)((h + 1) / 2);
}

struct SampleOffsets {
    size_t y, u, v;
};

// Offsets of the Y, U and V samples of pixel (x, y) in an image.
inline SampleOffsets Offsets(uint32_t format, int h, int pitch, int x, int y)
{
    const size_t P = pitch, C = (size_t)(pitch + 1) / 2, H2 = (size_t)(h + 1) / 2, luma = P * h;
    const size_t row = (size_t)y * P, planar = (size_t)(y / 2) * C + x / 2;
    const size_t nv = luma + (size_t)(y / 2) * 2 * C + 2 * (size_t)(x / 2);
    const size_t group = row + 4 * (size_t)(x / 2), second = 2 * (size_t)(x & 1);
    switch (format) {
    case HUX_PIXELFORMAT_YV12: return {row + x, luma + C * H2 + planar, luma + planar};
    case HUX_PIXELFORMAT_IYUV: return {row + x, luma + planar, luma + C * H2 + planar};
    case HUX_PIXELFORMAT_NV12: return {row + x, nv, nv + 1};
    case HUX_PIXELFORMAT_NV21: return {row + x, nv + 1, nv};
    case HUX_PIXELFORMAT_YUY2: return {group + second, group + 1, group + 3};
    case HUX_PIXELFORMAT_UYVY: return {group + 1 + second, group, group + 2};
    default:  // YVYU
        return {group + second, group + 3, group + 1};
    }
}

struct Sample {
    uint8_t y, u, v;
};

// An image in one buffer, with its pitch.
struct Image {
    uint32_t format;
    int w, h, pitch;
    std::vector<uint8_t> bytes;

    Image(uint32_t f, int width, int height, int pad = 0)
        : format(f)
        , w(width)
        , h(height)
        , pitch(RowBytes(f, width) + pad)
        , bytes(ImageSize(f, height, pitch))
    { }
    Sample At(int x, int y) const
    {
        const SampleOffsets o = Offsets(format, h, pitch, x, y);
        return {bytes[o.y], bytes[o.u], bytes[o.v]};
    }
    void Randomise(unsigned seed)
    {
        std::mt19937 rng(seed);
        for (uint8_t &b : bytes) b = (uint8_t)rng();
    }
};

inline std::vector<uint8_t> Sentinels(size_t size)
{
    std::vector<uint8_t> v(size);
    for (size_t i = 0; i < size; ++i) v[i] = (uint8_t)(i * 7 + 3);
    return v;
}

// Sets the conversion mode for one scope; the initial mode comes back.
class ScopedYUVMode {
public:
    explicit ScopedYUVMode(int mode) { HUX_SetYUVConversionMode((HUX_YUV_CONVERSION_MODE)mode); }
    ~ScopedYUVMode() { HUX_SetYUVConversionMode(HUX_YUV_CONVERSION_BT601); }
};

// Odd and even sizes; the wide ones cross 16- and 32-pixel blocks.
const struct {
    int w, h;
} kSizes[] = {{1, 1}, {2, 2}, {3, 3}, {5, 4}, {4, 7}, {17, 3}, {34, 5}, {67, 6}};

}  // namespace hux_yuv_test
