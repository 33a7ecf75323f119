/* Mixing one buffer of samples into another with a volume, clipping to the
   format's range: a plain loop per format, and SSE2 loops over 16-byte
   blocks that give the same bytes. */
#include "HUX_internal.h"

#include "HUX_audio_c.h"
#include "HUX_mixer_c.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cstring>

#include "HUX_byteswap.h"
#include "HUX_rounded.h"

namespace {

/* MIX8[i] = i - 128 clipped to 0..255: U8 sums, offset by 128. */
constexpr std::array<uint8_t, 512> MakeMix8()
{
    std::array<uint8_t, 512> t{};
    for (int i = 0; i < 512; ++i) {
        t[i] = (uint8_t)std::clamp(i - 128, 0, 255);
    }
    return t;
}
constexpr std::array<uint8_t, 512> MIX8 = MakeMix8();

constexpr double LARGEST_FLOAT = 3.4028234663852886e38;

template <typename T, bool SWAP>
T Load(const uint8_t *p)
{
    T v;
    std::memcpy(&v, p, sizeof(T));
    return SWAP ? hux::ByteSwap(v) : v;
}

template <typename T, bool SWAP>
void Store(uint8_t *p, T v)
{
    if (SWAP) {
        v = hux::ByteSwap(v);
    }
    std::memcpy(p, &v, sizeof(T));
}

/* The mixed value of one sample, per type. */
uint8_t MixSample(uint8_t d, uint8_t s, int volume)
{
    const uint8_t t = (uint8_t)((s - 128) * volume / 128 + 128);
    return MIX8[d + t];
}

int8_t MixSample(int8_t d, int8_t s, int volume)
{
    const int8_t t = (int8_t)(s * volume / 128);
    return (int8_t)std::clamp(d + t, -128, 127);
}

int16_t MixSample(int16_t d, int16_t s, int volume)
{
    const int16_t t = (int16_t)(s * volume / 128);
    return (int16_t)std::clamp(d + t, -32768, 32767);
}

uint16_t MixSample(uint16_t d, uint16_t s, int volume)
{
    const uint16_t t = (uint16_t)((s - 32768) * volume / 128 + 32768);
    return (uint16_t)(std::clamp(t + d - 65536, -32768, 32767) + 32768);
}

int32_t MixSample(int32_t d, int32_t s, int volume)
{
    const int64_t t = (int64_t)s * volume / 128;
    return (int32_t)std::clamp<int64_t>(d + t, INT32_MIN, INT32_MAX);
}

float MixSample(float d, float s, int volume)
{
    const float t = s * (float)volume * 0.0078125f;
    return (float)std::clamp((double)d + (double)t, -LARGEST_FLOAT, LARGEST_FLOAT);
}

/* The plain loop over whole samples. */
template <typename T, bool SWAP>
void MixPlain(uint8_t *dst, const uint8_t *src, uint32_t samples, int volume)
{
    for (; samples; --samples, dst += sizeof(T), src += sizeof(T)) {
        Store<T, SWAP>(dst, MixSample(Load<T, SWAP>(dst), Load<T, SWAP>(src), volume));
    }
}

/* SSE2. The integer formats work on signed lanes: an unsigned sample less
   its midpoint is its signed value with the top bit flipped, and the sums
   of U8 and U16 are those of S8 and S16 moved back up. */

__m128i LoadBlock(const uint8_t *p)
{
    return _mm_loadu_si128((const __m128i *)p);
}

void StoreBlock(uint8_t *p, __m128i v)
{
    _mm_storeu_si128((__m128i *)p, v);
}

/* The samples of a block in or out of the other byte order, when SWAP. */
template <int BYTES, bool SWAP>
__m128i SwapBytes(__m128i v)
{
    if constexpr (BYTES == 1 || !SWAP) {
        return v;
    } else {
        v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
        if constexpr (BYTES == 4) {
            v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xB1), 0xB1);
        }
        return v;
    }
}

/* x / 128 rounded toward zero, in 16-bit lanes. */
__m128i Div128_16(__m128i x)
{
    return _mm_srai_epi16(_mm_add_epi16(x, _mm_and_si128(_mm_srai_epi16(x, 15), _mm_set1_epi16(127))), 7);
}

__m128i Select(__m128i mask, __m128i yes, __m128i no)
{
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

/* The volume in the forms the loops use. */
struct Volume {
    explicit Volume(int volume)
        : v16(_mm_set1_epi16((int16_t)volume))
        , magnitude(_mm_set1_epi32((int)(uint32_t)(volume < 0 ? -(int64_t)volume : volume)))
        , sign(_mm_set1_epi32(volume < 0 ? -1 : 0))
        , scale(_mm_set1_ps((float)volume))
    { }
    __m128i v16;       /* 8- and 16-bit formats, -32768..32767 */
    __m128i magnitude; /* 32-bit formats */
    __m128i sign;
    __m128 scale; /* float */
};

/* One lane width each: Mix gives d + s x volume / 128 with the scaled source
   kept to the lane's width, for volumes from MIN_VOLUME to MAX_VOLUME;
   EXACT_UNITY when volume 128 leaves the source as it is. */
template <int LANE_BYTES, int VOLUME_LOW, int VOLUME_HIGH, bool EXACT>
struct LaneLimits {
    static constexpr int BYTES = LANE_BYTES, MIN_VOLUME = VOLUME_LOW, MAX_VOLUME = VOLUME_HIGH;
    static constexpr bool EXACT_UNITY = EXACT;
};

/* |volume| < 256, so the products fit 16 bits. */
struct Lanes8 : LaneLimits<1, -255, 255, true> {
    template <bool UNITY>
    static __m128i Mix(__m128i d, __m128i s, const Volume &v)
    {
        if constexpr (!UNITY) {
            const __m128i mask = _mm_set1_epi16(0xFF);
            const __m128i lo = Div128_16(_mm_mullo_epi16(_mm_srai_epi16(_mm_unpacklo_epi8(s, s), 8), v.v16));
            const __m128i hi = Div128_16(_mm_mullo_epi16(_mm_srai_epi16(_mm_unpackhi_epi8(s, s), 8), v.v16));
            s = _mm_packus_epi16(_mm_and_si128(lo, mask), _mm_and_si128(hi, mask));
        }
        return _mm_adds_epi8(d, s);
    }
};

/* The low 16 bits of the 32-bit product shifted down by 7, plus one where a
   negative product leaves a remainder (rounding toward zero). */
struct Lanes16 : LaneLimits<2, -32768, 32767, true> {
    template <bool UNITY>
    static __m128i Mix(__m128i d, __m128i s, const Volume &v)
    {
        if constexpr (!UNITY) {
            const __m128i lo = _mm_mullo_epi16(s, v.v16), hi = _mm_mulhi_epi16(s, v.v16);
            const __m128i floor = _mm_or_si128(_mm_slli_epi16(hi, 9), _mm_srli_epi16(lo, 7));
            const __m128i exact = _mm_cmpeq_epi16(_mm_and_si128(lo, _mm_set1_epi16(127)), _mm_setzero_si128());
            s = _mm_sub_epi16(floor, _mm_andnot_si128(exact, _mm_srai_epi16(hi, 15)));
        }
        return _mm_adds_epi16(d, s);
    }
};

/* 32 bits: the scaled source is sign x (|s| x |volume| >> 7) in 64 bits, so
   the sum clips when that magnitude exceeds the room between d and the
   limit on the side of its sign. */
struct Lanes32 : LaneLimits<4, INT32_MIN, INT32_MAX, true> {
    template <bool UNITY>
    static __m128i Mix(__m128i d, __m128i s, const Volume &v)
    {
        const __m128i max = _mm_set1_epi32(INT32_MAX);
        if constexpr (UNITY) {
            const __m128i sum = _mm_add_epi32(d, s);
            const __m128i over = _mm_srai_epi32(_mm_and_si128(_mm_xor_si128(d, sum), _mm_xor_si128(s, sum)), 31);
            return Select(over, _mm_xor_si128(_mm_srai_epi32(d, 31), max), sum);
        } else {
            const __m128i sign_s = _mm_srai_epi32(s, 31);
            const __m128i abs_s = _mm_sub_epi32(_mm_xor_si128(s, sign_s), sign_s);
            const __m128i negative = _mm_xor_si128(sign_s, v.sign);
            /* Magnitudes of lanes 0 and 2, and of 1 and 3, as 64-bit halves. */
            const __m128i m02 = _mm_srli_epi64(_mm_mul_epu32(abs_s, v.magnitude), 7);
            const __m128i m13 = _mm_srli_epi64(_mm_mul_epu32(_mm_srli_epi64(abs_s, 32), v.magnitude), 7);
            const __m128i a = _mm_shuffle_epi32(m02, 0xD8), b = _mm_shuffle_epi32(m13, 0xD8);
            const __m128i low = _mm_unpacklo_epi32(a, b), high = _mm_unpackhi_epi32(a, b);
            /* Magnitudes of 2^32 or more clip in any case: hold them at 2^32 - 1. */
            const __m128i m =
                _mm_or_si128(low, _mm_xor_si128(_mm_cmpeq_epi32(high, _mm_setzero_si128()), _mm_set1_epi32(-1)));
            const __m128i room = _mm_xor_si128(_mm_xor_si128(d, negative), max);
            const __m128i flip = _mm_set1_epi32(INT32_MIN);
            const __m128i over = _mm_cmpgt_epi32(_mm_xor_si128(m, flip), _mm_xor_si128(room, flip));
            const __m128i sum = _mm_add_epi32(d, _mm_sub_epi32(_mm_xor_si128(m, negative), negative));
            return Select(over, _mm_xor_si128(negative, max), sum);
        }
    }
};

/* Float: the scaled source in single precision, then the sum clipped to the
   largest float (a NaN passes, as in the plain loop). The plain loop sums in
   double and narrows after clipping; summing in single precision gives the
   same bytes for every input. For the exact sum x of two floats:
   - |x| <= FLT_MAX: rounding x to double and then to float gives x rounded
     to float, since a double has at least 2 x 24 + 2 bits (double rounding
     of a sum is then innocuous, in every rounding mode), and no clip acts;
   - |x| > FLT_MAX: in double the sum clips to FLT_MAX (with x's sign); in
     float it rounds to FLT_MAX or infinity, which clips to FLT_MAX;
   - an infinite operand gives the same infinity, or the same NaN, in both;
     a NaN operand passes quieted, first operand first, in both (the sign and
     payload of a float survive widening and narrowing);
   - a zero keeps its sign, and a result below the normal range is flushed
     alike when the caller has the processor flush (a double sum of floats is
     never subnormal; its narrowing is).
   The product by 1/128 is kept from fusing with the sum. Not EXACT_UNITY:
   s x 128 can overflow to infinity. */
struct LanesF32 : LaneLimits<4, INT32_MIN, INT32_MAX, false> {
    template <bool>
    static __m128i Mix(__m128i di, __m128i si, const Volume &v)
    {
        const __m128 t = hux::Rounded(_mm_mul_ps(_mm_mul_ps(_mm_castsi128_ps(si), v.scale), _mm_set1_ps(0.0078125f)));
        const __m128 sum = _mm_add_ps(_mm_castsi128_ps(di), t);
        /* max and min return their second operand where one is a NaN. */
        return _mm_castps_si128(_mm_min_ps(_mm_set1_ps(FLT_MAX), _mm_max_ps(_mm_set1_ps(-FLT_MAX), sum)));
    }
};

/* One format's loop over 16-byte blocks: its lanes, byte order, and the
   top bit that makes its samples signed. */
template <typename Lanes, bool SWAP = false, int FLIP = 0>
struct Blocks {
    static constexpr int BYTES = Lanes::BYTES;

    template <bool UNITY>
    static void Run(uint8_t *dst, const uint8_t *src, uint32_t blocks, const Volume &v)
    {
        const __m128i flip = BYTES == 1 ? _mm_set1_epi8((char)FLIP) : _mm_set1_epi16((short)FLIP);
        for (; blocks; --blocks, dst += 16, src += 16) {
            const __m128i d = _mm_xor_si128(SwapBytes<BYTES, SWAP>(LoadBlock(dst)), flip);
            const __m128i s = _mm_xor_si128(SwapBytes<BYTES, SWAP>(LoadBlock(src)), flip);
            StoreBlock(dst, SwapBytes<BYTES, SWAP>(_mm_xor_si128(Lanes::template Mix<UNITY>(d, s, v), flip)));
        }
    }

    /* The samples mixed: the whole blocks, or none at a volume out of range. */
    static uint32_t Mix(uint8_t *dst, const uint8_t *src, uint32_t samples, int volume)
    {
        if (volume < Lanes::MIN_VOLUME || volume > Lanes::MAX_VOLUME) {
            return 0;
        }
        const uint32_t blocks = samples / (16 / BYTES);
        const Volume v(volume);
        if (Lanes::EXACT_UNITY && volume == 128) {
            Run<true>(dst, src, blocks, v);
        } else {
            Run<false>(dst, src, blocks, v);
        }
        return blocks * (16 / BYTES);
    }
};

struct Mixer {
    HUX_AudioFormat format;
    uint32_t size;
    void (*plain)(uint8_t *dst, const uint8_t *src, uint32_t samples, int volume);
    uint32_t (*sse2)(uint8_t *dst, const uint8_t *src, uint32_t samples, int volume);
};

constexpr Mixer MIXERS[] = {
    {HUX_AUDIO_U8, 1, MixPlain<uint8_t, false>, Blocks<Lanes8, false, 0x80>::Mix},
    {HUX_AUDIO_S8, 1, MixPlain<int8_t, false>, Blocks<Lanes8>::Mix},
    {HUX_AUDIO_S16LSB, 2, MixPlain<int16_t, false>, Blocks<Lanes16>::Mix},
    {HUX_AUDIO_S16MSB, 2, MixPlain<int16_t, true>, Blocks<Lanes16, true>::Mix},
    {HUX_AUDIO_U16LSB, 2, MixPlain<uint16_t, false>, Blocks<Lanes16, false, 0x8000>::Mix},
    {HUX_AUDIO_U16MSB, 2, MixPlain<uint16_t, true>, Blocks<Lanes16, true, 0x8000>::Mix},
    {HUX_AUDIO_S32LSB, 4, MixPlain<int32_t, false>, Blocks<Lanes32>::Mix},
    {HUX_AUDIO_S32MSB, 4, MixPlain<int32_t, true>, Blocks<Lanes32, true>::Mix},
    {HUX_AUDIO_F32LSB, 4, MixPlain<float, false>, Blocks<LanesF32>::Mix},
    {HUX_AUDIO_F32MSB, 4, MixPlain<float, true>, Blocks<LanesF32, true>::Mix},
};

}  // namespace

void HUX_MixAudioFormatWith(uint8_t *dst, const uint8_t *src, HUX_AudioFormat format, uint32_t len, int volume,
                            HUX_bool sse2)
{
    if (volume == 0) {
        return;
    }
    for (const Mixer &m : MIXERS) {
        if (m.format == format) {
            const uint32_t samples = len / m.size;
            const uint32_t done = sse2 ? m.sse2(dst, src, samples, volume) : 0;
            m.plain(dst + done * m.size, src + done * m.size, samples - done, volume);
            return;
        }
    }
    HUX_SetError("HUX_MixAudioFormat(): unknown audio format");
}

void HUX_MixAudioFormat(uint8_t *dst, const uint8_t *src, HUX_AudioFormat format, uint32_t len, int volume)
{
    /* Buffers are needed only when something is mixed. */
    if (len > 0 && volume != 0) {
        if (!dst) {
            HUX_InvalidParamError("dst");
            return;
        }
        if (!src) {
            HUX_InvalidParamError("src");
            return;
        }
    }
    HUX_MixAudioFormatWith(dst, src, format, len, volume, HUX_HasSSE2());
}
