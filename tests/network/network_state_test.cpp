// The network state: allocation and release, the delay quota walk, wiring
// into the outgoing index, the firing-history and dendritic-queue rings and
// the activation-time pool.
#include <gtest/gtest.h>

#include <deque>
#include <limits>
#include <random>
#include <vector>

#include "model/synapse_type.h"
#include "network/dendritic_synapse.h"
#include "network/network_state.h"
#include "store/network_globals.h"
#include "runtime_fixture.h"

namespace {

using Indices = std::vector<std::uint32_t>;

Indices slotOf(std::uint32_t pre, std::uint32_t s)
{
    Indices synapses;
    for (const OutEntry& e : outSlot(pre, s)) synapses.push_back(e.synapse);
    return synapses;
}

// The state lives in the network globals: each test starts on a freshly
// started runtime and leaves nothing behind.
class NetworkState : public testrt::RuntimeTest {};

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

TEST_F(NetworkState, AllocationAndRelease)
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
    EXPECT_FALSE(outMatrix.slotStart.empty());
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
    EXPECT_TRUE(outMatrix.slotStart.empty());
    EXPECT_EQ(NumNetworkCon, 0u);
    // zi, xAllZeros and Fired stay for the next allocation and reset.
    EXPECT_EQ(zi.size(), 5u);
    EXPECT_EQ(xAllZeros.isDriven.size(), 5u);
    EXPECT_EQ(Fired.size(), 2u);
}

// The private bits: eight at any offset, also across a word and past the
// last synapse, agree with the single bits, and the walk visits the set
// ones in order.
TEST(PrivateSynapseBits, EightFromAnyOffsetAndTheWalk)
{
    const std::size_t n = 200;
    PrivateSynapseBits bits;
    bits.reset(n);
    std::vector<std::size_t> set;
    for (std::size_t s = 0; s < n; ++s)
        if ((s * 7919) % 5 < 2 || s == 63 || s == 64 || s == n - 1) set.push_back(s), bits.set(s);
    for (std::size_t s = 0; s < n; ++s) {
        std::uint32_t expected = 0;
        for (std::size_t k = 0; k < 8 && s + k < n; ++k) expected |= (bits.test(s + k) ? 1u : 0u) << k;
        ASSERT_EQ(bits.eightFrom(s), expected) << s;
    }
    std::vector<std::size_t> walked;
    bits.forEach([&](std::size_t s) { walked.push_back(s); });
    EXPECT_EQ(walked, set);
}

// The private traces stay sparse while failures are rare and are taken at
// once when a type that draws fails at 1/256 or more; the private moving
// averages only when a type also uses MvgAvg.
TEST_F(NetworkState, PrivateTracesAreCommittedWhenATypeFailsOften)
{
    struct Case {
        float transmitProb;
        LearningRuleType rule;
        bool traces, mvgAvg;
    };
    const Case cases[] = {
        {1.0f, LearningRuleType::PostSyn, false, false},
        {1.0f - 1e-5f, LearningRuleType::MvgAvg, false, false},
        {1.0f - 1.0f / 512, LearningRuleType::PostSyn, false, false},
        {1.0f - 1.0f / 256, LearningRuleType::PostSyn, true, false},
        {0.8f, LearningRuleType::MvgAvg, true, true},
        {0.0f, LearningRuleType::MultiActPostSyn, true, false},
        {1.5f, LearningRuleType::MvgAvg, false, false},  // never draws
        {std::numeric_limits<float>::quiet_NaN(), LearningRuleType::PostSyn, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.transmitProb);
        allocate(3, 1, 1);
        FanInCon = {2, 0, 1};
        MakeSynapseRows("test");
        const std::uint32_t pres[] = {1, 2, 2};
        for (std::uint32_t s = 0; s < 3; ++s) ++FanOutCon(pres[s], 0), SetWiringPre(s, pres[s]);
        FillFanOutMatrices();
        SynapseType& type = SynapseType::find("default");
        type.transmitProb = c.transmitProb;
        type.learningRule = c.rule;
        Wiring wiring;
        wiring.setAllKindsAndTypes(true, false, &type);
        for (std::uint32_t s = 0; s < 3; ++s) wiring.place(s, 0, s < 2 ? 0 : 2);
        wiring.finish();
        EnsureRuleStorage();
        EXPECT_EQ(PrivateTraces.committed(), c.traces);
        EXPECT_EQ(PrivateMvgAvg.committed(), c.mvgAvg);
    }
}

TEST_F(NetworkState, NewSynapsesCarryTheConstructionValues)
{
    allocate(3, 1, 1);
    FanInCon = {2, 0, 1};
    MakeSynapseRows("test");
    EXPECT_EQ(NumNetworkCon, 3u);
    EXPECT_EQ(inRow(0).size(), 2u);
    EXPECT_TRUE(inRow(1).empty());
    EXPECT_EQ(inRowIndex(2), 2u);
    for (const DendriticSynapse& s : inMatrix.records) EXPECT_EQ(s.weight, 0.0f);
    const std::uint32_t pres[] = {1, 2, 2};
    for (std::uint32_t s = 0; s < 3; ++s) ++FanOutCon(pres[s], 0), SetWiringPre(s, pres[s]);
    FillFanOutMatrices();
    Wiring wiring;
    wiring.setAllKindsAndTypes(true, false, &SynapseType::find("default"));
    for (std::uint32_t s = 0; s < 3; ++s) wiring.place(s, 0, s < 2 ? 0 : 2);
    wiring.finish();
    // A trace per presynaptic neuron, with the construction values.
    EXPECT_EQ(SynGroups.size(), 2u);
    for (const SynapseGroup& x : SynGroups) {
        EXPECT_EQ(x.trace.lastActivation, -501);
        EXPECT_EQ(x.trace.zBarLevel, 0);
        EXPECT_EQ(x.trace.riseEnd, 0);
        EXPECT_EQ(x.trace.riseStart, 0);
        EXPECT_EQ(x.mvgAvg, 0.0f);
        EXPECT_TRUE(x.isExcitatory());
        EXPECT_FALSE(x.isInhDiv());
        EXPECT_EQ(&x.synType(), &SynapseType::find("default"));
    }
    EXPECT_EQ(PrivateTraces.size(), 3u);
    EXPECT_EQ(NumPrivateSynapses, 0u);
    for (std::uint32_t s = 0; s < 3; ++s) EXPECT_EQ(SynapsePre(s), pres[s]);
    // Activation-time lists exist only for the rules of the network's types.
    EXPECT_FALSE(ActivationTimes.enabled());
}

// The groups: one per slot, type and kind in use, numbered slot by slot and
// within a slot in the order its entries first use them; multapses (one
// presynaptic neuron twice in a row) share their group.
TEST_F(NetworkState, WiringMakesOneGroupPerSlotTypeAndKind)
{
    allocate(3, 1, 2);
    FanInCon = {4, 2, 1};
    MakeSynapseRows("test");
    SynapseType* a = &SynapseType::find("default");
    SynapseType* b =
        &SynapseType::addMember("wiringB", LearningRuleType::MvgAvg, 0.1f, 2, 0.5f, 1.0f, 0.0f, "default", "default");
    const struct {
        std::uint32_t pre, post, slot;
        bool exc, div;
        SynapseType* type;
        std::uint32_t group;
    } synapses[] = {
        {2, 0, 0, true, false, a, 1}, {2, 0, 0, true, false, a, 1},  // a multapse
        {2, 0, 0, false, true, a, 2}, {1, 0, 1, true, false, a, 0},  {2, 1, 0, true, false, b, 3},
        {2, 1, 1, true, false, a, 5}, {2, 2, 0, false, false, a, 4},
    };
    for (std::uint32_t s = 0; s < 7; ++s)
        ++FanOutCon(synapses[s].pre, synapses[s].slot), SetWiringPre(s, synapses[s].pre);
    FillFanOutMatrices();
    Wiring wiring;
    for (std::uint32_t s = 0; s < 7; ++s) {
        const auto& x = synapses[s];
        wiring.place(s, x.slot, x.post);
        wiring.setKindAndType(s, x.exc, x.div, x.type);
    }
    wiring.finish();
    ASSERT_EQ(SynGroups.size(), 6u);
    for (std::uint32_t s = 0; s < 7; ++s) {
        const auto& x = synapses[s];
        EXPECT_EQ(inMatrix.groupOf[s], x.group) << s;
        const SynapseGroup& t = synapseGroup(s);
        EXPECT_EQ(t.pre, x.pre) << s;
        EXPECT_EQ(t.isExcitatory(), x.exc) << s;
        EXPECT_EQ(t.isInhDiv(), x.div) << s;
        EXPECT_EQ(&t.synType(), x.type) << s;
    }
    EXPECT_EQ(outMatrix.groupStart[1 * 2 + 1], 0u);
    EXPECT_EQ(outMatrix.groupStart[2 * 2 + 0], 1u);
    EXPECT_EQ(outMatrix.groupStart[2 * 2 + 1], 5u);
    EXPECT_EQ(outMatrix.groupStart[3 * 2], 6u);
    // The entries hold their posts, in wiring order.
    const auto slot = outSlot(2, 0);
    std::vector<std::uint32_t> posts;
    for (const OutEntry& e : slot) posts.push_back(e.post());
    EXPECT_EQ(posts, (Indices{0, 0, 0, 1, 2}));
}

TEST_F(NetworkState, QuotaWalkSplitsByDelay)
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

TEST_F(NetworkState, WiringTakesTheFirstSlotWithRoomInWiringOrder)
{
    // Synapses 0..4 in wiring order with presynaptic neurons 1 2 | 0 2 | 2.
    allocate(3, 1, 2);
    FanInCon = {2, 2, 1};
    MakeSynapseRows("test");
    const std::uint32_t pres[] = {1, 2, 0, 2, 2};
    for (std::uint32_t s = 0; s < 5; ++s) SetWiringPre(s, pres[s]);
    // Counts made in any order: neuron 2 has two synapses of delay 1 and one
    // of delay 2; neuron 0 one of delay 2.
    FanOutCon(2, 0) = 2;
    FanOutCon(2, 1) = 1;
    FanOutCon(1, 0) = 1;
    FanOutCon(0, 1) = 1;
    FillFanOutMatrices();
    Wiring wiring;
    std::vector<std::uint32_t> slots;
    for (std::uint32_t s = 0; s < 5; ++s) slots.push_back(wiring.placeFirstWithRoom(s, s / 2));
    EXPECT_EQ(slots, (Indices{0, 0, 1, 0, 1}));
    EXPECT_EQ(slotOf(2, 0), (Indices{1, 3}));
    EXPECT_EQ(slotOf(2, 1), (Indices{4}));
    EXPECT_EQ(slotOf(1, 0), (Indices{0}));
    EXPECT_TRUE(slotOf(1, 1).empty());
    EXPECT_TRUE(slotOf(0, 0).empty());
    EXPECT_EQ(slotOf(0, 1), (Indices{2}));
}

TEST_F(NetworkState, WiringWithKnownDelaysAndEmptyLowSlots)
{
    allocate(2, 2, 3);
    FanInCon = {3, 1};
    MakeSynapseRows("test");
    const std::uint32_t pres[] = {1, 1, 0, 1};
    const std::uint32_t delay[] = {3, 2, 2, 3};
    for (std::uint32_t s = 0; s < 4; ++s) ++FanOutCon(pres[s], delay[s] - 1), SetWiringPre(s, pres[s]);
    FillFanOutMatrices();
    Wiring wiring;
    for (std::uint32_t s = 0; s < 4; ++s) wiring.place(s, delay[s] - 1, s < 3 ? 0 : 1);
    EXPECT_TRUE(slotOf(1, 0).empty());
    EXPECT_EQ(slotOf(1, 1), (Indices{1}));
    EXPECT_EQ(slotOf(1, 2), (Indices{0, 3}));
    EXPECT_EQ(slotOf(0, 1), (Indices{2}));
    EXPECT_EQ(outMatrix.index.size(), 4u);
}

TEST_F(NetworkState, FanOutTableGrowsKeepingItsCounts)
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
    lists.enable(2 * N);  // the second half for copies
    std::vector<std::deque<std::uint32_t>> ref(N);
    std::mt19937 gen(7);
    for (int step = 0; step < 20000; ++step) {
        // Now and then a new list copies one of the others (a synapse
        // leaving its group).
        if (gen() % 500 == 0 && ref.size() < 2 * N) {
            const std::size_t from = gen() % ref.size();
            lists.copyInto(ref.size(), from);
            ref.push_back(ref[from]);
        }
        const std::size_t s = gen() % ref.size();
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
    ASSERT_GT(ref.size(), N);
    ref.resize(2 * N);
    for (std::size_t s = 0; s < ref.size(); ++s) {
        ASSERT_EQ(lists.size(s), ref[s].size());
        const auto times = lists.times(s);
        EXPECT_TRUE(std::equal(times.begin(), times.end(), ref[s].begin()));
    }
    lists.release();
    EXPECT_FALSE(lists.enabled());
}

}  // namespace
