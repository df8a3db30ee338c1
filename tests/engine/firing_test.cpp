// The firing decision of a free-running step on a few neurons: Izhikevich
// sub-steps with the peak reset and one firing per step, forced firing, the
// variant R and its spelling, the recorded rows, the refusal of an unusable
// IzhTimeThresh; the threshold model with its strict comparison, forced
// neurons, the curves and the K conductance.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/firing.h"
#include "engine/step_params.h"
#include "network_fixture.h"

namespace {

using namespace testnet;

class Firing : public EngineTest {
protected:
    StepParams params;
    Matrix V, U;

    void make(std::uint32_t n, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& ranges,
              const std::vector<NeuronType*>& types)
    {
        for (std::size_t k = 0; k < ranges.size(); ++k)
            Population::Member.emplace_back(ranges[k].first, ranges[k].second, types[k]);
        build(n, 1, 1, {});
        quietReset();
        IzhV.assign(n, 0.0f);
        IzhU.assign(n, 0.0f);
        params = BuildStepParams();
    }

    static NeuronType* izhType(const std::vector<std::pair<const char*, const char*>>& extra = {})
    {
        NeuronType* t = neuronType();
        const std::pair<const char*, const char*> base[] = {{"IzhA", "0"}, {"IzhB", "0"},     {"IzhC", "-10"},
                                                            {"IzhD", "1"}, {"IzhE", "0"},     {"IzhF", "0"},
                                                            {"IzhIMult", "1"}, {"IzhVMax", "30"}, {"CAconst", "0.25"}};
        for (const auto& [k, v] : base) t->params[k] = v;
        for (const auto& [k, v] : extra) t->params[k] = v;
        return t;
    }
};

// Five sub-steps of length 1 with u fixed (A = 0): v' = 0.04 v^2 + somaExc.
// Neuron 0 crosses the peak in sub-step 1 and fires; in sub-step 2 it
// restarts from C with u raised by D; crossing again in sub-step 3 sets v
// to the peak without a second firing.
TEST_F(Firing, IzhikevichSubSteps)
{
    SystemVar::SetFloatVar("deltaT", 5.0f);
    SystemVar::SetFloatVar("IzhTimeThresh", 1.0f);
    SystemVar::SetIntVar("IzhTrackData", 1);
    make(3, {{0, 1}}, {izhType()});
    somaExc = {20.0f, 0.0f, 0.0f};
    CalcSomaResponse(params, xAllZeros, V, U);

    ASSERT_EQ(V.size(), 5u);
    ASSERT_EQ(U.size(), 5u);
    std::vector<float> v0, u0;
    for (std::size_t s = 0; s < 5; ++s) {
        ASSERT_EQ(V[s].size(), 3u);
        v0.push_back(V[s][0]);
        u0.push_back(U[s][0]);
        EXPECT_EQ(V[s][1], 0.0f);
        EXPECT_EQ(V[s][2], 0.0f);  // outside the population: zeros
    }
    EXPECT_EQ(v0[0], 20.0f);
    EXPECT_EQ(v0[1], 30.0f);
    EXPECT_FLOAT_EQ(v0[2], 13.0f);  // -10 + (4 - 1 + 20)
    EXPECT_EQ(v0[3], 30.0f);
    EXPECT_FLOAT_EQ(v0[4], 12.0f);  // -10 + (4 - 2 + 20)
    EXPECT_EQ(u0, (std::vector<float>{0, 0, 1, 1, 2}));
    EXPECT_EQ(Fired[0], std::vector<std::uint32_t>{0});
    EXPECT_EQ(zi, (std::vector<char>{1, 0, 0}));
    EXPECT_EQ(VarKConductanceArray[0], 0.25f);  // raised once
    EXPECT_EQ(IzhV[0], 12.0f);
}

// Three sub-steps: the driven neurons of a forcing population fire in
// sub-step 0 without input and restart from C in the next; the variant R of
// the u update, spelt in lower case: u + (v + 65) A dt B.
TEST_F(Firing, IzhikevichForcedAndVariantR)
{
    SystemVar::SetFloatVar("deltaT", 3.0f);
    SystemVar::SetIntVar("IzhTrackData", 1);
    NeuronType* forced = izhType();
    NeuronType* variant = izhType({{"IzhType", "r"}, {"IzhA", "0.5"}, {"IzhB", "2"}, {"IzhE", "5"}, {"IzhF", "140"}});
    make(4, {{0, 1}, {2, 3}}, {forced, variant});
    ASSERT_TRUE(Population::Member[0].forceExt);
    IzhV = {0.0f, 0.0f, -60.0f, -60.0f};
    CalcSomaResponse(params, input(4, {1, 3}), V, U);
    EXPECT_EQ(Fired[0], (std::vector<std::uint32_t>{1, 3}));
    ASSERT_EQ(V.size(), 6u);
    EXPECT_EQ(V[0][1], 30.0f);  // forced in sub-step 0: set to the peak
    EXPECT_EQ(V[1][1], -7.0f);  // then from C: -10 + (4 - 1)
    EXPECT_EQ(U[3][0], 5.0f);   // neuron 2 in sub-step 0
}

TEST_F(Firing, IzhikevichTrackingRowsPerPopulation)
{
    SystemVar::SetFloatVar("deltaT", 3.0f);
    SystemVar::SetIntVar("IzhTrackData", 1);
    make(4, {{0, 1}, {2, 3}}, {izhType(), izhType()});
    IzhV = {1.0f, 2.0f, 3.0f, 4.0f};
    V = {{9.0f}};
    CalcSomaResponse(params, xAllZeros, V, U);
    ASSERT_EQ(V.size(), 6u);
    for (std::size_t r = 0; r < 6; ++r) {
        ASSERT_EQ(V[r].size(), 4u);
        EXPECT_NE(V[r][0], 0.0f) << r;  // the population's neurons come first
        EXPECT_EQ(V[r][2], 0.0f) << r;
    }
    EXPECT_FLOAT_EQ(V[0][0], 1.04f);
    EXPECT_FLOAT_EQ(V[3][0], 3.36f);  // the second population's first neuron, sub-step 0
}

TEST_F(Firing, UnusableIzhTimeThreshIsRefused)
{
    SystemVar::SetFloatVar("IzhTimeThresh", 0.0f);
    make(2, {{0, 1}}, {izhType()});
    EXPECT_EXIT(CalcSomaResponse(params, xAllZeros, V, U), ::testing::ExitedWithCode(1),
                "^ERROR\n\nIzhTimeThresh must be positive when the Izhikevich model is used\n\n$");
    SystemVar::SetFloatVar("IzhTimeThresh", 1e-30f);
    params = BuildStepParams();
    EXPECT_EXIT(CalcSomaResponse(params, xAllZeros, V, U), ::testing::ExitedWithCode(1), "more Izhikevich sub-steps");
}

TEST_F(Firing, ThresholdModel)
{
    NeuronType* type = neuronType();
    type->params["CAconst"] = "0.2";
    type->params["theta"] = "9";  // theta is read from the variable only
    make(4, {{0, 3}}, {type});
    SystemVar::SetFloatVar("theta", 0.5f);
    params = BuildStepParams();
    IzhV = {0.0f, 0.0f, 0.0f, 0.0f};
    const float K[] = {0.2f, 0.8f * 0.2f + 0.2f, 0.8f * (0.8f * 0.2f + 0.2f) + 0.2f};
    for (float expected : K) {
        somaExc = {0.6f, 0.5f, 0.2f, 0.0f};
        CalcSomaResponse(params, input(4, {2}), V, U);
        EXPECT_EQ(Fired[0], (std::vector<std::uint32_t>{0, 2}));  // strictly above theta, or forced
        EXPECT_EQ(VarKConductanceArray[0], expected);
    }
    EXPECT_EQ(somaExc[2], 0.5f);  // a forced neuron below threshold is raised to it
    EXPECT_EQ(somaExc[0], 0.6f);
    EXPECT_EQ(IzhV, (std::vector<float>{0, 0, 0, 0}));  // no curve: untouched
    EXPECT_EQ(IzhU, (std::vector<float>{0, 0, 0, 0}));
}

TEST_F(Firing, ThresholdCurves)
{
    make(3, {{0, 2}}, {neuronType()});
    SystemVar::SetIntVar("useThreshLog", 1);
    SystemVar::SetIntVar("useThreshRational", 1);  // Log comes first
    SystemVar::SetFloatVar("threshA", 1.0f);
    SystemVar::SetFloatVar("threshB", 0.0f);
    SystemVar::SetFloatVar("threshC", 0.5f);
    params = BuildStepParams();
    // Neuron 0 fired last step (IzhV 1, U 0): ln(0) is undefined, threshold
    // 1.1. Neuron 1 fired 2 steps ago: 0.5 - ln 2. Neuron 2 never fired: theta.
    IzhV = {1.0f, 1.0f, 0.0f};
    IzhU = {0.0f, 2.0f, 0.0f};
    somaExc = {1.05f, 0.5f - std::log(2.0f) + 0.01f, 0.45f};
    CalcSomaResponse(params, xAllZeros, V, U);
    EXPECT_EQ(Fired[0], std::vector<std::uint32_t>{1});
    EXPECT_EQ(IzhV, (std::vector<float>{1, 1, 0}));
    EXPECT_EQ(IzhU, (std::vector<float>{1, 0, 1}));  // steps since firing count on
}

}  // namespace
