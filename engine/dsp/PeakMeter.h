#pragma once
// Output peak meter: the largest magnitude per channel and the number of
// sample frames processed since they were last cleared. It also cleans the
// samples it meters: a magnitude below 1e-10 (denormals and -0.0 included)
// becomes +0.0 in the buffer, so nothing tiny leaves the effect.
//
// Hand-off between threads. The audio thread writes the meter
// (PeakMeter::Process, and PeakMeter::ClearPeaks when the effect clears its
// state); the message thread reads and clears it (PeakMeter::TakePeak,
// PeakMeter::TakeLargestPeak, PeakMeter::TakeSamples) while audio runs. No
// lock is taken:
//
// - Every peak and the sample count is its own lock-free atomic word. A
//   reading is one atomic exchange with 0 per value, so a value is read and
//   cleared in one indivisible step: nothing can land between the read and
//   the clear.
// - Process finds a block's peak per channel in a local variable (starting
//   from 0, so the meter's words are not touched while the samples are
//   scanned) and merges it into the stored peak with a compare-and-exchange
//   "raise to at least" loop; the sample count grows by one atomic add. The
//   loop only retries when the reader's exchange hit the same word in between,
//   which happens at most once per reading (every 50 ms or so), so the audio
//   thread never waits for the reader and never allocates.
// - No peak is lost and none is counted twice: the raise is either ordered
//   before a reading's exchange (the reading takes it) or after it (it stays
//   in the meter for the next reading); a peak once taken never comes back,
//   because the audio thread only ever merges what it saw since its own
//   previous merge. The same holds for the sample count.
// - Each word stands alone (the reader needs no ordering between the peaks
//   and the count), so every access is relaxed. A reading may take a block's
//   peak while the block's sample count only arrives with the next reading;
//   neither is lost.
//
// The channel count is written once, before the meter is shared.

#include <atomic>
#include <cstdint>

constexpr int32_t peakMeterMaxChannels = 8;

struct PeakMeter
{
    std::atomic<float> peaks[peakMeterMaxChannels]; // largest magnitude per channel since last cleared
    std::atomic<uint64_t> samples;                  // sample frames processed since last cleared
    int32_t channels;                               // channels metered, 0 to 8

    /** Sets channels to the channel count limited to 0..8, every peak and the
        count to 0. Call before the meter is shared between threads. */
    static void Init(PeakMeter* meter, int32_t channelCount);

    /** Audio thread: meters the first channels of the set over n samples,
        overwriting samples of magnitude below 1e-10 with +0.0 (a NaN is
        neither metered nor replaced), then counts n samples, also when no
        channel is metered. */
    static void Process(PeakMeter* meter, float* const* set, uint64_t n);

    /** Sets every peak to 0; the sample count stays. */
    static void ClearPeaks(PeakMeter* meter);

    /** Reader: the peak of channel (0..7) since it was last cleared, cleared
        in the same step. */
    static float TakePeak(PeakMeter* meter, int32_t channel);

    /** Reader: the largest of all peaks (0 when none), every peak cleared. */
    static float TakeLargestPeak(PeakMeter* meter);

    /** Reader: the sample count since it was last cleared, cleared in the
        same step. */
    static uint64_t TakeSamples(PeakMeter* meter);
};
