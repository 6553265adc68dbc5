#include "engine/dsp/PeakMeter.h"

#include <algorithm>
#include <cstring>

static_assert(std::atomic<float>::is_always_lock_free, "the meter's peaks must be lock-free");
static_assert(std::atomic<uint64_t>::is_always_lock_free, "the meter's sample count must be lock-free");

namespace
{
// The scan works on the samples' bit patterns: with the sign bit cleared, the
// patterns of non-negative floats order exactly like their values, and every
// NaN pattern lies above that of infinity. So the integer maximum of the
// magnitudes, with NaN patterns masked to 0, is the float peak with NaNs left
// out, and integer comparisons are what the compiler can vectorise here (a
// float maximum it cannot, as it must not reorder around NaNs).
constexpr int32_t magnitudeMask = 0x7FFFFFFF;
constexpr int32_t infinityBits = 0x7F800000;

// The clean-up threshold is 1e-10 compared in double. 1e-10 is not a float,
// and (float) 1e-10 is the smallest float above it, so for every float a,
// (double) a < 1e-10 exactly when a < (float) 1e-10, and for the magnitudes
// exactly when the pattern is below that float's pattern (0x2EDBE6FF).
constexpr float tinyLimit = 1e-10f;
static_assert((double) tinyLimit > 1e-10, "the float threshold must round upwards");

int32_t BitsOf(float value)
{
    int32_t bits;
    memcpy(&bits, &value, sizeof bits);
    return bits;
}

float FloatOf(int32_t bits)
{
    float value;
    memcpy(&value, &bits, sizeof value);
    return value;
}

/** Largest magnitude of the channel's samples (0 when there are none or all
    are NaN); samples of magnitude below 1e-10 are overwritten with +0.0, a
    NaN is neither metered nor replaced. One pass. */
float ScanChannel(float* __restrict x, uint64_t n)
{
    const int32_t tinyBits = BitsOf(tinyLimit);
    int32_t peakBits = 0;
    for (uint64_t i = 0; i < n; ++i)
    {
        int32_t bits;
        memcpy(&bits, x + i, sizeof bits);
        const int32_t magnitude = bits & magnitudeMask;
        const int32_t metered = magnitude & -(int32_t) (magnitude <= infinityBits); // NaN: 0
        peakBits = std::max(peakBits, metered);
        const int32_t kept = magnitude < tinyBits ? 0 : bits; // NaN patterns are never below
        memcpy(x + i, &kept, sizeof kept);
    }
    return FloatOf(peakBits);
}

/** Raises the stored peak to at least p. Retries only when the reader cleared
    the word since it was loaded. */
void RaisePeak(std::atomic<float>& stored, float p)
{
    float seen = stored.load(std::memory_order_relaxed);
    while (p > seen && !stored.compare_exchange_weak(seen, p, std::memory_order_relaxed))
    {
    }
}
} // namespace

void PeakMeter::Init(PeakMeter* meter, int32_t channelCount)
{
    for (std::atomic<float>& peak : meter->peaks)
        peak.store(0.0f, std::memory_order_relaxed);
    meter->samples.store(0, std::memory_order_relaxed);
    meter->channels = channelCount < 0                       ? 0
                      : channelCount > peakMeterMaxChannels ? peakMeterMaxChannels
                                                             : channelCount;
}

void PeakMeter::Process(PeakMeter* meter, float* const* set, uint64_t n)
{
    const int32_t channels = meter->channels;
    for (int32_t c = 0; c < channels; ++c)
    {
        const float p = ScanChannel(set[c], n);
        if (p > 0.0f)
            RaisePeak(meter->peaks[c], p);
    }
    meter->samples.fetch_add(n, std::memory_order_relaxed);
}

void PeakMeter::ClearPeaks(PeakMeter* meter)
{
    for (std::atomic<float>& peak : meter->peaks)
        peak.store(0.0f, std::memory_order_relaxed);
}

float PeakMeter::TakePeak(PeakMeter* meter, int32_t channel)
{
    if (channel < 0 || channel >= peakMeterMaxChannels)
        return 0.0f;
    return meter->peaks[channel].exchange(0.0f, std::memory_order_relaxed);
}

float PeakMeter::TakeLargestPeak(PeakMeter* meter)
{
    float largest = 0.0f;
    for (std::atomic<float>& peak : meter->peaks)
    {
        const float p = peak.exchange(0.0f, std::memory_order_relaxed);
        largest = p > largest ? p : largest;
    }
    return largest;
}

uint64_t PeakMeter::TakeSamples(PeakMeter* meter)
{
    return meter->samples.exchange(0, std::memory_order_relaxed);
}
