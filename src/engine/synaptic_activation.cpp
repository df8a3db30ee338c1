// Delivery of spikes through the fan-out, the trace bookkeeping of each
// delivered group or private trace, the input sums, and the learning rules.
#include "engine/synaptic_activation.h"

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

// The traces delivered while timeStep was 0 since the last reset (each
// marked with AtTimeZeroBit while listed): the only ones that can hold an
// activation when the next call at time 0 forgets. A synapse that leaves a
// listed group takes the mark and a place in the list with its copy.
std::vector<std::uint32_t> activatedAtTimeZero;

void markAtTimeZero(std::uint32_t tr, SynapseTrace& x)
{
    if (x.kind & SynapseTrace::AtTimeZeroBit) return;
    x.kind |= SynapseTrace::AtTimeZeroBit;
    activatedAtTimeZero.push_back(tr);
}

void forgetTimeZeroActivations()
{
    const std::size_t count = SynTraces.size();
    for (std::uint32_t tr : activatedAtTimeZero) {
        if (tr >= count) continue;
        SynTraces[tr].lastActivation = NoActivation;
        SynTraces[tr].kind &= static_cast<std::uint8_t>(~SynapseTrace::AtTimeZeroBit);
    }
    activatedAtTimeZero.clear();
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

// One successful delivery to trace tr at step t: the moving average, the
// rise bookkeeping and the activation times. A group's trace takes it once
// however many of its synapses were delivered.
inline void activate(std::uint32_t tr, SynapseTrace& x, const SynapseStepParams& T, std::int32_t t, bool keepTimes)
{
    const std::uint32_t dt = static_cast<std::uint32_t>(t) - static_cast<std::uint32_t>(x.lastActivation);

    // Moving average, from the values before the bookkeeping below.
    if (T.rule == LearningRuleType::MvgAvg) {
        if (static_cast<std::int32_t>(dt) > LastFallStep) {
            x.mvgAvg = T.oneMinusAlpha;
        } else if (dt < T.R) {
            const float grown = T.rise[x.zBarLevel][dt + 1] * x.mvgAvg;
            x.mvgAvg = T.oneMinusAlpha + grown;
        } else {
            const float decayed = T.fallAt(dt - T.R + 1) * x.mvgAvg;
            x.mvgAvg = T.oneMinusAlpha + decayed;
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
        while (!ActivationTimes.empty(tr) && now - ActivationTimes.front(tr) > cutOff) ActivationTimes.popFront(tr);
        ActivationTimes.pushBack(tr, now);
    }
    if (t == 0) markAtTimeZero(tr, x);
}

// Synapse s leaves its group g: it gets a private copy of the group's trace
// (which a slot's deliveries update only after every draw of the slot, so
// the copy is the trace from before this delivery).
void leaveGroup(DendriticSynapse& record, std::uint32_t g, bool keepTimes)
{
    if (SynTraces.size() >= 0xFFFFFFFFu || SynTraces.size() == SynTraces.capacity())
        ErrorExit("Too many synapses of the network have their own trace");
    const std::uint32_t p = static_cast<std::uint32_t>(SynTraces.size());
    const SynapseTrace copy = SynTraces[g];
    SynTraces.push_back(copy);
    if (keepTimes) ActivationTimes.addCopy(g);
    if (copy.kind & SynapseTrace::AtTimeZeroBit) activatedAtTimeZero.push_back(p);
    record.trace = p;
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
// network), and, closer ahead, the private traces that those records name.
// The record distance keeps many misses in flight at once (measured best on
// the benchmark networks); the trace stage reads the records that the first
// stage asked for, so it follows far enough behind for them to have
// arrived. Without private traces the second stage is left out.
class SlotLookahead {
public:
    SlotLookahead(const std::vector<std::uint32_t>& pres, std::uint32_t slot, const DendriticSynapse* records,
                  const SynapseTrace* traces, bool privates)
        : records_(pres, slot), traces_(pres, slot), records0_(records), traces0_(traces), privates_(privates)
    {
        for (int k = 0; k < RecordDistance; ++k) prefetchRecord();
        if (privates_)
            for (int k = 0; k < TraceDistance; ++k) prefetchTrace();
    }
    void prefetchNext()
    {
        prefetchRecord();
        if (privates_) prefetchTrace();
    }

private:
    static constexpr int RecordDistance = 192;
    static constexpr int TraceDistance = 64;

    void prefetchRecord()
    {
        if (const OutEntry* e = records_.next()) __builtin_prefetch(records0_ + e->synapse, 1, 2);
    }
    void prefetchTrace()
    {
        if (const OutEntry* e = traces_.next()) {
            const std::uint32_t tr = records0_[e->synapse].trace;
            if (tr >= NumSynapseGroups) {
                const char* trace = reinterpret_cast<const char*>(traces0_ + tr);
                __builtin_prefetch(trace, 1, 2);
                __builtin_prefetch(trace + sizeof(SynapseTrace) - 1, 1, 2);
            }
        }
    }

    SlotCursor records_, traces_;
    const DendriticSynapse* records0_;
    const SynapseTrace* traces0_;
    bool privates_;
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

// The weight change of one synapse whose trace is x (index tr) at step t.
inline void learn(float& weight, const SynapseTrace& x, std::uint32_t tr, const SynapseStepParams& T, std::int64_t t,
                  bool keepTimes)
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
            for (std::uint32_t a : ActivationTimes.times(tr)) {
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
        weight = weight + T.mu * (Z * x.mvgAvg - weight);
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

GroupStep groupStep(const SynapseTrace& x, const SynapseStepParams& T, std::int64_t t, bool keepTimes)
{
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
        g.z = traceValue(T, x, t, dt) * x.mvgAvg;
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
    SynapseTrace* const traces = SynTraces.data();  // never moves: its room is reserved
    const std::uint32_t groups = NumSynapseGroups;
    const SynapseStepParams* const types = params.synapseTypes.data();
    const bool keepTimes = ActivationTimes.enabled();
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
        SlotLookahead ahead(pres, b, records, traces, SynTraces.size() > groups);
        for (std::uint32_t pre : pres) {
            const std::size_t k = static_cast<std::size_t>(pre) * slots + b;
            const OutEntry* const end = outMatrix.index.data() + outMatrix.slotStart[k + 1];
            for (const OutEntry* e = outMatrix.index.data() + outMatrix.slotStart[k]; e != end; ++e) {
                ahead.prefetchNext();
                DendriticSynapse& record = records[e->synapse];
                const std::uint32_t tr = record.trace;
                SynapseTrace& x = traces[tr];
                const SynapseStepParams& T = types[x.synTypeIndex];
                if (T.draws && draws.next() >= T.transmitProb) {
                    if (tr < groups) leaveGroup(record, tr, keepTimes);
                    continue;
                }
                const float in = T.Ksyn * record.weight;
                if (x.isExcitatory())
                    exc[e->post] += in;
                else if (x.isInhDiv())
                    inhDiv[e->post] += in;
                else
                    inhSub[e->post] += in;
                if (tr >= groups) activate(tr, x, T, t, keepTimes);
            }
            // The groups of the slot, once each, after every draw of the slot.
            for (std::uint32_t g = outMatrix.groupStart[k]; g < outMatrix.groupStart[k + 1]; ++g)
                activate(g, traces[g], types[traces[g].synTypeIndex], t, keepTimes);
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
    const SynapseTrace* const traces = SynTraces.data();
    const std::uint32_t groups = NumSynapseGroups;
    const std::vector<std::uint32_t>& fired = Fired[0];
    if (fired.empty()) return;

    // The rule's values of every group, once for the step, when the rows
    // read more synapses than there are groups.
    bool perGroup = ModificationPath == LearningPath::PerGroup;
    if (ModificationPath == LearningPath::Auto) {
        std::uint64_t rowSynapses = 0;
        for (std::uint32_t post : fired) rowSynapses += FanInCon[post];
        perGroup = rowSynapses >= groups;
    }
    if (perGroup) {
        groupSteps.resize(groups);
        for (std::uint32_t g = 0; g < groups; ++g)
            groupSteps[g] = groupStep(traces[g], types[traces[g].synTypeIndex], t, keepTimes);
    }
    const GroupStep* const steps = groupSteps.data();

    for (std::size_t f = 0; f < fired.size(); ++f) {
        const std::uint32_t post = fired[f];
        const std::uint32_t count = FanInCon[post];
        DendriticSynapse* const row = inMatrix.records.data() + inRowIndex(post);
        // The rows lie apart: ask for the start of the next one early.
        if (f + 1 < fired.size()) {
            const char* next = reinterpret_cast<const char*>(inMatrix.records.data() + inRowIndex(fired[f + 1]));
            for (int line = 0; line < 4; ++line) __builtin_prefetch(next + 64 * line, 1, 2);
        }
        for (std::uint32_t j = 0; j < count; ++j) {
            // Sixteen records (two lines) ahead for the row, and the private
            // trace a record names, which lies anywhere in the table.
            if (j + 32 < count) {
                __builtin_prefetch(row + j + 32, 1, 2);
                const std::uint32_t ahead = row[j + 16].trace;
                if (ahead >= groups) __builtin_prefetch(traces + ahead, 0, 2);
            }
            DendriticSynapse& record = row[j];
            const std::uint32_t tr = record.trace;
            if (perGroup && tr < groups) {
                const GroupStep& g = steps[tr];
                float w = record.weight;
                const float learned = w + g.mu * (g.z - w);
                const float decayed = w - g.mu * w;
                if (g.rule == GroupRule::Learn) w = learned;
                else if (g.rule == GroupRule::Decay) w = decayed;
                if (g.rule != GroupRule::PerSynapse) {
                    record.weight = w;
                    continue;
                }
            }
            const SynapseTrace& x = traces[tr];
            learn(record.weight, x, tr, types[x.synTypeIndex], t, keepTimes);
        }
    }
}

void ForgetAllActivations()
{
    for (SynapseTrace& x : SynTraces) {
        x.lastActivation = NoActivation;
        x.kind &= static_cast<std::uint8_t>(~SynapseTrace::AtTimeZeroBit);
    }
    if (ActivationTimes.enabled()) ActivationTimes.enable(SynTraces.size());
    activatedAtTimeZero.clear();
}
