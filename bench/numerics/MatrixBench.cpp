// The numeric kernels the circuit solver runs per sample and per Newton
// iteration: LuDecompose + LuBackSubstitute on dense, well-conditioned systems
// of the product's sizes (6: the amplifier, 17: the equaliser), and the tube
// characteristic lookup SplineTable::ValueAndSlope.

#include "engine/numerics/Matrix.h"
#include "engine/tubepre/TubeTables.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
void BM_LuDecomposeAndSubstitute(benchmark::State& state)
{
    const int32_t n = (int32_t) state.range(0);
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    double** source = NewMatrix(n);
    double** a = NewMatrix(n);
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = 0; j < n; ++j)
            source[i][j] = u(rng) + (i == j ? n : 0.0);
    std::vector<double> b((size_t) n), rhs((size_t) n);
    for (double& x : rhs)
        x = u(rng);
    std::vector<int32_t> pivot((size_t) n);
    std::vector<double> scale((size_t) n);
    float parity;
    for (auto _ : state)
    {
        CopyVector(a[0], source[0], n * n);
        CopyVector(b.data(), rhs.data(), n);
        benchmark::DoNotOptimize(LuDecompose(a, n, pivot.data(), &parity, scale.data()));
        LuBackSubstitute(a, n, pivot.data(), b.data());
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    FreeMatrix(source);
    FreeMatrix(a);
}

void BM_LuBackSubstitute(benchmark::State& state)
{
    const int32_t n = (int32_t) state.range(0);
    std::mt19937 rng(2);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    double** a = NewMatrix(n);
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = 0; j < n; ++j)
            a[i][j] = u(rng) + (i == j ? n : 0.0);
    std::vector<int32_t> pivot((size_t) n);
    std::vector<double> scale((size_t) n), b((size_t) n), rhs((size_t) n);
    float parity;
    LuDecompose(a, n, pivot.data(), &parity, scale.data());
    for (double& x : rhs)
        x = u(rng);
    for (auto _ : state)
    {
        CopyVector(b.data(), rhs.data(), n);
        LuBackSubstitute(a, n, pivot.data(), b.data());
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    FreeMatrix(a);
}

// Lookups at voltages around the amplifier's operating point (-1.48 V), some
// outside the grid table's range, as the Newton loop makes them.
void BM_SplineValueAndSlope(benchmark::State& state)
{
    const SplineTable* table = state.range(0) == 0 ? &PlateTable : &GridTable;
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(-3.0, 1.0);
    std::vector<double> x(1024);
    for (double& v : x)
        v = u(rng);
    size_t i = 0;
    for (auto _ : state)
    {
        double slope;
        benchmark::DoNotOptimize(SplineTable::ValueAndSlope(table, x[i], &slope));
        benchmark::DoNotOptimize(slope);
        i = (i + 1) & 1023;
    }
}
} // namespace

BENCHMARK(BM_LuDecomposeAndSubstitute)->Arg(6)->Arg(17);
BENCHMARK(BM_LuBackSubstitute)->Arg(6)->Arg(17);
BENCHMARK(BM_SplineValueAndSlope)->ArgName("grid")->Arg(0)->Arg(1);
