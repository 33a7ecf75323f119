/* Sample-type converters between the integer formats and native float. Each
   converts blocks with vector instructions where its pointers are 16-byte
   aligned and single samples with scalar code elsewhere; the two give
   different results at some inputs, as documented per converter. */
#include "HUX_internal.h"

#include "HUX_audio_c.h"
#include "HUX_scoped.h"

#include <emmintrin.h>

#include <type_traits>

HUX_AudioCVTFilter HUX_Convert_S8_to_F32 = nullptr;
HUX_AudioCVTFilter HUX_Convert_U8_to_F32 = nullptr;
HUX_AudioCVTFilter HUX_Convert_S16_to_F32 = nullptr;
HUX_AudioCVTFilter HUX_Convert_U16_to_F32 = nullptr;
HUX_AudioCVTFilter HUX_Convert_S32_to_F32 = nullptr;
HUX_AudioCVTFilter HUX_Convert_F32_to_S8 = nullptr;
HUX_AudioCVTFilter HUX_Convert_F32_to_U8 = nullptr;
HUX_AudioCVTFilter HUX_Convert_F32_to_S16 = nullptr;
HUX_AudioCVTFilter HUX_Convert_F32_to_U16 = nullptr;
HUX_AudioCVTFilter HUX_Convert_F32_to_S32 = nullptr;

namespace {

constexpr float DIV_BY_128 = 0.0078125f;
constexpr float DIV_BY_32768 = 0.000030517578125f;
constexpr float DIV_BY_8388607 = 0.00000011920930376163766f; /* bits 0x34000001 */

bool Aligned16(uintptr_t address)
{
    return (address & 15) == 0;
}

/* A buffer may start at any byte: single samples are copied in and out. */
template <typename T>
T Load(const uint8_t *p)
{
    T v;
    __builtin_memcpy(&v, p, sizeof(v));
    return v;
}

template <typename T>
void Store(uint8_t *p, T v)
{
    __builtin_memcpy(p, &v, sizeof(v));
}

/* Sample k of the buffer by the scalar rule, in place. */
template <typename T>
void ConvertOne(uint8_t *buf, int k)
{
    using Src = typename T::Src;
    using Dst = typename T::Dst;
    Store<Dst>(buf + (size_t)k * sizeof(Dst), T::Scalar(Load<Src>(buf + (size_t)k * sizeof(Src))));
}

/* Truncation toward zero that is defined for every float. */
int Truncate(float x)
{
    return _mm_cvttss_si32(_mm_set_ss(x));
}

__m128 Clamp(__m128 x)
{
    return _mm_min_ps(_mm_max_ps(x, _mm_set1_ps(-1.0f)), _mm_set1_ps(1.0f));
}

/* ---- To float: each type gives the scalar rule and a vector block. ---- */

/* 8-bit and 16-bit samples to x / 2^(bits - 1), minus 1 for the unsigned
   kinds; blocks of 16 bytes. */
template <bool UNSIGNED, int BITS>
struct IntToFloat {
    using Src = std::conditional_t<BITS == 8, std::conditional_t<UNSIGNED, uint8_t, int8_t>,
                                   std::conditional_t<UNSIGNED, uint16_t, int16_t>>;
    using Dst = float;
    static constexpr int BLOCK = 128 / BITS;
    static constexpr float SCALE = BITS == 8 ? DIV_BY_128 : DIV_BY_32768;

    static float Scalar(Src x) { return UNSIGNED ? x * SCALE - 1.0f : x * SCALE; }
    static __m128 Float(__m128i v)
    {
        const __m128 f = _mm_mul_ps(_mm_cvtepi32_ps(v), _mm_set1_ps(SCALE));
        return UNSIGNED ? _mm_sub_ps(f, _mm_set1_ps(1.0f)) : f;
    }
    /* The low or high half of v, each lane widened to twice its bits. */
    static __m128i Widen(__m128i v, bool high, int bits)
    {
        if (UNSIGNED) {
            const __m128i zero = _mm_setzero_si128();
            return bits == 8 ? (high ? _mm_unpackhi_epi8(v, zero) : _mm_unpacklo_epi8(v, zero))
                             : (high ? _mm_unpackhi_epi16(v, zero) : _mm_unpacklo_epi16(v, zero));
        }
        return bits == 8 ? _mm_srai_epi16(high ? _mm_unpackhi_epi8(v, v) : _mm_unpacklo_epi8(v, v), 8)
                         : _mm_srai_epi32(high ? _mm_unpackhi_epi16(v, v) : _mm_unpacklo_epi16(v, v), 16);
    }
    static void Vector(const Src *src, float *dst)
    {
        const __m128i v = _mm_load_si128((const __m128i *)src);
        if constexpr (BITS == 8) {
            const __m128i lo = Widen(v, false, 8);
            const __m128i hi = Widen(v, true, 8);
            _mm_store_ps(dst + 0, Float(Widen(lo, false, 16)));
            _mm_store_ps(dst + 4, Float(Widen(lo, true, 16)));
            _mm_store_ps(dst + 8, Float(Widen(hi, false, 16)));
            _mm_store_ps(dst + 12, Float(Widen(hi, true, 16)));
        } else {
            _mm_store_ps(dst + 0, Float(Widen(v, false, 16)));
            _mm_store_ps(dst + 4, Float(Widen(v, true, 16)));
        }
    }
};

/* Widening walks from the last sample back, so that the output, larger than
   the input, never lands on unread samples. Samples i and up are done. */
template <typename T>
void ConvertToFloatWidening(HUX_AudioCVT *cvt, HUX_AudioFormat)
{
    using Src = typename T::Src;
    constexpr int block = T::BLOCK;
    uint8_t *const buf = cvt->buf;
    const uintptr_t base = (uintptr_t)buf;
    /* Where the block of samples i - block .. i - 1 starts; the address
       arithmetic wraps below the buffer, which keeps the alignment. */
    const auto block_src = [&](int i) { return base + (uintptr_t)(i - block) * sizeof(Src); };
    const auto block_dst = [&](int i) { return base + (uintptr_t)(i - block) * sizeof(float); };
    int i = cvt->len_cvt / (int)sizeof(Src);

    /* Scalar until the block that ends at sample i - 1 is aligned. */
    for (; i && !Aligned16(block_dst(i)); --i) {
        ConvertOne<T>(buf, i - 1);
    }
    if (Aligned16(block_src(i))) {
        HUX_assert(!i || Aligned16(block_dst(i)));
        for (; i >= block; i -= block) {
            T::Vector((const Src *)block_src(i), (float *)block_dst(i));
        }
    }
    for (; i; --i) {
        ConvertOne<T>(buf, i - 1);
    }

    cvt->len_cvt *= (int)(4 / sizeof(Src));
    HUX_RunNextAudioCVTFilter(cvt, HUX_AUDIO_F32SYS);
}

/* ---- From float to 8 and 16 bits: scalar truncates, vector rounds. ---- */

template <bool UNSIGNED>
struct F32To8 {
    using Src = float;
    using Dst = std::conditional_t<UNSIGNED, uint8_t, int8_t>;
    static constexpr int BLOCK = 16;
    static constexpr HUX_AudioFormat FORMAT = UNSIGNED ? HUX_AUDIO_U8 : HUX_AUDIO_S8;
    static constexpr float OFFSET = UNSIGNED ? 1.0f : 0.0f;
    static Dst Scalar(float x)
    {
        if (x >= 1.0f) return UNSIGNED ? 255 : 127;
        if (x <= -1.0f) return UNSIGNED ? 0 : -128;
        return (Dst)Truncate((x + OFFSET) * 127.0f);
    }
    static __m128i Scaled(__m128 x)
    {
        return _mm_cvtps_epi32(_mm_mul_ps(_mm_add_ps(Clamp(x), _mm_set1_ps(OFFSET)), _mm_set1_ps(127.0f)));
    }
    static void Vector(const float *src, Dst *dst)
    {
        const __m128i a = _mm_packs_epi32(Scaled(_mm_load_ps(src + 0)), Scaled(_mm_load_ps(src + 4)));
        const __m128i b = _mm_packs_epi32(Scaled(_mm_load_ps(src + 8)), Scaled(_mm_load_ps(src + 12)));
        _mm_store_si128((__m128i *)dst, UNSIGNED ? _mm_packus_epi16(a, b) : _mm_packs_epi16(a, b));
    }
};

/* The unsigned vector form scales like the signed one and then moves the
   result up by 32768. */
template <bool UNSIGNED>
struct F32To16 {
    using Src = float;
    using Dst = std::conditional_t<UNSIGNED, uint16_t, int16_t>;
    static constexpr int BLOCK = 8;
    static constexpr HUX_AudioFormat FORMAT = UNSIGNED ? HUX_AUDIO_U16 : HUX_AUDIO_S16;
    static Dst Scalar(float x)
    {
        if (x >= 1.0f) return UNSIGNED ? 65535 : 32767;
        if (x <= -1.0f) return UNSIGNED ? 0 : -32768;
        return (Dst)Truncate((x + (UNSIGNED ? 1.0f : 0.0f)) * 32767.0f);
    }
    static __m128i Scaled(__m128 x) { return _mm_cvtps_epi32(_mm_mul_ps(Clamp(x), _mm_set1_ps(32767.0f))); }
    static void Vector(const float *src, Dst *dst)
    {
        __m128i v = _mm_packs_epi32(Scaled(_mm_load_ps(src)), Scaled(_mm_load_ps(src + 4)));
        if (UNSIGNED) {
            v = _mm_xor_si128(v, _mm_set1_epi16((short)0x8000));
        }
        _mm_store_si128((__m128i *)dst, v);
    }
};

/* ---- 32-bit integer and float: same size, in blocks of 4. ---- */

struct S32ToF32 {
    using Src = int32_t;
    using Dst = float;
    static constexpr int BLOCK = 4;
    static constexpr HUX_AudioFormat FORMAT = HUX_AUDIO_F32SYS;
    static float Scalar(int32_t x) { return (float)(x >> 8) * DIV_BY_8388607; }
    static void Vector(const int32_t *src, float *dst)
    {
        const __m128i x = _mm_load_si128((const __m128i *)src);
        _mm_store_ps(dst, _mm_mul_ps(_mm_cvtepi32_ps(_mm_srai_epi32(x, 8)), _mm_set1_ps(DIV_BY_8388607)));
    }
};

struct F32ToS32 {
    using Src = float;
    using Dst = int32_t;
    static constexpr int BLOCK = 4;
    static constexpr HUX_AudioFormat FORMAT = HUX_AUDIO_S32;
    static int32_t Scalar(float x)
    {
        if (x >= 1.0f) return 2147483647;
        if (x <= -1.0f) return (-2147483647 - 1);
        return (int32_t)((uint32_t)Truncate(x * 8388607.0f) << 8);
    }
    static void Vector(const float *src, int32_t *dst)
    {
        const __m128 x = Clamp(_mm_load_ps(src));
        _mm_store_si128((__m128i *)dst, _mm_slli_epi32(_mm_cvtps_epi32(_mm_mul_ps(x, _mm_set1_ps(8388607.0f))), 8));
    }
};

/* Narrowing and same-size conversions walk forward: scalar until the output
   is aligned, blocks while the input is aligned too, scalar for the rest.
   Samples below k are done. */
template <typename T>
void ConvertForward(HUX_AudioCVT *cvt, HUX_AudioFormat)
{
    using Src = typename T::Src;
    using Dst = typename T::Dst;
    constexpr int block = T::BLOCK;
    uint8_t *const buf = cvt->buf;
    const uintptr_t base = (uintptr_t)buf;
    const int count = cvt->len_cvt / (int)sizeof(Src);
    int k = 0;

    for (; k < count && !Aligned16(base + (size_t)k * sizeof(Dst)); ++k) {
        ConvertOne<T>(buf, k);
    }
    HUX_assert(k == count || Aligned16(base + (size_t)k * sizeof(Dst)));
    if (Aligned16(base + (size_t)k * sizeof(Src))) {
        for (; count - k >= block; k += block) {
            T::Vector((const Src *)(buf + (size_t)k * sizeof(Src)), (Dst *)(buf + (size_t)k * sizeof(Dst)));
        }
    }
    for (; k < count; ++k) {
        ConvertOne<T>(buf, k);
    }

    cvt->len_cvt = count * (int)sizeof(Dst);
    HUX_RunNextAudioCVTFilter(cvt, T::FORMAT);
}

/* The SSE2 set; no other set exists. */
void ConvertS8ToF32SSE2(HUX_AudioCVT *cvt, HUX_AudioFormat f)
{
    ConvertToFloatWidening<IntToFloat<false, 8>>(cvt, f);
}
void ConvertU8ToF32SSE2(HUX_AudioCVT *cvt, HUX_AudioFormat f)
{
    ConvertToFloatWidening<IntToFloat<true, 8>>(cvt, f);
}
void ConvertS16ToF32SSE2(HUX_AudioCVT *cvt, HUX_AudioFormat f)
{
    ConvertToFloatWidening<IntToFloat<false, 16>>(cvt, f);
}
void ConvertU16ToF32SSE2(HUX_AudioCVT *cvt, HUX_AudioFormat f)
{
    ConvertToFloatWidening<IntToFloat<true, 16>>(cvt, f);
}
void ConvertS32ToF32SSE2(HUX_AudioCVT *cvt, HUX_AudioFormat f)
{
    ConvertForward<S32ToF32>(cvt, f);
}
void ConvertF32ToS8SSE2(HUX_AudioCVT *cvt, HUX_AudioFormat f)
{
    ConvertForward<F32To8<false>>(cvt, f);
}
void ConvertF32ToU8SSE2(HUX_AudioCVT *cvt, HUX_AudioFormat f)
{
    ConvertForward<F32To8<true>>(cvt, f);
}
void ConvertF32ToS16SSE2(HUX_AudioCVT *cvt, HUX_AudioFormat f)
{
    ConvertForward<F32To16<false>>(cvt, f);
}
void ConvertF32ToU16SSE2(HUX_AudioCVT *cvt, HUX_AudioFormat f)
{
    ConvertForward<F32To16<true>>(cvt, f);
}
void ConvertF32ToS32SSE2(HUX_AudioCVT *cvt, HUX_AudioFormat f)
{
    ConvertForward<F32ToS32>(cvt, f);
}

HUX_bool converters_chosen = HUX_FALSE;
HUX_SpinLock converters_lock = 0;

}  // namespace

/* Under a spin lock, so that threads building their first chains at once
   all see the filled pointers. */
void HUX_ChooseAudioConverters(void)
{
    const hux::SpinLockGuard guard(&converters_lock);
    if (!converters_chosen && HUX_HasSSE2()) {
        HUX_Convert_S8_to_F32 = ConvertS8ToF32SSE2;
        HUX_Convert_U8_to_F32 = ConvertU8ToF32SSE2;
        HUX_Convert_S16_to_F32 = ConvertS16ToF32SSE2;
        HUX_Convert_U16_to_F32 = ConvertU16ToF32SSE2;
        HUX_Convert_S32_to_F32 = ConvertS32ToF32SSE2;
        HUX_Convert_F32_to_S8 = ConvertF32ToS8SSE2;
        HUX_Convert_F32_to_U8 = ConvertF32ToU8SSE2;
        HUX_Convert_F32_to_S16 = ConvertF32ToS16SSE2;
        HUX_Convert_F32_to_U16 = ConvertF32ToU16SSE2;
        HUX_Convert_F32_to_S32 = ConvertF32ToS32SSE2;
        converters_chosen = HUX_TRUE;
    }
    HUX_assert(converters_chosen == HUX_TRUE);
}
