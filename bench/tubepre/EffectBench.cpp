// The whole effect as the processor drives it (KafxC::Process): stereo,
// 48 kHz, host blocks of 256. Each setting runs a -12 dBFS guitar-range
// signal, except the hard noise input (Gaussian noise at -6 dBFS RMS, Drive 10
// and Treble +12), which drives the amplifier circuit hardest; the automated
// setting moves Drive and Treble with a new value every 64 samples (each host
// block of 256 given as four of 64), as a host plays automation, so that the
// drive ramp and the EQ circuit's cross-fades never rest. Reports ns per
// sample frame, how many times faster than real time stereo runs (the share
// of one core is 100 / that factor), the amplifier circuit's Newton solves per
// sample and the samples that ended at the iteration limit.

#include "engine/tubepre/KaTubePreC.h"
#include "engine/tubepre/TubePreFx.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
constexpr float rate = 48000.0f;
constexpr size_t block = 256;
constexpr size_t frames = 48000; // one second, looped

std::vector<float> Guitar(int channel)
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

// Gaussian noise at rms (Box-Muller over a 32-bit linear congruential
// generator), the same on every platform.
std::vector<float> Noise(int channel, double rms)
{
    std::vector<float> x(frames);
    uint32_t seed = 0x9E3779B9u + 977u * (uint32_t) channel;
    auto uniform = [&] {
        seed = seed * 1664525u + 1013904223u;
        return ((double) (seed >> 8) + 0.5) / 16777216.0;
    };
    for (size_t i = 0; i < frames; i += 2)
    {
        const double r = std::sqrt(-2.0 * std::log(uniform())), a = 2.0 * M_PI * uniform();
        x[i] = (float) (rms * r * std::cos(a));
        if (i + 1 < frames)
            x[i + 1] = (float) (rms * r * std::sin(a));
    }
    return x;
}

struct Setting
{
    float enable, eqEnable, drive, treble;
    bool noise;
    bool automated;
};

constexpr size_t automationStep = 64;

void RunEffect(benchmark::State& state, const Setting& s)
{
    KaTubePreC wrapper;
    wrapper.CreateEffect(new KafxContext(rate, 2, 0, 2));
    wrapper.GetParamInfo(KaTubePreC::paramEnable)->SetValue(s.enable);
    wrapper.GetParamInfo(KaTubePreC::paramEqEnable)->SetValue(s.eqEnable);
    wrapper.GetParamInfo(KaTubePreC::paramDrive)->SetValue(s.drive);
    wrapper.GetParamInfo(KaTubePreC::paramTreble)->SetValue(s.treble);
    const double noiseRms = std::pow(10.0, -6.0 / 20.0);
    const std::vector<float> left = s.noise ? Noise(0, noiseRms) : Guitar(0);
    const std::vector<float> right = s.noise ? Noise(1, noiseRms) : Guitar(1);
    std::vector<float> l(block), r(block);
    size_t pos = 0;
    uint64_t moves = 0;
    auto pass = [&] {
        std::copy(left.begin() + pos, left.begin() + pos + block, l.begin());
        std::copy(right.begin() + pos, right.begin() + pos + block, r.begin());
        const size_t step = s.automated ? automationStep : block;
        for (size_t at = 0; at < block; at += step)
        {
            if (s.automated)
            {
                // Once round a second: Drive 3 to 7, Treble -6 to +6 dB.
                const double phase = 2.0 * M_PI * (double) (moves++ * automationStep) / rate;
                wrapper.GetParamInfo(KaTubePreC::paramDrive)->SetValue((float) (5.0 + 2.0 * std::sin(phase)));
                wrapper.GetParamInfo(KaTubePreC::paramTreble)->SetValue((float) (6.0 * std::cos(phase)));
            }
            const float* in[2] = { l.data() + at, r.data() + at };
            float* out[2] = { l.data() + at, r.data() + at };
            wrapper.Process(in, out, step);
        }
        benchmark::DoNotOptimize(l.data());
        pos = (pos + block) % (frames - block);
    };
    pass(); // settings taken, the effect running
    auto* fx = static_cast<TubePreFx*>(wrapper.effect);
    for (CSim* sim : { fx->ampPair->simA, fx->ampPair->simB })
        sim->solves = sim->fails = sim->totalIterations = sim->maxIterations = 0;
    for (auto _ : state)
        pass();
    state.SetItemsProcessed(state.iterations() * block);
    const double framesDone = (double) state.iterations() * block;
    state.counters["time_per_frame"] =
        benchmark::Counter(framesDone, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_factor"] = benchmark::Counter(framesDone / rate, benchmark::Counter::kIsRate);
    // Solves per sample of the samples that converged, and the samples that
    // did not.
    const CSim* amp = fx->ampPair->active;
    const int32_t converged = amp->solves - amp->fails;
    state.counters["iterations"] = converged > 0 ? (double) amp->totalIterations / converged : 0.0;
    state.counters["fails"] = amp->fails;
}

void BM_EffectDefault(benchmark::State& s) { RunEffect(s, { 1.0f, 1.0f, 5.0f, 0.0f, false, false }); }
void BM_EffectEqOff(benchmark::State& s) { RunEffect(s, { 1.0f, 0.0f, 5.0f, 0.0f, false, false }); }
void BM_EffectOff(benchmark::State& s) { RunEffect(s, { 0.0f, 1.0f, 5.0f, 0.0f, false, false }); }
void BM_EffectDrive10Treble12(benchmark::State& s) { RunEffect(s, { 1.0f, 1.0f, 10.0f, 12.0f, false, false }); }
void BM_EffectHardNoise(benchmark::State& s) { RunEffect(s, { 1.0f, 1.0f, 10.0f, 12.0f, true, false }); }
void BM_EffectDriveAndTrebleAutomated(benchmark::State& s) { RunEffect(s, { 1.0f, 1.0f, 5.0f, 6.0f, false, true }); }
} // namespace

BENCHMARK(BM_EffectDefault);
BENCHMARK(BM_EffectEqOff);
BENCHMARK(BM_EffectOff);
BENCHMARK(BM_EffectDrive10Treble12);
BENCHMARK(BM_EffectHardNoise);
BENCHMARK(BM_EffectDriveAndTrebleAutomated);
