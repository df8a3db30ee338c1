// The two time steps on small networks: the competitive quota with forced
// neurons, a quota below zero, no positive candidate, forcing switched off
// by the variables, ties at the cut-off; and a free-running step that,
// without learning, changes no weight while its interneurons see the
// previous step's firing.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "engine/step_params.h"
#include "engine/time_step.h"
#include "network_fixture.h"

namespace {

using namespace testnet;

class TimeStep : public EngineTest {
protected:
    StepParams params;

    // One population over n neurons without synapses; somaExc is carried
    // from step to step unchanged (yDecay 1, no input), so a test sets the
    // excitations itself.
    void make(std::uint32_t n, float activity)
    {
        SystemVar::SetFloatVar("yDecay", 1.0f);
        SystemVar::SetFloatVar("Activity", activity);
        Population::Member.emplace_back(0, n - 1, neuronType());
        build(n, 1, 1, {});
        quietReset();
        params = BuildStepParams();
    }
};

TEST_F(TimeStep, CompetitiveQuotaCountsForcedNeurons)
{
    make(100, 0.1f);
    std::vector<float> x(100);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = 0.001f * static_cast<float>((i * 37) % 100 + 1);
    somaExc = x;
    CompPresent(params, input(100, {5, 50, 99}), false);

    ASSERT_EQ(Fired[0].size(), 10u);
    EXPECT_EQ(std::vector<std::uint32_t>(Fired[0].begin(), Fired[0].begin() + 3),
              (std::vector<std::uint32_t>{5, 50, 99}));  // the forced neurons first
    std::vector<std::uint32_t> others;
    for (std::uint32_t i = 0; i < 100; ++i)
        if (i != 5 && i != 50 && i != 99) others.push_back(i);
    std::sort(others.begin(), others.end(), [&](std::uint32_t a, std::uint32_t b) { return x[a] > x[b]; });
    std::vector<std::uint32_t> winners(Fired[0].begin() + 3, Fired[0].end());
    std::sort(winners.begin(), winners.end());
    std::vector<std::uint32_t> top(others.begin(), others.begin() + 7);
    std::sort(top.begin(), top.end());
    EXPECT_EQ(winners, top);
    EXPECT_EQ(Threshold, x[others[6]]);
    for (std::uint32_t n : Fired[0]) EXPECT_EQ(zi[n], 1);
    EXPECT_EQ(std::accumulate(zi.begin(), zi.end(), 0), 10);
}

TEST_F(TimeStep, CompetitiveEdgeCases)
{
    const struct {
        const char* what;
        std::uint32_t n;
        float activity;
        float extExcVariable;
        std::vector<float> x;
        std::vector<std::uint32_t> driven;
        std::vector<std::uint32_t> fired;
        float threshold;
    } cases[] = {
        {"k0 of 3 x 0.5 is 2", 3, 0.5f, 0, {0.3f, 0.1f, 0.2f}, {}, {0, 2}, 0.2f},
        {"no positive candidate: only the forced fire", 4, 0.5f, 0, {0, 0, -1, 0}, {3}, {3}, 0.0f},
        {"more forced than the quota: no more fire", 10, 0.2f, 0, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {1, 4, 7}, {1, 4, 7},
         0.0f},
        {"ExtExc at 1e-8: the driven compete", 4, 0.5f, 1e-8f, {0.1f, 0.4f, 0.3f, 0.2f}, {3}, {1, 2}, 0.3f},
        {"below the candidates' count only positive ones", 4, 1.0f, 0, {0.5f, 0, 0.25f, 0}, {}, {0, 2}, 0.0f},
    };
    for (const auto& c : cases) {
        SystemVar::SetFloatVar("ExtExc", c.extExcVariable);
        make(c.n, c.activity);
        somaExc = c.x;
        CompPresent(params, input(c.n, c.driven), false);
        std::vector<std::uint32_t> fired = Fired[0];
        std::sort(fired.begin(), fired.end());
        EXPECT_EQ(fired, c.fired) << c.what;
        EXPECT_EQ(Threshold, c.threshold) << c.what;
        DeAllocateMemory();
        Population::Member.clear();
    }
}

// Five candidates tied at the cut-off with two of them inside the quota:
// two fire, drawn by TieNoise, and NumTiesPicked grows by two.
TEST_F(TimeStep, TiesAtTheCutOff)
{
    make(10, 0.3f);
    SystemVar::SetIntVar("NumTiesPicked", 4);
    somaExc = {0.9f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.1f, 0, 0, 0};
    Noise before = ProgramState::Current->TieNoise;
    CompPresent(params, xAllZeros, false);
    EXPECT_EQ(Fired[0].size(), 3u);
    EXPECT_EQ(Fired[0].back(), 0u);  // the untied winner comes after the tied ones
    for (std::size_t k = 0; k + 1 < Fired[0].size(); ++k) {
        EXPECT_GE(Fired[0][k], 1u);
        EXPECT_LE(Fired[0][k], 5u);
    }
    EXPECT_EQ(SystemVar::GetIntVar("NumTiesPicked"), 6);
    for (int k = 0; k < 3; ++k) before.TRandDbl();
    EXPECT_EQ(ProgramState::Current->TieNoise.TRandDbl(), before.TRandDbl());  // three drops, three draws
}

// Without learning a free-running step changes no weight; the feedback
// interneuron sees the firing of the step before.
TEST_F(TimeStep, FreeRunningWithoutLearning)
{
    SynapseType* type = synapseType(LearningRuleType::PostSyn, 0.5f, 1, 0.5f);
    Population::Member.emplace_back(0, 3, neuronType());
    Population& pop = Population::Member[0];
    pop.fbInterneurons[0].synModRate = 1.0;
    pop.ffInterneurons[0].synModRate = 1.0;
    build(4, 1, 1, {{0, 1, 1, 0.75f, Exc, type}, {1, 2, 1, 0.75f, Exc, type}, {2, 3, 1, 0.75f, Exc, type}});
    quietReset();
    SystemVar::SetFloatVar("theta", 0.5f);
    params = BuildStepParams();

    Matrix V, U;
    Fired[0] = {0, 1};  // the previous step's firing
    const std::vector<float> kWeights = pop.fbInterneurons[0].weights;
    Present(params, input(4, {3}), V, U, false, false);
    EXPECT_EQ(pop.fbInterneurons[0].lastExcitation, 2.0f);  // two of its neurons fired before
    EXPECT_EQ(pop.ffInterneurons[0].lastExcitation, 1.0f);  // one driven now
    EXPECT_EQ(timeStep, 1);
    EXPECT_EQ(Fired[0], (std::vector<std::uint32_t>{1, 2, 3}));  // 0.75 > theta, and the forced one
    EXPECT_EQ(Fired[1], (std::vector<std::uint32_t>{0, 1}));
    Present(params, xAllZeros, V, U, false, false);
    for (const DendriticSynapse& s : inMatrix.records) EXPECT_EQ(s.weight, 0.75f);
    EXPECT_EQ(pop.fbInterneurons[0].weights, kWeights);
    EXPECT_EQ(pop.ffInterneurons[0].weights, kWeights);
}

}  // namespace
