// @WeightAnalysis: the histogram of the fan-in weights of chosen neurons.
#include "network/weight_analysis.h"

#include <cmath>
#include <iomanip>
#include <ostream>
#include <string>
#include <vector>

#include "args/command_line.h"
#include "core/error_report.h"
#include "core/output.h"
#include "data/context.h"
#include "data/data_kinds.h"
#include "network/network_state.h"
#include "store/program_state.h"
#include "store/system_var.h"

namespace {

// More bins than this would only make a histogram too large to keep.
constexpr int MaxBins = 1 << 20;

// The highest neuron index active in any pattern, or -1 when none is.
long long highestIndex(const UISeq& sequence)
{
    // Signed 64-bit so that -1 lies below every unsigned index. A sequence without any active
    // neuron therefore returns -1 and passes the caller's range check.
    long long highest = -1;
    for (const auto& pattern : sequence)
        for (unsigned n : pattern)
            if (static_cast<long long>(n) > highest) highest = n;
    return highest;
}

}  // namespace

// Bin b covers weights from b/bins up to, but not including, (b+1)/bins. The caller must pass bins
// >= 1, because bins - 1 is unsigned. With 15 bins, 0.5 scales to 7.5 and lands in bin 7, while
// 1.0 scales to 15 and is held in bin 14.
std::uint32_t WeightBin(double w, std::uint32_t bins)
{
    const double scaled = static_cast<double>(bins) * w;
    // Written as a negated comparison because every comparison with NaN is false. Negative weights
    // also land in bin 0.
    if (!(scaled > 0.0)) return 0;  // also NaN
    const double last = static_cast<double>(bins - 1);
    // The limit is tested before the cast, since converting a double beyond the range of uint32 is
    // undefined.
    return scaled >= last ? bins - 1 : static_cast<std::uint32_t>(scaled);
}

// Validates the options, picks the neurons, makes one pass over their incoming synapses, then
// stores the results before printing them. Option errors end the run before any result variable is
// written.
void WeightAnalysis(ArgTokenList& args)
{
    static const std::string FunctionName = "WeightAnalysis";
    // The options are static because ComL, built once on the first call, keeps working through
    // their addresses.
    static TArg<int> Bins("-bins", "number of bins", 15);
    static TArg<int> Con("-con", "calculate only for a certain context\n\t\t\t length (-1 ignores)", -1);
    static TArg<int> Tol("-tol", "tolerance", 0);
    static TArg<std::string> Name("-name", "sequence name", "{ones}");
    static FlagArg Used("-used", "-unused", "include unused neurons", false);
    static FlagArg Loop("-loop", "-noloop", "assume loop sequence", false);
    static FlagArg Summary("-sum", "-nosum", "print a summary", true);
    static TArg<double> Zero("-zero", "zero cutoff {< 0 defaults to ZeroCutOff}", -1);
    static const CommandLine ComL = [] {
        CommandLine c(FunctionName);
        c.description =
            "@WeightAnalysis(...) \n\tGenerates the data about weight distributions\n"
            "\tand saves the results into WeightBuffer.\n"
            "\tVector 1 of WeightBuffer is the bin centers.\n"
            "\tVector 2 of WeightBuffer is fraction of included weights.\n"
            "\tVector 3 of WeightBuffer is fraction of all weights.\n"
            "\tPuts average of all into AveAllWeights.\n"
            "\tPuts average of nonzero into AveNonZeroWeights.\n"
            "\tPuts fraction of zero into FracZeroWeights.\n"
            "\tIf the flags -used or -con are used then a sequence\n"
            "\tis expected.\n";
        // The leading number matches the count of pointers that follow, so both change together
        // when an option is added.
        c.IntSet(3, &Bins, &Con, &Tol);
        c.StrSet(1, &Name);
        c.FlagSet(3, &Used, &Loop, &Summary);
        c.DblSet(1, &Zero);
        return c;
    }();
    ComL.Process(args);

    if (!ProgramState::Current->isNetworkCreated)
        ErrorExit("Error: You must call @CreateNetwork() before you can call @" + FunctionName);
    CheckNetworkSize(FunctionName);

    // Any negative -zero, including the default -1, selects the system variable ZeroCutOff.
    double cutoff = Zero.value;
    if (cutoff < 0.0) cutoff = SystemVar::GetFloatVar("ZeroCutOff");

    const int bins = Bins.value;
    // Checked before B is formed and the vectors are sized: the bin arithmetic needs at least one
    // bin.
    if (bins < 1 || bins > MaxBins)
        ErrorExit("Error in " + FunctionName + ": Invalid -bins of " + std::to_string(bins));

    const std::string& name = Name.value;
    // The default name doubles as the marker for "no sequence", so passing {ones} explicitly has
    // the same effect as leaving -name out.
    const bool hasSequence = name != "{ones}";
    const int con = Con.value;
    const bool used = Used.value;
    const bool loop = Loop.value;
    UISeq sequence;
    int T = 0;
    if (!hasSequence) {
        if (used || loop || con != -1)
            ErrorExit("Error in " + FunctionName + ": A sequence must be given if -unused, -loop, or -con are given.");
    } else {
        sequence = SystemVar::getSequence(name, FunctionName, ComL);
        T = static_cast<int>(sequence.size());
        // A context length can be at most the number of patterns: with T = 100, 100 is accepted
        // and 101 refused.
        if (con < -1 || con > T) ErrorExit("Error in " + FunctionName + ": Invalid -con of " + std::to_string(con));
        if (used && con == 0) ErrorExit("Error in " + FunctionName + ": -used and -con 0 are not compatible.");
    }

    const int tol = Tol.value;
    if (tol < 0) ErrorExit("Error in " + FunctionName + ": Tolerance of " + std::to_string(tol) + " is invalid.", ComL);
    // The tolerance is used only by getContextStats, which runs only when -con is given.
    if (tol > 0 && con == -1)
        ErrorExit(
            "Error in " + FunctionName + ": Tolerance of " + std::to_string(tol) + " is invalid with no -con flag.",
            ComL);

    // The included neurons, in increasing order.
    std::vector<std::uint32_t> included;
    // A sequence given without -con or -used is still loaded, but does not restrict the neurons:
    // all ni are included.
    const bool bySequence = hasSequence && (con >= 0 || used);
    if (!bySequence) {
        included.resize(ni);
        for (std::uint32_t n = 0; n < ni; ++n) included[n] = n;
    } else {
        // Neurons that the network does not have cannot be chosen.
        const long long highest = highestIndex(sequence);
        // Must come before the selection, because each chosen index is later passed to inRow.
        if (highest >= static_cast<long long>(ni))
            ErrorExit("Error in " + FunctionName + ": Sequence " + name + " names neuron " + std::to_string(highest) +
                      ", but the network has only " + std::to_string(ni) + " neurons (0.." + std::to_string(ni - 1) +
                      ").");
        // Transposed so that row n is the activity of neuron n over the patterns, which lets each
        // neuron be judged from one row.
        const PtnSeq series = transposeMatrix<unsigned char>(UISeqToPtnSeq(sequence, 0));
        for (std::size_t n = 0; n < series.size(); ++n) {
            const auto& s = series[n];
            bool take = false;
            if (con == -1) {
                // Without -con, one nonzero entry is enough to include the neuron.
                for (unsigned char b : s)
                    if (b != 0) {
                        take = true;
                        break;
                    }
            } else {
                bool split = false;
                int len = 0;
                getContextStats(s, T, tol, loop ? 1 : 0, split, len);
                // The length must match con exactly, and a neuron reported as split is left out
                // whatever its length.
                take = !split && len == con;
            }
            if (take) included.push_back(static_cast<std::uint32_t>(n));
        }
    }

    // One pass over the fan-in synapses of the included neurons.
    const std::uint32_t B = static_cast<std::uint32_t>(bins);
    std::vector<std::uint64_t> counter(B, 0);
    // C counts the synapses visited and Z those below the cutoff.
    std::uint64_t C = 0, Z = 0;
    double totalSum = 0.0, nonZeroSum = 0.0;
    for (std::uint32_t n : included) {
        for (const DendriticSynapse& synapse : inRow(n)) {
            const double w = synapse.weight;
            // A weight equal to the cutoff counts as nonzero. Weights below it still enter the
            // histogram and totalSum.
            if (w < cutoff)
                ++Z;
            else
                nonZeroSum += w;
            ++counter[WeightBin(w, B)];
            totalSum += w;
            ++C;
        }
    }

    // A: the network's synapse count as FracConnect gives it, a
    // single-precision product (ni x ni itself in 64 bits).
    const float all = static_cast<float>(static_cast<std::uint64_t>(ni) * ni) * SystemVar::GetFloatVar("FracConnect");
    const float counted = static_cast<float>(C);
    std::vector<float> centre(B), includedFraction(B), allFraction(B);
    const double width = 1.0 / static_cast<double>(B);
    for (std::uint32_t b = 0; b < B; ++b) {
        // Midpoint of the bin: four bins give 0.125, 0.375, 0.625 and 0.875.
        centre[b] = static_cast<float>((static_cast<double>(b) + 0.5) * width);
        // Without included synapses the fractions are 0 instead of a division by zero.
        includedFraction[b] = C ? static_cast<float>(counter[b]) / counted : 0.0f;
        allFraction[b] = all != 0.0f ? static_cast<float>(static_cast<double>(counter[b]) / all) : 0.0f;
    }

    // Weights 0, 0.2 and 0.4 with cutoff 0.01 give C = 3 and Z = 1, hence an overall average of
    // 0.2, a nonzero average of 0.3 and a zero fraction of 1/3.
    const float aveAll = C ? static_cast<float>(totalSum) / counted : 0.0f;
    // C equals Z both when there are no synapses and when all are below the cutoff; either case
    // yields 0.
    const float aveNonZero = C != Z ? static_cast<float>(nonZeroSum) / static_cast<float>(C - Z) : 0.0f;
    const float fracZero = C ? static_cast<float>(Z) / counted : 0.0f;
    SystemVar::SetFloatVar("AveAllWeights", aveAll);
    SystemVar::SetFloatVar("AveNonZeroWeights", aveNonZero);
    SystemVar::SetFloatVar("FracZeroWeights", fracZero);

    // The row order is the one promised in the command's help text.
    SystemVar::insertData("WeightBuffer", Matrix{centre, includedFraction, allFraction}, MatData);

    std::ostream& out = *Output::StdOut;
    out << "\nFound weight distributions";
    if (con == -1 && used)
        out << " of neurons that fired from sequence " << name;
    else if (con >= 0)
        out << " of neurons with " << (loop ? "loop" : "") << " context length " << con << " from sequence " << name;
    out << " using " << bins << " bins.\n";

    // -nosum drops only the table; the variables and WeightBuffer are already set.
    if (Summary.value) {
        // Saved because the output stream is shared and the table switches it to right alignment.
        const std::ios::fmtflags adjust = out.flags() & std::ios::adjustfield;
        out.setf(std::ios::right, std::ios::adjustfield);
        out << "\n"
            << std::setw(15) << "Bin Center" << std::setw(15) << "Fraction of" << std::setw(15) << "Fraction of"
            << "\n"
            << std::setw(15) << " " << std::setw(15) << "Included" << std::setw(15) << "Total"
            << "\n";
        out.setf(std::ios::fixed, std::ios::floatfield);
        out.setf(std::ios::showpoint);
        for (std::uint32_t b = 0; b < B; ++b)
            out << std::setw(15) << centre[b] << std::setw(15) << includedFraction[b] << std::setw(15) << allFraction[b]
                << "\n";
        out << "\nFraction Included: " << (all != 0.0f ? counted / all : 0.0f);
        out.unsetf(std::ios::floatfield | std::ios::showpoint);
        // Passing the mask clears the alignment bits first, so a stream that had none set gets
        // that state back too.
        out.setf(adjust, std::ios::adjustfield);
        out << "\n";
    }
    out << std::endl;
}
