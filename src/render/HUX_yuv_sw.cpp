/* YUV textures in software: one aligned block per image, rectangle and
   per-plane uploads, locks, and the conversion into an RGB destination with
   an optional stretch. */
#include "HUX_internal.h"

#include <algorithm>

#include "HUX_yuv_sw_c.h"
#include "pixels/HUX_yuv_c.h"
#include "HUX_scoped.h"

namespace {

/* Rows of the planes are addressed by 16-bit pitches. */
constexpr size_t MAX_PITCH = 0xFFFF;

// This gate decides what the rest of the code may assume: once a texture exists, a format that is
// not packed is handled as planar without another test. A new format family needs its own branch
// in creation, upload and lock.
bool IsSWYUVFormat(uint32_t format)
{
    return IsPlanar2x2Format(format) || IsPacked4Format(format);
}

// Tells separate U and V planes of one byte per sample from the single plane of interleaved
// two-byte samples that NV12 and NV21 use.
bool IsTriPlanar(uint32_t format)
{
    return format == HUX_PIXELFORMAT_YV12 || format == HUX_PIXELFORMAT_IYUV;
}

}  // namespace

HUX_SW_YUVTexture *HUX_SW_CreateYUVTexture(uint32_t format, int w, int h)
{
    if (!IsSWYUVFormat(format)) {
        HUX_SetError("Unsupported YUV format");
        return nullptr;
    }
    // Chroma halves round up so that an odd last column or row still has a sample. A 5 x 3 image
    // has 3 x 2 chroma samples per component, and its planar block takes 15 + 2 * 6 = 27 bytes.
    const size_t cw = ((size_t)w + 1) / 2, ch = ((size_t)h + 1) / 2;
    size_t first_pitch = (size_t)w, chroma_pitch = cw, size = (size_t)w * h + 2 * cw * ch;
    if (format == HUX_PIXELFORMAT_NV12 || format == HUX_PIXELFORMAT_NV21) {
        // Both components share a row, so the pitch doubles while the block size stays the same:
        // width 5 gives 6 bytes.
        chroma_pitch = 2 * cw;
    } else if (IsPacked4Format(format)) {
        // Four bytes hold two pixels, and an odd width still takes a whole pair: width 5 needs 3
        // pairs, or 12 bytes a row. There is no second plane.
        first_pitch = 4 * cw;
        chroma_pitch = 0;
        size = 4 * cw * h;
    }
    // This must come before the pitches are narrowed to 16 bits, where a larger value would wrap.
    // The widest packed image is 32766 pixels, with a pitch of 65532; at 32767 the pitch would be
    // 65536.
    if (first_pitch > MAX_PITCH || chroma_pitch > MAX_PITCH) {
        HUX_SetError("Texture width %d is too large for its YUV format", w);
        return nullptr;
    }

    HUX_SW_YUVTexture *swdata = hux::HeapObject<HUX_SW_YUVTexture>();
    if (!swdata) {
        return nullptr;
    }
    swdata->format = format;
    swdata->w = w;
    swdata->h = h;
    swdata->pixels = (uint8_t *)HUX_SIMDAlloc(size);
    if (!swdata->pixels) {
        HUX_SW_DestroyYUVTexture(swdata);
        HUX_OutOfMemory();
        return nullptr;
    }

    swdata->pitches[0] = (uint16_t)first_pitch;
    swdata->planes[0] = swdata->pixels;
    if (IsPlanar2x2Format(format)) {
        const size_t luma = (size_t)w * h;
        swdata->pitches[1] = (uint16_t)chroma_pitch;
        // The planes follow each other without padding. In a 5 x 3 tri-planar image they start at
        // bytes 0, 15 and 21; the whole-image upload and the conversion both depend on this.
        swdata->planes[1] = swdata->pixels + luma;
        if (IsTriPlanar(format)) {
            swdata->pitches[2] = (uint16_t)chroma_pitch;
            swdata->planes[2] = swdata->pixels + luma + cw * ch;
        }
    }
    return swdata;
}

// Gives direct access to the texture's memory, not a copy. Only the first plane is returned, so a
// caller finds the others from the block's layout.
int HUX_SW_QueryYUVTexturePixels(HUX_SW_YUVTexture *swdata, void **pixels, int *pitch)
{
    *pixels = swdata->planes[0];
    *pitch = swdata->pitches[0];
    return 0;
}

namespace {

// Strides are kept apart from the length because a rectangle's row is usually shorter than the row
// it lies in. The source stride is signed, and no rows means no copy.
void CopyRows(uint8_t *dst, size_t dst_stride, const uint8_t *src, ptrdiff_t src_stride, int rows, size_t length)
{
    for (int row = 0; row < rows; ++row) {
        HUX_memcpy(dst, src, length);
        dst += dst_stride;
        src += src_stride;
    }
}

size_t ChromaWidth(const HUX_SW_YUVTexture *swdata)
{
    return ((size_t)swdata->w + 1) / 2;
}

/* The rectangle's samples of the first plane. */
void UpdateLuma(HUX_SW_YUVTexture *swdata, const HUX_Rect *rect, const uint8_t *src, int pitch)
{
    // In planar layouts the first plane's pitch equals the width, so the width serves as the
    // stride. Packed textures must not come here.
    uint8_t *dst = swdata->planes[0] + (size_t)rect->y * swdata->w + rect->x;
    CopyRows(dst, (size_t)swdata->w, src, pitch, rect->h, (size_t)rect->w);
}

/* The rectangle's part of a 2 x 2 subsampled plane whose samples are
   bytes_per_sample wide. */
void UpdateChroma(HUX_SW_YUVTexture *swdata, uint8_t *plane, size_t bytes_per_sample, const HUX_Rect *rect,
                  const uint8_t *src, ptrdiff_t src_stride)
{
    const size_t stride = ChromaWidth(swdata) * bytes_per_sample;
    // The position rounds down and the size rounds up. With x = 2 and w = 3, the copy starts at
    // chroma column 1 and takes 2 samples; for interleaved pairs that is byte 2 and 4 bytes.
    uint8_t *dst = plane + (size_t)(rect->y / 2) * stride + (size_t)(rect->x / 2) * bytes_per_sample;
    CopyRows(dst, stride, src, src_stride, (rect->h + 1) / 2, (size_t)((rect->w + 1) / 2) * bytes_per_sample);
}

}  // namespace

int HUX_SW_UpdateYUVTexture(HUX_SW_YUVTexture *swdata, const HUX_Rect *rect, const void *pixels, int pitch)
{
    const uint8_t *src = (const uint8_t *)pixels;
    if (IsPacked4Format(swdata->format)) {
        /* Whole pixel pairs, but never past the end of the image's row. */
        const size_t row_start = (size_t)rect->x * 2;
        // The limit matters when a rectangle of odd width ends at the row's end. In an image 4
        // wide, x = 1 and w = 3 round up to 8 bytes, but only 8 - 2 = 6 remain in the row.
        const size_t length = std::min((size_t)((rect->w + 1) / 2) * 4, swdata->pitches[0] - row_start);
        uint8_t *dst = swdata->planes[0] + (size_t)rect->y * swdata->pitches[0] + row_start;
        CopyRows(dst, swdata->pitches[0], src, pitch, rect->h, length);
        return 0;
    }

    const bool whole = rect->x == 0 && rect->y == 0 && rect->w == swdata->w && rect->h == swdata->h;
    // A full rectangle alone is not enough: a padded source pitch would shift each row after the
    // first, so such a source takes the row-by-row path below.
    if (whole && pitch == swdata->w) {
        /* The source has the block's own layout. */
        const size_t cw = ChromaWidth(swdata), ch = ((size_t)swdata->h + 1) / 2;
        HUX_memcpy(swdata->pixels, src, (size_t)swdata->w * swdata->h + 2 * cw * ch);
        return 0;
    }

    UpdateLuma(swdata, rect, src, pitch);
    // The source's chroma starts after the rectangle's rows of luma, not after the image's. Its
    // pitch is half the luma pitch rounded up, so 7 gives 4, or 8 for interleaved pairs.
    const uint8_t *chroma = src + (ptrdiff_t)rect->h * pitch;
    const ptrdiff_t chroma_pitch = (pitch + 1) / 2;
    if (IsTriPlanar(swdata->format)) {
        UpdateChroma(swdata, swdata->planes[1], 1, rect, chroma, chroma_pitch);
        // The third plane starts after the rounded-up chroma rows of the second. With pitch 8 and
        // h = 3, the planes start at bytes 0, 24 and 32. They are copied in memory order, so YV12
        // and IYUV need no swap here.
        UpdateChroma(swdata, swdata->planes[2], 1, rect, chroma + chroma_pitch * ((rect->h + 1) / 2), chroma_pitch);
    } else {
        UpdateChroma(swdata, swdata->planes[1], 2, rect, chroma, 2 * chroma_pitch);
    }
    return 0;
}

// For YV12 and IYUV only, as both need planes[2]. Each source plane has its own pitch, so the
// planes may lie anywhere in memory.
int HUX_SW_UpdateYUVTexturePlanar(HUX_SW_YUVTexture *swdata, const HUX_Rect *rect, const uint8_t *Yplane, int Ypitch,
                                  const uint8_t *Uplane, int Upitch, const uint8_t *Vplane, int Vpitch)
{
    UpdateLuma(swdata, rect, Yplane, Ypitch);
    /* IYUV keeps U before V, YV12 V before U. */
    const bool u_first = swdata->format == HUX_PIXELFORMAT_IYUV;
    UpdateChroma(swdata, swdata->planes[u_first ? 1 : 2], 1, rect, Uplane, Upitch);
    UpdateChroma(swdata, swdata->planes[u_first ? 2 : 1], 1, rect, Vplane, Vpitch);
    return 0;
}

// For NV12 and NV21 only. The pairs are copied as they come, so their component order must already
// be that of the texture's format.
int HUX_SW_UpdateNVTexturePlanar(HUX_SW_YUVTexture *swdata, const HUX_Rect *rect, const uint8_t *Yplane, int Ypitch,
                                 const uint8_t *UVplane, int UVpitch)
{
    UpdateLuma(swdata, rect, Yplane, Ypitch);
    UpdateChroma(swdata, swdata->planes[1], 2, rect, UVplane, UVpitch);
    return 0;
}

int HUX_SW_LockYUVTexture(HUX_SW_YUVTexture *swdata, const HUX_Rect *rect, void **pixels, int *pitch)
{
    if (!rect) {
        *pixels = swdata->planes[0];
        *pitch = swdata->pitches[0];
        return 0;
    }
    // A single pointer and pitch cannot describe a part of several planes. A rectangle that covers
    // the whole image is still accepted.
    if (IsPlanar2x2Format(swdata->format) &&
        (rect->x != 0 || rect->y != 0 || rect->w != swdata->w || rect->h != swdata->h)) {
        return HUX_SetError("YV12, IYUV, NV12, NV21 textures only support full surface locks");
    }
    *pixels = swdata->planes[0] + (size_t)rect->y * swdata->pitches[0] + (size_t)rect->x * 2;
    *pitch = swdata->pitches[0];
    return 0;
}

// A lock hands out the texture's own memory, so there is nothing to write back.
void HUX_SW_UnlockYUVTexture(HUX_SW_YUVTexture *) { }

namespace {

/* The display surface over the destination and the image-sized scratch
   surface of a stretched copy. */
int PrepareStretch(HUX_SW_YUVTexture *swdata, uint32_t target_format, int w, int h, void *pixels, int pitch)
{
    int bpp;
    uint32_t Rmask, Gmask, Bmask, Amask;
    if (!HUX_PixelFormatEnumToMasks(target_format, &bpp, &Rmask, &Gmask, &Bmask, &Amask)) {
        return -1;
    }
    // An existing display is only aimed at the new destination. Its format still fits, because the
    // caller drops a display of another format first.
    if (swdata->display) {
        swdata->display->w = w;
        swdata->display->h = h;
        swdata->display->pixels = pixels;
        swdata->display->pitch = pitch;
        // The clip must follow the new size, or the previous destination's bounds would limit the
        // stretch.
        HUX_SetClipRect(swdata->display, nullptr);
    } else {
        swdata->display = HUX_CreateRGBSurfaceFrom(pixels, w, h, bpp, pitch, Rmask, Gmask, Bmask, Amask);
        if (!swdata->display) {
            return -1;
        }
        swdata->target_format = target_format;
    }
    if (!swdata->stretch) {
        swdata->stretch = HUX_CreateRGBSurface(0, swdata->w, swdata->h, bpp, Rmask, Gmask, Bmask, Amask);
        if (!swdata->stretch) {
            return -1;
        }
    }
    return 0;
}

}  // namespace

// Converts the entire image even when srcrect is a small part of it; the stretch then picks out
// the part.
int HUX_SW_CopyYUVToRGB(HUX_SW_YUVTexture *swdata, const HUX_Rect *srcrect, uint32_t target_format, int w, int h,
                        void *pixels, int pitch)
{
    if (swdata->target_format != target_format && swdata->display) {
        HUX_FreeSurface(swdata->display);
        swdata->display = nullptr;
    }
    // Direct conversion writes all of the image's rows and columns, so it needs a full source and
    // a destination of equal size. A 640 x 480 image shown at 320 x 240 would overrun the
    // destination without the scratch surface.
    const bool stretch = srcrect->x || srcrect->y || srcrect->w < swdata->w || srcrect->h < swdata->h ||
        srcrect->w != w || srcrect->h != h;
    if (stretch) {
        if (PrepareStretch(swdata, target_format, w, h, pixels, pitch) < 0) {
            return -1;
        }
        pixels = swdata->stretch->pixels;
        pitch = swdata->stretch->pitch;
    }
    // Only the first plane and its pitch are passed on, so the other planes must stay where the
    // format's contiguous layout puts them.
    if (HUX_ConvertPixels(swdata->w, swdata->h, swdata->format, swdata->planes[0], swdata->pitches[0], target_format,
                          pixels, pitch) < 0) {
        return -1;
    }
    if (stretch) {
        HUX_SoftStretch(swdata->stretch, srcrect, swdata->display, nullptr);
    }
    return 0;
}

void HUX_SW_DestroyYUVTexture(HUX_SW_YUVTexture *swdata)
{
    // A null texture is accepted, and creation also comes here to release a record whose pixel
    // block could not be allocated.
    if (!swdata) {
        return;
    }
    HUX_SIMDFree(swdata->pixels);
    HUX_FreeSurface(swdata->stretch);
    HUX_FreeSurface(swdata->display);
    HUX_free(swdata);
}
