// The dendritic and somatic stages on networks of a few neurons without
// synapses, the input sums set by hand: dendritic excitation with and
// without dendritic inhibition, the dendrite dump, the queue walk, the
// somatic decay and dump, the filtered input, the threshold and the
// shunting inhibition of a free-running step, the competitive form.
#include <gtest/gtest.h>

#include <vector>

#include "engine/integration.h"
#include "engine/step_params.h"
#include "network_fixture.h"

namespace {

using namespace testnet;

class Integration : public EngineTest {
protected:
    StepParams params;

    // Populations over the given ranges, each of its own type, built and
    // quietly reset.
    void make(std::uint32_t n, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& ranges,
              const std::vector<NeuronType*>& types)
    {
        for (std::size_t k = 0; k < ranges.size(); ++k)
            Population::Member.emplace_back(ranges[k].first, ranges[k].second, types[k]);
        build(n, 1, 1, {});
        quietReset();
        params = BuildStepParams();
    }
    void sums(std::vector<float> exc, std::vector<float> div = {}, std::vector<float> sub = {})
    {
        div.resize(exc.size()), sub.resize(exc.size());
        sumwz = exc, sumwz_inhdiv = div, sumwz_inhsub = sub;
    }
    std::vector<float> queue(DendriticQueues::Queue q, std::uint32_t i)
    {
        std::vector<float> v;
        for (std::uint32_t k = 0; k < dendriteQueues.length(i); ++k) v.push_back(dendriteQueues.at(q, i, k));
        return v;
    }
};

TEST_F(Integration, DendriticExcitation)
{
    make(4, {{0, 3}}, {neuronType()});
    sums({0.5f, 9e-9f, -2.0f, 0.0f}, {0.25f, 0, 0, 0}, {0, 0, 0.75f, 0});
    CalcDendriticExcitation(params);
    EXPECT_EQ(dendExc, (std::vector<float>{0.5f, 0.0f, -2.0f, 0.0f}));  // within 1e-8 of zero: 0
    EXPECT_EQ(queue(DendriticQueues::Exc, 0), std::vector<float>{0.5f});
    EXPECT_EQ(queue(DendriticQueues::InhDiv, 0), std::vector<float>{0.25f});
    EXPECT_EQ(queue(DendriticQueues::InhSub, 2), std::vector<float>{0.75f});

    // Dendritic inhibition: s / (s * DenomMult + d), d from the interneurons.
    Population& pop = Population::Member[0];
    pop.fbInterneurons[0].lastExcitation = 2.0f;
    pop.ffInterneurons[0].lastExcitation = 3.0f;
    K0Dend = 0.5f, KFBDend = 0.25f, KFFDend = 0.1f, useDendInh = true;
    SystemVar::SetFloatVar("DenomMult", 2.0f);
    params = BuildStepParams();
    useDendInh = false;
    sums({0.5f, 9e-9f, -2.0f, 0.0f});
    CalcDendriticExcitation(params);
    const float d = static_cast<float>(0.25 * 2.0 + static_cast<double>(0.1f) * 3.0 + 0.5);
    EXPECT_EQ(dendExc[0], 0.5f / (0.5f * 2.0f + d));
    EXPECT_EQ(dendExc[1], 0.0f);
    EXPECT_EQ(dendExc[2], -2.0f / (-2.0f * 2.0f + d));
}

// DumpDendrite empties the queues of the neurons in entry 0 of Fired before
// the step's values are pushed.
TEST_F(Integration, DendriteDump)
{
    NeuronType* type = neuronType();
    type->combinedFilter = {0.5f, 0.25f, 0.25f};
    type->params["DumpDendrite"] = "1";
    make(2, {{0, 1}}, {type});
    for (float x : {1.0f, 2.0f}) {
        sums({x, x});
        CalcDendriticExcitation(params);
    }
    Fired[0] = {1};
    sums({4.0f, 4.0f}, {1.0f, 1.0f});
    CalcDendriticExcitation(params);
    EXPECT_EQ(queue(DendriticQueues::Exc, 0), (std::vector<float>{4, 2, 1}));
    EXPECT_EQ(queue(DendriticQueues::Exc, 1), (std::vector<float>{4, 0, 0}));
    EXPECT_EQ(queue(DendriticQueues::InhDiv, 1), (std::vector<float>{1, 0, 0}));
}

// The walk over the populations stops after the first one that reaches the
// end of the queues: a population listed behind it gets nothing.
TEST_F(Integration, EnqueueStopsAtTheEnd)
{
    make(4, {{2, 3}, {0, 1}}, {neuronType(), neuronType()});
    enqueueDendriticResponse({1, 2, 3, 4}, {0, 0, 0, 0}, {0, 0, 0, 0});
    EXPECT_EQ(queue(DendriticQueues::Exc, 0), std::vector<float>{0});
    EXPECT_EQ(queue(DendriticQueues::Exc, 3), std::vector<float>{4});
}

TEST_F(Integration, SomaDecayAndDump)
{
    NeuronType* clear = neuronType();
    clear->params["yDecay"] = "0";
    clear->params["DumpConst"] = "0.5";
    NeuronType* decay = neuronType();
    decay->params["yDecay"] = "0.9";
    decay->params["DumpConst"] = ".5";
    make(4, {{0, 1}, {2, 3}}, {clear, decay});
    somaExc = {2.0f, 3.0f, 2.0f, 3.0f};
    Fired[0] = {0, 2};
    CalcSomaDecay(params);
    EXPECT_EQ(somaExc, (std::vector<float>{-0.5f, 0.0f, 1.5f * 0.9f, 3.0f * 0.9f}));
}

TEST_F(Integration, FreeRunningSomaticInput)
{
    NeuronType* first = neuronType();
    first->params["K0"] = "0.125";
    first->params["DGstrength"] = "0.25";
    NeuronType* second = neuronType();
    second->params["K0"] = "0.5";
    second->params["KFB"] = "1";
    second->combinedFilter = {1.0f, 0.5f};
    make(4, {{0, 1}, {2, 3}}, {first, second});
    Population::Member[1].fbInterneurons[0].lastExcitation = 0.25f;
    Population::Member[1].ffInterneurons[0].lastExcitation = 0.0f;
    for (float x : {2.0f, 1.0f}) {  // queues of neurons 2 and 3: newest 1, then 2
        sums({x, x, x, x}, {}, {0.125f, 0, 0.125f, 0});
        enqueueDendriticResponse(sumwz, sumwz_inhdiv, sumwz_inhsub);
    }
    const xInput in = input(4, {1, 2});
    CalcDendriticToSomaInput(params, in, false);
    EXPECT_EQ(somaExc[0], 1.0f - 0.125f);
    EXPECT_EQ(somaExc[1], 1.0f + 0.25f);                               // driven: + DGstrength
    EXPECT_EQ(somaExc[2], (1.0f + 0.5f * 2.0f) - (0.125f + 0.5f * 0.125f));  // DGstrength 0 there
    EXPECT_EQ(somaExc[3], 2.0f);
    EXPECT_EQ(Threshold, 0.5f + 0.25f);  // the last population's K0 + KFB x FB
}

// Shunting inhibition: with all constants 0 and no divisive type a neuron
// with input e and nothing carried gets exactly 1; a denominator of 1e-8 or
// less gives 0; the variable K conductance and a divisive type add to it.
TEST_F(Integration, ShuntingInhibition)
{
    NeuronType* plain = neuronType();
    make(3, {{0, 2}}, {plain});
    useSomaInh = true;
    K0Soma = KFBSoma = KFFSoma = 0.0f;
    params = BuildStepParams();
    useSomaInh = false;
    Population::Member[0].fbInterneurons[0].lastExcitation = 0.0f;
    Population::Member[0].ffInterneurons[0].lastExcitation = 0.0f;
    sums({0.7f, 5e-9f, 0.0f});
    enqueueDendriticResponse(sumwz, sumwz_inhdiv, sumwz_inhsub);
    somaExc = {0.0f, 0.0f, 3.0f};
    Inhibition = {9, 9, 9};
    CalcDendriticToSomaInput(params, xAllZeros, false);
    EXPECT_EQ(somaExc, (std::vector<float>{1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(Inhibition, (std::vector<float>{0.7f, 5e-9f, 0.0f}));

    // A divisive type anywhere adds the divisive queue; VarKConductance adds
    // VK x the conductance.
    DeAllocateMemory();
    Population::Member.clear();
    NeuronType* divisive = neuronType(true);
    divisive->params["VarKConductance"] = "2";
    make(2, {{0, 1}}, {divisive});
    useSomaInh = true;
    params = BuildStepParams();
    useSomaInh = false;
    Population::Member[0].fbInterneurons[0].lastExcitation = 0.0f;
    Population::Member[0].ffInterneurons[0].lastExcitation = 0.0f;
    sums({0.5f, 0.5f}, {0.25f, 0.25f});
    enqueueDendriticResponse(sumwz, sumwz_inhdiv, sumwz_inhsub);
    VarKConductanceArray = {0.0f, 0.125f};
    CalcDendriticToSomaInput(params, xAllZeros, false);
    EXPECT_EQ(Inhibition[0], 0.25f + 0.5f);
    EXPECT_EQ(Inhibition[1], 2.0f * 0.125f + (0.25f + 0.5f));
    EXPECT_EQ(somaExc[0], 0.5f / 0.75f);
    EXPECT_EQ(somaExc[1], 0.5f / 1.0f);
}

// The competitive form adds the filtered queues and nothing else.
TEST_F(Integration, CompetitiveSomaticInput)
{
    NeuronType* type = neuronType();
    type->params["DGstrength"] = "5";
    make(2, {{0, 1}}, {type});
    useSomaInh = true;
    params = BuildStepParams();
    useSomaInh = false;
    sums({0.5f, 0.25f}, {}, {0.125f, 0});
    enqueueDendriticResponse(sumwz, sumwz_inhdiv, sumwz_inhsub);
    Threshold = 7.0f;
    Inhibition = {3, 3};
    CalcDendriticToSomaInput(params, input(2, {0, 1}), true);
    EXPECT_EQ(somaExc, (std::vector<float>{0.375f, 0.25f}));
    EXPECT_EQ(Threshold, 7.0f);
    EXPECT_EQ(Inhibition, (std::vector<float>{3, 3}));
}

// A filter lengthened after the last reset reads only the queue it has.
TEST_F(Integration, FilterLongerThanQueue)
{
    NeuronType* type = neuronType();
    make(1, {{0, 0}}, {type});
    type->combinedFilter = {2.0f, 3.0f, 4.0f};
    params = BuildStepParams();
    sums({0.5f});
    enqueueDendriticResponse(sumwz, sumwz_inhdiv, sumwz_inhsub);
    CalcDendriticToSomaInput(params, xAllZeros, true);
    EXPECT_EQ(somaExc[0], 1.0f);
}

}  // namespace
