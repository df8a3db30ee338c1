// The free-running and the competitive time step.
#include "engine/time_step.h"

#include <span>

#include "engine/firing.h"
#include "engine/integration.h"
#include "engine/synaptic_activation.h"
#include "model/population.h"
#include "network/network_state.h"
#include "store/network_globals.h"
#include "store/program_state.h"

// Advances the network by one time step, free-running or competitive. Either kind first delivers
// the spikes held in the Fired history, then moves timeStep on, builds the somatic excitation and
// settles which neurons fire. Learning comes last because it works on the new entry 0 of Fired.
// The stages pass their results on through shared network arrays, so their order matters.
std::uint64_t TimeStepsRun = 0;

namespace {

// Scratch lists kept from step to step so that a step allocates nothing
// once they have grown to the network's size.
std::vector<IxSumwz> candidates;
std::vector<std::uint32_t> tiedScratch;
std::vector<std::uint32_t> drivenList;

// Entry 1 is the preceding step only after this step's firing has been entered; a history with a
// single entry gives an empty span.
std::span<const std::uint32_t> previousFiring()
{
    if (Fired.size() < 2) return {};
    return {Fired[1].data(), Fired[1].size()};
}

// Adds to a running total that Train zeroes once per call, so it spans that call's trials.
void addTiesPicked(std::uint32_t t)
{
    if (t == 0) return;
    SystemVar::SetIntVar("NumTiesPicked", SystemVar::GetIntVar("NumTiesPicked") + static_cast<int>(t));
}

}  // namespace

void FireSingleNeuron(std::uint32_t neuron)
{
    // Callers hand over each neuron once per step: a second call would list it twice in Fired[0]
    // while zi stays 1.
    zi[neuron] = 1;
    Fired[0].push_back(neuron);
}

void createSelectArray(const StepParams& params, std::vector<IxSumwz>& items, const xInput& input, int first,
                       int last)
{
    const bool force = params.compForce;
    // A neuron past the end of isDriven counts as not driven and becomes a candidate.
    const auto flags = static_cast<long long>(input.isDriven.size());
    for (int i = first; i <= last; ++i) {
        if (force && i < flags && input.isDriven[static_cast<std::size_t>(i)])
            FireSingleNeuron(i);
        else
            items.push_back({i, static_cast<double>(somaExc[static_cast<std::size_t>(i)])});
    }
}

void Present(const StepParams& params, const xInput& input, Matrix& V, Matrix& U, bool interneuronLearning,
             bool synapticModification)
{
    // Interneurons: feedback ones see the previous step's firing, feed-forward
    // ones this step's input.
    for (Population& pop : Population::Member) {
        // Taken before this step fires anything, while entry 0 still holds the previous step's
        // neurons.
        const std::span<const std::uint32_t> lastFiring(Fired[0].data(), Fired[0].size());
        for (Interneuron& in : pop.fbInterneurons) in.calcExcitation(lastFiring, pop.firstNeuron, pop.lastNeuron);
        for (Interneuron& in : pop.ffInterneurons) in.calcExcitation(input, pop.firstNeuron, pop.lastNeuron);
    }

    CalcSynapticActivation(params, Fired, input);
    // Delivery must run on the old time: at timeStep 0 it forgets earlier activations, and
    // advancing first would skip that.
    timeStep += 1;
    ++TimeStepsRun;
    CalcDendriticExcitation(params);
    CalcSomaDecay(params);
    CalcDendriticToSomaInput(params, input, false);
    CalcSomaResponse(params, input, V, U);

    if (interneuronLearning) {
        // Entry 0 now holds this step's firing. Feedback weights learn from it and the previous
        // firing, feed-forward weights from it and the driven neurons.
        const std::span<const std::uint32_t> now(Fired[0].data(), Fired[0].size());
        const std::span<const std::uint32_t> before = previousFiring();
        drivenList.clear();
        for (std::size_t i = 0; i < input.isDriven.size(); ++i)
            if (input.isDriven[i]) drivenList.push_back(static_cast<std::uint32_t>(i));
        const std::span<const std::uint32_t> driven(drivenList.data(), drivenList.size());
        for (Population& pop : Population::Member) {
            for (Interneuron& in : pop.fbInterneurons)
                in.updateInternrnWeights(now, before, pop.firstNeuron, pop.lastNeuron);
            for (Interneuron& in : pop.ffInterneurons)
                in.updateInternrnWeights(now, driven, pop.firstNeuron, pop.lastNeuron);
        }
    }

    if (synapticModification) SynapticModification(params);
}

void CompPresent(const StepParams& params, const xInput& input, bool synapticModification)
{
    const int k0 = CompetitiveQuota(ni, params.activity);

    CalcSynapticActivation(params, Fired, input);
    // Overwrites the dendritic excitation with this step's sums, so none of its earlier value
    // carries over.
    dendExc.assign(sumwz.begin(), sumwz.end());
    enqueueDendriticResponse(dendExc, sumwz_inhdiv, sumwz_inhsub);
    timeStep += 1;
    ++TimeStepsRun;
    CalcSomaDecay(params);
    CalcDendriticToSomaInput(params, input, true);

    // Must follow delivery, which reads the old history, and precede createSelectArray, which may
    // already put forced neurons into entry 0.
    zi.assign(ni, 0);
    Fired.advance();
    candidates.clear();
    createSelectArray(params, candidates, input, 0, static_cast<int>(ni) - 1);

    // The quota left after the forced firings, within 0..candidates.
    const std::uint32_t k =
        ClampQuota(static_cast<std::int64_t>(k0) - static_cast<std::int64_t>(Fired[0].size()), candidates.size());
    // With k0 = 10 and 3 forced firings k is 7, given enough candidates; with 12 forced, the
    // signed difference -2 becomes 0.
    Threshold = static_cast<float>(selectCutOff(k, candidates.size(), candidates.data()));

    ProgramState& program = *ProgramState::Current;
    const std::uint32_t picked = FireTiedNeurons(
        k, static_cast<double>(Threshold), candidates.data(), candidates.size(), program.TieNoise,
        [&program] { program.ensureSeeds(); }, [](int neuron) { FireSingleNeuron(static_cast<std::uint32_t>(neuron)); },
        tiedScratch);
    addTiesPicked(picked);
    // These neurons follow the forced and tied ones in Fired[0]; later deliveries take their
    // failure draws in that list order, so reordering would change the random outcome.
    FireNonTiedNeurons(k, candidates.data(), [](int neuron) { FireSingleNeuron(static_cast<std::uint32_t>(neuron)); });

    if (synapticModification) SynapticModification(params);
}
