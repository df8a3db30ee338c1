// Benchmarks of the generator: single deviates, the array fills that the
// network code uses for whole layers of neurons, and block word draws on each
// path.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "random/noise.h"
#include "random/word_block.h"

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

// Blocks of words on one path; the previous choice of path is put back.
void BM_DrawWords(benchmark::State& state, WordPath path)
{
    const WordPath previous = SelectedWordPath();
    if (!SelectWordPath(path)) {
        state.SkipWithError("path not supported by this CPU");
        return;
    }
    Noise noise(1, 't');
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    std::vector<std::uint32_t> out(n);
    for (auto _ : state) {
        DrawWords(noise, out.data(), n);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
    SelectWordPath(previous);
}
BENCHMARK_CAPTURE(BM_DrawWords, scalar, WordPath::Scalar)->Arg(64)->Arg(1024);
BENCHMARK_CAPTURE(BM_DrawWords, avx2, WordPath::Avx2)->Arg(64)->Arg(1024);
BENCHMARK_CAPTURE(BM_DrawWords, avx512, WordPath::Avx512)->Arg(64)->Arg(1024);

}  // namespace
