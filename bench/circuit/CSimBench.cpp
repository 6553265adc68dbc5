// Per-sample cost of the two preamp circuits: CSim::ProcessLinear on the EQ
// (17 unknowns, one substitution per sample) and CSim::ProcessNewton on the
// amplifier (6 unknowns, a Newton loop per sample), both at 48 kHz on blocks
// of 256 samples, one channel; and the cost of one preparation of the EQ
// after a pot moved. The amplifier is driven by a -12 dBFS 220 Hz sine scaled
// by the default drive gain 0.1, as the effect feeds it after the EQ at
// default settings; "iterations" is the average number of Newton solves per
// sample.

#include "engine/circuit/CSim.h"
#include "engine/tubepre/Netlists.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr float sampleRate = 48000.0f;
constexpr int32_t block = 256;

CSim* MakeSim(const NetlistEntry* netlist, int32_t count, int32_t outputNode, int32_t channels)
{
    CSim* sim = CSim::Create(channels, sampleRate);
    ElementList* list = ElementList::New();
    ElementList::FromNetlist(list, netlist, count);
    CSim::Init(sim, list, outputNode);
    return sim;
}

// One period-aligned stretch of the drive signal: -12 dBFS, 220 Hz, x 0.1.
std::vector<double> DriveSignal(int32_t length)
{
    std::vector<double> x((size_t) length);
    const double amplitude = std::pow(10.0, -12.0 / 20.0) * 0.1;
    for (int32_t i = 0; i < length; ++i)
        x[i] = amplitude * std::sin(2.0 * M_PI * 220.0 * i / sampleRate);
    return x;
}

void Run(benchmark::State& state, CSim* sim, bool newton)
{
    const std::vector<double> signal = DriveSignal(48000 + block + 8);
    std::vector<double> out[2] = { std::vector<double>((size_t) block), std::vector<double>((size_t) block) };
    size_t position = 0;
    sim->solves = sim->totalIterations = sim->fails = sim->maxIterations = 0;
    for (auto _ : state)
    {
        // The second channel a few samples off the first, as a stereo signal.
        const double* in[2] = { signal.data() + position, signal.data() + position + 7 };
        double* o[2] = { out[0].data(), out[1].data() };
        if (newton)
            CSim::ProcessNewton(sim, in, o, block);
        else
            CSim::ProcessLinear(sim, in, o, block);
        benchmark::DoNotOptimize(out[0].data());
        benchmark::DoNotOptimize(out[1].data());
        position += block;
        if (position + block > 48000)
            position = 0;
    }
    const double samples = (double) state.iterations() * block * sim->channels;
    state.SetItemsProcessed((int64_t) samples);
    state.counters["ns_per_sample"] =
        benchmark::Counter(samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    if (newton)
        state.counters["iterations"] = sim->solves > 0 ? (double) sim->totalIterations / sim->solves : 0.0;
    state.counters["fails"] = sim->fails;
}

void BM_EqProcessLinear(benchmark::State& state)
{
    CSim* sim = MakeSim(EqNetlist, EqNetlistCount, EqOutputNode, (int32_t) state.range(1));
    sim->useFast = (int32_t) state.range(0);
    Run(state, sim, false);
    CSim::Delete(sim);
}

void BM_AmpProcessNewton(benchmark::State& state)
{
    CSim* sim = MakeSim(AmpNetlist, AmpNetlistCount, AmpOutputNode, (int32_t) state.range(1));
    sim->useFast = (int32_t) state.range(0);
    Run(state, sim, true);
    CSim::Delete(sim);
}
// A preparation of the stereo EQ as a turning Treble pot asks for it: a
// new pot position (a sweep over the taper's range), then CSim::Prepare;
// by the value-only route (valueOnly 1, the product's path) or the full one.
void BM_EqPrepare(benchmark::State& state)
{
    CSim* sim = MakeSim(EqNetlist, EqNetlistCount, EqOutputNode, 2);
    sim->refreshValues = (int32_t) state.range(0);
    CSimElement* a = ElementList::FindByName(sim->elements, "P7a");
    CSimElement* b = ElementList::FindByName(sim->elements, "P7b");
    int64_t step = 0;
    for (auto _ : state)
    {
        const double x = 0.5 + 0.45 * std::sin(0.01 * (double) step++);
        a->value = 500000.0 * x;
        b->value = 500000.0 - a->value;
        benchmark::DoNotOptimize(CSim::Prepare(sim));
    }
    CSim::Delete(sim);
}
} // namespace

// Arguments: fast (1: the flat per-sample programs, the product's path; 0:
// the element-by-element path they replace) and channels (1: mono, 2: stereo,
// the two channels then share the kernel). ns_per_sample is per channel.
BENCHMARK(BM_EqProcessLinear)->ArgNames({ "fast", "channels" })->Args({ 1, 1 })->Args({ 1, 2 })->Args({ 0, 1 });
BENCHMARK(BM_AmpProcessNewton)->ArgNames({ "fast", "channels" })->Args({ 1, 1 })->Args({ 1, 2 })->Args({ 0, 1 });
BENCHMARK(BM_EqPrepare)->ArgNames({ "valueOnly" })->Arg(1)->Arg(0);
