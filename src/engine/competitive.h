// Competitive (k-winner) firing over a list of candidates: the candidate
// record, the selection of the k-th largest excitation, and the tie rule that
// fires a random share of the candidates tied at the cut-off. The functions
// work on plain arrays of candidates and report each winner through a
// callback, so they hold no network state of their own.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/tolerance.h"
#include "random/noise.h"

// One candidate of competitive firing: a neuron and its somatic excitation of
// this step (zeroed by the tie rule for the tied candidates it has dealt with).
struct IxSumwz {
    int neuronIndex = 0;
    double excitation = 0.0;
};

// The tolerance within which an excitation counts as tied with the cut-off:
// the single-precision 1e-8, compared in double.
inline constexpr double TieTolerance = static_cast<double>(FloatTolerance);

// The k-th largest excitation among items[0..n-1] (0 when k is 0), found by
// partition with a median-of-three pivot (the Numerical Recipes `select` with
// every comparison reversed, on 0-based positions). Rearranges the items:
// afterwards items[0..k-2] are all >= the result and items[k..n-1] all <= it.
// A k above n is used as n.
double selectCutOff(std::uint64_t k, std::uint64_t n, IxSumwz* items);

// The tie rule, given the quota k, the cut-off and the candidates after
// selectCutOff. With k = 0 or cut <= 0 nothing happens. Otherwise the tied
// candidates are those within TieTolerance of cut; t of them lie inside the
// top k. When every tied candidate lies inside the top k nothing happens.
// Otherwise tied candidates are dropped one at a time, each chosen by one
// draw of tieNoise (ensureSeeds runs before each draw), until t remain; then
// fire is called for each survivor in position order. Every tied candidate
// ends with excitation 0. Returns the number to add to NumTiesPicked (t, or
// 0 when the rule did nothing). tied is scratch space kept by the caller so
// that a step allocates nothing once it has grown.
template <class EnsureSeeds, class Fire>
std::uint32_t FireTiedNeurons(std::uint32_t k, double cut, IxSumwz* items, std::size_t n,
                              Noise& tieNoise, EnsureSeeds&& ensureSeeds, Fire&& fire,
                              std::vector<std::uint32_t>& tied)
{
    if (k == 0 || cut <= 0.0) return 0;
    tied.clear();
    std::uint32_t inside = 0;
    for (std::size_t j = 0; j < n; ++j) {
        if (std::fabs(items[j].excitation - cut) < TieTolerance) {
            tied.push_back(static_cast<std::uint32_t>(j));
            if (j < k) ++inside;
        }
    }
    if (inside == tied.size()) return 0;
    while (tied.size() > inside) {
        ensureSeeds();
        const double range = static_cast<double>(tied.size()) - FloatEpsilon;
        const double u = tieNoise.TRandDbl();
        const std::size_t q = static_cast<std::size_t>(u * range);
        items[tied[q]].excitation = 0.0;
        tied.erase(tied.begin() + static_cast<std::ptrdiff_t>(q));
    }
    for (std::uint32_t j : tied) {
        fire(items[j].neuronIndex);
        items[j].excitation = 0.0;
    }
    return inside;
}

// Fires items[0..k-1] whose excitation is positive, in position order.
template <class Fire>
void FireNonTiedNeurons(std::uint32_t k, const IxSumwz* items, Fire&& fire)
{
    for (std::uint32_t i = 0; i < k; ++i)
        if (items[i].excitation > 0.0) fire(items[i].neuronIndex);
}

// The competitive quota k0 of a network of n neurons with the share
// activity: float(n) * activity, widened to double, plus 0.5, truncated.
// A value beyond the range of int (or not a number) is held at the nearer
// end of that range (0 for not a number), so that no conversion overflows.
int CompetitiveQuota(std::uint32_t n, float activity);

// The quota k0 less the forced firings, held within 0..candidates.
std::uint32_t ClampQuota(std::int64_t quota, std::size_t candidates);
