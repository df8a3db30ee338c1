// @MakeSequence and @MakeRandSequence. Every random draw comes from
// program::SeqNoise, which noisy external input shares, so the order and
// number of draws here is part of what a script with a given seed produces.
#include "data/sequence_generators.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/output.h"
#include "store/program_state.h"
#include "random/noise.h"
#include "args/command_line.h"
#include "core/error_report.h"
#include "store/system_var.h"
#include "core/tolerance.h"

namespace {

// Sequence indices are unsigned 32-bit numbers.
constexpr std::int64_t kLargestIndex = 4294967295LL;

// One uniform deviate in [0, 1] of the sequence generator, seeding all
// generators first when that has not been done yet.
double drawSeqNoise()
{
    // Checked before each draw, so neither command needs a seeding step of its own, and a call
    // that draws nothing does not trigger seeding from here.
    ProgramState::Current->ensureSeeds();
    return ProgramState::Current->SeqNoise.TRandDbl();
}

// The name may hold nothing yet or a sequence; anything else is fatal. True
// when a sequence will be replaced.
bool checkSequenceName(const std::string& fn, const std::string& name, const CommandLine& ComL)
{
    // The type letter 'u' stands for a name that holds nothing yet. Both commands call this only
    // after their patterns are complete, so a name refused here has already spent the draws of
    // that call.
    const char type = SystemVar::GetVarType(name);
    if (type != 'u' && type != 'S')
        ErrorExit("Error in " + fn + " : " + name + " already exists as another data structure.", ComL);
    return type == 'S';
}

}  // namespace

void MakeSequence(ArgTokenList& args)
{
    static const std::string FunctionName = "MakeSequence";
    static TArg<std::string> SeqName("-name", "new sequence name");
    static TArg<int> SeqLen("-len", "sequence length");
    static TArg<int> NumOn("-non", "number on in each pattern");
    static TArg<int> Overlap("-ol", "overlap between successive patterns", 0);
    static TArg<int> Stutter("-st", "stutter(does not affect sequence length)", 1);
    static TArg<int> StartNeuron("-Nstart", "start neuron", 1);
    static TArg<int> StartPattern("-Pstart", "start pattern", 1);
    static TArg<int> EndPattern("-Pend", "end pattern {-1 defaults to -len}", -1);
    static TArg<double> FireProb("-p", "probability of firing", 1);
    static const CommandLine ComL = [] {
        CommandLine c(FunctionName);
        c.description = "@MakeSequence( ... ) Makes a simple sequence.\n";
        c.StrSet(1, &SeqName);
        c.IntSet(7, &SeqLen, &NumOn, &Overlap, &Stutter, &StartNeuron, &StartPattern, &EndPattern);
        c.DblSet(1, &FireProb);
        return c;
    }();
    ComL.Process(args);

    const std::string name = SeqName.value;
    const int len = SeqLen.value;
    const int non = NumOn.value;
    const int ol = Overlap.value;
    const int st = Stutter.value;
    const int nStart = StartNeuron.value;
    const int pStart = StartPattern.value;
    // Resolved before the range check, so the default end is held to the same rules as one given
    // by the user.
    const int pEnd = EndPattern.value == -1 ? len : EndPattern.value;
    const double p = FireProb.value;

    // Keeps the step between groups from going negative. Equal values pass and give a step of 0,
    // so each filled pattern then covers the same neurons.
    if (non < ol) ErrorExit("Error in " + FunctionName + " : Invalid overlap : NumOn must be greater than Overlap.");
    // Together these tests also force -len to be at least 1, which the cast to an unsigned size in
    // the reserve call relies on.
    if (pStart < 1 || pEnd > len || pStart > pEnd)
        ErrorExit("Error in " + FunctionName + " : Invalid pattern range : " + std::to_string(pStart) + " , " +
                      std::to_string(pEnd) + " with -len of " + std::to_string(len),
                  ComL);
    if (nStart < 1) ErrorExit("Error in " + FunctionName + " : Invalid start neuron : " + std::to_string(nStart), ComL);
    if (p < 0 || p > 1) {
        std::ostringstream msg;
        msg << "Error in " << FunctionName << " : Invalid probability of firing : " << p;
        ErrorExit(msg.str(), ComL);
    }
    // The stutter divides the count of filled patterns.
    if (st < 1) ErrorExit("Error in " + FunctionName + " : Invalid stutter : " + std::to_string(st), ComL);

    // Group starts never decrease (-non >= -ol), so the last filled pattern
    // holds the highest index a call can produce; refuse it before drawing
    // when it does not fit an unsigned 32-bit index.
    const std::int64_t step = static_cast<std::int64_t>(non) - ol;
    // The same formula as in the loop, taken at the last filled pattern, where the count of
    // earlier ones is pEnd - pStart. For patterns 1 to 6 with a stutter of 2 that is 5 / 2 = 2
    // steps.
    const std::int64_t lastStart =
        (static_cast<std::int64_t>(nStart) - 1) + (static_cast<std::int64_t>(pEnd - pStart) / st) * step;
    // With -non at 0 or below, no index is produced, so there is nothing to test.
    if (non > 0 && lastStart + non - 1 > kLargestIndex)
        ErrorExit("Error in " + FunctionName + " : Invalid neuron index : " + std::to_string(lastStart + non - 1) +
                      " is above the largest index 4294967295",
                  ComL);

    // A probability of 1 takes no draws at all and leaves the shared generator where it was. Any
    // lower one, even 0, spends one draw per candidate neuron.
    const bool certain = std::fabs(p - 1.0) < FloatTolerance;
    UISeq sequence;
    sequence.reserve(static_cast<std::size_t>(len));
    std::int64_t filled = 0;   // filled patterns so far
    std::int64_t highest = 0;  // highest index kept
    for (int i = 1; i <= len; ++i) {
        std::vector<unsigned> pattern;
        if (pStart <= i && i <= pEnd) {
            // Integer division holds the group still for st filled patterns in a row: with a
            // stutter of 2, filled counts 0 and 1 give the first group, 2 and 3 the second.
            // Counting filled patterns, not i, makes the first group start at -Pstart.
            const std::int64_t start = (static_cast<std::int64_t>(nStart) - 1) + (filled / st) * step;
            for (std::int64_t j = start; j < start + non; ++j) {
                if (certain || p > drawSeqNoise()) {
                    pattern.push_back(static_cast<unsigned>(j));
                    highest = std::max(highest, j);
                }
            }
            ++filled;
        }
        // Patterns outside -Pstart..-Pend are added empty, so the sequence has exactly -len
        // patterns.
        sequence.push_back(std::move(pattern));
    }

    const bool replacing = checkSequenceName(FunctionName, name, ComL);
    std::ostream& out = *Output::StdOut;
    out << (replacing ? "Replacing" : "Creating") << " sequence '" << name
        << "' with a simple sequence:\n\tLength = " << len << ", FireRate = " << p << ", Patterns = " << pStart
        << ".." << pEnd << ", Neurons = " << (non != 0 ? nStart : 0) << ".." << highest + 1
        << ",\n\tNumber On = " << non << ", Overlap = " << ol << ", Stutter = " << st << std::endl;
    SystemVar::insertSequence(name, sequence);
}

void MakeRandSequence(ArgTokenList& args)
{
    static const std::string FunctionName = "MakeRandSequence";
    static TArg<std::string> SeqName("-name", "new sequence name");
    static TArg<int> SeqLen("-len", "sequence length");
    static TArg<int> StartNeuron("-Nstart", "start neuron", 1);
    static TArg<int> EndNeuron("-Nend", "end neuron {-1 defaults to ni}", -1);
    static TArg<int> StartPattern("-Pstart", "start pattern", 1);
    static TArg<int> EndPattern("-Pend", "end pattern {-1 defaults to -len}", -1);
    static TArg<double> FireProb("-p", "probability of firing");
    static FlagArg Force("-pForce", "-nopForce", "forces global probability of firing", true);
    static const CommandLine ComL = [] {
        CommandLine c(FunctionName);
        c.description = "@MakeRandSequence( ... ) creates a sequence with sections of random firing.\n";
        c.StrSet(1, &SeqName);
        c.IntSet(5, &SeqLen, &StartNeuron, &EndNeuron, &StartPattern, &EndPattern);
        c.DblSet(1, &FireProb);
        c.FlagSet(1, &Force);
        return c;
    }();
    ComL.Process(args);

    const std::string name = SeqName.value;
    const int len = SeqLen.value;
    const int nStart = StartNeuron.value;
    // The default end is looked up on each call, so it follows the current value of ni. If that is
    // below -Nstart, the range check that follows refuses it.
    int nEnd = EndNeuron.value == -1 ? SystemVar::GetIntVar("ni") : EndNeuron.value;
    const int pStart = StartPattern.value;
    const int pEnd = EndPattern.value == -1 ? len : EndPattern.value;
    double p = FireProb.value;
    bool forced = Force.value;

    if (nStart < 1 || nEnd < nStart)
        ErrorExit("Error in " + FunctionName + " : Neuron range invalid : " + std::to_string(nStart) + " , " +
                      std::to_string(nEnd),
                  ComL);
    if (pStart < 1 || pEnd > len || pStart > pEnd)
        ErrorExit("Error in " + FunctionName + " : Pattern range invalid : " + std::to_string(pStart) + " , " +
                      std::to_string(pEnd) + " with -len = " + std::to_string(len),
                  ComL);
    if (p < 0 || p > 1) {
        std::ostringstream msg;
        msg << "Error in " << FunctionName << " : Probability of firing invalid : " << p;
        ErrorExit(msg.str(), ComL);
    }

    // Fits an int even for the widest range, because -Nstart is at least 1 by now.
    const int rangeSize = nEnd - nStart + 1;
    // The number of neurons to switch on, rounded to the nearest whole number with halves going
    // up: a rate of 0.25 over 10 neurons gives 2.5 + 0.5, so 3.
    const int expected = static_cast<int>(p * rangeSize + 0.5);
    // Forcing means that each filled pattern gets exactly the expected number of neurons. The two
    // extremes need no search for free neurons and are handed to the plain branch instead.
    if (forced) {
        if (expected == rangeSize) {
            // Every neuron of the range, still drawn one by one.
            forced = false;
            p = 1;
        } else if (expected == 0) {
            forced = false;
            p = 0;
        } else {
            // From here on p is the rate really reached, such as 3 of 10 giving 0.3, and this is
            // the rate that the report shows.
            p = static_cast<float>(expected) / static_cast<float>(rangeSize);
        }
    }
    // A negligible rate visits no neuron at all, forced or not.
    if (p < FloatTolerance) nEnd = 0;

    UISeq sequence;
    sequence.reserve(static_cast<std::size_t>(len));
    // Marks the indices already in the pattern being forced, relative to the
    // start of the range; cleared again after each pattern.
    std::vector<bool> taken;
    if (forced && nEnd != 0) taken.assign(static_cast<std::size_t>(rangeSize), false);
    // Lies just under -Nend + 1, so that a deviate of exactly 1 still truncates to -Nend and not
    // to the neuron after it.
    const double top = static_cast<double>(nEnd) + 1.0 - FloatEpsilon;
    for (int i = 1; i <= len; ++i) {
        std::vector<unsigned> pattern;
        if (pStart <= i && i <= pEnd && nEnd != 0) {
            if (forced) {
                pattern.reserve(static_cast<std::size_t>(expected));
                // Draws until enough different neurons are found, so the number of draws varies
                // from pattern to pattern. It can finish because expected is below the size of the
                // range here, which leaves a free neuron at each step.
                while (pattern.size() < static_cast<std::size_t>(expected)) {
                    const double u = drawSeqNoise();
                    // For neurons 3 to 6 and a deviate of 0.6 the sum is about 5.4, which
                    // truncates to neuron 5, so index 4. Its slot is 4 - 2 = 2.
                    auto index =
                        static_cast<std::int64_t>(static_cast<double>(nStart) + u * (top - nStart)) - 1;
                    // Near 2^31 the double sums round up to -Nend itself; keep
                    // the index inside the range.
                    index = std::min(index, static_cast<std::int64_t>(nEnd) - 1);
                    const auto slot = static_cast<std::size_t>(index - (nStart - 1));
                    if (taken[slot]) continue;  // a repeat spends the draw
                    taken[slot] = true;
                    pattern.push_back(static_cast<unsigned>(index));
                }
                // Indices were found in random order, while @SaveData reads a pattern as
                // ascending: it fills the gaps between neighbours with zeros and takes the last
                // entry as the highest.
                std::sort(pattern.begin(), pattern.end());
                // Undoes only the marks this pattern set, which avoids sweeping the whole range
                // for each pattern. A mark left behind would bar that neuron from later patterns.
                for (unsigned index : pattern) taken[index - static_cast<unsigned>(nStart - 1)] = false;
            } else {
                // One draw per neuron in rising order, so the indices need no sorting and a filled
                // pattern always costs the size of the range in draws. That holds for a rate of 1
                // too, unlike in MakeSequence.
                for (std::int64_t j = static_cast<std::int64_t>(nStart) - 1; j <= static_cast<std::int64_t>(nEnd) - 1;
                     ++j)
                    if (p > drawSeqNoise()) pattern.push_back(static_cast<unsigned>(j));
            }
        }
        sequence.push_back(std::move(pattern));
    }

    // Must run before the insert, which is what would change the answer from new to replaced.
    const bool replacing = checkSequenceName(FunctionName, name, ComL);
    *Output::StdOut << (replacing ? "Replaced" : "Created") << " Sequence " << name
                    << " with a random sequence\n\tLength = " << len << ", Rate = " << p << ", Patterns = " << pStart
                    << ".." << pEnd << ", Neurons = " << nStart << ".." << nEnd << std::endl;
    SystemVar::insertSequence(name, sequence);
}
