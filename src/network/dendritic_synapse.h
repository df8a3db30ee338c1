// Synapse records of the network: the record of each synapse (its weight
// and the index of its trace), the trace table that the records index (the
// NMDA-like trace state that a delivery writes and a weight update reads),
// the table of synapse types the traces index, the recent activation times
// of each trace and the generator of synaptic failures.
//
// A synapse is known by its index s in the record array of the network state
// (see network_state.h). Its trace state depends only on the steps at which
// its deliveries succeeded, its type's parameters at those steps and the
// resets, and every synapse starts with the same state. So all synapses of
// one group (one presynaptic neuron, one delay slot, one synapse type and
// one kind) whose deliveries have all succeeded hold the same trace, and
// share one entry of the trace table. A synapse whose delivery fails leaves
// its group: it gets a private trace, a copy of the group's trace as it was
// before that delivery, and from then on its own trace follows its own
// deliveries. A private trace never rejoins its group.
//
// Memory per synapse:
//   DendriticSynapse record    8 bytes  (weight, trace index)
//   outMatrix entry            8 bytes  (synapse index, postsynaptic neuron;
//                                        see network_state.h)
// and per trace (one per group, plus one per synapse that left its group):
//   SynapseTrace              24 bytes  (trace state, moving average,
//                                        presynaptic neuron, type, kind)
//   ActivationTimes           16 bytes of handle + the times themselves in a
//                                        shared pool, only while a type of
//                                        the network uses MultiActPostSyn
// The step before the last activation (prevActivation) is written by the
// reset and the delivery but read by nothing, so it is not kept.
#pragma once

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

// The record of one synapse. While the network is being wired, `trace`
// holds the presynaptic neuron (see Wiring in network_state.h).
struct DendriticSynapse {
    float weight = 0.0f;      // synaptic weight
    std::uint32_t trace = 0;  // entry of SynTraces

    // Draws synaptic failures; seeded with every other generator.
    static Noise& SynNoise;
};

static_assert(sizeof(DendriticSynapse) == 8, "a synapse record is 8 bytes");

// The trace state of a group of synapses or of one synapse that left its group.
struct SynapseTrace {
    // lastActivation of a trace not activated since the last reset.
    static constexpr std::int32_t NoActivation = -501;
    static constexpr std::uint8_t ExcitatoryBit = 1;
    static constexpr std::uint8_t InhDivBit = 2;
    // Set while the trace is listed as activated at time step 0 (see
    // synaptic_activation.cpp); not part of the kind.
    static constexpr std::uint8_t AtTimeZeroBit = 4;

    std::int32_t lastActivation = NoActivation;  // step of the last activation
    std::int32_t riseStart = 0;                  // step at which the current rise began
    std::int32_t riseEnd = 0;                    // step at which the current rise ends
    std::uint32_t pre = 0;                       // the presynaptic neuron
    float mvgAvg = 0.0f;                         // moving-average term of the MvgAvg rule
    std::uint16_t zBarLevel = 0;                 // trace level in thousandths, 0..1000
    std::uint8_t synTypeIndex = 0;               // entry of SynTypeTable
    std::uint8_t kind = ExcitatoryBit;           // ExcitatoryBit, InhDivBit (and AtTimeZeroBit)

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

static_assert(sizeof(SynapseTrace) == 24, "a trace is 24 bytes");

// Every trace of the network: the groups first (numbered slot by slot, see
// network_state.h), the private traces behind them in the order made. Its
// room is reserved for one private trace per synapse when the network is
// wired, so that it never moves; only the entries in use take memory.
extern HugePageVector<SynapseTrace> SynTraces;
// The number of group traces at the front of SynTraces.
extern std::uint32_t NumSynapseGroups;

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
    // Adds a list for a new trace holding the times of trace `from`.
    void addCopy(std::size_t from);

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
    // Entries held in the pool, live or free (for memory figures).
    std::size_t poolSize() const { return pool_.size(); }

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

extern ActivationTimeLists ActivationTimes;

// Starts the activation-time lists (empty, one per trace) when a type of
// the network uses MultiActPostSyn; lists once kept are kept until the
// network is released. The network builders call it after wiring; the
// synaptic stage of the time step calls it before its deliveries, so that a
// rule switched on by @SetVar after the network was built finds its lists.
// Lists started that late begin empty: the activations before the switch are
// not known.
void EnsureRuleStorage();

// Releases SynTypeTable, SynTraces and the activation-time lists.
void ReleaseSynapseSideArrays();
