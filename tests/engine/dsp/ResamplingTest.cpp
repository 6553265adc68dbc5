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
struct UpDeleter
{
    void operator()(Upsampler2x* up) const { Upsampler2x::Delete(up); }
};
struct DownDeleter
{
    void operator()(Downsampler2x* down) const { Downsampler2x::Delete(down); }
};
using UpPtr = std::unique_ptr<Upsampler2x, UpDeleter>;
using DownPtr = std::unique_ptr<Downsampler2x, DownDeleter>;

UpPtr NewUp(int32_t channels)
{
    return UpPtr(Upsampler2x::Create(channels));
}

DownPtr NewDown(int32_t channels)
{
    return DownPtr(Downsampler2x::Create(channels));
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

/** One channel through the interpolator in one call. */
std::vector<float> Up(Upsampler2x* up, const std::vector<float>& x)
{
    std::vector<float> y(2 * x.size());
    const float* in[1] = { x.data() };
    float* out[1] = { y.data() };
    Upsampler2x::Process(up, in, out, x.size());
    return y;
}

/** One channel through the decimator in calls of the given lengths (the last
    repeats). */
std::vector<float> Down(Downsampler2x* down, const std::vector<float>& x, std::vector<uint64_t> calls = { 1u << 30 })
{
    std::vector<float> y(x.size() / 2 + 1);
    uint64_t done = 0, written = 0;
    for (size_t c = 0; done < x.size(); ++c)
    {
        const uint64_t n = std::min<uint64_t>(calls[std::min(c, calls.size() - 1)], x.size() - done);
        const float* in[1] = { x.data() + done };
        float* out[1] = { y.data() + written };
        uint64_t count = 99999;
        Downsampler2x::Process(down, in, out, n, &count);
        done += n;
        written += count;
    }
    y.resize(written);
    return y;
}

/** The decimator's filter run over the whole input at once: the samples the
    decimator must keep every second one of. */
std::vector<float> FilteredAtOnce(const std::vector<float>& x)
{
    HalfbandFilter* filter = HalfbandFilter::Create(1);
    HalfbandFilter::Reset(filter, downsampler2xGain);
    std::vector<float> y(x.size());
    const float* in[1] = { x.data() };
    float* out[1] = { y.data() };
    HalfbandFilter::Process(filter, in, out, x.size());
    HalfbandFilter::Delete(filter);
    return y;
}
} // namespace

//==============================================================================
// Upsampler2x

TEST(Upsampler2x, CreateResetsTheFilterWithTheInterpolatorGain)
{
    UpPtr up = NewUp(2);
    ASSERT_TRUE(up);
    EXPECT_EQ(up->channels, 2);
    EXPECT_EQ(up->filter->gain, (double) 0.02637384f);
    EXPECT_EQ(up->filter->coefficients[0], (double) 0.95904523f);
}

// Every second filter input is a zero, so a unit step settles at about 0.944
// (the filter's DC gain of about 1.888, halved).
TEST(Upsampler2x, UnitStepSettlesNear0944)
{
    UpPtr up = NewUp(1);
    const std::vector<float> y = Up(up.get(), std::vector<float>(1000, 1.0f));
    ASSERT_EQ(y.size(), 2000u);
    for (size_t i = 1500; i < y.size(); ++i)
        ASSERT_NEAR(y[i], 0.944, 0.001) << i;
}

TEST(Upsampler2x, InPlaceEqualsOutOfPlace)
{
    UpPtr a = NewUp(2), b = NewUp(2);
    const uint64_t n = 300;
    const std::vector<float> left = Noise(n, 1), right = Noise(n, 2);

    std::vector<float> outLeft(2 * n), outRight(2 * n);
    const float* in[2] = { left.data(), right.data() };
    float* out[2] = { outLeft.data(), outRight.data() };
    Upsampler2x::Process(a.get(), in, out, n);

    std::vector<float> ioLeft(2 * n, 123.0f), ioRight(2 * n, 456.0f);
    std::copy(left.begin(), left.end(), ioLeft.begin());
    std::copy(right.begin(), right.end(), ioRight.begin());
    float* io[2] = { ioLeft.data(), ioRight.data() };
    Upsampler2x::Process(b.get(), io, io, n);
    EXPECT_EQ(ioLeft, outLeft);
    EXPECT_EQ(ioRight, outRight);
}

TEST(Upsampler2x, ChannelsAreIndependentAndStateCarriesOver)
{
    UpPtr up = NewUp(2);
    const std::vector<float> signal = Noise(500, 9);
    const std::vector<float> silence(500, 0.0f);
    std::vector<float> outSignal(1000), outSilence(1000, 1.0f);
    for (uint64_t done = 0; done < 500; done += 100)
    {
        const float* in[2] = { signal.data() + done, silence.data() + done };
        float* out[2] = { outSignal.data() + 2 * done, outSilence.data() + 2 * done };
        Upsampler2x::Process(up.get(), in, out, 100);
    }
    EXPECT_EQ(outSilence, std::vector<float>(1000, 0.0f));
    UpPtr single = NewUp(1);
    EXPECT_EQ(outSignal, Up(single.get(), signal)) << "five calls of 100 equal one of 500";

    Upsampler2x::ClearState(up.get());
    const float* in[2] = { signal.data(), silence.data() };
    float* out[2] = { outSignal.data(), outSilence.data() };
    Upsampler2x::Process(up.get(), in, out, 500);
    UpPtr fresh = NewUp(1);
    EXPECT_EQ(outSignal, Up(fresh.get(), signal)) << "cleared state starts afresh";
}

//==============================================================================
// Downsampler2x

TEST(Downsampler2x, CreateResetsTheFilterWithTheDecimatorGain)
{
    DownPtr down = NewDown(2);
    ASSERT_TRUE(down);
    EXPECT_EQ(down->channels, 2);
    EXPECT_EQ(down->phase, 0);
    EXPECT_EQ(down->filter->gain, (double) 0.01318692f);
    for (uint64_t i = 0; i < 2 * downsampler2xChunk; ++i)
        ASSERT_EQ(down->buffers[i], 0.0f);
}

TEST(Downsampler2x, UnitStepSettlesNear0944)
{
    DownPtr down = NewDown(1);
    const std::vector<float> y = Down(down.get(), std::vector<float>(2000, 1.0f));
    ASSERT_EQ(y.size(), 1000u);
    for (size_t i = 700; i < y.size(); ++i)
        ASSERT_NEAR(y[i], 0.944, 0.001) << i;
}

TEST(Downsampler2x, NothingToDo)
{
    DownPtr down = NewDown(1), fresh = NewDown(1);
    std::vector<float> x = Noise(10, 4), y(4, 7.0f);
    const float* in[1] = { x.data() };
    float* out[1] = { y.data() };
    uint64_t count = 99;
    Downsampler2x::Process(down.get(), in, out, 0, &count);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(y, std::vector<float>(4, 7.0f));
    Downsampler2x::Process(down.get(), in, out, 0, nullptr);
    EXPECT_EQ(down->phase, 0);
    // The filter memory is untouched as well.
    EXPECT_EQ(Down(down.get(), x), Down(fresh.get(), x));
}

// 600 samples go through in chunks of 256, 256 and 88 and give 300 outputs:
// the even samples of the filter run over all 600 at once. The chunk buffer
// holds the last chunk's 88 samples, followed by the rest of the one before.
TEST(Downsampler2x, ChunksOf256)
{
    DownPtr down = NewDown(1);
    const std::vector<float> x = Noise(600, 21);
    const std::vector<float> filtered = FilteredAtOnce(x);

    std::vector<float> y(300);
    const float* in[1] = { x.data() };
    float* out[1] = { y.data() };
    uint64_t count = 0;
    Downsampler2x::Process(down.get(), in, out, 600, &count);
    EXPECT_EQ(count, 300u);
    for (size_t i = 0; i < 300; ++i)
        ASSERT_EQ(y[i], filtered[2 * i]) << i;
    EXPECT_EQ(down->phase, 0);
    for (size_t i = 0; i < downsampler2xChunk; ++i)
        ASSERT_EQ(down->buffers[i], filtered[i < 88 ? 512 + i : 256 + i]) << i;
}

// The phase carries the split over calls: after 255 samples at phase 0 the
// next chunk starts at phase 1. Any split gives the even filtered samples.
TEST(Downsampler2x, PhaseCarriesOverOddChunks)
{
    const std::vector<float> x = Noise(600, 33);
    const std::vector<float> filtered = FilteredAtOnce(x);
    std::vector<float> expected(300);
    for (size_t i = 0; i < 300; ++i)
        expected[i] = filtered[2 * i];

    {
        DownPtr down = NewDown(1);
        std::vector<float> y(300);
        const float* in[1] = { x.data() };
        float* out[1] = { y.data() };
        uint64_t count = 0;
        Downsampler2x::Process(down.get(), in, out, 255, &count);
        EXPECT_EQ(count, 128u);
        EXPECT_EQ(down->phase, 1);
        const float* rest[1] = { x.data() + 255 };
        float* restOut[1] = { y.data() + 128 };
        Downsampler2x::Process(down.get(), rest, restOut, 345, &count);
        EXPECT_EQ(count, 172u);
        EXPECT_EQ(down->phase, 0);
        EXPECT_EQ(y, expected);
    }

    const std::vector<std::vector<uint64_t>> splits = {
        { 600 }, { 1 }, { 3 }, { 255 }, { 257 }, { 1, 510, 89 }, { 7, 256, 2 }, { 512, 0, 88 },
    };
    for (const auto& split : splits)
    {
        SCOPED_TRACE(split[0]);
        DownPtr down = NewDown(1);
        EXPECT_EQ(Down(down.get(), x, split), expected);
    }

    DownPtr down = NewDown(1);
    Down(down.get(), std::vector<float>(3, 1.0f));
    ASSERT_EQ(down->phase, 1);
    Downsampler2x::ClearState(down.get());
    EXPECT_EQ(down->phase, 0);
    EXPECT_EQ(Down(down.get(), x), expected) << "cleared state starts afresh";
}

TEST(Downsampler2x, ChannelsAreIndependent)
{
    DownPtr down = NewDown(2);
    const std::vector<float> signal = Noise(700, 8);
    const std::vector<float> silence(700, 0.0f);
    std::vector<float> outSignal(350), outSilence(350, 1.0f);
    const float* in[2] = { signal.data(), silence.data() };
    float* out[2] = { outSignal.data(), outSilence.data() };
    uint64_t count = 0;
    Downsampler2x::Process(down.get(), in, out, 700, &count);
    EXPECT_EQ(count, 350u);
    EXPECT_EQ(outSilence, std::vector<float>(350, 0.0f));
    DownPtr single = NewDown(1);
    EXPECT_EQ(outSignal, Down(single.get(), signal));
}

//==============================================================================
// Measured responses. Tones are whole bins of the measuring window, so the
// components at other bins do not leak into the one measured.

namespace
{
constexpr uint64_t window = 4096; // at the undoubled rate
constexpr uint64_t settle = 1024;
// Bins of the undoubled window, by the doubled rate's frequency bin / (2 window).
constexpr uint64_t passEdge = (uint64_t) (0.225 * 2 * window); // 1843: 0.22498 of the doubled rate

std::vector<uint64_t> PassBins()
{
    std::vector<uint64_t> bins;
    for (uint64_t k = 1; k < passEdge; k += 13)
        bins.push_back(k);
    bins.push_back(passEdge);
    return bins;
}
} // namespace

// The interpolator: a tone at bin k of the undoubled rate comes out at
// k / (2 window) of the doubled rate within 0 to -0.5 dB, and its image at
// 0.5 - k / (2 window) (from 0.275 up) at least 66 dB down.
TEST(ResamplingResponse, Upsampler2x)
{
    double passLow = 0.0, passHigh = -100.0, imageHigh = -300.0;
    for (const uint64_t k : PassBins())
    {
        UpPtr up = NewUp(1);
        const std::vector<float> y = Up(up.get(), Tone(settle + window, k, window));
        const double db = Db(Amplitude(y, k, 2 * window));
        passLow = std::min(passLow, db);
        passHigh = std::max(passHigh, db);
        imageHigh = std::max(imageHigh, Db(Amplitude(y, window - k, 2 * window)));
    }
    EXPECT_GE(passLow, -0.5 - 1e-3);
    EXPECT_LE(passHigh, 0.0 + 1e-3);
    EXPECT_LE(imageHigh, -66.0);
}

// The decimator: a tone at the doubled rate up to 0.225 of it keeps its level
// within 0 to -0.5 dB; from 0.25 of it up, what folds back below the
// undoubled Nyquist frequency is at least 66 dB down.
TEST(ResamplingResponse, Downsampler2x)
{
    double passLow = 0.0, passHigh = -100.0, aliasHigh = -300.0;
    std::vector<uint64_t> stopBins;
    for (uint64_t k = window / 2 + 1; k < window; k += 11)
        stopBins.push_back(k);
    stopBins.push_back(window - 1);
    for (const bool pass : { true, false })
    {
        for (const uint64_t k : pass ? PassBins() : stopBins)
        {
            DownPtr down = NewDown(1);
            const std::vector<float> y = Down(down.get(), Tone(2 * (settle + window), k, 2 * window));
            // Above window / 2, bin k is the same tone as bin window - k, where it folds.
            const double db = Db(Amplitude(y, k, window));
            if (pass)
            {
                passLow = std::min(passLow, db);
                passHigh = std::max(passHigh, db);
            }
            else
            {
                aliasHigh = std::max(aliasHigh, db);
            }
        }
    }
    EXPECT_GE(passLow, -0.5 - 1e-3);
    EXPECT_LE(passHigh, 0.0 + 1e-3);
    EXPECT_LE(aliasHigh, -66.0);
}

// Up, then down: the round trip passes up to 0.45 of the undoubled rate with
// both passbands' loss, 0 to -1 dB.
TEST(ResamplingResponse, UpThenDown)
{
    double low = 0.0, high = -100.0;
    for (const uint64_t k : PassBins())
    {
        UpPtr up = NewUp(1);
        DownPtr down = NewDown(1);
        const std::vector<float> y = Down(down.get(), Up(up.get(), Tone(settle + window, k, window)));
        ASSERT_EQ(y.size(), settle + window);
        const double db = Db(Amplitude(y, k, window));
        low = std::min(low, db);
        high = std::max(high, db);
    }
    EXPECT_GE(low, -1.0 - 2e-3);
    EXPECT_LE(high, 0.0 + 2e-3);
    EXPECT_LT(low, -0.9);
}
