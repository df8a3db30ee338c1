// Neuron types: the filter convolution, parameter look-ups, useIzh and
// forceExt, @CreateNeuronType's parameter pairs (presets, filters, the fixed
// reset activity), the Izhikevich presets, the explicit count and its check,
// and the look-up of a neuron's type by population.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/output.h"
#include "model/izhikevich.h"
#include "model/neuron_type.h"
#include "model/population.h"
#include "runtime_fixture.h"
#include "store/system_var.h"
#include "support/arg_tokens.h"

namespace {

// The variables that neuron types read, at values of their own.
class NeuronTypeTest : public testrt::RuntimeTest {
protected:
    // No model defaults are created here, and the variables are registered directly. ResetAct and
    // the Izhikevich variables start at -1, which means not set.
    void SetUp() override
    {
        // Adding a name that already exists replaces its value; the tests below change variables
        // this way, without the effects that UpdateParams would carry into the types.
        SystemVar::AddFloatVar("deltaT", 100.0f, false);
        SystemVar::AddFloatVar("ExtExc", 0.0f, false);
        SystemVar::AddFloatVar("DGstrength", 0.0f, false);
        SystemVar::AddFloatVar("ResetAct", -1.0f, false);
        SystemVar::AddFloatVar("Activity", 0.1f, false);
        SystemVar::AddStrVar("ThresholdType", "Simple", false);
        for (const char* name : {"IzhA", "IzhB", "IzhC", "IzhD", "IzhvStart", "IzhuStart"})
            SystemVar::AddFloatVar(name, -1.0f, false);
    }
};

TEST_F(NeuronTypeTest, ConvolveFilters)
{
    NeuronType t("t", true, false, ThresholdType::Simple);
    t.dendriteToSomaFilter = {0.5f};
    t.convolveFilters();
    // With one entry in each filter the result is the single value 1; neither the 0.5 nor deltaT
    // enters it.
    EXPECT_EQ(t.combinedFilter, (std::vector<float>{1.0f}));

    t.dendriteToSomaFilter = {1.0f, 1.0f};
    t.genericSynapse.filter = {1.0f, 1.0f};
    t.convolveFilters();
    // Two filters of 2 entries give 2 + 2 - 1 = 3. The middle entry collects two products of 1 * 1
    // * 100, the outer ones one each.
    EXPECT_EQ(t.combinedFilter, (std::vector<float>{100.0f, 200.0f, 100.0f}));

    // Products s * d * deltaT in float, added in the order of the walk.
    SystemVar::AddFloatVar("deltaT", 0.1f, false);
    t.dendriteToSomaFilter = {0.3f, 0.7f};
    t.genericSynapse.filter = {0.2f, 0.9f};
    t.convolveFilters();
    // The expected values repeat the order of factors and additions of the code under test.
    // Grouping them differently could round differently, and EXPECT_EQ compares floats exactly.
    const float dt = 0.1f;
    EXPECT_EQ(t.combinedFilter[0], 0.2f * 0.3f * dt + 0.0f);
    EXPECT_EQ(t.combinedFilter[1], 0.2f * 0.7f * dt + (0.9f * 0.3f * dt + 0.0f));
    EXPECT_EQ(t.combinedFilter[2], 0.9f * 0.7f * dt + 0.0f);

    // A longer dendrite-to-soma filter alone is copied unscaled.
    t.genericSynapse.filter = {1.0f};
    t.dendriteToSomaFilter = {0.25f, 0.5f, 0.25f};
    t.convolveFilters();
    EXPECT_EQ(t.combinedFilter, t.dendriteToSomaFilter);

    // No deltaT: nothing changes.
    SystemVar::AddFloatVar("deltaT", 0.0f, false);
    t.dendriteToSomaFilter = {1.0f, 1.0f};
    t.genericSynapse.filter = {1.0f, 1.0f};
    t.convolveFilters();
    // This is the result of the case before, still in place, so the check depends on the order of
    // the two cases.
    EXPECT_EQ(t.combinedFilter, (std::vector<float>{0.25f, 0.5f, 0.25f}));

    // deltaT is made positive again, since with 0 the call leaves everything as it is; now the
    // outcome rests on the empty filter.
    SystemVar::AddFloatVar("deltaT", 1.0f, false);
    t.dendriteToSomaFilter = {1.0f};
    t.genericSynapse.filter.clear();
    EXPECT_EXIT(t.convolveFilters(), ::testing::ExitedWithCode(1), "^ERROR\n\nAttempted to create empty filter\n\n$");
}

TEST_F(NeuronTypeTest, ParametersOverrideVariables)
{
    NeuronType t("t", false, true, ThresholdType::Log);
    // The generic synapse of a type names that type on both of its ends.
    EXPECT_EQ(t.genericSynapse.preType, "t");
    EXPECT_EQ(t.genericSynapse.postType, "t");
    EXPECT_EQ(t.genericSynapse.NMDArise, 1u);
    EXPECT_TRUE(t.forceExt());
    EXPECT_FALSE(t.useIzh());
    // Without the parameter, getParameter returns the fallback of the call, not the variable
    // Activity, which is 0.1 here. The look-up that turns to the variable is paramOrFloatVar.
    EXPECT_EQ(t.getParameter<float>("Activity", 7.0f), 7.0f);

    t.params["Activity"] = ".2";
    t.params["IzhA"] = "-1";
    EXPECT_EQ(t.getParameter<float>("Activity", 7.0f), 0.2f);
    EXPECT_EQ(t.paramOrFloatVar("Activity"), 0.2f);
    // The parameter "-1" switches the model on: for a type its presence counts, not its value.
    // Without the parameter, the variable at -1 meant off.
    EXPECT_TRUE(t.useIzh());

    // forceExt needs both the type's ExtExc and DGstrength below 1e-8.
    t.params["DGstrength"] = "0.5";
    EXPECT_FALSE(t.forceExt());
    t.params.erase("DGstrength");
    SystemVar::AddFloatVar("ExtExc", 1e-8f, false);
    // The comparison is strict, so exactly 1e-8 is already too much.
    EXPECT_FALSE(t.forceExt());
    t.params["ExtExc"] = "0";
    // The type's own 0 takes precedence over the variable, which is still 1e-8.
    EXPECT_TRUE(t.forceExt());
}

TEST_F(NeuronTypeTest, RegistryKeepsAddressesAndDefaultEntry)
{
    NeuronType& a = NeuronType::addMember("a", true, false, ThresholdType::Simple);
    for (int i = 0; i < 20; ++i) NeuronType::addMember("n" + std::to_string(i), true, false, ThresholdType::E);
    // Populations hold pointers to their neuron types, so an entry must not move when others are
    // added.
    EXPECT_EQ(&a, &NeuronType::Member.at("a"));
    // An unknown name does not stop the program: the caller gets an excitatory type called
    // "default", although the fixture has made none. Code that must tell a missing type apart
    // cannot rely on find.
    NeuronType& absent = NeuronType::find("zz");
    EXPECT_EQ(absent.name, "default");
    EXPECT_TRUE(absent.isExcitatory);
    EXPECT_EQ(absent.thresholdType, ThresholdType::Simple);
    EXPECT_EQ(absent.genericSynapse.preType, "default");
    EXPECT_EXIT(NeuronType::addMember("a", false, false, ThresholdType::Simple), ::testing::ExitedWithCode(1),
                "^ERROR\n\nNeuronType a already exists\n\n$");
}

TEST_F(NeuronTypeTest, CreateWithPresetAndOverrides)
{
    // The number after -params counts tokens, not pairs: 4 for two names with their values. IzhA
    // stands before the preset here.
    ArgTokenList first = tokens({"-name", "p", "-params", "4", "IzhA", "0.1", "IzhType", "a"});
    CreateNeuronType(first);
    const NeuronType& p = NeuronType::Member.at("p");
    // The preset that follows fills in the other parameters but does not overwrite a value already
    // given.
    EXPECT_EQ(p.params.at("IzhA"), "0.1");
    // Preset values are kept as text, like parameters from a script. The float 0.2 is written with
    // enough digits to read back as the same float.
    EXPECT_EQ(p.params.at("IzhB"), "0.20000000298023223877");
    EXPECT_EQ(p.params.at("IzhC"), "-65");
    EXPECT_EQ(p.params.at("IzhD"), "6");
    EXPECT_EQ(p.params.at("IzhE"), "5");
    EXPECT_EQ(p.params.at("IzhF"), "140");
    EXPECT_EQ(p.params.at("IzhVMax"), "30");
    EXPECT_EQ(p.params.at("IzhType"), "a");
    EXPECT_EQ(p.params.count("IzhvStart"), 1u);
    EXPECT_EQ(p.params.count("IzhuStart"), 1u);
    EXPECT_TRUE(p.useIzh());
    EXPECT_TRUE(p.isExcitatory);

    // The opposite order, with the explicit value after the preset; it must win here as well.
    ArgTokenList later = tokens({"-name", "q", "-excinhtype", "inhsub", "-params", "6", "IzhType", "a", "IzhA",
                                 "0.1", "ThresholdType", "Bogus"});
    CreateNeuronType(later);
    const NeuronType& q = NeuronType::Member.at("q");
    EXPECT_EQ(q.params.at("IzhA"), "0.1");
    EXPECT_EQ(q.params.at("IzhC"), "-65");
    // "inhsub" leaves both flags false, so a subtractive type is recognised by being neither
    // excitatory nor divisive.
    EXPECT_FALSE(q.isExcitatory);
    EXPECT_FALSE(q.isInhDiv);
    // An unknown threshold type gives None without an error.
    EXPECT_EQ(q.thresholdType, ThresholdType::None);

    ArgTokenList plain = tokens({"-name", "r", "-excinhtype", "inhdiv"});
    CreateNeuronType(plain);
    EXPECT_TRUE(NeuronType::Member.at("r").isInhDiv);
    // A type without any parameters still gets its combined filter, the single entry 1.
    EXPECT_EQ(NeuronType::Member.at("r").combinedFilter, (std::vector<float>{1.0f}));
}

TEST_F(NeuronTypeTest, CreateFixesResetActivity)
{
    ArgTokenList args = tokens({"-name", "a"});
    CreateNeuronType(args);
    // With ResetAct at -1 and no parameter of its own, the type gets the current Activity written
    // into its parameters, so a later change of Activity does not alter it.
    EXPECT_EQ(NeuronType::Member.at("a").params.at("ResetAct"), "0.10000000149011611938");

    ArgTokenList own = tokens({"-name", "b", "-params", "2", "Activity", "0.3"});
    CreateNeuronType(own);
    // The type's own Activity, 0.3, comes before the variable's 0.1 as the source.
    EXPECT_EQ(NeuronType::Member.at("b").params.at("ResetAct"), "0.30000001192092895508");

    SystemVar::AddFloatVar("ResetAct", 0.2f, false);
    ArgTokenList set = tokens({"-name", "c"});
    CreateNeuronType(set);
    // When the variable is set, nothing is stored in the type.
    EXPECT_EQ(NeuronType::Member.at("c").params.count("ResetAct"), 0u);
}

TEST_F(NeuronTypeTest, CreateWithFilterData)
{
    SystemVar::MatrixList.insert("col", {{0.5f}, {0.25f}}, false);
    SystemVar::AnalysisList.insert("row", {{1.0f, 1.0f}}, false);
    // No rows at all here, against one row without values below; the two cases end in different
    // messages.
    SystemVar::MatrixList.insert("empty", {}, false);
    SystemVar::MatrixList.insert("blank", {{}}, false);
    // A deltaT other than 1 makes it visible that the combined filter below is not scaled by it.
    SystemVar::AddFloatVar("deltaT", 10.0f, false);

    // Two or more rows are transposed: a column becomes the filter.
    ArgTokenList col = tokens({"-name", "c", "-params", "2", "DendriteToSomaFilter", "col"});
    CreateNeuronType(col);
    EXPECT_EQ(NeuronType::Member.at("c").dendriteToSomaFilter, (std::vector<float>{0.5f, 0.25f}));
    EXPECT_EQ(NeuronType::Member.at("c").combinedFilter, (std::vector<float>{0.5f, 0.25f}));
    // The parameter keeps the name of the matrix; the values are copied into the filter.
    EXPECT_EQ(NeuronType::Member.at("c").params.at("DendriteToSomaFilter"), "col");

    ArgTokenList row = tokens({"-name", "r", "-params", "2", "DendriteToSomaFilter", "row"});
    CreateNeuronType(row);
    EXPECT_EQ(NeuronType::Member.at("r").dendriteToSomaFilter, (std::vector<float>{1.0f, 1.0f}));

    ArgTokenList empty = tokens({"-name", "e", "-params", "2", "DendriteToSomaFilter", "empty"});
    EXPECT_EXIT(CreateNeuronType(empty), ::testing::ExitedWithCode(1), "^ERROR\n\nCannot create an empty filter\n\n$");
    ArgTokenList blank = tokens({"-name", "b", "-params", "2", "DendriteToSomaFilter", "blank"});
    EXPECT_EXIT(CreateNeuronType(blank), ::testing::ExitedWithCode(1),
                "^ERROR\n\nAttempted to create empty filter\n\n$");
}

TEST_F(NeuronTypeTest, ThresholdTypeNames)
{
    EXPECT_EQ(parseThresholdType("Simple"), ThresholdType::Simple);
    EXPECT_EQ(parseThresholdType("E"), ThresholdType::E);
    EXPECT_EQ(parseThresholdType("Log"), ThresholdType::Log);
    EXPECT_EQ(parseThresholdType("Rational"), ThresholdType::Rational);
    // The names are case-sensitive, and an unknown one gives None instead of ending the program.
    EXPECT_EQ(parseThresholdType("simple"), ThresholdType::None);
}

TEST(IzhikevichPresets, StartValues)
{
    struct Case {
        const char* letters;
        float v, u;
    };
    // Each string groups the letters that share one pair of start values. The pairs fit uStart = b
    // * vStart: -70 with -14 means b = 0.2, and -60 with 6 means b = -0.1.
    for (const Case& c : {Case{"ACEFIQ", -70.0f, -14.0f}, Case{"BDMNO", -64.4139f, -16.1035f},
                          Case{"GL", -60.0f, 6.0f}, Case{"HJKP", -62.4999f, -16.25f},
                          Case{"ST", -121.098f, 121.098f}}) {
        for (const char* l = c.letters; *l; ++l) {
            const std::vector<float> p = assignIzhParams(std::string(1, *l));
            // ASSERT, because the indexes used below would run past the end of a shorter vector.
            ASSERT_EQ(p.size(), 9u);
            // The table holds rounded decimals, so the start values need a tolerance; the product
            // rule below is checked exactly.
            EXPECT_NEAR(p[IzhPresetvStart], c.v, 2e-3) << *l;
            EXPECT_NEAR(p[IzhPresetuStart], c.u, 2e-3) << *l;
            EXPECT_EQ(p[IzhPresetVMax], 30.0f);
            // uStart = b * vStart in float.
            EXPECT_EQ(p[IzhPresetuStart], p[IzhPresetB] * p[IzhPresetvStart]) << *l;
        }
    }
    // R stands outside the loop: its start values are compared exactly, and the product rule is
    // not applied to it.
    const std::vector<float> r = assignIzhParams("R");
    EXPECT_EQ(r[IzhPresetvStart], -65.0f);
    EXPECT_EQ(r[IzhPresetuStart], -16.0f);
    EXPECT_EQ(assignIzhParams("I"), assignIzhParams("A"));
    EXPECT_EQ(assignIzhParams("L"), assignIzhParams("G"));
    EXPECT_EQ(assignIzhParams("O"), assignIzhParams("M"));
    const std::vector<float> g = assignIzhParams("G");
    EXPECT_EQ(g[IzhPresetE], 4.1f);
    EXPECT_EQ(g[IzhPresetF], 108.0f);
    EXPECT_EQ(assignIzhParams("Q")[IzhPresetD], -21.0f);
    EXPECT_EQ(assignIzhParams("T")[IzhPresetA], -0.026f);

    // This test has no fixture to set up the output, and the message must reach the standard error
    // stream that EXPECT_EXIT reads.
    Output::UseStandardStreams();
    // Only a single upper-case letter of the table is accepted; this message also comes without
    // the ERROR heading of the others.
    for (const char* bad : {"a", "U", "AB", ""})
        EXPECT_EXIT(assignIzhParams(bad), ::testing::ExitedWithCode(1),
                    "^Unrecognized Izhikevich neuron type: '" + std::string(bad) + "'\n\n$");
}

TEST_F(NeuronTypeTest, ExplicitCountAndCheck)
{
    EXPECT_EQ(GetIzhExplicitCount(), 0);
    CheckIzhikevich();
    // In float this literal rounds to exactly -1, as the neighbouring values are about 1e-7 away,
    // so the variable still counts as not set.
    SystemVar::AddFloatVar("IzhA", -1.000000001f, false);
    EXPECT_EQ(GetIzhExplicitCount(), 0);
    SystemVar::AddFloatVar("IzhA", 0.02f, false);
    EXPECT_EQ(GetIzhExplicitCount(), 1);
    // One of six is set. The check accepts none or all, so it passed above with 0 and passes again
    // below with 6.
    EXPECT_EXIT(CheckIzhikevich(), ::testing::ExitedWithCode(1),
                "^ERROR\n\nError: If any of IzhA, IzhB, IzhC, IzhD, IzhvStart, or\nIzhuStart are set, then they "
                "must all be set.\n\n$");
    for (const char* name : {"IzhB", "IzhC", "IzhD", "IzhvStart", "IzhuStart"})
        SystemVar::AddFloatVar(name, 0.5f, false);
    EXPECT_EQ(GetIzhExplicitCount(), 6);
    CheckIzhikevich();
    SystemVar::AddFloatVar("deltaT", -1.0f, false);
    EXPECT_EXIT(CheckIzhikevich(), ::testing::ExitedWithCode(1),
                "^ERROR\n\nError: If Izhikevich model is being used, then\ndeltaT must also be set.\n\n$");
}

TEST_F(NeuronTypeTest, NeuronTypeByPopulation)
{
    NeuronType& a = NeuronType::addMember("a", true, false, ThresholdType::Simple);
    NeuronType& b = NeuronType::addMember("b", true, false, ThresholdType::Simple);
    Population::Member.emplace_back(0, 9, &a);
    Population::Member.emplace_back(10, 19, &b);
    EXPECT_EQ(&findNeuronType(0), &a);
    // Both ends of a population's range belong to it, so 9 is still in the first one and 20 is the
    // first neuron outside both.
    EXPECT_EQ(&findNeuronType(9), &a);
    EXPECT_EQ(&findNeuronType(15), &b);
    EXPECT_EXIT(findNeuronType(20), ::testing::ExitedWithCode(1),
                "^ERROR\n\nNeuron 20 was not found in any population.\n\n$");

    // Declared out of order, each neuron still gets its own population's type.
    Population::Member.clear();
    // Clearing the populations leaves the registry of types alone, so the references a and b stay
    // valid.
    Population::Member.emplace_back(10, 19, &b);
    Population::Member.emplace_back(0, 9, &a);
    // Neuron 5 lies below the range of the population declared first, so the search has to go on
    // to the next one.
    EXPECT_EQ(&findNeuronType(5), &a);
    EXPECT_EQ(&findNeuronType(12), &b);
}

}  // namespace
