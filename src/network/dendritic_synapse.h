// Synapse records of the network: the packed record that a delivery and a
// weight update touch, the table of synapse types the records index, the
// per-synapse side arrays (presynaptic neuron, moving average, recent
// activation times) and the generator of synaptic failures.
//
// A synapse is known by its index s in the record array of the network state
// (see network_state.h); every side array is indexed by the same s.
//
// Per synapse, always present:
//   DendriticSynapse record   24 bytes  (weight, trace and rise bookkeeping,
//                                        postsynaptic neuron, type, kind)
//   SynPre[s]                  4 bytes  (presynaptic neuron)
//   outMatrix entry            4 bytes  (32-bit index s, see network_state.h)
// Present only while a synapse type of the network uses the rule that reads
// them (allocated by EnsureRuleStorage):
//   SynMvgAvg[s]               4 bytes  (MvgAvg rule)
//   ActivationTimes            16 bytes of handle + the times themselves in a
//                                        shared pool (MultiActPostSyn rule)
// The step before the last activation (prevActivation) is written by the
// reset and the delivery but read by nothing, so it is not kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "random/noise.h"
#include "store/program_state.h"

class SynapseType;

// The synapse types used by the built network; a record holds an index into
// this table. Entries point into SynapseType::Member, whose elements never
// move, so the tables and parameters read through them are always current.
extern std::vector<SynapseType*> SynTypeTable;

// The index of a type in SynTypeTable, adding it when it is new. More than
// MaxSynapseTypes distinct types in one network ends the run with an error.
std::uint8_t SynapseTypeIndex(SynapseType* type);
inline constexpr std::size_t MaxSynapseTypes = 256;

class DendriticSynapse {
public:
    // lastActivation of a synapse not activated since the last reset.
    static constexpr std::int32_t NoActivation = -501;
    static constexpr std::uint8_t ExcitatoryBit = 1;
    static constexpr std::uint8_t InhDivBit = 2;

    float weight = 0.0f;                          // synaptic weight
    std::int32_t lastActivation = NoActivation;   // step of the last activation
    std::int32_t riseStart = 0;                   // step at which the current rise began
    std::int32_t riseEnd = 0;                     // step at which the current rise ends
    std::uint32_t postNeuron = 0;                 // the neuron whose row holds the synapse
    std::uint16_t zBarLevel = 0;                  // trace level in thousandths, 0..1000
    std::uint8_t synTypeIndex = 0;                // entry of SynTypeTable
    std::uint8_t kind = ExcitatoryBit;            // ExcitatoryBit, InhDivBit

    // Input goes to sumwz when set; otherwise the synapse is inhibitory.
    bool isExcitatory() const { return (kind & ExcitatoryBit) != 0; }
    // For an inhibitory synapse: input goes to sumwz_inhdiv, else to sumwz_inhsub.
    bool isInhDiv() const { return (kind & InhDivBit) != 0; }
    void setKind(bool excitatory, bool inhDiv)
    {
        kind = static_cast<std::uint8_t>((excitatory ? ExcitatoryBit : 0) | (inhDiv ? InhDivBit : 0));
    }

    // The synapse's type (every built synapse has one).
    SynapseType& synType() const { return *SynTypeTable[synTypeIndex]; }
    void setSynType(SynapseType* type) { synTypeIndex = SynapseTypeIndex(type); }

    // Draws synaptic failures; seeded with every other generator.
    static Noise& SynNoise;
};

static_assert(sizeof(DendriticSynapse) == 24, "a synapse record is 24 bytes");

// Presynaptic neuron of synapse s (0-based).
extern std::vector<std::uint32_t> SynPre;

// Moving-average term of the MvgAvg rule of synapse s. Empty until a type of
// the network uses that rule; it then starts as zeros, the value every
// synapse is built with, and the term changes only under that rule.
extern std::vector<float> SynMvgAvg;

// The recent activation steps of every synapse, oldest first, in one shared
// pool. Each synapse owns one block of the pool (4 << cls entries) in which
// its live times lie contiguously from `start`; a block that runs full moves
// its times to its front or to a block twice as large. Freed blocks are kept
// for reuse by size.
class ActivationTimeLists {
public:
    // Whether the lists are kept (see EnsureRuleStorage).
    bool enabled() const { return enabled_; }
    // Starts keeping lists for n synapses, all empty.
    void enable(std::size_t n);
    // Drops every list and the pool.
    void release();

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
    // The times of synapse s, oldest first.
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

// Allocates the side arrays that the learning rules of the network's types
// need now: SynMvgAvg (zeros) when a type uses MvgAvg, the activation-time
// lists (empty) when a type uses MultiActPostSyn. Storage once allocated is
// kept until the network is released. The network builders call it after
// wiring; the synaptic stage of the time step calls it before its deliveries,
// so that a rule switched on by @SetVar after the network was built finds
// its storage. Lists started that late begin empty: the activations before
// the switch are not known.
void EnsureRuleStorage();

// Releases SynTypeTable, SynPre, SynMvgAvg and the activation-time lists.
void ReleaseSynapseSideArrays();
