// Delivery of spikes through the fan-out, the trace bookkeeping of each
// delivered group or private trace, the input sums, and the learning rules.
#include "engine/synaptic_activation.h"

#include <bit>
#include <span>
#include <vector>

#include "core/error_report.h"
#include "model/synapse_type.h"
#include "store/network_globals.h"

std::uint64_t SynapticDeliveries = 0;
std::uint64_t FailureDrawsTaken = 0;
std::uint64_t ForcedFailureDraw = NoForcedFailure;
LearningPath ModificationPath = LearningPath::Auto;

namespace {

constexpr std::int32_t NoActivation = SynapseTrace::NoActivation;
// The last entry of the decay table: a gap longer than this restarts the
// moving average.
constexpr std::int32_t LastFallStep = SynapseType::FallLength - 1;

// The groups and the private traces (by synapse) delivered while timeStep
// was 0 since the last reset, each marked with AtTimeZeroBit while listed:
// the only ones that can hold an activation when the next call at time 0
// forgets. A synapse that leaves a listed group takes the mark and a place
// in the list with its copy.
std::vector<std::uint32_t> groupsAtTimeZero;
std::vector<std::uint32_t> privatesAtTimeZero;

void markAtTimeZero(std::vector<std::uint32_t>& list, std::uint32_t index, SynapseTrace& x)
{
    if (x.flags & SynapseTrace::AtTimeZeroBit) return;
    x.flags |= SynapseTrace::AtTimeZeroBit;
    list.push_back(index);
}

void forget(SynapseTrace& x)
{
    x.lastActivation = NoActivation;
    x.flags &= static_cast<std::uint16_t>(~SynapseTrace::AtTimeZeroBit);
}

void forgetTimeZeroActivations()
{
    for (std::uint32_t g : groupsAtTimeZero)
        if (g < SynGroups.size()) forget(SynGroups[g].trace);
    for (std::uint32_t s : privatesAtTimeZero)
        if (s < inMatrix.records.size() && inMatrix.records[s].isPrivate()) forget(PrivateTraces[s]);
    groupsAtTimeZero.clear();
    privatesAtTimeZero.clear();
}

// zBarLevel after a gap: 1000 x fall, truncated toward zero, held in
// 0..1000 (clamped in float first, so that a decay table above 1, from an
// alpha above 1, cannot overflow the conversion).
std::uint16_t levelAfterFall(float fall)
{
    const float level = 1000.0f * fall;
    if (!(level > 0.0f)) return 0;
    if (level >= 1000.0f) return 1000;
    return static_cast<std::uint16_t>(level);
}

// One successful delivery at step t to trace x, with moving average mvg and
// activation-time list `list`: the moving average, the rise bookkeeping and
// the activation times. A group's trace takes it once however many of its
// synapses were delivered.
inline void activate(SynapseTrace& x, float& mvg, std::size_t list, const SynapseStepParams& T, std::int32_t t,
                     bool keepTimes)
{
    const std::uint32_t dt = static_cast<std::uint32_t>(t) - static_cast<std::uint32_t>(x.lastActivation);

    // Moving average, from the values before the bookkeeping below.
    if (T.rule == LearningRuleType::MvgAvg) {
        if (static_cast<std::int32_t>(dt) > LastFallStep) {
            mvg = T.oneMinusAlpha;
        } else if (dt < T.R) {
            const float grown = T.rise[x.zBarLevel][dt + 1] * mvg;
            mvg = T.oneMinusAlpha + grown;
        } else {
            const float decayed = T.fallAt(dt - T.R + 1) * mvg;
            mvg = T.oneMinusAlpha + decayed;
        }
    }

    if (x.lastActivation == NoActivation) {
        // First delivery since the last reset.
        x.zBarLevel = 0;
        x.riseEnd = 0;
    } else if (dt < T.R) {
        // Delivered again while the trace still rises.
        if (t >= x.riseEnd) x.riseStart = x.lastActivation;
        x.riseEnd = t + static_cast<std::int32_t>(T.R) - 1;
    } else {
        x.zBarLevel = levelAfterFall(T.fallAt(dt - T.R));
        x.riseEnd = 0;
    }
    x.lastActivation = t;

    if (keepTimes) {
        const std::uint32_t now = static_cast<std::uint32_t>(t);
        const std::uint32_t cutOff = static_cast<std::uint32_t>(T.fallCutOff);
        while (!ActivationTimes.empty(list) && now - ActivationTimes.front(list) > cutOff)
            ActivationTimes.popFront(list);
        ActivationTimes.pushBack(list, now);
    }
}

// Synapse s leaves its group g: it gets a private copy of the group's trace
// (which a slot's deliveries update only after every draw of the slot, so
// the copy is the trace from before this delivery).
void leaveGroup(std::uint32_t s, DendriticSynapse& record, const SynapseGroup& group, bool keepTimes)
{
    PrivateTraces[s] = group.trace;
    // The sparse array reads 0 where never written: a zero needs no write.
    if (std::bit_cast<std::uint32_t>(group.mvgAvg) != 0) PrivateMvgAvg[s] = group.mvgAvg;
    const std::uint32_t g = record.group();
    if (keepTimes) ActivationTimes.copyInto(SynGroups.size() + s, g);
    if (group.trace.flags & SynapseTrace::AtTimeZeroBit) privatesAtTimeZero.push_back(s);
    record.trace |= DendriticSynapse::PrivateBit;
    CountPrivateSynapse(s);
}

// The transmission deviates of one slot's deliveries, in the order of the
// deliveries. With a known count they are drawn in blocks (the same
// deviates in the same order as one draw per delivery, and no more);
// without one, each is drawn when asked for. Every deviate drawn is
// counted in FailureDrawsTaken; the one numbered ForcedFailureDraw reads 1.0.
class TransmissionDraws {
public:
    TransmissionDraws(Noise& noise, std::uint64_t known) : noise_(noise), left_(known) {}
    double next()
    {
        if (left_ == 0) {
            const double u = noise_.TRandDbl();
            return FailureDrawsTaken++ == ForcedFailureDraw ? 1.0 : u;
        }
        if (pos_ == filled_) {
            filled_ = left_ < Block ? static_cast<int>(left_) : Block;
            noise_.TRandDblVect(block_, filled_);
            pos_ = 0;
            const std::uint64_t forced = ForcedFailureDraw - FailureDrawsTaken;
            if (forced < static_cast<std::uint64_t>(filled_)) block_[forced] = 1.0;
            FailureDrawsTaken += static_cast<std::uint64_t>(filled_);
        }
        --left_;
        return block_[pos_++];
    }

private:
    static constexpr int Block = 1024;
    Noise& noise_;
    std::uint64_t left_;
    int filled_ = 0, pos_ = 0;
    double block_[Block];
};

// The entries of one slot's deliveries in order: the slot of each neuron
// of the history entry in turn.
class SlotCursor {
public:
    SlotCursor(const std::vector<std::uint32_t>& pres, std::uint32_t slot) : pres_(pres), slot_(slot) {}
    // The next entry, or null past the last.
    const OutEntry* next()
    {
        while (at_ == end_) {
            if (nextPre_ == pres_.size()) return nullptr;
            const std::span<const OutEntry> s = outSlot(pres_[nextPre_++], slot_);
            at_ = s.data();
            end_ = at_ + s.size();
        }
        return at_++;
    }

private:
    const std::vector<std::uint32_t>& pres_;
    std::uint32_t slot_;
    std::size_t nextPre_ = 0;
    const OutEntry* at_ = nullptr;
    const OutEntry* end_ = nullptr;
};

// Walks the entries of one slot ahead of the deliveries and asks the memory
// early for what they will read at random: the records (the outgoing
// synapses of one neuron lie in the rows of other neurons, all over the
// network) and, once many synapses have traces of their own, the private
// traces at the same index. 192 entries ahead keeps enough misses in flight
// to cover the memory latency at the rate deliveries go (measured best on
// the benchmark networks; much further ahead the lines are evicted again
// before use on the large network).
class SlotLookahead {
public:
    SlotLookahead(const std::vector<std::uint32_t>& pres, std::uint32_t slot, const DendriticSynapse* records,
                  const SynapseTrace* privates)
        : cursor_(pres, slot), records_(records), privates_(privates)
    {
        for (int k = 0; k < Distance; ++k) prefetchNext();
    }
    void prefetchNext()
    {
        if (const OutEntry* e = cursor_.next()) {
            __builtin_prefetch(records_ + e->synapse, 1, 2);
            if (privates_) __builtin_prefetch(privates_ + e->synapse, 1, 2);
        }
    }

private:
    static constexpr int Distance = 192;
    SlotCursor cursor_;
    const DendriticSynapse* records_;
    const SynapseTrace* privates_;
};

// The trace value Z (see TraceValue).
inline float traceValue(const SynapseStepParams& type, const SynapseTrace& x, std::int64_t t, std::int64_t e)
{
    const std::int64_t R = type.R;
    if (x.lastActivation != NoActivation && t <= x.riseEnd) {
        const std::int64_t since = t - x.riseStart;
        if (since > R) return 1.0f;
        if (since >= 0) return type.rise[x.zBarLevel][since];
    }
    if (e < R) return type.rise[x.zBarLevel][e < 0 ? 0 : e];
    const std::int64_t fallen = e - R;
    return fallen < SynapseType::FallLength ? type.fall[fallen] : 0.0f;
}

// The weight change of one synapse with trace x, moving average mvg and
// activation-time list `list` at step t.
inline void learn(float& weight, const SynapseTrace& x, float mvg, std::size_t list, const SynapseStepParams& T,
                  std::int64_t t, bool keepTimes)
{
    const std::int64_t dt = t - x.lastActivation;
    // Long after the last activation the weight decays, for every rule.
    if (dt - static_cast<std::int64_t>(T.R) >= T.fallCutOff) {
        weight = weight - T.mu * weight;
        return;
    }
    switch (T.rule) {
    case LearningRuleType::MultiActPostSyn:
        // One update per stored activation time; a time later than t (left
        // from before a reset) is skipped.
        if (keepTimes) {
            for (std::uint32_t a : ActivationTimes.times(list)) {
                if (static_cast<std::int64_t>(a) > t) continue;
                const float Z = traceValue(T, x, t, t - static_cast<std::int64_t>(a));
                weight = weight + (Z - weight) * T.mu;
            }
        }
        break;
    case LearningRuleType::PostSyn: {
        const float Z = traceValue(T, x, t, dt);
        weight = weight + T.mu * (Z - weight);
        break;
    }
    case LearningRuleType::MvgAvg: {
        const float Z = traceValue(T, x, t, dt);
        weight = weight + T.mu * (Z * mvg - weight);
        break;
    }
    case LearningRuleType::PostSynB:  // never potentiates
    case LearningRuleType::None:
        break;
    }
}

// What the rule does this step to every synapse of one group: the same
// float operations as learn(), with Z (times the moving average under
// MvgAvg, the product rounded as learn() rounds it) worked out once.
enum class GroupRule : std::uint32_t { Keep, Learn, Decay, PerSynapse };
struct GroupStep {
    float z = 0.0f;
    float mu = 0.0f;
    GroupRule rule = GroupRule::Keep;
};
std::vector<GroupStep> groupSteps;

GroupStep groupStep(const SynapseGroup& group, const SynapseStepParams& T, std::int64_t t, bool keepTimes)
{
    const SynapseTrace& x = group.trace;
    GroupStep g;
    g.mu = T.mu;
    const std::int64_t dt = t - x.lastActivation;
    if (dt - static_cast<std::int64_t>(T.R) >= T.fallCutOff) {
        g.rule = GroupRule::Decay;
        return g;
    }
    switch (T.rule) {
    case LearningRuleType::MultiActPostSyn:
        g.rule = keepTimes ? GroupRule::PerSynapse : GroupRule::Keep;
        break;
    case LearningRuleType::PostSyn:
        g.rule = GroupRule::Learn;
        g.z = traceValue(T, x, t, dt);
        break;
    case LearningRuleType::MvgAvg:
        g.rule = GroupRule::Learn;
        g.z = traceValue(T, x, t, dt) * group.mvgAvg;
        break;
    case LearningRuleType::PostSynB:
    case LearningRuleType::None:
        break;
    }
    return g;
}

}  // namespace

void CalcSynapticActivation(const StepParams& params, const FiringHistory& history, const xInput& input)
{
    const std::int32_t t = timeStep;
    if (t == 0) forgetTimeZeroActivations();

    sumwz.assign(ni, 0.0f);
    sumwz_inhdiv.assign(ni, 0.0f);
    sumwz_inhsub.assign(ni, 0.0f);

    float* const exc = sumwz.data();
    float* const inhDiv = sumwz_inhdiv.data();
    float* const inhSub = sumwz_inhsub.data();
    DendriticSynapse* const records = inMatrix.records.data();
    SynapseGroup* const groups = SynGroups.data();
    const std::size_t privateLists = SynGroups.size();  // list of synapse s: privateLists + s
    const SynapseStepParams* const types = params.synapseTypes.data();
    const bool keepTimes = ActivationTimes.enabled();
    // The private traces are asked for early once they are common enough to
    // be worth a second stream of requests.
    const SynapseTrace* const privates =
        NumPrivateSynapses * 16 > inMatrix.records.size() ? PrivateTraces.data() : nullptr;
    Noise& failures = DendriticSynapse::SynNoise;

    // Slots from the shortest delay up; in each, the neurons of that history
    // entry in list order; for each, its synapses of that delay in wiring order.
    std::uint32_t slotEnd = maxAxonalDelay;
    if (slotEnd > outMatrix.slots) slotEnd = outMatrix.slots;
    if (slotEnd > history.size()) slotEnd = static_cast<std::uint32_t>(history.size());
    const std::uint32_t slots = outMatrix.slots;
    // (With minAxonalDelay 0 the first slot wraps past every slot: none.)
    for (std::uint32_t b = minAxonalDelay - 1; b < slotEnd; ++b) {
        const std::vector<std::uint32_t>& pres = history[b];
        std::uint64_t count = 0;
        for (std::uint32_t pre : pres) count += outSlot(pre, b).size();
        SynapticDeliveries += count;

        // When every type draws, each delivery takes exactly one deviate, so
        // the deviates of this slot are drawn in order in blocks ahead of use.
        TransmissionDraws draws(failures, params.allTypesDraw ? count : 0);
        SlotLookahead ahead(pres, b, records, privates);
        for (std::uint32_t pre : pres) {
            const std::size_t k = static_cast<std::size_t>(pre) * slots + b;
            const OutEntry* const end = outMatrix.index.data() + outMatrix.slotStart[k + 1];
            for (const OutEntry* e = outMatrix.index.data() + outMatrix.slotStart[k]; e != end; ++e) {
                ahead.prefetchNext();
                const std::uint32_t s = e->synapse;
                DendriticSynapse& record = records[s];
                const SynapseGroup& group = groups[record.group()];
                const SynapseStepParams& T = types[group.synTypeIndex];
                if (T.draws && draws.next() >= T.transmitProb) {
                    if (!record.isPrivate()) leaveGroup(s, record, group, keepTimes);
                    continue;
                }
                const float in = T.Ksyn * record.weight;
                if (group.isExcitatory())
                    exc[e->post] += in;
                else if (group.isInhDiv())
                    inhDiv[e->post] += in;
                else
                    inhSub[e->post] += in;
                if (record.isPrivate()) {
                    SynapseTrace& x = PrivateTraces[s];
                    activate(x, PrivateMvgAvg[s], privateLists + s, T, t, keepTimes);
                    if (t == 0) markAtTimeZero(privatesAtTimeZero, s, x);
                }
            }
            // The groups of the slot, once each, after every draw of the slot.
            for (std::uint32_t g = outMatrix.groupStart[k]; g < outMatrix.groupStart[k + 1]; ++g) {
                SynapseGroup& group = groups[g];
                activate(group.trace, group.mvgAvg, g, types[group.synTypeIndex], t, keepTimes);
                if (t == 0) markAtTimeZero(groupsAtTimeZero, g, group.trace);
            }
        }
    }

    // External input of the driven neurons.
    const std::size_t flags = input.isDriven.size();
    for (const PopulationStepParams& pop : params.populations) {
        if (pop.empty || !(pop.extExc > 0.0f)) continue;
        for (std::uint32_t i = pop.first; i <= pop.last && i < flags; ++i)
            if (input.isDriven[i]) exc[i] += pop.extExc;
    }
}

float TraceValue(const SynapseStepParams& type, const SynapseTrace& trace, std::int64_t t, std::int64_t e)
{
    return traceValue(type, trace, t, e);
}

void SynapticModification(const StepParams& params)
{
    const std::int64_t t = timeStep;
    const SynapseStepParams* const types = params.synapseTypes.data();
    const bool keepTimes = ActivationTimes.enabled();
    const SynapseGroup* const groups = SynGroups.data();
    const std::uint32_t groupCount = static_cast<std::uint32_t>(SynGroups.size());
    const std::size_t privateLists = SynGroups.size();
    const bool anyPrivate = NumPrivateSynapses != 0;
    const std::vector<std::uint32_t>& fired = Fired[0];
    if (fired.empty()) return;

    // The rule's values of every group, once for the step, when the rows
    // read at least as many synapses as there are groups.
    bool perGroup = ModificationPath == LearningPath::PerGroup;
    if (ModificationPath == LearningPath::Auto) {
        std::uint64_t rowSynapses = 0;
        for (std::uint32_t post : fired) rowSynapses += FanInCon[post];
        perGroup = rowSynapses >= groupCount;
    }
    if (perGroup) {
        groupSteps.resize(groupCount);
        for (std::uint32_t g = 0; g < groupCount; ++g)
            groupSteps[g] = groupStep(groups[g], types[groups[g].synTypeIndex], t, keepTimes);
    }
    const GroupStep* const steps = groupSteps.data();

    for (std::size_t f = 0; f < fired.size(); ++f) {
        const std::uint32_t post = fired[f];
        const std::uint32_t count = FanInCon[post];
        const std::uint32_t base = inRowIndex(post);
        DendriticSynapse* const row = inMatrix.records.data() + base;
        // The rows lie apart: ask for the start of the next one early.
        if (f + 1 < fired.size()) {
            const char* next = reinterpret_cast<const char*>(inMatrix.records.data() + inRowIndex(fired[f + 1]));
            for (int line = 0; line < 4; ++line) __builtin_prefetch(next + 64 * line, 1, 2);
        }
        for (std::uint32_t j = 0; j < count; ++j) {
            // Four lines ahead in the row, and in the private traces beside it.
            if (j + 32 < count) {
                __builtin_prefetch(row + j + 32, 1, 2);
                if (anyPrivate) __builtin_prefetch(PrivateTraces.data() + base + j + 16, 0, 2);
            }
            DendriticSynapse& record = row[j];
            if (!record.isPrivate()) {
                const std::uint32_t g = record.trace;
                if (perGroup) {
                    const GroupStep& step = steps[g];
                    float w = record.weight;
                    const float learned = w + step.mu * (step.z - w);
                    const float decayed = w - step.mu * w;
                    if (step.rule == GroupRule::Learn) w = learned;
                    else if (step.rule == GroupRule::Decay) w = decayed;
                    if (step.rule != GroupRule::PerSynapse) {
                        record.weight = w;
                        continue;
                    }
                }
                const SynapseGroup& group = groups[g];
                learn(record.weight, group.trace, group.mvgAvg, g, types[group.synTypeIndex], t, keepTimes);
            } else {
                const std::uint32_t s = base + j;
                const SynapseStepParams& T = types[groups[record.group()].synTypeIndex];
                learn(record.weight, PrivateTraces[s], PrivateMvgAvg[s], privateLists + s, T, t, keepTimes);
            }
        }
    }
}

void ForgetAllActivations()
{
    for (SynapseGroup& group : SynGroups) forget(group.trace);
    // The private traces: from their list while they are few, else by a
    // walk of the records.
    if (PrivateSynapseList.size() == NumPrivateSynapses) {
        for (std::uint32_t s : PrivateSynapseList) forget(PrivateTraces[s]);
    } else {
        const std::size_t count = inMatrix.records.size();
        for (std::size_t s = 0; s < count; ++s)
            if (inMatrix.records[s].isPrivate()) forget(PrivateTraces[s]);
    }
    if (ActivationTimes.enabled()) ActivationTimes.enable(SynGroups.size() + PrivateTraces.size());
    groupsAtTimeZero.clear();
    privatesAtTimeZero.clear();
}
