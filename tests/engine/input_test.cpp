// Input generation called directly: the copied regime with its thinning
// (counts, the draw bound, the pattern {0}, noiseF above 1), the counters,
// and the drawn regime (deviates consumed, the sine probability, the theta
// clock across calls, per-population settings, the gamma-shaped wave).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/program.h"
#include "engine/input.h"
#include "model/neuron_type.h"
#include "model/population.h"
#include "random/noise.h"
#include "runtime_fixture.h"
#include "store/network_globals.h"
#include "store/system_var.h"

namespace {

// Ten neurons, no populations, every generator seeded from `seed` 7.
class InputTest : public testrt::RuntimeTest {
protected:
    void SetUp() override
    {
        SystemVar::SetIntVar("seed", 7);
        program::mainPgm->setAllSeeds();
        ni = 10;
    }
    static Noise& seqNoise() { return program::mainPgm->SeqNoise; }
    static std::vector<unsigned> onFlags(const xInput& in)
    {
        std::vector<unsigned> on;
        for (std::size_t i = 0; i < in.isDriven.size(); ++i)
            if (in.isDriven[i]) on.push_back(static_cast<unsigned>(i));
        return on;
    }
    // How many deviates the generator has given since it was in state `from`.
    static int drawsSince(Noise from, const Noise& now)
    {
        for (int n = 0; n < 1000; ++n) {
            if (from.k == now.k && std::equal(std::begin(from.x), std::end(from.x), std::begin(now.x))) return n;
            from.TRandDbl();
        }
        return -1;
    }
};

TEST_F(InputTest, CopiedWithoutNoiseEqualsThePatternsAndDrawsNothing)
{
    const UISeq seq = {{0, 3, 9}, {}, {4}};
    const Noise before = seqNoise();
    std::int64_t driven = 5, steps = 2;
    const std::vector<xInput> inputs = GenerateInputSequence(seq, 0.0f, 0.0f, driven, steps);
    ASSERT_EQ(inputs.size(), 3u);
    for (std::size_t p = 0; p < seq.size(); ++p) {
        EXPECT_EQ(onFlags(inputs[p]), seq[p]);
        EXPECT_EQ(inputs[p].numDriven, static_cast<std::int64_t>(seq[p].size()));
        EXPECT_EQ(inputs[p].isDriven.size(), 10u);
    }
    EXPECT_EQ(driven, 5 + 4);
    EXPECT_EQ(steps, 2 + 3);
    EXPECT_EQ(drawsSince(before, seqNoise()), 0);

    std::int64_t d = 0, s = 0;
    EXPECT_TRUE(GenerateInputSequence(UISeq{}, 0.0f, 0.0f, d, s).empty());
    EXPECT_EQ(d, 0);
    EXPECT_EQ(s, 0);
}

// round(numDriven * noiseF) neurons go, limited to all of them; the
// counter keeps the pattern size.
TEST_F(InputTest, ThinningRemovesRoundedShare)
{
    const struct {
        std::vector<unsigned> pattern;
        float noiseF;
        std::int64_t kept;
    } cases[] = {
        {{1, 2, 3, 4, 5}, 0.5f, 2},   // 2.5 + 0.5 truncates to 3 removed
        {{1, 2, 3, 4, 5}, 0.3f, 3},   // 1.5 + 0.5: 2 removed
        {{1, 2, 3, 4, 5}, 0.05f, 5},  // 0.25 + 0.5: none
        {{1, 2, 3, 4, 5}, 1.0f, 0},
        {{1, 2, 3, 4, 5}, 2.5f, 0},   // more than all: all, and it finishes
        {{0}, 1.0f, 1},               // largest index 0: never thinned
        {{0, 9}, 1e-9f, 2},           // noiseF below 1e-8: no thinning
    };
    for (const auto& c : cases) {
        std::int64_t driven = 0, steps = 0;
        const std::vector<xInput> inputs = GenerateInputSequence({c.pattern}, 0.0f, c.noiseF, driven, steps);
        const std::vector<unsigned> on = onFlags(inputs[0]);
        EXPECT_EQ(inputs[0].numDriven, c.kept) << c.noiseF;
        EXPECT_EQ(static_cast<std::int64_t>(on.size()), c.kept) << c.noiseF;
        for (unsigned i : on) EXPECT_NE(std::find(c.pattern.begin(), c.pattern.end(), i), c.pattern.end());
        EXPECT_EQ(driven, static_cast<std::int64_t>(c.pattern.size()));
    }
}

// Each draw picks trunc(u * (largest + 1 - eps)); a draw that meets a clear
// flag is spent and drawn again.
TEST_F(InputTest, ThinningDrawsBelowTheLargestIndex)
{
    Noise replay = seqNoise();
    const double bound = 6.0 - 1.1920928955078125e-07;
    unsigned removed = 0;
    int draws = 0;
    for (;;) {
        const unsigned j = static_cast<unsigned>(replay.TRandDbl() * bound);
        ++draws;
        if (j == 2 || j == 5) {
            removed = j;
            break;
        }
    }
    const Noise before = seqNoise();
    std::int64_t driven = 0, steps = 0;
    const std::vector<xInput> inputs = GenerateInputSequence({{2, 5}}, 0.0f, 0.5f, driven, steps);
    EXPECT_EQ(onFlags(inputs[0]), (std::vector<unsigned>{removed == 2 ? 5u : 2u}));
    EXPECT_EQ(drawsSince(before, seqNoise()), draws);
}

TEST_F(InputTest, DrawnWithoutAmplitudeUsesMidPoint)
{
    SystemVar::SetFloatVar("Amplitude", 0.0f);
    SystemVar::SetFloatVar("MidPoint", 1.0f);
    Noise before = seqNoise();
    std::int64_t driven = 0, steps = 0;
    std::vector<xInput> inputs = GenerateInputSequence({{1, 4, 6}}, 0.5f, 0.0f, driven, steps);
    EXPECT_EQ(drawsSince(before, seqNoise()), 3);
    EXPECT_EQ(onFlags(inputs[0]), (std::vector<unsigned>{1, 4, 6}));
    EXPECT_EQ(driven, 3);

    SystemVar::SetFloatVar("MidPoint", 1.5f);
    before = seqNoise();
    inputs = GenerateInputSequence({{1, 4, 6}}, 0.5f, 0.0f, driven, steps);
    EXPECT_EQ(drawsSince(before, seqNoise()), 0);
    EXPECT_EQ(driven, 6);
    EXPECT_EQ(steps, 2);

    SystemVar::SetFloatVar("MidPoint", 0.0f);
    inputs = GenerateInputSequence({{1, 4, 6}}, 0.5f, 0.0f, driven, steps);
    EXPECT_EQ(inputs[0].numDriven, 0);
    EXPECT_EQ(driven, 6);
}

// p = MidPoint + Amplitude * sin(steps * 2pi / Period + Phase), stored as a
// float, with steps running on from one call to the next.
TEST_F(InputTest, DrawnSineProbabilityFollowsTheStepCounter)
{
    SystemVar::SetIntVar("Period", 9);
    SystemVar::SetFloatVar("Phase", 1.0f);
    SystemVar::SetIntVar("UseSin", 1);
    SystemVar::SetFloatVar("Amplitude", 0.2f);
    SystemVar::SetFloatVar("MidPoint", 0.5f);
    const std::vector<unsigned> all = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    Noise replay = seqNoise();
    std::int64_t driven = 0, steps = 0;
    std::vector<xInput> inputs = GenerateInputSequence({all, all}, 0.01f, 0.0f, driven, steps);
    inputs.push_back(GenerateInputSequence({all}, 0.01f, 0.0f, driven, steps)[0]);
    std::int64_t expectDriven = 0;
    for (int step = 0; step < 3; ++step) {
        const float p = static_cast<float>(0.5 + 0.2f * std::sin(step * 6.283185307179586 / 9 + 1.0));
        if (step == 0) {
            EXPECT_NEAR(p, 0.668294, 1e-6);
        }
        std::vector<unsigned> expect;
        for (unsigned i : all)
            if (replay.TRandDbl() < p) expect.push_back(i);
        EXPECT_EQ(onFlags(inputs[static_cast<std::size_t>(step)]), expect) << step;
        expectDriven += static_cast<std::int64_t>(expect.size());
    }
    EXPECT_EQ(driven, expectDriven);
    EXPECT_EQ(steps, 3);
}

// Each neuron takes the settings of the population that contains it, also
// when the populations are not in neuron order.
TEST_F(InputTest, DrawnSettingsComeFromTheContainingPopulation)
{
    SystemVar::SetFloatVar("Amplitude", 0.0f);
    SystemVar::SetFloatVar("MidPoint", 0.0f);
    NeuronType& high = NeuronType::addMember("inputTestHigh", true, false, ThresholdType::Simple);
    high.params["MidPoint"] = "1.5";
    NeuronType& plain = NeuronType::addMember("inputTestPlain", true, false, ThresholdType::Simple);
    Population::Member.emplace_back(5, 9, &plain);
    Population::Member.emplace_back(0, 4, &high);
    std::int64_t driven = 0, steps = 0;
    const std::vector<xInput> inputs = GenerateInputSequence({{1, 3, 6, 8}, {2, 7}}, 0.5f, 0.0f, driven, steps);
    EXPECT_EQ(onFlags(inputs[0]), (std::vector<unsigned>{1, 3}));
    EXPECT_EQ(onFlags(inputs[1]), (std::vector<unsigned>{2}));
}

TEST_F(InputTest, ThetaSettingsOverrideOnlyWhatTheTypeSets)
{
    NeuronType type("thetaType", true, false, ThresholdType::Simple);
    type.params["Period"] = "12";
    type.params["Phase"] = ".5";
    type.params["UseSin"] = "0";
    int period = 9;
    float amplitude = 0.3f, midPoint = 0.4f, phase = 1.0f;
    bool useSin = true;
    getThetaSettings(type, period, amplitude, midPoint, phase, useSin);
    EXPECT_EQ(period, 12);
    EXPECT_EQ(amplitude, 0.3f);
    EXPECT_EQ(midPoint, 0.4f);
    EXPECT_EQ(phase, 0.5f);
    EXPECT_FALSE(useSin);
}

TEST(GammaWave, ShapeOverOneCycle)
{
    const double pi = 3.141592653589793;
    EXPECT_EQ(GammaWave(0.0), -1.0);
    EXPECT_EQ(GammaWave(pi / 3 - 1e-9), -1.0);
    EXPECT_NEAR(GammaWave(pi / 3 + 0.72), 1.0, 0.01);
    EXPECT_NEAR(GammaWave(2 * pi - 1e-9), -0.64, 0.01);
    // A negative phase is first raised by 2 pi, a large one lowered.
    EXPECT_EQ(GammaWave(-1.0), GammaWave(-1.0 + 2 * pi));
    EXPECT_DOUBLE_EQ(GammaWave(2.0 + 4 * pi), GammaWave(2.0));
}

}  // namespace
