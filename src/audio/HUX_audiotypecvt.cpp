/* Sample-type converters between the integer formats and native float. Each
   converts blocks with vector instructions where its pointers are 16-byte
   aligned and single samples with scalar code elsewhere; the two give
   different results at some inputs, as documented per converter. */
#include "HUX_audio_c.h"

#include <emmintrin.h>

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

constexpr float kDivBy128 = 0.0078125f;
constexpr float kDivBy32768 = 0.000030517578125f;
constexpr float kDivBy8388607 = 0.00000011920930376163766f; /* bits 0x34000001 */

bool Aligned16(const void *p)
{
    return ((uintptr_t)p & 15) == 0;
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

struct S8ToF32 {
    using Src = int8_t;
    static constexpr int kBlock = 16;
    static float Scalar(int8_t x) { return x * kDivBy128; }
    static void Vector(const int8_t *src, float *dst)
    {
        const __m128i bytes = _mm_load_si128((const __m128i *)src);
        const __m128i lo16 = _mm_srai_epi16(_mm_unpacklo_epi8(bytes, bytes), 8);
        const __m128i hi16 = _mm_srai_epi16(_mm_unpackhi_epi8(bytes, bytes), 8);
        const __m128 scale = _mm_set1_ps(kDivBy128);
        _mm_store_ps(dst + 0, _mm_mul_ps(_mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(lo16, lo16), 16)), scale));
        _mm_store_ps(dst + 4, _mm_mul_ps(_mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(lo16, lo16), 16)), scale));
        _mm_store_ps(dst + 8, _mm_mul_ps(_mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(hi16, hi16), 16)), scale));
        _mm_store_ps(dst + 12, _mm_mul_ps(_mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(hi16, hi16), 16)), scale));
    }
};

struct U8ToF32 {
    using Src = uint8_t;
    static constexpr int kBlock = 16;
    static float Scalar(uint8_t x) { return x * kDivBy128 - 1.0f; }
    static void Vector(const uint8_t *src, float *dst)
    {
        const __m128i zero = _mm_setzero_si128();
        const __m128i bytes = _mm_load_si128((const __m128i *)src);
        const __m128i lo16 = _mm_unpacklo_epi8(bytes, zero);
        const __m128i hi16 = _mm_unpackhi_epi8(bytes, zero);
        const __m128 scale = _mm_set1_ps(kDivBy128);
        const __m128 one = _mm_set1_ps(1.0f);
        auto out = [&](__m128i v) { return _mm_sub_ps(_mm_mul_ps(_mm_cvtepi32_ps(v), scale), one); };
        _mm_store_ps(dst + 0, out(_mm_unpacklo_epi16(lo16, zero)));
        _mm_store_ps(dst + 4, out(_mm_unpackhi_epi16(lo16, zero)));
        _mm_store_ps(dst + 8, out(_mm_unpacklo_epi16(hi16, zero)));
        _mm_store_ps(dst + 12, out(_mm_unpackhi_epi16(hi16, zero)));
    }
};

struct S16ToF32 {
    using Src = int16_t;
    static constexpr int kBlock = 8;
    static float Scalar(int16_t x) { return x * kDivBy32768; }
    static void Vector(const int16_t *src, float *dst)
    {
        const __m128i words = _mm_load_si128((const __m128i *)src);
        const __m128 scale = _mm_set1_ps(kDivBy32768);
        _mm_store_ps(dst + 0, _mm_mul_ps(_mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(words, words), 16)), scale));
        _mm_store_ps(dst + 4, _mm_mul_ps(_mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(words, words), 16)), scale));
    }
};

struct U16ToF32 {
    using Src = uint16_t;
    static constexpr int kBlock = 8;
    static float Scalar(uint16_t x) { return x * kDivBy32768 - 1.0f; }
    static void Vector(const uint16_t *src, float *dst)
    {
        const __m128i zero = _mm_setzero_si128();
        const __m128i words = _mm_load_si128((const __m128i *)src);
        const __m128 scale = _mm_set1_ps(kDivBy32768);
        const __m128 one = _mm_set1_ps(1.0f);
        _mm_store_ps(dst + 0, _mm_sub_ps(_mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(words, zero)), scale), one));
        _mm_store_ps(dst + 4, _mm_sub_ps(_mm_mul_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(words, zero)), scale), one));
    }
};

/* Widening walks from the last sample back, so that the output, larger than
   the input, never lands on unread samples. */
template <typename T>
void ConvertToFloatWidening(HUX_AudioCVT *cvt, HUX_AudioFormat format)
{
    using Src = typename T::Src;
    constexpr int kBlock = T::kBlock;
    (void)format;
    const int count = cvt->len_cvt / (int)sizeof(Src);
    const Src *src = (const Src *)cvt->buf + count - 1;
    float *dst = (float *)cvt->buf + count - 1;
    int i = count;

    /* Scalar until the block that ends at dst is aligned. */
    for (; i && !Aligned16(dst - (kBlock - 1)); --i, --src, --dst) {
        *dst = T::Scalar(*src);
    }
    src -= kBlock - 1;
    dst -= kBlock - 1;
    if (Aligned16(src)) {
        HUX_assert(!i || Aligned16(dst));
        for (; i >= kBlock; i -= kBlock, src -= kBlock, dst -= kBlock) {
            T::Vector(src, dst);
        }
    }
    src += kBlock - 1;
    dst += kBlock - 1;
    for (; i; --i, --src, --dst) {
        *dst = T::Scalar(*src);
    }

    cvt->len_cvt *= (int)(4 / sizeof(Src));
    HUX_RunNextAudioCVTFilter(cvt, HUX_AUDIO_F32SYS);
}

/* ---- From float to 8 and 16 bits: scalar truncates, vector rounds. ---- */

struct F32ToS8 {
    using Dst = int8_t;
    static constexpr int kBlock = 16;
    static constexpr HUX_AudioFormat kFormat = HUX_AUDIO_S8;
    static int8_t Scalar(float x)
    {
        if (x >= 1.0f) return 127;
        if (x <= -1.0f) return -128;
        return (int8_t)Truncate(x * 127.0f);
    }
    static __m128i Scaled(__m128 x) { return _mm_cvtps_epi32(_mm_mul_ps(Clamp(x), _mm_set1_ps(127.0f))); }
    static void Vector(const float *src, int8_t *dst)
    {
        const __m128i a = _mm_packs_epi32(Scaled(_mm_load_ps(src + 0)), Scaled(_mm_load_ps(src + 4)));
        const __m128i b = _mm_packs_epi32(Scaled(_mm_load_ps(src + 8)), Scaled(_mm_load_ps(src + 12)));
        _mm_store_si128((__m128i *)dst, _mm_packs_epi16(a, b));
    }
};

struct F32ToU8 {
    using Dst = uint8_t;
    static constexpr int kBlock = 16;
    static constexpr HUX_AudioFormat kFormat = HUX_AUDIO_U8;
    static uint8_t Scalar(float x)
    {
        if (x >= 1.0f) return 255;
        if (x <= -1.0f) return 0;
        return (uint8_t)Truncate((x + 1.0f) * 127.0f);
    }
    static __m128i Scaled(__m128 x)
    {
        return _mm_cvtps_epi32(_mm_mul_ps(_mm_add_ps(Clamp(x), _mm_set1_ps(1.0f)), _mm_set1_ps(127.0f)));
    }
    static void Vector(const float *src, uint8_t *dst)
    {
        const __m128i a = _mm_packs_epi32(Scaled(_mm_load_ps(src + 0)), Scaled(_mm_load_ps(src + 4)));
        const __m128i b = _mm_packs_epi32(Scaled(_mm_load_ps(src + 8)), Scaled(_mm_load_ps(src + 12)));
        _mm_store_si128((__m128i *)dst, _mm_packus_epi16(a, b));
    }
};

struct F32ToS16 {
    using Dst = int16_t;
    static constexpr int kBlock = 8;
    static constexpr HUX_AudioFormat kFormat = HUX_AUDIO_S16;
    static int16_t Scalar(float x)
    {
        if (x >= 1.0f) return 32767;
        if (x <= -1.0f) return -32768;
        return (int16_t)Truncate(x * 32767.0f);
    }
    static __m128i Scaled(__m128 x) { return _mm_cvtps_epi32(_mm_mul_ps(Clamp(x), _mm_set1_ps(32767.0f))); }
    static void Vector(const float *src, int16_t *dst)
    {
        _mm_store_si128((__m128i *)dst, _mm_packs_epi32(Scaled(_mm_load_ps(src)), Scaled(_mm_load_ps(src + 4))));
    }
};

struct F32ToU16 {
    using Dst = uint16_t;
    static constexpr int kBlock = 8;
    static constexpr HUX_AudioFormat kFormat = HUX_AUDIO_U16;
    static uint16_t Scalar(float x)
    {
        if (x >= 1.0f) return 65535;
        if (x <= -1.0f) return 0;
        return (uint16_t)Truncate((x + 1.0f) * 32767.0f);
    }
    static void Vector(const float *src, uint16_t *dst)
    {
        const __m128i s = _mm_packs_epi32(F32ToS16::Scaled(_mm_load_ps(src)), F32ToS16::Scaled(_mm_load_ps(src + 4)));
        _mm_store_si128((__m128i *)dst, _mm_xor_si128(s, _mm_set1_epi16((short)0x8000)));
    }
};

/* Narrowing walks forward: scalar until the output is aligned, blocks while
   the input is aligned too, scalar for the rest. */
template <typename T>
void ConvertFromFloatNarrowing(HUX_AudioCVT *cvt, HUX_AudioFormat format)
{
    using Dst = typename T::Dst;
    constexpr int kBlock = T::kBlock;
    HUX_assert(format == HUX_AUDIO_F32SYS);
    (void)format;
    const float *src = (const float *)cvt->buf;
    Dst *dst = (Dst *)cvt->buf;
    int i = cvt->len_cvt / 4;

    for (; i && !Aligned16(dst); --i, ++src, ++dst) {
        *dst = T::Scalar(*src);
    }
    HUX_assert(!i || Aligned16(dst));
    if (Aligned16(src)) {
        for (; i >= kBlock; i -= kBlock, src += kBlock, dst += kBlock) {
            T::Vector(src, dst);
        }
    }
    for (; i; --i, ++src, ++dst) {
        *dst = T::Scalar(*src);
    }

    cvt->len_cvt /= (int)(4 / sizeof(Dst));
    HUX_RunNextAudioCVTFilter(cvt, T::kFormat);
}

/* ---- 32-bit integer and float: same size, forward in place. Vector
   blocks take and give the raw bits of four samples. ---- */

struct S32ToF32 {
    using Src = int32_t;
    using Dst = float;
    static constexpr HUX_AudioFormat kFormat = HUX_AUDIO_F32SYS;
    static float Scalar(int32_t x) { return (float)(x >> 8) * kDivBy8388607; }
    static __m128i Vector(__m128i x)
    {
        return _mm_castps_si128(_mm_mul_ps(_mm_cvtepi32_ps(_mm_srai_epi32(x, 8)), _mm_set1_ps(kDivBy8388607)));
    }
};

struct F32ToS32 {
    using Src = float;
    using Dst = int32_t;
    static constexpr HUX_AudioFormat kFormat = HUX_AUDIO_S32;
    static int32_t Scalar(float x)
    {
        if (x >= 1.0f) return 2147483647;
        if (x <= -1.0f) return (-2147483647 - 1);
        return (int32_t)((uint32_t)Truncate(x * 8388607.0f) << 8);
    }
    static __m128i Vector(__m128i bits)
    {
        const __m128 x = Clamp(_mm_castsi128_ps(bits));
        return _mm_slli_epi32(_mm_cvtps_epi32(_mm_mul_ps(x, _mm_set1_ps(8388607.0f))), 8);
    }
};

template <typename T>
void ConvertSameSize(HUX_AudioCVT *cvt, HUX_AudioFormat format)
{
    using Src = typename T::Src;
    using Dst = typename T::Dst;
    (void)format;
    const Src *src = (const Src *)cvt->buf;
    Dst *dst = (Dst *)cvt->buf;
    int i = cvt->len_cvt / 4;

    for (; i && !Aligned16(dst); --i, ++src, ++dst) {
        *dst = T::Scalar(*src);
    }
    HUX_assert(!i || Aligned16(src));
    for (; i >= 4; i -= 4, src += 4, dst += 4) {
        _mm_store_si128((__m128i *)dst, T::Vector(_mm_load_si128((const __m128i *)src)));
    }
    for (; i; --i, ++src, ++dst) {
        *dst = T::Scalar(*src);
    }
    HUX_RunNextAudioCVTFilter(cvt, T::kFormat);
}

} // namespace

/* The SSE2 set; no other set exists. */
static void HUX_Convert_S8_to_F32_SSE2(HUX_AudioCVT *cvt, HUX_AudioFormat f) { ConvertToFloatWidening<S8ToF32>(cvt, f); }
static void HUX_Convert_U8_to_F32_SSE2(HUX_AudioCVT *cvt, HUX_AudioFormat f) { ConvertToFloatWidening<U8ToF32>(cvt, f); }
static void HUX_Convert_S16_to_F32_SSE2(HUX_AudioCVT *cvt, HUX_AudioFormat f) { ConvertToFloatWidening<S16ToF32>(cvt, f); }
static void HUX_Convert_U16_to_F32_SSE2(HUX_AudioCVT *cvt, HUX_AudioFormat f) { ConvertToFloatWidening<U16ToF32>(cvt, f); }
static void HUX_Convert_S32_to_F32_SSE2(HUX_AudioCVT *cvt, HUX_AudioFormat f) { ConvertSameSize<S32ToF32>(cvt, f); }
static void HUX_Convert_F32_to_S8_SSE2(HUX_AudioCVT *cvt, HUX_AudioFormat f) { ConvertFromFloatNarrowing<F32ToS8>(cvt, f); }
static void HUX_Convert_F32_to_U8_SSE2(HUX_AudioCVT *cvt, HUX_AudioFormat f) { ConvertFromFloatNarrowing<F32ToU8>(cvt, f); }
static void HUX_Convert_F32_to_S16_SSE2(HUX_AudioCVT *cvt, HUX_AudioFormat f) { ConvertFromFloatNarrowing<F32ToS16>(cvt, f); }
static void HUX_Convert_F32_to_U16_SSE2(HUX_AudioCVT *cvt, HUX_AudioFormat f) { ConvertFromFloatNarrowing<F32ToU16>(cvt, f); }
static void HUX_Convert_F32_to_S32_SSE2(HUX_AudioCVT *cvt, HUX_AudioFormat f) { ConvertSameSize<F32ToS32>(cvt, f); }

static HUX_bool converters_chosen = HUX_FALSE;
static HUX_SpinLock converters_lock = 0;

/* Under a spin lock, so that threads building their first chains at once
   all see the filled pointers. */
void HUX_ChooseAudioConverters(void)
{
    HUX_AtomicLock(&converters_lock);
    if (!converters_chosen && HUX_HasSSE2()) {
        HUX_Convert_S8_to_F32 = HUX_Convert_S8_to_F32_SSE2;
        HUX_Convert_U8_to_F32 = HUX_Convert_U8_to_F32_SSE2;
        HUX_Convert_S16_to_F32 = HUX_Convert_S16_to_F32_SSE2;
        HUX_Convert_U16_to_F32 = HUX_Convert_U16_to_F32_SSE2;
        HUX_Convert_S32_to_F32 = HUX_Convert_S32_to_F32_SSE2;
        HUX_Convert_F32_to_S8 = HUX_Convert_F32_to_S8_SSE2;
        HUX_Convert_F32_to_U8 = HUX_Convert_F32_to_U8_SSE2;
        HUX_Convert_F32_to_S16 = HUX_Convert_F32_to_S16_SSE2;
        HUX_Convert_F32_to_U16 = HUX_Convert_F32_to_U16_SSE2;
        HUX_Convert_F32_to_S32 = HUX_Convert_F32_to_S32_SSE2;
        converters_chosen = HUX_TRUE;
    }
    HUX_AtomicUnlock(&converters_lock);
    HUX_assert(converters_chosen == HUX_TRUE);
}
