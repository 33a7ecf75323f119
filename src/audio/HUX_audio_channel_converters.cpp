/* Channel converters: every ordered pair of the layouts of 1 to 8 channels,
   mixing float frames in place. Each converter is a constant mix matrix. */
#include "HUX_audio_c.h"

#include <pmmintrin.h>
#include <xmmintrin.h>

/* Never defined, not constexpr: a matrix naming a channel that its layout
   lacks fails to compile. */
void HUX_ChannelNotInLayout(void);

namespace {

/* Speaker positions. */
enum Ch : uint8_t { M, FL, FR, FC, LFE, BL, BR, BC, SL, SR, kNoChannel };

/* Order of the samples in a frame, by channel count. */
constexpr Ch kLayouts[8][8] = {
    {M},
    {FL, FR},
    {FL, FR, LFE},
    {FL, FR, BL, BR},
    {FL, FR, LFE, BL, BR},
    {FL, FR, FC, LFE, BL, BR},
    {FL, FR, FC, LFE, BC, SL, SR},
    {FL, FR, FC, LFE, BL, BR, SL, SR},
};

constexpr Ch Mirror(Ch c)
{
    switch (c) {
    case FL: return FR;
    case FR: return FL;
    case BL: return BR;
    case BR: return BL;
    case SL: return SR;
    case SR: return SL;
    default: return c;
    }
}

constexpr bool IsLeft(Ch c)
{
    return c == FL || c == BL || c == SL;
}

constexpr int Position(int channels, Ch c)
{
    for (int i = 0; i < channels; ++i) {
        if (kLayouts[channels - 1][i] == c) {
            return i;
        }
    }
    return -1;
}

/* One contribution to an output: out += coef * in. Only left-hand and
   unpaired outputs are given; each left-hand one also makes its right-hand
   twin, with left and right inputs exchanged. */
struct Term {
    Ch out;
    Ch in;
    float coef;
};

template <int S, int D>
struct Matrix {
    int count[D] = {};
    int input[D][S] = {};
    float coef[D][S] = {};

    constexpr void Add(Ch out, Ch in, float c)
    {
        const int o = Position(D, out);
        const int i = Position(S, in);
        if (o < 0 || i < 0) {
            HUX_ChannelNotInLayout();
        }
        input[o][count[o]] = i;
        coef[o][count[o]] = c;
        ++count[o];
    }
};

/* With no terms: every output present in the source copies it, mono feeds
   both front channels, the rest is silent. */
template <int S, int D, size_t N>
constexpr Matrix<S, D> MakeMatrix(const Term (&terms)[N])
{
    Matrix<S, D> m;
    if (N == 1 && terms[0].out == kNoChannel) {
        for (int o = 0; o < D; ++o) {
            const Ch out = kLayouts[D - 1][o];
            if (S == 1 && (out == FL || out == FR)) {
                m.Add(out, M, 1.0f);
            } else if (Position(S, out) >= 0) {
                m.Add(out, out, 1.0f);
            }
        }
        return m;
    }
    for (const Term &t : terms) {
        m.Add(t.out, t.in, t.coef);
    }
    for (const Term &t : terms) {
        if (IsLeft(t.out)) {
            m.Add(Mirror(t.out), Mirror(t.in), t.coef);
        }
    }
    return m;
}

template <int S, int D, const auto &kTerms>
struct Mix {
    static constexpr Matrix<S, D> kMatrix = MakeMatrix<S, D>(kTerms);

    static void Frame(const float *src, float *dst)
    {
        float in[S];
        for (int i = 0; i < S; ++i) {
            in[i] = src[i];
        }
        /* Highest channel first, for up-mixes in place. */
        for (int o = D - 1; o >= 0; --o) {
            float sum = 0.0f;
            for (int t = 0; t < kMatrix.count[o]; ++t) {
                const float v = in[kMatrix.input[o][t]] * kMatrix.coef[o][t];
                sum = t ? sum + v : v;
            }
            dst[o] = sum;
        }
    }

    static void Convert(HUX_AudioCVT *cvt, HUX_AudioFormat format)
    {
        HUX_assert(format == HUX_AUDIO_F32SYS);
        const int frames = cvt->len_cvt / (4 * S);
        float *buf = (float *)cvt->buf;
        if (D < S) {
            for (int i = 0; i < frames; ++i) {
                Frame(buf + i * S, buf + i * D);
            }
        } else {
            for (int i = frames - 1; i >= 0; --i) {
                Frame(buf + i * S, buf + i * D);
            }
        }
        cvt->len_cvt = cvt->len_cvt / S * D;
        HUX_RunNextAudioCVTFilter(cvt, format);
    }
};

constexpr Term kCopy[] = {{kNoChannel, kNoChannel, 0.0f}};

/* Up-mixes that are more than copies. */
constexpr Term k21ToQuad[] = {{FL, FL, 0.8888889f}, {FL, LFE, 0.11111111f}, {BL, LFE, 0.11111111f}};
constexpr Term kQuadTo61[] = {{FL, FL, 0.94f}, {BC, BL, 0.5f}, {BC, BR, 0.5f}, {SL, BL, 0.796f}};
constexpr Term k41To61[] = {{FL, FL, 0.94f}, {LFE, LFE, 1.0f}, {BC, BL, 0.5f}, {BC, BR, 0.5f}, {SL, BL, 0.796f}};
constexpr Term k51To61[] = {{FL, FL, 0.94f}, {FC, FC, 0.94f}, {LFE, LFE, 1.0f}, {BC, BL, 0.5f},
                            {BC, BR, 0.5f},  {SL, BL, 0.796f}};
constexpr Term k61To71[] = {{FL, FL, 1.0f}, {FC, FC, 1.0f}, {LFE, LFE, 1.0f}, {BL, BC, 0.707f}, {SL, SL, 1.0f}};

/* Down-mixes. */
constexpr Term kStereoToMono[] = {{M, FL, 0.5f}, {M, FR, 0.5f}};
constexpr Term k21ToMono[] = {{M, FL, 0.33333334f}, {M, FR, 0.33333334f}, {M, LFE, 0.33333334f}};
constexpr Term k21ToStereo[] = {{FL, FL, 0.8f}, {FL, LFE, 0.2f}};
constexpr Term kQuadToMono[] = {{M, FL, 0.25f}, {M, FR, 0.25f}, {M, BL, 0.25f}, {M, BR, 0.25f}};
constexpr Term kQuadToStereo[] = {{FL, FL, 0.421f}, {FL, BL, 0.359f}, {FL, BR, 0.22f}};
constexpr Term kQuadTo21[] = {{FL, FL, 0.421f}, {FL, BL, 0.359f}, {FL, BR, 0.22f}};
constexpr Term k41ToMono[] = {{M, FL, 0.2f}, {M, FR, 0.2f}, {M, LFE, 0.2f}, {M, BL, 0.2f}, {M, BR, 0.2f}};
constexpr Term k41ToStereo[] = {{FL, FL, 0.37422222f}, {FL, LFE, 0.11111111f}, {FL, BL, 0.3191111f},
                                {FL, BR, 0.19555555f}};
constexpr Term k41To21[] = {{FL, FL, 0.421f}, {FL, BL, 0.359f}, {FL, BR, 0.22f}, {LFE, LFE, 1.0f}};
constexpr Term k41ToQuad[] = {{FL, FL, 0.9411765f}, {FL, LFE, 0.05882353f}, {BL, LFE, 0.05882353f},
                              {BL, BL, 0.9411765f}};
constexpr Term k51ToMono[] = {{M, FL, 0.16666667f},  {M, FR, 0.16666667f}, {M, FC, 0.16666667f},
                              {M, LFE, 0.16666667f}, {M, BL, 0.16666667f}, {M, BR, 0.16666667f}};
constexpr Term k51ToStereo[] = {{FL, FL, 0.29454544f}, {FL, FC, 0.20818181f}, {FL, LFE, 0.09090909f},
                                {FL, BL, 0.25181818f}, {FL, BR, 0.15454546f}};
constexpr Term k51To21[] = {{FL, FL, 0.324f}, {FL, FC, 0.229f}, {FL, BL, 0.277f}, {FL, BR, 0.17f},
                            {LFE, LFE, 1.0f}};
constexpr Term k51ToQuad[] = {{FL, FL, 0.5580953f}, {FL, FC, 0.3942857f}, {FL, LFE, 0.04761905f},
                              {BL, LFE, 0.04761905f}, {BL, BL, 0.5580953f}};
constexpr Term k51To41[] = {{FL, FL, 0.586f}, {FL, FC, 0.414f}, {LFE, LFE, 1.0f}, {BL, BL, 0.586f}};
constexpr Term k61ToMono[] = {{M, FL, 0.14314285f}, {M, FR, 0.14314285f},  {M, FC, 0.14314285f},
                              {M, LFE, 0.14285715f}, {M, BC, 0.14314285f}, {M, SL, 0.14314285f},
                              {M, SR, 0.14314285f}};
constexpr Term k61ToStereo[] = {{FL, FL, 0.24738462f}, {FL, FC, 0.17446153f}, {FL, LFE, 0.07692308f},
                                {FL, BC, 0.17446153f}, {FL, SL, 0.22615385f}, {FL, SR, 0.10061538f}};
constexpr Term k61To21[] = {{FL, FL, 0.268f}, {FL, FC, 0.189f}, {FL, BC, 0.189f}, {FL, SL, 0.245f},
                            {FL, SR, 0.109f}, {LFE, LFE, 1.0f}};
constexpr Term k61ToQuad[] = {{FL, FL, 0.46368f},      {FL, FC, 0.32736f},  {FL, LFE, 0.040000003f},
                              {FL, SL, 0.16896f},      {BL, LFE, 0.040000003f}, {BL, BC, 0.32736f},
                              {BL, SL, 0.43104f}};
constexpr Term k61To41[] = {{FL, FL, 0.483f}, {FL, FC, 0.341f}, {FL, SL, 0.176f}, {LFE, LFE, 1.0f},
                            {BL, BC, 0.341f}, {BL, SL, 0.449f}};
constexpr Term k61To51[] = {{FL, FL, 0.611f}, {FL, SL, 0.223f}, {FC, FC, 0.611f}, {LFE, LFE, 1.0f},
                            {BL, BC, 0.432f}, {BL, SL, 0.568f}};
constexpr Term k71ToMono[] = {{M, FL, 0.125125f}, {M, FR, 0.125125f}, {M, FC, 0.125125f}, {M, LFE, 0.125f},
                              {M, BL, 0.125125f}, {M, BR, 0.125125f}, {M, SL, 0.125125f}, {M, SR, 0.125125f}};
constexpr Term k71ToStereo[] = {{FL, FL, 0.21186666f}, {FL, FC, 0.15026666f}, {FL, LFE, 0.06666667f},
                                {FL, BL, 0.18106668f}, {FL, BR, 0.11106667f}, {FL, SL, 0.19413334f},
                                {FL, SR, 0.08586667f}};
constexpr Term k71To21[] = {{FL, FL, 0.227f}, {FL, FC, 0.161f}, {FL, BL, 0.194f}, {FL, BR, 0.119f},
                            {FL, SL, 0.208f}, {FL, SR, 0.092f}, {LFE, LFE, 1.0f}};
constexpr Term k71ToQuad[] = {{FL, FL, 0.46634483f},  {FL, FC, 0.32924137f}, {FL, LFE, 0.03448276f},
                              {FL, SL, 0.16993104f},  {BL, LFE, 0.03448276f}, {BL, BL, 0.46634483f},
                              {BL, SL, 0.43351725f}};
constexpr Term k71To41[] = {{FL, FL, 0.483f}, {FL, FC, 0.341f}, {FL, SL, 0.176f}, {LFE, LFE, 1.0f},
                            {BL, BL, 0.483f}, {BL, SL, 0.449f}};
constexpr Term k71To51[] = {{FL, FL, 0.518f}, {FL, SL, 0.189f}, {FC, FC, 0.518f}, {LFE, LFE, 1.0f},
                            {BL, BL, 0.518f}, {BL, SL, 0.482f}};
constexpr Term k71To61[] = {{FL, FL, 0.541f}, {FC, FC, 0.541f}, {LFE, LFE, 1.0f}, {BC, BL, 0.288f},
                            {BC, BR, 0.288f}, {SL, BL, 0.459f}, {SL, SL, 0.541f}};

template <int S, int D, const auto &kTerms>
constexpr HUX_AudioCVTFilter kMix = Mix<S, D, kTerms>::Convert;

} // namespace

const HUX_AudioCVTFilter HUX_channel_converters[8][8] = {
    {nullptr, kMix<1, 2, kCopy>, kMix<1, 3, kCopy>, kMix<1, 4, kCopy>, kMix<1, 5, kCopy>, kMix<1, 6, kCopy>,
     kMix<1, 7, kCopy>, kMix<1, 8, kCopy>},
    {kMix<2, 1, kStereoToMono>, nullptr, kMix<2, 3, kCopy>, kMix<2, 4, kCopy>, kMix<2, 5, kCopy>,
     kMix<2, 6, kCopy>, kMix<2, 7, kCopy>, kMix<2, 8, kCopy>},
    {kMix<3, 1, k21ToMono>, kMix<3, 2, k21ToStereo>, nullptr, kMix<3, 4, k21ToQuad>, kMix<3, 5, kCopy>,
     kMix<3, 6, kCopy>, kMix<3, 7, kCopy>, kMix<3, 8, kCopy>},
    {kMix<4, 1, kQuadToMono>, kMix<4, 2, kQuadToStereo>, kMix<4, 3, kQuadTo21>, nullptr, kMix<4, 5, kCopy>,
     kMix<4, 6, kCopy>, kMix<4, 7, kQuadTo61>, kMix<4, 8, kCopy>},
    {kMix<5, 1, k41ToMono>, kMix<5, 2, k41ToStereo>, kMix<5, 3, k41To21>, kMix<5, 4, k41ToQuad>, nullptr,
     kMix<5, 6, kCopy>, kMix<5, 7, k41To61>, kMix<5, 8, kCopy>},
    {kMix<6, 1, k51ToMono>, kMix<6, 2, k51ToStereo>, kMix<6, 3, k51To21>, kMix<6, 4, k51ToQuad>,
     kMix<6, 5, k51To41>, nullptr, kMix<6, 7, k51To61>, kMix<6, 8, kCopy>},
    {kMix<7, 1, k61ToMono>, kMix<7, 2, k61ToStereo>, kMix<7, 3, k61To21>, kMix<7, 4, k61ToQuad>,
     kMix<7, 5, k61To41>, kMix<7, 6, k61To51>, nullptr, kMix<7, 8, k61To71>},
    {kMix<8, 1, k71ToMono>, kMix<8, 2, k71ToStereo>, kMix<8, 3, k71To21>, kMix<8, 4, k71ToQuad>,
     kMix<8, 5, k71To41>, kMix<8, 6, k71To51>, kMix<8, 7, k71To61>, nullptr},
};

__attribute__((target("sse3"))) void HUX_ConvertStereoToMono_SSE3(HUX_AudioCVT *cvt, HUX_AudioFormat format)
{
    HUX_assert(format == HUX_AUDIO_F32SYS);
    const float *src = (const float *)cvt->buf;
    float *dst = (float *)cvt->buf;
    int i = cvt->len_cvt / 8;
    const __m128 half = _mm_set1_ps(0.5f);
    for (; i >= 4; i -= 4, src += 8, dst += 4) {
        const __m128 sums = _mm_hadd_ps(_mm_loadu_ps(src), _mm_loadu_ps(src + 4));
        _mm_storeu_ps(dst, _mm_mul_ps(sums, half));
    }
    for (; i; --i, src += 2, ++dst) {
        *dst = (src[0] + src[1]) * 0.5f;
    }
    cvt->len_cvt /= 2;
    HUX_RunNextAudioCVTFilter(cvt, format);
}

void HUX_ConvertMonoToStereo_SSE(HUX_AudioCVT *cvt, HUX_AudioFormat format)
{
    HUX_assert(format == HUX_AUDIO_F32SYS);
    int i = cvt->len_cvt / 4;
    const float *src = (const float *)cvt->buf + i;
    float *dst = (float *)cvt->buf + i * 2;
    for (; i >= 4; i -= 4) {
        src -= 4;
        dst -= 8;
        const __m128 in = _mm_loadu_ps(src);
        _mm_storeu_ps(dst, _mm_unpacklo_ps(in, in));
        _mm_storeu_ps(dst + 4, _mm_unpackhi_ps(in, in));
    }
    while (i--) {
        --src;
        dst -= 2;
        dst[0] = dst[1] = *src;
    }
    cvt->len_cvt *= 2;
    HUX_RunNextAudioCVTFilter(cvt, format);
}
