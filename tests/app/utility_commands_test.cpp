// The random utility functions at the edges: ^PickSeq and ^RandomSeed with a
// deviate of exactly 1, and ^RandomSeed seeding the calculator's generator
// itself when nothing has seeded it yet.
#include <gtest/gtest.h>

#include <cstdint>

#include "app/program.h"
#include "app/utility_commands.h"
#include "calc/calculator.h"
#include "runtime_fixture.h"
#include "store/system_var.h"
#include "support/arg_tokens.h"

namespace {

// Undoes y ^= (y << shift) & mask on 32 bits by fixed-point iteration.
std::uint64_t undoShiftXor(std::uint64_t y, int shift, std::uint64_t mask)
{
    std::uint64_t x = y;
    for (int i = 0; i < 32 / shift + 1; ++i) x = (y ^ ((x << shift) & mask)) & 0xffffffffu;
    return x;
}

// Puts the generator in a state whose next deviate is exactly 1.
void nextDeviateIsOne(Noise& noise)
{
    const std::uint64_t top = 0xffff0000u;  // y ^ (y >> 16) is then all ones
    noise.x[0] = undoShiftXor(undoShiftXor(top, 15, 0xdb8b0000u), 7, 0x2b5b2500u);
    noise.k = 0;
}

// Every generator seeded from `seed` 1, as start-up leaves it.
using RandomEdges = testrt::RuntimeTest;

// With a deviate of exactly 1 the weighted walk can end a rounding error
// above 0; the call must still choose a string, the last one with a
// positive weight.
TEST_F(RandomEdges, PickSeqDeviateOfOneChoosesLastPositiveWeight)
{
    Noise& noise = program::mainPgm->PickSeqNoise;
    Noise probe = noise;
    nextDeviateIsOne(probe);
    ASSERT_EQ(probe.TRandDbl(), 1.0);

    // 0.1 + 0.2 + 0.3 minus the three weights in order leaves 5.6e-17.
    const struct {
        std::initializer_list<const char*> args;
        const char* chosen;
    } cases[] = {
        {{"-seq", "3", "A", "B", "C", "-prob", "3", "0.1", "0.2", "0.3"}, "C"},
        {{"-seq", "4", "A", "B", "C", "D", "-prob", "4", "0.1", "0.2", "0.3", "0"}, "C"},
    };
    for (const auto& c : cases) {
        nextDeviateIsOne(noise);
        ArgTokenList args = tokens(c.args);
        EXPECT_EQ(PickSeq(args), c.chosen);
    }
}

TEST_F(RandomEdges, RandomSeedSeedsFromSignExtendedSeedAndReachesTop)
{
    SystemVar::SetIntVar("seed", -1);
    Calc::isNoiseInit = false;
    Noise expected(static_cast<unsigned long>(std::int64_t{-1}), 't');  // all 64 bits set
    ArgTokenList none;
    for (int i = 0; i < 3; ++i) {
        const double u = expected.TRandDbl();
        EXPECT_EQ(RandomSeed(none), std::to_string(static_cast<long>(u * 32767.0 + 1.0)));
    }
    EXPECT_TRUE(Calc::isNoiseInit);

    // Once seeded, it is not reseeded; a deviate of 1 gives 32768.
    nextDeviateIsOne(Calc::UserNoise);
    EXPECT_EQ(RandomSeed(none), "32768");
}

}  // namespace
