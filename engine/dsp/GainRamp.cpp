#include "engine/dsp/GainRamp.h"

#include "engine/base/Alloc.h"

#include <cmath>

namespace
{
// Caps the count only from above; with zero or a negative count the channel loops do not run.
int32_t ChannelsOf(int32_t channels)
{
    return channels < gainRampMaxChannels ? channels : gainRampMaxChannels;
}

// The constant-gain kernels: one pass over contiguous samples each. The
// in-place case gets its own loop so that the out-of-place one can promise
// the compiler that its buffers do not overlap, and both vectorise.
template <typename T>
void ScaleInPlace(T* __restrict samples, T gain, uint64_t n)
{
    for (uint64_t i = 0; i < n; ++i)
        samples[i] *= gain;
}

template <typename T>
void ScaleInto(const T* __restrict in, T* __restrict out, T gain, uint64_t n)
{
    for (uint64_t i = 0; i < n; ++i)
        out[i] = gain * in[i];
}

template <typename T>
void Scale(const T* in, T* out, T gain, uint64_t n)
{
    if (in == out)
        ScaleInPlace(out, gain, n);
    else
        ScaleInto(in, out, gain, n);
}

template <typename Ramp, typename T>
void ApplyConstantTo(const Ramp* ramp, const T* const* in, T* const* out, uint64_t n)
{
    const int32_t channels = ChannelsOf(ramp->channels);
    for (int32_t c = 0; c < channels; ++c)
        Scale(in[c], out[c], ramp->gain, n);
}

template <typename Ramp, typename T>
void RampGains(Ramp* ramp, T* gains, uint64_t n)
{
    uint64_t m = 0;
    if (ramp->remaining > 0)
    {
        // The gain the ramp stands at, then one step added (or, in dB,
        // multiplied) per sample, in T.
        m = ramp->remaining < n ? ramp->remaining : n;
        const T step = ramp->step;
        const bool inDb = ramp->inDb != 0;
        T g = ramp->gain;
        for (uint64_t i = 0; i < m; ++i)
        {
            gains[i] = g;
            g = inDb ? g * step : g + step;
        }
        ramp->remaining -= m;
        // The accumulated gain drifts from the target by rounding; the end
        // of the ramp lands on the target itself.
        ramp->gain = ramp->remaining == 0 ? ramp->target : g;
    }
    for (uint64_t i = m; i < n; ++i)
        gains[i] = ramp->gain;
}

template <typename Ramp, typename T>
void ProcessRamp(Ramp* ramp, const T* const* in, T* const* out, uint64_t n)
{
    // Every channel follows the same gains: they are worked out once per
    // piece and applied to each channel; once the ramp has ended, one flat
    // multiply.
    constexpr uint64_t piece = 64;
    const int32_t channels = ChannelsOf(ramp->channels);
    T gains[piece];
    uint64_t done = 0;
    while (done < n && ramp->remaining > 0)
    {
        const uint64_t m = n - done < piece ? n - done : piece;
        RampGains(ramp, gains, m);
        for (int32_t c = 0; c < channels; ++c)
        {
            const T* x = in[c] + done;
            T* y = out[c] + done;
            for (uint64_t i = 0; i < m; ++i)
                y[i] = gains[i] * x[i];
        }
        done += m;
    }
    if (done < n)
        for (int32_t c = 0; c < channels; ++c)
            Scale(in[c] + done, out[c] + done, ramp->gain, n - done);
}

/** q ^ (1 / n) for q > 0. A power of two takes square roots, which round
    exactly alike on every platform (pow need not), so the product's ramps
    sound the same wherever it runs. */
double RootOf(double q, uint64_t n)
{
    if ((n & (n - 1)) != 0)
        return pow(q, 1.0 / (double) n);
    for (; n > 1; n >>= 1)
        q = sqrt(q);
    return q;
}

template <typename Ramp, typename T>
void RampGainTo(Ramp* ramp, T target, bool animate)
{
    if (!animate)
    {
        ramp->remaining = 0;
        ramp->gain = target;
        return;
    }
    if (ramp->length == 0 || target == ramp->gain)
    {
        ramp->gain = target;
        return;
    }
    ramp->remaining = ramp->length;
    ramp->target = target;
    ramp->step = (target - ramp->gain) / (T) ramp->length;
    ramp->inDb = 0;
}
} // namespace

//==============================================================================
void GainRampF::Init(GainRampF* ramp, int32_t channels)
{
    ramp->channels = channels;
    ramp->gain = 1.0f;
    ramp->step = 0.0f;
    ramp->target = 0.0f;
    ramp->length = 128;
    ramp->remaining = 0;
    ramp->inDb = 0;
}

void GainRampF::ApplyConstant(const GainRampF* ramp, const float* const* in, float* const* out, uint64_t n)
{
    ApplyConstantTo(ramp, in, out, n);
}

void GainRampF::Process(GainRampF* ramp, const float* const* in, float* const* out, uint64_t n)
{
    ProcessRamp(ramp, in, out, n);
}

void GainRampF::SetGain(GainRampF* ramp, float g)
{
    ramp->gain = g;
    ramp->remaining = 0;
}

void GainRampF::RampTo(GainRampF* ramp, float target, bool animate)
{
    RampGainTo(ramp, target, animate);
}

void GainRampF::RampToInDb(GainRampF* ramp, float target, bool animate)
{
    if (!animate || ramp->length == 0 || target == ramp->gain || !(ramp->gain > 0.0f && target > 0.0f))
    {
        RampGainTo(ramp, target, animate);
        return;
    }
    ramp->remaining = ramp->length;
    ramp->target = target;
    // The ratio of one sample, rounded once to float; the accumulated gain
    // still lands on the target itself at the end.
    ramp->step = (float) RootOf((double) target / (double) ramp->gain, ramp->length);
    ramp->inDb = 1;
}

//==============================================================================
void GainRampD::ApplyConstant(const GainRampD* ramp, const double* const* in, double* const* out, uint64_t n)
{
    ApplyConstantTo(ramp, in, out, n);
}

void GainRampD::Process(GainRampD* ramp, const double* const* in, double* const* out, uint64_t n)
{
    ProcessRamp(ramp, in, out, n);
}

void GainRampD::Gains(GainRampD* ramp, double* gains, uint64_t n)
{
    RampGains(ramp, gains, n);
}

void GainRampD::SetGain(GainRampD* ramp, double g)
{
    ramp->gain = g;
    ramp->remaining = 0;
}

void GainRampD::RampTo(GainRampD* ramp, double target, bool animate)
{
    RampGainTo(ramp, target, animate);
}

//==============================================================================
GainRampF* NewGainRampF(int32_t channels)
{
    GainRampF* ramp = static_cast<GainRampF*>(KaMalloc(sizeof(GainRampF)));
    if (ramp != nullptr)
        GainRampF::Init(ramp, channels);
    return ramp;
}

GainRampD* NewGainRampD(int32_t channels)
{
    GainRampD* ramp = static_cast<GainRampD*>(KaMalloc(sizeof(GainRampD)));
    if (ramp == nullptr)
        return nullptr;
    ramp->channels = channels;
    ramp->gain = 1.0;
    ramp->step = 0.0;
    ramp->target = 0.0;
    ramp->length = 0;
    ramp->remaining = 0;
    ramp->inDb = 0;
    return ramp;
}
