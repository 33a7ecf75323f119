// A sine signal and a least-squares fit that measures what of a signal is
// not that sine, for tests and benchmarks of audio conversion.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

namespace hux_test {

// Interleaved sine of the given frequency, the same on every channel.
inline std::vector<float> Sine(int rate, int channels, size_t frames, double freq, double amplitude)
{
    std::vector<float> v(frames * channels);
    for (size_t n = 0; n < frames; ++n) {
        const float x = (float)(amplitude * std::sin(2.0 * M_PI * freq * (double)n / rate));
        for (int c = 0; c < channels; ++c) v[n * channels + c] = x;
    }
    return v;
}

// Least-squares fit of a * sin + b * cos + dc at freq over samples
// [first, last) of one channel.
struct SineFit {
    double amplitude;
    double snr_db;
};

inline SineFit FitSine(const std::vector<float> &v, int channels, int channel, int rate, double freq, size_t first,
                       size_t last)
{
    double S[3][3] = {}, R[3] = {};
    for (size_t n = first; n < last; ++n) {
        const double w = 2.0 * M_PI * freq * (double)n / rate;
        const double b[3] = {std::sin(w), std::cos(w), 1.0};
        for (int i = 0; i < 3; ++i) {
            R[i] += b[i] * v[n * channels + channel];
            for (int j = 0; j < 3; ++j) S[i][j] += b[i] * b[j];
        }
    }
    double M[3][4];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) M[i][j] = S[i][j];
        M[i][3] = R[i];
    }
    for (int i = 0; i < 3; ++i)
        for (int k = i + 1; k < 3; ++k) {
            const double f = M[k][i] / M[i][i];
            for (int j = 0; j < 4; ++j) M[k][j] -= f * M[i][j];
        }
    double c[3];
    for (int i = 2; i >= 0; --i) {
        double s = M[i][3];
        for (int j = i + 1; j < 3; ++j) s -= M[i][j] * c[j];
        c[i] = s / M[i][i];
    }
    double signal = 0, noise = 0;
    for (size_t n = first; n < last; ++n) {
        const double w = 2.0 * M_PI * freq * (double)n / rate;
        const double fit = c[0] * std::sin(w) + c[1] * std::cos(w) + c[2];
        const double e = v[n * channels + channel] - fit;
        signal += fit * fit;
        noise += e * e;
    }
    return {std::hypot(c[0], c[1]), 10.0 * std::log10(signal / noise)};
}

}  // namespace hux_test
