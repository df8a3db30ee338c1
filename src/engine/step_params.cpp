// Reading the step parameters once before a run of steps.
#include "engine/step_params.h"

#include <cctype>

#include "core/tolerance.h"
#include "engine/synapse_memory.h"
#include "model/izhikevich.h"
#include "network/dendritic_synapse.h"
#include "random/word_block.h"
#include "store/network_globals.h"
#include "store/system_var.h"

namespace {

// The type's own IzhType wins whenever it is listed, even as an empty text. Upper-casing makes "r"
// and "R" the same choice; the cast to unsigned char is needed because toupper is undefined for
// negative char values.
std::string typeIzhType(const NeuronType& type)
{
    auto it = type.params.find("IzhType");
    std::string text = it == type.params.end() ? SystemVar::GetStrVar("IzhType") : it->second;
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The result points at pop and at its type's combinedFilter instead of copying them, so it holds
// only while both stay where they are. pop must have a neuron type, which is dereferenced at once.
PopulationStepParams populationParams(Population& pop, bool izhGlobal)
{
    const NeuronType& type = *pop.neuronType;
    PopulationStepParams p;
    p.population = &pop;
    p.first = pop.firstNeuron;
    p.last = pop.lastNeuron;
    // With ni 100, a population 80..119 is cut to 80..99 and one 100..150 is empty. Emptiness is
    // settled first, so ni - 1 is never taken at ni 0, where it would wrap.
    p.empty = ni == 0 || p.first > p.last || p.first >= ni;
    if (!p.empty && p.last >= ni) p.last = ni - 1;
    p.filter = &type.combinedFilter;
    p.forceExt = pop.forceExt;

    p.extExc = type.paramOrFloatVar("ExtExc");
    p.DGstrength = type.paramOrFloatVar("DGstrength");
    p.dumpDendrite = type.paramOrIntVar("DumpDendrite");
    p.yDecay = type.paramOrFloatVar("yDecay");
    p.dumpConst = type.paramOrFloatVar("DumpConst");
    p.varK = type.paramOrFloatVar("VarKConductance");
    p.K0 = type.getParameter<float>("K0", K0Soma);
    p.KFB = type.getParameter<float>("KFB", KFBSoma);
    p.KFF = type.getParameter<float>("KFF", KFFSoma);
    p.CAconst = type.paramOrFloatVar("CAconst");

    p.useIzh = izhGlobal || type.useIzh();
    if (p.useIzh) {
        IzhParams& z = p.izh;
        z.A = type.paramOrFloatVar("IzhA");
        z.B = type.paramOrFloatVar("IzhB");
        z.C = type.paramOrFloatVar("IzhC");
        z.D = type.paramOrFloatVar("IzhD");
        z.E = type.paramOrFloatVar("IzhE");
        z.F = type.paramOrFloatVar("IzhF");
        z.IMult = type.paramOrFloatVar("IzhIMult");
        z.VMax = type.paramOrFloatVar("IzhVMax");
        z.variantR = typeIzhType(type) == "R";
    }
    return p;
}

SynapseStepParams synapseParams(const SynapseType& type)
{
    SynapseStepParams s;
    // The rise table is shared with the synapse type, which must therefore outlive these
    // parameters; the fall table is copied, to gain its closing 0.
    s.rise = type.zBarRiseArray;
    for (int i = 0; i < SynapseType::FallLength; ++i) s.fallPadded[i] = type.zBarFallArray[i];
    s.fallPadded[SynapseType::FallLength] = 0.0f;
    s.rule = type.learningRule;
    s.mu = type.mu;
    s.oneMinusAlpha = 1.0f - type.alpha;
    s.Ksyn = type.Ksyn;
    // A transmitProb of exactly 1 still draws, since the largest word stands for the deviate 1.0,
    // which counts as a failure. Only above 1 does a delivery take no word from the generator.
    s.draws = type.transmitProb <= 1.0f;
    s.failureWord = FailureWord(static_cast<double>(type.transmitProb));
    s.R = type.NMDArise;
    s.fallCutOff = type.fallCutOff;
    return s;
}

}  // namespace

void AllocateRuleStorageAndAdviseHugePages()
{
    EnsureRuleStorage();
    BackSynapsesByHugePages();
}

// Takes a snapshot: a script variable changed afterwards has no effect until the next call. The
// synapse types must keep the table's order, because deliveries and learning find their entry by a
// group's synTypeIndex.
StepParams BuildStepParams()
{
    StepParams p;
    const bool izhGlobal = GetIzhExplicitCount() != 0;
    bool anyIzh = false;
    for (Population& pop : Population::Member) {
        p.populations.push_back(populationParams(pop, izhGlobal));
        anyIzh = anyIzh || p.populations.back().useIzh;
        if (pop.neuronType->isInhDiv) p.anyDivisive = true;
    }
    for (const SynapseType* type : SynTypeTable) {
        p.synapseTypes.push_back(synapseParams(*type));
        // One type that does not draw is enough to clear this. The number of words then no longer
        // equals the number of deliveries, so deliverDelay must draw them one at a time and not in
        // blocks of known length.
        p.allTypesDraw = p.allTypesDraw && p.synapseTypes.back().draws;
    }

    p.denomMult = SystemVar::GetFloatVar("DenomMult");
    p.activity = SystemVar::GetFloatVar("Activity");
    // Reads the script variables alone: a neuron type with its own ExtExc or DGstrength does not
    // change the outcome. Negative values pass the test too.
    p.compForce = SystemVar::GetFloatVar("ExtExc") < FloatTolerance &&
                  SystemVar::GetFloatVar("DGstrength") < FloatTolerance;

    p.theta = SystemVar::GetFloatVar("theta");
    const int useE = SystemVar::GetIntVar("useThreshE");
    const int useLog = SystemVar::GetIntVar("useThreshLog");
    const int useRational = SystemVar::GetIntVar("useThreshRational");
    p.curve = ChooseCurve(useE, useLog, useRational);
    p.anyCurve = p.curve != ThresholdCurve::None;
    if (p.anyCurve) {
        p.threshA = SystemVar::GetFloatVar("threshA");
        p.threshB = SystemVar::GetFloatVar("threshB");
        p.threshC = SystemVar::GetFloatVar("threshC");
    }

    // Split only when some population uses the Izhikevich model, so an unusable IzhTimeThresh does
    // not matter to a network of threshold neurons. A problem is only noted in the result, not
    // raised here; IzhSubStepMessage gives its text.
    if (anyIzh)
        p.izhProblem = IzhSplit(SystemVar::GetFloatVar("deltaT"), SystemVar::GetFloatVar("IzhTimeThresh"),
                                p.izhSteps);
    p.izhTracking = SystemVar::GetIntVar("IzhTrackData") != 0;

    p.K0Dend = K0Dend;
    p.KFBDend = KFBDend;
    p.KFFDend = KFFDend;
    p.useDendInh = useDendInh;
    p.useSomaInh = useSomaInh;
    return p;
}

std::string IzhSubStepMessage(IzhSubStepProblem problem)
{
    switch (problem) {
    case IzhSubStepProblem::NonPositiveThreshold:
        return "IzhTimeThresh must be positive when the Izhikevich model is used";
    case IzhSubStepProblem::TooMany:
        return "deltaT / IzhTimeThresh gives more Izhikevich sub-steps than can be counted";
    case IzhSubStepProblem::None:
        break;
    }
    return "";
}
