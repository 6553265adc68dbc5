/*
 * Runs simple sample loops over channel sets, one channel after another. Adding and converting go
 * through templates whose __restrict pointers promise the compiler that source and destination do
 * not overlap. AddChannels keeps that promise for a channel added to itself by sending it to a
 * loop with a single pointer.
 */
#include "engine/dsp/ChannelOps.h"

#include <cstring>

namespace
{
template <typename T>
void AddInPlace(T* __restrict samples, uint64_t n)
{
    for (uint64_t i = 0; i < n; ++i)
        samples[i] += samples[i];
}

template <typename T>
void AddInto(T* __restrict dst, const T* __restrict src, uint64_t n)
{
    for (uint64_t i = 0; i < n; ++i)
        dst[i] += src[i];
}

template <typename T>
void AddChannels(T* const* dst, const T* const* src, int32_t channels, uint64_t n)
{
    for (int32_t c = 0; c < channels; ++c)
    {
        // Passing one buffer as both pointers of AddInto would break its __restrict promise, so
        // this case doubles the samples in place: 0.25 becomes 0.5. The test is made per channel,
        // so one call may mix both kinds.
        if (dst[c] == src[c])
            AddInPlace(dst[c], n);
        else
            AddInto(dst[c], src[c], n);
    }
}

template <typename To, typename From>
void Convert(To* __restrict dst, const From* __restrict src, uint64_t n)
{
    for (uint64_t i = 0; i < n; ++i)
        dst[i] = static_cast<To>(src[i]);
}
} // namespace

void CopyChannelsF(float* const* dst, const float* const* src, int32_t channels, uint64_t n)
{
    for (int32_t c = 0; c < channels; ++c)
    {
        if (dst[c] == src[c] || n == 0)
            continue;
        // memmove copies in the direction that keeps overlapping buffers
        // intact: forwards when the destination starts below the source,
        // backwards otherwise.
        memmove(dst[c], src[c], (size_t) n * sizeof(float));
    }
}

void AddChannelsF(float* const* dst, const float* const* src, int32_t channels, uint64_t n)
{
    AddChannels(dst, src, channels, n);
}

void AddChannelsD(double* const* dst, const double* const* src, int32_t channels, uint64_t n)
{
    AddChannels(dst, src, channels, n);
}

void FloatToDouble(double* const* dst, const float* const* src, int32_t channels, uint64_t n)
{
    for (int32_t c = 0; c < channels; ++c)
        Convert(dst[c], src[c], n);
}

void DoubleToFloat(float* const* dst, const double* const* src, int32_t channels, uint64_t n)
{
    for (int32_t c = 0; c < channels; ++c)
        Convert(dst[c], src[c], n);
}
