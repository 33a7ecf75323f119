/* The vector YUV-to-RGB kernels: one body for SSE2 and AVX2 registers (Vec,
   HUX_vec_sse2.h and HUX_vec_avx2.h), one walk over blocks of 32 pixels a
   16-byte lane for every layout, one colour stage, one packer per output
   word. Each kernel hands what its blocks leave (the last row, the columns
   right of the last block, images narrower than a block) to its scalar twin,
   which gives every pixel the same bytes. Internal to each file that
   includes this.

   Orders: a vector of bytes is in memory order, or in the order a pack
   leaves (with AVX2 its quarters in the order 0, 2, 1, 3; with SSE2 the
   same); Vec::Ordered turns one into the other. Unpacking a vector in pack
   order gives halves in memory order, so chroma is kept in pack order and
   luma in memory order; each lane then holds the luma of the pairs whose
   chroma it holds. */
#ifndef HUX_yuv_rgb_simd_h_
#define HUX_yuv_rgb_simd_h_

#include "yuv_rgb_std.h"
#include "yuv_vec.h"
#include "pixels/HUX_pixel_inline.h"
#include "pixels/HUX_simd_override.h"

namespace {

using hux_yuv::BytesPerPixel;
using hux_yuv::LayoutSteps;

template <class Vec>
struct Kernels {
    using V = typename Vec::V;
    static constexpr uint32_t BLOCK_PIXELS = 32 * Vec::LANES; /* per block row */
    static constexpr uint32_t HALF_BLOCK = BLOCK_PIXELS / 2;  /* pixels of one vector of luma */

    [[gnu::always_inline]] static V EvenBytes(V a, V b) { return ::EvenBytes<Vec>(a, b); }
    [[gnu::always_inline]] static V OddBytes(V a, V b) { return ::OddBytes<Vec>(a, b); }

    /* One matrix in every 16-bit lane. The chroma offset of 128 and the luma
       offset enter the chroma terms: each term becomes (C - 128) f - y_shift
       y_factor, so the luma term is Y y_factor. Both terms fit 16 bits, and
       their sum is the one the scalar twin forms. */
    struct Matrix {
        V y_factor, v_r, u_g, v_g, u_b, r_base, g_base, b_base;
        [[gnu::always_inline]] explicit Matrix(const YUV2RGBParam &p)
            : y_factor(Vec::Set16(p.y_factor))
            , v_r(Vec::Set16(p.v_r_factor))
            , u_g(Vec::Set16(p.u_g_factor))
            , v_g(Vec::Set16(p.v_g_factor))
            , u_b(Vec::Set16(p.u_b_factor))
            , r_base(Vec::Set16((short)(-128 * p.v_r_factor - p.y_shift * p.y_factor)))
            , g_base(Vec::Set16((short)(-128 * (p.u_g_factor + p.v_g_factor) - p.y_shift * p.y_factor)))
            , b_base(Vec::Set16((short)(-128 * p.u_b_factor - p.y_shift * p.y_factor)))
        { }
    };

    /* The chroma terms of the pairs of a block: entry h holds those of the
       luma vector h, one lane each. */
    struct BlockTerms {
        V r[2], g[2], b[2];
    };

    /* The channels of one row of a block after the shift, signed 16-bit:
       entry [p][h] holds the pixels of parity p (0 even, 1 odd) of luma
       vector h, which share the terms of their pairs. Each packer narrows
       them to bytes, saturating, in the order it needs. */
    struct RowSums {
        V r[2][2], g[2][2], b[2][2];
    };

    /* U and V: one byte per pair, in pack order. The products of bytes and
       factors may wrap, but each term, once its base is added, is exact. */
    [[gnu::always_inline]] static BlockTerms BlockChroma(const Matrix &m, V U, V V_)
    {
        const V zero = Vec::Zero();
        BlockTerms t;
        HUX_PIXEL_UNROLL
        for (int h = 0; h < 2; ++h) {
            const V u = h ? Vec::UnpackHi8(U, zero) : Vec::UnpackLo8(U, zero);
            const V v = h ? Vec::UnpackHi8(V_, zero) : Vec::UnpackLo8(V_, zero);
            PairTerms(m, u, v, &t.r[h], &t.g[h], &t.b[h]);
        }
        return t;
    }

    /* The chroma terms of the pairs whose samples u and v hold, one 16-bit
       lane each. */
    [[gnu::always_inline]] static void PairTerms(const Matrix &m, V u, V v, V *r, V *g, V *b)
    {
        *r = Vec::Add16(Vec::Mul16(v, m.v_r), m.r_base);
        *g = Vec::Add16(Vec::Add16(Vec::Mul16(v, m.v_g), Vec::Mul16(u, m.u_g)), m.g_base);
        *b = Vec::Add16(Vec::Mul16(u, m.u_b), m.b_base);
    }

    /* Luma term plus chroma term, divided by 64 (rounding down) through a
       high multiply by 1024, which leaves the shift units to the packs and
       unpacks. The add saturates: the blue sums of bright pixels pass 32767,
       and stay 255. */
    [[gnu::always_inline]] static V Sum(V luma, V chroma)
    {
        return Vec::MulHi16(Vec::AddS16(luma, chroma), Vec::Set16(1 << 10));
    }

    /* The colour stage of one row: Y holds the two luma vectors. */
    [[gnu::always_inline]] static RowSums ColourRow(const Matrix &m, const BlockTerms &t, V Y_lo, V Y_hi)
    {
        const V low = Vec::Set16(0x00FF);
        const V Y[2] = {Y_lo, Y_hi};
        RowSums s;
        HUX_PIXEL_UNROLL
        for (int h = 0; h < 2; ++h) {
            const V even = Vec::Mul16(Vec::And(Y[h], low), m.y_factor);
            const V odd = Vec::Mul16(Vec::template Srli16<8>(Y[h]), m.y_factor);
            s.r[0][h] = Sum(even, t.r[h]);
            s.g[0][h] = Sum(even, t.g[h]);
            s.b[0][h] = Sum(even, t.b[h]);
            s.r[1][h] = Sum(odd, t.r[h]);
            s.g[1][h] = Sum(odd, t.g[h]);
            s.b[1][h] = Sum(odd, t.b[h]);
        }
        return s;
    }

    /* How the bytes of a vector of channels reach memory: by lanes (see
       StoreLanes), or, in store order (see PixelBlock), as whole runs; each
       in plain stores or in streaming ones that bypass the caches (aligned
       pieces only). */
    enum Stores { BY_LANES, STREAMED_LANES, RUNS, STREAMED_RUNS };

    /* Whether the set has streaming stores. */
    static constexpr bool STREAMS = requires(uint8_t * p, const V (&v)[4]) { Vec::StreamLanes(p, v); };

    /* A lane's 16 pixels of four bytes, a first in memory. */
    template <Stores S = BY_LANES>
    [[gnu::always_inline]] static void Store4Bytes(uint8_t *out, V a, V b, V c, V d)
    {
        const V p_lo = Vec::UnpackLo8(a, b), p_hi = Vec::UnpackHi8(a, b);
        const V q_lo = Vec::UnpackLo8(c, d), q_hi = Vec::UnpackHi8(c, d);
        const V pieces[4] = {Vec::UnpackLo16(p_lo, q_lo), Vec::UnpackHi16(p_lo, q_lo), Vec::UnpackLo16(p_hi, q_hi),
                             Vec::UnpackHi16(p_hi, q_hi)};
        if constexpr (S == BY_LANES) {
            Vec::StoreLanes(out, pieces);
        } else if constexpr (S == STREAMED_LANES) {
            Vec::StreamLanes(out, pieces);
        } else {
            HUX_PIXEL_UNROLL
            for (int i = 0; i < 4; ++i) {
                if constexpr (S == STREAMED_RUNS) {
                    Vec::Stream(out + sizeof(V) * i, pieces[i]);
                } else {
                    Vec::Store(out + sizeof(V) * i, pieces[i]);
                }
            }
        }
    }

    /* Pixels of a 32-bit word from the bytes of each channel. */
    template <RGBWord W, Stores S = BY_LANES>
    [[gnu::always_inline]] static void StoreWords(uint8_t *o, V r, V g, V b)
    {
        const V A = Vec::Ones();
        if constexpr (W == RGB_WORD_RGBA) {
            Store4Bytes<S>(o, A, b, g, r);
        } else if constexpr (W == RGB_WORD_BGRA) {
            Store4Bytes<S>(o, A, r, g, b);
        } else if constexpr (W == RGB_WORD_ARGB) {
            Store4Bytes<S>(o, b, g, r, A);
        } else {
            Store4Bytes<S>(o, r, g, b, A);
        }
    }

    /* Eight RGB565 words a lane from bytes widened to 16-bit lanes: red in
       the high byte, green and blue in the low one. */
    [[gnu::always_inline]] static V Pack565(V r_high, V g, V b)
    {
        const V red = Vec::And(r_high, Vec::Set16((short)0xF800));
        const V green = Vec::template Slli16<5>(Vec::template Srli16<2>(g));
        return Vec::Or(Vec::Or(red, green), Vec::template Srli16<3>(b));
    }

    /* One pass of the RGB24 network over the 48 bytes of a lane's 16
       pixels: the even bytes, then the odd ones. */
    [[gnu::always_inline]] static void EvenOddPass(V v[3])
    {
        const V low = Vec::Set16(0x00FF);
        const V n[3] = {EvenBytes(v[0], v[1]), Vec::Pack(Vec::And(v[2], low), Vec::template Srli16<8>(v[0])),
                        OddBytes(v[1], v[2])};
        HUX_PIXEL_UNROLL
        for (int i = 0; i < 3; ++i) {
            v[i] = n[i];
        }
    }

    /* Writes the pixels of one row of a block in the output word; S applies
       to 32-bit words. */
    template <RGBWord W, Stores S>
    [[gnu::always_inline]] static void StoreRow(uint8_t *out, const RowSums &s)
    {
        constexpr uint32_t half_bytes = HALF_BLOCK * BytesPerPixel(W);
        if constexpr (W == RGB_WORD_RGB24 && !Vec::BYTE_SHUFFLE) {
            /* Per luma vector: the bytes of each lane's 16 pixels as one pass
               of the network leaves channels in pixel order. Three more move
               channel c of pixel n to byte 3n + c. */
            HUX_PIXEL_UNROLL
            for (int h = 0; h < 2; ++h) {
                V v[3] = {Vec::Pack(s.r[0][h], s.g[0][h]), Vec::Pack(s.b[0][h], s.r[1][h]),
                          Vec::Pack(s.g[1][h], s.b[1][h])};
                HUX_PIXEL_UNROLL
                for (int pass = 0; pass < 3; ++pass) {
                    EvenOddPass(v);
                }
                Vec::StoreLanes(out + half_bytes * h, v);
            }
        } else {
            /* Each channel's bytes of the even pixels and of the odd ones. */
            const auto bytes = [](const V(&c)[2][2], V parities[2]) HUX_PIXEL_LAMBDA {
                parities[0] = Vec::Pack(c[0][0], c[0][1]);
                parities[1] = Vec::Pack(c[1][0], c[1][1]);
            };
            V rs[2], gs[2], bs[2];
            bytes(s.r, rs);
            bytes(s.g, gs);
            bytes(s.b, bs);
            HUX_PIXEL_UNROLL
            for (int h = 0; h < 2; ++h) { /* the pixels of luma vector h, in memory order */
                const auto order = [h](const V c[2]) HUX_PIXEL_LAMBDA {
                    return h ? Vec::UnpackHi8(c[0], c[1]) : Vec::UnpackLo8(c[0], c[1]);
                };
                StorePixels<W, S>(out + half_bytes * h, order(rs), order(gs), order(bs));
            }
        }
    }

    /* Where the set has a byte shuffle, RGB24 as three pieces of 16 bytes a
       lane: byte j of piece i is channel (16 i + j) % 3 of pixel
       (16 i + j) / 3, gathered by one shuffle of each channel. */
    struct RGB24Index {
        int8_t at[3][3][16]; /* piece, channel, byte: the pixel, or -1 for none */
    };
    static constexpr RGB24Index MakeRGB24Index()
    {
        RGB24Index index{};
        for (int i = 0; i < 3; ++i) {
            for (int c = 0; c < 3; ++c) {
                for (int j = 0; j < 16; ++j) {
                    const int n = 16 * i + j;
                    index.at[i][c][j] = (int8_t)(n % 3 == c ? n / 3 : -1);
                }
            }
        }
        return index;
    }
    static constexpr RGB24Index RGB24_INDEX = MakeRGB24Index();

    template <int I>
    [[gnu::always_inline]] static V RGB24Piece(V r, V g, V b)
    {
        const auto &at = RGB24_INDEX.at[I];
        return Vec::Or(Vec::Or(Vec::ShuffleBytes(r, Vec::Index(at[0])), Vec::ShuffleBytes(g, Vec::Index(at[1]))),
                       Vec::ShuffleBytes(b, Vec::Index(at[2])));
    }

    /* The pixels of one luma vector from each channel's bytes in memory
       order, in RGB565, RGB24 (with a byte shuffle) or a 32-bit word. */
    template <RGBWord W, Stores S>
    [[gnu::always_inline]] static void StorePixels(uint8_t *o, V r, V g, V b)
    {
        if constexpr (W == RGB_WORD_RGB24) {
            const V pieces[3] = {RGB24Piece<0>(r, g, b), RGB24Piece<1>(r, g, b), RGB24Piece<2>(r, g, b)};
            Vec::StoreLanes(o, pieces);
        } else if constexpr (W == RGB_WORD_RGB565) {
            const V zero = Vec::Zero();
            const V pieces[2] = {Pack565(Vec::UnpackLo8(zero, r), Vec::UnpackLo8(g, zero), Vec::UnpackLo8(b, zero)),
                                 Pack565(Vec::UnpackHi8(zero, r), Vec::UnpackHi8(g, zero), Vec::UnpackHi8(b, zero))};
            Vec::StoreLanes(o, pieces);
        } else {
            StoreWords<W, S>(o, r, g, b);
        }
    }

    /* Y bytes of one luma vector of a row, in memory order. */
    template <YUVLayout L>
    [[gnu::always_inline]] static V LoadLuma(const uint8_t *y)
    {
        if constexpr (L == YUV_LAYOUT_422) {
            return Vec::Ordered(EvenBytes(Vec::Load(y), Vec::Load(y + HALF_BLOCK)));
        } else {
            return Vec::Load(y);
        }
    }

    /* The U and V bytes of the pairs of a block, in pack order. */
    template <YUVLayout L>
    [[gnu::always_inline]] static void LoadChroma(const uint8_t *u, const uint8_t *v, V *U, V *V_)
    {
        constexpr uint32_t bytes = 16 * Vec::LANES;
        const uint8_t *first = u < v ? u : v;
        if constexpr (L == YUV_LAYOUT_420) {
            *U = Vec::Ordered(Vec::Load(u));
            *V_ = Vec::Ordered(Vec::Load(v));
            return;
        } else if constexpr (L == YUV_LAYOUT_NV12) {
            /* U and V alternate; the pair starts at the first of them. */
            const V a = Vec::Load(first), b = Vec::Load(first + bytes);
            const V c0 = EvenBytes(a, b), c1 = OddBytes(a, b);
            *U = u < v ? c0 : c1;
            *V_ = u < v ? c1 : c0;
        } else {
            /* U and V lie 2 bytes apart in every 4-byte group: from the first
               of them the group reads C0 Y C1 Y. */
            const V a = Vec::Ordered(EvenBytes(Vec::Load(first), Vec::Load(first + bytes)));
            const V b = Vec::Ordered(EvenBytes(Vec::Load(first + 2 * bytes), Vec::Load(first + 3 * bytes)));
            const V c0 = EvenBytes(a, b), c1 = OddBytes(a, b);
            *U = u < v ? c0 : c1;
            *V_ = u < v ? c1 : c0;
        }
    }

    /* A block of 4:2:2 groups with a byte shuffle: the luma of both vectors
       (memory order) and the chroma (pack order) from the same four loads.
       Per lane the shuffle gathers the 8 luma bytes, then the 4 bytes of each
       chroma sample, of 4 groups; quarters and words then move into place. */
    [[gnu::always_inline]] static void SplitGroups(const uint8_t *y, const uint8_t *u, const uint8_t *v, V *Y_lo,
                                                   V *Y_hi, V *U, V *V_)
    {
        static constexpr int8_t LUMA_FIRST[16] = {0, 2, 4, 6, 8, 10, 12, 14, 1, 5, 9, 13, 3, 7, 11, 15};
        static constexpr int8_t CHROMA_FIRST[16] = {1, 3, 5, 7, 9, 11, 13, 15, 0, 4, 8, 12, 2, 6, 10, 14};
        const uint8_t *first = u < v ? u : v, *group = y < first ? y : first;
        const V index = Vec::Index(y < first ? LUMA_FIRST : CHROMA_FIRST);
        V s[4];
        HUX_PIXEL_UNROLL
        for (int k = 0; k < 4; ++k) {
            s[k] = Vec::ShuffleBytes(Vec::Load(group + 32 * k), index);
        }
        *Y_lo = Vec::Ordered(Vec::UnpackLo64(s[0], s[1]));
        *Y_hi = Vec::Ordered(Vec::UnpackLo64(s[2], s[3]));
        const V a = Vec::template PermuteWords<0, 4, 1, 5, 2, 6, 3, 7>(Vec::UnpackHi64(s[0], s[1]));
        const V b = Vec::template PermuteWords<0, 4, 1, 5, 2, 6, 3, 7>(Vec::UnpackHi64(s[2], s[3]));
        const V c0 = Vec::UnpackLo64(a, b), c1 = Vec::UnpackHi64(a, b);
        *U = u < v ? c0 : c1;
        *V_ = u < v ? c1 : c0;
    }

    /* The 4:2:2 colour stage for 32-bit words where the set has a byte
       shuffle and a multiply-add of byte pairs (MulAddUS8): per pixel, not
       per pair. A shuffle puts beside each luma byte the chroma byte it needs
       in every 16-bit lane, all bytes less 128 (signed), and one multiply-add
       forms luma and chroma terms at once: red Y yf + V vr, blue Y yf + U ub,
       green red less U |ug| + V (vr + |vg|) (the green factors are
       negative). Every factor fits an unsigned byte and no sum of a pair
       leaves 16 bits; the offset yf (128 - y_shift) then gives the scalar
       twin's sum, saturating where blue passes 32767. */
    struct PixelMatrix {
        V with_v, with_u, chroma; /* shuffles: (Y, V), (Y, U) and (U, V) per pixel */
        V r, b, g, offset;
        [[gnu::always_inline]] PixelMatrix(const YUV2RGBParam &p, int at_y, int at_u, int at_v)
            : with_v(Shuffle(at_y, at_v, at_y + 2, at_v))
            , with_u(Shuffle(at_y, at_u, at_y + 2, at_u))
            , chroma(Shuffle(at_u, at_v, at_u, at_v))
            , r(Pair(p.y_factor, p.v_r_factor))
            , b(Pair(p.y_factor, p.u_b_factor))
            , g(Pair(-p.u_g_factor, p.v_r_factor - p.v_g_factor))
            , offset(Vec::Set16((short)(p.y_factor * (128 - p.y_shift))))
        { }
        /* The same four bytes of every group: a, b for the first pixel. */
        [[gnu::always_inline]] static V Shuffle(int a, int b, int c, int d)
        {
            int8_t index[16];
            HUX_PIXEL_UNROLL
            for (int g = 0; g < 4; ++g) {
                index[4 * g] = (int8_t)(4 * g + a);
                index[4 * g + 1] = (int8_t)(4 * g + b);
                index[4 * g + 2] = (int8_t)(4 * g + c);
                index[4 * g + 3] = (int8_t)(4 * g + d);
            }
            return Vec::Index(index);
        }
        [[gnu::always_inline]] static V Pair(int first, int second)
        {
            return Vec::Set16((short)((first & 0xFF) | (second & 0xFF) << 8));
        }
    };

    /* The channel sums of the pixels of one vector of groups. */
    [[gnu::always_inline]] static void PixelSums(const PixelMatrix &m, V groups, V *r, V *g, V *b)
    {
        const V centred = Vec::Xor(groups, Vec::Set16((short)0x8080));
        const V red = Vec::MulAddUS8(m.r, Vec::ShuffleBytes(centred, m.with_v));
        const V blue = Vec::MulAddUS8(m.b, Vec::ShuffleBytes(centred, m.with_u));
        const V green = Vec::Sub16(red, Vec::MulAddUS8(m.g, Vec::ShuffleBytes(centred, m.chroma)));
        *r = Sum(red, m.offset);
        *g = Sum(green, m.offset);
        *b = Sum(blue, m.offset);
    }

    /* One 4:2:2 block of 32-bit words, two loads of groups a step. Each load
       is taken in store order, its quarters 0, 2, 1, 3: two of them narrowed
       give each channel's bytes in the order whose 4-byte pieces are runs of
       memory. */
    template <RGBWord W, Stores S>
    [[gnu::always_inline]] static void PixelBlock(const PixelMatrix &m, const uint8_t *groups, uint8_t *out)
    {
        HUX_PIXEL_UNROLL
        for (uint32_t k = 0; k < BLOCK_PIXELS * 2; k += 2 * sizeof(V)) {
            V r[2], g[2], b[2];
            HUX_PIXEL_UNROLL
            for (int h = 0; h < 2; ++h) {
                PixelSums(m, Vec::Ordered(Vec::Load(groups + k + sizeof(V) * h)), &r[h], &g[h], &b[h]);
            }
            StorePixels<W, S>(out + k * BytesPerPixel(W) / 2, Vec::Pack(r[0], r[1]), Vec::Pack(g[0], g[1]),
                              Vec::Pack(b[0], b[1]));
        }
    }

    /* One 4:2:2 block where the set has no byte shuffle (one lane): pixels
       in memory order, two loads of groups a step. Each 16-bit lane
       of a load holds a luma byte and a chroma byte (LUMA_LOW: luma in the
       low one; U_FIRST: U the first chroma byte of a group). The chroma bytes
       of both loads narrowed give each pair's samples; their terms widen to
       the pair's two pixels. A high multiply by 256 takes the high bytes,
       keeping the shuffle units for the packs and unpacks. */
    template <RGBWord W, Stores S, bool LUMA_LOW, bool U_FIRST>
    [[gnu::always_inline]] static void PairBlock(const Matrix &m, const uint8_t *groups, uint8_t *out)
    {
        static_assert(Vec::LANES == 1, "pack order is memory order");
        const V low = Vec::Set16(0x00FF), high = Vec::Set16(0x0100);
        HUX_PIXEL_UNROLL
        for (uint32_t k = 0; k < BLOCK_PIXELS * 2; k += 2 * sizeof(V)) {
            V luma[2], chroma[2];
            HUX_PIXEL_UNROLL
            for (int h = 0; h < 2; ++h) {
                const V g = Vec::Load(groups + k + sizeof(V) * h);
                const V lo = Vec::And(g, low), hi = Vec::MulHiU16(g, high);
                luma[h] = Vec::Mul16(LUMA_LOW ? lo : hi, m.y_factor);
                chroma[h] = LUMA_LOW ? hi : lo;
            }
            const V samples = Vec::Pack(chroma[0], chroma[1]);
            const V first = Vec::And(samples, low), second = Vec::MulHiU16(samples, high);
            V tr, tg, tb;
            PairTerms(m, U_FIRST ? first : second, U_FIRST ? second : first, &tr, &tg, &tb);
            V r[2], g[2], b[2];
            HUX_PIXEL_UNROLL
            for (int h = 0; h < 2; ++h) {
                const auto widen = [h](V t)
                                       HUX_PIXEL_LAMBDA { return h ? Vec::UnpackHi16(t, t) : Vec::UnpackLo16(t, t); };
                r[h] = Sum(luma[h], widen(tr));
                g[h] = Sum(luma[h], widen(tg));
                b[h] = Sum(luma[h], widen(tb));
            }
            StorePixels<W, S>(out + k * BytesPerPixel(W) / 2, Vec::Pack(r[0], r[1]), Vec::Pack(g[0], g[1]),
                              Vec::Pack(b[0], b[1]));
        }
    }

    /* The columns of a row of blocks: from first (even) while below end. */
    struct Columns {
        uint32_t first, end;
    };

    /* The rows of a 4:2:2 image in blocks of groups over the columns:
       block(groups, out) converts one. */
    template <RGBWord W, class Block>
    [[gnu::always_inline]] static void GroupRows(Columns columns, uint32_t height, const uint8_t *groups,
                                                 uint32_t stride, uint8_t *RGB, uint32_t RGB_stride, Block block)
    {
        for (uint32_t y = 0; y < height; ++y) {
            const uint8_t *row = groups + (size_t)y * stride;
            uint8_t *o = RGB + (size_t)y * RGB_stride;
            for (uint32_t x = columns.first; x < columns.end; x += BLOCK_PIXELS) {
                block(row + 2 * x, o + x * BytesPerPixel(W));
            }
        }
    }

    template <RGBWord W, Stores S>
    [[gnu::always_inline]] static void PixelRows(const PixelMatrix &m, Columns columns, uint32_t height,
                                                 const uint8_t *groups, uint32_t stride, uint8_t *RGB,
                                                 uint32_t RGB_stride)
    {
        GroupRows<W>(columns, height, groups, stride, RGB, RGB_stride,
                     [&m](const uint8_t *in, uint8_t *out) HUX_PIXEL_LAMBDA { PixelBlock<W, S>(m, in, out); });
    }

    template <RGBWord W, bool LUMA_LOW, bool U_FIRST>
    static void PairRows(const Matrix &m, Columns columns, uint32_t height, const uint8_t *groups, uint32_t stride,
                         uint8_t *RGB, uint32_t RGB_stride)
    {
        GroupRows<W>(columns, height, groups, stride, RGB, RGB_stride,
                     [&m](const uint8_t *in, uint8_t *out)
                         HUX_PIXEL_LAMBDA { PairBlock<W, RUNS, LUMA_LOW, U_FIRST>(m, in, out); });
    }

    /* Whether a kernel takes the per-pixel 4:2:2 blocks: 32-bit words, where
       the set multiplies byte pairs. */
    template <YUVLayout L, RGBWord W>
    static constexpr bool PIXEL_PATH = L == YUV_LAYOUT_422 &&BytesPerPixel(W) == 4 && requires(V v)
    {
        Vec::MulAddUS8(v, v);
    };

    /* Whether a kernel takes the 4:2:2 pair blocks: RGB565 and 32-bit words,
       where the set has no byte shuffle. */
    template <YUVLayout L, RGBWord W>
    static constexpr bool PAIR_PATH = L == YUV_LAYOUT_422 &&W != RGB_WORD_RGB24 && !Vec::BYTE_SHUFFLE;

    /* One block: the pixels of the rows that share a chroma row (one or two). */
    template <YUVLayout L, RGBWord W, Stores S>
    [[gnu::always_inline]] static void ConvertBlock(const Matrix &m, const uint8_t *y0, const uint8_t *y1,
                                                    const uint8_t *u, const uint8_t *v, uint8_t *o0, uint8_t *o1)
    {
        constexpr uint32_t luma = LayoutSteps<L>::luma;
        V U, V_;
        if constexpr (L == YUV_LAYOUT_422 && Vec::BYTE_SHUFFLE) {
            (void)y1;
            (void)o1;
            V Y_lo, Y_hi;
            SplitGroups(y0, u, v, &Y_lo, &Y_hi, &U, &V_);
            StoreRow<W, S>(o0, ColourRow(m, BlockChroma(m, U, V_), Y_lo, Y_hi));
            return;
        }
        LoadChroma<L>(u, v, &U, &V_);
        const BlockTerms t = BlockChroma(m, U, V_);
        if constexpr (LayoutSteps<L>::rows == 2) {
            const V second_lo = LoadLuma<L>(y1), second_hi = LoadLuma<L>(y1 + HALF_BLOCK * luma);
            StoreRow<W, S>(o0, ColourRow(m, t, LoadLuma<L>(y0), LoadLuma<L>(y0 + HALF_BLOCK * luma)));
            StoreRow<W, S>(o1, ColourRow(m, t, second_lo, second_hi));
        } else {
            (void)y1;
            (void)o1;
            StoreRow<W, S>(o0, ColourRow(m, t, LoadLuma<L>(y0), LoadLuma<L>(y0 + HALF_BLOCK * luma)));
        }
    }

    /* The rows of blocks up to row end over the columns. */
    template <YUVLayout L, RGBWord W, Stores S>
    [[gnu::always_inline]] static void BlockRows(const Matrix &m, Columns columns, uint32_t end, const uint8_t *Y,
                                                 const uint8_t *U, const uint8_t *V, uint32_t Y_stride,
                                                 uint32_t UV_stride, uint8_t *RGB, uint32_t RGB_stride)
    {
        using St = LayoutSteps<L>;
        constexpr uint32_t rows = St::rows, luma = St::luma, chroma = St::chroma;
        constexpr uint32_t bpp = BytesPerPixel(W);
        for (uint32_t y = 0; y < end; y += rows) {
            const uint8_t *y0 = Y + (size_t)y * Y_stride, *y1 = y0 + (rows - 1) * (size_t)Y_stride;
            const size_t chroma_row = (size_t)(y / rows) * UV_stride;
            const uint8_t *u = U + chroma_row, *v = V + chroma_row;
            uint8_t *o0 = RGB + (size_t)y * RGB_stride, *o1 = o0 + (rows - 1) * (size_t)RGB_stride;
            for (uint32_t x = columns.first; x < columns.end; x += BLOCK_PIXELS) {
                ConvertBlock<L, W, S>(m, y0 + x * luma, y1 + x * luma, u + x / 2 * chroma, v + x / 2 * chroma,
                                      o0 + x * bpp, o1 + x * bpp);
            }
        }
    }

    /* The walk. Blocks convert row pairs (4:2:0, NV12) or rows (4:2:2) from
       the left. The 4:2:2 blocks that load luma and chroma apart stop before
       the last row, since their loads run a byte past a block into the next
       row; the pixel and pair blocks read only their groups. Where the width
       is not a whole number of blocks, a last column of blocks ends at the
       last even column, over the blocks before it, which it writes again with
       the same bytes (in plain stores). The scalar twin converts a last row
       left over at full width, then the columns from the first that no block
       reaches: none, or the last of an odd width. */
    template <YUVLayout L, RGBWord W>
    static void Convert(uint32_t width, uint32_t height, const uint8_t *Y, const uint8_t *U, const uint8_t *V,
                        uint32_t Y_stride, uint32_t UV_stride, uint8_t *RGB, uint32_t RGB_stride, uint32_t yuv_type)
    {
        using S = LayoutSteps<L>;
        constexpr uint32_t rows = S::rows, luma = S::luma, chroma = S::chroma;
        constexpr uint32_t bpp = BytesPerPixel(W);
        constexpr uint32_t last_row = L == YUV_LAYOUT_422 ? 1 : 0;
        if (width == 0 || height == 0) {
            return;
        }
        const YUV2RGBKernel twin = yuv_std_kernel(L, W);
        const uint32_t start = width - width % BLOCK_PIXELS;
        const Columns whole = {0, start};
        const uint32_t tail = start > 0 && start < width ? (width - BLOCK_PIXELS) & ~1u : start;
        const Columns last = {tail, start > 0 && start < width ? tail + BLOCK_PIXELS : start};
        if (start > 0) {
            const Matrix m(YUV2RGB[yuv_type]);
            uint32_t y = 0;
            /* Streaming where the output is too large to stay in the caches
               and every row is aligned for it. */
            bool stream = false;
            if constexpr (STREAMS && bpp == 4) {
                stream = (uintptr_t)RGB % Vec::STREAM_ALIGNMENT == 0 && RGB_stride % Vec::STREAM_ALIGNMENT == 0 &&
                    (size_t)width * bpp * height > HUX_PixelStreamingBytes();
            }
            if constexpr (PIXEL_PATH<L, W>) {
                const uint8_t *groups = Y < U ? (Y < V ? Y : V) : (U < V ? U : V);
                const PixelMatrix pm(YUV2RGB[yuv_type], (int)(Y - groups), (int)(U - groups), (int)(V - groups));
                if (stream) {
                    PixelRows<W, STREAMED_RUNS>(pm, whole, height, groups, Y_stride, RGB, RGB_stride);
                    Vec::Fence(); /* the streaming stores before anything after the conversion */
                } else {
                    PixelRows<W, RUNS>(pm, whole, height, groups, Y_stride, RGB, RGB_stride);
                }
                PixelRows<W, RUNS>(pm, last, height, groups, Y_stride, RGB, RGB_stride);
                y = height;
            } else if constexpr (PAIR_PATH<L, W>) {
                const uint8_t *groups = Y < U ? (Y < V ? Y : V) : (U < V ? U : V);
                const bool luma_low = Y == groups, u_first = U < V;
                const auto rows_of = luma_low ? (u_first ? PairRows<W, true, true> : PairRows<W, true, false>)
                                              : (u_first ? PairRows<W, false, true> : PairRows<W, false, false>);
                rows_of(m, whole, height, groups, Y_stride, RGB, RGB_stride);
                rows_of(m, last, height, groups, Y_stride, RGB, RGB_stride);
                y = height;
            } else {
                y = (height - last_row) / rows * rows;
                if constexpr (STREAMS) {
                    if (stream) {
                        BlockRows<L, W, STREAMED_LANES>(m, whole, y, Y, U, V, Y_stride, UV_stride, RGB, RGB_stride);
                        Vec::Fence();
                    }
                }
                if (!stream) {
                    BlockRows<L, W, BY_LANES>(m, whole, y, Y, U, V, Y_stride, UV_stride, RGB, RGB_stride);
                }
                BlockRows<L, W, BY_LANES>(m, last, y, Y, U, V, Y_stride, UV_stride, RGB, RGB_stride);
            }
            if (y < height) {
                const size_t chroma_row = (size_t)(y / rows) * UV_stride;
                twin(width, 1, Y + (size_t)y * Y_stride, U + chroma_row, V + chroma_row, Y_stride, UV_stride,
                     RGB + (size_t)y * RGB_stride, RGB_stride, yuv_type);
            }
        }
        if (last.end < width) {
            const size_t chroma_column = (size_t)last.end / 2 * chroma;
            twin(width - last.end, height, Y + (size_t)last.end * luma, U + chroma_column, V + chroma_column, Y_stride,
                 UV_stride, RGB + (size_t)last.end * bpp, RGB_stride, yuv_type);
        }
    }

    /* The kernel of every layout and output word. */
    static YUV2RGBKernel Kernel(YUVLayout layout, RGBWord word)
    {
        static constexpr YUV2RGBKernel kernels[YUV_LAYOUT_COUNT][RGB_WORD_COUNT] = {
            {Convert<YUV_LAYOUT_420, RGB_WORD_RGB565>, Convert<YUV_LAYOUT_420, RGB_WORD_RGB24>,
             Convert<YUV_LAYOUT_420, RGB_WORD_RGBA>, Convert<YUV_LAYOUT_420, RGB_WORD_BGRA>,
             Convert<YUV_LAYOUT_420, RGB_WORD_ARGB>, Convert<YUV_LAYOUT_420, RGB_WORD_ABGR>},
            {Convert<YUV_LAYOUT_422, RGB_WORD_RGB565>, Convert<YUV_LAYOUT_422, RGB_WORD_RGB24>,
             Convert<YUV_LAYOUT_422, RGB_WORD_RGBA>, Convert<YUV_LAYOUT_422, RGB_WORD_BGRA>,
             Convert<YUV_LAYOUT_422, RGB_WORD_ARGB>, Convert<YUV_LAYOUT_422, RGB_WORD_ABGR>},
            {Convert<YUV_LAYOUT_NV12, RGB_WORD_RGB565>, Convert<YUV_LAYOUT_NV12, RGB_WORD_RGB24>,
             Convert<YUV_LAYOUT_NV12, RGB_WORD_RGBA>, Convert<YUV_LAYOUT_NV12, RGB_WORD_BGRA>,
             Convert<YUV_LAYOUT_NV12, RGB_WORD_ARGB>, Convert<YUV_LAYOUT_NV12, RGB_WORD_ABGR>},
        };
        return kernels[layout][word];
    }
};

}  // namespace

#endif
