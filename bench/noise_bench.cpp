// Benchmarks of the generator: single deviates and the array fills that the
// network code uses for whole layers of neurons.
#include <benchmark/benchmark.h>

#include <vector>

#include "random/noise.h"

namespace {

void BM_TRandDbl(benchmark::State& state)
{
    Noise noise(1, 't');
    for (auto _ : state) benchmark::DoNotOptimize(noise.TRandDbl());
}
BENCHMARK(BM_TRandDbl);

void BM_UniformFloatFill(benchmark::State& state)
{
    Noise noise(1, 't');
    const int n = static_cast<int>(state.range(0));
    std::vector<float> out(static_cast<std::size_t>(n));
    for (auto _ : state) {
        noise.Uniform(out.data(), n, 0.0, 1.0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_UniformFloatFill)->Arg(4096);

void BM_BernoulliFill(benchmark::State& state)
{
    Noise noise(1, 't');
    const int n = static_cast<int>(state.range(0));
    std::vector<int> out(static_cast<std::size_t>(n));
    for (auto _ : state) {
        noise.Bernoulli(out.data(), n, 0.1);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_BernoulliFill)->Arg(4096);

}  // namespace
