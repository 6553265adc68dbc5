#pragma once
// The low-pass filter of the two-times resamplers: four second-order IIR
// sections (direct form II, b0 = 1) with fixed coefficients, an eighth-order
// elliptic design whose passband ends near a quarter of the rate it runs at,
// and an overall gain on every output sample. Samples are 32-bit floats; the
// filter computes in doubles.
//
// With the decimator's gain (0.01318692) the response lies between -0.5 dB
// (at DC) and 0 dB up to 0.225 of the filter's rate, and is at least 66 dB
// down from 0.25 of it upwards. The sections' product has a DC gain of about
// 71.59.
//
// A coefficient transition (coefficients and gain stepping per sample towards
// targets) is carried for the framework's sake; nothing in the product starts
// one, so transitionRemaining stays 0 and only the plain path runs.

#include <cstdint>

constexpr int32_t halfbandMaxChannels = 8;
constexpr int32_t halfbandSections = 4;
/** Coefficients per section, in the order a2, b2, a1, b1. */
constexpr int32_t halfbandCoefficientsPerSection = 4;
constexpr int32_t halfbandCoefficients = halfbandSections * halfbandCoefficientsPerSection;
/** State doubles per channel: per section w[n-2], then w[n-1]. */
constexpr int32_t halfbandStatePerChannel = 2 * halfbandSections;

struct HalfbandFilter
{
    int32_t channels;             // 1 to 8
    int32_t stateSize;            // 4: sections per channel state
    int32_t sections;             // 4
    double gain;                  // overall gain on every output sample
    double gainStep;              // per-sample gain increment during a transition
    double targetGain;            // gain at the end of a transition
    double* coefficients;         // 16: per section a2, b2, a1, b1
    double* workingCoefficients;  // 16: the coefficients during a transition
    double* coefficientSteps;     // 16: per-sample increments during a transition
    double* targetCoefficients;   // 16: the coefficients at the end of a transition
    uint64_t transitionRemaining; // samples left of a transition; 0 when none
    double* states;               // channels x 8: per section w[n-2], w[n-1]

    /** A new filter for channels (limited to 0..8): gain 0, no transition,
        zeroed coefficient arrays and states. Null when memory runs out. */
    static HalfbandFilter* Create(int32_t channels);
    /** Frees the filter and its arrays; null is ignored. */
    static void Delete(HalfbandFilter* filter);

    /** Writes the fixed coefficients of the first sectionCount (at most 4)
        sections, per section a2, b2, a1, b1, as doubles. */
    static void LoadCoefficients(int32_t sectionCount, double* coefficients);

    /** gain = the given gain; the fixed coefficients loaded; every channel's
        state cleared. */
    static void Reset(HalfbandFilter* filter, float gain);
    /** Clears every channel's state (the filter memory) only. */
    static void ClearState(HalfbandFilter* filter);

    /** Filters count samples of every channel; input and output may be the
        same buffers. */
    static void Process(HalfbandFilter* filter, const float* const* in, float* const* out, uint64_t count);
    /** The same with every coefficient and the gain stepping per sample; all
        channels follow the same trajectory, whose end values the filter keeps. */
    static void ProcessTransition(HalfbandFilter* filter, const float* const* in, float* const* out, uint64_t count);
    /** The pending transition's part first (landing exactly on the targets
        when it ends), then the plain filter for the rest. */
    static void Run(HalfbandFilter* filter, const float* const* in, float* const* out, uint64_t count);
};
