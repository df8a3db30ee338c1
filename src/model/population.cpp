// Populations and their interneurons: one step of an interneuron, the
// feedback and feed-forward sums, the interneuron learning rule, the mean
// inhibitions, the loading of parameters at network creation, the look-up of
// a neuron's type and @AddInterneuron.
#include "model/population.h"

#include <cmath>
#include <string>

#include "args/command_line.h"
#include "core/error_report.h"
#include "core/output.h"
#include "core/tolerance.h"
#include "model/model_report.h"
#include "store/program_state.h"

// Models groups of neurons that share a type, each with feedback and feed-forward interneurons
// that turn the group's activity into inhibition. Interneurons are added before the network
// exists; initInterneurons then sizes their weights and loads their parameters, which must happen
// before the weighted sums or the learning rule index those weights. In a step, a weighted sum of
// active neurons passes through a delay line, a filter and a decay to become the excitation.
// updateInternrnWeights shifts the weights according to how far activity lies from its target, and
// the mean inhibitions read the last excitation of each interneuron.
std::vector<Population> Population::Member;

namespace {

const std::string NoBufferMessage = "Attempted to create an Interneuron with no buffer";
const std::string NoBufferChangeMessage = "Attempted to alter Interneuron to have no buffer";

// Both ends belong to the range, as in all neuron ranges of this file.
bool inRange(std::uint32_t n, std::uint32_t first, std::uint32_t last) { return first <= n && n <= last; }

// A delay read as a signed number from a variable or a type's parameter; a
// value below 1 would make an empty (or, unsigned, an enormous) delay line.
std::uint32_t checkedDelay(int delay)
{
    if (delay < 1) ErrorExit(NoBufferChangeMessage);
    return static_cast<std::uint32_t>(delay);
}

}  // namespace

Interneuron::Interneuron(float decay, std::uint32_t delay) : excDecay(decay), maxTimeOffset(delay)
{
    if (delay == 0) ErrorExit(NoBufferMessage);
    // The zeros stand for steps before the first input, so a delay of 3 returns 0 twice before the
    // first input comes out on the third call.
    inputBuffer.assign(delay, 0.0);
}

void Interneuron::setMaxTimeOffset(std::uint32_t delay)
{
    if (delay == 0) ErrorExit(NoBufferChangeMessage);
    // The newest input is at the front. Growing adds zeros there, so inputs already waiting still
    // come out in their old order and the gap follows them; shrinking drops the oldest inputs.
    maxTimeOffset = delay;
    while (inputBuffer.size() < delay) inputBuffer.push_front(0.0);
    while (inputBuffer.size() > delay) inputBuffer.pop_back();
}

float Interneuron::calcExcitation(float input)
{
    // The push comes before the read at the back, so a delay of 1 hands the present input straight
    // through.
    inputBuffer.push_front(static_cast<double>(input));
    if (inputBuffer.size() > maxTimeOffset) inputBuffer.pop_back();

    // The input of maxTimeOffset - 1 steps ago becomes the newest delayed input.
    const float delayed = static_cast<float>(inputBuffer.back());
    // Dropping the oldest before inserting keeps the length fixed once there is an element.
    // restart sets that length to one slot per filter value.
    if (!delayedInputs.empty()) delayedInputs.pop_back();
    delayedInputs.insert(delayedInputs.begin(), delayed);

    double sum = 0.0;
    // The shorter length bounds the sum, so neither vector is read past its end when their sizes
    // differ.
    const std::size_t n = std::min(filter.size(), delayedInputs.size());
    for (std::size_t i = 0; i < n; ++i) {
        const float product = filter[i] * delayedInputs[i];
        sum += product;
    }
    float e = static_cast<float>(sum);
    // Only a negative last excitation means "none yet"; 0 is mixed in.
    if (lastExcitation >= 0.0f) e = e * excDecay + lastExcitation * (1.0f - excDecay);
    // Stored without mult, because meanInhibition applies mult itself. With excDecay 0.25, a
    // previous excitation of 2 and a new sum of 6, the stored value is 6 * 0.25 + 2 * 0.75 = 3; an
    // excDecay of 1 keeps no memory.
    lastExcitation = e;
    return static_cast<float>(static_cast<double>(e) * mult);
}

float Interneuron::calcExcitation(const xInput& input, std::uint32_t first, std::uint32_t last)
{
    double sum = 0.0;
    // For an empty isDriven, size() - 1 wraps to a huge number, which is why the loop stands
    // behind the empty check. The 64-bit bound and index also let the loop end when last is the
    // largest 32-bit value.
    const std::uint64_t end = std::min<std::uint64_t>(last, input.isDriven.size() - 1);
    if (!input.isDriven.empty())
        for (std::uint64_t i = first; i <= end; ++i)
            if (input.isDriven[i]) sum += weights[i - firstNeuron];
    return calcExcitation(static_cast<float>(sum));
}

float Interneuron::calcExcitation(std::span<const std::uint32_t> fired, std::uint32_t first, std::uint32_t last)
{
    double sum = 0.0;
    // Fired neurons outside the range are skipped. Weights are stored from firstNeuron on, so
    // first must not lie below it and last must not lie beyond the sized weights.
    for (std::uint32_t i : fired)
        if (inRange(i, first, last)) sum += weights[i - firstNeuron];
    return calcExcitation(static_cast<float>(sum));
}

void Interneuron::updateInternrnWeights(std::span<const std::uint32_t> fired, std::span<const std::uint32_t> targets,
                                        std::uint32_t first, std::uint32_t last)
{
    // A rate of zero, a negative rate or NaN switches learning off entirely; avgError then stays
    // as it is too.
    if (!(synModRate > static_cast<double>(FloatTolerance))) return;

    double count = 0.0;
    for (std::uint32_t i : fired) {
        if (!inRange(i, first, last)) continue;
        // In weighted mode a neuron counts by its weight both here and in the denominator, so the
        // measure remains a share of the total; otherwise it is the plain fraction of neurons that
        // fired.
        count += useWeightedActAvg ? static_cast<double>(weights[i - firstNeuron]) : 1.0;
    }
    double denominator;
    if (useWeightedActAvg) {
        denominator = 0.0;
        for (std::uint64_t j = first; j <= last; ++j) denominator += weights[j - firstNeuron];
    } else {
        denominator = static_cast<double>(last) - static_cast<double>(first) + 1.0;
    }
    // With every weight at 0 nothing can be measured: the activity counts as
    // 0 rather than 0/0, which would poison avgError and every weight.
    const double measured = denominator == 0.0 ? 0.0 : count / denominator;

    // If 2 of 10 neurons fire in plain mode, with an adjustment of 1 and a target of 0.1, the
    // error is 0.2 - 0.1 = 0.1. With actAvgRate 0 and synModRate 0.5, each listed target's weight
    // rises by 0.05.
    const double error = weightedActAvgAdj * measured - activity;
    // actAvgRate is the share of the old average that is kept, so 0 follows the present error
    // alone and 1 never takes in a new one.
    avgError = actAvgRate * avgError + (1.0 - actAvgRate) * error;

    for (std::uint32_t t : targets) {
        if (!inRange(t, first, last)) continue;
        float& w = weights[t - firstNeuron];
        w = static_cast<float>(static_cast<double>(w) + synModRate * avgError);
        // Too little activity lowers the weights, and this floor keeps an excitatory input from
        // turning negative.
        if (w < 0.0f) w = 0.0f;
    }
}

void Interneuron::restart()
{
    setMaxTimeOffset(maxTimeOffset);
    // One slot per filter value, so that the next excitation can use the whole filter.
    delayedInputs.assign(filter.size(), 0.0f);
    // The negative mark makes the next excitation start from its own sum instead of mixing in the
    // previous run.
    lastExcitation = -1.0f;
}

// type must not be null, as it is dereferenced here. forceExt is sampled once, so parameter
// changes made later do not update it by themselves.
Population::Population(std::uint32_t first, std::uint32_t last, NeuronType* type)
    : firstNeuron(first), lastNeuron(last), neuronType(type), forceExt(type->forceExt())
{
    // One interneuron of each kind, with no decay memory and a delay of 1, exists from the start;
    // AddInterneuron adds to these and does not replace them.
    fbInterneurons.emplace_back(1.0f, 1);
    ffInterneurons.emplace_back(1.0f, 1);
}

namespace {

// Average of the last excitations weighted by mult: strengths 1 and 3 with excitations 2 and 4
// give (2 + 12) / 4 = 3.5. The strengths must not sum to zero.
float meanInhibition(const std::vector<Interneuron>& interneurons)
{
    float S = 0.0f;
    float T = 0.0f;
    for (const Interneuron& in : interneurons) {
        const float m = static_cast<float>(in.mult);
        S += m;
        T += m * in.lastExcitation;
    }
    return T / S;
}

}  // namespace

float Population::getFeedbackInhibition() const { return meanInhibition(fbInterneurons); }
float Population::getFeedforwardInhibition() const { return meanInhibition(ffInterneurons); }

void Population::updateFBInterneuronAxonalDelay(std::uint32_t delay)
{
    for (Interneuron& in : fbInterneurons) in.setMaxTimeOffset(delay);
}

void Population::updateFFInterneuronAxonalDelay(std::uint32_t delay)
{
    for (Interneuron& in : ffInterneurons) in.setMaxTimeOffset(delay);
}

std::pair<std::uint32_t, std::uint32_t> Population::interneuronDelays() const
{
    const NeuronType& type = *neuronType;
    // Both delays are checked before either is returned, so a bad feed-forward value ends the run
    // before any delay line is resized.
    const std::uint32_t fb = checkedDelay(type.paramOrIntVar("FBInternrnAxonalDelay"));
    const std::uint32_t ff = checkedDelay(type.paramOrIntVar("FFInternrnAxonalDelay"));
    return {fb, ff};
}

void Population::initInterneurons()
{
    const NeuronType& type = *neuronType;
    // The range includes its last neuron, hence the + 1: neurons 10 to 19 need 10 weights, and
    // neuron 12 uses index 2.
    const std::size_t size = static_cast<std::size_t>(lastNeuron - firstNeuron) + 1;
    for (auto* list : {&fbInterneurons, &ffInterneurons})
        for (Interneuron& in : *list) {
            in.weights.assign(size, 1.0f);
            in.firstNeuron = firstNeuron;
        }

    const double activity = type.paramOrFloatVar("Activity");
    for (auto* list : {&fbInterneurons, &ffInterneurons})
        for (Interneuron& in : *list) in.activity = activity;

    const double lambdaFB = type.paramOrFloatVar("lambdaFB");
    for (Interneuron& in : fbInterneurons) in.synModRate = lambdaFB;
    const double lambdaFF = type.paramOrFloatVar("lambdaFF");
    for (Interneuron& in : ffInterneurons) in.synModRate = lambdaFF;

    const double actAvgRate = type.paramOrFloatVar("PyrToInternrnWtAdjDecay");
    for (auto* list : {&fbInterneurons, &ffInterneurons})
        for (Interneuron& in : *list) in.actAvgRate = actAvgRate;

    // Goes through the setter and not a plain assignment, because the buffer length has to change
    // together with maxTimeOffset.
    const auto [fbDelay, ffDelay] = interneuronDelays();
    updateFBInterneuronAxonalDelay(fbDelay);
    updateFFInterneuronAxonalDelay(ffDelay);

    const float excDecay = type.paramOrFloatVar("InternrnExcDecay");
    for (auto* list : {&fbInterneurons, &ffInterneurons})
        for (Interneuron& in : *list) in.excDecay = excDecay;
}

const NeuronType& findNeuronType(std::uint32_t neuron)
{
    // The population that holds the neuron, so that populations declared out
    // of order still give each neuron its own type.
    for (const Population& p : Population::Member)
        if (p.firstNeuron <= neuron && neuron <= p.lastNeuron) return *p.neuronType;
    ErrorExit("Neuron " + std::to_string(neuron) + " was not found in any population.");
}

void AddInterneuron(ArgTokenList& args)
{
    static TArg<std::string> TypeName("-neurontype", "Neuron type that this interneuron feeds into/out of",
                                      "default");
    static FlagArg IsFeedback("-feedback", "-feedforward", "Is a feedback interneuron", true);
    static TArg<double> ExcDecay("-excdecay", "Decay rate of interneuron excitation", 1.0);
    static TArg<double> SynModRate("-lambda", "Synaptic modification rate", 0.0);
    static TArg<double> ActAvgRate("-alpha", "Decay rate for synaptic mofidication", 0.0);
    static TArg<double> Mult("-mult", "Strength this interneuron has relative to other interneurons", 1.0);
    static TArg<int> BuffSize("-axdelay", "Time delay into interneuron", 1);
    static const CommandLine ComL = [] {
        CommandLine c("AddInterneuron");
        c.description = "@AddInterneuron() Creates/adds an interneuron to a population.\n";
        c.StrSet(1, &TypeName);
        c.FlagSet(1, &IsFeedback);
        c.DblSet(4, &ExcDecay, &SynModRate, &ActAvgRate, &Mult);
        c.IntSet(1, &BuffSize);
        return c;
    }();
    ComL.Process(args);

    // Weights are sized by initInterneurons, so an interneuron added after that would have none to
    // index.
    if (ProgramState::Current->isNetworkCreated)
        ErrorExit("Error: You must call @AddInterneuron prior to @CreateNetwork().");

    bool found = false;
    for (Population& p : Population::Member) {
        // Matching goes by type name, so each population of that type receives a separate
        // interneuron with its own buffer and weights.
        if (p.neuronType->name != TypeName.value) continue;
        found = true;
        // Read as signed: a negative delay must not become an enormous line.
        if (BuffSize.value < 1) ErrorExit(NoBufferMessage);
        Interneuron in(static_cast<float>(ExcDecay.value), static_cast<std::uint32_t>(BuffSize.value));
        in.synModRate = SynModRate.value;
        in.actAvgRate = ActAvgRate.value;
        in.mult = Mult.value;
        (IsFeedback.value ? p.fbInterneurons : p.ffInterneurons).push_back(std::move(in));
    }
    // The delay is checked only after a match, so an unknown type is reported as such even when
    // the delay is bad too.
    if (!found) PlainErrorExit("-neurontype '" + TypeName.value + "' not found");
}
