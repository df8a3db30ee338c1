// The program object: what its constructor leaves behind, and the seeding of
// all eight generators of the system from the variable `seed`.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "core/output.h"
#include "app/program.h"
#include "app/variables.h"
#include "calc/calculator.h"
#include "network/dendritic_synapse.h"
#include "store/system_var.h"

namespace {

// Checks that a fresh program object starts unseeded, that building a second one does not displace
// the running one, and that one call reseeds all the generators alike. The generators, the script
// variable seed and the noise flags outlive a single test, so set-up creates the shared program
// object on first use, and tear-down puts seed back to 1 and reseeds for whichever test runs next.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Output::UseStandardStreams();
        RegisterScriptVariables();
        // The object is created once and kept, because mainPgm is static and tear-down does not
        // delete it.
        if (!program::mainPgm) program::mainPgm = new program();
    }
    // Leave every generator as start-up leaves it.
    void TearDown() override
    {
        SystemVar::SetIntVar("seed", 1);
        program::mainPgm->setAllSeeds();
    }
};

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

TEST_F(ProgramTest, AnotherProgramObjectLeavesTheRunningOneInPlace)
{
    ASSERT_EQ(ProgramState::Current, program::mainPgm);
    {
        const program local;
        EXPECT_EQ(ProgramState::Current, program::mainPgm);
    }
    // The commands still draw from the running program's generators.
    EXPECT_EQ(ProgramState::Current, program::mainPgm);
}

TEST_F(ProgramTest, SetAllSeedsRestartsEveryGeneratorFromTheSignExtendedSeed)
{
    program& pgm = *program::mainPgm;
    // Six of these are members of the program object; Calc::UserNoise and
    // DendriticSynapse::SynNoise are static and shared by all program objects, yet setAllSeeds
    // must reach them too.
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
        // Both flags are cleared so that finding them true afterwards proves the call set them.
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
