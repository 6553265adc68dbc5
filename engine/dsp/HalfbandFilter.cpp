/*
 * Runs each channel through a cascade of second-order sections in double precision and scales the
 * result by a gain. Run takes a block and calls Process while the coefficients are constant, or
 * ProcessTransition for the samples during which they move towards the targets. The section memory
 * in states persists between blocks, so consecutive calls continue one signal. Create leaves
 * coefficients and gain at zero, which yields zero output, so Reset has to come before the first
 * block.
 */
#include "engine/dsp/HalfbandFilter.h"

#include "engine/base/Alloc.h"

#include <cstring>

namespace
{
// The design's coefficients, kept as 32-bit floats as the design tool gave
// them and widened when loaded: the (a1, a2) pairs of sections 1 to 4, then
// the (b1, b2) pairs. b0 is 1 in every section.
const float denominators[2 * halfbandSections] = {
    -0.29962644f, 0.95904523f, -0.42145723f, 0.84572285f,
    -0.7184318f,  0.63898975f, -1.0952344f,  0.38818884f,
};
// b0 and b2 are both 1 and b1 lies between -2 and 2, which puts each section's zeros on the unit
// circle, so each section cancels one frequency completely.
const float numerators[2 * halfbandSections] = {
    0.0172896f,  1.0f, 0.2017469f, 1.0f,
    0.74261963f, 1.0f, 1.745879f,  1.0f,
};

int32_t ChannelsOf(const HalfbandFilter* filter)
{
    return filter->channels < halfbandMaxChannels ? filter->channels : halfbandMaxChannels;
}

/** One direct-form-II section: w = x - a2 s0 - a1 s1, y = w + b2 s0 + b1 s1,
    then the state moves on. k holds a2, b2, a1, b1; s holds s0, s1. */
inline double Section(const double* k, double* s, double x)
{
    // s0 is w from two samples ago, s1 from one sample ago. A single 1 into the cleared first
    // section gives y = 1 and the state (0, 1); a following 0 gives w = 0.29962644 and y = w +
    // 0.0172896, about 0.3169.
    const double s0 = s[0];
    const double s1 = s[1];
    const double w = x - k[0] * s0 - k[2] * s1;
    const double y = w + k[1] * s0 + k[3] * s1;
    s[0] = s1;
    s[1] = w;
    return y;
}
} // namespace

HalfbandFilter* HalfbandFilter::Create(int32_t channels)
{
    if (channels < 0)
        channels = 0;
    if (channels > halfbandMaxChannels)
        channels = halfbandMaxChannels;

    HalfbandFilter* filter = KaCallocArray<HalfbandFilter>(1);
    if (filter == nullptr)
        return nullptr;
    filter->channels = channels;
    filter->stateSize = halfbandSections;
    filter->sections = halfbandSections;
    filter->coefficients = KaCallocArray<double>(halfbandCoefficients);
    filter->workingCoefficients = KaCallocArray<double>(halfbandCoefficients);
    filter->coefficientSteps = KaCallocArray<double>(halfbandCoefficients);
    filter->targetCoefficients = KaCallocArray<double>(halfbandCoefficients);
    // At least one channel's worth, so that no size is 0.
    filter->states = KaCallocArray<double>((size_t) (channels > 0 ? channels : 1) * halfbandStatePerChannel);
    if (filter->coefficients == nullptr || filter->workingCoefficients == nullptr
        || filter->coefficientSteps == nullptr || filter->targetCoefficients == nullptr
        || filter->states == nullptr)
    {
        Delete(filter);
        return nullptr;
    }
    return filter;
}

void HalfbandFilter::Delete(HalfbandFilter* filter)
{
    if (filter == nullptr)
        return;
    KaFree(filter->coefficients);
    KaFree(filter->workingCoefficients);
    KaFree(filter->coefficientSteps);
    KaFree(filter->targetCoefficients);
    KaFree(filter->states);
    KaFree(filter);
}

void HalfbandFilter::LoadCoefficients(int32_t sectionCount, double* coefficients)
{
    if (sectionCount > halfbandSections)
        sectionCount = halfbandSections;
    for (int32_t s = 0; s < sectionCount; ++s)
    {
        // The tables are grouped by kind, the loaded layout by section. For s = 2, a1 and a2 come
        // from entries 4 and 5, -0.7184318 and 0.63898975, and land in k[2] and k[0], where
        // Section reads them.
        double* k = coefficients + s * halfbandCoefficientsPerSection;
        k[0] = denominators[2 * s + 1]; // a2
        k[1] = numerators[2 * s + 1];   // b2
        k[2] = denominators[2 * s];     // a1
        k[3] = numerators[2 * s];       // b1
    }
}

void HalfbandFilter::Reset(HalfbandFilter* filter, float gain)
{
    filter->gain = gain;
    LoadCoefficients(filter->sections, filter->coefficients);
    ClearState(filter);
}

void HalfbandFilter::ClearState(HalfbandFilter* filter)
{
    memset(filter->states, 0, (size_t) ChannelsOf(filter) * halfbandStatePerChannel * sizeof(double));
}

void HalfbandFilter::Process(HalfbandFilter* filter, const float* const* in, float* const* out, uint64_t count)
{
    // Coefficients and state are worked on in local arrays; the state is stored back after a
    // channel's last sample so that the next block continues from it.
    double k[halfbandCoefficients];
    memcpy(k, filter->coefficients, sizeof k);
    const double gain = filter->gain;
    const int32_t channels = ChannelsOf(filter);
    for (int32_t c = 0; c < channels; ++c)
    {
        double* stored = filter->states + c * halfbandStatePerChannel;
        double s[halfbandStatePerChannel];
        memcpy(s, stored, sizeof s);
        const float* x = in[c];
        float* y = out[c];
        for (uint64_t i = 0; i < count; ++i)
        {
            double v = x[i];
            for (int32_t sec = 0; sec < halfbandSections; ++sec)
                v = Section(k + sec * halfbandCoefficientsPerSection, s + 2 * sec, v);
            y[i] = (float) (v * gain);
        }
        memcpy(stored, s, sizeof s);
    }
}

// Like Process, but coefficients and gain move by a fixed step after each sample. The caller must
// keep count within the remaining transition, because nothing here tests for its end.
void HalfbandFilter::ProcessTransition(HalfbandFilter* filter, const float* const* in, float* const* out, uint64_t count)
{
    double* k = filter->workingCoefficients;
    const double* steps = filter->coefficientSteps;
    double g = filter->gain;
    const int32_t channels = ChannelsOf(filter);
    for (int32_t c = 0; c < channels; ++c)
    {
        // Every channel starts from the same coefficients and gain.
        memcpy(k, filter->coefficients, halfbandCoefficients * sizeof(double));
        g = filter->gain;
        double* s = filter->states + c * halfbandStatePerChannel;
        const float* x = in[c];
        float* y = out[c];
        for (uint64_t i = 0; i < count; ++i)
        {
            double v = x[i];
            for (int32_t sec = 0; sec < halfbandSections; ++sec)
            {
                double* ks = k + sec * halfbandCoefficientsPerSection;
                v = Section(ks, s + 2 * sec, v);
                // Stepping follows filtering, so the first sample still uses the starting
                // coefficients.
                for (int32_t j = 0; j < halfbandCoefficientsPerSection; ++j)
                    ks[j] += steps[sec * halfbandCoefficientsPerSection + j];
            }
            y[i] = (float) (v * g);
            g += filter->gainStep;
        }
    }
    // Each channel ends on the same values, so the last one's are kept for all. With no channel, k
    // was not filled by this call and must not overwrite the coefficients.
    if (channels > 0)
    {
        filter->gain = g;
        memcpy(filter->coefficients, k, halfbandCoefficients * sizeof(double));
    }
}

void HalfbandFilter::Run(HalfbandFilter* filter, const float* const* in, float* const* out, uint64_t count)
{
    if (filter->transitionRemaining == 0)
    {
        Process(filter, in, out, count);
        return;
    }

    const uint64_t m = filter->transitionRemaining < count ? filter->transitionRemaining : count;
    ProcessTransition(filter, in, out, m);
    filter->transitionRemaining -= m;
    // Repeated addition leaves a rounding error, so the end of the transition copies the exact
    // targets. This has to precede the Process call below, which filters the rest of the block
    // with them.
    if (filter->transitionRemaining == 0)
    {
        memcpy(filter->coefficients, filter->targetCoefficients, halfbandCoefficients * sizeof(double));
        filter->gain = filter->targetGain;
    }
    if (m == count)
        return;

    // With 100 transition samples left and a block of 256, the other 156 start 100 samples into
    // each buffer.
    const float* restIn[halfbandMaxChannels];
    float* restOut[halfbandMaxChannels];
    const int32_t channels = ChannelsOf(filter);
    for (int32_t c = 0; c < channels; ++c)
    {
        restIn[c] = in[c] + m;
        restOut[c] = out[c] + m;
    }
    Process(filter, restIn, restOut, count - m);
}
