/* YUV to YUV: bytes moved between layouts without a colour matrix. Luma is
   copied; chroma is copied, reordered, repeated (4:2:0 to 4:2:2) or
   averaged (4:2:2 to 4:2:0). */
#include "HUX_internal.h"

#include <algorithm>

#include "HUX_simd_override.h"
#include "HUX_yuv_c.h"
#include "yuv/yuv_chroma.h"

namespace {

/* Chroma pitch of YV12 and IYUV, and of NV12 and NV21 (the pitch made even). */
int64_t PlanarChromaPitch(int pitch)
{
    return ((int64_t)pitch + 1) / 2;
}

int64_t NVChromaPitch(int pitch)
{
    return PlanarChromaPitch(pitch) * 2;
}

bool IsNV(uint32_t format)
{
    return format == HUX_PIXELFORMAT_NV12 || format == HUX_PIXELFORMAT_NV21;
}

/* Whether the first chroma plane holds V, or each interleaved pair starts with V. */
bool VFirst(uint32_t format)
{
    return format == HUX_PIXELFORMAT_YV12 || format == HUX_PIXELFORMAT_NV21;
}

/* The vector rows to take, or NULL for the plain loops alone. */
const YUVChromaRows *VectorRows()
{
    if (HUX_UsePixelAVX2()) {
        return yuv_avx2_chroma_rows();
    }
    return HUX_UsePixelSIMD(HUX_HasSSE2()) ? yuv_sse_chroma_rows() : nullptr;
}

/* rows rows of bytes bytes each, from src + src_offset to dst + dst_offset,
   each side advancing by its own stride. */
struct Run {
    int64_t src_offset, dst_offset;
    int64_t rows, bytes;
    int64_t src_stride, dst_stride;
};

/* Moves the runs row by row. With backwards, the last row of the last run
   goes first: in place, a layout that grows must be moved from its end. */
void MoveRuns(const Run *runs, int count, const uint8_t *src, uint8_t *dst, bool backwards)
{
    for (int i = 0; i < count; ++i) {
        const Run &r = runs[backwards ? count - 1 - i : i];
        for (int64_t j = 0; j < r.rows; ++j) {
            const int64_t row = backwards ? r.rows - 1 - j : j;
            HUX_memmove(dst + r.dst_offset + row * r.dst_stride, src + r.src_offset + row * r.src_stride,
                        (size_t)r.bytes);
        }
    }
}

/* The rows of one image at two pitches. */
int ImageRuns(int w, int h, uint32_t format, int src_pitch, int dst_pitch, Run runs[2])
{
    const int64_t cw = ((int64_t)w + 1) / 2, ch = ((int64_t)h + 1) / 2;
    if (IsPacked4Format(format)) {
        runs[0] = {0, 0, h, 4 * cw, src_pitch, dst_pitch};
        return 1;
    }
    runs[0] = {0, 0, h, w, src_pitch, dst_pitch};
    const int64_t src_chroma = (int64_t)h * src_pitch, dst_chroma = (int64_t)h * dst_pitch;
    if (IsNV(format)) {
        runs[1] = {src_chroma, dst_chroma, ch, 2 * cw, NVChromaPitch(src_pitch), NVChromaPitch(dst_pitch)};
    } else { /* both planes as one run: the second follows the first */
        runs[1] = {src_chroma, dst_chroma, 2 * ch, cw, PlanarChromaPitch(src_pitch), PlanarChromaPitch(dst_pitch)};
    }
    return 2;
}

int HUX_ConvertPixels_YUV_to_YUV_Copy(int w, int h, uint32_t format, const void *src, int src_pitch, void *dst,
                                      int dst_pitch)
{
    Run runs[2];
    const int count = ImageRuns(w, h, format, src_pitch, dst_pitch, runs);
    /* In place, a wider pitch moves every row towards the end. */
    MoveRuns(runs, count, (const uint8_t *)src, (uint8_t *)dst, src == dst && dst_pitch > src_pitch);
    return 0;
}

/* Chroma of planar 2x2 images. Each routine takes the image starts and
   finds the chroma h rows of pitch further on; in place when the two
   chroma starts are equal. */
struct Chroma {
    const uint8_t *src;
    uint8_t *dst;
    int64_t cw, ch;
    bool in_place;
    Chroma(int w, int h, const void *s, int src_pitch, void *d, int dst_pitch)
        : src((const uint8_t *)s + (int64_t)h * src_pitch)
        , dst((uint8_t *)d + (int64_t)h * dst_pitch)
        , cw(((int64_t)w + 1) / 2)
        , ch(((int64_t)h + 1) / 2)
        , in_place(src == dst)
    { }
};

int HUX_ConvertPixels_SwapUVPlanes(int w, int h, const void *src, int src_pitch, void *dst, int dst_pitch)
{
    const Chroma c(w, h, src, src_pitch, dst, dst_pitch);
    const int64_t sp = PlanarChromaPitch(src_pitch), dp = PlanarChromaPitch(dst_pitch);
    if (c.in_place) {
        for (int64_t k = 0; k < c.ch; ++k) {
            uint8_t *first = c.dst + k * dp;
            std::swap_ranges(first, first + c.cw, first + c.ch * dp);
        }
        return 0;
    }
    const Run runs[2] = {
        {0, c.ch * dp, c.ch, c.cw, sp, dp},
        {c.ch * sp, 0, c.ch, c.cw, sp, dp},
    };
    MoveRuns(runs, 2, c.src, c.dst, false);
    return 0;
}

/* A copy of the chroma that a conversion in place overwrites; NULL with
   the error set when there is no memory for it. */
uint8_t *CopyOf(const uint8_t *chroma, int64_t size)
{
    uint8_t *copy = (uint8_t *)HUX_malloc((size_t)size);
    if (!copy) {
        HUX_OutOfMemory();
        return nullptr;
    }
    return (uint8_t *)HUX_memcpy(copy, chroma, (size_t)size);
}

void InterleaveRow(const uint8_t *a, const uint8_t *b, uint8_t *out, int64_t pairs, const YUVChromaRows *rows)
{
    for (int64_t i = rows ? rows->interleave(a, b, out, pairs) : 0; i < pairs; ++i) {
        out[2 * i] = a[i];
        out[2 * i + 1] = b[i];
    }
}

void DeinterleaveRow(const uint8_t *in, uint8_t *a, uint8_t *b, int64_t pairs, const YUVChromaRows *rows)
{
    for (int64_t i = rows ? rows->deinterleave(in, a, b, pairs) : 0; i < pairs; ++i) {
        a[i] = in[2 * i];
        b[i] = in[2 * i + 1];
    }
}

void SwapPairsRow(const uint8_t *in, uint8_t *out, int64_t pairs, const YUVChromaRows *rows)
{
    for (int64_t i = rows ? rows->swap_pairs(in, out, pairs) : 0; i < pairs; ++i) {
        const uint8_t first = in[2 * i];
        out[2 * i] = in[2 * i + 1];
        out[2 * i + 1] = first;
    }
}

/* reverse: the second source plane gives the first byte of each pair. */
int HUX_ConvertPixels_PackUVPlanes_to_NV(int w, int h, const void *src, int src_pitch, void *dst, int dst_pitch,
                                         int reverse)
{
    const Chroma c(w, h, src, src_pitch, dst, dst_pitch);
    const int64_t sp = PlanarChromaPitch(src_pitch), dp = NVChromaPitch(dst_pitch);
    uint8_t *copy = c.in_place ? CopyOf(c.src, 2 * c.ch * sp) : nullptr;
    if (c.in_place && !copy) {
        return -1;
    }
    const uint8_t *planes = c.in_place ? copy : c.src;
    const uint8_t *first = planes + (reverse ? c.ch * sp : 0), *second = planes + (reverse ? 0 : c.ch * sp);
    const YUVChromaRows *rows = VectorRows();
    for (int64_t k = 0; k < c.ch; ++k) {
        InterleaveRow(first + k * sp, second + k * sp, c.dst + k * dp, c.cw, rows);
    }
    HUX_free(copy);
    return 0;
}

/* reverse: the first byte of each pair goes to the second plane. */
int HUX_ConvertPixels_SplitNV_to_UVPlanes(int w, int h, const void *src, int src_pitch, void *dst, int dst_pitch,
                                          int reverse)
{
    const Chroma c(w, h, src, src_pitch, dst, dst_pitch);
    const int64_t sp = NVChromaPitch(src_pitch), dp = PlanarChromaPitch(dst_pitch);
    uint8_t *copy = c.in_place ? CopyOf(c.src, c.ch * sp) : nullptr;
    if (c.in_place && !copy) {
        return -1;
    }
    const uint8_t *pairs = c.in_place ? copy : c.src;
    uint8_t *first = c.dst + (reverse ? c.ch * dp : 0), *second = c.dst + (reverse ? 0 : c.ch * dp);
    const YUVChromaRows *rows = VectorRows();
    for (int64_t k = 0; k < c.ch; ++k) {
        DeinterleaveRow(pairs + k * sp, first + k * dp, second + k * dp, c.cw, rows);
    }
    HUX_free(copy);
    return 0;
}

/* Every pair is read whole before it is written: works in place. */
int HUX_ConvertPixels_SwapNV(int w, int h, const void *src, int src_pitch, void *dst, int dst_pitch)
{
    const Chroma c(w, h, src, src_pitch, dst, dst_pitch);
    const int64_t sp = NVChromaPitch(src_pitch), dp = NVChromaPitch(dst_pitch);
    const YUVChromaRows *rows = VectorRows();
    for (int64_t k = 0; k < c.ch; ++k) {
        SwapPairsRow(c.src + k * sp, c.dst + k * dp, c.cw, rows);
    }
    return 0;
}

int HUX_ConvertPixels_Planar2x2_to_Planar2x2(int w, int h, uint32_t src_format, const void *src, int src_pitch,
                                             uint32_t dst_format, void *dst, int dst_pitch)
{
    if (src != dst) {
        const Run luma = {0, 0, h, w, src_pitch, dst_pitch};
        MoveRuns(&luma, 1, (const uint8_t *)src, (uint8_t *)dst, false);
    }
    const int reverse = VFirst(src_format) != VFirst(dst_format);
    if (!IsNV(src_format)) {
        if (!IsNV(dst_format)) {
            return HUX_ConvertPixels_SwapUVPlanes(w, h, src, src_pitch, dst, dst_pitch);
        }
        return HUX_ConvertPixels_PackUVPlanes_to_NV(w, h, src, src_pitch, dst, dst_pitch, reverse);
    }
    if (!IsNV(dst_format)) {
        return HUX_ConvertPixels_SplitNV_to_UVPlanes(w, h, src, src_pitch, dst, dst_pitch, reverse);
    }
    return HUX_ConvertPixels_SwapNV(w, h, src, src_pitch, dst, dst_pitch);
}

/* Byte k of each destination macro-pixel is byte S_k of the source one. All
   four are read before any is written: works in place. */
template <YUVSwizzle Which, int S0, int S1, int S2, int S3>
int Swizzle(int w, int h, const void *src, int src_pitch, void *dst, int dst_pitch)
{
    const int64_t groups = ((int64_t)w + 1) / 2;
    const YUVChromaRows *rows = VectorRows();
    for (int64_t j = 0; j < h; ++j) {
        const uint8_t *in = (const uint8_t *)src + j * src_pitch;
        uint8_t *out = (uint8_t *)dst + j * dst_pitch;
        for (int64_t i = rows ? rows->swizzle[Which](in, out, groups) : 0; i < groups; ++i) {
            const uint8_t b[4] = {in[4 * i], in[4 * i + 1], in[4 * i + 2], in[4 * i + 3]};
            out[4 * i] = b[S0];
            out[4 * i + 1] = b[S1];
            out[4 * i + 2] = b[S2];
            out[4 * i + 3] = b[S3];
        }
    }
    return 0;
}

constexpr auto HUX_ConvertPixels_YUY2_to_UYVY = Swizzle<YUV_SWIZZLE_1032, 1, 0, 3, 2>;
constexpr auto HUX_ConvertPixels_UYVY_to_YUY2 = Swizzle<YUV_SWIZZLE_1032, 1, 0, 3, 2>;
constexpr auto HUX_ConvertPixels_YUY2_to_YVYU = Swizzle<YUV_SWIZZLE_0321, 0, 3, 2, 1>;
constexpr auto HUX_ConvertPixels_YVYU_to_YUY2 = Swizzle<YUV_SWIZZLE_0321, 0, 3, 2, 1>;
constexpr auto HUX_ConvertPixels_UYVY_to_YVYU = Swizzle<YUV_SWIZZLE_1230, 1, 2, 3, 0>;
constexpr auto HUX_ConvertPixels_YVYU_to_UYVY = Swizzle<YUV_SWIZZLE_3012, 3, 0, 1, 2>;

int HUX_ConvertPixels_Packed4_to_Packed4(int w, int h, uint32_t src_format, const void *src, int src_pitch,
                                         uint32_t dst_format, void *dst, int dst_pitch)
{
    static constexpr struct {
        uint32_t src, dst;
        int (*swizzle)(int, int, const void *, int, void *, int);
    } swizzles[] = {
        {HUX_PIXELFORMAT_YUY2, HUX_PIXELFORMAT_UYVY, HUX_ConvertPixels_YUY2_to_UYVY},
        {HUX_PIXELFORMAT_UYVY, HUX_PIXELFORMAT_YUY2, HUX_ConvertPixels_UYVY_to_YUY2},
        {HUX_PIXELFORMAT_YUY2, HUX_PIXELFORMAT_YVYU, HUX_ConvertPixels_YUY2_to_YVYU},
        {HUX_PIXELFORMAT_YVYU, HUX_PIXELFORMAT_YUY2, HUX_ConvertPixels_YVYU_to_YUY2},
        {HUX_PIXELFORMAT_UYVY, HUX_PIXELFORMAT_YVYU, HUX_ConvertPixels_UYVY_to_YVYU},
        {HUX_PIXELFORMAT_YVYU, HUX_PIXELFORMAT_UYVY, HUX_ConvertPixels_YVYU_to_UYVY},
    };
    for (const auto &s : swizzles) {
        if (s.src == src_format && s.dst == dst_format) {
            return s.swizzle(w, h, src, src_pitch, dst, dst_pitch);
        }
    }
    return HUX_SetError("HUX_ConvertPixels_Packed4_to_Packed4: Unsupported YUV conversion: %s -> %s",
                        HUX_GetPixelFormatName(src_format), HUX_GetPixelFormatName(dst_format));
}

/* The samples of one image, from GetYUVPlanes. A packed image's Y points
   at Y0 of its first macro-pixel; Y1 lies 2 bytes further. */
struct Planes {
    const uint8_t *y, *u, *v;
    uint32_t y_stride, uv_stride;
    int64_t chroma_step; /* between neighbouring chroma samples of a planar image */
    int Get(int w, int h, uint32_t format, const void *image, int pitch)
    {
        chroma_step = IsNV(format) ? 2 : 1;
        return GetYUVPlanes(w, h, format, image, pitch, &y, &u, &v, &y_stride, &uv_stride);
    }
};

/* The chroma of each 2x2 block is repeated for both rows. */
int HUX_ConvertPixels_Planar2x2_to_Packed4(int w, int h, uint32_t src_format, const void *src, int src_pitch,
                                           uint32_t dst_format, void *dst, int dst_pitch)
{
    Planes s, d;
    if (s.Get(w, h, src_format, src, src_pitch) < 0 || d.Get(w, h, dst_format, dst, dst_pitch) < 0) {
        return -1;
    }
    const int64_t groups = ((int64_t)w + 1) / 2;
    for (int64_t j = 0; j < h; ++j) {
        const uint8_t *y = s.y + j * s.y_stride;
        const uint8_t *u = s.u + (j / 2) * s.uv_stride, *v = s.v + (j / 2) * s.uv_stride;
        const int64_t row = j * d.y_stride;
        uint8_t *oy = (uint8_t *)d.y + row, *ou = (uint8_t *)d.u + row, *ov = (uint8_t *)d.v + row;
        for (int64_t i = 0; i < groups; ++i) {
            const int64_t x = 2 * i;
            oy[4 * i] = y[x];
            oy[4 * i + 2] = y[x + 1 < w ? x + 1 : x]; /* an odd last pixel fills both */
            ou[4 * i] = u[i * s.chroma_step];
            ov[4 * i] = v[i * s.chroma_step];
        }
    }
    return 0;
}

/* Chroma of a row pair is the truncated mean of its two rows; an odd last
   row gives its own chroma. */
int HUX_ConvertPixels_Packed4_to_Planar2x2(int w, int h, uint32_t src_format, const void *src, int src_pitch,
                                           uint32_t dst_format, void *dst, int dst_pitch)
{
    Planes s, d;
    if (s.Get(w, h, src_format, src, src_pitch) < 0 || d.Get(w, h, dst_format, dst, dst_pitch) < 0) {
        return -1;
    }
    const int64_t groups = ((int64_t)w + 1) / 2;
    for (int64_t j = 0; j < h; j += 2) {
        const int64_t rows = j + 1 < h ? 2 : 1;
        const int64_t chroma = (j / 2) * d.uv_stride;
        uint8_t *ou = (uint8_t *)d.u + chroma, *ov = (uint8_t *)d.v + chroma;
        const int64_t lower = (rows - 1) * s.y_stride; /* the row itself when it is alone */
        for (int64_t n = 0; n < rows; ++n) {
            const uint8_t *in = s.y + (j + n) * s.y_stride;
            uint8_t *oy = (uint8_t *)d.y + (j + n) * d.y_stride;
            for (int64_t i = 0; i < groups; ++i) {
                oy[2 * i] = in[4 * i];
                if (2 * i + 1 < w) {
                    oy[2 * i + 1] = in[4 * i + 2];
                }
            }
        }
        const uint8_t *u = s.u + j * s.uv_stride, *v = s.v + j * s.uv_stride;
        for (int64_t i = 0; i < groups; ++i) {
            ou[i * d.chroma_step] = (uint8_t)((u[4 * i] + u[lower + 4 * i]) >> 1);
            ov[i * d.chroma_step] = (uint8_t)((v[4 * i] + v[lower + 4 * i]) >> 1);
        }
    }
    return 0;
}

/* Converts between the layouts of two different formats. */
int Convert(int w, int h, uint32_t src_format, const void *src, int src_pitch, uint32_t dst_format, void *dst,
            int dst_pitch)
{
    const bool planar_src = IsPlanar2x2Format(src_format), planar_dst = IsPlanar2x2Format(dst_format);
    if (planar_src && planar_dst) {
        return HUX_ConvertPixels_Planar2x2_to_Planar2x2(w, h, src_format, src, src_pitch, dst_format, dst, dst_pitch);
    }
    if (!planar_src && !planar_dst) {
        return HUX_ConvertPixels_Packed4_to_Packed4(w, h, src_format, src, src_pitch, dst_format, dst, dst_pitch);
    }
    if (planar_src) {
        return HUX_ConvertPixels_Planar2x2_to_Packed4(w, h, src_format, src, src_pitch, dst_format, dst, dst_pitch);
    }
    return HUX_ConvertPixels_Packed4_to_Planar2x2(w, h, src_format, src, src_pitch, dst_format, dst, dst_pitch);
}

}  // namespace

int HUX_ConvertPixels_YUV_to_YUV(int width, int height, uint32_t src_format, const void *src, int src_pitch,
                                 uint32_t dst_format, void *dst, int dst_pitch)
{
    if (src_format == dst_format && src == dst && src_pitch == dst_pitch) {
        return 0;
    }
    const bool src_known = IsPlanar2x2Format(src_format) || IsPacked4Format(src_format);
    const bool dst_known = IsPlanar2x2Format(dst_format) || IsPacked4Format(dst_format);
    if (src_format == dst_format && !src_known) {
        return HUX_SetError("HUX_ConvertPixels_YUV_to_YUV_Copy: Unsupported YUV format: %s",
                            HUX_GetPixelFormatName(src_format));
    }
    if (!src_known || !dst_known) {
        return HUX_SetError("HUX_ConvertPixels_YUV_to_YUV: Unsupported YUV conversion: %s -> %s",
                            HUX_GetPixelFormatName(src_format), HUX_GetPixelFormatName(dst_format));
    }
    if (src == dst && IsPlanar2x2Format(src_format) != IsPlanar2x2Format(dst_format)) {
        return HUX_SetError("Can't change YUV plane types in-place");
    }
    if (CheckYUVPitches(src_pitch, dst_pitch) < 0) {
        return -1;
    }
    if (width == 0 || height == 0) {
        return 0;
    }

    if (src_format == dst_format) {
        return HUX_ConvertPixels_YUV_to_YUV_Copy(width, height, src_format, src, src_pitch, dst, dst_pitch);
    }
    if (src == dst && src_pitch != dst_pitch) {
        /* In place at the old pitch, then the rows move to the new one. */
        if (Convert(width, height, src_format, src, src_pitch, dst_format, dst, src_pitch) < 0) {
            return -1;
        }
        return HUX_ConvertPixels_YUV_to_YUV_Copy(width, height, dst_format, dst, src_pitch, dst, dst_pitch);
    }
    return Convert(width, height, src_format, src, src_pitch, dst_format, dst, dst_pitch);
}
