/*
 * Filters the input chunk by chunk into its own buffers, then picks every second filtered sample
 * for the output. A chunk is filtered for all channels before anything is written, and the output
 * never runs ahead of the input already read, so a channel's output may be its own input buffer.
 */
#include "engine/dsp/Downsampler2x.h"

#include "engine/base/Alloc.h"

Downsampler2x* Downsampler2x::Create(int32_t channels)
{
    Downsampler2x* down = KaCallocArray<Downsampler2x>(1);
    if (down == nullptr)
        return nullptr;
    down->filter = HalfbandFilter::Create(channels);
    if (down->filter == nullptr)
    {
        KaFree(down);
        return nullptr;
    }
    // The filter has clamped the requested count, and the buffers are sized by the clamped one.
    down->channels = down->filter->channels;
    const int32_t buffered = down->channels > 0 ? down->channels : 1;
    down->buffers = KaCallocArray<float>((size_t) buffered * downsampler2xChunk);
    if (down->buffers == nullptr)
    {
        Delete(down);
        return nullptr;
    }
    down->phase = 0;
    HalfbandFilter::Reset(down->filter, downsampler2xGain);
    return down;
}

void Downsampler2x::Delete(Downsampler2x* down)
{
    if (down == nullptr)
        return;
    HalfbandFilter::Delete(down->filter);
    KaFree(down->buffers);
    KaFree(down);
}

void Downsampler2x::ClearState(Downsampler2x* down)
{
    HalfbandFilter::ClearState(down->filter);
    down->phase = 0;
}

void Downsampler2x::Process(Downsampler2x* down, const float* const* in, float* const* out, uint64_t n,
                            uint64_t* outCount)
{
    const int32_t channels = down->channels < halfbandMaxChannels ? down->channels : halfbandMaxChannels;
    const float* chunkIn[halfbandMaxChannels];
    float* chunkOut[halfbandMaxChannels];
    for (int32_t c = 0; c < channels; ++c)
        chunkOut[c] = down->buffers + (size_t) c * downsampler2xChunk;

    uint64_t written = 0;
    for (uint64_t done = 0; done < n;)
    {
        const uint64_t length = n - done < downsampler2xChunk ? n - done : downsampler2xChunk;
        for (int32_t c = 0; c < channels; ++c)
            chunkIn[c] = in[c] + done;
        HalfbandFilter::Run(down->filter, chunkIn, chunkOut, length);

        const uint64_t p = (uint64_t) down->phase;
        // Length 5 at phase 1 gives (5 - 1 - 1) / 2 + 1 = 2, samples 1 and 3; phase 0 gives 3. The
        // guard covers length 1 at phase 1, where the unsigned subtraction would wrap.
        const uint64_t kept = p < length ? (length - p - 1) / 2 + 1 : 0;
        for (int32_t c = 0; c < channels; ++c)
        {
            const float* filtered = chunkOut[c] + p;
            float* y = out[c] + written;
            for (uint64_t j = 0; j < kept; ++j)
                y[j] = filtered[2 * j];
        }
        // After length 5 at phase 1 the next sample to keep is number 5, which is index 0 of the
        // next chunk: (1 + 5) % 2 = 0.
        down->phase = (int32_t) ((p + length) % 2);
        done += length;
        written += kept;
    }
    if (outCount != nullptr)
        *outCount = written;
}
