// The reset of short-term state and @ResetFiring.
#include "engine/reset.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "args/command_line.h"
#include "core/error_report.h"
#include "core/output.h"
#include "core/tolerance.h"
#include "model/population.h"
#include "network/network_state.h"
#include "engine/integration.h"
#include "engine/step_params.h"
#include "engine/synaptic_activation.h"
#include "engine/time_step.h"
#include "store/program_state.h"
#include "store/system_var.h"

namespace {

// Shared by the reset steps: the step's firing as an external input.
xInput resetInput;

// Delivers the firing in entry 0 of Fired (with zi set to match) through
// the interneurons, the synapses and the dendritic stage, at time step 0.
void driveResetStep(const StepParams& params)
{
    const std::vector<std::uint32_t>& fired = Fired[0];
    // The reset firing is both the previous step's firing and this step's
    // input: feedback and feed-forward interneurons see the same list.
    for (Population& p : Population::Member)
        for (std::vector<Interneuron>* list : {&p.fbInterneurons, &p.ffInterneurons})
            for (Interneuron& in : *list) in.calcExcitation(fired, p.firstNeuron, p.lastNeuron);
    resetInput.isDriven.assign(zi.begin(), zi.end());
    resetInput.numDriven = static_cast<std::int64_t>(std::count(zi.begin(), zi.end(), 1));
    CalcSynapticActivation(params, Fired, resetInput);
    CalcDendriticExcitation(params);
}

// A new step of the history with nobody fired yet.
void beginResetStep()
{
    std::fill(zi.begin(), zi.end(), 0);
    Fired.advance();
}

void patternResetStep(const StepParams& params, const std::vector<unsigned>& pattern)
{
    beginResetStep();
    for (unsigned i : pattern)
        if (i >= ni) ErrorExit("Error in ResetSTM: Pattern in ResetPattern contains input outside defined region!\n");
    for (unsigned i : pattern) FireSingleNeuron(i);
    driveResetStep(params);
}

// The number of neurons of a population of n that random reset activity a
// fires: round(n * a), held within 0..n.
std::uint32_t resetCount(std::uint32_t n, float a)
{
    const double c = static_cast<double>(static_cast<float>(n) * a) + 0.5;
    if (!(c >= 1.0)) return 0;
    if (c >= static_cast<double>(n)) return n;
    return static_cast<std::uint32_t>(c);
}

void randomResetStep(const StepParams& params)
{
    beginResetStep();
    const float a0 = SystemVar::GetFloatVar("ResetAct");
    ProgramState& program = *ProgramState::Current;
    for (const Population& p : Population::Member) {
        if (p.firstNeuron >= ni || p.lastNeuron < p.firstNeuron) continue;
        const std::uint32_t last = std::min<std::uint32_t>(p.lastNeuron, ni - 1);
        const std::uint32_t n = last - p.firstNeuron + 1;
        const float a = p.neuronType ? p.neuronType->getParameter<float>("ResetAct", a0) : a0;
        const std::uint32_t c = resetCount(n, a);
        const double range = static_cast<double>(n) - FloatEpsilon;
        for (std::uint32_t drawn = 0; drawn < c; ++drawn) {
            std::uint32_t j;
            do {
                program.ensureSeeds();
                j = p.firstNeuron + static_cast<std::uint32_t>(program.ResetNoise.TRandDbl() * range);
            } while (zi[j]);
            FireSingleNeuron(j);
        }
    }
    driveResetStep(params);
}

}  // namespace

void ResetSTM()
{
    AllocateRuleStorageAndAdviseHugePages();
    ResetSTM(BuildStepParams());
}

void ResetSTM(const StepParams& params)
{
    static const CommandLine ComL("ResetSTM");
    const std::size_t n = ni;

    Fired.reset(static_cast<std::size_t>(maxAxonalDelay) + 1, n);
    somaExc.assign(n, 0.0f);
    std::fill(VarKConductanceArray.begin(), VarKConductanceArray.end(), 0.0f);
    timeStep = 0;

    // Every synapse forgets its activations. The activation-time lists are
    // emptied too: the clock restarts, so times from before the reset would
    // lie in the future of the new trial and the lists would only grow.
    ForgetAllActivations();

    const float vStart = SystemVar::GetFloatVar("IzhvStart");
    if (std::fabs(vStart + 1.0f) > FloatTolerance) {
        IzhV.assign(n, vStart);
        IzhU.assign(n, SystemVar::GetFloatVar("IzhuStart"));
    }
    resetDendriticQueues();
    std::size_t resetSteps = 1;
    for (Population& p : Population::Member) {
        for (std::vector<Interneuron>* list : {&p.fbInterneurons, &p.ffInterneurons})
            for (Interneuron& in : *list) in.restart();
        if (p.neuronType) resetSteps = std::max(resetSteps, p.neuronType->combinedFilter.size());
    }

    const std::string patternName = SystemVar::GetStrVar("ResetPattern");
    if (!patternName.empty()) {
        *Output::StdOut << "Resetting with pattern" << std::endl;
        const UISeq patterns = SystemVar::getSequence(patternName, "ResetSTM", ComL);
        for (const std::vector<unsigned>& pattern : patterns) patternResetStep(params, pattern);
    } else {
        for (std::size_t k = 0; k < resetSteps; ++k) randomResetStep(params);
    }
    *Output::StdOut << "Reset done." << std::endl;
}

void ResetFiring(ArgTokenList& args)
{
    static const std::string FunctionName = "ResetFiring";
    static const CommandLine ComL = [] {
        CommandLine c(FunctionName);
        c.description = "@ResetFiring() manually resets the network firing.";
        return c;
    }();
    ComL.Process(args);
    if (!ProgramState::Current->isNetworkCreated)
        ErrorExit("Error: You must call @CreateNetwork() before you can reset the network firing.");
    CheckNetworkSize(FunctionName);
    ResetSTM();
}
