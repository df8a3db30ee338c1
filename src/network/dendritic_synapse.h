// Synapse records of the network: the record of each synapse (its weight),
// the groups, which synapses left them, and the private traces (the
// NMDA-like trace state that a delivery writes and a weight update reads),
// the table of synapse types the groups index, the recent activation times
// of each trace and the generator of synaptic failures.
//
// A synapse is known by its index s in the record array of the network state
// (see network_state.h). Its trace state depends only on the steps at which
// its deliveries succeeded, its type's parameters at those steps and the
// resets, and every synapse starts with the same state. So all synapses of
// one group (one presynaptic neuron, one delay slot, one synapse type and
// one kind) whose deliveries have all succeeded hold the same trace, and
// share their group's. A synapse whose delivery fails leaves
// its group: it gets a private trace, a copy of the group's trace as it was
// before that delivery, and from then on its own trace follows its own
// deliveries. A private trace never rejoins its group.
//
// Memory per synapse:
//   DendriticSynapse record    4 bytes  (weight)
//   inMatrix.groupOf[s]        4 bytes  (its group)
//   PrivateSynapses            1 bit    (whether it has a trace of its own)
//   outMatrix entry            8 bytes  (synapse index, postsynaptic neuron
//                                        and which trace it reads; see
//                                        network_state.h)
//   PrivateTraces[s]          16 bytes  and PrivateMvgAvg[s] 4 bytes (the
//                                        latter written only under MvgAvg):
//                                        while failures are rare, sparse
//                                        arrays that take a 4 KB page where
//                                        a synapse left its group; all of
//                                        it, at once, once a type of the
//                                        network fails often (see
//                                        EnsureRuleStorage)
//   ActivationTimes           16 bytes of handle + the times themselves in a
//                                        shared pool, only while a type of
//                                        the network uses MultiActPostSyn
// and per group (one per delay slot, type and kind in use) a SynapseGroup
// of 28 bytes.
// The step before the last activation (prevActivation) is written by the
// reset and the delivery but read by nothing, so it is not kept.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "network/huge_page_allocator.h"
#include "random/noise.h"
#include "store/program_state.h"

class SynapseType;

// The synapse types used by the built network; a trace holds an index into
// this table. Entries point into SynapseType::Member, whose elements never
// move, so the tables and parameters read through them are always current.
extern std::vector<SynapseType*> SynTypeTable;

// The index of a type in SynTypeTable, adding it when it is new. More than
// MaxSynapseTypes distinct types in one network ends the run with an error.
std::uint8_t SynapseTypeIndex(SynapseType* type);
inline constexpr std::size_t MaxSynapseTypes = 256;

// The record of one synapse: its weight, which a delivery reads at random
// and a weight update in row order.
struct DendriticSynapse {
    float weight = 0.0f;  // synaptic weight

    // Draws synaptic failures; seeded with every other generator.
    static Noise& SynNoise;
};

static_assert(sizeof(DendriticSynapse) == 4, "a synapse record is 4 bytes");

// One bit per synapse index: set once the synapse has left its group for
// its own trace PrivateTraces[s]. The learning walk reads it in row order;
// a delivery reads the same fact from its outgoing entry (see OutEntry in
// network_state.h), which is set at the same moment.
class PrivateSynapseBits {
public:
    // n synapses, none private.
    void reset(std::size_t n) { words_.assign(n / 64 + 2, 0); }
    void release() { std::vector<std::uint64_t>().swap(words_); }
    bool test(std::size_t s) const { return (words_[s >> 6] >> (s & 63)) & 1u; }
    void set(std::size_t s) { words_[s >> 6] |= std::uint64_t{1} << (s & 63); }
    // Bits s .. s+7 in bits 0..7 (synapses past the last read as 0).
    std::uint32_t eightFrom(std::size_t s) const
    {
        const std::size_t w = s >> 6;
        const unsigned b = static_cast<unsigned>(s & 63);
        std::uint64_t v = words_[w] >> b;
        if (b > 56) v |= words_[w + 1] << (64 - b);
        return static_cast<std::uint32_t>(v & 0xFFu);
    }
    // Calls f(s) for every private synapse, in increasing order.
    template <class F>
    void forEach(F f) const
    {
        for (std::size_t w = 0; w < words_.size(); ++w)
            for (std::uint64_t bits = words_[w]; bits != 0; bits &= bits - 1)
                f(w * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
    }

private:
    std::vector<std::uint64_t> words_;  // one word more than needed, for eightFrom
};

// The trace state of a group of synapses or of one synapse that left its
// group. All-zero bytes are not a valid trace (lastActivation 0 would read
// as activated), so a private trace is always written before it is read.
struct SynapseTrace {
    // lastActivation of a trace not activated since the last reset.
    static constexpr std::int32_t NoActivation = -501;
    // Set while the trace is listed as activated at time step 0 (see
    // synaptic_activation.cpp).
    static constexpr std::uint16_t AtTimeZeroBit = 1;

    std::int32_t lastActivation = NoActivation;  // step of the last activation
    std::int32_t riseStart = 0;                  // step at which the current rise began
    std::int32_t riseEnd = 0;                    // step at which the current rise ends
    std::uint16_t zBarLevel = 0;                 // trace level in thousandths, 0..1000
    std::uint16_t flags = 0;                     // AtTimeZeroBit
};

static_assert(sizeof(SynapseTrace) == 16, "a trace is 16 bytes");

// A group: its trace, and what all its synapses (also those that left it)
// have in common.
struct SynapseGroup {
    static constexpr std::uint8_t ExcitatoryBit = 1;
    static constexpr std::uint8_t InhDivBit = 2;

    SynapseTrace trace;
    float mvgAvg = 0.0f;                // moving-average term of the MvgAvg rule
    std::uint32_t pre = 0;              // the presynaptic neuron
    std::uint8_t synTypeIndex = 0;      // entry of SynTypeTable
    std::uint8_t kind = ExcitatoryBit;  // ExcitatoryBit, InhDivBit

    // Input goes to sumwz when set; otherwise the synapse is inhibitory.
    bool isExcitatory() const { return (kind & ExcitatoryBit) != 0; }
    // For an inhibitory synapse: input goes to sumwz_inhdiv, else to sumwz_inhsub.
    bool isInhDiv() const { return (kind & InhDivBit) != 0; }
    static std::uint8_t kindOf(bool excitatory, bool inhDiv)
    {
        return static_cast<std::uint8_t>((excitatory ? ExcitatoryBit : 0) | (inhDiv ? InhDivBit : 0));
    }
    // The synapses' type.
    SynapseType& synType() const { return *SynTypeTable[synTypeIndex]; }
};

// The groups of the network, numbered slot by slot (see network_state.h).
extern HugePageVector<SynapseGroup> SynGroups;
// The trace and moving average of each synapse that left its group, by
// synapse index; the entries of the others are never written. Both arrays
// are sparse while the network's failure rates are low and committed when
// a type fails often (see EnsureRuleStorage).
extern SparseZeroArray<SynapseTrace> PrivateTraces;
extern SparseZeroArray<float> PrivateMvgAvg;
// Which synapses left their group, and how many since the network was built.
extern PrivateSynapseBits PrivateSynapses;
extern std::uint64_t NumPrivateSynapses;

// A failure probability from which the private arrays are committed. A
// 4 KB page holds 256 private traces of 16 bytes, so at this rate one
// delivery of each synapse writes about 63 % of the pages of the trace array
// (those with at least one failure: 1 - (255/256)^256, about 1 - 1/e), two
// deliveries about 86 %, three about 95 %. A page of private moving
// averages (written under MvgAvg) holds 1024 of them, and one delivery writes
// about 98 % of those pages. After a few deliveries of each synapse, keeping
// the arrays sparse saves little memory.
inline constexpr double CommitFailureRate = 1.0 / 256.0;

// The recent activation steps of every trace, oldest first, in one shared
// pool. Each trace owns one block of the pool (4 << cls entries) in which
// its live times lie contiguously from `start`; a block that runs full moves
// its times to its front or to a block twice as large. Freed blocks are kept
// for reuse by size.
class ActivationTimeLists {
public:
    // Whether the lists are kept (see EnsureRuleStorage).
    bool enabled() const { return enabled_; }
    // Starts keeping lists for n traces, all empty.
    void enable(std::size_t n);
    // Drops every list and the pool.
    void release();
    // List `to` (empty) takes a copy of the times of list `from`.
    void copyInto(std::size_t to, std::size_t from);

    std::uint32_t size(std::size_t s) const { return lists_[s].count; }
    bool empty(std::size_t s) const { return lists_[s].count == 0; }
    std::uint32_t front(std::size_t s) const { return pool_[lists_[s].offset + lists_[s].start]; }
    void popFront(std::size_t s)
    {
        List& l = lists_[s];
        ++l.start;
        if (--l.count == 0) l.start = 0;
    }
    void pushBack(std::size_t s, std::uint32_t t)
    {
        List& l = lists_[s];
        if (l.start + l.count == capacity(l)) makeRoom(l);
        pool_[l.offset + l.start + l.count] = t;
        ++l.count;
    }
    // The times of trace s, oldest first.
    std::span<const std::uint32_t> times(std::size_t s) const
    {
        const List& l = lists_[s];
        return {pool_.data() + l.offset + l.start, l.count};
    }

private:
    struct List {
        std::uint32_t offset = 0;  // first entry of the block in the pool
        std::uint32_t start = 0;   // first live entry within the block
        std::uint32_t count = 0;   // live entries
        std::uint32_t cls = NoBlock;
    };
    static constexpr std::uint32_t NoBlock = 0xFFFFFFFFu;
    static std::uint32_t capacity(const List& l) { return l.cls == NoBlock ? 0 : (4u << l.cls); }
    void makeRoom(List& l);

    bool enabled_ = false;
    std::vector<List> lists_;
    std::vector<std::uint32_t> pool_;
    std::vector<std::vector<std::uint32_t>> freeBlocks_;  // by cls: offsets
};

// List g is group g's, list SynGroups.size() + s the private trace's of
// synapse s.
extern ActivationTimeLists ActivationTimes;

// Readies the synapse side arrays for the rules and failure rates of the
// network's types: starts the activation-time lists (empty, one per trace)
// when a type uses MultiActPostSyn, and commits the private traces (and,
// when a type also uses MvgAvg, the private moving averages) when a type
// that draws fails at CommitFailureRate or more. What is started or
// committed stays so until the network is released. The network builders
// call it after wiring; each run of steps calls it before its first step,
// so that a rule or rate set by @SetVar after the network was built finds
// its storage. Lists started that late begin empty: the activations before
// the switch are not known.
void EnsureRuleStorage();

// Releases SynTypeTable, the groups, the private traces and the
// activation-time lists.
void ReleaseSynapseSideArrays();
