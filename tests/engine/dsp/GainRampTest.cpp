#include "engine/base/Alloc.h"
#include "engine/dsp/GainRamp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
template <typename Ramp>
struct RampTraits;

template <>
struct RampTraits<GainRampF>
{
    using Sample = float;
    static GainRampF* New(int32_t channels) { return NewGainRampF(channels); }
    static constexpr uint64_t defaultLength = 128;
};

template <>
struct RampTraits<GainRampD>
{
    using Sample = double;
    static GainRampD* New(int32_t channels) { return NewGainRampD(channels); }
    static constexpr uint64_t defaultLength = 0;
};

/** Two channels of n samples with distinct values, plus the pointer sets. */
template <typename T>
struct Signal
{
    explicit Signal(uint64_t n) : left(n), right(n)
    {
        for (uint64_t i = 0; i < n; ++i)
        {
            left[i] = (T) (0.5 + 0.001 * (double) i);
            right[i] = (T) (-0.25 - 0.003 * (double) i);
        }
    }
    std::vector<T> left, right;
    T* set[2] = { left.data(), right.data() };
};

template <typename Ramp>
class GainRampTest : public ::testing::Test
{
protected:
    using T = typename RampTraits<Ramp>::Sample;

    void SetUp() override
    {
        ramp = RampTraits<Ramp>::New(2);
        ASSERT_NE(ramp, nullptr);
    }
    void TearDown() override { KaFree(ramp); }

    /** Runs the ramp over a signal of n samples in blocks of the given sizes
        (the last size repeats), out of place; returns both channels. */
    std::vector<std::vector<T>> Run(uint64_t n, std::vector<uint64_t> blocks)
    {
        Signal<T> in(n);
        std::vector<T> left(n), right(n);
        uint64_t done = 0;
        size_t b = 0;
        while (done < n)
        {
            uint64_t length = blocks[b < blocks.size() ? b : blocks.size() - 1];
            if (length > n - done)
                length = n - done;
            const T* x[2] = { in.left.data() + done, in.right.data() + done };
            T* y[2] = { left.data() + done, right.data() + done };
            Ramp::Process(ramp, x, y, length);
            done += length;
            ++b;
        }
        return { left, right };
    }

    Ramp* ramp = nullptr;
};

using RampTypes = ::testing::Types<GainRampF, GainRampD>;
TYPED_TEST_SUITE(GainRampTest, RampTypes);
} // namespace

TYPED_TEST(GainRampTest, CreationDefaults)
{
    EXPECT_EQ(this->ramp->channels, 2);
    EXPECT_EQ(this->ramp->gain, 1);
    EXPECT_EQ(this->ramp->step, 0);
    EXPECT_EQ(this->ramp->target, 0);
    EXPECT_EQ(this->ramp->length, RampTraits<TypeParam>::defaultLength);
    EXPECT_EQ(this->ramp->remaining, 0u);
}

TYPED_TEST(GainRampTest, ConstantGainInAndOutOfPlace)
{
    using T = typename TestFixture::T;
    TypeParam::SetGain(this->ramp, (T) 0.75);
    const uint64_t n = 37; // not a multiple of any vector width
    Signal<T> in(n);

    std::vector<T> left(n), right(n);
    T* out[2] = { left.data(), right.data() };
    TypeParam::Process(this->ramp, in.set, out, n);
    for (uint64_t i = 0; i < n; ++i)
    {
        EXPECT_EQ(left[i], (T) 0.75 * in.left[i]);
        EXPECT_EQ(right[i], (T) 0.75 * in.right[i]);
    }

    Signal<T> inPlace(n);
    TypeParam::ApplyConstant(this->ramp, inPlace.set, inPlace.set, n);
    EXPECT_EQ(inPlace.left, left);
    EXPECT_EQ(inPlace.right, right);
}

TYPED_TEST(GainRampTest, ChannelsBeyondTheCountAreUntouched)
{
    using T = typename TestFixture::T;
    this->ramp->channels = 1;
    TypeParam::SetGain(this->ramp, (T) 2);
    Signal<T> s(8);
    const std::vector<T> right = s.right;
    TypeParam::Process(this->ramp, s.set, s.set, 8);
    EXPECT_EQ(s.right, right);
    EXPECT_EQ(s.left[3], (T) 2 * Signal<T>(8).left[3]);
}

// A 256-sample ramp started before a block of 100 runs 100 samples there, 156
// in the next block and then holds the target exactly. Every ramp sample is
// the input times the gain accumulated by repeated addition in the ramp's
// precision, starting with the gain before the first step.
TYPED_TEST(GainRampTest, RampAccumulatesAndLandsOnTarget)
{
    using T = typename TestFixture::T;
    TypeParam::SetGain(this->ramp, (T) 0.1);
    this->ramp->length = 256;
    TypeParam::RampTo(this->ramp, (T) 0.7, true);
    EXPECT_EQ(this->ramp->remaining, 256u);
    const T step = this->ramp->step;

    const uint64_t n = 400;
    const auto out = this->Run(n, { 100, 156, 144 });
    EXPECT_EQ(this->ramp->remaining, 0u);
    EXPECT_EQ(this->ramp->gain, (T) 0.7);

    Signal<T> in(n);
    T g = (T) 0.1;
    bool differsFromRecomputed = false;
    for (uint64_t i = 0; i < n; ++i)
    {
        const T expected = i < 256 ? g : (T) 0.7;
        ASSERT_EQ(out[0][i], expected * in.left[i]) << "sample " << i;
        ASSERT_EQ(out[1][i], expected * in.right[i]) << "sample " << i;
        if (i < 256)
        {
            differsFromRecomputed |= g != (T) 0.1 + (T) i * step;
            g += step;
        }
    }
    // The case has teeth: recomputing the gain from the start would differ.
    EXPECT_TRUE(differsFromRecomputed);
    // And without the final snap the gain would not be the target.
    EXPECT_NE(g, (T) 0.7);
}

TYPED_TEST(GainRampTest, AnyBlockSplitGivesTheSameOutput)
{
    using T = typename TestFixture::T;
    const std::vector<std::vector<uint64_t>> splits = {
        { 600 }, { 1 }, { 7 }, { 100, 156 }, { 255, 1, 2 }, { 256 }, { 0, 3, 0, 300 }, { 13, 400, 5 },
    };
    std::vector<std::vector<T>> reference;
    for (const auto& split : splits)
    {
        TypeParam::SetGain(this->ramp, (T) 1);
        this->ramp->length = 256;
        TypeParam::RampTo(this->ramp, (T) 0.3, true);
        auto out = this->Run(600, split);
        EXPECT_EQ(this->ramp->gain, (T) 0.3);
        EXPECT_EQ(this->ramp->remaining, 0u);
        if (reference.empty())
            reference = out;
        else
            EXPECT_EQ(out, reference) << "split starting " << split[0] << " of " << split.size();
    }
}

TYPED_TEST(GainRampTest, RampInPlace)
{
    using T = typename TestFixture::T;
    TypeParam::SetGain(this->ramp, (T) 0);
    this->ramp->length = 64;
    TypeParam::RampTo(this->ramp, (T) 1, true);
    const auto expected = this->Run(100, { 100 });

    TypeParam::SetGain(this->ramp, (T) 0);
    TypeParam::RampTo(this->ramp, (T) 1, true);
    Signal<T> s(100);
    TypeParam::Process(this->ramp, s.set, s.set, 100);
    EXPECT_EQ(s.left, expected[0]);
    EXPECT_EQ(s.right, expected[1]);
}

// The four cases of RampTo, from a ramp that is under way.
TYPED_TEST(GainRampTest, RampToCases)
{
    using T = typename TestFixture::T;
    struct Case
    {
        const char* what;
        uint64_t length;
        T target;
        bool animate;
        T gain;             // expected afterwards
        T targetField;      // expected afterwards
        T step;             // expected afterwards
        uint64_t remaining; // expected afterwards
    };
    // Under way: gain 0.5 towards 1 with step 1/64, 40 samples left.
    const T runningStep = (T) 1 / (T) 64;
    const Case cases[] = {
        { "not animated: jumps and stops", 256, (T) 0.2, false, (T) 0.2, (T) 1, runningStep, 0 },
        { "length 0: jumps, the ramp carries on", 0, (T) 0.2, true, (T) 0.2, (T) 1, runningStep, 40 },
        { "same target as gain: untouched", 256, (T) 0.5, true, (T) 0.5, (T) 1, runningStep, 40 },
        { "new ramp", 256, (T) 0.2, true, (T) 0.5, (T) 0.2, ((T) 0.2 - (T) 0.5) / (T) 256, 256 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        this->ramp->gain = (T) 0.5;
        this->ramp->target = (T) 1;
        this->ramp->step = runningStep;
        this->ramp->remaining = 40;
        this->ramp->length = c.length;
        TypeParam::RampTo(this->ramp, c.target, c.animate);
        EXPECT_EQ(this->ramp->gain, c.gain);
        EXPECT_EQ(this->ramp->target, c.targetField);
        EXPECT_EQ(this->ramp->step, c.step);
        EXPECT_EQ(this->ramp->remaining, c.remaining);
        EXPECT_EQ(this->ramp->length, c.length);
    }
}

TYPED_TEST(GainRampTest, SetGainStopsARamp)
{
    using T = typename TestFixture::T;
    this->ramp->length = 256;
    TypeParam::RampTo(this->ramp, (T) 0, true);
    ASSERT_EQ(this->ramp->remaining, 256u);
    TypeParam::SetGain(this->ramp, (T) 0.25);
    EXPECT_EQ(this->ramp->gain, (T) 0.25);
    EXPECT_EQ(this->ramp->remaining, 0u);
    const auto out = this->Run(10, { 10 });
    EXPECT_EQ(out[0][9], (T) 0.25 * Signal<T>(10).left[9]);
}

// A cross-fade as the effect starts one: set the start value, ramp to the end
// value. Each ramp goes from exactly its start to exactly its end.
TYPED_TEST(GainRampTest, CrossFadeFromStartToEnd)
{
    using T = typename TestFixture::T;
    this->ramp->length = 256;
    TypeParam::SetGain(this->ramp, (T) 1);
    TypeParam::RampTo(this->ramp, (T) 0, true);
    std::vector<T> ones(300, (T) 1), out(300);
    const T* x[1] = { ones.data() };
    T* y[1] = { out.data() };
    this->ramp->channels = 1;
    TypeParam::Process(this->ramp, x, y, 300);
    EXPECT_EQ(out[0], (T) 1);
    EXPECT_GT(out[255], (T) 0);
    EXPECT_EQ(out[256], (T) 0);
    EXPECT_EQ(out[299], (T) 0);
}

// A ramp in dB: the gain multiplied by one ratio per sample, so it passes
// the geometric mean halfway, lands on the target exactly after its length
// however the blocks are split, and falls back to a linear ramp where there
// is no dB value (a gain of 0).
TEST(GainRampInDb, GeometricLandsOnTargetAndFallsBackAtZero)
{
    GainRampF* ramp = NewGainRampF(1);
    ASSERT_NE(ramp, nullptr);
    ramp->length = 256;
    const std::vector<float> ones(400, 1.0f);
    std::vector<float> reference;
    for (const uint64_t block : { 400, 1, 37, 256 })
    {
        GainRampF::SetGain(ramp, 0.01f);
        GainRampF::RampToInDb(ramp, 1.0f, true);
        ASSERT_EQ(ramp->remaining, 256u);
        std::vector<float> out(400);
        for (uint64_t at = 0; at < 400; at += block)
        {
            const float* x[1] = { ones.data() + at };
            float* y[1] = { out.data() + at };
            GainRampF::Process(ramp, x, y, std::min<uint64_t>(block, 400 - at));
        }
        EXPECT_EQ(ramp->gain, 1.0f);
        EXPECT_EQ(out[256], 1.0f);
        EXPECT_NEAR(20.0 * std::log10(out[128]), -20.0, 0.01); // halfway in dB, not in amplitude
        if (reference.empty())
            reference = out;
        EXPECT_EQ(out, reference) << "blocks of " << block;
    }
    GainRampF::SetGain(ramp, 0.0f);
    GainRampF::RampToInDb(ramp, 1.0f, true);
    EXPECT_EQ(ramp->inDb, 0);
    EXPECT_EQ(ramp->step, 1.0f / 256.0f);
    KaFree(ramp);
}

// The gains handed out one per sample are those Process applies, block by
// block across the end of a ramp and after it, and the ramp moves on alike.
TEST(GainRampD, GainsAreTheOnesProcessApplies)
{
    GainRampD* processed = NewGainRampD(1);
    GainRampD* handed = NewGainRampD(1);
    ASSERT_TRUE(processed != nullptr && handed != nullptr);
    for (GainRampD* ramp : { processed, handed })
    {
        ramp->length = 100;
        GainRampD::SetGain(ramp, 0.3);
        GainRampD::RampTo(ramp, 1.7, true);
    }
    Signal<double> in(400);
    for (const uint64_t block : { 37, 1, 64, 80, 64 })
    {
        SCOPED_TRACE(block);
        std::vector<double> y(block), gains(block);
        const double* x[1] = { in.left.data() };
        double* out[1] = { y.data() };
        GainRampD::Process(processed, x, out, block);
        GainRampD::Gains(handed, gains.data(), block);
        for (uint64_t i = 0; i < block; ++i)
        {
            const double z = gains[i] * in.left[i];
            EXPECT_EQ(std::memcmp(&z, &y[i], sizeof z), 0) << i;
        }
        EXPECT_EQ(handed->remaining, processed->remaining);
        EXPECT_EQ(handed->gain, processed->gain);
    }
    EXPECT_EQ(handed->gain, 1.7);
    KaFree(processed);
    KaFree(handed);
}
