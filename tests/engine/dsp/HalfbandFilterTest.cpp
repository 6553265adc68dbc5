#include "engine/dsp/Downsampler2x.h"
#include "engine/dsp/HalfbandFilter.h"
#include "engine/dsp/Upsampler2x.h"
#include "tests/engine/dsp/ResamplingTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace resampling_test;

namespace
{
struct FilterDeleter
{
    void operator()(HalfbandFilter* f) const { HalfbandFilter::Delete(f); }
};
using FilterPtr = std::unique_ptr<HalfbandFilter, FilterDeleter>;

FilterPtr NewFilter(int32_t channels, float gain)
{
    FilterPtr filter(HalfbandFilter::Create(channels));
    if (filter)
        HalfbandFilter::Reset(filter.get(), gain);
    return filter;
}

std::vector<float> Filtered(HalfbandFilter* filter, const std::vector<float>& x)
{
    std::vector<float> y(x.size());
    const float* in[1] = { x.data() };
    float* out[1] = { y.data() };
    HalfbandFilter::Process(filter, in, out, x.size());
    return y;
}

std::vector<float> Noise(size_t n, uint32_t seed)
{
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        x[i] = (float) ((double) (seed >> 8) / (double) (1u << 24) - 0.5);
    }
    return x;
}
} // namespace

TEST(HalfbandFilter, CreateAndReset)
{
    FilterPtr filter(HalfbandFilter::Create(2));
    ASSERT_TRUE(filter);
    EXPECT_EQ(filter->channels, 2);
    EXPECT_EQ(filter->stateSize, 4);
    EXPECT_EQ(filter->sections, 4);
    EXPECT_EQ(filter->gain, 0.0);
    EXPECT_EQ(filter->transitionRemaining, 0u);
    for (int32_t i = 0; i < halfbandCoefficients; ++i)
    {
        EXPECT_EQ(filter->coefficients[i], 0.0);
        EXPECT_EQ(filter->workingCoefficients[i], 0.0);
        EXPECT_EQ(filter->coefficientSteps[i], 0.0);
        EXPECT_EQ(filter->targetCoefficients[i], 0.0);
    }

    filter->states[3] = 1.0;
    filter->states[8 + 7] = -2.0;
    HalfbandFilter::Reset(filter.get(), downsampler2xGain);
    EXPECT_EQ(filter->gain, (double) 0.01318692f);
    for (int32_t i = 0; i < 2 * halfbandStatePerChannel; ++i)
        EXPECT_EQ(filter->states[i], 0.0);

    // Per section a2, b2, a1, b1, each the 32-bit design value widened.
    const float expected[halfbandCoefficients] = {
        0.95904523f, 1.0f, -0.29962644f, 0.0172896f,  //
        0.84572285f, 1.0f, -0.42145723f, 0.2017469f,  //
        0.63898975f, 1.0f, -0.7184318f,  0.74261963f, //
        0.38818884f, 1.0f, -1.0952344f,  1.745879f,   //
    };
    double dc = 1.0;
    for (int32_t i = 0; i < halfbandCoefficients; ++i)
        EXPECT_EQ(filter->coefficients[i], (double) expected[i]) << i;
    for (int32_t s = 0; s < 4; ++s)
    {
        const double* k = filter->coefficients + 4 * s;
        dc *= (1.0 + k[3] + k[1]) / (1.0 + k[2] + k[0]);
    }
    EXPECT_NEAR(dc, 71.59, 0.01);

    std::vector<double> partial(halfbandCoefficients, -1.0);
    HalfbandFilter::LoadCoefficients(2, partial.data());
    for (int32_t i = 0; i < halfbandCoefficients; ++i)
        EXPECT_EQ(partial[i], i < 8 ? (double) expected[i] : -1.0) << i;
}

// The filter on tones at its own rate, with the decimator's gain: 0 to -0.5 dB
// up to 0.225 of the rate, at least 66 dB down from 0.25 of it.
TEST(HalfbandFilter, MeasuredResponse)
{
    constexpr uint64_t window = 8192;
    constexpr uint64_t settle = 2048;
    const uint64_t passEdge = (uint64_t) (0.225 * window); // bin 1843: 0.22498
    const uint64_t stopStart = window / 4;
    std::vector<uint64_t> bins;
    for (uint64_t k = 1; k < passEdge; k += 11)
        bins.push_back(k);
    for (uint64_t k = stopStart; k < window / 2; k += 7)
        bins.push_back(k);
    bins.push_back(passEdge);
    bins.push_back(window / 2 - 1);

    double passLow = 0.0, passHigh = -100.0, stopHigh = -300.0;
    for (const uint64_t k : bins)
    {
        FilterPtr filter = NewFilter(1, downsampler2xGain);
        const double db = Db(Amplitude(Filtered(filter.get(), Tone(settle + window, k, window)), k, window));
        if (k <= passEdge)
        {
            passLow = std::min(passLow, db);
            passHigh = std::max(passHigh, db);
        }
        else
        {
            stopHigh = std::max(stopHigh, db);
        }
    }
    EXPECT_GE(passLow, -0.5 - 1e-3);
    EXPECT_LE(passHigh, 0.0 + 1e-3);
    EXPECT_LE(stopHigh, -66.0);
    // The ripple really spans the band (DC sits at the bottom of it).
    EXPECT_LT(passLow, -0.49);
    EXPECT_GT(passHigh, -0.01);
}

TEST(HalfbandFilter, InPlaceEqualsOutOfPlace)
{
    FilterPtr a = NewFilter(1, upsampler2xGain), b = NewFilter(1, upsampler2xGain);
    std::vector<float> x = Noise(1000, 7);
    const std::vector<float> expected = Filtered(a.get(), x);
    float* io[1] = { x.data() };
    HalfbandFilter::Process(b.get(), io, io, x.size());
    EXPECT_EQ(x, expected);
}

namespace
{
/** A filter with a pending transition of the given length, moving the gain
    and every coefficient by small steps. */
FilterPtr FilterInTransition(int32_t channels, uint64_t length)
{
    FilterPtr filter = NewFilter(channels, downsampler2xGain);
    filter->transitionRemaining = length;
    filter->gainStep = 1e-5;
    filter->targetGain = filter->gain + 0.5; // not what the steps reach
    for (int32_t i = 0; i < halfbandCoefficients; ++i)
    {
        filter->coefficientSteps[i] = (i % 2 == 0 ? 1e-6 : -1e-6) * (double) (i + 1);
        filter->targetCoefficients[i] = filter->coefficients[i] * 0.999;
    }
    return filter;
}

std::vector<float> RunInBlocks(HalfbandFilter* filter, const std::vector<float>& x, uint64_t block)
{
    std::vector<float> y(x.size());
    for (uint64_t done = 0; done < x.size(); done += block)
    {
        const uint64_t n = std::min<uint64_t>(block, x.size() - done);
        const float* in[1] = { x.data() + done };
        float* out[1] = { y.data() + done };
        HalfbandFilter::Run(filter, in, out, n);
    }
    return y;
}
} // namespace

// The dormant transition path: while it runs the gain and coefficients step
// per sample; at its end they are exactly the targets; the outcome does not
// depend on how the samples are split into calls.
TEST(HalfbandFilter, TransitionLandsOnTargetsAndIgnoresBlockSplits)
{
    const std::vector<float> x = Noise(700, 11);
    std::vector<float> reference;
    for (const uint64_t block : { 700u, 1u, 37u, 100u, 256u })
    {
        SCOPED_TRACE(block);
        FilterPtr filter = FilterInTransition(1, 300);
        const std::vector<double> targets(filter->targetCoefficients, filter->targetCoefficients + halfbandCoefficients);
        const double targetGain = filter->targetGain;
        const std::vector<float> y = RunInBlocks(filter.get(), x, block);
        EXPECT_EQ(filter->transitionRemaining, 0u);
        EXPECT_EQ(filter->gain, targetGain);
        for (int32_t i = 0; i < halfbandCoefficients; ++i)
            EXPECT_EQ(filter->coefficients[i], targets[i]);
        if (reference.empty())
            reference = y;
        else
            EXPECT_EQ(y, reference);
    }

    // Without a transition the same input gives other samples from the start.
    FilterPtr plain = NewFilter(1, downsampler2xGain);
    const std::vector<float> y = RunInBlocks(plain.get(), x, 700);
    EXPECT_EQ(y[0], reference[0]); // the first sample uses the unstepped values
    EXPECT_NE(y[10], reference[10]);
}

TEST(HalfbandFilter, TransitionGivesEveryChannelTheSameTrajectory)
{
    FilterPtr filter = FilterInTransition(2, 200);
    const std::vector<float> x = Noise(150, 5);
    std::vector<float> a(150), b(150);
    const float* in[2] = { x.data(), x.data() };
    float* out[2] = { a.data(), b.data() };
    HalfbandFilter::Run(filter.get(), in, out, 150);
    EXPECT_EQ(a, b);
    EXPECT_EQ(filter->transitionRemaining, 50u);
    // The values reached are kept for the next call.
    EXPECT_NEAR(filter->gain, (double) downsampler2xGain + 150 * 1e-5, 1e-13);
    EXPECT_NEAR(filter->coefficients[1], 1.0 - 150 * 2e-6, 1e-13);
}

// With zero steps and targets equal to the coefficients the transition path
// computes exactly what the plain path does.
TEST(HalfbandFilter, TransitionWithoutStepsEqualsThePlainFilter)
{
    FilterPtr filter = NewFilter(1, upsampler2xGain);
    filter->transitionRemaining = 100;
    filter->targetGain = filter->gain;
    for (int32_t i = 0; i < halfbandCoefficients; ++i)
        filter->targetCoefficients[i] = filter->coefficients[i];
    FilterPtr plain = NewFilter(1, upsampler2xGain);
    const std::vector<float> x = Noise(300, 3);
    EXPECT_EQ(RunInBlocks(filter.get(), x, 64), Filtered(plain.get(), x));
}
