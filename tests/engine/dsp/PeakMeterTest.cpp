#include "engine/dsp/PeakMeter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

namespace
{
uint32_t Bits(float f)
{
    uint32_t u;
    memcpy(&u, &f, sizeof u);
    return u;
}

float FromBits(uint32_t u)
{
    float f;
    memcpy(&f, &u, sizeof f);
    return f;
}

int32_t ChannelsAfterInit(int32_t channels)
{
    PeakMeter meter;
    PeakMeter::Init(&meter, channels);
    return meter.channels;
}
} // namespace

// Which samples are cleaned to +0.0 and which are metered. The threshold is
// 1e-10 compared in double: the largest float below 1e-10 is cleaned, the
// smallest float above it is kept.
TEST(PeakMeter, CleansTinySamplesAndSkipsNaN)
{
    const float belowLimit = std::nextafter(1e-10f, 0.0f);
    ASSERT_LT((double) belowLimit, 1e-10);
    ASSERT_GT((double) 1e-10f, 1e-10);
    const float quietNaN = std::numeric_limits<float>::quiet_NaN();
    const float negativeNaNWithPayload = FromBits(0xFFC12345u);
    const float signallingNaN = FromBits(0x7F800001u);

    struct Case
    {
        const char* what;
        float sample;
        bool cleaned;
    };
    const Case cases[] = {
        { "1e-11", 1e-11f, true },
        { "-1e-11", -1e-11f, true },
        { "smallest denormal", std::numeric_limits<float>::denorm_min(), true },
        { "negative denormal", -1e-40f, true },
        { "minus zero", -0.0f, true },
        { "largest float below 1e-10", belowLimit, true },
        { "negative of it", -belowLimit, true },
        { "1e-10f, above 1e-10 as double", 1e-10f, false },
        { "-1e-10f", -1e-10f, false },
        { "0.25", 0.25f, false },
        { "-0.75", -0.75f, false },
        { "quiet NaN", quietNaN, false },
        { "negative NaN with payload", negativeNaNWithPayload, false },
        { "signalling NaN pattern", signallingNaN, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PeakMeter meter;
    PeakMeter::Init(&meter, 1);
        float sample = c.sample;
        float* set[1] = { &sample };
        PeakMeter::Process(&meter, set, 1);
        if (c.cleaned)
            EXPECT_EQ(Bits(sample), 0u) << "must be +0.0";
        else
            EXPECT_EQ(Bits(sample), Bits(c.sample)) << "must be left as it was";
        const float expectedPeak = std::isnan(c.sample) ? 0.0f : std::fabs(c.sample);
        EXPECT_EQ(PeakMeter::TakePeak(&meter, 0), expectedPeak);
    }
}

// The peak is the largest magnitude wherever it lies in the block (the scan
// runs in vector lanes with a scalar tail), NaNs left out; infinity counts.
TEST(PeakMeter, PeakAtEveryPositionAndLength)
{
    for (const uint64_t n : { 1u, 3u, 4u, 5u, 8u, 31u, 256u })
    {
        for (uint64_t at = 0; at < n; ++at)
        {
            std::vector<float> samples(n, 0.125f);
            if (n > 1)
                samples[(at + 1) % n] = std::numeric_limits<float>::quiet_NaN();
            samples[at] = -0.875f;
            PeakMeter meter;
    PeakMeter::Init(&meter, 1);
            float* set[1] = { samples.data() };
            PeakMeter::Process(&meter, set, n);
            ASSERT_EQ(PeakMeter::TakePeak(&meter, 0), 0.875f) << "n " << n << " at " << at;
        }
    }
    std::vector<float> samples = { 1.0f, -INFINITY, std::numeric_limits<float>::quiet_NaN() };
    PeakMeter meter;
    PeakMeter::Init(&meter, 1);
    float* set[1] = { samples.data() };
    PeakMeter::Process(&meter, set, 3);
    EXPECT_EQ(PeakMeter::TakePeak(&meter, 0), INFINITY);
}

TEST(PeakMeter, ChannelsCountsAndClearing)
{
    std::vector<float> a = { 0.5f, -0.25f, 1e-12f }, b = { -0.75f, 0.0f, 1e-12f }, c = { 0.9f, 1e-12f, 0.1f };
    float* set[3] = { a.data(), b.data(), c.data() };

    PeakMeter meter;
    PeakMeter::Init(&meter, 2);
    PeakMeter::Process(&meter, set, 3);
    EXPECT_EQ(a[2], 0.0f);
    EXPECT_EQ(b[2], 0.0f);
    EXPECT_EQ(c[1], 1e-12f) << "a channel beyond the count is not cleaned";

    // Peaks accumulate over blocks until taken.
    std::vector<float> louder = { 0.6f };
    float* one[2] = { louder.data(), louder.data() };
    PeakMeter::Process(&meter, one, 1);
    EXPECT_EQ(PeakMeter::TakeSamples(&meter), 4u);
    EXPECT_EQ(PeakMeter::TakeSamples(&meter), 0u);
    EXPECT_EQ(PeakMeter::TakePeak(&meter, 0), 0.6f);
    EXPECT_EQ(PeakMeter::TakePeak(&meter, 0), 0.0f) << "a taken peak is cleared";
    EXPECT_EQ(PeakMeter::TakePeak(&meter, 1), 0.75f);
    EXPECT_EQ(PeakMeter::TakePeak(&meter, 2), 0.0f) << "a channel beyond the count is not metered";
    EXPECT_EQ(PeakMeter::TakePeak(&meter, 8), 0.0f);
    EXPECT_EQ(PeakMeter::TakePeak(&meter, -1), 0.0f);

    // ClearPeaks keeps the count; TakeLargestPeak takes every channel.
    PeakMeter::Process(&meter, set, 3);
    PeakMeter::ClearPeaks(&meter);
    EXPECT_EQ(PeakMeter::TakeLargestPeak(&meter), 0.0f);
    EXPECT_EQ(PeakMeter::TakeSamples(&meter), 3u);
    PeakMeter::Process(&meter, set, 3);
    EXPECT_EQ(PeakMeter::TakeLargestPeak(&meter), 0.75f);
    EXPECT_EQ(PeakMeter::TakePeak(&meter, 0), 0.0f);
    EXPECT_EQ(PeakMeter::TakePeak(&meter, 1), 0.0f);
}

TEST(PeakMeter, NoChannelsOnlyCounts)
{
    std::vector<float> a = { 1e-12f, 0.5f };
    float* set[1] = { a.data() };
    PeakMeter meter;
    PeakMeter::Init(&meter, 0);
    PeakMeter::Process(&meter, set, 2);
    PeakMeter::Process(&meter, nullptr, 5);
    EXPECT_EQ(a[0], 1e-12f);
    EXPECT_EQ(PeakMeter::TakeLargestPeak(&meter), 0.0f);
    EXPECT_EQ(PeakMeter::TakeSamples(&meter), 7u);
}

TEST(PeakMeter, InitLimitsTheChannelCount)
{
    EXPECT_EQ(ChannelsAfterInit(12), 8);
    EXPECT_EQ(ChannelsAfterInit(-2), 0);
    EXPECT_EQ(ChannelsAfterInit(2), 2);
}

// One thread processes as the audio thread does, another reads and clears as
// the VU meter does. Spikes of distinct heights are written one at a time on
// both channels; the writer goes on with quiet blocks until the reader has
// reported the spike on both, so a lost spike stalls the writer (and
// fails the test), and the reports show whether a spike came back twice.
// Every spike must be in the first reading that begins after the spike's
// block was processed, or in an earlier one. The sample counts taken must add
// up to what was processed.
TEST(PeakMeterThreads, ReaderTakesEveryPeakOnceAndNoSampleIsLost)
{
    constexpr int32_t spikes = 3000;
    constexpr uint64_t blockLength = 64;
    constexpr float quietLevel = 0.5f;

    PeakMeter meter;
    PeakMeter::Init(&meter, 2);
    std::atomic<int32_t> spikesDone { 0 };   // writer: spikes processed so far
    std::atomic<int32_t> lastReported { 0 }; // reader: latest spike reported on both channels
    std::atomic<bool> writerDone { false };
    std::atomic<bool> writerStalled { false };
    uint64_t samplesProcessed = 0; // the writer's, read after the join

    // The reader's findings, read after the join.
    uint64_t samplesTaken = 0;
    uint64_t readingsMade = 0;
    int32_t timesReported[2][spikes + 1] = {};
    int32_t lateReports = 0;  // a spike processed before a reading missing from it and all earlier
    int32_t strayValues = 0;  // a reading that is neither a spike nor quiet

    std::thread writer([&] {
        std::vector<float> left(blockLength), right(blockLength);
        float* set[2] = { left.data(), right.data() };
        auto block = [&](float peak) {
            for (uint64_t i = 0; i < blockLength; ++i)
            {
                left[i] = (i % 2 == 0 ? 1.0f : -1.0f) * quietLevel * (float) i / (float) blockLength;
                right[i] = -left[i];
            }
            left[blockLength / 3] = -peak;
            right[blockLength / 2] = peak;
            PeakMeter::Process(&meter, set, blockLength);
            samplesProcessed += blockLength;
        };
        for (int32_t s = 1; s <= spikes && !writerStalled; ++s)
        {
            block(1.0f + (float) s);
            spikesDone.store(s, std::memory_order_release);
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (lastReported.load(std::memory_order_acquire) < s)
            {
                if (std::chrono::steady_clock::now() > giveUp)
                {
                    writerStalled = true;
                    break;
                }
                block(quietLevel);
            }
        }
        writerDone.store(true, std::memory_order_release);
    });

    std::thread reader([&] {
        int32_t highestSoFar[2] = { 0, 0 };
        for (;;)
        {
            const bool last = writerDone.load(std::memory_order_acquire);
            const int32_t doneBefore = spikesDone.load(std::memory_order_acquire);
            const float peaks[2] = { PeakMeter::TakePeak(&meter, 0), PeakMeter::TakePeak(&meter, 1) };
            samplesTaken += PeakMeter::TakeSamples(&meter);
            ++readingsMade;
            for (int32_t c = 0; c < 2; ++c)
            {
                if (peaks[c] > 1.0f)
                {
                    const int32_t s = (int32_t) peaks[c] - 1;
                    if (s < 1 || s > spikes || peaks[c] != 1.0f + (float) s)
                        ++strayValues;
                    else
                    {
                        ++timesReported[c][s];
                        highestSoFar[c] = std::max(highestSoFar[c], s);
                    }
                }
                else if (peaks[c] > quietLevel)
                {
                    ++strayValues;
                }
                if (highestSoFar[c] < doneBefore)
                    ++lateReports;
            }
            lastReported.store(std::min(highestSoFar[0], highestSoFar[1]), std::memory_order_release);
            if (last)
                break;
        }
    });

    writer.join();
    reader.join();
    ASSERT_FALSE(writerStalled) << "a spike never reached the reader";
    EXPECT_EQ(samplesTaken + PeakMeter::TakeSamples(&meter), samplesProcessed);
    EXPECT_EQ(lateReports, 0);
    EXPECT_EQ(strayValues, 0);
    for (int32_t c = 0; c < 2; ++c)
        for (int32_t s = 1; s <= spikes; ++s)
            EXPECT_EQ(timesReported[c][s], 1) << "channel " << c << " spike " << s;
    EXPECT_GT(readingsMade, (uint64_t) spikes);
}

// The effect's state reset clears the peaks from a third thread while audio
// runs and the meter is read: race-free, and the sample count is untouched.
TEST(PeakMeterThreads, ClearingWhileProcessingAndReading)
{
    PeakMeter meter;
    PeakMeter::Init(&meter, 2);
    constexpr int32_t blocks = 20000;
    constexpr uint64_t blockLength = 32;
    std::atomic<bool> done { false };
    uint64_t samplesTaken = 0;

    std::thread writer([&] {
        std::vector<float> left(blockLength, 0.25f), right(blockLength, -0.5f);
        float* set[2] = { left.data(), right.data() };
        for (int32_t b = 0; b < blocks; ++b)
            PeakMeter::Process(&meter, set, blockLength);
        done = true;
    });
    std::thread clearer([&] {
        while (!done)
        {
            PeakMeter::ClearPeaks(&meter);
            std::this_thread::yield();
        }
    });
    std::thread reader([&] {
        while (!done)
        {
            const float p = PeakMeter::TakeLargestPeak(&meter);
            EXPECT_TRUE(p == 0.0f || p == 0.25f || p == 0.5f) << p;
            samplesTaken += PeakMeter::TakeSamples(&meter);
            std::this_thread::yield();
        }
    });
    writer.join();
    clearer.join();
    reader.join();
    EXPECT_EQ(samplesTaken + PeakMeter::TakeSamples(&meter), (uint64_t) blocks * blockLength);
}
