// The program object: what its constructor leaves behind, and the seeding of
// all eight generators of the system from the variable `seed`.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "app/program.h"
#include "calc/calculator.h"
#include "network/dendritic_synapse.h"
#include "store/system_var.h"
#include "runtime_fixture.h"

namespace {

using ProgramTest = testrt::RuntimeTest;

TEST_F(ProgramTest, ConstructorLeavesGeneratorsUnseededAndRegistersTheBuiltIns)
{
    // A local object has its own six generators, so seeding done earlier on mainPgm cannot show up
    // here.
    const program p;
    EXPECT_FALSE(p.isNetworkCreated);
    EXPECT_FALSE(p.areSeedsSet);
    for (const Noise* n : {&p.ConnNoise, &p.SeqNoise, &p.PickSeqNoise, &p.ResetNoise, &p.TieNoise, &p.WeightNoise})
        EXPECT_EQ(n->initialised, 0);
    for (const char* name : {"Echo", "Print", "PrintVar", "System"})
        EXPECT_EQ(SystemVar::GetVarType(name), '@') << name;
    for (const char* name : {"Calc", "GetVar", "If"}) EXPECT_EQ(SystemVar::GetVarType(name), '^') << name;
}

TEST_F(ProgramTest, TheRunningProgramIsOnePointerThatOtherProgramObjectsLeaveInPlace)
{
    ProgramState* const running = program::mainPgm;
    ASSERT_NE(running, nullptr);
    // The app and the code below it read the same pointer: setting it under
    // one name is seen under the other.
    program::mainPgm = nullptr;
    EXPECT_EQ(ProgramState::Current, nullptr);
    ProgramState::Current = running;
    EXPECT_EQ(program::mainPgm, running);
    {
        const program local;
        EXPECT_EQ(program::mainPgm, running);
    }
    // The commands still draw from the running program's generators.
    EXPECT_EQ(program::mainPgm, running);
    EXPECT_EQ(ProgramState::Current, running);
}

TEST_F(ProgramTest, SetAllSeedsRestartsEveryGeneratorFromTheSignExtendedSeed)
{
    ProgramState& pgm = *program::mainPgm;
    const std::vector<Noise*> generators = {&pgm.SeqNoise,       &pgm.PickSeqNoise,           &pgm.ResetNoise,
                                            &pgm.WeightNoise,    &pgm.TieNoise,               &Calc::UserNoise,
                                            &DendriticSynapse::SynNoise, &pgm.ConnNoise};
    const struct {
        int seed;
        unsigned long widened;
    } cases[] = {
        {1, 1ul},
        {0, 0ul},
        {-1, 0xfffffffffffffffful},  // all 64 bits set, not 0xffffffff
        {INT_MIN, 0xffffffff80000000ul},
        {123456, 123456ul},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seed);
        // Move every generator away from the start of its sequence first.
        for (std::size_t g = 0; g < generators.size(); ++g)
            for (std::size_t i = 0; i <= g; ++i) generators[g]->TRandDbl();
        pgm.areSeedsSet = false;
        Calc::isNoiseInit = false;
        SystemVar::SetIntVar("seed", c.seed);

        pgm.setAllSeeds();

        EXPECT_TRUE(pgm.areSeedsSet);
        EXPECT_TRUE(Calc::isNoiseInit);
        Noise reference(c.widened, 't');
        std::vector<double> expected(30);
        for (double& d : expected) d = reference.TRandDbl();
        for (std::size_t g = 0; g < generators.size(); ++g) {
            EXPECT_EQ(generators[g]->initialised, 1) << "generator " << g;
            for (std::size_t i = 0; i < expected.size(); ++i)
                ASSERT_EQ(generators[g]->TRandDbl(), expected[i]) << "generator " << g << " draw " << i;
        }
    }
}

}  // namespace
