// The network state: its globals, allocation and release, the outgoing index,
// the wiring of synapses into it and the delay quota walk.
#include "network/network_state.h"

#include <algorithm>
#include <cassert>
#include <string>

#include "core/error_report.h"
#include "model/population.h"
#include "store/program_state.h"

// Turns synapse counts into flat arrays and joins both ends of every synapse. A build goes from
// counts to offsets to entries: FanInCon gives the record rows in MakeSynapseRows, FanOutCon gives
// the slot offsets in FillFanOutMatrices, and a Wiring object then places the synapses and groups
// them in finish(). Until finish() runs, inMatrix.groupOf holds presynaptic neurons, and place()
// reads them there; afterwards it holds group numbers. The counts must therefore be complete
// before the offsets are made, and the offsets before a Wiring is used.
std::vector<std::uint32_t> FanInCon;
InMatrix inMatrix;
FanOutTable FanOutCon;
OutMatrix outMatrix;
std::uint32_t StartNeuron = 0;
std::uint32_t EndNeuron = 0;
FiringHistory Fired;
DendriticQueues dendriteQueues;

std::vector<char> zi;
std::vector<float> sumwz;
std::vector<float> sumwz_inhdiv;
std::vector<float> sumwz_inhsub;
std::vector<float> dendExc;
std::vector<float> somaExc;
std::vector<float> Inhibition;
std::vector<float> VarKConductanceArray;
std::vector<float> IzhV;
std::vector<float> IzhU;
xInput xAllZeros;
float Threshold = 0.0f;
std::int32_t timeStep = 0;
std::int32_t TotalNumTied = 0;
bool TrainingNetwork = false;

void (*ShortTermResetHook)() = nullptr;

namespace {

template <class T, class Alloc>
void releaseVector(std::vector<T, Alloc>& v)
{
    // clear() would keep the capacity; swapping with an empty temporary gives the memory back when
    // the temporary dies.
    std::vector<T, Alloc>().swap(v);
}

constexpr std::uint64_t IndexLimit = 0xFFFFFFFFull;  // synapse indices are 32-bit
constexpr std::uint64_t MaxDelaySlots = std::uint64_t{1} << 20;
constexpr std::uint64_t MaxDelayTableEntries = std::uint64_t{1} << 28;

}  // namespace

// ---- tables -------------------------------------------------------------

void FanOutTable::growSlots(std::uint32_t newSlots)
{
    if (newSlots <= slots) return;
    // The row count follows from the old stride, so it is taken before slots changes. A table with
    // 0 slots has no rows: growing it sets the stride and leaves counts empty.
    const std::size_t rowCount = rows();
    std::vector<std::uint32_t> grown(rowCount * newSlots, 0);
    // A wider stride shifts every row but the first, so rows are copied one by one: going from 2
    // to 3 slots, the first count of row 1 moves from index 2 to index 3.
    for (std::size_t r = 0; r < rowCount; ++r)
        std::copy_n(counts.begin() + static_cast<std::ptrdiff_t>(r * slots), slots,
                    grown.begin() + static_cast<std::ptrdiff_t>(r * newSlots));
    counts.swap(grown);
    slots = newSlots;
}

void FiringHistory::reset(std::size_t n, std::size_t reserve)
{
    lists_.resize(n);
    for (auto& list : lists_) {
        list.clear();
        list.reserve(reserve);
    }
    head_ = 0;
}

void FiringHistory::appendEmpty()
{
    // The oldest entry need not be last in storage. With three lists and head_ 2, the lists by age
    // are at 2, 0, 1; the rotation stores them in that order, so the new list lands behind the
    // oldest.
    std::rotate(lists_.begin(), lists_.begin() + static_cast<std::ptrdiff_t>(head_), lists_.end());
    head_ = 0;
    lists_.emplace_back();
}

void DendriticQueues::resize(const std::vector<std::uint32_t>& lengths)
{
    // Summed in 64 bits so that a total beyond 32 bits is seen before it is narrowed. Lengths 2,
    // 0, 3 give the offsets 0, 2, 2, 5.
    std::uint64_t total = 0;
    start_.assign(lengths.size() + 1, 0);
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        total += lengths[i];
        if (total > IndexLimit) ErrorExit("The dendritic queues of the network are too long");
        start_[i + 1] = static_cast<std::uint32_t>(total);
    }
    head_.assign(lengths.size(), 0);
    for (auto& data : data_) data.assign(static_cast<std::size_t>(total), 0.0f);
}

// head_ can stay where it is, since a ring of zeros reads the same from every position.
void DendriticQueues::clearNeuron(std::size_t i)
{
    for (auto& data : data_)
        std::fill(data.begin() + start_[i], data.begin() + start_[i + 1], 0.0f);
}

float DendriticQueues::filtered(Queue q, std::size_t i, std::span<const float> filter) const
{
    const std::uint32_t n = length(i);
    const std::size_t count = std::min<std::size_t>(filter.size(), n);
    const float* data = data_[q].data() + start_[i];
    double sum = 0.0;
    // Entry k lies k places after the head, wrapping at n: with length 4 and head_ 3, entries 0
    // and 1 are at positions 3 and 0. For length 0 the loop does not run.
    std::uint32_t pos = n ? head_[i] : 0;
    for (std::size_t k = 0; k < count; ++k) {
        const float product = filter[k] * data[pos];
        sum += product;
        if (++pos == n) pos = 0;
    }
    return static_cast<float>(sum);
}

// ---- allocation ---------------------------------------------------------

void AllocateMemory()
{
    zi.assign(ni, 0);
    xAllZeros.numDriven = 0;
    xAllZeros.isDriven.assign(ni, 0);
    VarKConductanceArray.assign(ni, 0.0f);
    IzhV.assign(ni, 0.0f);
    IzhU.assign(ni, 0.0f);
    for (Population& population : Population::Member) population.initInterneurons();
    Inhibition.assign(ni, 0.0f);
    Fired.appendEmpty();
    FanInCon.assign(ni, 0);
    FanOutCon.slots = maxAxonalDelay;
    FanOutCon.counts.assign(static_cast<std::size_t>(ni) * maxAxonalDelay, 0);
    inMatrix.records.clear();
    inMatrix.groupOf.clear();
    inMatrix.rowStart.assign(ni, 0);
    outMatrix.index.clear();
    outMatrix.slots = maxAxonalDelay;
    // One offset more than there are slots, so that slotStart[k + 1] also gives the end of the
    // last slot.
    outMatrix.slotStart.assign(static_cast<std::size_t>(ni) * maxAxonalDelay + 1, 0);
    outMatrix.groupStart.assign(static_cast<std::size_t>(ni) * maxAxonalDelay + 1, 0);
    // Recorded where the arrays are sized, because CheckNetworkSize later compares ni with it.
    BuiltNi = ni;
}

void DeAllocateMemory()
{
    releaseVector(VarKConductanceArray);
    releaseVector(Inhibition);
    releaseVector(IzhV);
    releaseVector(IzhU);
    releaseVector(FanInCon);
    releaseVector(FanOutCon.counts);
    FanOutCon.slots = 0;
    releaseVector(inMatrix.records);
    releaseVector(inMatrix.groupOf);
    // An empty rowStart is what makes inMatrix.exists() false.
    releaseVector(inMatrix.rowStart);
    releaseVector(outMatrix.index);
    releaseVector(outMatrix.slotStart);
    releaseVector(outMatrix.groupStart);
    outMatrix.slots = 0;
    ReleaseSynapseSideArrays();
    NumNetworkCon = 0;
}

void MakeSynapseRows(const std::string& source)
{
    std::uint64_t total = 0;
    for (std::uint32_t count : FanInCon) total += count;
    if (total > IndexLimit)
        ErrorExit("The network of " + source + " has " + std::to_string(total) +
                  " synapses; at most 4294967295 are possible");
    inMatrix.records.assign(static_cast<std::size_t>(total), DendriticSynapse{});
    MakeGroupOf();
    inMatrix.rowStart.assign(FanInCon.size(), 0);
    std::uint64_t start = 0;
    for (std::size_t post = 0; post < FanInCon.size(); ++post) {
        // An empty row shares its start with the next one: fan-ins 3, 0, 2 give the starts 0, 3, 3
        // and a total of 5.
        inMatrix.rowStart[post] = static_cast<std::uint32_t>(start);
        start += FanInCon[post];
    }
    NumNetworkCon = static_cast<std::uint32_t>(total);
}

// Zero is also a valid neuron, so each entry needs its SetWiringPre before placing; a forgotten
// one would count as a synapse from neuron 0.
void MakeGroupOf() { inMatrix.groupOf.assign(inMatrix.records.size(), 0); }

void FillFanOutMatrices()
{
    FanOutCon.growSlots(maxAxonalDelay);
    const std::uint32_t slots = FanOutCon.slots;
    const std::size_t rows = FanOutCon.rows();
    outMatrix.slots = slots;
    outMatrix.slotStart.assign(rows * slots + 1, 0);
    std::uint64_t total = 0;
    for (std::size_t pre = 0; pre < rows; ++pre) {
        // Rows outside the range still get offsets, with start equal to end, so that outSlot()
        // works for every neuron and yields nothing there.
        const bool built = pre >= StartNeuron && pre <= EndNeuron;
        for (std::uint32_t s = 0; s < slots; ++s) {
            const std::size_t k = pre * slots + s;
            // Slot s stands for delay s + 1. With minAxonalDelay 1, a row of counts 2, 0, 3 gives
            // the offsets 0, 2, 2, 5.
            if (built && s + 1 >= minAxonalDelay) total += FanOutCon.counts[k];
            if (total > IndexLimit) ErrorExit("The outgoing index of the network has too many entries");
            outMatrix.slotStart[k + 1] = static_cast<std::uint32_t>(total);
        }
    }
    // Unfilled entries keep the synapse index 0xFFFFFFFF, which no record can have; finish()
    // recognises them by it.
    outMatrix.index.assign(static_cast<std::size_t>(total), OutEntry{});
    outMatrix.groupStart.assign(rows * slots + 1, 0);
}

void InitializeVariables()
{
    for (Population& population : Population::Member) population.initInterneurons();
    StartNeuron = 0;
    EndNeuron = ni - 1;
}

// ---- wiring -------------------------------------------------------------

Wiring::Wiring() : placed_(FanOutCon.counts.size(), 0) {}

void Wiring::place(std::uint32_t s, std::uint32_t slot, std::uint32_t post)
{
    const std::uint32_t pre = WiringPre(s);
    const std::size_t k = static_cast<std::size_t>(pre) * outMatrix.slots + slot;
    // The slot is tested first, as k would otherwise point into another row or past the table. A
    // slot with offsets 5 and 7 takes entries at 5 and 6; a third ends the run.
    if (slot >= outMatrix.slots || outMatrix.slotStart[k] + placed_[k] >= outMatrix.slotStart[k + 1])
        ErrorExit("Synapse " + std::to_string(s) + " does not fit the outgoing index of neuron " + std::to_string(pre));
    assert(post < OutEntry::PostLimit);
    outMatrix.index[outMatrix.slotStart[k] + placed_[k]] = OutEntry{s, post};
    ++placed_[k];
}

std::uint32_t Wiring::placeFirstWithRoom(std::uint32_t s, std::uint32_t post)
{
    // Uses one stride for both placed_ and FanOutCon, which FillFanOutMatrices keeps equal. When
    // no slot has room, t ends at outMatrix.slots and place() reports it.
    const std::size_t row = static_cast<std::size_t>(WiringPre(s)) * outMatrix.slots;
    std::uint32_t t = minAxonalDelay - 1;
    while (t < outMatrix.slots && placed_[row + t] >= FanOutCon.counts[row + t]) ++t;
    place(s, t, post);
    return t;
}

namespace {

std::uint16_t packKindAndType(bool excitatory, bool inhDiv, SynapseType* type)
{
    // Type index and kind must each fit in 8 bits, because finish() takes them apart again: index
    // 3 with kind 1 is stored as 769.
    return static_cast<std::uint16_t>((SynapseTypeIndex(type) << 8) | SynapseGroup::kindOf(excitatory, inhDiv));
}

}  // namespace

void Wiring::setKindAndType(std::uint32_t s, bool excitatory, bool inhDiv, SynapseType* type)
{
    const std::uint16_t value = packKindAndType(excitatory, inhDiv, type);
    if (kindAndType_.empty()) {
        if (value == common_) return;
        // The array is made only at the first differing value. Filling it with common_ keeps the
        // value of the synapses set before.
        kindAndType_.assign(inMatrix.records.size(), common_);
    }
    kindAndType_[s] = value;
}

void Wiring::setAllKindsAndTypes(bool excitatory, bool inhDiv, SynapseType* type)
{
    // Single settings made earlier are dropped, since a filled array would take precedence over
    // common_ in finish().
    std::vector<std::uint16_t>().swap(kindAndType_);
    common_ = packKindAndType(excitatory, inhDiv, type);
}

void Wiring::finish()
{
    const std::size_t count = inMatrix.records.size();
    const std::size_t slotCount = outMatrix.slotStart.empty() ? 0 : outMatrix.slotStart.size() - 1;
    outMatrix.groupStart.assign(slotCount + 1, 0);
    SynGroups.clear();
    std::size_t placedCount = 0;
    // The groups of one slot, (type << 8 | kind) each, in the order made.
    std::vector<std::uint16_t> slotGroups;
    for (std::size_t k = 0; k < slotCount; ++k) {
        // Recovered from the slot number, because groupOf is overwritten as the loop goes: with 3
        // slots, k = 7 belongs to neuron 2.
        const std::uint32_t pre = static_cast<std::uint32_t>(k / outMatrix.slots);
        const std::uint32_t first = static_cast<std::uint32_t>(SynGroups.size());
        outMatrix.groupStart[k] = first;
        slotGroups.clear();
        for (std::uint32_t e = outMatrix.slotStart[k]; e < outMatrix.slotStart[k + 1]; ++e) {
            const std::uint32_t s = outMatrix.index[e].synapse;
            if (s >= count) ErrorExit("The outgoing index of neuron " + std::to_string(pre) + " is not filled");
            const std::uint16_t key = kindAndType_.empty() ? common_ : kindAndType_[s];
            std::size_t g = 0;
            while (g < slotGroups.size() && slotGroups[g] != key) ++g;
            if (g == slotGroups.size()) {
                slotGroups.push_back(key);
                SynapseGroup group;
                group.pre = pre;
                group.synTypeIndex = static_cast<std::uint8_t>(key >> 8);
                group.kind = static_cast<std::uint8_t>(key & 0xFF);
                SynGroups.push_back(group);
            }
            // Replaces the presynaptic neuron by the group, so place() must not be called after
            // this. Keys A, B, A in a slot give the groups first, first + 1, first, and only the
            // second entry gets the flag.
            inMatrix.groupOf[s] = first + static_cast<std::uint32_t>(g);
            if (g != 0) outMatrix.index[e].postAndFlags |= OutEntry::OtherGroupFlag;
            ++placedCount;
        }
    }
    outMatrix.groupStart[slotCount] = static_cast<std::uint32_t>(SynGroups.size());
    // Every entry was counted once, so a difference means that records and index disagree in
    // number.
    if (placedCount != count) ErrorExit("Some synapses of the network are not in the outgoing index");
    PrivateTraces.reset(count);
    PrivateMvgAvg.reset(count);
    PrivateSynapses.reset(count);
    NumPrivateSynapses = 0;
    std::vector<std::uint16_t>().swap(kindAndType_);
}

bool DelayTableFits(std::uint64_t slots, std::uint64_t neurons)
{
    // The slot limit also keeps the product within 64 bits for any 32-bit neuron count. With 1000
    // neurons, at most 268435 slots fit.
    return slots <= MaxDelaySlots && neurons * slots <= MaxDelayTableEntries;
}

// Spreads n over the c delays from minAxonalDelay to maxAxonalDelay, the first rem slots having a
// quota one higher. A slot is left only when its count exceeds the quota, and the last slot takes
// whatever remains. With delays 1..3 and n = 7 the quotas are 3, 2, 2; counts 4, 1, 0 lead past
// slot 0 and return slot 1. The table is only read here; counting is up to the caller.
std::uint32_t QuotaSlot(std::uint32_t pre, std::uint32_t n)
{
    const std::uint32_t c = maxAxonalDelay - minAxonalDelay + 1;
    const std::uint32_t quo = n / c;
    const std::uint32_t rem = n % c;
    std::uint32_t quota = rem != 0 ? quo + 1 : quo;
    std::uint32_t t = minAxonalDelay - 1;
    std::uint32_t m = 0;
    while (FanOutCon(pre, t) > quota && t != maxAxonalDelay - 1) {
        ++t;
        ++m;
        // With rem 0 this never matches, as m is already 1 at the first test, and the quota stays
        // at quo.
        if (m == rem) --quota;
    }
    return t;
}

// ---- checks -------------------------------------------------------------

void CheckNetworkSize(const std::string& command)
{
    if (ni != BuiltNi)
        ErrorExit("ni is " + std::to_string(ni) + ", but the network was created with " + std::to_string(BuiltNi) +
                  " neurons; @CreateNetwork must be called again before @" + command);
}
