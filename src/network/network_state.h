// The network state: the globals that hold one built network, laid out for
// the time step, and the operations that size, release and wire it.
//
// Connectivity (all arrays flat, no per-synapse heap allocation):
//   inMatrix.records   every DendriticSynapse (its weight), row by row; row
//                      post is the contiguous run inMatrix.rowStart[post] ..
//                      + FanInCon[post]. A synapse is known by its index s in
//                      this array; inMatrix.groupOf[s] is its group.
//                      Rows are stored in the order the builder makes them
//                      (post 0..ni-1 for random and weights-file networks).
//   SynGroups          the groups (dendritic_synapse.h): those of slot
//                      (pre, d-1) are the contiguous run
//                      outMatrix.groupStart[pre*slots + d-1] .. [.. + 1].
//   PrivateTraces      the traces of the synapses that left their group, by
//                      synapse index, and PrivateSynapses, a bit for each
//                      synapse telling whether it has left (sparse or
//                      committed: see dendritic_synapse.h).
//   FanInCon           (ni) number of synapses in each row.
//   FanOutCon          (ni x slots) counts; FanOutCon(pre, d-1) is the number
//                      of outgoing synapses of pre with axonal delay d.
//                      slots is maxAxonalDelay once the builder has counted.
//   outMatrix.index    the outgoing index: entries {synapse index,
//                      postsynaptic neuron}, slot by slot; slot (pre, d-1) is
//                      the contiguous run outMatrix.slotStart[pre*slots + d-1]
//                      .. [.. + 1], in wiring order. Slots below
//                      minAxonalDelay are empty. An entry also tells whether
//                      its synapse is private and whether it is in the
//                      slot's first group, so that a delivery reads the
//                      entries in order and only the weights at random (and
//                      the private traces).
// Memory per synapse: 4 (record) + 4 (group) + 8 (outMatrix entry) = 16
// bytes and 1 bit; the private traces add 16 bytes (20 under MvgAvg) for
// every synapse once a type fails often (the arrays are committed), and
// otherwise a 4 KB page for each page of the arrays where a synapse left
// its group. The per-neuron and per-slot arrays add 4 x (3 + 2 x slots)
// bytes per neuron and the groups 28 bytes each (one per slot, type and
// kind in use).
//
// Firing history: Fired is a ring of step lists; Fired[k] lists the neurons
// that fired k steps ago (Fired[0] the latest step), and Fired[d-1] drives
// the synapses of delay d. The reset gives it maxAxonalDelay + 1 entries;
// advance() drops the oldest and puts an empty list in front without
// allocating.
//
// Dendritic queues: dendriteQueues holds the three queues of every neuron
// (excitatory, divisive, subtractive), newest first, as rings over one flat
// array each, all three of a neuron sharing one length and one head.
//
// The records, the groups of the synapses and the outgoing index, which the
// time step reads at random, are backed by huge pages (see
// huge_page_allocator.h), and so are the private traces once committed.
//
// Per-neuron arrays are std::vector; "absent" in the model reads as empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "model/x_input.h"
#include "network/dendritic_synapse.h"
#include "network/huge_page_allocator.h"
#include "store/network_globals.h"



// ---- connectivity -------------------------------------------------------

// Number of incoming synapses of each neuron, the length of its inMatrix row.
extern std::vector<std::uint32_t> FanInCon;

// The synapse records grouped by postsynaptic neuron.
struct InMatrix {
    HugePageVector<DendriticSynapse> records;  // every synapse of the network
    // The group of each synapse in SynGroups; while the network is being
    // wired, its presynaptic neuron (see SetWiringPre).
    HugePageVector<std::uint32_t> groupOf;
    std::vector<std::uint32_t> rowStart;    // (ni) first record of each row

    // Row post: FanInCon[post] records.
    std::span<DendriticSynapse> operator[](std::uint32_t post)
    {
        return {records.data() + rowStart[post], FanInCon[post]};
    }
    // True between AllocateMemory and DeAllocateMemory.
    bool exists() const { return !rowStart.empty(); }
};
extern InMatrix inMatrix;

// Outgoing synapse counts by presynaptic neuron and delay slot.
struct FanOutTable {
    std::vector<std::uint32_t> counts;  // rows of `slots` counts
    std::uint32_t slots = 0;            // slots per row (maxAxonalDelay)

    std::uint32_t& operator()(std::uint32_t pre, std::uint32_t slot)
    {
        return counts[static_cast<std::size_t>(pre) * slots + slot];
    }
    std::uint32_t operator()(std::uint32_t pre, std::uint32_t slot) const
    {
        return counts[static_cast<std::size_t>(pre) * slots + slot];
    }
    std::size_t rows() const { return slots ? counts.size() / slots : 0; }
    // Gives every row `newSlots` slots, keeping the counts (new ones are 0).
    // For builders that learn the longest delay while counting.
    void growSlots(std::uint32_t newSlots);
};
extern FanOutTable FanOutCon;

// One entry of the outgoing index: a synapse and its postsynaptic neuron,
// with two flags beside the neuron.
struct OutEntry {
    // In `postAndFlags` above the postsynaptic neuron: the synapse has a
    // private trace; its group is not the first of its slot (read its
    // group in inMatrix.groupOf).
    static constexpr std::uint32_t PrivateFlag = 0x80000000u;
    static constexpr std::uint32_t OtherGroupFlag = 0x40000000u;
    // Postsynaptic neurons are below this. A network has at most 2^28
    // neurons (see DelayTableFits), so every neuron fits.
    static constexpr std::uint32_t PostLimit = 0x40000000u;

    std::uint32_t synapse = 0xFFFFFFFFu;  // index of the record
    std::uint32_t postAndFlags = 0;       // postsynaptic neuron | flags

    std::uint32_t post() const { return postAndFlags & (PostLimit - 1); }
};

// The outgoing index.
struct OutMatrix {
    HugePageVector<OutEntry> index;         // entries, slot after slot
    std::vector<std::uint32_t> slotStart;   // rows*slots + 1 offsets into index
    std::vector<std::uint32_t> groupStart;  // rows*slots + 1 offsets into SynGroups
    std::uint32_t slots = 0;

    // outMatrix.slot(pre, d-1): the synapses of pre with delay d, in wiring order.
    std::span<const OutEntry> slot(std::uint32_t pre, std::uint32_t s) const
    {
        const std::size_t k = static_cast<std::size_t>(pre) * slots + s;
        return {index.data() + slotStart[k], slotStart[k + 1] - slotStart[k]};
    }
};
extern OutMatrix outMatrix;

// Readable forms for engine code: inRow(post) is inMatrix[post],
// outSlot(pre, d-1) is outMatrix[pre][d-1], synapse(s) the record of index s.
inline std::span<DendriticSynapse> inRow(std::uint32_t post) { return inMatrix[post]; }
inline std::span<const OutEntry> outSlot(std::uint32_t pre, std::uint32_t s) { return outMatrix.slot(pre, s); }
inline DendriticSynapse& synapse(std::uint32_t s) { return inMatrix.records[s]; }
// Index of the first synapse of row post (row k is inRowIndex(post) + k).
inline std::uint32_t inRowIndex(std::uint32_t post) { return inMatrix.rowStart[post]; }
// Of synapse s of a wired network: its group, whether it left it, its
// trace (the group's or its own) and its presynaptic neuron.
inline SynapseGroup& synapseGroup(std::uint32_t s) { return SynGroups[inMatrix.groupOf[s]]; }
inline bool synapseIsPrivate(std::uint32_t s) { return PrivateSynapses.test(s); }
inline SynapseTrace& synapseTrace(std::uint32_t s)
{
    return synapseIsPrivate(s) ? PrivateTraces[s] : synapseGroup(s).trace;
}
inline std::uint32_t SynapsePre(std::uint32_t s) { return synapseGroup(s).pre; }

// First and last candidate presynaptic neuron of random connectivity, and
// the range of neurons whose outgoing index rows are built.
extern std::uint32_t StartNeuron;
extern std::uint32_t EndNeuron;

// ---- firing history -----------------------------------------------------

class FiringHistory {
public:
    // Entry k: the neurons that fired k steps ago.
    std::vector<std::uint32_t>& operator[](std::size_t k) { return lists_[(head_ + k) % lists_.size()]; }
    const std::vector<std::uint32_t>& operator[](std::size_t k) const
    {
        return lists_[(head_ + k) % lists_.size()];
    }
    std::size_t size() const { return lists_.size(); }
    bool empty() const { return lists_.empty(); }
    // Exactly n empty entries (the reset), each with room for `reserve`
    // neurons; storage of earlier entries is reused.
    void reset(std::size_t n, std::size_t reserve);
    // Appends one empty entry behind the oldest (network allocation).
    void appendEmpty();
    // Drops the oldest entry and puts an empty one in front.
    void advance()
    {
        if (lists_.empty()) lists_.emplace_back();
        head_ = (head_ + lists_.size() - 1) % lists_.size();
        lists_[head_].clear();
    }

private:
    std::vector<std::vector<std::uint32_t>> lists_;
    std::size_t head_ = 0;
};
extern FiringHistory Fired;

// ---- dendritic queues ---------------------------------------------------

class DendriticQueues {
public:
    enum Queue { Exc = 0, InhDiv = 1, InhSub = 2 };

    // Gives neuron i a queue of lengths[i] zeros in each of the three
    // (lengths has one entry per neuron; an empty list removes every queue).
    void resize(const std::vector<std::uint32_t>& lengths);
    std::size_t neurons() const { return head_.size(); }
    std::uint32_t length(std::size_t i) const { return start_[i + 1] - start_[i]; }
    // Entry k (k = 0 the newest) of a queue of neuron i.
    float at(Queue q, std::size_t i, std::uint32_t k) const
    {
        const std::uint32_t n = length(i);
        return data_[q][start_[i] + (head_[i] + k) % n];
    }
    // Drops the oldest entry of each queue of neuron i and puts the three
    // values in front.
    void push(std::size_t i, float exc, float inhDiv, float inhSub)
    {
        const std::uint32_t n = length(i);
        if (n == 0) return;
        const std::uint32_t h = head_[i] = (head_[i] + n - 1) % n;
        data_[Exc][start_[i] + h] = exc;
        data_[InhDiv][start_[i] + h] = inhDiv;
        data_[InhSub][start_[i] + h] = inhSub;
    }
    // All three queues of neuron i become zeros (same length).
    void clearNeuron(std::size_t i);
    // Sum over k < min(|filter|, length) of filter[k] x entry k: each product
    // in single precision, the sum in double, rounded to single at the end.
    float filtered(Queue q, std::size_t i, std::span<const float> filter) const;

private:
    std::vector<std::uint32_t> start_{0};  // neurons + 1 offsets
    std::vector<std::uint32_t> head_;      // position of entry 0 in each ring
    std::vector<float> data_[3];
};
// dendriteQueue, dendriteQueue_inhdiv and dendriteQueue_inhsub of every neuron.
extern DendriticQueues dendriteQueues;

// ---- per-neuron arrays and scalars --------------------------------------

extern std::vector<char> zi;                      // 1 where the neuron fired in the latest step
extern std::vector<float> sumwz;                  // summed excitatory input of the step
extern std::vector<float> sumwz_inhdiv;           // summed divisive-inhibitory input
extern std::vector<float> sumwz_inhsub;           // summed subtractive-inhibitory input
extern std::vector<float> dendExc;                // dendritic excitation of the step
extern std::vector<float> somaExc;                // somatic excitation
extern std::vector<float> Inhibition;             // shunting-inhibition denominator
extern std::vector<float> VarKConductanceArray;   // variable K+ conductance
extern std::vector<float> IzhV;                   // Izhikevich membrane value
extern std::vector<float> IzhU;                   // Izhikevich recovery value
extern xInput xAllZeros;                          // the input with no neuron driven
extern float Threshold;                           // current firing threshold
extern std::int32_t timeStep;                     // current step within a trial
extern std::int32_t TotalNumTied;                 // tie statistic of @Train
extern bool TrainingNetwork;                      // true while @Train runs

// ---- operations ---------------------------------------------------------

// Sizes the state for the current ni and maxAxonalDelay (the per-neuron
// arrays, one more empty step of Fired, the interneurons of every
// population, zero counts and empty rows).
void AllocateMemory();
// Releases the synapses, both indexes and the side arrays and empties the
// per-neuron arrays; zi, xAllZeros and Fired stay.
void DeAllocateMemory();
// Makes the synapse records of every row from FanInCon (FanInCon[post]
// records with the construction values for each post, rows in post order)
// and sets NumNetworkCon; a total of 2^32 or more ends the run naming `source`.
void MakeSynapseRows(const std::string& source);
// While the network is wired: the presynaptic neuron of synapse s, kept in
// the place of its group (inMatrix.groupOf[s]) until Wiring::finish writes
// the group there. MakeSynapseRows, or MakeGroupOf for records made
// elsewhere, allocates that array.
inline void SetWiringPre(std::uint32_t s, std::uint32_t pre) { inMatrix.groupOf[s] = pre; }
inline std::uint32_t WiringPre(std::uint32_t s) { return inMatrix.groupOf[s]; }
void MakeGroupOf();
// Builds the outgoing index slots from FanOutCon, for StartNeuron..EndNeuron
// and the slots minAxonalDelay-1..maxAxonalDelay-1; they are filled by Wiring.
void FillFanOutMatrices();
// Loads every population's interneurons and sets the candidate range 0..ni-1.
void InitializeVariables();

// Places synapses into the outgoing index, in wiring order, and then makes
// their groups. Made after FillFanOutMatrices, for one wiring pass: every
// synapse gets its presynaptic neuron (SetWiringPre), a slot, and a type and
// kind (setKindAndType one by one, or setAllKindsAndTypes for all at once),
// then finish() makes the groups.
class Wiring {
public:
    Wiring();
    // Stores synapse s of row `post` in slot `slot` of its presynaptic
    // neuron, behind the entries placed there before.
    void place(std::uint32_t s, std::uint32_t slot, std::uint32_t post);
    // Stores synapse s of row `post` in the first slot from
    // minAxonalDelay-1 upward that has room left; returns the slot.
    std::uint32_t placeFirstWithRoom(std::uint32_t s, std::uint32_t post);
    void setKindAndType(std::uint32_t s, bool excitatory, bool inhDiv, SynapseType* type);
    void setAllKindsAndTypes(bool excitatory, bool inhDiv, SynapseType* type);
    // Makes one group for each slot, type and kind in use, numbered slot by
    // slot (in each slot in the order its entries first use them), points
    // every record at its group and makes the (untouched) room of the
    // private traces. Every synapse must have been placed.
    void finish();

private:
    std::vector<std::uint32_t> placed_;  // entries stored per (pre, slot)
    // Type and kind of each synapse, (type index << 8) | kind; empty while
    // every synapse has `common_`.
    std::vector<std::uint16_t> kindAndType_;
    std::uint16_t common_ = 0;
};

// True when a network of `neurons` neurons can hold `slots` delay slots per
// neuron: at most 2^20 slots, and at most 2^28 entries in each per-neuron
// delay table (FanOutCon, the outgoing index offsets, the wiring's placed
// counts); the firing history keeps one list per slot.
bool DelayTableFits(std::uint64_t slots, std::uint64_t neurons);

// The delay slot that the delay quota walk counts the next synapse of pre in,
// for a neuron of fan-in n, given the counts already made.
std::uint32_t QuotaSlot(std::uint32_t pre, std::uint32_t n);

// The number of neurons the arrays were built for (ni at the last
// @CreateNetwork); see BuiltNi in store/network_globals.h.
// Ends the run with an error naming `command` when ni was changed after the
// network was built, so that no command walks arrays of another size.
void CheckNetworkSize(const std::string& command);

// The reset of short-term state that @CreateNetwork ends with. It lives in
// the engine; the program sets it at start-up. Null: no reset is run.
extern void (*ShortTermResetHook)();
