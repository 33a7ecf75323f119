/* RGB to YUV: a single-precision matrix per output byte, chroma from the
   floored mean colour of each 2x2 block or pixel pair. Every product and sum
   is rounded on its own (no fused multiply-add). The scalar rows here are
   the reference; the front takes the vector rows where the processor has
   them, which write the same bytes, and finishes what they leave. */
#include "HUX_internal.h"

#include "HUX_rounded.h"
#include "HUX_simd_override.h"
#include "HUX_yuv_c.h"
#include "yuv/rgb_to_yuv.h"

namespace {

using hux::Rounded;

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

/* The vector rows take a luma sum as never negative. */
constexpr bool LumaNeverNegative()
{
    for (const RGB2YUVFactors &f : RGB2YUVFactorTables) {
        if (f.y_offset < 0 || f.y[0] < 0 || f.y[1] < 0 || f.y[2] < 0) {
            return false;
        }
    }
    return true;
}
static_assert(LumaNeverNegative());

/* The RGB formats the rows read directly: the bytes of a pixel and the
   shifts of R, G and B in it, read as a little-endian word. The others are
   converted to ARGB8888 first. */
struct DirectSource {
    uint32_t format, bytes;
    uint32_t shift[3];
};
constexpr DirectSource DIRECT_SOURCES[] = {
    {HUX_PIXELFORMAT_ARGB8888, 4, {16, 8, 0}},  {HUX_PIXELFORMAT_RGB888, 4, {16, 8, 0}},
    {HUX_PIXELFORMAT_ABGR8888, 4, {0, 8, 16}},  {HUX_PIXELFORMAT_BGR888, 4, {0, 8, 16}},
    {HUX_PIXELFORMAT_RGBA8888, 4, {24, 16, 8}}, {HUX_PIXELFORMAT_RGBX8888, 4, {24, 16, 8}},
    {HUX_PIXELFORMAT_BGRA8888, 4, {8, 16, 24}}, {HUX_PIXELFORMAT_BGRX8888, 4, {8, 16, 24}},
    {HUX_PIXELFORMAT_RGB24, 3, {0, 8, 16}},     {HUX_PIXELFORMAT_BGR24, 3, {16, 8, 0}},
};

const DirectSource *FindDirectSource(uint32_t format)
{
    for (const DirectSource &s : DIRECT_SOURCES) {
        if (s.format == format) {
            return &s;
        }
    }
    return nullptr;
}

struct Colour {
    uint32_t r, g, b;
};

Colour At(const uint8_t *row, uint32_t x, const RGB2YUVMatrix &m)
{
    const uint8_t *at = row + (size_t)x * m.bytes;
    uint32_t px;
    if (m.bytes == 3) {
        px = at[0] | (uint32_t)at[1] << 8 | (uint32_t)at[2] << 16;
    } else {
        __builtin_memcpy(&px, at, sizeof(px));
    }
    return {(px >> m.shift[0]) & 0xFF, (px >> m.shift[1]) & 0xFF, (px >> m.shift[2]) & 0xFF};
}

/* The floored mean of four colours; of two when they come twice each. */
Colour Mean(Colour a, Colour b, Colour c, Colour d)
{
    return {(a.r + b.r + c.r + d.r) >> 2, (a.g + b.g + c.g + d.g) >> 2, (a.b + b.b + c.b + d.b) >> 2};
}

uint8_t Apply(const float (&f)[3], int offset, Colour c)
{
    float p = Rounded(f[0] * (float)c.r);
    p = p + Rounded(f[1] * (float)c.g);
    p = p + Rounded(f[2] * (float)c.b);
    const float s = p + 0.5f;
    const int t = (int)s + offset;
    return (uint8_t)(t < 0 ? 0 : t > 255 ? 255 : t);
}

/* The pair of columns 2 pair and 2 pair + 1 of a row, or, alone, the last
   column by itself, which is its own partner. */
template <RGB2YUVLayout L>
void ConvertPair(const RGB2YUVRow &row, uint32_t pair, bool alone, const RGB2YUVMatrix &m)
{
    const uint32_t x0 = 2 * pair, x1 = alone ? x0 : x0 + 1;
    const Colour a = At(row.src[0], x0, m), b = At(row.src[0], x1, m);
    const Colour c = At(row.src[1], x0, m), d = At(row.src[1], x1, m);
    const Colour mean = Mean(a, b, c, d);
    const uint8_t first = Apply(m.first, 128, mean), second = Apply(m.second, 128, mean);
    if constexpr (L == RGB2YUV_PLANAR || L == RGB2YUV_INTERLEAVED) {
        row.luma[0][x0] = Apply(m.y, m.y_offset, a);
        row.luma[1][x0] = Apply(m.y, m.y_offset, c);
        if (!alone) {
            row.luma[0][x1] = Apply(m.y, m.y_offset, b);
            row.luma[1][x1] = Apply(m.y, m.y_offset, d);
        }
        if constexpr (L == RGB2YUV_PLANAR) {
            row.first[pair] = first;
            row.second[pair] = second;
        } else {
            row.first[2 * pair] = first;
            row.first[2 * pair + 1] = second;
        }
    } else {
        uint8_t *group = row.first + (size_t)pair * 4;
        const int at_y = L == RGB2YUV_LUMA_FIRST ? 0 : 1, at_c = 1 - at_y;
        group[at_y] = Apply(m.y, m.y_offset, a);
        group[at_y + 2] = Apply(m.y, m.y_offset, b);
        group[at_c] = first;
        group[at_c + 2] = second;
    }
}

/* On copies of the row and the matrix, which no store can change. */
template <RGB2YUVLayout L>
uint32_t ScalarRow(const RGB2YUVRow &in, uint32_t pairs, const RGB2YUVMatrix &matrix)
{
    const RGB2YUVRow row = in;
    const RGB2YUVMatrix m = matrix;
    for (uint32_t p = 0; p < pairs; ++p) {
        ConvertPair<L>(row, p, false, m);
    }
    return pairs;
}

template <RGB2YUVLayout L>
void LastColumn(const RGB2YUVRow &row, uint32_t pairs, const RGB2YUVMatrix &m)
{
    ConvertPair<L>(row, pairs, true, m);
}

/* The scalar rows of each layout: its pairs, and an odd last column. */
constexpr struct {
    RGB2YUVRowKernel pairs;
    void (*last)(const RGB2YUVRow &row, uint32_t pairs, const RGB2YUVMatrix &m);
} SCALAR_ROWS[RGB2YUV_LAYOUT_COUNT] = {
    {ScalarRow<RGB2YUV_PLANAR>, LastColumn<RGB2YUV_PLANAR>},
    {ScalarRow<RGB2YUV_INTERLEAVED>, LastColumn<RGB2YUV_INTERLEAVED>},
    {ScalarRow<RGB2YUV_LUMA_FIRST>, LastColumn<RGB2YUV_LUMA_FIRST>},
    {ScalarRow<RGB2YUV_CHROMA_FIRST>, LastColumn<RGB2YUV_CHROMA_FIRST>},
};

/* The rows of a layout: the vector kernel (or none), then the scalar rows
   for what it leaves. */
struct Rows {
    RGB2YUVLayout layout;
    RGB2YUVRowKernel vector;

    void Convert(const RGB2YUVRow &row, uint32_t width, const RGB2YUVMatrix &m) const
    {
        const uint32_t pairs = width / 2;
        if (!vector || !vector(row, pairs, m)) {
            SCALAR_ROWS[layout].pairs(row, pairs, m);
        }
        if (width & 1) {
            SCALAR_ROWS[layout].last(row, pairs, m);
        }
    }
};

Rows ChooseRows(RGB2YUVLayout layout)
{
    if (HUX_UsePixelAVX2()) {
        return {layout, rgb_to_yuv_avx2_kernel(layout)};
    }
    if (HUX_UsePixelSIMD(HUX_HasSSE2())) {
        return {layout, rgb_to_yuv_sse_kernel(layout)};
    }
    return {layout, nullptr};
}

const uint8_t *SourceRow(const void *src, int src_pitch, int row)
{
    return (const uint8_t *)src + (ptrdiff_t)row * src_pitch;
}

int ToPlanar(int width, int height, const void *src, int src_pitch, uint32_t dst_format, void *dst, int dst_pitch,
             const RGB2YUVMatrix &m)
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
    const bool interleaved = dst_format == HUX_PIXELFORMAT_NV12 || dst_format == HUX_PIXELFORMAT_NV21;
    const Rows rows = ChooseRows(interleaved ? RGB2YUV_INTERLEAVED : RGB2YUV_PLANAR);
    /* The interleaved pairs start at the lower of the two addresses. */
    uint8_t *first = (uint8_t *)(interleaved && v_plane < u_plane ? v_plane : u_plane);
    uint8_t *second = (uint8_t *)(first == u_plane ? v_plane : u_plane);
    uint8_t *luma = (uint8_t *)y_plane;
    for (int k = 0; 2 * k < height; ++k) {
        const int top = 2 * k, bottom = top + 1 < height ? top + 1 : top;
        const RGB2YUVRow row = {{SourceRow(src, src_pitch, top), SourceRow(src, src_pitch, bottom)},
                                {luma + (size_t)top * y_stride, luma + (size_t)bottom * y_stride},
                                first + (size_t)k * uv_stride,
                                second + (size_t)k * uv_stride};
        rows.Convert(row, (uint32_t)width, m);
    }
    return 0;
}

int ToPacked(int width, int height, const void *src, int src_pitch, uint32_t dst_format, void *dst, int dst_pitch,
             const RGB2YUVMatrix &m)
{
    const long long required = ((long long)width + 1) / 2 * 4;
    if (dst_pitch < required) {
        return HUX_SetError("Destination pitch is too small, expected at least %lld\n", required);
    }
    const Rows rows = ChooseRows(dst_format == HUX_PIXELFORMAT_UYVY ? RGB2YUV_CHROMA_FIRST : RGB2YUV_LUMA_FIRST);
    for (int j = 0; j < height; ++j) {
        const uint8_t *line = SourceRow(src, src_pitch, j);
        const RGB2YUVRow row = {
            {line, line}, {nullptr, nullptr}, (uint8_t *)dst + (size_t)j * (size_t)dst_pitch, nullptr};
        rows.Convert(row, (uint32_t)width, m);
    }
    return 0;
}

/* src_format is one of DIRECT_SOURCES. */
int ConvertDirect(int width, int height, uint32_t src_format, const void *src, int src_pitch, uint32_t dst_format,
                  void *dst, int dst_pitch)
{
    const int mode = HUX_GetYUVConversionModeForResolution(width, height);
    if (mode < HUX_YUV_CONVERSION_JPEG || mode > HUX_YUV_CONVERSION_BT709) {
        return HUX_SetError("Unexpected YUV conversion mode");
    }
    const bool v_first = dst_format == HUX_PIXELFORMAT_NV21 || dst_format == HUX_PIXELFORMAT_YVYU;
    RGB2YUVMatrix m;
    GetRGB2YUVMatrix(mode, src_format, v_first, &m);
    if (IsPlanar2x2Format(dst_format)) {
        return ToPlanar(width, height, src, src_pitch, dst_format, dst, dst_pitch, m);
    }
    if (IsPacked4Format(dst_format)) {
        return ToPacked(width, height, src, src_pitch, dst_format, dst, dst_pitch, m);
    }
    return HUX_SetError("Unsupported YUV destination format: %s", HUX_GetPixelFormatName(dst_format));
}

/* Whether the rows read the format as it stands: a 32-bit one always; a
   24-bit one where the AVX2 rows run, or no vector rows at all (the SSE2
   rows read only 32-bit pixels, so it goes through ARGB8888 for them). */
bool ReadsDirectly(uint32_t format)
{
    const DirectSource *s = FindDirectSource(format);
    return s && (s->bytes == 4 || HUX_UsePixelAVX2() || !HUX_UsePixelSIMD(HUX_HasSSE2()));
}

}  // namespace

bool GetRGB2YUVMatrix(int index, uint32_t src_format, bool v_first, RGB2YUVMatrix *m)
{
    const DirectSource *s = FindDirectSource(src_format);
    if (!s) {
        return false;
    }
    const RGB2YUVFactors &f = RGB2YUVFactorTables[index];
    for (int i = 0; i < 3; ++i) {
        m->y[i] = f.y[i];
        m->first[i] = v_first ? f.v[i] : f.u[i];
        m->second[i] = v_first ? f.u[i] : f.v[i];
        m->shift[i] = s->shift[i];
    }
    m->y_offset = f.y_offset;
    m->bytes = s->bytes;
    return true;
}

RGB2YUVRowKernel rgb_to_yuv_std_kernel(RGB2YUVLayout layout)
{
    return SCALAR_ROWS[layout].pairs;
}

int HUX_ConvertPixels_RGB_to_YUV(int width, int height, uint32_t src_format, const void *src, int src_pitch,
                                 uint32_t dst_format, void *dst, int dst_pitch)
{
    /* An empty image reads nothing, so its source needs no conversion. */
    if (ReadsDirectly(src_format)) {
        return ConvertDirect(width, height, src_format, src, src_pitch, dst_format, dst, dst_pitch);
    }
    if (width == 0 || height == 0) {
        return ConvertDirect(width, height, HUX_PIXELFORMAT_ARGB8888, src, src_pitch, dst_format, dst, dst_pitch);
    }
    int tmp_pitch;
    void *tmp = HUX_AllocARGBImage(width, height, &tmp_pitch);
    if (!tmp) {
        return -1;
    }
    int result = HUX_ConvertPixels(width, height, src_format, src, src_pitch, HUX_PIXELFORMAT_ARGB8888, tmp, tmp_pitch);
    if (result >= 0) {
        result = ConvertDirect(width, height, HUX_PIXELFORMAT_ARGB8888, tmp, tmp_pitch, dst_format, dst, dst_pitch);
    }
    HUX_free(tmp);
    return result;
}
