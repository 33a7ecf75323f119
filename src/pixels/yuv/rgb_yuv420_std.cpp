/* The scalar RGB24-to-YUV 4:2:0 kernel. */
#include "HUX_internal.h"

#include "rgb_yuv420.h"

namespace {

/* One row of the matrix applied to a pixel, with 6 fraction bits. */
int32_t Dot(const int16_t row[3], const uint8_t *px)
{
    return row[0] * px[0] + row[1] * px[1] + row[2] * px[2];
}

/* The chroma byte of a block from the sum over its four pixels. */
uint8_t BlockChroma(const int16_t row[3], const uint8_t *top, const uint8_t *bottom)
{
    const int32_t sum = Dot(row, top) + Dot(row, top + 3) + Dot(row, bottom) + Dot(row, bottom + 3);
    return clampU8(sum / 4 + 128 * 64); /* the quotient truncates towards zero */
}

}  // namespace

void rgb24_yuv420_std(uint32_t width, uint32_t height, const uint8_t *RGB, uint32_t RGB_stride, uint8_t *Y, uint8_t *U,
                      uint8_t *V, uint32_t Y_stride, uint32_t UV_stride, uint32_t yuv_type)
{
    const RGB2YUVParam &p = RGB2YUV[yuv_type];
    const int32_t y_offset = 64 * p.y_shift;
    for (uint32_t y = 0; y + 1 < height; y += 2) {
        const uint8_t *top = RGB + (size_t)y * RGB_stride, *bottom = top + RGB_stride;
        uint8_t *y0 = Y + (size_t)y * Y_stride, *y1 = y0 + Y_stride;
        uint8_t *u = U + (size_t)(y / 2) * UV_stride, *v = V + (size_t)(y / 2) * UV_stride;
        for (uint32_t x = 0; x + 1 < width; x += 2) {
            y0[0] = clampU8(Dot(p.matrix[0], top) + y_offset);
            y0[1] = clampU8(Dot(p.matrix[0], top + 3) + y_offset);
            y1[0] = clampU8(Dot(p.matrix[0], bottom) + y_offset);
            y1[1] = clampU8(Dot(p.matrix[0], bottom + 3) + y_offset);
            *u++ = BlockChroma(p.matrix[1], top, bottom);
            *v++ = BlockChroma(p.matrix[2], top, bottom);
            top += 6;
            bottom += 6;
            y0 += 2;
            y1 += 2;
        }
    }
}
