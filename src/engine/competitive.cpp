// The selection of the k-th largest excitation and the competitive quota.
#include "engine/competitive.h"

#include <climits>

// Finds the cut-off that separates the k strongest candidates from the rest and turns an activity
// share into a number of winners held in range. The selection shrinks a window l..r around
// position m, partitioning it in descending order. It reorders the caller's array in place, so
// code that runs afterwards can take the top k by position.
double selectCutOff(std::uint64_t k, std::uint64_t n, IxSumwz* items)
{
    if (k > n) k = n;
    if (k == 0) return 0.0;
    auto x = [items](std::uint64_t i) { return items[i].excitation; };
    auto swapItems = [items](std::uint64_t a, std::uint64_t b) { std::swap(items[a], items[b]); };

    const std::uint64_t m = k - 1;
    std::uint64_t l = 0;
    std::uint64_t r = n - 1;
    while (l + 1 < r) {
        // Median of three: afterwards x[l] >= x[l+1] >= x[r], and the pivot
        // x[l+1] has sentinels on both sides.
        const std::uint64_t mid = (l + r) / 2;
        swapItems(mid, l + 1);
        if (x(r) > x(l)) swapItems(l, r);
        if (x(r) > x(l + 1))
            swapItems(l + 1, r);
        else if (x(l + 1) > x(l))
            swapItems(l, l + 1);

        const IxSumwz pivot = items[l + 1];
        const double xp = pivot.excitation;
        std::uint64_t i = l + 1;
        std::uint64_t j = r;
        for (;;) {
            do ++i;
            while (x(i) > xp);
            do --j;
            while (xp > x(j));
            if (j < i) break;
            swapItems(i, j);
        }
        items[l + 1] = items[j];
        items[j] = pivot;

        // Position j now holds the pivot's final rank. If j equals m, both assignments run, l
        // passes r and the loop ends.
        if (j >= m) r = j - 1;
        if (j <= m) l = i;
    }
    if (r == l + 1 && x(r) > x(l)) swapItems(l, r);
    return x(m);
}

int CompetitiveQuota(std::uint32_t n, float activity)
{
    const float product = static_cast<float>(n) * activity;
    const double value = static_cast<double>(product) + 0.5;
    // Not a number fails both range tests below, so it must leave before the cast.
    if (!(value == value)) return 0;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(value);
}

std::uint32_t ClampQuota(std::int64_t quota, std::size_t candidates)
{
    // A negative quota must go first: the unsigned cast below would make it huge.
    if (quota <= 0) return 0;
    if (static_cast<std::uint64_t>(quota) > candidates) return static_cast<std::uint32_t>(candidates);
    return static_cast<std::uint32_t>(quota);
}
