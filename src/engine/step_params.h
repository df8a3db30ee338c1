// The parameters of the time step, read once from the script variables,
// the neuron types and the synapse types before a run of steps (each @Train
// or @Test call, each reset), so that no stage of a step looks a value up by
// name. A value called per-type is the neuron type's parameter of that name
// when the type lists it, else the script variable of the same name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/neuron_models.h"
#include "model/population.h"
#include "model/synapse_type.h"

// What a delivery and a weight update read from a synapse type; one entry
// per entry of SynTypeTable, in the same order.
struct SynapseStepParams {
    const float (*rise)[SynapseType::RiseCols] = nullptr;  // rise(level, c)
    LearningRuleType rule = LearningRuleType::PostSyn;
    float mu = 0.0f;
    float oneMinusAlpha = 1.0f;  // 1 - alpha, the moving average's constant term
    float Ksyn = 1.0f;
    // The type's transmitProb is at most 1: each delivery takes one draw,
    // and fails when its deviate is at least transmitProb.
    bool draws = true;
    // The smallest generator word whose deviate is at least transmitProb
    // (see FailureWord): a delivery fails when its word is at least this.
    std::uint64_t failureWord = 0;
    std::uint32_t R = 1;         // NMDArise, the rise length
    std::int32_t fallCutOff = 500;

    // The decay table fall(i) followed by one 0, for reads at any index
    // clamped to FallLength.
    float fallPadded[SynapseType::FallLength + 1] = {};

    // The decay table, 0 from index FallLength on.
    float fallAt(std::uint32_t i) const
    {
        return fallPadded[i < SynapseType::FallLength ? i : SynapseType::FallLength];
    }
};

// What the stages of a step read for one population.
struct PopulationStepParams {
    Population* population = nullptr;
    std::uint32_t first = 0;  // the range, held within the network's neurons
    std::uint32_t last = 0;
    bool empty = true;        // no neuron of the range lies in the network
    const std::vector<float>* filter = nullptr;  // the type's combinedFilter
    bool forceExt = false;    // the population forces its driven neurons to fire

    float extExc = 0.0f;      // per-type ExtExc: added to the driven neurons' input when > 0
    float DGstrength = 0.0f;  // per-type DGstrength: added to their somatic excitation
    int dumpDendrite = 0;     // per-type DumpDendrite
    float yDecay = 0.0f;      // per-type yDecay
    float dumpConst = 0.0f;   // per-type DumpConst
    float varK = 0.0f;        // per-type VarKConductance
    float K0 = 0.0f, KFB = 0.0f, KFF = 0.0f;  // per-type, else K0Soma, KFBSoma, KFFSoma
    float CAconst = 0.0f;     // per-type CAconst

    bool useIzh = false;      // Izhikevich model, else the threshold model
    IzhParams izh;            // per-type Izhikevich values
};

struct StepParams {
    std::vector<PopulationStepParams> populations;  // in Population::Member order
    std::vector<SynapseStepParams> synapseTypes;    // by SynTypeTable index
    bool allTypesDraw = true;  // every synapse type takes a draw per delivery

    // Variables read as such (never per type).
    float denomMult = 1.0f;     // DenomMult
    float activity = 0.0f;      // Activity, the competitive share
    bool compForce = true;      // ExtExc and DGstrength variables both below 1e-8
    bool anyDivisive = false;   // some population's type inhibits divisively

    // Threshold model.
    float theta = 0.5f;
    ThresholdCurve curve = ThresholdCurve::None;
    bool anyCurve = false;      // some curve flag is on
    float threshA = 0.0f, threshB = 0.0f, threshC = 0.0f;  // 0 unless a curve flag is on

    // Izhikevich model.
    IzhSubSteps izhSteps;
    IzhSubStepProblem izhProblem = IzhSubStepProblem::None;
    bool izhTracking = false;   // IzhTrackData is not 0

    // The dendritic and somatic inhibition globals.
    float K0Dend = 0.0f, KFBDend = 0.0f, KFFDend = 0.0f;
    bool useDendInh = false;
    bool useSomaInh = false;
};

// Readies the synapse arrays for a run of steps: makes sure the network
// keeps the activation-time lists when a synapse type's learning rule needs
// them now (a rule switched on by @SetVar after the network was built), then asks
// for huge pages behind the synapse arrays (see synapse_memory.h). A run
// calls it just before BuildStepParams.
void AllocateRuleStorageAndAdviseHugePages();

// Reads every step parameter from the variables, the neuron types of the
// populations and the synapse types of the network.
StepParams BuildStepParams();

// The text of an Izhikevich sub-step refusal.
std::string IzhSubStepMessage(IzhSubStepProblem problem);
