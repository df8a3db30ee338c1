// Delivery of spikes through the fan-out, the trace bookkeeping of each
// delivered synapse, the input sums, and the learning rules.
#include "engine/synaptic_activation.h"

#include <span>
#include <vector>

#include "model/synapse_type.h"
#include "store/network_globals.h"

std::uint64_t SynapticDeliveries = 0;

namespace {

constexpr std::int32_t NoActivation = DendriticSynapse::NoActivation;

// The synapses delivered while timeStep was 0 since the last reset: the only
// ones that can hold an activation when the next call at time 0 forgets.
std::vector<std::uint32_t> activatedAtTimeZero;

void forgetTimeZeroActivations()
{
    const std::size_t count = inMatrix.records.size();
    for (std::uint32_t s : activatedAtTimeZero)
        if (s < count) inMatrix.records[s].lastActivation = NoActivation;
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

// One delivery of synapse s at step t (the transmission draw already passed).
inline void deliver(std::uint32_t s, DendriticSynapse& syn, const SynapseStepParams& T, std::int32_t t,
                    float* exc, float* inhDiv, float* inhSub, bool keepMvgAvg, bool keepTimes)
{
    const std::uint32_t dt = static_cast<std::uint32_t>(t) - static_cast<std::uint32_t>(syn.lastActivation);

    // Moving average, from the values before the bookkeeping below.
    if (T.rule == LearningRuleType::MvgAvg && keepMvgAvg) {
        float& mvg = SynMvgAvg[s];
        if (static_cast<std::int32_t>(dt) > 499) {
            mvg = T.oneMinusAlpha;
        } else if (dt < T.R) {
            const float grown = T.rise[syn.zBarLevel][dt + 1] * mvg;
            mvg = T.oneMinusAlpha + grown;
        } else {
            const float decayed = T.fallAt(dt - T.R + 1) * mvg;
            mvg = T.oneMinusAlpha + decayed;
        }
    }

    const float input = T.Ksyn * syn.weight;
    if (syn.isExcitatory())
        exc[syn.postNeuron] += input;
    else if (syn.isInhDiv())
        inhDiv[syn.postNeuron] += input;
    else
        inhSub[syn.postNeuron] += input;

    if (syn.lastActivation == NoActivation) {
        // First delivery since the last reset.
        syn.zBarLevel = 0;
        syn.riseEnd = 0;
    } else if (dt < T.R) {
        // Delivered again while the trace still rises.
        if (t >= syn.riseEnd) syn.riseStart = syn.lastActivation;
        syn.riseEnd = t + static_cast<std::int32_t>(T.R) - 1;
    } else {
        syn.zBarLevel = levelAfterFall(T.fallAt(dt - T.R));
        syn.riseEnd = 0;
    }
    syn.lastActivation = t;

    if (keepTimes) {
        const std::uint32_t now = static_cast<std::uint32_t>(t);
        const std::uint32_t cutOff = static_cast<std::uint32_t>(T.fallCutOff);
        while (!ActivationTimes.empty(s) && now - ActivationTimes.front(s) > cutOff) ActivationTimes.popFront(s);
        ActivationTimes.pushBack(s, now);
    }
}

// The transmission deviates of one slot's deliveries, in the order of the
// deliveries. With a known count they are drawn in blocks (the same
// deviates in the same order as one draw per delivery, and no more);
// without one, each is drawn when asked for.
class TransmissionDraws {
public:
    TransmissionDraws(Noise& noise, std::uint64_t known) : noise_(noise), left_(known) {}
    double next()
    {
        if (left_ == 0) return noise_.TRandDbl();
        if (pos_ == filled_) {
            filled_ = left_ < Block ? static_cast<int>(left_) : Block;
            noise_.TRandDblVect(block_, filled_);
            pos_ = 0;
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

// Walks the synapses of one slot a fixed distance ahead of the deliveries
// and asks the memory for their records early: the records of one neuron's
// outgoing synapses lie in the rows of other neurons, all over the network.
class SlotLookahead {
public:
    SlotLookahead(const std::vector<std::uint32_t>& pres, std::uint32_t slot, const DendriticSynapse* records)
        : pres_(pres), slot_(slot), records_(records)
    {
        for (int k = 0; k < Distance; ++k) prefetchNext();
    }
    void prefetchNext()
    {
        while (at_ == end_) {
            if (nextPre_ == pres_.size()) return;
            const std::span<const std::uint32_t> s = outSlot(pres_[nextPre_++], slot_);
            at_ = s.data();
            end_ = at_ + s.size();
        }
        const char* record = reinterpret_cast<const char*>(records_ + *at_++);
        __builtin_prefetch(record, 1);
        __builtin_prefetch(record + sizeof(DendriticSynapse) - 1, 1);
    }

private:
    static constexpr int Distance = 24;
    const std::vector<std::uint32_t>& pres_;
    std::uint32_t slot_;
    const DendriticSynapse* records_;
    std::size_t nextPre_ = 0;
    const std::uint32_t* at_ = nullptr;
    const std::uint32_t* end_ = nullptr;
};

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
    const SynapseStepParams* const types = params.synapseTypes.data();
    const bool keepMvgAvg = !SynMvgAvg.empty();
    const bool keepTimes = ActivationTimes.enabled();
    Noise& failures = DendriticSynapse::SynNoise;

    // Slots from the shortest delay up; in each, the neurons of that history
    // entry in list order; for each, its synapses of that delay in wiring order.
    std::uint32_t slotEnd = maxAxonalDelay;
    if (slotEnd > outMatrix.slots) slotEnd = outMatrix.slots;
    if (slotEnd > history.size()) slotEnd = static_cast<std::uint32_t>(history.size());
    // (With minAxonalDelay 0 the first slot wraps past every slot: none.)
    for (std::uint32_t b = minAxonalDelay - 1; b < slotEnd; ++b) {
        const std::vector<std::uint32_t>& pres = history[b];
        std::uint64_t count = 0;
        for (std::uint32_t pre : pres) count += outSlot(pre, b).size();
        SynapticDeliveries += count;

        // When every type draws, each delivery takes exactly one deviate, so
        // the deviates of this slot are drawn in order in blocks ahead of use.
        TransmissionDraws draws(failures, params.allTypesDraw ? count : 0);
        SlotLookahead ahead(pres, b, records);
        for (std::uint32_t pre : pres) {
            for (std::uint32_t s : outSlot(pre, b)) {
                ahead.prefetchNext();
                DendriticSynapse& syn = records[s];
                const SynapseStepParams& T = types[syn.synTypeIndex];
                if (T.draws && draws.next() >= T.transmitProb) continue;
                deliver(s, syn, T, t, exc, inhDiv, inhSub, keepMvgAvg, keepTimes);
                if (t == 0) activatedAtTimeZero.push_back(s);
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

float TraceValue(const SynapseStepParams& type, const DendriticSynapse& syn, std::int64_t t, std::int64_t e)
{
    const std::int64_t R = type.R;
    if (syn.lastActivation != NoActivation && t <= syn.riseEnd) {
        const std::int64_t since = t - syn.riseStart;
        if (since > R) return 1.0f;
        if (since >= 0) return type.rise[syn.zBarLevel][since];
    }
    if (e < R) return type.rise[syn.zBarLevel][e < 0 ? 0 : e];
    const std::int64_t fallen = e - R;
    return fallen < SynapseType::FallLength ? type.fall[fallen] : 0.0f;
}

void SynapticModification(const StepParams& params)
{
    const std::int64_t t = timeStep;
    const SynapseStepParams* const types = params.synapseTypes.data();
    const bool keepMvgAvg = !SynMvgAvg.empty();
    const bool keepTimes = ActivationTimes.enabled();

    for (std::uint32_t post : Fired[0]) {
        const std::uint32_t base = inRowIndex(post);
        const std::uint32_t count = FanInCon[post];
        DendriticSynapse* const row = inMatrix.records.data() + base;
        for (std::uint32_t j = 0; j < count; ++j) {
            DendriticSynapse& syn = row[j];
            const SynapseStepParams& T = types[syn.synTypeIndex];
            const std::int64_t dt = t - syn.lastActivation;

            // Long after the last activation the weight decays, for every rule.
            if (dt - static_cast<std::int64_t>(T.R) >= T.fallCutOff) {
                syn.weight = syn.weight - T.mu * syn.weight;
                continue;
            }
            switch (T.rule) {
            case LearningRuleType::MultiActPostSyn:
                // One update per stored activation time; a time later than t
                // (left from before a reset) is skipped.
                if (keepTimes) {
                    for (std::uint32_t a : ActivationTimes.times(base + j)) {
                        if (static_cast<std::int64_t>(a) > t) continue;
                        const float Z = TraceValue(T, syn, t, t - static_cast<std::int64_t>(a));
                        syn.weight = syn.weight + (Z - syn.weight) * T.mu;
                    }
                }
                break;
            case LearningRuleType::PostSyn: {
                const float Z = TraceValue(T, syn, t, dt);
                syn.weight = syn.weight + T.mu * (Z - syn.weight);
                break;
            }
            case LearningRuleType::MvgAvg: {
                const float Z = TraceValue(T, syn, t, dt);
                const float mvg = keepMvgAvg ? SynMvgAvg[base + j] : 0.0f;
                syn.weight = syn.weight + T.mu * (Z * mvg - syn.weight);
                break;
            }
            case LearningRuleType::PostSynB:  // never potentiates
            case LearningRuleType::None:
                break;
            }
        }
    }
}

void ForgetAllActivations()
{
    for (DendriticSynapse& syn : inMatrix.records) syn.lastActivation = NoActivation;
    if (ActivationTimes.enabled()) ActivationTimes.enable(inMatrix.records.size());
    activatedAtTimeZero.clear();
}
