// The whole effect as the processor drives it (KafxC::Process): stereo,
// 48 kHz, host blocks of 256, a -12 dBFS guitar-range signal. Reports ns per
// sample frame and the share of one core that real-time stereo takes.

#include "engine/tubepre/KaTubePreC.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr float rate = 48000.0f;
constexpr size_t block = 256;
constexpr size_t frames = 48000; // one second, looped

std::vector<float> Signal(int channel)
{
    std::vector<float> x(frames);
    const double peak = std::pow(10.0, -12.0 / 20.0);
    for (size_t i = 0; i < frames; ++i)
    {
        const double t = (double) i / rate;
        const double since = (double) (i % 12000) / rate;
        const double v = (std::sin(2 * M_PI * 110.0 * t + channel) + 0.5 * std::sin(2 * M_PI * 220.0 * t)
                          + 0.3 * std::sin(2 * M_PI * 329.63 * t) + 0.2 * std::sin(2 * M_PI * 659.26 * t))
                         * std::exp(-2.0 * since) / 2.0;
        x[i] = (float) (peak * v);
    }
    return x;
}

void RunEffect(benchmark::State& state, float enable, float eqEnable)
{
    KaTubePreC wrapper;
    wrapper.CreateEffect(new KafxContext(rate, 2, 0, 2));
    wrapper.GetParamInfo(KaTubePreC::paramEnable)->SetValue(enable);
    wrapper.GetParamInfo(KaTubePreC::paramEqEnable)->SetValue(eqEnable);
    const std::vector<float> left = Signal(0), right = Signal(1);
    std::vector<float> l(block), r(block);
    size_t pos = 0;
    for (auto _ : state)
    {
        std::copy(left.begin() + pos, left.begin() + pos + block, l.begin());
        std::copy(right.begin() + pos, right.begin() + pos + block, r.begin());
        const float* in[2] = { l.data(), r.data() };
        float* out[2] = { l.data(), r.data() };
        wrapper.Process(in, out, block);
        benchmark::DoNotOptimize(l.data());
        pos = (pos + block) % (frames - block);
    }
    state.SetItemsProcessed(state.iterations() * block);
    // Time per stereo frame (shown in ns) and how many times faster than
    // real time the effect runs; its share of one core is 100 / that factor.
    const double framesDone = (double) state.iterations() * block;
    state.counters["time_per_frame"] =
        benchmark::Counter(framesDone, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_factor"] = benchmark::Counter(framesDone / rate, benchmark::Counter::kIsRate);
}

void BM_EffectDefault(benchmark::State& s) { RunEffect(s, 1.0f, 1.0f); }
void BM_EffectEqOff(benchmark::State& s) { RunEffect(s, 1.0f, 0.0f); }
void BM_EffectOff(benchmark::State& s) { RunEffect(s, 0.0f, 1.0f); }
} // namespace

BENCHMARK(BM_EffectDefault);
BENCHMARK(BM_EffectEqOff);
BENCHMARK(BM_EffectOff);
