// @CreateNetwork, the random builder and the wiring of default synapses.
#include "network/create_network.h"

#include <cmath>
#include <fstream>
#include <ostream>
#include <sstream>
#include <vector>

#include "args/command_line.h"
#include "args/convert.h"
#include "core/error_report.h"
#include "core/output.h"
#include "core/tolerance.h"
#include "model/izhikevich.h"
#include "model/population.h"
#include "model/synapse_type.h"
#include "network/network_state.h"
#include "network/population_file.h"
#include "network/weights_file.h"
#include "store/program_state.h"
#include "store/system_var.h"

namespace {

// Largest |z| that the Box-Muller transform reaches with 32-bit deviates:
// sqrt(-2 ln(1 / 4294967295)).
const double MaxBoxMullerZ = std::sqrt(-2.0 * std::log(1.0 / 4294967295.0));

// Stream formatting gives six significant digits and drops trailing zeros, so 0.125 reads as
// "0.125" in a message, where std::to_string would give "0.125000".
template <class T>
std::string text(const T& value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

// Probability that one normal draw lands in [lo, hi] (0 when it never can).
double normalHitProbability(double mean, double sd, double lo, double hi)
{
    // The sign of sd only mirrors the draw around the mean, which leaves the distribution as it
    // is, so the magnitude is enough.
    sd = std::fabs(sd);
    // Without spread each draw equals the mean, so the answer is 1 or 0. The negated test sends a
    // NaN sd this way too.
    if (!(sd > 0.0)) return lo <= mean && mean <= hi ? 1.0 : 0.0;
    // The interval is first clipped to what the generator can reach. With mean 5, sd 0.125 and [0,
    // 1], a is about 4.17 and b is 1, so the interval is empty and the result is 0.
    const double a = std::max(lo, mean - MaxBoxMullerZ * sd);
    const double b = std::min(hi, mean + MaxBoxMullerZ * sd);
    if (!(a <= b)) return 0.0;
    const double scale = sd * std::sqrt(2.0);
    // Mass of the normal curve between a and b. Mean 0.5, sd 0.125 and [0, 1] span four deviations
    // each way and give about 0.99994.
    return 0.5 * (std::erfc((a - mean) / scale) - std::erfc((b - mean) / scale));
}

}  // namespace

// Reads the global ni, so ni must already hold the size of the new network. what names the source
// of the delay in the message.
void CheckDelayTable(std::uint64_t slots, const std::string& what)
{
    // When not even a delay of one step fits, the neuron count is at fault.
    if (!DelayTableFits(1, ni))
        ErrorExit("A network of " + std::to_string(ni) +
                  " neurons is too large: the tables of its outgoing synapses cannot be held");
    if (!DelayTableFits(slots, ni))
        ErrorExit("An axonal delay of " + std::to_string(slots) + " time-steps (" + what +
                  ") is too long for a network of " + std::to_string(ni) + " neurons");
}

// Wires each synapse with the "default" type. Synapses are numbered by post-synaptic neuron, so
// FanInCon must be final and delays, unless empty, must hold one entry per synapse in that same
// order.
void WireDefaultSynapses(const std::vector<std::uint32_t>& delays)
{
    Wiring wiring;
    // find inserts a default-made type when no "default" is registered, so the pointer is valid
    // either way, and map entries keep their addresses.
    wiring.setAllKindsAndTypes(true, false, &SynapseType::find("default"));
    std::uint32_t s = 0;
    for (std::uint32_t post = 0; post < ni; ++post) {
        // s runs on across neurons: with fan-ins 2 and 3, neuron 0 owns synapses 0 and 1, and
        // neuron 1 owns 2 to 4.
        for (std::uint32_t k = 0; k < FanInCon[post]; ++k, ++s) {
            // Given delays count from 1 and slots from 0, so a delay of 3 goes to slot 2. An entry
            // must be at least 1, because the subtraction is unsigned.
            if (delays.empty())
                wiring.placeFirstWithRoom(s, post);
            else
                wiring.place(s, delays[s] - 1, post);
        }
    }
    wiring.finish();
    EnsureRuleStorage();
}

// Replaces the current network: releases the old one, checks variables and flags, then either
// reads a weight file or draws connections at random, and finally resets the run statistics. The
// checks lean on ni, so it is set before them.
void CreateNetwork(ArgTokenList& args)
{
    ProgramState::Current->isNetworkCreated = true;
    static const std::string FunctionName = "CreateNetwork";
    static TArg<int> MinDelay("-mindelay", "Minimum number of timesteps to the nearest synapse in an axon", 1);
    static TArg<int> MaxDelay("-maxdelay", "Maximum number of timesteps to the nearest synapse in an axon", 1);
    static TArg<double> MeanVal("-mean",
                                "Initial value for point weights and\n\t\t\t mean for normal weights {-1 defaults to wStart}",
                                -1);
    static TArg<double> LowVal("-low", "Lower bound for weights", 0);
    static TArg<double> HighVal("-high", "Upper bound for weights", 1);
    static TArg<double> StdVal("-std", "Standard deviation for normal weights", 0.125);
    static TArg<std::string> DistType("-dist", "Generates weights from the given distribution\n\t\t\t {point,uniform,normal}",
                                      "point");
    static TArg<std::string> WeightFile(
        "-connfrom", "File to read connectivity information from (overrides ReadWeights)\n", "{none}");
    static FlagArg AllowSelf("-self", "-noself", "Allows self connections to exist", false);
    // Built once, on the first call. The arguments are static as well, since the command line is
    // given their addresses and is used again on later calls.
    static const CommandLine ComL = [] {
        CommandLine c(FunctionName);
        c.description =
            "@CreateNetwork() Allocates Memory for the network\n and seeds the Random Number Generator.\n"
            " Parameters describe the weight distributions.\n"
            "@CreateNetwork() must be called before the first training or testing.\n";
        c.IntSet(2, &MinDelay, &MaxDelay);
        c.DblSet(4, &MeanVal, &LowVal, &HighVal, &StdVal);
        c.StrSet(2, &DistType, &WeightFile);
        c.FlagSet(1, &AllowSelf);
        return c;
    }();
    ComL.Process(args);

    ProgramState::Current->setAllSeeds();
    DeAllocateMemory();

    // A population spanning the whole old network spans the new one.
    const std::uint32_t oldNi = ni;
    // Read as a signed number so that zero and negative values are refused before the cast; -1
    // would otherwise become 4294967295.
    const int requested = SystemVar::GetIntVar("ni");
    if (requested < 1) ErrorExit("ni must be positive");
    ni = static_cast<std::uint32_t>(requested);
    // Going from 100 to 250 neurons, a population 0..99 becomes 0..249, while one covering 0..49
    // keeps its bounds.
    for (Population& population : Population::Member)
        if (population.firstNeuron == 0 && population.lastNeuron == oldNi - 1) population.lastNeuron = ni - 1;

    if (MinDelay.value < 1) ErrorExit("Minimal axonal delay must be 1 or greater");
    // Together with the check above this makes both delays at least 1, so the unsigned casts below
    // cannot wrap.
    if (MaxDelay.value < MinDelay.value)
        ErrorExit("Maximal axonal delay must be equal to or greater than the minimum axonal delay");
    CheckDelayTable(static_cast<std::uint64_t>(MaxDelay.value), "-maxdelay");
    minAxonalDelay = static_cast<std::uint32_t>(MinDelay.value);
    maxAxonalDelay = static_cast<std::uint32_t>(MaxDelay.value);

    // A ResetAct of -1 stands for "same as Activity" and is replaced here by the actual value.
    if (std::fabs(static_cast<double>(SystemVar::GetFloatVar("ResetAct")) + 1.0) < FloatTolerance)
        SystemVar::SetFloatVar("ResetAct", SystemVar::GetFloatVar("Activity"));
    if (std::fabs(SystemVar::GetFloatVar("xNoiseF")) > FloatTolerance) SystemVar::SetFloatVar("xNoise", 0.0f);

    // Every refusal that depends only on the variables and flags comes before
    // the network's memory is taken: a network too large to build must be
    // refused with its report, not end in an out-of-memory kill while its
    // per-neuron arrays are filled.
    for (const Population& population : Population::Member) (void)population.interneuronDelays();
    CheckIzhikevich();

    // The flag is stored in the variable itself, so the file name remains in ReadWeights after
    // this command.
    if (WeightFile.value != "{none}") SystemVar::SetStrVar("ReadWeights", WeightFile.value);
    const std::string readWeights = SystemVar::GetStrVar("ReadWeights");
    std::ostream& out = *Output::StdOut;
    if (!readWeights.empty()) {
        AllocateMemory();
        InitializeVariables();
        out << "Using Weight File: " << readWeights << std::endl;
        if (isSVNetworkFileType(readWeights))
            ReadSVNetworkFile(readWeights);
        else
            GetConnectivity(readWeights);
    } else {
        double mean = MeanVal.value;
        // The -1 marker must be resolved before the range check, which would refuse it.
        if (std::fabs(mean + 1.0) < FloatTolerance) mean = SystemVar::GetFloatVar("wStart");
        if (mean < 0.0 || mean > 1.0) ErrorExit("Invalid mean: " + text(mean));
        const double low = LowVal.value;
        const double high = HighVal.value;
        // Checked for every distribution, even "point", which does not use the bounds.
        if (low < 0.0 || high > 1.0 || low > high)
            ErrorExit("Invalid weight range: " + text(low) + " ... " + text(high));
        const int self = AllowSelf.value ? 1 : 0;
        const std::string& dist = DistType.value;
        char code;
        // p1 and p2 depend on the code: the weight and an unused 1 for 'p', the two bounds for
        // 'u', mean and standard deviation for 'n'. Only 'n' uses lo and hi.
        float p1, p2, lo = 0.0f, hi = 1.0f;
        if (dist == "point") {
            out << "All weights will be: " << mean << "\n";
            code = 'p';
            p1 = static_cast<float>(mean);
            p2 = 1.0f;
        } else if (dist == "uniform") {
            out << "Weights will be uniformly distributed on: [ " << low << " , " << high << " ]\n";
            code = 'u';
            p1 = static_cast<float>(low);
            p2 = static_cast<float>(high);
        } else if (dist == "normal") {
            out << "Weights will be normally distributed on: [ " << low << " , " << high << " ]\n\t"
                << "with mean: " << mean << " and std. dev.: " << StdVal.value << "\n";
            code = 'n';
            p1 = static_cast<float>(mean);
            p2 = static_cast<float>(StdVal.value);
            lo = static_cast<float>(low);
            hi = static_cast<float>(high);
        } else {
            ErrorExit("Unknown -dist parameter: " + dist);
        }
        // The candidates are all ni neurons, as InitializeVariables sets them.
        (void)CheckedFanIn(self, code, p1, p2, lo, hi, ni);
        AllocateMemory();
        InitializeVariables();
        SetConnectivity(self, code, p1, p2, lo, hi);
    }

    // The product is taken in 64 bits: ni x ni passes 2^32 from ni 65536 on.
    const std::uint64_t all = static_cast<std::uint64_t>(ni) * ni;
    // Share of all possible connections that exist: 1000 neurons with a fan-in of 100 give 100000
    // / 1000000 = 0.1.
    SystemVar::SetFloatVar("FracConnect", static_cast<float>(NumNetworkCon) / static_cast<float>(all));
    SystemVar::SetIntVar("TrainingCount", 0);
    for (const char* name : {"AveTrainAct", "AveTrainTies", "AveTestAct", "AveTrainExt", "AveTestExt",
                             "AveTrainInt", "AveTestInt", "AveConLen", "AveConLen0", "FracUnused", "FracRefired"})
        SystemVar::SetFloatVar(name, 0.0f);
    SystemVar::SetIntVar("NumUnused", 0);
    SystemVar::SetIntVar("NumRefired", 0);
    SystemVar::SetFloatVar("VarConLen", 0.0f);
    SystemVar::SetFloatVar("VarConLen0", 0.0f);
    TotalNumTied = 0;

    // The hook is optional and runs last, when the network and its variables are complete.
    if (ShortTermResetHook) ShortTermResetHook();
}

// Returns candidates times Con, rounded to the nearest whole number, or ends the run when such a
// network cannot be drawn. It allocates nothing, so CreateNetwork can call it ahead of
// AllocateMemory.
std::uint32_t CheckedFanIn(int allowSelf, char dist, float p1, float p2, float lo, float hi, std::uint32_t candidates)
{
    const float con = SystemVar::GetFloatVar("Con");
    const double scaled = static_cast<double>(static_cast<float>(candidates) * con) + 0.5;
    // The negated comparison also refuses a NaN Con.
    if (!(con >= 0.0f)) ErrorExit("Con must not be negative: " + text(con));
    const std::uint32_t distinct = allowSelf ? candidates : candidates - 1;
    // The comparison in double comes first so that a huge value never reaches the integer cast.
    // With 10 candidates and no self connections, Con 0.9 gives 9.5 and passes as 9, while Con 1
    // gives 10.5 and is refused.
    if (scaled > static_cast<double>(distinct) + 1.0 ||
        static_cast<std::uint64_t>(scaled) > distinct)
        ErrorExit("A fan-in of " + text(std::floor(scaled)) + " (Con " + text(con) + ") cannot be drawn from " +
                  std::to_string(distinct) + " distinct pre-synaptic neurons" +
                  (allowSelf ? "" : " without self connections"));
    const std::uint32_t fanIn = static_cast<std::uint32_t>(scaled);
    // Synapse numbers and NumNetworkCon are 32-bit: 65536 neurons with a fan-in of 65535 still
    // fit, one more does not.
    if (static_cast<std::uint64_t>(fanIn) * ni > 0xFFFFFFFFull)
        ErrorExit("A network of " + std::to_string(ni) + " neurons with a fan-in of " + std::to_string(fanIn) +
                  " has more than 4294967295 synapses");
    // A weight is redrawn until it falls in range, so a probability of 1e-6 already means about a
    // million draws per weight.
    if (dist == 'n' && normalHitProbability(p1, p2, lo, hi) < 1e-6)
        ErrorExit("Normal weights with mean " + text(p1) + " and std. dev. " + text(p2) +
                  " practically never fall within [ " + text(lo) + " , " + text(hi) + " ]");
    return fanIn;
}

void SetConnectivity(const int& allowSelf, const char& dist, const float& p1, const float& p2, const float& lo,
                     const float& hi)
{
    // Every check is made before the first draw: the redraw loops below end
    // only when a fan-in of distinct neurons and a weight in range exist.
    const std::uint32_t fanIn = CheckedFanIn(allowSelf, dist, p1, p2, lo, hi, EndNeuron - StartNeuron + 1);
    // Progress dots: 100 neurons give an interval of 33 and dots at 33, 66 and 99. Below 3 neurons
    // it is 0, which the loop tests before taking the remainder.
    const std::uint32_t dotInterval = static_cast<std::uint32_t>(static_cast<float>(ni) / 3.0f);

    std::ostream& out = *Output::StdOut;
    out << "Setting up the connections" << std::flush;

    NumNetworkCon = fanIn * ni;
    FanInCon.assign(ni, fanIn);
    MakeSynapseRows("random connectivity");

    // Weights below this count as zero in the statistics only; the stored weight is not changed.
    const double cut = SystemVar::GetFloatVar("ZeroCutOff");
    std::uint32_t zeros = 0;
    double sumBelow = 0.0, sumAbove = 0.0;

    ProgramState& program = *ProgramState::Current;
    // Slightly less than the number of candidates, so that even a deviate of 1 truncates to
    // EndNeuron and not to the neuron after it.
    const double span = static_cast<double>(EndNeuron + 1) - FloatEpsilon - static_cast<double>(StartNeuron);
    // used[pre] == post + 1 while pre is taken by neuron post: the duplicate
    // test against the positions filled so far, without a scan.
    std::vector<std::uint32_t> used(ni, 0);
    std::uint32_t s = 0;
    for (std::uint32_t post = 0; post < ni; ++post) {
        if (post != 0 && dotInterval != 0 && post % dotInterval == 0) out << "." << std::flush;
        for (std::uint32_t i = 0; i < fanIn; ++i, ++s) {
            std::uint32_t pre;
            do {
                program.ensureSeeds();
                const double u = program.ConnNoise.TRandDbl();
                pre = static_cast<std::uint32_t>(static_cast<double>(StartNeuron) + span * u);
            } while ((!allowSelf && pre == post) || used[pre] == post + 1);
            // Stamps of earlier neurons are smaller than post + 1, so the array needs no clearing
            // between neurons. The + 1 keeps neuron 0 distinct from the initial 0.
            used[pre] = post + 1;
            SetWiringPre(s, pre);

            double w;
            if (dist == 'u') {
                program.ensureSeeds();
                const double u = program.WeightNoise.TRandDbl();
                w = p1 + u * (static_cast<double>(p2) - p1);
            } else if (dist == 'n') {
                // Out-of-range draws are repeated, not clamped, so no weights pile up at the
                // bounds. A zero deviate gives an infinite or NaN weight, which fails the test and
                // is redrawn as well.
                do {
                    program.ensureSeeds();
                    double u[2];
                    program.WeightNoise.TRandDblVect(u, 2);
                    w = p1 + (std::sqrt(-2.0 * std::log(u[0])) * std::cos(6.28318530718 * u[1])) * p2;
                } while (!(lo <= w && w <= hi));
            } else {
                w = p1;
            }
            inMatrix.records[s].weight = static_cast<float>(w);
            if (cut > w) {
                ++zeros;
                sumBelow += w;
            } else {
                sumAbove += w;
            }
            ++FanOutCon(pre, QuotaSlot(pre, fanIn));
        }
    }

    // Needs the fan-out counts gathered in the loop above; the wiring follows once the matrices
    // are filled. The empty list lets each synapse take the first slot with room.
    FillFanOutMatrices();
    WireDefaultSynapses({});

    // AveWij averages only weights at or above the cut-off, AveWij0 all of them. Weights 0.05, 0.4
    // and 0.6 with a cut-off of 0.1 give 0.5 and 0.35, and a FracZeroWij of one third.
    SystemVar::SetFloatVar("AveWij", static_cast<float>(sumAbove / static_cast<double>(NumNetworkCon - zeros)));
    SystemVar::SetFloatVar("AveWij0",
                           static_cast<float>(sumAbove + sumBelow) / static_cast<float>(NumNetworkCon));
    SystemVar::SetFloatVar("FracZeroWij", static_cast<float>(zeros) / static_cast<float>(NumNetworkCon));
    out << " done." << std::endl;
}
