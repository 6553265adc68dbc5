// Per-block costs of the small audio-path helpers: one 256-sample sub-block
// of two channels, as the effect runs them.

#include "engine/dsp/ChannelOps.h"
#include "engine/dsp/Downsampler2x.h"
#include "engine/dsp/GainRamp.h"
#include "engine/dsp/PeakMeter.h"
#include "engine/dsp/Upsampler2x.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr uint64_t block = 256;

// Holds one test signal per channel, left at +level and right at -level. The set pointers are
// taken from the vectors' buffers, so the vectors must stay declared before set. A copied Stereo
// would still point at the first object's samples, so the benchmarks use it in place.
struct Stereo
{
    explicit Stereo(uint64_t n, float level = 0.5f) : left(n, level), right(n, -level) {}
    std::vector<float> left, right;
    float* set[2] = { left.data(), right.data() };
};

void GainRampFConstant(benchmark::State& state)
{
    GainRampF ramp;
    GainRampF::Init(&ramp, 2);
    GainRampF::SetGain(&ramp, 0.999f);
    Stereo s(block);
    for (auto _ : state)
    {
        // Input and output are the same buffers, so each pass works on what the previous pass left
        // there.
        GainRampF::Process(&ramp, s.set, s.set, block);
        benchmark::ClobberMemory();
    }
    // Items are sample frames: a pass counts 256 although it handles two channels of 256 samples.
    state.SetItemsProcessed(state.iterations() * (int64_t) block);
}
BENCHMARK(GainRampFConstant);

void GainRampFRamping(benchmark::State& state)
{
    GainRampF ramp;
    GainRampF::Init(&ramp, 2);
    // One ramp length equals one block, set after Init and before the first RampTo.
    ramp.length = block;
    Stereo s(block);
    float target = 0.5f;
    for (auto _ : state)
    {
        GainRampF::RampTo(&ramp, target, true);
        GainRampF::Process(&ramp, s.set, s.set, block);
        // The target alternates 0.5, 1.0, 0.5, so no two passes in a row ask for the same gain.
        target = target == 0.5f ? 1.0f : 0.5f;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (int64_t) block);
}
BENCHMARK(GainRampFRamping);

void PeakMeterProcess(benchmark::State& state)
{
    PeakMeter meter;
    PeakMeter::Init(&meter, 2);
    Stereo s(block);
    for (auto _ : state)
    {
        PeakMeter::Process(&meter, s.set, block);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (int64_t) block);
}
BENCHMARK(PeakMeterProcess);

void FloatToDoubleAndBack(benchmark::State& state)
{
    Stereo s(block);
    std::vector<double> l(block), r(block);
    double* wide[2] = { l.data(), r.data() };
    for (auto _ : state)
    {
        FloatToDouble(wide, s.set, 2, block);
        DoubleToFloat(s.set, wide, 2, block);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (int64_t) block);
}
BENCHMARK(FloatToDoubleAndBack);

void UpThenDown2x(benchmark::State& state)
{
    Upsampler2x* up = Upsampler2x::Create(2);
    Downsampler2x* down = Downsampler2x::Create(2);
    // The doubled signal needs 512 samples per channel for a block of 256. The downsampler writes
    // back into in, which becomes the next pass's input.
    Stereo in(block), doubled(2 * block);
    for (auto _ : state)
    {
        uint64_t count = 0;
        Upsampler2x::Process(up, in.set, doubled.set, block);
        Downsampler2x::Process(down, doubled.set, in.set, 2 * block, &count);
        benchmark::DoNotOptimize(count);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (int64_t) block);
    Upsampler2x::Delete(up);
    Downsampler2x::Delete(down);
}
BENCHMARK(UpThenDown2x);
} // namespace
