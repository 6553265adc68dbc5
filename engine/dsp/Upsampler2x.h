#pragma once
// Two-times interpolator: n input samples become 2n by inserting a zero after
// every sample and low-pass filtering at the doubled rate. The filter's gain
// is twice the decimator's, making up for the inserted zeros: a unit step
// settles at about 0.944.

#include "engine/dsp/HalfbandFilter.h"

#include <cstdint>

/** The interpolator's overall filter gain. */
constexpr float upsampler2xGain = 0.02637384f;

struct Upsampler2x
{
    int32_t channels;       // 1 to 8
    HalfbandFilter* filter; // owned

    /** A new interpolator with its filter reset to upsampler2xGain; null when
        memory runs out. */
    static Upsampler2x* Create(int32_t channels);
    /** Frees the interpolator and its filter; null is ignored. */
    static void Delete(Upsampler2x* up);

    /** Clears the filter memory. */
    static void ClearState(Upsampler2x* up);

    /** Writes 2n samples per output channel. Each output buffer holds 2n
        samples and may be the channel's input buffer (the zeros are inserted
        from the end backwards, then the filter runs in place). */
    static void Process(Upsampler2x* up, const float* const* in, float* const* out, uint64_t n);
};
