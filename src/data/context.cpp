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

// Cuts the window out of the sequence, turns it into one series per neuron, and builds a histogram
// of context lengths with getContextStats. Averages, variances and fractions are derived from that
// histogram and published as variables before the optional summary and file are written.
void Context(ArgTokenList& args)
{
    static const std::string FunctionName = "Context";
    static TArg<int> Nstart("-Nstart", "start neuron", 1);
    static TArg<int> Nend("-Nend", "end neuron { -1 gives last neuron}", -1);
    static TArg<int> Tstart("-Tstart", "start time", 1);
    static TArg<int> Tend("-Tend", "end time {-1 gives end time}", -1);
    static TArg<int> Tol("-tol", "tolerance", 0);
    static TArg<std::string> File("-file", "output filename", "{no file}");
    static TArg<std::string> Name("-name", "firing sequence name", "TrainingBuffer");
    static FlagArg Summary("-sum", "-nosum", "show a summary", true);
    static FlagArg Loop("-loop", "-noloop", "calculate for a looped sequence", false);
    static const CommandLine ComL = [] {
        CommandLine c(FunctionName);
        c.description =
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
        c.IntSet(5, &Nstart, &Nend, &Tstart, &Tend, &Tol);
        c.StrSet(2, &File, &Name);
        c.FlagSet(2, &Summary, &Loop);
        return c;
    }();
    ComL.Process(args);

    const std::string& name = Name.value;
    // A width of 0 gives each row only the length its own pattern needs, so rows differ in length
    // and the column access below has to check it.
    const PtnSeq rows = UISeqToPtnSeq(SystemVar::getSequence(name, FunctionName, ComL), 0);
    int tFirst = 0, tLast = 0, nFirst = 0, nLast = 0;
    // Resolves the requested ends against the rows; the bounds it fills in are used below as
    // 1-based and inclusive.
    setMatrixRange(tFirst, tLast, nFirst, nLast, Tstart, Tend, Nstart, Nend, rows, ComL, FunctionName);
    const int tol = Tol.value;
    // Zero is the strictest meaningful tolerance: one silent step already takes the budget to -1,
    // so the next firing splits.
    if (tol < 0) ErrorExit("Error in " + FunctionName + ": Tolerance of " + std::to_string(tol) + " is invalid.", ComL);

    // The window, cell (t, n) on when neuron n fires at step t (a neuron past
    // the end of a pattern is silent), turned into one series per neuron.
    const std::size_t T = static_cast<std::size_t>(tLast - tFirst + 1);
    // Widened before the subtraction so that it is not done in int. N may come out as 0, which the
    // divisions by the neuron count below allow for.
    const std::size_t N = static_cast<std::size_t>(static_cast<long long>(nLast) - nFirst + 1);
    PtnSeq window(T, std::vector<unsigned char>(N, 0));
    for (std::size_t t = 0; t < T; ++t) {
        const auto& row = rows[static_cast<std::size_t>(tFirst - 1) + t];
        for (std::size_t n = 0; n < N; ++n) {
            const std::size_t index = static_cast<std::size_t>(nFirst - 1) + n;
            if (index < row.size() && row[index] != 0) window[t][n] = 1;
        }
    }
    // getContextStats needs the steps of one neuron side by side in memory, while the window holds
    // the neurons of one step side by side.
    const PtnSeq series = transposeMatrix(window);

    // The largest number of firings of any one neuron. A context length counts firings, so it
    // cannot exceed M, which keeps the index into dist in range.
    std::size_t M = 0;
    for (const auto& s : series)
        M = std::max(M, static_cast<std::size_t>(std::count_if(s.begin(), s.end(),
                                                               [](unsigned char b) { return b != 0; })));

    std::vector<long long> dist(M + 1, 0);
    long long unused = 0, refired = 0, lengthSum = 0;
    for (const auto& s : series) {
        bool split = false;
        int len = 0;
        getContextStats(s, static_cast<int>(T), tol, Loop.value, split, len);
        // A refired neuron has no single context length, so it enters neither the distribution nor
        // the length sum, only its own count.
        if (split) {
            ++refired;
            continue;
        }
        // An unsplit neuron has length 0 only if it never fired, so dist[0] equals unused.
        ++dist[static_cast<std::size_t>(len)];
        if (len == 0)
            ++unused;
        else
            lengthSum += len;
    }

    // With no neuron in the range every fraction is 0 rather than 0/0.
    const float neurons = static_cast<float>(N);
    std::vector<float> distRow(M + 1), prop(M + 1);
    for (std::size_t k = 0; k <= M; ++k) {
        distRow[k] = static_cast<float>(dist[k]);
        // The divisor includes refired neurons, so with neurons in range the proportions add up to
        // 1 minus the refired fraction, apart from rounding.
        prop[k] = N ? distRow[k] / neurons : 0.0f;
    }

    double ave = 0.0, ave0 = 0.0, var = 0.0, var0 = 0.0;
    // A non-zero sum means at least one neuron has a positive length, so Q and P are both at least
    // 1 and the divisions are defined. Otherwise all four statistics stay 0.
    if (lengthSum != 0) {
        // Q counts the neurons with a positive length, P adds the silent ones. Lengths 2, 4, 0, 0
        // and one refired neuron give N 5, Q 2 and P 4, so ave is 6 / 2 = 3 and ave0 is 6 / 4 =
        // 1.5.
        const long long Q = static_cast<long long>(N) - unused - refired;
        const long long P = static_cast<long long>(N) - refired;
        ave = static_cast<double>(lengthSum) / static_cast<double>(Q);
        ave0 = static_cast<double>(lengthSum) / static_cast<double>(P);
        if (Q > 0) {
            // Sums squared deviations over the histogram, each length weighted by its count, and
            // divides by Q itself, not Q - 1. In the example with lengths 2 and 4 this is (1 + 1)
            // / 2 = 1.
            double sum = 0.0;
            for (std::size_t k = 1; k <= M; ++k) {
                const double d = ave - static_cast<double>(k);
                sum += static_cast<double>(dist[k]) * (d * d);
            }
            var = sum / static_cast<double>(Q);
        }
        if (P > 0) {
            // Each silent neuron deviates by ave0 - 0, so all are added at once and the loop can
            // start at length 1. The example gives (2 * 2.25 + 0.25 + 6.25) / 4 = 2.75.
            double sum = static_cast<double>(unused) * (ave0 * ave0);
            for (std::size_t k = 1; k <= M; ++k) {
                const double d = ave0 - static_cast<double>(k);
                sum += static_cast<double>(dist[k]) * (d * d);
            }
            var0 = sum / static_cast<double>(P);
        }
    }
    const float fracUnused = N ? static_cast<float>(unused) / neurons : 0.0f;
    const float fracRefired = N ? static_cast<float>(refired) / neurons : 0.0f;
    // The variables are set whether or not a summary or file is requested, and before the file is
    // opened, so they hold the new values even if writing it fails.
    SystemVar::SetFloatVar("AveConLen", static_cast<float>(ave));
    SystemVar::SetFloatVar("AveConLen0", static_cast<float>(ave0));
    SystemVar::SetFloatVar("VarConLen", static_cast<float>(var));
    SystemVar::SetFloatVar("VarConLen0", static_cast<float>(var0));
    SystemVar::SetFloatVar("FracUnused", fracUnused);
    SystemVar::SetFloatVar("FracRefired", fracRefired);
    SystemVar::SetIntVar("NumUnused", static_cast<int>(unused));
    SystemVar::SetIntVar("NumRefired", static_cast<int>(refired));

    std::ostream& out = *Output::StdOut;
    if (Loop.value) out << "Loop ";
    out << "Context of sequence " << name << " using neurons " << nFirst << "..." << nLast << " and patterns "
        << tFirst << "..." << tLast << " with tolerance " << tol << "\n";

    if (Summary.value) {
        // Remembers the stream's alignment, which is put back after the table because the output
        // stream is shared.
        const std::ios::fmtflags adjust = out.flags() & std::ios::adjustfield;
        out.setf(std::ios::right, std::ios::adjustfield);
        out << "  size   Neurons  Proportion\n";
        for (std::size_t k = 0; k <= M; ++k) {
            // Leaves out lengths that no neuron has; the counts are whole numbers, so this is a
            // test for zero.
            if (!(std::abs(static_cast<double>(distRow[k])) > FloatTolerance)) continue;
            // Counts are stored as floats, and without this a fixed or showpoint setting would
            // print them with decimals. The proportion in the same row switches to fixed with six
            // places.
            out.unsetf(std::ios::floatfield | std::ios::showpoint);
            out << std::setw(6) << k << std::setw(10) << distRow[k];
            out.setf(std::ios::fixed, std::ios::floatfield);
            out.precision(6);
            out << std::setw(12) << prop[k] << "\n";
            out.unsetf(std::ios::floatfield);
        }
        // The loop leaves the float format cleared, so it is set again for the refired fraction.
        out.setf(std::ios::fixed, std::ios::floatfield);
        out.precision(6);
        out << std::setw(6) << "multi" << std::setw(10) << refired << std::setw(12) << fracRefired << "\n\n";
        out.setf(adjust, std::ios::adjustfield);
        out.setf(std::ios::showpoint);
        out << "Average Context(w/ zeros, w/o zeros): " << static_cast<float>(ave0) << " "
            << static_cast<float>(ave) << "\n\n";
        out << "Variance Context(w/ zeros, w/o zeros): " << static_cast<float>(var0) << " "
            << static_cast<float>(var) << "\n"
            << std::endl;
    }

    const std::string& fileName = File.value;
    // The default text doubles as the marker for no file, so it has to match the default given to
    // -file.
    if (fileName != "{no file}") {
        std::ofstream file(fileName, std::ios::out | std::ios::trunc);
        if (!file) ErrorExit("Error in " + FunctionName + ": Unable to open " + fileName, ComL);
        // Writes a line for each length from 0 to M, including those with no neurons that the
        // screen table skips, so the line position gives the length.
        for (std::size_t k = 0; k <= M; ++k) file << distRow[k] << "\t" << prop[k] << "\n";
        // A distribution that did not reach the disk whole is not reported
        // as written.
        file.close();
        if (file.fail()) ErrorExit("Error in " + FunctionName + ": Unable to write " + fileName);
        out << "Wrote Context data to " << fileName << "\n";
    }

    // Row 0 holds the counts and row 1 the proportions, with column k standing for length k. This
    // comes last, so a failed file write leaves the earlier ContextBuffer in place.
    SystemVar::insertData("ContextBuffer", Matrix{distRow, prop}, MatData);
}
