// Benchmarks of @Sim on two firing sequences of 4096 neurons with 5 % of them
// active in each step: the similarity matrix counted from the active neurons,
// the dense row-by-row computation that matrices use, and the whole command
// (matrix, winners, stored buffers) as a script runs it.
#include <benchmark/benchmark.h>

#include <ostream>
#include <random>
#include <streambuf>
#include <string>
#include <vector>

#include "app/variables.h"
#include "core/output.h"
#include "data/similarity.h"
#include "store/system_var.h"

namespace {

constexpr unsigned Neurons = 4096;
constexpr double Active = 0.05;

UISeq firing(std::size_t steps, unsigned seed)
{
    std::mt19937 engine(seed);
    std::bernoulli_distribution on(Active);
    UISeq sequence(steps);
    for (auto& pattern : sequence)
        for (unsigned n = 0; n < Neurons; ++n)
            if (on(engine)) pattern.push_back(n);
    return sequence;
}

// Discards everything written to it.
class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

void BM_SimSequences(benchmark::State& state)
{
    const auto steps = static_cast<std::size_t>(state.range(0));
    const UISeq x = firing(steps, 1), y = firing(steps, 2);
    for (auto _ : state) benchmark::DoNotOptimize(SimMatrixOfSequences(x, y, 1, Neurons, SimMethod::Cos));
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(steps * steps));
}
BENCHMARK(BM_SimSequences)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

// The dense path, as matrices and analyses take it; at 5000 steps it runs
// for more than a minute, so only the smaller case is here.
void BM_SimDenseRows(benchmark::State& state)
{
    const auto steps = static_cast<std::size_t>(state.range(0));
    const Matrix x = UISeqToMatrix(firing(steps, 1)), y = UISeqToMatrix(firing(steps, 2));
    for (auto _ : state) benchmark::DoNotOptimize(SimMatrix(x, y, 1, Neurons, SimMethod::Cos));
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(steps * steps));
}
BENCHMARK(BM_SimDenseRows)->Arg(1000)->Unit(benchmark::kMillisecond);

// @Sim( -x BenchX -y BenchY -nosum ): the matrix, three winners per x step
// and both buffers stored, the report line written to a null stream.
void BM_SimCommand(benchmark::State& state)
{
    const auto steps = static_cast<std::size_t>(state.range(0));
    RegisterScriptVariables();
    SystemVar::insertSequence("BenchX", firing(steps, 1));
    SystemVar::insertSequence("BenchY", firing(steps, 2));
    NullBuffer discard;
    std::ostream null(&discard);
    Output::StdOut = &null;
    for (auto _ : state) {
        ArgTokenList args;
        for (const char* word : {"-x", "BenchX", "-y", "BenchY", "-nosum"}) args.emplace_back(word, false);
        Sim(args);
    }
    Output::UseStandardStreams();
    SystemVar::deleteData("SimBuffer");
    SystemVar::deleteData("WinBuffer");
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(steps * steps));
}
BENCHMARK(BM_SimCommand)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
