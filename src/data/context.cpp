// @Context: the distribution of context lengths over a window of a firing
// sequence, its averages, variances and fractions as script variables, and
// the per-neuron statistic behind it.
#include "data/context.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iomanip>
#include <ostream>
#include <string>
#include <vector>

#include "core/output.h"
#include "args/command_line.h"
#include "data/data_kinds.h"
#include "core/error_report.h"
#include "store/system_var.h"
#include "core/tolerance.h"

namespace {

// Walks T steps from start, wrapping round at T. Silent steps before the
// first firing count for nothing; afterwards each one spends one step of the
// budget, and a firing after a gap either bridges it (budget not overdrawn)
// or begins a second episode. Returns that step, or -1 when there is none.
long long walkEpisode(std::span<const unsigned char> series, long long T, long long start, int tol,
                      int& len)
{
    // started turns true at the first firing and stays so; gap is true while silence since the
    // last counted firing is still unresolved.
    bool started = false;
    bool gap = false;
    // Silent steps left for the current gap. It is refilled whenever a gap is bridged, so the
    // tolerance applies to each gap separately and not to their sum.
    long long budget = tol;
    for (long long i = 0; i < T; ++i) {
        // start must lie in 0..T-1. The modulo makes the T iterations visit each step exactly
        // once, whichever step comes first.
        const long long t = (start + i) % T;
        if (series[static_cast<std::size_t>(t)] == 0) {
            if (started) {
                // The budget may go below zero without ending the episode, because silence alone
                // decides nothing; only a later firing shows whether there is a second one. With
                // tol 1 and the series 1 0 1 0 0 1, the first gap is bridged and len is 2, the
                // second leaves the budget at -1, and the firing at step 5 is returned.
                --budget;
                gap = true;
            }
        } else if (!started) {
            // len is first written here, so for a silent series it keeps what the caller put in;
            // getContextStats therefore sets it to 0 before each walk.
            len = 1;
            started = true;
        } else if (!gap) {
            ++len;
        } else if (budget >= 0) {
            ++len;
            budget = tol;
            gap = false;
        } else {
            // This firing belongs to the next episode and is not counted in len.
            return t;
        }
    }
    return -1;
}

}  // namespace

// Walks once in straight order and, for a loop, once more from the start of the second episode.
// With T 6, tol 0 and the series 1 1 0 0 1 1, the first walk gives len 2 and returns step 4. The
// looped walk from there counts steps 4, 5, 0 and 1, so len becomes 4 and split false.
void getContextStats(std::span<const unsigned char> series, int T, int tol, int loop, bool& split, int& len)
{
    len = 0;
    split = false;
    if (T <= 0) return;
    const long long second = walkEpisode(series, T, 0, tol, len);
    // With a single episode the first walk already has the answer, looped or not.
    if (second < 0) return;
    split = true;
    if (!loop) return;
    // Circular: the episode that begins at the split may run on over the end
    // into the start; only a further episode makes the neuron refired.
    len = 0;
    split = false;
    if (walkEpisode(series, T, second, tol, len) >= 0) split = true;
}

namespace {

const std::string FunctionName = "Context";
// The value of -file that writes no file.
const std::string NoFile = "{no file}";

constexpr char ContextHelp[] =
    "@Context( ... ) calculates the context lengths of the neurons\n"
    "in a sequence. The output can go to a file and also to the screen.\n"
    "Several variables get calculated in context:\n"
    "AveConLen gives the average context length (excluding\n"
    "unused neurons) of the last call to @Context(...).\n"
    "AveConLen0 gives the average context length (including\n"
    "unused neurons as context zero) of the last call to @Context(...).\n"
    "FracRefired gives the fraction of neurons that did not satisfy\n"
    "the definition of context in the last call to @Context(...).\n"
    "FracUnused gives the fraction of neurons that did not fire\n"
    "in the last call to @Context(...).\n"
    "NumRefired gives the number of neurons that did not satisfy\n"
    "the definition of context in the last call to @Context(...).\n"
    "NumUnused gives the number of neurons that did not fire\n"
    "in the last call to @Context(...).\n"
    "VarConLen gives the variance in context length (excluding\n"
    "unused neurons) of the last call to @Context(...).\n"
    "VarConLen0 gives the variance in context length (including\n"
    "unused neurons as context zero) of the last call to @Context(...).\n"
    "ContextBuffer is a two vector matrix that contains the context\n"
    "distribution of the last call to @Context(...). The first vector contains\n"
    "the numbers in the distribution and the second vector contains the\n"
    "ratio of the numbers to the number of neurons.\n"
    "The -loop flag will cause the context algorithm to assume a looped\n"
    "sequence.  This means that the end of the sequence is assumed to hook\n"
    "to the beginning.\n\n";

// One call's flags. The window's four ends stay flag objects: they are
// resolved against the sequence's rows, which only the checks fetch.
struct ContextFlags {
    const TArg<int>& nStart;
    const TArg<int>& nEnd;
    const TArg<int>& tStart;
    const TArg<int>& tEnd;
    int tol;
    std::string fileName;
    std::string name;
    bool summary;
    bool loop;
    const CommandLine& comL;
};

ContextFlags parseFlags(ArgTokenList& args)
{
    static TArg<int> Nstart("-Nstart", "start neuron", 1);
    static TArg<int> Nend("-Nend", "end neuron { -1 gives last neuron}", -1);
    static TArg<int> Tstart("-Tstart", "start time", 1);
    static TArg<int> Tend("-Tend", "end time {-1 gives end time}", -1);
    static TArg<int> Tol("-tol", "tolerance", 0);
    static TArg<std::string> File("-file", "output filename", NoFile);
    static TArg<std::string> Name("-name", "firing sequence name", "TrainingBuffer");
    static FlagArg Summary("-sum", "-nosum", "show a summary", true);
    static FlagArg Loop("-loop", "-noloop", "calculate for a looped sequence", false);
    static const CommandLine ComL = [] {
        CommandLine c(FunctionName);
        c.description = ContextHelp;
        c.IntSet(5, &Nstart, &Nend, &Tstart, &Tend, &Tol);
        c.StrSet(2, &File, &Name);
        c.FlagSet(2, &Summary, &Loop);
        return c;
    }();
    ComL.Process(args);
    return {
        .nStart = Nstart,
        .nEnd = Nend,
        .tStart = Tstart,
        .tEnd = Tend,
        .tol = Tol.value,
        .fileName = File.value,
        .name = Name.value,
        .summary = Summary.value,
        .loop = Loop.value,
        .comL = ComL,
    };
}

// The window, 1-based and inclusive, and one firing series per neuron of it,
// each of the window's steps.
struct Window {
    int tFirst = 0, tLast = 0, nFirst = 0, nLast = 0;
    std::size_t steps = 0;
    PtnSeq series;
};

// Fetches the sequence, resolves the window and checks it and the tolerance
// (in that order, each refusal fatal), then builds the neuron series.
Window checkedWindow(const ContextFlags& flags)
{
    const PtnSeq rows = UISeqToPtnSeq(SystemVar::getSequence(flags.name, FunctionName, flags.comL), 0);
    Window w;
    setMatrixRange(w.tFirst, w.tLast, w.nFirst, w.nLast, flags.tStart, flags.tEnd, flags.nStart, flags.nEnd, rows,
                   flags.comL, FunctionName);
    if (flags.tol < 0)
        ErrorExit("Error in " + FunctionName + ": Tolerance of " + std::to_string(flags.tol) + " is invalid.",
                  flags.comL);

    // Cell (t, n) is on when neuron n fires at step t (a neuron past the end
    // of a pattern is silent); the transpose gives one series per neuron.
    const std::size_t T = static_cast<std::size_t>(w.tLast - w.tFirst + 1);
    const std::size_t N = static_cast<std::size_t>(static_cast<long long>(w.nLast) - w.nFirst + 1);
    PtnSeq window(T, std::vector<unsigned char>(N, 0));
    for (std::size_t t = 0; t < T; ++t) {
        const auto& row = rows[static_cast<std::size_t>(w.tFirst - 1) + t];
        for (std::size_t n = 0; n < N; ++n) {
            const std::size_t index = static_cast<std::size_t>(w.nFirst - 1) + n;
            if (index < row.size() && row[index] != 0) window[t][n] = 1;
        }
    }
    w.steps = T;
    w.series = transposeMatrix(window);
    return w;
}

// The distribution of the context lengths of a window's neurons and the
// statistics drawn from it.
struct ContextDistribution {
    std::size_t neurons = 0;
    std::vector<float> dist;  // dist[k]: neurons, not refired, of length k (0..M)
    std::vector<float> prop;  // dist[k] over the neuron count
    long long unused = 0, refired = 0;
    double ave = 0.0, ave0 = 0.0, var = 0.0, var0 = 0.0;
    float fracUnused = 0.0f, fracRefired = 0.0f;
};

ContextDistribution contextDistribution(const PtnSeq& series, std::size_t T, int tol, bool loop)
{
    ContextDistribution d;
    const std::size_t N = series.size();
    d.neurons = N;

    // M, the most firings of any neuron, bounds every context length.
    std::size_t M = 0;
    for (const auto& s : series)
        M = std::max(M, static_cast<std::size_t>(std::count_if(s.begin(), s.end(),
                                                               [](unsigned char b) { return b != 0; })));

    std::vector<long long> dist(M + 1, 0);
    long long lengthSum = 0;
    for (const auto& s : series) {
        bool split = false;
        int len = 0;
        getContextStats(s, static_cast<int>(T), tol, loop, split, len);
        if (split) {
            ++d.refired;
            continue;
        }
        ++dist[static_cast<std::size_t>(len)];
        if (len == 0)
            ++d.unused;
        else
            lengthSum += len;
    }

    // With no neuron in the range every fraction is 0 rather than 0/0.
    const float neurons = static_cast<float>(N);
    d.dist.resize(M + 1);
    d.prop.resize(M + 1);
    for (std::size_t k = 0; k <= M; ++k) {
        d.dist[k] = static_cast<float>(dist[k]);
        d.prop[k] = N ? d.dist[k] / neurons : 0.0f;
    }

    if (lengthSum != 0) {
        const long long Q = static_cast<long long>(N) - d.unused - d.refired;
        const long long P = static_cast<long long>(N) - d.refired;
        d.ave = static_cast<double>(lengthSum) / static_cast<double>(Q);
        d.ave0 = static_cast<double>(lengthSum) / static_cast<double>(P);
        if (Q > 0) {
            double sum = 0.0;
            for (std::size_t k = 1; k <= M; ++k) {
                const double diff = d.ave - static_cast<double>(k);
                sum += static_cast<double>(dist[k]) * (diff * diff);
            }
            d.var = sum / static_cast<double>(Q);
        }
        if (P > 0) {
            double sum = static_cast<double>(d.unused) * (d.ave0 * d.ave0);
            for (std::size_t k = 1; k <= M; ++k) {
                const double diff = d.ave0 - static_cast<double>(k);
                sum += static_cast<double>(dist[k]) * (diff * diff);
            }
            d.var0 = sum / static_cast<double>(P);
        }
    }
    d.fracUnused = N ? static_cast<float>(d.unused) / neurons : 0.0f;
    d.fracRefired = N ? static_cast<float>(d.refired) / neurons : 0.0f;
    return d;
}

void storeVariables(const ContextDistribution& d)
{
    SystemVar::SetFloatVar("AveConLen", static_cast<float>(d.ave));
    SystemVar::SetFloatVar("AveConLen0", static_cast<float>(d.ave0));
    SystemVar::SetFloatVar("VarConLen", static_cast<float>(d.var));
    SystemVar::SetFloatVar("VarConLen0", static_cast<float>(d.var0));
    SystemVar::SetFloatVar("FracUnused", d.fracUnused);
    SystemVar::SetFloatVar("FracRefired", d.fracRefired);
    SystemVar::SetIntVar("NumUnused", static_cast<int>(d.unused));
    SystemVar::SetIntVar("NumRefired", static_cast<int>(d.refired));
}

// The heading line and, with -sum, the table of the lengths that occur and
// the averages and variances. The fixed notation with 6 decimals of the
// last two lines stays set on the stream.
void report(std::ostream& out, const ContextFlags& flags, const Window& w, const ContextDistribution& d)
{
    if (flags.loop) out << "Loop ";
    out << "Context of sequence " << flags.name << " using neurons " << w.nFirst << "..." << w.nLast << " and patterns "
        << w.tFirst << "..." << w.tLast << " with tolerance " << flags.tol << "\n";
    if (!flags.summary) return;

    const std::ios::fmtflags adjust = out.flags() & std::ios::adjustfield;
    out.setf(std::ios::right, std::ios::adjustfield);
    out << "  size   Neurons  Proportion\n";
    for (std::size_t k = 0; k < d.dist.size(); ++k) {
        if (!(std::abs(static_cast<double>(d.dist[k])) > FloatTolerance)) continue;
        out.unsetf(std::ios::floatfield | std::ios::showpoint);
        out << std::setw(6) << k << std::setw(10) << d.dist[k];
        out.setf(std::ios::fixed, std::ios::floatfield);
        out.precision(6);
        out << std::setw(12) << d.prop[k] << "\n";
        out.unsetf(std::ios::floatfield);
    }
    out.setf(std::ios::fixed, std::ios::floatfield);
    out.precision(6);
    out << std::setw(6) << "multi" << std::setw(10) << d.refired << std::setw(12) << d.fracRefired << "\n\n";
    out.setf(adjust, std::ios::adjustfield);
    out.setf(std::ios::showpoint);
    out << "Average Context(w/ zeros, w/o zeros): " << static_cast<float>(d.ave0) << " " << static_cast<float>(d.ave)
        << "\n\n";
    out << "Variance Context(w/ zeros, w/o zeros): " << static_cast<float>(d.var0) << " " << static_cast<float>(d.var)
        << "\n"
        << std::endl;
}

// Every length 0..M, its count and proportion, one line each.
void writeFile(std::ostream& out, const std::string& fileName, const ContextDistribution& d, const CommandLine& comL)
{
    std::ofstream file(fileName, std::ios::out | std::ios::trunc);
    if (!file) ErrorExit("Error in " + FunctionName + ": Unable to open " + fileName, comL);
    for (std::size_t k = 0; k < d.dist.size(); ++k) file << d.dist[k] << "\t" << d.prop[k] << "\n";
    // A distribution that did not reach the disk whole is not reported
    // as written.
    CloseWrittenFile(file, "Error in " + FunctionName + ": Unable to write " + fileName);
    out << "Wrote Context data to " << fileName << "\n";
}

}  // namespace

void Context(ArgTokenList& args)
{
    const ContextFlags flags = parseFlags(args);
    const Window window = checkedWindow(flags);
    const ContextDistribution d = contextDistribution(window.series, window.steps, flags.tol, flags.loop);
    storeVariables(d);
    std::ostream& out = *Output::StdOut;
    report(out, flags, window, d);
    if (flags.fileName != NoFile) writeFile(out, flags.fileName, d, flags.comL);
    SystemVar::insertData("ContextBuffer", Matrix{d.dist, d.prop}, MatData);
}
