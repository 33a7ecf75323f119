/* Band-limited resampling of float frames with a Kaiser-windowed sinc of
   five zero crossings each side, tabulated at 512 steps per crossing. */
#include "HUX_internal.h"

#include "HUX_audio_c.h"

#include <xmmintrin.h>

#include <algorithm>

namespace {

constexpr int STEPS = HUX_RESAMPLER_SAMPLES_PER_ZERO_CROSSING;
constexpr int TABLE_SIZE = HUX_RESAMPLER_FILTER_SIZE;

/* ---- The tables, computed at compile time. ---- */

constexpr double PI = 3.14159265358979323846;

/* sin(pi * j / 512) for j >= 0, reduced to [-pi/4, pi/4] around a quarter
   turn so that the series converges fast. */
constexpr double SinPiStep(int j)
{
    j %= 1024;
    const bool negate = j >= 512;
    j %= 512;
    if (j > 256) {
        j = 512 - j;
    }
    const bool use_cos = j > 128;
    const double x = PI * (use_cos ? 256 - j : j) / 512.0;
    double term = use_cos ? 1.0 : x;
    double sum = term;
    for (int k = use_cos ? 1 : 2; k < 40; k += 2) {
        term *= -x * x / (k * (k + 1));
        sum += term;
    }
    return negate ? -sum : sum;
}

constexpr double Sqrt(double x)
{
    if (x <= 0.0) {
        return 0.0;
    }
    /* Newton's steps from above fall until they stop changing. */
    double r = x > 1.0 ? x : 1.0;
    for (int i = 0; i < 100; ++i) {
        const double next = 0.5 * (r + x / r);
        if (next >= r) {
            break;
        }
        r = next;
    }
    return r;
}

/* Zeroth-order modified Bessel function of the first kind. */
constexpr double BesselI0(double x)
{
    double sum = 1.0;
    double term = 1.0;
    for (int k = 1; k < 60 && term * term > sum * 1e-18; ++k) {
        term *= (x / 2.0) / k;
        sum += term * term;
    }
    return sum;
}

struct Tables {
    float filter[TABLE_SIZE] = {};
    float difference[TABLE_SIZE] = {};
};

constexpr Tables MakeTables()
{
    Tables t;
    constexpr double beta = 0.1102 * (80.0 - 8.7);
    const double i0beta = BesselI0(beta);
    t.filter[0] = 1.0f;
    for (int j = 1; j < TABLE_SIZE; ++j) {
        const double x = (double)j / STEPS;
        const double sinc = SinPiStep(j) / (PI * x);
        const double w = (double)(j - 1) / (TABLE_SIZE - 1);
        t.filter[j] = (float)(sinc * BesselI0(beta * Sqrt(1.0 - w * w)) / i0beta);
    }
    for (int j = 0; j < TABLE_SIZE - 1; ++j) {
        t.difference[j] = t.filter[j + 1] - t.filter[j];
    }
    t.difference[TABLE_SIZE - 1] = 0.0f;
    return t;
}

constexpr Tables TABLES = MakeTables();

/* The same entries by sub-step: row p holds the entries p, p + 512, ...
   (zero past the end), the six taps of one wing. */
constexpr int WING_TAPS = 6;

struct alignas(16) WingTables {
    float filter[STEPS + 1][8] = {};
    float difference[STEPS + 1][8] = {};
};

constexpr WingTables MakeWingTables()
{
    WingTables w;
    for (int p = 0; p <= STEPS; ++p) {
        for (int k = 0; k < WING_TAPS; ++k) {
            const int j = p + k * STEPS;
            if (j < TABLE_SIZE) {
                w.filter[p][k] = TABLES.filter[j];
                w.difference[p][k] = TABLES.difference[j];
            }
        }
    }
    return w;
}

constexpr WingTables WINGS = MakeWingTables();

}  // namespace

const float *const HUX_ResamplerFilter = TABLES.filter;
const float *const HUX_ResamplerFilterDifference = TABLES.difference;

int HUX_ResamplerPadding(int inrate, int outrate)
{
    if (inrate == outrate) {
        return 0;
    }
    if (inrate > outrate) {
        return (int)HUX_ceilf((float)(inrate * STEPS) / (float)outrate);
    }
    return STEPS;
}

namespace {

/* The twelve weights of one output frame, for the input frames s - 5 to
   s + 6 around its position s + phase / phases: three vectors. Each
   wing reads its sub-step row and interpolates linearly within the step. */
struct Weights {
    __m128 a, b, c;
};

inline Weights ComputeWeights(int64_t phase, int phases)
{
    const float interpolation1 = (float)phase / (float)phases;
    const float interpolation2 = 1.0f - interpolation1;
    const float scaled1 = interpolation1 * STEPS;
    const float scaled2 = interpolation2 * STEPS;
    const int index1 = (int)scaled1;
    const int index2 = (int)scaled2;
    const __m128 fraction1 = _mm_set1_ps(scaled1 - (float)index1);
    const __m128 fraction2 = _mm_set1_ps(scaled2 - (float)index2);

    const float *f1 = WINGS.filter[index1];
    const float *d1 = WINGS.difference[index1];
    const float *f2 = WINGS.filter[index2];
    const float *d2 = WINGS.difference[index2];
    /* Left wing: taps 0..5 go back from frame s; right wing: forward from s + 1. */
    const __m128 l0 = _mm_add_ps(_mm_load_ps(f1), _mm_mul_ps(fraction1, _mm_load_ps(d1)));
    const __m128 l1 = _mm_add_ps(_mm_load_ps(f1 + 4), _mm_mul_ps(fraction1, _mm_load_ps(d1 + 4)));
    const __m128 r0 = _mm_add_ps(_mm_load_ps(f2), _mm_mul_ps(fraction2, _mm_load_ps(d2)));
    const __m128 r1 = _mm_add_ps(_mm_load_ps(f2 + 4), _mm_mul_ps(fraction2, _mm_load_ps(d2 + 4)));

    Weights w;
    w.a = _mm_shuffle_ps(l1, l0, _MM_SHUFFLE(2, 3, 0, 1));                    /* taps 5 4 3 2 */
    const __m128 near_left = _mm_shuffle_ps(l0, l0, _MM_SHUFFLE(0, 0, 0, 1)); /* taps 1 0 */
    w.b = _mm_movelh_ps(near_left, r0);                                       /* 1 0 | 0 1 */
    w.c = _mm_shuffle_ps(r0, r1, _MM_SHUFFLE(1, 0, 3, 2));                    /* 2 3 4 5 */
    return w;
}

inline float HorizontalSum(__m128 v)
{
    const __m128 pairs = _mm_add_ps(v, _mm_movehl_ps(v, v));
    return _mm_cvtss_f32(_mm_add_ss(pairs, _mm_shuffle_ps(pairs, pairs, 1)));
}

constexpr int SPAN = 12; /* input frames one output frame reads */
constexpr int BACK = 5;  /* of them before its position */

/* One output frame from twelve input frames x[0] .. x[11]. Every channel
   count sums in the same order, so a channel's result does not depend on
   how many channels travel with it. */
template <int C>
inline void Dot(const float *x, const Weights &w, float *out)
{
    if constexpr (C == 1) {
        const __m128 sum =
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(w.a, _mm_loadu_ps(x)), _mm_mul_ps(w.b, _mm_loadu_ps(x + 4))),
                       _mm_mul_ps(w.c, _mm_loadu_ps(x + 8)));
        out[0] = HorizontalSum(sum);
    } else if constexpr (C == 2) {
        /* Two frames per vector, each weight doubled. */
        __m128 even = _mm_mul_ps(_mm_unpacklo_ps(w.a, w.a), _mm_loadu_ps(x));
        __m128 odd = _mm_mul_ps(_mm_unpackhi_ps(w.a, w.a), _mm_loadu_ps(x + 4));
        even = _mm_add_ps(even, _mm_mul_ps(_mm_unpacklo_ps(w.b, w.b), _mm_loadu_ps(x + 8)));
        odd = _mm_add_ps(odd, _mm_mul_ps(_mm_unpackhi_ps(w.b, w.b), _mm_loadu_ps(x + 12)));
        even = _mm_add_ps(even, _mm_mul_ps(_mm_unpacklo_ps(w.c, w.c), _mm_loadu_ps(x + 16)));
        odd = _mm_add_ps(odd, _mm_mul_ps(_mm_unpackhi_ps(w.c, w.c), _mm_loadu_ps(x + 20)));
        const __m128 sum = _mm_add_ps(even, odd);
        const __m128 lr = _mm_add_ps(sum, _mm_movehl_ps(sum, sum));
        _mm_storel_pi((__m64 *)out, lr);
    } else {
        /* The same order of sums as the vector forms above. */
        alignas(16) float weights[SPAN];
        _mm_store_ps(weights, w.a);
        _mm_store_ps(weights + 4, w.b);
        _mm_store_ps(weights + 8, w.c);
        float lane[4][C];
        for (int k = 0; k < 4; ++k) {
            for (int c = 0; c < C; ++c) {
                const float near = weights[k] * x[k * C + c] + weights[k + 4] * x[(k + 4) * C + c];
                lane[k][c] = near + weights[k + 8] * x[(k + 8) * C + c];
            }
        }
        for (int c = 0; c < C; ++c) {
            out[c] = (lane[0][c] + lane[2][c]) + (lane[1][c] + lane[3][c]);
        }
    }
}

int64_t Gcd(int64_t a, int64_t b)
{
    while (b) {
        const int64_t t = a % b;
        a = b;
        b = t;
    }
    return a;
}

template <int C>
int Resample(int inrate, int outrate, const float *lpadding, const float *rpadding, int padframes, const float *inbuf,
             int64_t inframes, float *outbuf, int64_t maxframes, const float *weights, HUX_ResamplePosition *position)
{
    int64_t s = position ? position->frame : 0;
    int64_t r = position ? position->remainder : 0;
    int64_t count;
    if (position) {
        /* Every frame whose position lies inside this input. */
        const int64_t ahead = (inframes - s) * outrate - r;
        count = ahead > 0 ? (ahead + inrate - 1) / inrate : 0;
    } else {
        count = inframes * outrate / inrate;
    }
    count = std::min(count, maxframes);

    /* Positions advance by inrate / outrate input frames; the remainder is
       kept in units of the rates' common divisor, which numbers the phases. */
    const int64_t g = Gcd(inrate, outrate);
    const int64_t phases = outrate / g;
    const int64_t step = inrate / outrate;
    const int64_t step_phase = (inrate % outrate) / g;
    int64_t phase = r / g;

    float gathered[SPAN * C];
    for (int64_t i = 0; i < count; ++i) {
        Weights w;
        if (weights) {
            const float *row = weights + phase * SPAN;
            w.a = _mm_load_ps(row);
            w.b = _mm_load_ps(row + 4);
            w.c = _mm_load_ps(row + 8);
        } else {
            w = ComputeWeights(phase, (int)phases);
        }
        const int64_t first = s - BACK;
        const float *x;
        if (HUX_likely(first >= 0 && first + SPAN <= inframes)) {
            x = inbuf + first * C;
        } else {
            /* Near the ends: take the frames from the padding. */
            for (int k = 0; k < SPAN; ++k) {
                const int64_t f = first + k;
                const float *frame;
                if (f < 0) {
                    HUX_assert(padframes + f >= 0);
                    frame = lpadding + (padframes + f) * C;
                } else if (f >= inframes) {
                    HUX_assert(f - inframes < padframes);
                    frame = rpadding + (f - inframes) * C;
                } else {
                    frame = inbuf + f * C;
                }
                for (int c = 0; c < C; ++c) {
                    gathered[k * C + c] = frame[c];
                }
            }
            x = gathered;
        }
        Dot<C>(x, w, outbuf + i * C);

        s += step;
        phase += step_phase;
        if (phase >= phases) {
            phase -= phases;
            ++s;
        }
    }
    if (position) {
        position->frame = s - inframes;
        position->remainder = phase * g;
    }
    return (int)(count * C * (int64_t)sizeof(float));
}

using ResampleFunc = int (*)(int, int, const float *, const float *, int, const float *, int64_t, float *, int64_t,
                             const float *, HUX_ResamplePosition *);

constexpr ResampleFunc RESAMPLERS[8] = {Resample<1>, Resample<2>, Resample<3>, Resample<4>,
                                        Resample<5>, Resample<6>, Resample<7>, Resample<8>};

}  // namespace

int HUX_ResampleAudio(int chans, int inrate, int outrate, const float *lpadding, const float *rpadding, int padframes,
                      const float *inbuf, int inbuflen, float *outbuf, int outbuflen, const float *weights,
                      HUX_ResamplePosition *position)
{
    HUX_assert(chans >= 1 && chans <= 8);
    HUX_assert(inbuf != outbuf);
    const int framelen = chans * (int)sizeof(float);
    return RESAMPLERS[chans - 1](inrate, outrate, lpadding, rpadding, padframes, inbuf, inbuflen / framelen, outbuf,
                                 outbuflen / framelen, weights, position);
}

int HUX_ResamplePhases(int inrate, int outrate)
{
    return (int)(outrate / Gcd(inrate, outrate));
}

void HUX_ComputeResampleWeights(int inrate, int outrate, float *table)
{
    const int phases = HUX_ResamplePhases(inrate, outrate);
    for (int p = 0; p < phases; ++p) {
        const Weights w = ComputeWeights(p, phases);
        _mm_store_ps(table + p * SPAN, w.a);
        _mm_store_ps(table + p * SPAN + 4, w.b);
        _mm_store_ps(table + p * SPAN + 8, w.c);
    }
}
