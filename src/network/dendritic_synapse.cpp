// Synapse records: the type table, the groups, the private traces and the activation-time pool.
#include "network/dendritic_synapse.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/error_report.h"
#include "model/synapse_type.h"

// Keeps the network-wide synapse state beside the weights and manages its storage.
// SynapseTypeIndex fills the type table, which EnsureRuleStorage reads to decide what optional
// storage the types need, so types, groups and private traces must be in place before it runs.
// Activation times share one pool addressed by offsets, which grows when a push finds its block
// full.
Noise& DendriticSynapse::SynNoise = ProgramState::SynNoise;

std::vector<SynapseType*> SynTypeTable;
HugePageVector<SynapseGroup> SynGroups;
SparseZeroArray<SynapseTrace> PrivateTraces;
SparseZeroArray<float> PrivateMvgAvg;
PrivateSynapseBits PrivateSynapses;
std::uint64_t NumPrivateSynapses = 0;
ActivationTimeLists ActivationTimes;

std::uint8_t SynapseTypeIndex(SynapseType* type)
{
    // Networks use a handful of types; a linear search is cheaper than a map.
    for (std::size_t k = 0; k < SynTypeTable.size(); ++k)
        if (SynTypeTable[k] == type) return static_cast<std::uint8_t>(k);
    // Indices must fit in 8 bits: 256 types use 0 to 255, and one more would wrap to 0.
    if (SynTypeTable.size() >= MaxSynapseTypes)
        ErrorExit("A network may use at most " + std::to_string(MaxSynapseTypes) + " synapse types");
    SynTypeTable.push_back(type);
    return static_cast<std::uint8_t>(SynTypeTable.size() - 1);
}

void ActivationTimeLists::enable(std::size_t n)
{
    release();
    lists_.assign(n, List{});
    enabled_ = true;
}

void ActivationTimeLists::release()
{
    enabled_ = false;
    // Swapping with an empty temporary gives the memory back, where clear() would keep the
    // capacity.
    std::vector<List>().swap(lists_);
    std::vector<std::uint32_t>().swap(pool_);
    std::vector<std::vector<std::uint32_t>>().swap(freeBlocks_);
}

void ActivationTimeLists::copyInto(std::size_t to, std::size_t from)
{
    // The source's block may move when the pool grows: copy one at a time.
    const std::uint32_t count = lists_[from].count;
    for (std::uint32_t k = 0; k < count; ++k) {
        const List& l = lists_[from];
        // pushBack takes the time by value, so it is read before the pool can be resized.
        pushBack(to, pool_[l.offset + l.start + k]);
    }
}

// Called when the live run touches the end of its block. With 4 entries, start 1 and count 3, the
// times shift down and entry 3 is free; with start 0 and count 4 they move to a block of 8.
void ActivationTimeLists::makeRoom(List& l)
{
    // A block with free entries before its live run keeps its block: the live
    // times move to its front.
    if (l.start > 0) {
        std::memmove(pool_.data() + l.offset, pool_.data() + l.offset + l.start, l.count * sizeof(std::uint32_t));
        l.start = 0;
        return;
    }
    const std::uint32_t cls = l.cls == NoBlock ? 0 : l.cls + 1;
    // Class 29 holds 2^31 entries; at class 30 the 32-bit capacity would wrap to 0.
    if (cls >= 30) ErrorExit("Too many activation times kept for one synapse");
    const std::size_t cap = std::size_t{4} << cls;
    std::uint32_t offset;
    if (cls < freeBlocks_.size() && !freeBlocks_[cls].empty()) {
        offset = freeBlocks_[cls].back();
        freeBlocks_[cls].pop_back();
    } else {
        if (pool_.size() + cap > 0xFFFFFFFFu) ErrorExit("Too many activation times kept for the network's synapses");
        offset = static_cast<std::uint32_t>(pool_.size());
        pool_.resize(pool_.size() + cap);
    }
    // start is 0 here, so the live times begin at the old block's offset.
    if (l.cls != NoBlock) {
        std::memcpy(pool_.data() + offset, pool_.data() + l.offset, l.count * sizeof(std::uint32_t));
        if (freeBlocks_.size() <= l.cls) freeBlocks_.resize(l.cls + 1);
        freeBlocks_[l.cls].push_back(l.offset);
    }
    l.offset = offset;
    l.cls = cls;
}

void EnsureRuleStorage()
{
    bool multiAct = false, mvgAvg = false, failsOften = false;
    for (const SynapseType* type : SynTypeTable) {
        multiAct = multiAct || type->learningRule == LearningRuleType::MultiActPostSyn;
        mvgAvg = mvgAvg || type->learningRule == LearningRuleType::MvgAvg;
        // A type draws when transmitProb <= 1 (false for NaN).
        failsOften = failsOften || static_cast<double>(type->transmitProb) <= 1.0 - CommitFailureRate;
    }
    // Enabling again would drop the recorded times, hence the check.
    if (multiAct && !ActivationTimes.enabled()) ActivationTimes.enable(SynGroups.size() + PrivateTraces.size());
    // The threshold is 0.99609375: a transmitProb of 0.99 commits, 0.999 stays sparse.
    if (failsOften) {
        PrivateTraces.commit();
        if (mvgAvg) PrivateMvgAvg.commit();
    }
}

void ReleaseSynapseSideArrays()
{
    // Drops only the pointers; the types themselves stay in SynapseType::Member.
    std::vector<SynapseType*>().swap(SynTypeTable);
    HugePageVector<SynapseGroup>().swap(SynGroups);
    PrivateTraces.reset(0);
    PrivateMvgAvg.reset(0);
    PrivateSynapses.release();
    NumPrivateSynapses = 0;
    ActivationTimes.release();
}
