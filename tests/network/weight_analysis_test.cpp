// The histogram bin of a weight outside 0..1: weights that training can drive
// to infinity or NaN land in the first or the last bin.
#include <gtest/gtest.h>

#include <limits>

#include "network/weight_analysis.h"

namespace {

TEST(WeightBin, WeightsBeyondTheRangeLandInTheEndBins)
{
    constexpr double Inf = std::numeric_limits<double>::infinity();
    const struct {
        double weight;
        std::uint32_t bin;
    } cases[] = {
        {0.0, 0},
        {0.24, 0},
        {0.25, 1},
        {0.5, 2},
        {0.99, 3},
        {1.0, 3},
        {1e30, 3},
        {Inf, 3},
        {-1e-9, 0},
        {-Inf, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(WeightBin(c.weight, 4), c.bin) << "weight " << c.weight;
}

}  // namespace
