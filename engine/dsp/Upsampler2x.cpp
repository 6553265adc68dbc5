/*
 * Doubles the sample rate by spreading each channel's samples apart with zeros in the output
 * buffers and then low-pass filtering them in place; the filter's memory carries over from one
 * Process call to the next until ClearState.
 */
#include "engine/dsp/Upsampler2x.h"

#include "engine/base/Alloc.h"

Upsampler2x* Upsampler2x::Create(int32_t channels)
{
    Upsampler2x* up = KaCallocArray<Upsampler2x>(1);
    if (up == nullptr)
        return nullptr;
    up->filter = HalfbandFilter::Create(channels);
    if (up->filter == nullptr)
    {
        KaFree(up);
        return nullptr;
    }
    // The filter limits the requested count to 0..8, so its figure is taken here rather than the
    // argument.
    up->channels = up->filter->channels;
    HalfbandFilter::Reset(up->filter, upsampler2xGain);
    return up;
}

void Upsampler2x::Delete(Upsampler2x* up)
{
    if (up == nullptr)
        return;
    HalfbandFilter::Delete(up->filter);
    KaFree(up);
}

void Upsampler2x::ClearState(Upsampler2x* up)
{
    HalfbandFilter::ClearState(up->filter);
}

void Upsampler2x::Process(Upsampler2x* up, const float* const* in, float* const* out, uint64_t n)
{
    const int32_t channels = up->channels < halfbandMaxChannels ? up->channels : halfbandMaxChannels;
    for (int32_t c = 0; c < channels; ++c)
    {
        const float* x = in[c];
        float* y = out[c];
        // Backwards, so that y may be x: sample i moves to 2i only after
        // every sample above it has moved.
        for (uint64_t i = n; i-- > 0;)
        {
            // With n = 3 the samples a b c become a 0 b 0 c 0, c moving to index 4 first.
            const float sample = x[i];
            y[2 * i + 1] = 0.0f;
            y[2 * i] = sample;
        }
    }
    HalfbandFilter::Run(up->filter, out, out, 2 * n);
}
