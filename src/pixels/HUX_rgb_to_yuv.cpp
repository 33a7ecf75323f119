/* RGB to YUV: a single-precision matrix per output byte, chroma from the
   floored mean colour of each 2x2 block or pixel pair. Built without fused
   multiply-add, so every product and sum is rounded on its own. */
#include "HUX_internal.h"

#include "HUX_yuv_c.h"

namespace {

struct RGB2YUVFactors {
    int y_offset;
    float y[3], u[3], v[3]; /* factors of R, G and B */
};

/* Indexed by the matrix index: 0 JPEG, 1 BT.601, 2 BT.709. */
constexpr RGB2YUVFactors RGB2YUVFactorTables[3] = {
    {0, {0.299f, 0.587f, 0.114f}, {-0.1687f, -0.3313f, 0.5f}, {0.5f, -0.4187f, -0.0813f}},
    {16, {0.2568f, 0.5041f, 0.0979f}, {-0.1482f, -0.2910f, 0.4392f}, {0.4392f, -0.3678f, -0.0714f}},
    {16, {0.1826f, 0.6142f, 0.0620f}, {-0.1006f, -0.3386f, 0.4392f}, {0.4392f, -0.3989f, -0.0403f}},
};

struct Colour {
    uint32_t r, g, b;
};

Colour At(const uint8_t *row, int x)
{
    uint32_t px;
    __builtin_memcpy(&px, row + (size_t)x * 4, sizeof(px));
    return {(px >> 16) & 0xFF, (px >> 8) & 0xFF, px & 0xFF};
}

/* The floored mean of two or four colours. */
Colour Mean(Colour a, Colour b)
{
    return {(a.r + b.r) >> 1, (a.g + b.g) >> 1, (a.b + b.b) >> 1};
}

Colour Mean(Colour a, Colour b, Colour c, Colour d)
{
    return {(a.r + b.r + c.r + d.r) >> 2, (a.g + b.g + c.g + d.g) >> 2, (a.b + b.b + c.b + d.b) >> 2};
}

uint8_t Apply(const float f[3], int offset, Colour c)
{
    float p = f[0] * (float)c.r;
    p = p + f[1] * (float)c.g;
    p = p + f[2] * (float)c.b;
    const float s = p + 0.5f;
    const int t = (int)s + offset;
    return (uint8_t)(t < 0 ? 0 : t > 255 ? 255 : t);
}

struct Matrix {
    const RGB2YUVFactors &f;
    uint8_t Y(Colour c) const { return Apply(f.y, f.y_offset, c); }
    uint8_t U(Colour c) const { return Apply(f.u, 128, c); }
    uint8_t V(Colour c) const { return Apply(f.v, 128, c); }
};

const uint8_t *SourceRow(const void *src, int src_pitch, int row)
{
    return (const uint8_t *)src + (ptrdiff_t)row * src_pitch;
}

int ToPlanar(int width, int height, const void *src, int src_pitch, uint32_t dst_format, void *dst, int dst_pitch,
             const Matrix &m)
{
    const uint8_t *y_plane, *u_plane, *v_plane;
    uint32_t y_stride, uv_stride;
    if (GetYUVPlanes(width, height, dst_format, dst, dst_pitch, &y_plane, &u_plane, &v_plane, &y_stride, &uv_stride) <
        0) {
        return -1;
    }
    /* The chroma strides follow from the pitch: too small a pitch would
       make the planes overlap. */
    if (dst_pitch < width) {
        return HUX_SetError("Destination pitch is too small, expected at least %d\n", width);
    }
    uint8_t *Yp = (uint8_t *)y_plane, *Up = (uint8_t *)u_plane, *Vp = (uint8_t *)v_plane;
    const size_t step = dst_format == HUX_PIXELFORMAT_NV12 || dst_format == HUX_PIXELFORMAT_NV21 ? 2 : 1;

    for (int j = 0; j < height; ++j) {
        const uint8_t *row = SourceRow(src, src_pitch, j);
        uint8_t *out = Yp + (size_t)j * y_stride;
        for (int i = 0; i < width; ++i) {
            out[i] = m.Y(At(row, i));
        }
    }

    auto put = [&](int k, int c, Colour colour) {
        const size_t at = (size_t)k * uv_stride + (size_t)c * step;
        Up[at] = m.U(colour);
        Vp[at] = m.V(colour);
    };
    const int pairs = width / 2;
    for (int k = 0; k < height / 2; ++k) {
        const uint8_t *r0 = SourceRow(src, src_pitch, 2 * k), *r1 = SourceRow(src, src_pitch, 2 * k + 1);
        for (int c = 0; c < pairs; ++c) {
            put(k, c, Mean(At(r0, 2 * c), At(r0, 2 * c + 1), At(r1, 2 * c), At(r1, 2 * c + 1)));
        }
        if (width & 1) {
            put(k, pairs, Mean(At(r0, width - 1), At(r1, width - 1)));
        }
    }
    if (height & 1) {
        const int k = height / 2;
        const uint8_t *r0 = SourceRow(src, src_pitch, height - 1);
        for (int c = 0; c < pairs; ++c) {
            put(k, c, Mean(At(r0, 2 * c), At(r0, 2 * c + 1)));
        }
        if (width & 1) {
            put(k, pairs, At(r0, width - 1));
        }
    }
    return 0;
}

int ToPacked(int width, int height, const void *src, int src_pitch, uint32_t dst_format, void *dst, int dst_pitch,
             const Matrix &m)
{
    const long long required = ((long long)width + 1) / 2 * 4;
    if (dst_pitch < required) {
        return HUX_SetError("Destination pitch is too small, expected at least %lld\n", required);
    }
    /* Where Y(left), U, Y(right) and V go in a 4-byte group. */
    const int at_y0 = dst_format == HUX_PIXELFORMAT_UYVY ? 1 : 0;
    const int at_u = dst_format == HUX_PIXELFORMAT_YUY2 ? 1 : dst_format == HUX_PIXELFORMAT_UYVY ? 0 : 3;
    const int at_v = dst_format == HUX_PIXELFORMAT_YUY2 ? 3 : dst_format == HUX_PIXELFORMAT_UYVY ? 2 : 1;

    auto put = [&](uint8_t *group, Colour left, Colour right, Colour chroma) {
        group[at_y0] = m.Y(left);
        group[at_y0 + 2] = m.Y(right);
        group[at_u] = m.U(chroma);
        group[at_v] = m.V(chroma);
    };
    for (int j = 0; j < height; ++j) {
        const uint8_t *row = SourceRow(src, src_pitch, j);
        uint8_t *out = (uint8_t *)dst + (size_t)j * (size_t)dst_pitch;
        int c = 0;
        for (; c < width / 2; ++c) {
            const Colour left = At(row, 2 * c), right = At(row, 2 * c + 1);
            put(out + (size_t)c * 4, left, right, Mean(left, right));
        }
        if (width & 1) {
            const Colour last = At(row, width - 1);
            put(out + (size_t)c * 4, last, last, last);
        }
    }
    return 0;
}

int HUX_ConvertPixels_ARGB8888_to_YUV(int width, int height, const void *src, int src_pitch, uint32_t dst_format,
                                      void *dst, int dst_pitch)
{
    const int mode = HUX_GetYUVConversionModeForResolution(width, height);
    if (mode < HUX_YUV_CONVERSION_JPEG || mode > HUX_YUV_CONVERSION_BT709) {
        return HUX_SetError("Unexpected YUV conversion mode");
    }
    const Matrix m{RGB2YUVFactorTables[mode]};
    if (IsPlanar2x2Format(dst_format)) {
        return ToPlanar(width, height, src, src_pitch, dst_format, dst, dst_pitch, m);
    }
    if (IsPacked4Format(dst_format)) {
        return ToPacked(width, height, src, src_pitch, dst_format, dst, dst_pitch, m);
    }
    return HUX_SetError("Unsupported YUV destination format: %s", HUX_GetPixelFormatName(dst_format));
}

}  // namespace

int HUX_ConvertPixels_RGB_to_YUV(int width, int height, uint32_t src_format, const void *src, int src_pitch,
                                 uint32_t dst_format, void *dst, int dst_pitch)
{
    /* An empty image reads nothing, so its source needs no conversion. */
    if (src_format == HUX_PIXELFORMAT_ARGB8888 || width == 0 || height == 0) {
        return HUX_ConvertPixels_ARGB8888_to_YUV(width, height, src, src_pitch, dst_format, dst, dst_pitch);
    }
    int tmp_pitch;
    void *tmp = HUX_AllocARGBImage(width, height, &tmp_pitch);
    if (!tmp) {
        return -1;
    }
    int result = HUX_ConvertPixels(width, height, src_format, src, src_pitch, HUX_PIXELFORMAT_ARGB8888, tmp, tmp_pitch);
    if (result >= 0) {
        result = HUX_ConvertPixels_ARGB8888_to_YUV(width, height, tmp, tmp_pitch, dst_format, dst, dst_pitch);
    }
    HUX_free(tmp);
    return result;
}
