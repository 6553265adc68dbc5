#pragma once
// Tone generation and level measurement for the resampling tests.

#include <cmath>
#include <cstdint>
#include <vector>

namespace resampling_test
{
constexpr double pi = 3.14159265358979323846;

/** n samples of cos(2 pi bin i / window + 0.3): a tone that fits a measuring
    window of that length exactly, wherever the window starts. */
inline std::vector<float> Tone(uint64_t n, uint64_t bin, uint64_t window)
{
    std::vector<float> x(n);
    for (uint64_t i = 0; i < n; ++i)
        x[i] = (float) std::cos(2.0 * pi * (double) (bin * i % window) / (double) window + 0.3);
    return x;
}

/** Amplitude of the component at bin (not 0, not window / 2) over the last
    window samples of y. Other whole-bin components do not leak into it. */
inline double Amplitude(const std::vector<float>& y, uint64_t bin, uint64_t window)
{
    const uint64_t start = y.size() - window;
    double re = 0.0, im = 0.0;
    for (uint64_t i = 0; i < window; ++i)
    {
        const double phase = 2.0 * pi * (double) (bin * i % window) / (double) window;
        re += y[start + i] * std::cos(phase);
        im += y[start + i] * std::sin(phase);
    }
    return 2.0 * std::sqrt(re * re + im * im) / (double) window;
}

inline double Db(double amplitude)
{
    return 20.0 * std::log10(amplitude);
}
} // namespace resampling_test
