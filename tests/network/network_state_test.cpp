// The network state: allocation and release, the delay quota walk, wiring
// into the outgoing index, the firing-history and dendritic-queue rings and
// the activation-time pool.
#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <vector>

#include "network/dendritic_synapse.h"
#include "network/network_state.h"
#include "store/network_globals.h"

namespace {

using Indices = std::vector<std::uint32_t>;

Indices slotOf(std::uint32_t pre, std::uint32_t s)
{
    const auto span = outSlot(pre, s);
    return Indices(span.begin(), span.end());
}

// A fresh state for n neurons and delays min..max.
void allocate(std::uint32_t n, std::uint32_t min, std::uint32_t max)
{
    DeAllocateMemory();
    ni = n;
    minAxonalDelay = min;
    maxAxonalDelay = max;
    AllocateMemory();
    StartNeuron = 0;
    EndNeuron = n - 1;
}

TEST(NetworkState, AllocationAndRelease)
{
    DeAllocateMemory();  // nothing allocated yet: nothing to release
    Fired.reset(0, 0);
    allocate(5, 2, 3);
    EXPECT_EQ(zi, std::vector<char>(5, 0));
    EXPECT_EQ(xAllZeros.isDriven.size(), 5u);
    EXPECT_EQ(xAllZeros.numDriven, 0);
    EXPECT_EQ(VarKConductanceArray.size(), 5u);
    EXPECT_EQ(Inhibition.size(), 5u);
    EXPECT_EQ(FanInCon, Indices(5, 0));
    EXPECT_EQ(FanOutCon.slots, 3u);
    EXPECT_EQ(FanOutCon.counts, Indices(15, 0));
    EXPECT_TRUE(inMatrix.exists());
    EXPECT_TRUE(outMatrix.exists());
    EXPECT_EQ(BuiltNi, 5u);
    EXPECT_EQ(Fired.size(), 1u);

    // Each allocation appends one empty step; the reset sets the length.
    AllocateMemory();
    EXPECT_EQ(Fired.size(), 2u);

    DeAllocateMemory();
    EXPECT_TRUE(FanInCon.empty());
    EXPECT_TRUE(FanOutCon.counts.empty());
    EXPECT_TRUE(IzhV.empty());
    EXPECT_TRUE(Inhibition.empty());
    EXPECT_FALSE(inMatrix.exists());
    EXPECT_FALSE(outMatrix.exists());
    EXPECT_EQ(NumNetworkCon, 0u);
    // zi, xAllZeros and Fired stay for the next allocation and reset.
    EXPECT_EQ(zi.size(), 5u);
    EXPECT_EQ(xAllZeros.isDriven.size(), 5u);
    EXPECT_EQ(Fired.size(), 2u);
}

TEST(NetworkState, NewSynapsesCarryTheConstructionValues)
{
    allocate(3, 1, 1);
    FanInCon = {2, 0, 1};
    MakeSynapseRows("test");
    EXPECT_EQ(NumNetworkCon, 3u);
    EXPECT_EQ(inRow(0).size(), 2u);
    EXPECT_TRUE(inRow(1).empty());
    EXPECT_EQ(inRowIndex(2), 2u);
    for (const DendriticSynapse& s : inMatrix.records) {
        EXPECT_EQ(s.lastActivation, -501);
        EXPECT_EQ(s.weight, 0.0f);
        EXPECT_EQ(s.zBarLevel, 0);
        EXPECT_EQ(s.riseEnd, 0);
        EXPECT_TRUE(s.isExcitatory());
        EXPECT_FALSE(s.isInhDiv());
    }
    // Rule storage exists only for the rules of the network's types.
    EXPECT_TRUE(SynMvgAvg.empty());
    EXPECT_FALSE(ActivationTimes.enabled());
}

TEST(NetworkState, QuotaWalkSplitsByDelay)
{
    // Delays 1..3, fan-in 350: quo 116, rem 2. A slot accepts while its count
    // does not exceed its quota, so the first two take 118 each.
    allocate(2, 1, 3);
    for (int k = 0; k < 350; ++k) ++FanOutCon(0, QuotaSlot(0, 350));
    EXPECT_EQ(FanOutCon(0, 0), 118u);
    EXPECT_EQ(FanOutCon(0, 1), 118u);
    EXPECT_EQ(FanOutCon(0, 2), 114u);

    // Delays 3..5: the slots below the minimum stay at 0.
    allocate(2, 3, 5);
    for (int k = 0; k < 9; ++k) ++FanOutCon(1, QuotaSlot(1, 9));
    EXPECT_EQ(FanOutCon(1, 0), 0u);
    EXPECT_EQ(FanOutCon(1, 1), 0u);
    EXPECT_EQ(FanOutCon(1, 2), 4u);
    EXPECT_EQ(FanOutCon(1, 3), 4u);
    EXPECT_EQ(FanOutCon(1, 4), 1u);

    // One delay: everything goes to its slot.
    allocate(2, 1, 1);
    for (int k = 0; k < 7; ++k) ++FanOutCon(0, QuotaSlot(0, 3));
    EXPECT_EQ(FanOutCon(0, 0), 7u);
}

TEST(NetworkState, WiringTakesTheFirstSlotWithRoomInWiringOrder)
{
    // Synapses 0..4 in wiring order with presynaptic neurons 1 2 | 0 2 | 2.
    allocate(3, 1, 2);
    FanInCon = {2, 2, 1};
    MakeSynapseRows("test");
    SynPre = {1, 2, 0, 2, 2};
    // Counts made in any order: neuron 2 has two synapses of delay 1 and one
    // of delay 2; neuron 0 one of delay 2.
    FanOutCon(2, 0) = 2;
    FanOutCon(2, 1) = 1;
    FanOutCon(1, 0) = 1;
    FanOutCon(0, 1) = 1;
    FillFanOutMatrices();
    Wiring wiring;
    std::vector<std::uint32_t> slots;
    for (std::uint32_t s = 0; s < 5; ++s) slots.push_back(wiring.placeFirstWithRoom(s));
    EXPECT_EQ(slots, (Indices{0, 0, 1, 0, 1}));
    EXPECT_EQ(slotOf(2, 0), (Indices{1, 3}));
    EXPECT_EQ(slotOf(2, 1), (Indices{4}));
    EXPECT_EQ(slotOf(1, 0), (Indices{0}));
    EXPECT_TRUE(slotOf(1, 1).empty());
    EXPECT_TRUE(slotOf(0, 0).empty());
    EXPECT_EQ(slotOf(0, 1), (Indices{2}));
}

TEST(NetworkState, WiringWithKnownDelaysAndEmptyLowSlots)
{
    allocate(2, 2, 3);
    FanInCon = {3, 1};
    MakeSynapseRows("test");
    SynPre = {1, 1, 0, 1};
    const std::uint32_t delay[] = {3, 2, 2, 3};
    for (std::uint32_t s = 0; s < 4; ++s) ++FanOutCon(SynPre[s], delay[s] - 1);
    FillFanOutMatrices();
    Wiring wiring;
    for (std::uint32_t s = 0; s < 4; ++s) wiring.place(s, delay[s] - 1);
    EXPECT_TRUE(slotOf(1, 0).empty());
    EXPECT_EQ(slotOf(1, 1), (Indices{1}));
    EXPECT_EQ(slotOf(1, 2), (Indices{0, 3}));
    EXPECT_EQ(slotOf(0, 1), (Indices{2}));
    EXPECT_EQ(outMatrix.index.size(), 4u);
}

TEST(NetworkState, FanOutTableGrowsKeepingItsCounts)
{
    // A builder that learns the longest delay late grows the table; the
    // counts made so far keep their places.
    allocate(2, 1, 1);
    FanOutCon(1, 0) = 4;
    FanOutCon.growSlots(3);
    EXPECT_EQ(FanOutCon.slots, 3u);
    EXPECT_EQ(FanOutCon(1, 0), 4u);
    EXPECT_EQ(FanOutCon(1, 2), 0u);
    EXPECT_EQ(FanOutCon(0, 0), 0u);
}

TEST(FiringHistory, EntryKIsKStepsAgo)
{
    FiringHistory h;
    h.reset(3, 8);
    h[0].push_back(7);
    h.advance();
    h[0].push_back(8);
    EXPECT_EQ(h[0], (Indices{8}));
    EXPECT_EQ(h[1], (Indices{7}));
    EXPECT_TRUE(h[2].empty());
    h.advance();
    EXPECT_TRUE(h[0].empty());
    EXPECT_EQ(h[2], (Indices{7}));
    h.advance();  // the step with 7 drops out
    EXPECT_EQ(h[2], (Indices{8}));
    EXPECT_EQ(h.size(), 3u);

    // Appending puts an empty step behind the oldest.
    h.appendEmpty();
    EXPECT_EQ(h.size(), 4u);
    EXPECT_EQ(h[2], (Indices{8}));
    EXPECT_TRUE(h[3].empty());

    h.reset(2, 0);
    EXPECT_EQ(h.size(), 2u);
    EXPECT_TRUE(h[0].empty() && h[1].empty());
}

TEST(DendriticQueues, NewestFirstFixedLengthAndFilter)
{
    DendriticQueues q;
    q.resize({3, 1});
    EXPECT_EQ(q.length(0), 3u);
    EXPECT_EQ(q.length(1), 1u);
    for (int k = 1; k <= 4; ++k) q.push(0, float(k), float(10 * k), float(100 * k));
    q.push(1, 5.0f, 6.0f, 7.0f);
    // Newest first; the oldest value (1) has dropped out.
    EXPECT_EQ(q.at(DendriticQueues::Exc, 0, 0), 4.0f);
    EXPECT_EQ(q.at(DendriticQueues::Exc, 0, 1), 3.0f);
    EXPECT_EQ(q.at(DendriticQueues::Exc, 0, 2), 2.0f);
    EXPECT_EQ(q.at(DendriticQueues::InhDiv, 0, 0), 40.0f);
    EXPECT_EQ(q.at(DendriticQueues::InhSub, 0, 2), 200.0f);
    EXPECT_EQ(q.at(DendriticQueues::InhSub, 1, 0), 7.0f);

    const float filter[] = {1.0f, 0.5f, 0.25f};
    EXPECT_EQ(q.filtered(DendriticQueues::Exc, 0, filter), 4.0f + 1.5f + 0.5f);
    // A filter longer than the queue reads only the queue.
    EXPECT_EQ(q.filtered(DendriticQueues::Exc, 1, filter), 5.0f);

    q.clearNeuron(0);
    EXPECT_EQ(q.length(0), 3u);
    EXPECT_EQ(q.filtered(DendriticQueues::Exc, 0, filter), 0.0f);
    EXPECT_EQ(q.at(DendriticQueues::InhDiv, 0, 1), 0.0f);
}

TEST(ActivationTimeLists, BehaveLikeDequesUnderPushAndPop)
{
    constexpr std::size_t N = 40;
    ActivationTimeLists lists;
    lists.enable(N);
    std::vector<std::deque<std::uint32_t>> ref(N);
    std::mt19937 gen(7);
    for (int step = 0; step < 20000; ++step) {
        const std::size_t s = gen() % N;
        // Synapse 0 only grows, to walk its block through several sizes.
        if (s == 0 || gen() % 3 != 0) {
            const std::uint32_t t = gen();
            lists.pushBack(s, t);
            ref[s].push_back(t);
        } else if (!ref[s].empty()) {
            EXPECT_EQ(lists.front(s), ref[s].front());
            lists.popFront(s);
            ref[s].pop_front();
        }
    }
    for (std::size_t s = 0; s < N; ++s) {
        ASSERT_EQ(lists.size(s), ref[s].size());
        const auto times = lists.times(s);
        EXPECT_TRUE(std::equal(times.begin(), times.end(), ref[s].begin()));
    }
    lists.release();
    EXPECT_FALSE(lists.enabled());
}

}  // namespace
