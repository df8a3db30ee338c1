// Assignments through UpdateParams and @SetVar: the model defaults made at
// the first assignment, the int text rule, and the effects carried into the
// network globals, the default neuron and synapse types, the filters and
// the interneurons of the populations whose type does not set the variable.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "core/output.h"
#include "model/model_vars.h"
#include "model/neuron_type.h"
#include "model/population.h"
#include "model/synapse_type.h"
#include "runtime_fixture.h"
#include "store/network_globals.h"
#include "store/program_state.h"
#include "store/system_var.h"
#include "support/arg_tokens.h"

namespace {

// Reports go to `out`; no model defaults made yet.
class ModelVarsTest : public testrt::RuntimeTest {
protected:
    // SetUp hands out only the address of this stream, so it belongs to the fixture and lives as
    // long as the test body that writes to it.
    std::ostringstream out;

    void SetUp() override { Output::StdOut = &out; }
    // Passes the text directly to UpdateParams; the token list of SetVar comes in only in
    // SetVarPairsAndRefusals.
    static void set(const std::string& name, const std::string& value) { UpdateParams(name, value, "SetVar"); }
    // The "default" entry has to exist for this look-up. The first assignment creates it, so a
    // test calls set at least once before using this or defaultNeuron.
    static SynapseType& defaultSynapse() { return SynapseType::Member.at("default"); }
    static NeuronType& defaultNeuron() { return NeuronType::Member.at("default"); }
};

TEST_F(ModelVarsTest, FirstAssignmentCreatesDefaultsThenStretchesNi)
{
    set("ni", "100");
    EXPECT_TRUE(ProgramState::areDefaultsSet);
    ASSERT_EQ(Population::Member.size(), 1u);
    EXPECT_EQ(Population::Member[0].firstNeuron, 0u);
    EXPECT_EQ(Population::Member[0].lastNeuron, 99u);
    EXPECT_EQ(Population::Member[0].neuronType, &defaultNeuron());
    EXPECT_TRUE(Population::Member[0].forceExt);
    // The value also reaches the global ni, and the default population ends at ni - 1, here 99.
    EXPECT_EQ(ni, 100u);
    // The defaults take the variables as they stood: NMDArise 0 unchanged.
    EXPECT_EQ(defaultSynapse().NMDArise, 0u);
    EXPECT_EQ(defaultSynapse().alpha, -1.0f);

    // A population that does not span the whole network keeps its range.
    Population::Member.emplace_back(0, 49, &defaultNeuron());
    set("ni", "60");
    // With ni at 100 the first population covered 0 to 99, the whole network, so it follows the
    // new size and ends at 59. The second ended at 49 and is left alone, although it would also
    // fit into 60 neurons.
    EXPECT_EQ(Population::Member[0].lastNeuron, 59u);
    EXPECT_EQ(Population::Member[1].lastNeuron, 49u);
}

TEST_F(ModelVarsTest, IntTextMustPrintBack)
{
    set("Period", "-12");
    EXPECT_EQ(SystemVar::GetIntVar("Period"), -12);
    set("Period", "2147483647");
    EXPECT_EQ(SystemVar::GetIntVar("Period"), 2147483647);
    // Each of these texts differs from the printed form of an int: "007" would print as 7, "-0" as
    // 0, and 2147483648 lies one above the range. EXPECT_EXIT runs the assignment in a child
    // process, so the exit does not end the loop.
    for (const char* bad : {"007", "+5", "5.0", "1e3", ".5", " 5", "5 ", "-0", "2147483648", "-2147483649", "x", ""})
        EXPECT_EXIT(set("Period", bad), ::testing::ExitedWithCode(1),
                    "^ERROR\n\nPeriod must be an integer \\(from -2,147,483,648 to 2,147,483,647\\)\n\n$")
            << "'" << bad << "'";
}

TEST_F(ModelVarsTest, RiseAndDecayOfTheDefaultSynapse)
{
    set("NMDArise", "3");
    // The synapse type holds one more than the variable. For 3 that makes 4 steps, so row 0 of the
    // rise table climbs by 1/4 for each entry and reaches 1 at entry 4.
    EXPECT_EQ(defaultSynapse().NMDArise, 4u);
    EXPECT_EQ(defaultSynapse().zBarRiseArray[0][1], 0.25f);
    EXPECT_EQ(defaultSynapse().zBarRiseArray[0][4], 1.0f);
    set("NMDArise", "19");
    EXPECT_EQ(defaultSynapse().NMDArise, 20u);
    // 19 is the largest value accepted, stored as 20 just above; the two refused values lie
    // directly outside the range at either end.
    for (const char* bad : {"20", "-1"})
        EXPECT_EXIT(set("NMDArise", bad), ::testing::ExitedWithCode(1),
                    "^ERROR\n\nNMDArise must be between zero and 19, inclusive\n\n$");

    set("NMDAeFoldDecay", "200");
    // NMDAeFoldDecay and alpha are two forms of one decay, and setting either recomputes the
    // other: 200 gives alpha = exp(-0.5), about 0.607.
    EXPECT_EQ(SystemVar::GetFloatVar("alpha"), std::exp(-100.0f / 200.0f));
    EXPECT_EQ(defaultSynapse().alpha, std::exp(-0.5f));
    EXPECT_EQ(defaultSynapse().zBarFallArray[1], std::exp(-0.5f));
    set("alpha", "0.5");
    // The inverse direction: alpha 0.5 gives -100 / ln 0.5, about 144.3. Entry k of the fall table
    // is alpha to the power k, hence 0.25 at entry 2.
    EXPECT_EQ(SystemVar::GetFloatVar("NMDAeFoldDecay"), -100.0f / std::log(0.5f));
    EXPECT_EQ(defaultSynapse().zBarFallArray[2], 0.25f);

    set("mu", "0.125");
    set("synFailRate", "0.25");
    EXPECT_EQ(defaultSynapse().mu, 0.125f);
    // The type keeps the probability of success, 1 - synFailRate.
    EXPECT_EQ(defaultSynapse().transmitProb, 0.75f);

    // The rule changes without rebuilding the tables.
    set("LearningRuleType", "PostSynB");
    EXPECT_EQ(defaultSynapse().learningRule, LearningRuleType::PostSynB);
    // One step of the 20-step ramp left by NMDArise 19. The refused values in between were tried
    // in child processes and did not touch it.
    EXPECT_EQ(defaultSynapse().zBarRiseArray[0][1], static_cast<float>(1.0 / 20.0));
    set("ThresholdType", "Rational");
    EXPECT_EQ(defaultNeuron().thresholdType, ThresholdType::Rational);
}

TEST_F(ModelVarsTest, RiseFileOfTheDefaultSynapse)
{
    // The process id in the name keeps test processes running at the same time from overwriting
    // each other's file.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("model_vars_rise_" + std::to_string(::getpid()) + ".txt");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before riseFile makes the model read it.
    std::ofstream(file) << "0 0.75 1";
    set("NMDArise", "1");
    set("riseFile", file.string());
    EXPECT_EQ(defaultSynapse().riseFile, file.string());
    EXPECT_EQ(defaultSynapse().zBarRiseArray[0][1], 0.75f);
    // Row 1 lies 0.001 above row 0 at this entry. The sum is formed in float here too, so the
    // comparison can be exact.
    EXPECT_EQ(defaultSynapse().zBarRiseArray[1][1], 0.75f + 0.001f);
    // The checks above are EXPECTs, which do not leave the test when they fail, so the file is
    // removed in that case too.
    std::filesystem::remove(file);
}

TEST_F(ModelVarsTest, InhibitionSwitchesFollowTheLastConstant)
{
    set("KFB", "1");
    EXPECT_TRUE(useSomaInh);
    EXPECT_EQ(KFBSoma, 1.0f);
    set("K0", "-1");
    // KFB is still 1 here. The switch looks only at the constant assigned last, not at whether any
    // of the three is in use.
    EXPECT_FALSE(useSomaInh);
    EXPECT_EQ(K0Soma, -1.0f);
    set("KFF", "0.5");
    EXPECT_TRUE(useSomaInh);
    EXPECT_EQ(KFFSoma, 0.5f);

    // The dendritic switch is separate: none of the three somatic assignments has moved it.
    EXPECT_FALSE(useDendInh);
    set("KFBDend", "0");
    // Zero turns the inhibition on; in this test it is the negative value -1 that turns it off.
    EXPECT_TRUE(useDendInh);
    set("KFFDend", "-1");
    EXPECT_FALSE(useDendInh);
    EXPECT_EQ(KFBDend, 0.0f);
    EXPECT_EQ(KFFDend, -1.0f);
    set("K0Dend", "2");
    EXPECT_EQ(K0Dend, 2.0f);
    EXPECT_TRUE(useDendInh);
}

TEST_F(ModelVarsTest, InterneuronsOfPopulationsConcerned)
{
    set("mu", "0");  // the defaults
    // The first assignment has already made the default population, so the one added here gets
    // index 1. Its type sets two of the variables assigned below, and for those its interneurons
    // must stay as they are.
    NeuronType& own = NeuronType::addMember("own", true, false, ThresholdType::Simple);
    own.params["lambdaFB"] = "0.5";
    own.params["FFInternrnAxonalDelay"] = "1";
    Population::Member.emplace_back(0, 9, &own);
    // Both references are taken after the last insertion into Member, so no later growth can
    // invalidate them.
    Population& all = Population::Member[0];
    Population& mine = Population::Member[1];
    // A second feedforward interneuron shows that an assignment reaches all interneurons of a
    // population, not just the first.
    all.ffInterneurons.emplace_back(1.0f, 1);

    set("lambdaFB", "0.1");
    set("lambdaFF", "0.2");
    set("Activity", "0.3");
    set("PyrToInternrnWtAdjDecay", "0.4");
    set("InternrnExcDecay", "0.6");
    set("WeightedActAvgAdj", "2");
    set("UseWeightedActAvg", "5");
    set("FBInternrnAxonalDelay", "3");
    set("FFInternrnAxonalDelay", "4");

    for (const Interneuron& in : all.fbInterneurons) {
        // The value passes through a float before it is stored as a double, so the expected value
        // must be widened from 0.1f; the double 0.1 would not compare equal.
        EXPECT_EQ(in.synModRate, static_cast<double>(0.1f));
        EXPECT_EQ(in.maxTimeOffset, 3u);
    }
    ASSERT_EQ(all.ffInterneurons.size(), 2u);
    for (const Interneuron& in : all.ffInterneurons) {
        EXPECT_EQ(in.synModRate, static_cast<double>(0.2f));
        EXPECT_EQ(in.activity, static_cast<double>(0.3f));
        EXPECT_EQ(in.actAvgRate, static_cast<double>(0.4f));
        EXPECT_EQ(in.excDecay, 0.6f);
        EXPECT_EQ(in.weightedActAvgAdj, 2.0f);
        // The variable was set to 5: the flag does not require exactly 1.
        EXPECT_TRUE(in.useWeightedActAvg);
        EXPECT_EQ(in.maxTimeOffset, 4u);
        // The input buffer is resized along with the delay, one slot for each step of it.
        EXPECT_EQ(in.inputBuffer.size(), 4u);
    }
    // The type that sets lambdaFB and FFInternrnAxonalDelay keeps them.
    EXPECT_EQ(mine.fbInterneurons[0].synModRate, 0.0);
    // The exemption works variable by variable: this type sets the feedforward delay but not the
    // feedback one, so it still receives 3 here and the new activity below.
    EXPECT_EQ(mine.fbInterneurons[0].maxTimeOffset, 3u);
    EXPECT_EQ(mine.ffInterneurons[0].maxTimeOffset, 1u);
    EXPECT_EQ(mine.ffInterneurons[0].activity, static_cast<double>(0.3f));

    for (const char* name : {"FBInternrnAxonalDelay", "FFInternrnAxonalDelay", "seed"})
        EXPECT_EXIT(set(name, "0"), ::testing::ExitedWithCode(1), std::string("^ERROR\n\n") + name + " must be positive\n\n$");
}

TEST_F(ModelVarsTest, FiltersAndConvolution)
{
    set("mu", "0");
    NeuronType& own = NeuronType::addMember("own", true, false, ThresholdType::Simple);
    // The name "x" exists in neither list. An assignment only asks whether the type has this
    // parameter, so the name is not resolved here.
    own.params["DendriteToSomaFilter"] = "x";
    NeuronType& other = NeuronType::addMember("other", true, false, ThresholdType::Simple);
    Population::Member.emplace_back(0, 9, &own);

    // "d" is a single row and "s" a single column, held in different lists; both end up as plain
    // filters of two entries.
    SystemVar::MatrixList.insert("d", {{1.0f, 1.0f}}, false);
    SystemVar::AnalysisList.insert("s", {{0.5f}, {0.5f}}, false);
    set("DendriteToSomaFilter", "d");
    EXPECT_EQ(defaultNeuron().dendriteToSomaFilter, (std::vector<float>{1.0f, 1.0f}));
    EXPECT_EQ(other.combinedFilter, (std::vector<float>{1.0f, 1.0f}));
    EXPECT_EQ(own.dendriteToSomaFilter, (std::vector<float>{1.0f}));

    // Without WtFiltIsGeneric only the interneurons take the synapse filter.
    Interneuron& in = Population::Member[0].fbInterneurons[0];
    // A value other than -1, so that the reset by the new filter can be seen below.
    in.lastExcitation = 3.0f;
    set("SynapseFilter", "s");
    EXPECT_EQ(in.filter, (std::vector<float>{0.5f, 0.5f}));
    // The delay line takes the length of the new filter and starts from zeros, so no input
    // collected under the old filter remains.
    EXPECT_EQ(in.delayedInputs, (std::vector<float>{0.0f, 0.0f}));
    EXPECT_EQ(in.lastExcitation, -1.0f);
    EXPECT_EQ(defaultNeuron().genericSynapse.filter, (std::vector<float>{1.0f}));

    set("WtFiltIsGeneric", "1");
    set("SynapseFilter", "s");
    EXPECT_EQ(defaultNeuron().genericSynapse.filter, (std::vector<float>{0.5f, 0.5f}));
    // This type has a population and does not set SynapseFilter itself, so it takes the new
    // generic filter as well.
    EXPECT_EQ(own.genericSynapse.filter, (std::vector<float>{0.5f, 0.5f}));
    // Convolved with deltaT 100: {1, 1} * {0.5, 0.5} * 100.
    EXPECT_EQ(defaultNeuron().combinedFilter, (std::vector<float>{50.0f, 100.0f, 50.0f}));
    // A type without population keeps its generic filter.
    EXPECT_EQ(other.genericSynapse.filter, (std::vector<float>{1.0f}));

    // deltaT re-convolves every type.
    other.genericSynapse.filter = {1.0f, 1.0f};
    set("deltaT", "2");
    // The filter was written directly into the type above, which convolves nothing; only the
    // deltaT assignment brings it into the result: {1, 1} * {1, 1} * 2. The default type gives
    // {0.5, 1, 0.5} * 2.
    EXPECT_EQ(other.combinedFilter, (std::vector<float>{2.0f, 4.0f, 2.0f}));
    EXPECT_EQ(defaultNeuron().combinedFilter, (std::vector<float>{1.0f, 2.0f, 1.0f}));

    // One row without values: the name is found, and the failure comes from the filter's length.
    SystemVar::MatrixList.insert("blank", {{}}, false);
    EXPECT_EXIT(set("DendriteToSomaFilter", "blank"), ::testing::ExitedWithCode(1),
                "^ERROR\n\nAttempted to create empty filter\n\n$");
}

TEST_F(ModelVarsTest, IzhikevichAfterTheNetworkExists)
{
    set("IzhA", "0.02");  // before the network: no check
    set("IzhA", "-1");
    // Setting the flag stands in for CreateNetwork, so no network has to be built.
    ProgramState::Current->isNetworkCreated = true;
    EXPECT_EXIT(set("IzhA", "0.02"), ::testing::ExitedWithCode(1),
                "^ERROR\n\ncannot change to use Izhikevich model after invoking CreateNetwork\n\n$");
    // A preset sets the nine variables directly, bypassing the check.
    set("IzhType", "r");
    // The lower-case letter is accepted here, while assignIzhParams itself refuses "a"; the
    // variable keeps the text as it was given.
    EXPECT_EQ(SystemVar::GetFloatVar("IzhvStart"), -65.0f);
    EXPECT_EQ(SystemVar::GetFloatVar("IzhuStart"), -16.0f);
    EXPECT_EQ(SystemVar::GetStrVar("IzhType"), "r");
    set("IzhD", "5");
    // Once the model is in use, moving from one value to another is allowed. What the check
    // refuses is the change between -1 and a value, in both directions.
    EXPECT_EQ(SystemVar::GetFloatVar("IzhD"), 5.0f);
    EXPECT_EXIT(set("IzhB", "-1"), ::testing::ExitedWithCode(1),
                "^ERROR\n\ncannot change to use Izhikevich model after invoking CreateNetwork\n\n$");
}

TEST_F(ModelVarsTest, SetVarPairsAndRefusals)
{
    ArgTokenList pairs = tokens({"mu", "0.5", "wNoise", "0.125", "nmda", "9"});
    SetVar(pairs);
    // The pairs are applied in order. The old name wNoise writes synFailRate with its full effect,
    // 1 - 0.125 = 0.875, whereas nmda leaves only its message.
    EXPECT_EQ(SystemVar::GetFloatVar("mu"), 0.5f);
    EXPECT_EQ(SystemVar::GetFloatVar("synFailRate"), 0.125f);
    EXPECT_EQ(defaultSynapse().transmitProb, 0.875f);
    EXPECT_EQ(out.str(), "'wNoise' is deprecated. Use 'synFailRate' instead.\n"
                         "'nmda' is deprecated. It has no impact on simulation behavior.\n");

    ArgTokenList readOnly = tokens({"AveWij", "1"});
    EXPECT_EXIT(SetVar(readOnly), ::testing::ExitedWithCode(1), "^ERROR\n\ncannot set read-only variable AveWij\n\n$");
    ArgTokenList unknown = tokens({"nosuch", "1"});
    EXPECT_EXIT(SetVar(unknown), ::testing::ExitedWithCode(1), "^ERROR\n\nnosuch not found\n\n$");
}

TEST_F(ModelVarsTest, ScriptDefaultTypeClashesWithTheDefaults)
{
    // No assignment has been made yet, so the script's type is there first and the creation of the
    // defaults runs into it.
    NeuronType::addMember("default", false, false, ThresholdType::Simple);
    EXPECT_EXIT(set("mu", "1"), ::testing::ExitedWithCode(1), "^ERROR\n\nNeuronType default already exists\n\n$");
    // The failed attempt ran in a child process, so no defaults exist here yet. With the neuron
    // type gone, the next assignment gets as far as the synapse type.
    NeuronType::Member.clear();
    SynapseType::addMember("default", LearningRuleType::PostSyn, 0.0f, 1, 0.0f, 1.0f, 0.0f, "a", "b");
    EXPECT_EXIT(set("mu", "1"), ::testing::ExitedWithCode(1), "^ERROR\n\nSynapseType default already exists\n\n$");
}

}  // namespace
