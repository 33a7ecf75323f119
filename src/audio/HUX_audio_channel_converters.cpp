/* Channel converters: every ordered pair of the layouts of 1 to 8 channels,
   mixing float frames in place. Each converter is a constant mix matrix. */
#include "HUX_internal.h"

#include "HUX_audio_c.h"

#include <pmmintrin.h>
#include <xmmintrin.h>

/* Never defined, not constexpr: a matrix naming a channel that its layout
   lacks fails to compile. */
void HUX_ChannelNotInLayout(void);

namespace {

/* Speaker positions. */
enum Ch : uint8_t { M, FL, FR, FC, LFE, BL, BR, BC, SL, SR, NO_CHANNEL };

/* Order of the samples in a frame, by channel count. */
constexpr Ch LAYOUTS[8][8] = {
    {M},
    {FL, FR},
    {FL, FR, LFE},
    {FL, FR, BL, BR},
    {FL, FR, LFE, BL, BR},
    {FL, FR, FC, LFE, BL, BR},
    {FL, FR, FC, LFE, BC, SL, SR},
    {FL, FR, FC, LFE, BL, BR, SL, SR},
};

// Unpaired channels (M, FC, LFE, BC) map to themselves, so the twin of {FL, FC, c} is {FR, FC, c}:
// both sides draw on the same centre sample.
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

// Decides which outputs get a mirrored twin in MakeMatrix. An output for which this is false must
// have its terms written out in full, as BC does with both BL and BR.
constexpr bool IsLeft(Ch c)
{
    return c == FL || c == BL || c == SL;
}

// Index of a speaker in a frame of that many channels, or -1 when the layout lacks it: LFE is at 2
// of 3 channels but at 3 of 6. The search must stop at channels, because the unused tail of each
// LAYOUTS row is zero, which equals M.
constexpr int Position(int channels, Ch c)
{
    for (int i = 0; i < channels; ++i) {
        if (LAYOUTS[channels - 1][i] == c) {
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

// Sparse mix matrix: output o sums count[o] products, each an input index with its weight. A row
// has room for S terms, enough as long as no output names the same input twice.
template <int S, int D>
struct Matrix {
    int count[D] = {};
    int input[D][S] = {};
    float coef[D][S] = {};

    // Turns speaker names into frame positions while compiling, so the mixing loop works on plain
    // indices. Terms are kept in the order they are added, which is also the order of the float
    // sum.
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
    // An array cannot be empty, so a single term with NO_CHANNEL stands for "no terms".
    if (N == 1 && terms[0].out == NO_CHANNEL) {
        for (int o = 0; o < D; ++o) {
            const Ch out = LAYOUTS[D - 1][o];
            // From 1 to 6 channels, outputs 0 and 1 take M, and the other four keep a count of 0,
            // which Frame writes as silence.
            if (S == 1 && (out == FL || out == FR)) {
                m.Add(out, M, 1.0f);
            } else if (Position(S, out) >= 0) {
                // Matched by speaker, not by index: from 4 to 5 channels BL moves from 2 to 3 and
                // BR from 3 to 4, and LFE at 2 stays silent.
                m.Add(out, out, 1.0f);
            }
        }
        return m;
    }
    for (const Term &t : terms) {
        m.Add(t.out, t.in, t.coef);
    }
    // Adds the right-hand twins: {FL, BR, 0.22} becomes {FR, BL, 0.22}. Outputs M, FC, LFE and BC
    // are skipped here, else their terms would count twice.
    for (const Term &t : terms) {
        if (IsLeft(t.out)) {
            m.Add(Mirror(t.out), Mirror(t.in), t.coef);
        }
    }
    return m;
}

// One converter for a pair of channel counts. The term list is a template argument, so each pair
// has its own matrix, computed at compile time, and a Convert function with the plain filter
// signature.
template <int S, int D, const auto &TERMS>
struct Mix {
    static constexpr Matrix<S, D> MATRIX = MakeMatrix<S, D>(TERMS);

    // Mixes one frame. src and dst may overlap, so the whole input frame is copied before the
    // first output is written.
    static void Frame(const float *src, float *dst)
    {
        float in[S];
        for (int i = 0; i < S; ++i) {
            in[i] = src[i];
        }
        /* Highest channel first, for up-mixes in place. */
        for (int o = D - 1; o >= 0; --o) {
            float sum = 0.0f;
            for (int t = 0; t < MATRIX.count[o]; ++t) {
                const float v = in[MATRIX.input[o][t]] * MATRIX.coef[o][t];
                // The first product is assigned, not added to 0.0f, so a copied sample keeps its
                // value exactly, even a negative zero. An output without terms stays 0.0f.
                sum = t ? sum + v : v;
            }
            dst[o] = sum;
        }
    }

    // Chain filter for the whole buffer, in place. The buffer must already have room for the
    // larger of the input and output lengths.
    static void Convert(HUX_AudioCVT *cvt, HUX_AudioFormat format)
    {
        HUX_assert(format == HUX_AUDIO_F32SYS);
        const int frames = cvt->len_cvt / (4 * S);
        float *buf = (float *)cvt->buf;
        // Shrinking frames go forward, since writes then never pass the reads. Growing frames go
        // backward: from 2 to 6 channels, frame 0 writes floats 0 to 5, which would destroy frames
        // 1 and 2 if they were still unread.
        if (D < S) {
            for (int i = 0; i < frames; ++i) {
                Frame(buf + i * S, buf + i * D);
            }
        } else {
            for (int i = frames - 1; i >= 0; --i) {
                Frame(buf + i * S, buf + i * D);
            }
        }
        // Dividing first is exact for whole frames: 48 bytes of stereo become 48 / 2 * 6 = 144
        // bytes of six channels.
        cvt->len_cvt = cvt->len_cvt / S * D;
        HUX_RunNextAudioCVTFilter(cvt, format);
    }
};

// Selects the copy rule of MakeMatrix.
constexpr Term TERMS_COPY[] = {{NO_CHANNEL, NO_CHANNEL, 0.0f}};

/* Up-mixes that are more than copies. */
constexpr Term TERMS_21_TO_QUAD[] = {{FL, FL, 0.8888889f}, {FL, LFE, 0.11111111f}, {BL, LFE, 0.11111111f}};
// FC and LFE are not named and stay silent. The back pair feeds both the single back channel, half
// from each side, and the side pair.
constexpr Term TERMS_QUAD_TO_61[] = {{FL, FL, 0.94f}, {BC, BL, 0.5f}, {BC, BR, 0.5f}, {SL, BL, 0.796f}};
constexpr Term TERMS_41_TO_61[] = {{FL, FL, 0.94f}, {LFE, LFE, 1.0f}, {BC, BL, 0.5f}, {BC, BR, 0.5f}, {SL, BL, 0.796f}};
constexpr Term TERMS_51_TO_61[] = {{FL, FL, 0.94f}, {FC, FC, 0.94f}, {LFE, LFE, 1.0f},
                                   {BC, BL, 0.5f},  {BC, BR, 0.5f},  {SL, BL, 0.796f}};
// The single back channel goes to BL and, through the mirror, to BR, at about 1/sqrt(2) each,
// which keeps its total power.
constexpr Term TERMS_61_TO_71[] = {{FL, FL, 1.0f}, {FC, FC, 1.0f}, {LFE, LFE, 1.0f}, {BL, BC, 0.707f}, {SL, SL, 1.0f}};

/* Down-mixes. */
constexpr Term TERMS_STEREO_TO_MONO[] = {{M, FL, 0.5f}, {M, FR, 0.5f}};
constexpr Term TERMS_21_TO_MONO[] = {{M, FL, 0.33333334f}, {M, FR, 0.33333334f}, {M, LFE, 0.33333334f}};
// The weights of an output add up to 1 (0.8 + 0.2), so full-scale inputs stay within full scale. A
// changed weight in a down-mix needs the others of that output adjusted.
constexpr Term TERMS_21_TO_STEREO[] = {{FL, FL, 0.8f}, {FL, LFE, 0.2f}};
constexpr Term TERMS_QUAD_TO_MONO[] = {{M, FL, 0.25f}, {M, FR, 0.25f}, {M, BL, 0.25f}, {M, BR, 0.25f}};
// BR also reaches the left output, more weakly than BL, and BL the right one through the mirror:
// 0.421 + 0.359 + 0.22 = 1.
constexpr Term TERMS_QUAD_TO_STEREO[] = {{FL, FL, 0.421f}, {FL, BL, 0.359f}, {FL, BR, 0.22f}};
constexpr Term TERMS_QUAD_TO_21[] = {{FL, FL, 0.421f}, {FL, BL, 0.359f}, {FL, BR, 0.22f}};
constexpr Term TERMS_41_TO_MONO[] = {{M, FL, 0.2f}, {M, FR, 0.2f}, {M, LFE, 0.2f}, {M, BL, 0.2f}, {M, BR, 0.2f}};
constexpr Term TERMS_41_TO_STEREO[] = {
    {FL, FL, 0.37422222f}, {FL, LFE, 0.11111111f}, {FL, BL, 0.3191111f}, {FL, BR, 0.19555555f}};
// With an LFE channel in the target, LFE passes unchanged and the front weights are those of the
// four-channel source.
constexpr Term TERMS_41_TO_21[] = {{FL, FL, 0.421f}, {FL, BL, 0.359f}, {FL, BR, 0.22f}, {LFE, LFE, 1.0f}};
constexpr Term TERMS_41_TO_QUAD[] = {
    {FL, FL, 0.9411765f}, {FL, LFE, 0.05882353f}, {BL, LFE, 0.05882353f}, {BL, BL, 0.9411765f}};
constexpr Term TERMS_51_TO_MONO[] = {{M, FL, 0.16666667f},  {M, FR, 0.16666667f}, {M, FC, 0.16666667f},
                                     {M, LFE, 0.16666667f}, {M, BL, 0.16666667f}, {M, BR, 0.16666667f}};
constexpr Term TERMS_51_TO_STEREO[] = {
    {FL, FL, 0.29454544f}, {FL, FC, 0.20818181f}, {FL, LFE, 0.09090909f}, {FL, BL, 0.25181818f}, {FL, BR, 0.15454546f}};
constexpr Term TERMS_51_TO_21[] = {
    {FL, FL, 0.324f}, {FL, FC, 0.229f}, {FL, BL, 0.277f}, {FL, BR, 0.17f}, {LFE, LFE, 1.0f}};
// FC is folded into the front pair only, so FL sums to 1 while BL reaches just about 0.61.
constexpr Term TERMS_51_TO_QUAD[] = {
    {FL, FL, 0.5580953f}, {FL, FC, 0.3942857f}, {FL, LFE, 0.04761905f}, {BL, LFE, 0.04761905f}, {BL, BL, 0.5580953f}};
constexpr Term TERMS_51_TO_41[] = {{FL, FL, 0.586f}, {FL, FC, 0.414f}, {LFE, LFE, 1.0f}, {BL, BL, 0.586f}};
// LFE weighs slightly less than the rest; the sum is about 1.0017.
constexpr Term TERMS_61_TO_MONO[] = {{M, FL, 0.14314285f},  {M, FR, 0.14314285f}, {M, FC, 0.14314285f},
                                     {M, LFE, 0.14285715f}, {M, BC, 0.14314285f}, {M, SL, 0.14314285f},
                                     {M, SR, 0.14314285f}};
constexpr Term TERMS_61_TO_STEREO[] = {{FL, FL, 0.24738462f}, {FL, FC, 0.17446153f}, {FL, LFE, 0.07692308f},
                                       {FL, BC, 0.17446153f}, {FL, SL, 0.22615385f}, {FL, SR, 0.10061538f}};
constexpr Term TERMS_61_TO_21[] = {{FL, FL, 0.268f}, {FL, FC, 0.189f}, {FL, BC, 0.189f},
                                   {FL, SL, 0.245f}, {FL, SR, 0.109f}, {LFE, LFE, 1.0f}};
constexpr Term TERMS_61_TO_QUAD[] = {{FL, FL, 0.46368f}, {FL, FC, 0.32736f},      {FL, LFE, 0.040000003f},
                                     {FL, SL, 0.16896f}, {BL, LFE, 0.040000003f}, {BL, BC, 0.32736f},
                                     {BL, SL, 0.43104f}};
constexpr Term TERMS_61_TO_41[] = {{FL, FL, 0.483f}, {FL, FC, 0.341f}, {FL, SL, 0.176f},
                                   {LFE, LFE, 1.0f}, {BL, BC, 0.341f}, {BL, SL, 0.449f}};
// Here the back pair is the fullest output: 0.432 + 0.568 = 1, against 0.834 for FL. The side
// channels are shared between front and back.
constexpr Term TERMS_61_TO_51[] = {{FL, FL, 0.611f}, {FL, SL, 0.223f}, {FC, FC, 0.611f},
                                   {LFE, LFE, 1.0f}, {BL, BC, 0.432f}, {BL, SL, 0.568f}};
constexpr Term TERMS_71_TO_MONO[] = {{M, FL, 0.125125f}, {M, FR, 0.125125f}, {M, FC, 0.125125f}, {M, LFE, 0.125f},
                                     {M, BL, 0.125125f}, {M, BR, 0.125125f}, {M, SL, 0.125125f}, {M, SR, 0.125125f}};
constexpr Term TERMS_71_TO_STEREO[] = {{FL, FL, 0.21186666f}, {FL, FC, 0.15026666f}, {FL, LFE, 0.06666667f},
                                       {FL, BL, 0.18106668f}, {FL, BR, 0.11106667f}, {FL, SL, 0.19413334f},
                                       {FL, SR, 0.08586667f}};
constexpr Term TERMS_71_TO_21[] = {{FL, FL, 0.227f}, {FL, FC, 0.161f}, {FL, BL, 0.194f}, {FL, BR, 0.119f},
                                   {FL, SL, 0.208f}, {FL, SR, 0.092f}, {LFE, LFE, 1.0f}};
constexpr Term TERMS_71_TO_QUAD[] = {{FL, FL, 0.46634483f}, {FL, FC, 0.32924137f},  {FL, LFE, 0.03448276f},
                                     {FL, SL, 0.16993104f}, {BL, LFE, 0.03448276f}, {BL, BL, 0.46634483f},
                                     {BL, SL, 0.43351725f}};
constexpr Term TERMS_71_TO_41[] = {{FL, FL, 0.483f}, {FL, FC, 0.341f}, {FL, SL, 0.176f},
                                   {LFE, LFE, 1.0f}, {BL, BL, 0.483f}, {BL, SL, 0.449f}};
constexpr Term TERMS_71_TO_51[] = {{FL, FL, 0.518f}, {FL, SL, 0.189f}, {FC, FC, 0.518f},
                                   {LFE, LFE, 1.0f}, {BL, BL, 0.518f}, {BL, SL, 0.482f}};
// BC takes 0.288 from each back channel; SL collects BL and SL, 0.459 + 0.541 = 1.
constexpr Term TERMS_71_TO_61[] = {{FL, FL, 0.541f}, {FC, FC, 0.541f}, {LFE, LFE, 1.0f}, {BC, BL, 0.288f},
                                   {BC, BR, 0.288f}, {SL, BL, 0.459f}, {SL, SL, 0.541f}};

// Naming MIX in the table below instantiates the converter and so has its matrix checked by the
// compiler.
template <int S, int D, const auto &TERMS>
constexpr HUX_AudioCVTFilter MIX = Mix<S, D, TERMS>::Convert;

}  // namespace

// The two numbers of each entry must match its row and column, since nothing checks them at run
// time. HUX_BuildAudioCVT relies on null appearing on the diagonal and nowhere else.
const HUX_AudioCVTFilter HUX_channel_converters[8][8] = {
    {nullptr, MIX<1, 2, TERMS_COPY>, MIX<1, 3, TERMS_COPY>, MIX<1, 4, TERMS_COPY>, MIX<1, 5, TERMS_COPY>,
     MIX<1, 6, TERMS_COPY>, MIX<1, 7, TERMS_COPY>, MIX<1, 8, TERMS_COPY>},
    {MIX<2, 1, TERMS_STEREO_TO_MONO>, nullptr, MIX<2, 3, TERMS_COPY>, MIX<2, 4, TERMS_COPY>, MIX<2, 5, TERMS_COPY>,
     MIX<2, 6, TERMS_COPY>, MIX<2, 7, TERMS_COPY>, MIX<2, 8, TERMS_COPY>},
    {MIX<3, 1, TERMS_21_TO_MONO>, MIX<3, 2, TERMS_21_TO_STEREO>, nullptr, MIX<3, 4, TERMS_21_TO_QUAD>,
     MIX<3, 5, TERMS_COPY>, MIX<3, 6, TERMS_COPY>, MIX<3, 7, TERMS_COPY>, MIX<3, 8, TERMS_COPY>},
    {MIX<4, 1, TERMS_QUAD_TO_MONO>, MIX<4, 2, TERMS_QUAD_TO_STEREO>, MIX<4, 3, TERMS_QUAD_TO_21>, nullptr,
     MIX<4, 5, TERMS_COPY>, MIX<4, 6, TERMS_COPY>, MIX<4, 7, TERMS_QUAD_TO_61>, MIX<4, 8, TERMS_COPY>},
    {MIX<5, 1, TERMS_41_TO_MONO>, MIX<5, 2, TERMS_41_TO_STEREO>, MIX<5, 3, TERMS_41_TO_21>, MIX<5, 4, TERMS_41_TO_QUAD>,
     nullptr, MIX<5, 6, TERMS_COPY>, MIX<5, 7, TERMS_41_TO_61>, MIX<5, 8, TERMS_COPY>},
    {MIX<6, 1, TERMS_51_TO_MONO>, MIX<6, 2, TERMS_51_TO_STEREO>, MIX<6, 3, TERMS_51_TO_21>, MIX<6, 4, TERMS_51_TO_QUAD>,
     MIX<6, 5, TERMS_51_TO_41>, nullptr, MIX<6, 7, TERMS_51_TO_61>, MIX<6, 8, TERMS_COPY>},
    {MIX<7, 1, TERMS_61_TO_MONO>, MIX<7, 2, TERMS_61_TO_STEREO>, MIX<7, 3, TERMS_61_TO_21>, MIX<7, 4, TERMS_61_TO_QUAD>,
     MIX<7, 5, TERMS_61_TO_41>, MIX<7, 6, TERMS_61_TO_51>, nullptr, MIX<7, 8, TERMS_61_TO_71>},
    {MIX<8, 1, TERMS_71_TO_MONO>, MIX<8, 2, TERMS_71_TO_STEREO>, MIX<8, 3, TERMS_71_TO_21>, MIX<8, 4, TERMS_71_TO_QUAD>,
     MIX<8, 5, TERMS_71_TO_41>, MIX<8, 6, TERMS_71_TO_51>, MIX<8, 7, TERMS_71_TO_61>, nullptr},
};

// Faster equal of the 2 to 1 entry in the table. The target attribute allows SSE3 in this function
// alone, so callers must test HUX_HasSSE3 first.
__attribute__((target("sse3"))) void HUX_ConvertStereoToMono_SSE3(HUX_AudioCVT *cvt, HUX_AudioFormat format)
{
    HUX_assert(format == HUX_AUDIO_F32SYS);
    const float *src = (const float *)cvt->buf;
    float *dst = (float *)cvt->buf;
    int i = cvt->len_cvt / 8;
    const __m128 half = _mm_set1_ps(0.5f);
    // Four frames at a time: the horizontal add turns L0 R0 L1 R1 and L2 R2 L3 R3 into the four
    // sums L + R. Eight floats are read before four are stored, and dst never gets ahead of src.
    for (; i >= 4; i -= 4, src += 8, dst += 4) {
        const __m128 sums = _mm_hadd_ps(_mm_loadu_ps(src), _mm_loadu_ps(src + 4));
        _mm_storeu_ps(dst, _mm_mul_ps(sums, half));
    }
    // The up to three frames left over.
    for (; i; --i, src += 2, ++dst) {
        *dst = (src[0] + src[1]) * 0.5f;
    }
    cvt->len_cvt /= 2;
    HUX_RunNextAudioCVTFilter(cvt, format);
}

// Doubles each sample in place, from the end to the start, so that no sample is overwritten before
// it is read. The buffer must hold twice len_cvt.
void HUX_ConvertMonoToStereo_SSE(HUX_AudioCVT *cvt, HUX_AudioFormat format)
{
    HUX_assert(format == HUX_AUDIO_F32SYS);
    int i = cvt->len_cvt / 4;
    // Both pointers start just past their last element and are stepped down before each use.
    const float *src = (const float *)cvt->buf + i;
    float *dst = (float *)cvt->buf + i * 2;
    // With 5 samples, samples 1 to 4 go to floats 2 to 9 here and sample 0 is left to the loop
    // below. The load must come before both stores, which can cover the samples just read.
    for (; i >= 4; i -= 4) {
        src -= 4;
        dst -= 8;
        const __m128 in = _mm_loadu_ps(src);
        // Samples a b c d become a a b b, and then c c d d.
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
