// The k-winner helpers on plain candidate lists: the selection of the k-th
// largest excitation with its rearrangement, the tie rule with its draws and
// its count, the firing of the untied winners and the quota.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <vector>

#include "engine/competitive.h"
#include "random/noise.h"

namespace {

std::vector<IxSumwz> candidates(const std::vector<double>& excitations)
{
    std::vector<IxSumwz> items;
    for (std::size_t i = 0; i < excitations.size(); ++i)
        items.push_back({static_cast<int>(i), excitations[i]});
    return items;
}

TEST(SelectCutOff, TwoItemsAreOrdered)
{
    std::vector<IxSumwz> items = candidates({0.2, 0.7});
    EXPECT_EQ(selectCutOff(1, 2, items.data()), 0.7);
    EXPECT_EQ(items[0].neuronIndex, 1);
    EXPECT_EQ(items[1].neuronIndex, 0);
}

TEST(SelectCutOff, ZeroQuotaLeavesItems)
{
    std::vector<IxSumwz> items = candidates({0.2, 0.7, 0.5});
    EXPECT_EQ(selectCutOff(0, 3, items.data()), 0.0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(items[static_cast<std::size_t>(i)].neuronIndex, i);
}

// On random lists, many with heavy ties, the result is the k-th largest
// value and the list is partitioned around position k-1; the candidates are
// only rearranged.
TEST(SelectCutOff, PartitionsAroundTheKthLargest)
{
    Noise noise(7, 't');
    for (int round = 0; round < 400; ++round) {
        const std::size_t n = 1 + static_cast<std::size_t>(noise.TRandDbl() * 60);
        const int levels = 1 + static_cast<int>(noise.TRandDbl() * 8);  // few levels: ties
        std::vector<double> x(n);
        for (double& v : x) v = static_cast<int>(noise.TRandDbl() * levels) * 0.25 - 0.25;
        const std::size_t k = 1 + static_cast<std::size_t>(noise.TRandDbl() * (static_cast<double>(n) - 0.5));
        std::vector<IxSumwz> items = candidates(x);
        const double cut = selectCutOff(k, n, items.data());

        std::vector<double> sorted = x;
        std::sort(sorted.begin(), sorted.end(), std::greater<>());
        ASSERT_EQ(cut, sorted[k - 1]) << "round " << round;
        ASSERT_EQ(items[k - 1].excitation, cut);
        for (std::size_t i = 0; i + 1 < k; ++i) ASSERT_GE(items[i].excitation, cut);
        for (std::size_t i = k; i < n; ++i) ASSERT_LE(items[i].excitation, cut);
        std::vector<bool> seen(n, false);
        for (const IxSumwz& it : items) {
            ASSERT_EQ(it.excitation, x[static_cast<std::size_t>(it.neuronIndex)]);
            seen[static_cast<std::size_t>(it.neuronIndex)] = true;
        }
        ASSERT_TRUE(std::all_of(seen.begin(), seen.end(), [](bool b) { return b; }));
    }
}

TEST(SelectCutOff, QuotaAboveCountIsTheCount)
{
    std::vector<IxSumwz> items = candidates({0.3, 0.1, 0.2});
    EXPECT_EQ(selectCutOff(9, 3, items.data()), 0.1);
}

struct TieRun {
    std::vector<int> fired;
    std::uint32_t picked = 0;
    int seedings = 0;
};

TieRun runTieRule(std::uint32_t k, double cut, std::vector<IxSumwz>& items, Noise& noise)
{
    TieRun run;
    std::vector<std::uint32_t> tied;
    run.picked = FireTiedNeurons(
        k, cut, items.data(), items.size(), noise, [&] { ++run.seedings; },
        [&](int neuron) { run.fired.push_back(neuron); }, tied);
    return run;
}

// Five candidates tied at 0.5, two of them inside the top k = 3: three are
// dropped, one draw each, q = trunc(u * (c - eps)) among those left.
TEST(FireTiedNeurons, DropsRandomTiesUntilTheQuotaIsMet)
{
    std::vector<IxSumwz> items = candidates({0.9, 0.5, 0.5, 0.5, 0.5, 0.5, 0.1});
    Noise noise(11, 't');
    Noise replay = noise;

    const TieRun run = runTieRule(3, 0.5, items, noise);

    std::vector<int> left = {1, 2, 3, 4, 5};
    for (int drop = 0; drop < 3; ++drop) {
        const double u = replay.TRandDbl();
        const auto q = static_cast<std::size_t>(u * (static_cast<double>(left.size()) - FloatEpsilon));
        left.erase(left.begin() + static_cast<std::ptrdiff_t>(q));
    }
    EXPECT_EQ(run.fired, left);
    EXPECT_EQ(run.picked, 2u);
    EXPECT_EQ(run.seedings, 3);
    EXPECT_EQ(noise.TRandDbl(), replay.TRandDbl());  // exactly three draws
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(items[static_cast<std::size_t>(i)].excitation, 0.0);
    EXPECT_EQ(items[0].excitation, 0.9);
    EXPECT_EQ(items[6].excitation, 0.1);
}

TEST(FireTiedNeurons, CasesWithoutADraw)
{
    const struct {
        const char* what;
        std::uint32_t k;
        double cut;
        std::vector<double> x;
    } cases[] = {
        {"ties all inside the top k", 3, 0.5, {0.5, 0.5, 0.9, 0.2}},
        {"quota 0", 0, 0.5, {0.5, 0.5, 0.5}},
        {"cut-off 0", 2, 0.0, {0.0, 0.0, 0.0}},
        {"negative cut-off", 1, -0.5, {-0.5, -0.5}},
    };
    for (const auto& c : cases) {
        std::vector<IxSumwz> items = candidates(c.x);
        const std::vector<IxSumwz> before = items;
        Noise noise(3, 't');
        Noise replay = noise;
        const TieRun run = runTieRule(c.k, c.cut, items, noise);
        EXPECT_TRUE(run.fired.empty()) << c.what;
        EXPECT_EQ(run.picked, 0u) << c.what;
        EXPECT_EQ(run.seedings, 0) << c.what;
        EXPECT_EQ(noise.TRandDbl(), replay.TRandDbl()) << c.what;
        for (std::size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i].excitation, before[i].excitation) << c.what;
    }
}

// The tolerance is the float 1e-8 widened: a difference of exactly 1e-8 in
// double lies beyond it, one just below the float's value within it.
TEST(FireTiedNeurons, ToleranceIsTheSinglePrecisionBound)
{
    const double cut = 0.5;
    std::vector<IxSumwz> items = candidates({cut, cut + 9.9e-9, cut + 1e-8});
    Noise noise(5, 't');
    const TieRun run = runTieRule(1, cut, items, noise);
    EXPECT_EQ(run.picked, 1u);
    ASSERT_EQ(run.fired.size(), 1u);
    EXPECT_EQ(items[2].excitation, cut + 1e-8);  // not tied: untouched
    EXPECT_EQ(items[0].excitation, 0.0);
    EXPECT_EQ(items[1].excitation, 0.0);
}

TEST(FireNonTiedNeurons, FiresThePositiveWinnersInOrder)
{
    const std::vector<IxSumwz> items = candidates({0.4, 0.0, 0.3, -0.2, 0.9});
    std::vector<int> fired;
    FireNonTiedNeurons(4, items.data(), [&](int n) { fired.push_back(n); });
    EXPECT_EQ(fired, (std::vector<int>{0, 2}));
}

TEST(CompetitiveQuota, RoundsTheShareOfTheNetwork)
{
    EXPECT_EQ(CompetitiveQuota(100, 0.1f), 10);
    EXPECT_EQ(CompetitiveQuota(3, 0.5f), 2);
    EXPECT_EQ(CompetitiveQuota(4096, 0.1f), 410);
    EXPECT_EQ(CompetitiveQuota(100, 0.0f), 0);
    EXPECT_EQ(CompetitiveQuota(100, 1e30f), INT_MAX);
    EXPECT_EQ(CompetitiveQuota(100, -1e30f), INT_MIN);
    EXPECT_EQ(ClampQuota(-3, 10), 0u);
    EXPECT_EQ(ClampQuota(7, 10), 7u);
    EXPECT_EQ(ClampQuota(12, 10), 10u);
}

}  // namespace
