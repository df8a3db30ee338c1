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

namespace {

const std::string FunctionName = "WeightAnalysis";
// The value of -name that names no sequence: every neuron is included.
const std::string NoSequence = "{ones}";

constexpr char WeightAnalysisHelp[] =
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

// One call's flags, as given.
struct WeightFlags {
    int bins;
    int con;
    int tol;
    std::string name;
    bool used;
    bool loop;
    bool summary;
    double zero;
    const CommandLine& comL;

    bool hasSequence() const { return name != NoSequence; }
    // The neurons are chosen by the sequence: by firing or by context length.
    bool bySequence() const { return hasSequence() && (con >= 0 || used); }
};

WeightFlags parseFlags(ArgTokenList& args)
{
    static TArg<int> Bins("-bins", "number of bins", 15);
    static TArg<int> Con("-con", "calculate only for a certain context\n\t\t\t length (-1 ignores)", -1);
    static TArg<int> Tol("-tol", "tolerance", 0);
    static TArg<std::string> Name("-name", "sequence name", NoSequence);
    static FlagArg Used("-used", "-unused", "include unused neurons", false);
    static FlagArg Loop("-loop", "-noloop", "assume loop sequence", false);
    static FlagArg Summary("-sum", "-nosum", "print a summary", true);
    static TArg<double> Zero("-zero", "zero cutoff {< 0 defaults to ZeroCutOff}", -1);
    static const CommandLine ComL = [] {
        CommandLine c(FunctionName);
        c.description = WeightAnalysisHelp;
        c.IntSet(3, &Bins, &Con, &Tol);
        c.StrSet(1, &Name);
        c.FlagSet(3, &Used, &Loop, &Summary);
        c.DblSet(1, &Zero);
        return c;
    }();
    ComL.Process(args);
    return {
        .bins = Bins.value,
        .con = Con.value,
        .tol = Tol.value,
        .name = Name.value,
        .used = Used.value,
        .loop = Loop.value,
        .summary = Summary.value,
        .zero = Zero.value,
        .comL = ComL,
    };
}

// What the checks resolve: the zero cutoff and the sequence, if any.
struct WeightInputs {
    double cutoff = 0.0;
    UISeq sequence;
};

// Every refusal, in order, before any weight is read.
WeightInputs checkedInputs(const WeightFlags& flags)
{
    if (!ProgramState::Current->isNetworkCreated)
        ErrorExit("Error: You must call @CreateNetwork() before you can call @" + FunctionName);
    CheckNetworkSize(FunctionName);

    WeightInputs in;
    in.cutoff = flags.zero;
    if (in.cutoff < 0.0) in.cutoff = SystemVar::GetFloatVar("ZeroCutOff");

    if (flags.bins < 1 || flags.bins > MaxBins)
        ErrorExit("Error in " + FunctionName + ": Invalid -bins of " + std::to_string(flags.bins));

    const int con = flags.con;
    if (!flags.hasSequence()) {
        if (flags.used || flags.loop || con != -1)
            ErrorExit("Error in " + FunctionName + ": A sequence must be given if -unused, -loop, or -con are given.");
    } else {
        in.sequence = SystemVar::getSequence(flags.name, FunctionName, flags.comL);
        const int T = static_cast<int>(in.sequence.size());
        if (con < -1 || con > T) ErrorExit("Error in " + FunctionName + ": Invalid -con of " + std::to_string(con));
        if (flags.used && con == 0) ErrorExit("Error in " + FunctionName + ": -used and -con 0 are not compatible.");
    }

    const int tol = flags.tol;
    if (tol < 0)
        ErrorExit("Error in " + FunctionName + ": Tolerance of " + std::to_string(tol) + " is invalid.", flags.comL);
    if (tol > 0 && con == -1)
        ErrorExit(
            "Error in " + FunctionName + ": Tolerance of " + std::to_string(tol) + " is invalid with no -con flag.",
            flags.comL);

    // Neurons that the network does not have cannot be chosen.
    if (flags.bySequence()) {
        const long long highest = highestIndex(in.sequence);
        if (highest >= static_cast<long long>(ni))
            ErrorExit("Error in " + FunctionName + ": Sequence " + flags.name + " names neuron " +
                      std::to_string(highest) + ", but the network has only " + std::to_string(ni) + " neurons (0.." +
                      std::to_string(ni - 1) + ").");
    }
    return in;
}

// The included neurons, in increasing order: every neuron, or those of the
// sequence that fire (-con -1) or have the context length -con.
std::vector<std::uint32_t> includedNeurons(const WeightFlags& flags, const UISeq& sequence)
{
    std::vector<std::uint32_t> included;
    if (!flags.bySequence()) {
        included.resize(ni);
        for (std::uint32_t n = 0; n < ni; ++n) included[n] = n;
        return included;
    }
    const int T = static_cast<int>(sequence.size());
    const PtnSeq series = transposeMatrix<unsigned char>(UISeqToPtnSeq(sequence, 0));
    for (std::size_t n = 0; n < series.size(); ++n) {
        const auto& s = series[n];
        bool take = false;
        if (flags.con == -1) {
            for (unsigned char b : s)
                if (b != 0) {
                    take = true;
                    break;
                }
        } else {
            bool split = false;
            int len = 0;
            getContextStats(s, T, flags.tol, flags.loop ? 1 : 0, split, len);
            take = !split && len == flags.con;
        }
        if (take) included.push_back(static_cast<std::uint32_t>(n));
    }
    return included;
}

// The histogram of the fan-in weights of the included neurons and the sums
// behind the averages.
struct WeightCounts {
    std::vector<std::uint64_t> counter;  // weights per bin
    std::uint64_t C = 0;                 // weights counted
    std::uint64_t Z = 0;                 // of them below the cutoff
    double totalSum = 0.0, nonZeroSum = 0.0;
};

// One pass over the fan-in synapses of the included neurons.
WeightCounts countWeights(const std::vector<std::uint32_t>& included, std::uint32_t B, double cutoff)
{
    WeightCounts c;
    c.counter.assign(B, 0);
    for (std::uint32_t n : included) {
        for (const DendriticSynapse& synapse : inRow(n)) {
            const double w = synapse.weight;
            if (w < cutoff)
                ++c.Z;
            else
                c.nonZeroSum += w;
            ++c.counter[WeightBin(w, B)];
            c.totalSum += w;
            ++c.C;
        }
    }
    return c;
}

// WeightBuffer's three rows and the variables, from the counts and the
// network's synapse count.
struct WeightDistribution {
    float all = 0.0f;      // the network's synapses
    float counted = 0.0f;  // the weights counted
    std::vector<float> centre, includedFraction, allFraction;
    float aveAll = 0.0f, aveNonZero = 0.0f, fracZero = 0.0f;
};

WeightDistribution weightDistribution(const WeightCounts& c)
{
    WeightDistribution d;
    const std::uint32_t B = static_cast<std::uint32_t>(c.counter.size());
    // The network's synapse count as FracConnect gives it, a single-precision
    // product (ni x ni itself in 64 bits).
    d.all = static_cast<float>(static_cast<std::uint64_t>(ni) * ni) * SystemVar::GetFloatVar("FracConnect");
    d.counted = static_cast<float>(c.C);
    d.centre.resize(B);
    d.includedFraction.resize(B);
    d.allFraction.resize(B);
    const double width = 1.0 / static_cast<double>(B);
    for (std::uint32_t b = 0; b < B; ++b) {
        d.centre[b] = static_cast<float>((static_cast<double>(b) + 0.5) * width);
        d.includedFraction[b] = c.C ? static_cast<float>(c.counter[b]) / d.counted : 0.0f;
        d.allFraction[b] = d.all != 0.0f ? static_cast<float>(static_cast<double>(c.counter[b]) / d.all) : 0.0f;
    }
    d.aveAll = c.C ? static_cast<float>(c.totalSum) / d.counted : 0.0f;
    d.aveNonZero = c.C != c.Z ? static_cast<float>(c.nonZeroSum) / static_cast<float>(c.C - c.Z) : 0.0f;
    d.fracZero = c.C ? static_cast<float>(c.Z) / d.counted : 0.0f;
    return d;
}

void store(const WeightDistribution& d)
{
    SystemVar::SetFloatVar("AveAllWeights", d.aveAll);
    SystemVar::SetFloatVar("AveNonZeroWeights", d.aveNonZero);
    SystemVar::SetFloatVar("FracZeroWeights", d.fracZero);
    SystemVar::insertData("WeightBuffer", Matrix{d.centre, d.includedFraction, d.allFraction}, MatData);
}

// The heading and, with -sum, the table of the bins and the fraction of the
// network's synapses counted.
void report(std::ostream& out, const WeightFlags& flags, const WeightDistribution& d)
{
    out << "\nFound weight distributions";
    if (flags.con == -1 && flags.used)
        out << " of neurons that fired from sequence " << flags.name;
    else if (flags.con >= 0)
        out << " of neurons with " << (flags.loop ? "loop" : "") << " context length " << flags.con << " from sequence "
            << flags.name;
    out << " using " << flags.bins << " bins.\n";

    if (flags.summary) {
        const std::ios::fmtflags adjust = out.flags() & std::ios::adjustfield;
        out.setf(std::ios::right, std::ios::adjustfield);
        out << "\n"
            << std::setw(15) << "Bin Center" << std::setw(15) << "Fraction of" << std::setw(15) << "Fraction of"
            << "\n"
            << std::setw(15) << " " << std::setw(15) << "Included" << std::setw(15) << "Total"
            << "\n";
        out.setf(std::ios::fixed, std::ios::floatfield);
        out.setf(std::ios::showpoint);
        for (std::size_t b = 0; b < d.centre.size(); ++b)
            out << std::setw(15) << d.centre[b] << std::setw(15) << d.includedFraction[b] << std::setw(15)
                << d.allFraction[b] << "\n";
        out << "\nFraction Included: " << (d.all != 0.0f ? d.counted / d.all : 0.0f);
        out.unsetf(std::ios::floatfield | std::ios::showpoint);
        out.setf(adjust, std::ios::adjustfield);
        out << "\n";
    }
    out << std::endl;
}

}  // namespace

void WeightAnalysis(ArgTokenList& args)
{
    const WeightFlags flags = parseFlags(args);
    const WeightInputs in = checkedInputs(flags);
    const std::vector<std::uint32_t> included = includedNeurons(flags, in.sequence);
    const WeightDistribution d =
        weightDistribution(countWeights(included, static_cast<std::uint32_t>(flags.bins), in.cutoff));
    store(d);
    report(*Output::StdOut, flags, d);
}
