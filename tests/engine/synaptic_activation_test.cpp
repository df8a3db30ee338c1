// The synaptic stage on networks of a few neurons: the trace bookkeeping of
// a delivery (first delivery, rise windows, gaps, clamped levels), the
// moving average, transmission failures and their draws, delay slots, the
// input sums of the three kinds, external input, forgetting at time 0; and
// each learning rule with its decay branch, and the private moving averages
// left unread by the rules that do not use them.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

#include "engine/step_params.h"
#include "engine/synaptic_activation.h"
#include "network/huge_page_allocator.h"
#include "network_fixture.h"
#include "support/resident_pages.h"

namespace {

using namespace testnet;

class SynapticStage : public EngineTest {
protected:
    StepParams params;

    // One population over n neurons and the synapses given; a quiet reset.
    void make(std::uint32_t n, const std::vector<SynSpec>& specs, std::uint32_t minD = 1, std::uint32_t maxD = 1)
    {
        Population::Member.emplace_back(0, n - 1, neuronType());
        build(n, minD, maxD, specs);
        quietReset();
        params = BuildStepParams();
    }

    // Delivers the spikes of `pres` from history entry `entry` at step t.
    void deliverAt(std::int32_t t, std::vector<std::uint32_t> pres, std::size_t entry = 0,
                   const xInput* in = nullptr)
    {
        timeStep = t;
        for (std::size_t k = 0; k < Fired.size(); ++k) Fired[k].clear();
        Fired[entry] = pres;
        CalcSynapticActivation(params, Fired, in ? *in : xAllZeros);
    }

    // Neuron `post` fires at step t and the learning rule runs.
    void learnAt(std::int32_t t, std::uint32_t post)
    {
        timeStep = t;
        Fired[0] = {post};
        SynapticModification(params);
    }
};

TEST_F(SynapticStage, RiseWindowsAndGaps)
{
    SynapseType* type = synapseType(LearningRuleType::PostSyn, 0.0f, 3, 0.5f, 2.0f);
    make(2, {{0, 1, 1, 0.25f, Exc, type}});
    SynapseTrace& s = synapseTrace(0);
    s.zBarLevel = 700;  // left from before the reset
    s.riseEnd = 55;
    s.riseStart = 44;

    const struct {
        std::int32_t t;
        int level, riseStart, riseEnd;
    } deliveries[] = {
        {5, 0, 44, 0},    // first delivery since the reset: level and window restart
        {6, 0, 5, 8},     // 1 step later, no window open: the window starts at 5, ends at 6 + R - 1
        {7, 0, 5, 9},     // inside the window: it is extended, its start kept
        {12, 250, 5, 0},  // a gap of R + 2: level 1000 x alpha^2
        {13, 250, 12, 15},
        {13 + 3 + 600, 0, 12, 0},  // a gap far past the decay table
    };
    for (const auto& d : deliveries) {
        deliverAt(d.t, {0});
        EXPECT_EQ(s.lastActivation, d.t);
        EXPECT_EQ(s.zBarLevel, d.level) << "t " << d.t;
        EXPECT_EQ(s.riseStart, d.riseStart) << "t " << d.t;
        EXPECT_EQ(s.riseEnd, d.riseEnd) << "t " << d.t;
        EXPECT_EQ(sumwz[1], 0.5f);  // Ksyn x weight
        EXPECT_EQ(sumwz[0], 0.0f);
    }
}

// A decay factor above 1 lifts the decay table above 1; the level is held at
// 1000 instead of overflowing the conversion.
TEST_F(SynapticStage, LevelIsClampedForGrowingTraces)
{
    SynapseType* type = synapseType(LearningRuleType::PostSyn, 0.0f, 1, 1.5f);
    make(2, {{0, 1, 1, 1.0f, Exc, type}});
    deliverAt(1, {0});
    deliverAt(2, {0});  // a gap of R: fall(0) = 1
    EXPECT_EQ(synapseTrace(0).zBarLevel, 1000);
    deliverAt(400, {0});  // fall(397) = 1.5^397, beyond the range of int when multiplied
    EXPECT_EQ(synapseTrace(0).zBarLevel, 1000);
}

TEST_F(SynapticStage, MovingAverage)
{
    SynapseType* type = synapseType(LearningRuleType::MvgAvg, 0.0f, 2, 0.99f);
    make(2, {{0, 1, 1, 1.0f, Exc, type}});
    const float c = 1.0f - 0.99f;
    const float* fall = type->zBarFallArray;
    float m = c;  // none since the reset (dt > 499): 1 - alpha
    deliverAt(10, {0});
    EXPECT_EQ(synapseMvgAvg(0), m);
    m = c + 1.0f * m;  // dt 1 < R: (1 - alpha) + rise(0, 2) x mvg
    deliverAt(11, {0});
    EXPECT_EQ(synapseMvgAvg(0), m);
    m = c + fall[8] * m;  // dt 9 >= R: (1 - alpha) + fall(dt - R + 1) x mvg
    deliverAt(20, {0});
    EXPECT_EQ(synapseMvgAvg(0), m);
    m = c + fall[498] * m;  // dt 499
    deliverAt(519, {0});
    EXPECT_EQ(synapseMvgAvg(0), m);
    deliverAt(1019, {0});  // dt 500 > 499: restarts
    EXPECT_EQ(synapseMvgAvg(0), c);
}

TEST_F(SynapticStage, TransmissionDrawsAndFailures)
{
    SynapseType* sure = synapseType(LearningRuleType::PostSyn, 0.0f, 1, 0.5f, 1.0f, 0.0f);   // tp exactly 1
    SynapseType* never = synapseType(LearningRuleType::PostSyn, 0.0f, 1, 0.5f, 1.0f, 1.0f);  // tp 0
    SynapseType* free = synapseType(LearningRuleType::PostSyn, 0.0f, 1, 0.5f, 1.0f, -0.5f);  // tp 1.5
    make(4, {{0, 1, 1, 0.5f, Exc, sure}, {0, 2, 1, 0.5f, Exc, never}, {0, 3, 1, 0.5f, Exc, free}});

    Noise replay = DendriticSynapse::SynNoise;
    deliverAt(3, {0});
    // Two draws: one for the sure synapse, one for the failing one, none for tp above 1.
    replay.TRandDbl();
    replay.TRandDbl();
    EXPECT_EQ(DendriticSynapse::SynNoise.TRandDbl(), replay.TRandDbl());

    EXPECT_EQ(sumwz[1], 0.5f);
    EXPECT_EQ(sumwz[2], 0.0f);  // a failed delivery changes nothing at all
    EXPECT_EQ(sumwz[3], 0.5f);
    EXPECT_EQ(synapseTrace(inRowIndex(1)).lastActivation, 3);
    EXPECT_EQ(synapseTrace(inRowIndex(2)).lastActivation, SynapseTrace::NoActivation);
    EXPECT_EQ(synapseTrace(inRowIndex(3)).lastActivation, 3);
}

// Two synapses of one group (a multapse). When the draw of one fails it
// leaves the group with a copy of the trace from before that delivery; the
// group's trace takes the delivery of the other. A call at time 0 forgets
// the activations made at time 0 in the copy too.
TEST_F(SynapticStage, ASynapseWhoseDrawFailsLeavesItsGroup)
{
    SynapseType* type = synapseType(LearningRuleType::PostSyn, 0.0f, 3, 0.5f);  // tp 1: no failure but forced ones
    make(2, {{0, 1, 1, 0.25f, Exc, type}, {0, 1, 1, 0.5f, Exc, type}});
    ASSERT_EQ(SynGroups.size(), 1u);
    deliverAt(0, {0});
    EXPECT_EQ(sumwz[1], 0.75f);
    StageSeams.forcedFailureDraw = FailureDrawsTaken + 1;  // the second synapse's draw of the next delivery
    deliverAt(1, {0});
    StageSeams.forcedFailureDraw = NoForcedFailure;
    EXPECT_EQ(sumwz[1], 0.25f);
    EXPECT_EQ(inMatrix.groupOf[0], 0u);
    ASSERT_TRUE(synapseIsPrivate(1));
    EXPECT_EQ(inMatrix.groupOf[1], 0u);
    EXPECT_EQ(SynapsePre(1), 0u);
    EXPECT_EQ(&synapseGroup(1).synType(), type);
    const SynapseTrace& group = synapseTrace(0);
    const SynapseTrace& own = synapseTrace(1);
    EXPECT_EQ(group.lastActivation, 1);  // delivered again inside the rise: a window 0..3
    EXPECT_EQ(group.riseStart, 0);
    EXPECT_EQ(group.riseEnd, 3);
    EXPECT_EQ(own.lastActivation, 0);  // as after the first delivery
    EXPECT_EQ(own.riseEnd, 0);

    deliverAt(0, {});
    EXPECT_EQ(group.lastActivation, SynapseTrace::NoActivation);
    EXPECT_EQ(own.lastActivation, SynapseTrace::NoActivation);
}

// A slot's failure draws are taken in blocks of 1024: a failure forced on
// either side of a block's edge, or at the end of the last block, which is
// filled only in part, fails exactly the delivery of that number, in a
// slot of 2100 deliveries (multapses of one group), and the slot takes one
// draw per delivery.
TEST_F(SynapticStage, ForcedFailureInAnyDrawBlock)
{
    constexpr std::uint32_t count = 2100;
    SynapseType* type = synapseType(LearningRuleType::PostSyn, 0.0f, 1, 0.5f);  // tp 1: no failure but forced ones
    const std::vector<SynSpec> specs(count, {0, 1, 1, 1.0f, Exc, type});
    for (std::uint32_t draw : {0u, 1023u, 1024u, 1500u, 2047u, 2048u, 2099u}) {
        make(2, specs);
        const std::uint64_t before = FailureDrawsTaken;
        StageSeams.forcedFailureDraw = before + draw;
        deliverAt(1, {0});
        StageSeams.forcedFailureDraw = NoForcedFailure;
        EXPECT_EQ(FailureDrawsTaken - before, count) << "draw " << draw;
        EXPECT_EQ(sumwz[1], static_cast<float>(count - 1)) << "draw " << draw;
        EXPECT_EQ(NumPrivateSynapses, 1u) << "draw " << draw;
        EXPECT_TRUE(synapseIsPrivate(draw)) << "draw " << draw;
        EXPECT_EQ(synapseTrace(draw).lastActivation, SynapseTrace::NoActivation) << "draw " << draw;
        EXPECT_EQ(synapseTrace(draw == 0 ? 1 : 0).lastActivation, 1) << "draw " << draw;
        DeAllocateMemory();
        Population::Member.clear();
    }
}

TEST_F(SynapticStage, DelaySlotsAndKinds)
{
    SynapseType* type = synapseType(LearningRuleType::PostSyn, 0.0f, 1, 0.5f, 3.0f);
    make(3,
         {{0, 1, 2, 0.5f, Exc, type}, {0, 1, 3, 0.25f, InhDiv, type}, {0, 2, 2, 1.0f, InhSub, type},
          {0, 2, 3, 2.0f, Exc, type}},
         2, 3);
    const struct {
        std::size_t entry;
        float exc1, div1, sub2, exc2;
    } cases[] = {
        {0, 0, 0, 0, 0},        // the latest step's firing drives no slot below the shortest delay
        {1, 1.5f, 0, 3.0f, 0},  // entry 1 drives delay 2
        {2, 0, 0.75f, 0, 6.0f}, // entry 2 drives delay 3
    };
    for (const auto& c : cases) {
        deliverAt(4, {0}, c.entry);
        EXPECT_EQ(sumwz[1], c.exc1) << "entry " << c.entry;
        EXPECT_EQ(sumwz_inhdiv[1], c.div1) << "entry " << c.entry;
        EXPECT_EQ(sumwz_inhsub[2], c.sub2) << "entry " << c.entry;
        EXPECT_EQ(sumwz[2], c.exc2) << "entry " << c.entry;
    }
}

TEST_F(SynapticStage, ExternalInput)
{
    NeuronType* own = neuronType();
    own->params["ExtExc"] = "-1";
    Population::Member.emplace_back(0, 1, neuronType());
    Population::Member.emplace_back(2, 3, own);
    build(4, 1, 1, {});
    quietReset();
    const xInput in = input(4, {1, 2, 3});

    SystemVar::SetFloatVar("ExtExc", 0.5f);
    params = BuildStepParams();
    deliverAt(1, {}, 0, &in);
    EXPECT_EQ(sumwz, (std::vector<float>{0, 0.5f, 0, 0}));  // the type's own -1 adds nothing

    SystemVar::SetFloatVar("ExtExc", 0.0f);
    params = BuildStepParams();
    deliverAt(2, {}, 0, &in);
    EXPECT_EQ(sumwz, (std::vector<float>{0, 0, 0, 0}));
}

// At time 0 every call forgets the activations of the call before, so each
// delivery at time 0 is a first delivery; at time 1 the trace rises.
TEST_F(SynapticStage, TimeZeroForgets)
{
    SynapseType* type = synapseType(LearningRuleType::PostSyn, 0.0f, 3, 0.5f);
    make(2, {{0, 1, 1, 1.0f, Exc, type}});
    deliverAt(0, {0});
    deliverAt(0, {0});
    EXPECT_EQ(synapseTrace(0).riseEnd, 0);
    deliverAt(0, {});
    EXPECT_EQ(synapseTrace(0).lastActivation, SynapseTrace::NoActivation);
    deliverAt(0, {0});
    deliverAt(1, {0});
    EXPECT_EQ(synapseTrace(0).riseEnd, 3);
    EXPECT_EQ(synapseTrace(0).riseStart, 0);
}

// The decay branch for every rule, at and just below its bound; the rules'
// own updates otherwise.
TEST_F(SynapticStage, LearningRules)
{
    const float w = 0.5f, mu = 0.25f;
    const struct {
        LearningRuleType rule;
        std::int32_t gap;  // steps from the delivery to the firing
        float weight;
    } cases[] = {
        // dt - R >= fallCutOff (R 2, cut-off 499): decay, whatever the rule.
        {LearningRuleType::PostSyn, 501, w - mu * w},
        {LearningRuleType::MvgAvg, 501, w - mu * w},
        {LearningRuleType::PostSynB, 501, w - mu * w},
        {LearningRuleType::MultiActPostSyn, 501, w - mu * w},
        {LearningRuleType::None, 501, w - mu * w},
        // One step inside the bound: the rule's own update.
        {LearningRuleType::PostSynB, 500, w},
        {LearningRuleType::None, 500, w},
        {LearningRuleType::PostSyn, 500, w + mu * (0.0f - w)},  // fall(498) is 0 in float
        // Within the rise (rise(0, 1) = 1/2): PostSynB never potentiates.
        {LearningRuleType::PostSyn, 1, w + mu * (0.5f - w)},
        {LearningRuleType::PostSynB, 1, w},
        {LearningRuleType::MvgAvg, 1, w + mu * (0.5f * 0.5f - w)},  // mvgAvg 1 - alpha after a first delivery
        {LearningRuleType::MultiActPostSyn, 1, w + (0.5f - w) * mu},
        // After the rise: fall(gap - R).
        {LearningRuleType::PostSyn, 4, w + mu * (0.25f - w)},
    };
    for (const auto& c : cases) {
        SynapseType* type = synapseType(c.rule, mu, 2, 0.5f);
        type->learningRule = c.rule;
        make(2, {{0, 1, 1, w, Exc, type}});
        deliverAt(10, {0});
        learnAt(10 + c.gap, 1);
        EXPECT_EQ(synapse(0).weight, c.weight) << "rule " << static_cast<int>(c.rule) << " gap " << c.gap;
        DeAllocateMemory();
        Population::Member.clear();
    }
}

// The learning rows in their vector form against the scalar rows, on one
// row of 20 synapses (two blocks of 8 and a tail) whose traces cover the
// cases: in the group or private, within the rise, after it, decayed at the
// cut-off (alpha -1: cut-off 499, where the decay table reads -1, so that
// the decay differs from learning), never activated since the reset. Both
// blocks hold private traces, and the one type is of rule PostSyn, so the
// vector rows take both in each of the three learning steps.
TEST_F(SynapticStage, VectorRowsMatchTheScalarRows)
{
    if (!vectorRowsRun()) GTEST_SKIP() << "no AVX2: there are no vector rows to compare";
    const float mu = 0.25f;
    std::vector<std::uint32_t> bits[2];
    std::uint64_t blocks[2] = {};
    float firstWeight = 0.0f;
    for (int vector = 0; vector < 2; ++vector) {
        StageSeams.vectorRows = vector == 1;
        const std::uint64_t blocksBefore = StageSeams.vectorBlocks;
        SynapseType* type = synapseType(LearningRuleType::PostSyn, mu, 3, -1.0f);
        ASSERT_EQ(type->fallCutOff, 499);
        ASSERT_EQ(type->zBarFallArray[499], -1.0f);
        std::vector<SynSpec> specs;
        for (std::uint32_t k = 0; k < 20; ++k)
            specs.push_back({k, 20, 1, 0.5f + static_cast<float>(k) / 64.0f, Exc, type});
        make(21, specs);
        for (std::uint32_t k = 0; k < 19; ++k) deliverAt(static_cast<std::int32_t>(2 * k), {k});
        for (std::uint32_t k = 0; k < 19; k += 3) {
            StageSeams.forcedFailureDraw = FailureDrawsTaken;  // the one draw of this delivery
            deliverAt(static_cast<std::int32_t>(45 + k), {k});
            deliverAt(static_cast<std::int32_t>(46 + k), {k + 1});
        }
        StageSeams.forcedFailureDraw = NoForcedFailure;
        learnAt(100, 20);
        learnAt(502, 20);
        learnAt(503, 20);
        blocks[vector] = StageSeams.vectorBlocks - blocksBefore;
        for (std::uint32_t k = 0; k < 20; ++k) bits[vector].push_back(std::bit_cast<std::uint32_t>(synapse(k).weight));
        ASSERT_TRUE(synapseIsPrivate(0));
        firstWeight = synapse(0).weight;
        DeAllocateMemory();
        Population::Member.clear();
    }
    StageSeams.vectorRows = true;
    EXPECT_EQ(blocks[0], 0u);
    EXPECT_GE(blocks[1], 6u);
    EXPECT_EQ(bits[0], bits[1]);
    // Synapse 0 left its group at 45 with its activation at 0: at 100 it
    // learns fall(97) = -1, then decays twice.
    float w = 0.5f;
    w = w + mu * (-1.0f - w);
    w = w - mu * w;
    w = w - mu * w;
    EXPECT_EQ(firstWeight, w);
}

// MultiActPostSyn: one update per stored activation time, oldest first; the
// times older than the cut-off were dropped at the last delivery.
TEST_F(SynapticStage, MultipleActivations)
{
    const float mu = 0.5f;
    SynapseType* type = synapseType(LearningRuleType::MultiActPostSyn, mu, 2, 0.5f);
    make(2, {{0, 1, 1, 0.0f, Exc, type}});
    for (std::int32_t t : {3, 4, 5}) deliverAt(t, {0});
    ASSERT_EQ(ActivationTimes.size(0), 3u);
    learnAt(6, 1);
    // The open window (start 4, end 6) gives Z = rise(0, 6 - 4) = rise(0, R) = 1 for every update.
    float w = 0.0f;
    for (int k = 0; k < 3; ++k) w = w + (1.0f - w) * mu;
    EXPECT_EQ(synapse(0).weight, w);

    deliverAt(600, {0});  // 600 - 3 > 499: the three old times go
    EXPECT_EQ(ActivationTimes.size(0), 1u);
}

// After a reset a synapse not yet activated keeps the rise window of the
// last trial; it counts as closed, so that no table is read before its start.
TEST_F(SynapticStage, StaleRiseWindowAfterReset)
{
    const float mu = 0.5f;
    SynapseType* type = synapseType(LearningRuleType::PostSyn, mu, 20, 0.99f);
    ASSERT_EQ(type->fallCutOff, 500);
    make(2, {{0, 1, 1, 0.5f, Exc, type}});
    SynapseTrace& s = synapseTrace(0);
    s.riseStart = 45;
    s.riseEnd = 50;
    learnAt(3, 1);  // dt = 504, dt - R = 484 < 500: fall(484)
    EXPECT_EQ(synapse(0).weight, 0.5f + mu * (type->zBarFallArray[484] - 0.5f));
}

#if defined(__linux__)
// Only MvgAvg reads the moving averages. The private ones are a sparse array
// of pages never written under the other rules, and a read of such a page
// takes memory on some systems: the scalar rows must not read them. One row
// of 600,000 synapses (their moving averages 2.4 MB, a mapping of their own),
// half of which fail and take private traces, learns three times under each
// rule; not one page of the moving averages may be backed after it.
TEST_F(SynapticStage, RulesWithoutMovingAverageLeaveThePrivateOnesUnread)
{
    constexpr std::uint32_t count = 600000;
    static_assert(count * sizeof(float) >= HugePageSize, "the moving averages are a mapping of their own");
    StageSeams.vectorRows = false;
    for (LearningRuleType rule :
         {LearningRuleType::PostSyn, LearningRuleType::PostSynB, LearningRuleType::MultiActPostSyn}) {
        SynapseType* type = synapseType(rule, 0.25f, 2, 0.5f, 1.0f, 0.5f);
        make(2, std::vector<SynSpec>(count, {0, 1, 1, 0.5f, Exc, type}));
        for (std::int32_t t : {1, 2, 3}) {
            deliverAt(t, {0});
            learnAt(t, 1);
        }
        EXPECT_GT(NumPrivateSynapses, count / 3) << "rule " << static_cast<int>(rule);
        EXPECT_EQ(testsupport::ResidentPages(PrivateMvgAvg.data(), count * sizeof(float)), 0u)
            << "rule " << static_cast<int>(rule);
        DeAllocateMemory();
        Population::Member.clear();
    }
    StageSeams.vectorRows = true;
}
#endif

}  // namespace
