// Dendritic excitation, the dendritic queues and the somatic stage.
#include "engine/integration.h"

#include <cmath>
#include <span>

#include "core/tolerance.h"
#include "network/network_state.h"
#include "store/network_globals.h"

namespace {

// Carries the synaptic sums to the somatic excitation. CalcDendriticExcitation turns sumwz into
// dendExc and pushes it, with the two inhibitory sums, into per-neuron queues;
// CalcDendriticToSomaInput filters those queues and adds the result to somaExc, which
// CalcSomaDecay must already have decayed. somaExc persists between steps, so each step builds on
// what the last one left. The queues need their lengths from resetDendriticQueues before they can
// hold anything.
inline bool inRange(std::uint32_t n, const PopulationStepParams& pop)
{
    return !pop.empty && n >= pop.first && n <= pop.last;
}

inline std::span<const float> filterOf(const PopulationStepParams& pop)
{
    return {pop.filter->data(), pop.filter->size()};
}

}  // namespace

void CalcDendriticExcitation(const StepParams& params)
{
    // Without this, a neuron whose sum is negligible would push last step's value again.
    dendExc.assign(ni, 0.0f);
    const float denomMult = params.denomMult;
    for (const PopulationStepParams& pop : params.populations) {
        const double FB = pop.population->getFeedbackInhibition();
        const double FF = pop.population->getFeedforwardInhibition();
        const float d = static_cast<float>(static_cast<double>(params.KFBDend) * FB +
                                           static_cast<double>(params.KFFDend) * FF +
                                           static_cast<double>(params.K0Dend));
        if (!pop.empty) {
            for (std::uint32_t i = pop.first; i <= pop.last; ++i) {
                const float s = sumwz[i];
                if (std::fabs(s) > FloatTolerance) {
                    dendExc[i] = s;
                    // With s = 2, denomMult = 1 and d = 2 this gives 2 / 4 = 0.5; for a positive
                    // denomMult the result levels off towards 1 / denomMult as s grows.
                    if (params.useDendInh) dendExc[i] = s / (s * denomMult + d);
                }
            }
        }
        // Emptying comes before the push at the end, so a dumped neuron loses its older entries
        // but still receives this step's values.
        if (pop.dumpDendrite > 0)
            for (std::uint32_t n : Fired[0])
                if (inRange(n, pop)) dendriteQueues.clearNeuron(n);
    }
    enqueueDendriticResponse(dendExc, sumwz_inhdiv, sumwz_inhsub);
}

void enqueueDendriticResponse(const std::vector<float>& exc, const std::vector<float>& inhdiv,
                              const std::vector<float>& inhsub)
{
    std::size_t b = dendriteQueues.neurons();
    if (exc.size() < b) b = exc.size();
    for (const Population& pop : Population::Member) {
        for (std::size_t i = pop.firstNeuron; i <= pop.lastNeuron && i < b; ++i)
            dendriteQueues.push(i, exc[i], inhdiv[i], inhsub[i]);
        // Populations listed after one that reaches b are not visited, so this relies on Member
        // being in ascending neuron order.
        if (static_cast<std::size_t>(pop.lastNeuron) + 1 >= b) break;
    }
}

void resetDendriticQueues()
{
    std::vector<std::uint32_t> lengths(ni, 0);
    for (const Population& pop : Population::Member) {
        const auto length = static_cast<std::uint32_t>(pop.neuronType->combinedFilter.size());
        for (std::uint64_t i = pop.firstNeuron; i <= pop.lastNeuron && i < ni; ++i)
            lengths[static_cast<std::size_t>(i)] = length;
    }
    dendriteQueues.resize(lengths);
}

void CalcSomaDecay(const StepParams& params)
{
    for (const PopulationStepParams& pop : params.populations) {
        if (pop.empty) continue;
        const float y = pop.yDecay;
        const float D = pop.dumpConst;
        const bool dump = std::fabs(D) > FloatTolerance;
        if (std::fabs(y) > FloatTolerance) {
            // The dump is taken off before the decay and is scaled with it: an excitation of 2
            // with D = 0.5 and y = 0.5 becomes 0.75.
            if (dump)
                for (std::uint32_t n : Fired[0])
                    if (inRange(n, pop)) somaExc[n] -= D;
            for (std::uint32_t i = pop.first; i <= pop.last; ++i) somaExc[i] = y * somaExc[i];
        } else {
            // A negligible y leaves no carry-over, and the dump that follows is not scaled.
            for (std::uint32_t i = pop.first; i <= pop.last; ++i) somaExc[i] = 0.0f;
            if (dump)
                for (std::uint32_t n : Fired[0])
                    if (inRange(n, pop)) somaExc[n] = -D;
        }
    }
}

void CalcDendriticToSomaInput(const StepParams& params, const xInput& input, bool competitive)
{
    using Q = DendriticQueues;
    // This path leaves Threshold and Inhibition as they were.
    if (competitive) {
        for (const PopulationStepParams& pop : params.populations) {
            if (pop.empty) continue;
            const std::span<const float> f = filterOf(pop);
            for (std::uint32_t i = pop.first; i <= pop.last; ++i)
                somaExc[i] += dendriteQueues.filtered(Q::Exc, i, f) - dendriteQueues.filtered(Q::InhSub, i, f);
        }
        return;
    }

    const bool anyDiv = params.anyDivisive;
    const std::size_t flags = input.isDriven.size();
    for (const PopulationStepParams& pop : params.populations) {
        const double FB = pop.population->getFeedbackInhibition();
        const double FF = pop.population->getFeedforwardInhibition();
        const double T = (static_cast<double>(pop.KFF) * FF + static_cast<double>(pop.K0)) +
                         static_cast<double>(pop.KFB) * FB;
        // Set ahead of the empty test, so a last population without neurons still decides the
        // value.
        Threshold = static_cast<float>(T);
        if (pop.empty) continue;
        const std::span<const float> f = filterOf(pop);
        for (std::uint32_t i = pop.first; i <= pop.last; ++i) {
            const float driven = (i < flags && input.isDriven[i]) ? 1.0f : 0.0f;
            const float e = dendriteQueues.filtered(Q::Exc, i, f) - dendriteQueues.filtered(Q::InhSub, i, f) +
                            driven * pop.DGstrength;
            somaExc[i] += e;
            if (params.useSomaInh) {
                float& inh = Inhibition[i];
                // e enters both the sum and its divisor: with 1 carried over, e = 2, T = 1 and no
                // further terms, somaExc is 3, inh is 3 and the result is 1.
                inh = static_cast<float>(static_cast<double>(e) + T);
                if (anyDiv) inh = dendriteQueues.filtered(Q::InhDiv, i, f) + inh;
                if (pop.varK > FloatTolerance) inh = pop.varK * VarKConductanceArray[i] + inh;
                // A divisor at or below the tolerance, negative ones included, gives 0 and no
                // division. The quotient stays in somaExc, so it also feeds the next step's decay.
                somaExc[i] = inh > FloatTolerance ? somaExc[i] / inh : 0.0f;
            }
        }
    }
}
