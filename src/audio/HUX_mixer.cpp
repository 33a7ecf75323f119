/* Mixing one buffer of samples into another with a volume, clipping to the
   format's range. */
#include "HUX_audio_c.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

/* mix8[i] = i - 128 clipped to 0..255: U8 sums, offset by 128. */
constexpr std::array<uint8_t, 512> MakeMix8()
{
    std::array<uint8_t, 512> t{};
    for (int i = 0; i < 512; ++i) {
        t[i] = (uint8_t)std::clamp(i - 128, 0, 255);
    }
    return t;
}
constexpr std::array<uint8_t, 512> mix8 = MakeMix8();

template <typename T>
T ByteSwap(T v)
{
    if constexpr (sizeof(T) == 1) {
        return v;
    } else if constexpr (sizeof(T) == 2) {
        uint16_t bits;
        std::memcpy(&bits, &v, 2);
        bits = __builtin_bswap16(bits);
        std::memcpy(&v, &bits, 2);
        return v;
    } else {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        bits = __builtin_bswap32(bits);
        std::memcpy(&v, &bits, 4);
        return v;
    }
}

template <typename T, bool kSwap>
T Load(const uint8_t *p)
{
    T v;
    std::memcpy(&v, p, sizeof(T));
    return kSwap ? ByteSwap(v) : v;
}

template <typename T, bool kSwap>
void Store(uint8_t *p, T v)
{
    if (kSwap) {
        v = ByteSwap(v);
    }
    std::memcpy(p, &v, sizeof(T));
}

/* The mixed value of one sample, per type. */
uint8_t MixSample(uint8_t d, uint8_t s, int volume)
{
    const uint8_t t = (uint8_t)((s - 128) * volume / 128 + 128);
    return mix8[d + t];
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
    constexpr double kMax = 3.4028234663852886e38;
    const float t = s * (float)volume * 0.0078125f;
    return (float)std::clamp((double)d + (double)t, -kMax, kMax);
}

template <typename T, bool kSwap = false>
void MixBuffer(uint8_t *dst, const uint8_t *src, uint32_t len, int volume)
{
    for (uint32_t n = len / sizeof(T); n; --n, dst += sizeof(T), src += sizeof(T)) {
        Store<T, kSwap>(dst, MixSample(Load<T, kSwap>(dst), Load<T, kSwap>(src), volume));
    }
}

} // namespace

void HUX_MixAudioFormat(uint8_t *dst, const uint8_t *src, HUX_AudioFormat format, uint32_t len, int volume)
{
    if (volume == 0) {
        return;
    }
    switch (format) {
    case HUX_AUDIO_U8: MixBuffer<uint8_t>(dst, src, len, volume); break;
    case HUX_AUDIO_S8: MixBuffer<int8_t>(dst, src, len, volume); break;
    case HUX_AUDIO_S16LSB: MixBuffer<int16_t>(dst, src, len, volume); break;
    case HUX_AUDIO_S16MSB: MixBuffer<int16_t, true>(dst, src, len, volume); break;
    case HUX_AUDIO_U16LSB: MixBuffer<uint16_t>(dst, src, len, volume); break;
    case HUX_AUDIO_U16MSB: MixBuffer<uint16_t, true>(dst, src, len, volume); break;
    case HUX_AUDIO_S32LSB: MixBuffer<int32_t>(dst, src, len, volume); break;
    case HUX_AUDIO_S32MSB: MixBuffer<int32_t, true>(dst, src, len, volume); break;
    case HUX_AUDIO_F32LSB: MixBuffer<float>(dst, src, len, volume); break;
    case HUX_AUDIO_F32MSB: MixBuffer<float, true>(dst, src, len, volume); break;
    default: HUX_SetError("HUX_MixAudioFormat(): unknown audio format"); break;
    }
}
