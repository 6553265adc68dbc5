#pragma once
// Two-times decimator: low-pass filters every input sample and keeps every
// second one. It works in chunks of at most 256 input samples through fixed
// per-channel buffers, and keeps its phase (which sample of the next chunk is
// the next to keep) across chunks and calls, so any split of the input gives
// the same output. A unit step settles at about 0.944.

#include "engine/dsp/HalfbandFilter.h"

#include <cstdint>

/** The decimator's overall filter gain. */
constexpr float downsampler2xGain = 0.01318692f;
/** Input samples filtered per chunk; the size of each channel's buffer. */
constexpr uint64_t downsampler2xChunk = 256;

struct Downsampler2x
{
    int32_t channels;       // 1 to 8
    int32_t phase;          // 0 or 1: position in the next chunk of the next sample to keep
    HalfbandFilter* filter; // owned
    float* buffers;         // channels x 256 floats, channel c at c * 256; owned

    /** A new decimator at phase 0 with zeroed buffers and its filter reset to
        downsampler2xGain; null when memory runs out. */
    static Downsampler2x* Create(int32_t channels);
    /** Frees the decimator, its filter and its buffers; null is ignored. */
    static void Delete(Downsampler2x* down);

    /** Clears the filter memory and sets the phase back to 0. */
    static void ClearState(Downsampler2x* down);

    /** Filters n input samples per channel and writes every second filtered
        one; *outCount (when not null) receives how many were written per
        channel: n / 2 for an even n, for an odd n one more or one less by
        the phase. */
    static void Process(Downsampler2x* down, const float* const* in, float* const* out, uint64_t n,
                        uint64_t* outCount);
};
