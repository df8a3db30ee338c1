// Interneurons and populations: one step of excitation through the delay
// line, filter and decay; the feedback and feed-forward sums; the learning
// rule with its edge cases; the mean inhibitions; the loading of parameters
// at network creation; and @AddInterneuron.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/output.h"
#include "model/population.h"
#include "runtime_fixture.h"
#include "store/program_state.h"
#include "store/system_var.h"
#include "support/arg_tokens.h"

namespace {

using Neurons = std::vector<std::uint32_t>;

// Each interneuron here has one delay slot, so an input comes out in the call that puts it in and
// the results show the mixing alone. A decay of 1 returns the new input with nothing left of the
// last excitation.
TEST(Interneuron, ExcitationDecayAndMult)
{
    Interneuron in(1.0f, 1);
    EXPECT_EQ(in.calcExcitation(2.0f), 2.0f);
    EXPECT_EQ(in.calcExcitation(3.0f), 3.0f);

    // At a decay of 0.5 the second call gives 0.5 * 3 + 0.5 * 2 = 2.5, and that mixed value is
    // what the next call would build on.
    Interneuron half(0.5f, 1);
    EXPECT_EQ(half.calcExcitation(2.0f), 2.0f);  // nothing to mix in yet
    EXPECT_EQ(half.calcExcitation(3.0f), 2.5f);
    EXPECT_EQ(half.lastExcitation, 2.5f);

    // A last excitation of 0 counts; only a negative one means none yet.
    Interneuron zero(0.5f, 1);
    zero.lastExcitation = 0.0f;
    // The stored 0 is mixed in, giving 0.5 * 4 + 0.5 * 0 = 2; if 0 were taken as "none yet", the
    // result would be 4.
    EXPECT_EQ(zero.calcExcitation(4.0f), 2.0f);

    // mult scales the result, not the stored excitation.
    Interneuron strong(1.0f, 1);
    strong.mult = 3.0;
    EXPECT_EQ(strong.calcExcitation(2.0f), 6.0f);
    EXPECT_EQ(strong.lastExcitation, 2.0f);
}

TEST(Interneuron, DelayLineAndFilter)
{
    // With three slots an input comes out two calls after it went in. The first two calls return
    // the zeros that the buffer starts with.
    Interneuron in(1.0f, 3);
    EXPECT_EQ(in.calcExcitation(5.0f), 0.0f);
    EXPECT_EQ(in.calcExcitation(6.0f), 0.0f);
    EXPECT_EQ(in.calcExcitation(7.0f), 5.0f);
    EXPECT_EQ(in.calcExcitation(8.0f), 6.0f);

    // Shrinking drops the oldest entries; growing adds zeros in front.
    in.setMaxTimeOffset(2);
    // The newest input sits at the front, so shrinking from three slots to two keeps 8 and 7.
    EXPECT_EQ(in.inputBuffer, (std::deque<double>{8.0, 7.0}));
    in.setMaxTimeOffset(4);
    EXPECT_EQ(in.inputBuffer, (std::deque<double>{0.0, 0.0, 8.0, 7.0}));
    EXPECT_EQ(in.maxTimeOffset, 4u);

    // A two-tap filter over the newest delayed inputs.
    Interneuron f(1.0f, 1);
    f.filter = {0.5f, 0.25f};
    // The history is sized by hand to match the filter, one slot for each tap, because assigning
    // filter directly does not resize it.
    f.delayedInputs = {0.0f, 0.0f};
    EXPECT_EQ(f.calcExcitation(4.0f), 2.0f);
    // The newest input takes the first tap: 0.5 * 8 + 0.25 * 4 = 5. The decay of 1 keeps the
    // previous result out of the sum.
    EXPECT_EQ(f.calcExcitation(8.0f), 4.0f + 1.0f);
    EXPECT_EQ(f.delayedInputs, (std::vector<float>{8.0f, 4.0f}));

    // A restart keeps the delay line and clears the rest of the short-term state.
    f.restart();
    EXPECT_EQ(f.delayedInputs, (std::vector<float>{0.0f, 0.0f}));
    // A negative value marks "no excitation yet", so the first step after a restart takes its
    // input whole instead of mixing it with a stale one.
    EXPECT_EQ(f.lastExcitation, -1.0f);
    EXPECT_EQ(f.inputBuffer.size(), 1u);

    Output::UseStandardStreams();
    // EXPECT_EXIT runs the statement in a child process and matches what that child writes to
    // stderr. The exit, and any change made on the way to it, stays out of this process.
    EXPECT_EXIT(Interneuron(1.0f, 0), ::testing::ExitedWithCode(1),
                "^ERROR\n\nAttempted to create an Interneuron with no buffer\n\n$");
    EXPECT_EXIT(f.setMaxTimeOffset(0), ::testing::ExitedWithCode(1),
                "^ERROR\n\nAttempted to alter Interneuron to have no buffer\n\n$");
}

TEST(Interneuron, FeedbackAndFeedForwardSums)
{
    Interneuron in(1.0f, 1);
    in.firstNeuron = 10;
    in.weights = {1.0f, 2.0f, 4.0f, 8.0f};  // neurons 10..13
    // A weight is found at neuron - firstNeuron, so 11 and 13 give 2 + 8 = 10. Neurons 3 and 20
    // fired too but lie outside 10..13 and must not be used as indices.
    EXPECT_EQ(in.calcExcitation(Neurons{3, 11, 13, 20}, 10, 13), 10.0f);
    EXPECT_EQ(in.calcExcitation(Neurons{}, 10, 13), 0.0f);

    xInput input;
    input.isDriven.assign(16, 0);
    // Feed-forward input comes as one flag per neuron instead of a list of fired neurons. Neuron
    // 15 is driven but outside the range, which leaves 10 and 12 with 1 + 4 = 5.
    input.isDriven[10] = input.isDriven[12] = input.isDriven[15] = 1;
    input.numDriven = 3;
    EXPECT_EQ(in.calcExcitation(input, 10, 13), 5.0f);
    // A part of the range only.
    EXPECT_EQ(in.calcExcitation(input, 11, 13), 4.0f);
}

TEST(Interneuron, LearningMovesWeightsTowardTarget)
{
    Interneuron in(1.0f, 1);
    in.weights.assign(10, 1.0f);
    in.weights[3] = 0.02f;
    in.activity = 0.1;
    in.actAvgRate = 0.0;
    in.synModRate = 0.5;
    // Nothing fired, so the measured activity is 0 / 10 and the error 0 - 0.1 = -0.1; an
    // actAvgRate of 0 takes it over whole. Each target in range moves by 0.5 * -0.1 = -0.05:
    // weight 2 goes to 0.95, and weight 3 would go from 0.02 to -0.03. Neuron 42 has no weight
    // here.
    in.updateInternrnWeights(Neurons{}, Neurons{2, 3, 42}, 0, 9);
    EXPECT_DOUBLE_EQ(in.avgError, -0.1);
    EXPECT_EQ(in.weights[2], static_cast<float>(1.0 + 0.5 * (0.0 - 0.1)));
    EXPECT_EQ(in.weights[3], 0.0f);  // clipped, never negative
    EXPECT_EQ(in.weights[4], 1.0f);  // not a target

    // Running average of the error: 3 of 10 fired against a target of 0.1.
    in.actAvgRate = 0.5;
    in.updateInternrnWeights(Neurons{0, 1, 5}, Neurons{5}, 0, 9);
    // The old average and the new error each count half: 0.5 * -0.1 + 0.5 * 0.2 = 0.05.
    EXPECT_DOUBLE_EQ(in.avgError, 0.5 * -0.1 + 0.5 * (0.3 - 0.1));

    // A rate at or below the tolerance changes nothing, not even avgError.
    Interneuron idle = in;
    idle.synModRate = 1e-9;
    idle.updateInternrnWeights(Neurons{0}, Neurons{0, 1}, 0, 9);
    EXPECT_EQ(idle.avgError, in.avgError);
    EXPECT_EQ(idle.weights, in.weights);

    // Targets outside first..last leave every weight as it was.
    Interneuron outside = in;
    // Neurons 10 and 11 lie just past the last of the ten weights, so indexing with them would
    // leave the vector.
    outside.updateInternrnWeights(Neurons{1}, Neurons{10, 11}, 0, 9);
    EXPECT_EQ(outside.weights, in.weights);
}

TEST(Interneuron, WeightedActivity)
{
    Interneuron in(1.0f, 1);
    in.firstNeuron = 5;
    in.weights = {1.0f, 3.0f};  // neurons 5 and 6
    in.useWeightedActAvg = true;
    in.weightedActAvgAdj = 2.0f;
    in.activity = 0.5;
    in.synModRate = 1.0;
    // The weighted activity is the weight of the fired neurons over the weight of all, so neuron 6
    // counts 3 out of 4 rather than one out of two.
    in.updateInternrnWeights(Neurons{6}, Neurons{5}, 5, 6);
    // a = 3 / 4, error = 2 * 0.75 - 0.5.
    EXPECT_DOUBLE_EQ(in.avgError, 1.0);
    // Only the target moves: neuron 5 goes from 1 to 1 + 1.0 * 1.0 = 2, although neuron 6 was the
    // one that fired.
    EXPECT_EQ(in.weights[0], 2.0f);

    // All weights 0: the measured activity is 0, never NaN.
    Interneuron empty(1.0f, 1);
    empty.weights = {0.0f, 0.0f};
    empty.useWeightedActAvg = true;
    empty.activity = 0.25;
    empty.synModRate = 1.0;
    // The weights sum to 0, so a plain division would be 0 / 0. The error becomes 0 - 0.25, and
    // the step down from 0 is clipped back to 0.
    empty.updateInternrnWeights(Neurons{0}, Neurons{0, 1}, 0, 1);
    EXPECT_DOUBLE_EQ(empty.avgError, -0.25);
    EXPECT_EQ(empty.weights, (std::vector<float>{0.0f, 0.0f}));
}

// The variables that interneurons read, at values of their own.
class PopulationTest : public testrt::RuntimeTest {
protected:
    // The feedback and feed-forward rates and delays differ from each other, so a value read for
    // the wrong kind shows up in the checks.
    void SetUp() override
    {
        SystemVar::AddFloatVar("ExtExc", 0.0f, false);
        SystemVar::AddFloatVar("DGstrength", 0.0f, false);
        SystemVar::AddFloatVar("Activity", 0.1f, false);
        SystemVar::AddFloatVar("lambdaFB", 0.01f, false);
        SystemVar::AddFloatVar("lambdaFF", 0.02f, false);
        SystemVar::AddFloatVar("PyrToInternrnWtAdjDecay", 0.9f, false);
        SystemVar::AddIntVar("FBInternrnAxonalDelay", 2, false);
        SystemVar::AddIntVar("FFInternrnAxonalDelay", 3, false);
        SystemVar::AddFloatVar("InternrnExcDecay", 0.75f, false);
    }
};

TEST_F(PopulationTest, MeanInhibition)
{
    NeuronType& t = NeuronType::addMember("t", true, false, ThresholdType::Simple);
    Population p(0, 9, &t);
    ASSERT_EQ(p.fbInterneurons.size(), 1u);
    ASSERT_EQ(p.ffInterneurons.size(), 1u);
    EXPECT_TRUE(p.forceExt);
    p.fbInterneurons[0].lastExcitation = 2.0f;
    p.fbInterneurons.emplace_back(1.0f, 1);
    p.fbInterneurons[1].mult = 3.0;
    p.fbInterneurons[1].lastExcitation = 4.0f;
    // The mean is weighted by mult and divided by the sum of the mults, not by the count: (1 * 2 +
    // 3 * 4) / (1 + 3) = 3.5.
    EXPECT_EQ(p.getFeedbackInhibition(), 3.5f);
    // The only feed-forward interneuron has not been stepped, so its "none yet" mark of -1 comes
    // through as the mean.
    EXPECT_EQ(p.getFeedforwardInhibition(), -1.0f);
}

TEST_F(PopulationTest, InitInterneuronsFromVariablesAndTypeParameters)
{
    NeuronType& plain = NeuronType::addMember("plain", true, false, ThresholdType::Simple);
    NeuronType& own = NeuronType::addMember("own", true, false, ThresholdType::Simple);
    // Parameters of a type override the variables name by name. Activity is shared by both kinds
    // of interneuron, while the lambda and delay names belong to one kind each.
    own.params["Activity"] = ".2";
    own.params["lambdaFB"] = "0.5";
    own.params["FFInternrnAxonalDelay"] = "1";
    Population::Member.emplace_back(0, 3, &plain);
    Population::Member.emplace_back(4, 5, &own);

    // The reference is taken once both populations are in place, so no later insertion can
    // invalidate it.
    Population& a = Population::Member[0];
    // Decay 0.1, delay 5 and rate 0.3 all differ from the variables, so the checks can tell a
    // replaced value from a kept one.
    Interneuron added(0.1f, 5);
    added.mult = 2.0;
    added.synModRate = 0.3;
    added.avgError = 0.125;
    a.ffInterneurons.push_back(added);
    for (Population& p : Population::Member) p.initInterneurons();

    for (const Interneuron& in : a.fbInterneurons) {
        EXPECT_EQ(in.weights, (std::vector<float>{1.0f, 1.0f, 1.0f, 1.0f}));
        // The variable is a float widened to double, so the expected value must be widened in the
        // same way; the double literal 0.1 is a different number.
        EXPECT_EQ(in.activity, static_cast<double>(0.1f));
        EXPECT_EQ(in.synModRate, static_cast<double>(0.01f));
        EXPECT_EQ(in.actAvgRate, static_cast<double>(0.9f));
        EXPECT_EQ(in.maxTimeOffset, 2u);
        EXPECT_EQ(in.inputBuffer.size(), 2u);
        EXPECT_EQ(in.excDecay, 0.75f);
    }
    // The added interneuron keeps its kind, mult and error; the rest is the population's.
    ASSERT_EQ(a.ffInterneurons.size(), 2u);
    const Interneuron& ff = a.ffInterneurons[1];
    EXPECT_EQ(ff.mult, 2.0);
    EXPECT_EQ(ff.avgError, 0.125);
    // The rate follows the list the interneuron sits in: lambdaFF replaces the 0.3 it was added
    // with.
    EXPECT_EQ(ff.synModRate, static_cast<double>(0.02f));
    EXPECT_EQ(ff.maxTimeOffset, 3u);
    EXPECT_EQ(ff.excDecay, 0.75f);

    const Population& b = Population::Member[1];
    EXPECT_EQ(b.fbInterneurons[0].activity, static_cast<double>(0.2f));
    EXPECT_EQ(b.ffInterneurons[0].activity, static_cast<double>(0.2f));
    // 0.5 is exact in float, so it needs no cast, unlike the 0.2 above.
    EXPECT_EQ(b.fbInterneurons[0].synModRate, 0.5);
    EXPECT_EQ(b.ffInterneurons[0].maxTimeOffset, 1u);
    EXPECT_EQ(b.fbInterneurons[0].firstNeuron, 4u);
    EXPECT_EQ(b.fbInterneurons[0].weights.size(), 2u);
}

TEST_F(PopulationTest, NegativeDelayParameterRefused)
{
    NeuronType& t = NeuronType::addMember("t", true, false, ThresholdType::Simple);
    Population::Member.emplace_back(0, 3, &t);
    // Both values must end in the message for an empty buffer. A -1 converted to an unsigned type
    // would instead read as a huge delay.
    for (const char* delay : {"0", "-1"}) {
        t.params["FBInternrnAxonalDelay"] = delay;
        EXPECT_EXIT(Population::Member[0].initInterneurons(), ::testing::ExitedWithCode(1),
                    "^ERROR\n\nAttempted to alter Interneuron to have no buffer\n\n$")
            << delay;
    }
}

TEST_F(PopulationTest, AddInterneuronToEveryMatchingPopulation)
{
    NeuronType& t = NeuronType::addMember("t", true, false, ThresholdType::Simple);
    NeuronType& u = NeuronType::addMember("u", true, false, ThresholdType::Simple);
    Population::Member.emplace_back(0, 3, &t);
    Population::Member.emplace_back(4, 5, &u);
    Population::Member.emplace_back(6, 9, &t);

    ArgTokenList args = tokens({"-neurontype", "t", "-feedforward", "-mult", "2", "-lambda", "0.3", "-alpha",
                                "0.4", "-excdecay", "0.6", "-axdelay", "3"});
    AddInterneuron(args);
    // Populations 0 and 2 are of type t. Each starts with one interneuron per kind, so the added
    // one is at index 1.
    for (std::size_t i : {0u, 2u}) {
        const Population& p = Population::Member[i];
        ASSERT_EQ(p.ffInterneurons.size(), 2u);
        EXPECT_EQ(p.fbInterneurons.size(), 1u);
        const Interneuron& in = p.ffInterneurons[1];
        EXPECT_EQ(in.mult, 2.0);
        // Rates given as arguments arrive as doubles and equal the plain literal, whereas those
        // read from float variables need a cast.
        EXPECT_EQ(in.synModRate, 0.3);
        EXPECT_EQ(in.actAvgRate, 0.4);
        EXPECT_EQ(in.excDecay, 0.6f);
        EXPECT_EQ(in.maxTimeOffset, 3u);
    }
    EXPECT_EQ(Population::Member[1].ffInterneurons.size(), 1u);

    // Without -feedforward the new interneuron joins the feedback list.
    ArgTokenList feedback = tokens({"-neurontype", "u"});
    AddInterneuron(feedback);
    EXPECT_EQ(Population::Member[1].fbInterneurons.size(), 2u);

    for (const char* delay : {"0", "-1"}) {
        ArgTokenList bad = tokens({"-neurontype", "t", "-axdelay", delay});
        // The delay goes straight to the constructor here, hence "create" in the message and not
        // the "alter" of a later resize.
        EXPECT_EXIT(AddInterneuron(bad), ::testing::ExitedWithCode(1),
                    "^ERROR\n\nAttempted to create an Interneuron with no buffer\n\n$");
    }
    ArgTokenList missing = tokens({"-neurontype", "v"});
    EXPECT_EXIT(AddInterneuron(missing), ::testing::ExitedWithCode(1), "^-neurontype 'v' not found\n\n$");

    // The flag is set last because from here on AddInterneuron exits whatever its arguments are.
    ProgramState::Current->isNetworkCreated = true;
    ArgTokenList late = tokens({"-neurontype", "t"});
    EXPECT_EXIT(AddInterneuron(late), ::testing::ExitedWithCode(1),
                "^ERROR\n\nError: You must call @AddInterneuron prior to @CreateNetwork\\(\\).\n\n$");
}

}  // namespace
