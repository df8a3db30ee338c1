// Delivery of spikes through the fan-out, the trace bookkeeping of each
// delivered group or private trace, the input sums, and the learning rules.
#include "engine/synaptic_activation.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif
#include <bit>
#include <cstddef>
#include <span>
#include <vector>

#include "core/error_report.h"
#include "model/synapse_type.h"
#include "random/cpu_features.h"
#include "random/word_block.h"
#include "store/network_globals.h"

std::uint64_t SynapticDeliveries = 0;
std::uint64_t FailureDrawsTaken = 0;
SynapticSeams StageSeams;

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
        if (s < inMatrix.traceRefs.size() && inMatrix.traceRefs[s].isPrivate()) forget(PrivateTraces[s]);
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
// (Inlined in the delivery loop: a call there costs about a tenth of a
// delivery at a real failure rate.)
__attribute__((always_inline)) inline void activate(SynapseTrace& x, float& mvg, std::size_t list,
                                                    const SynapseStepParams& T, std::int32_t t, bool keepTimes)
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
void leaveGroup(std::uint32_t s, TraceRef& ref, OutEntry& entry, const SynapseGroup& group, bool keepTimes)
{
    PrivateTraces[s] = group.trace;
    // The sparse array reads 0 where never written: a zero needs no write.
    if (std::bit_cast<std::uint32_t>(group.mvgAvg) != 0) PrivateMvgAvg[s] = group.mvgAvg;
    const std::uint32_t g = ref.group();
    if (keepTimes) ActivationTimes.copyInto(SynGroups.size() + s, g);
    if (group.trace.flags & SynapseTrace::AtTimeZeroBit) privatesAtTimeZero.push_back(s);
    ref.code |= TraceRef::PrivateBit;
    entry.word |= OutEntry::PrivateFlag;
    CountPrivateSynapse(s);
}

// The transmission words of one slot's deliveries, in the order of the
// deliveries: word w stands for the deviate w / 4294967295, and a delivery
// fails when its word is at least its type's failure word, which is exactly
// when that deviate is at least transmitProb. With a known count the words
// are drawn in blocks by the vector generator (the same words in the same
// order as one draw per delivery, and no more); without one, each is drawn
// when asked for. Every word drawn is counted in FailureDrawsTaken; the one
// numbered StageSeams.forcedFailureDraw reads as the largest word, the deviate 1.0.
class TransmissionDraws {
public:
    TransmissionDraws(Noise& noise, std::uint64_t known) : noise_(noise), left_(known) {}
    std::uint32_t next()
    {
        if (left_ == 0) {
            std::uint32_t w;
            DrawWords(noise_, &w, 1);
            return FailureDrawsTaken++ == StageSeams.forcedFailureDraw ? LargestWord : w;
        }
        if (pos_ == filled_) {
            filled_ = left_ < Block ? static_cast<int>(left_) : Block;
            DrawWords(noise_, block_, static_cast<std::size_t>(filled_));
            pos_ = 0;
            const std::uint64_t forced = StageSeams.forcedFailureDraw - FailureDrawsTaken;
            if (forced < static_cast<std::uint64_t>(filled_)) block_[forced] = LargestWord;
            FailureDrawsTaken += static_cast<std::uint64_t>(filled_);
        }
        --left_;
        return block_[pos_++];
    }

private:
    static constexpr std::uint32_t LargestWord = 0xFFFFFFFFu;
    static constexpr int Block = 1024;
    Noise& noise_;
    std::uint64_t left_;
    int filled_ = 0, pos_ = 0;
    alignas(64) std::uint32_t block_[Block];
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
// early for what they will read at random: the weights (the outgoing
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

// What the rule does this step to every synapse that reads trace x with
// moving average mvg: keep, learn towards z at rate mu, decay at rate mu, or
// (MultiActPostSyn with its lists) one update per activation time, which
// needs the synapse's list. z is the trace value Z, times the moving
// average under MvgAvg (the product rounded to float, as the rule rounds
// it); worked out once, it serves a whole group.
enum class GroupRule : std::uint32_t { Keep, Learn, Decay, PerSynapse };
struct GroupStep {
    float z = 0.0f;
    float mu = 0.0f;
    GroupRule rule = GroupRule::Keep;
};

GroupStep ruleStep(const SynapseTrace& x, float mvg, const SynapseStepParams& T, std::int64_t t, bool keepTimes)
{
    GroupStep g;
    g.mu = T.mu;
    const std::int64_t dt = t - x.lastActivation;
    // Long after the last activation the weight decays, for every rule.
    if (dt - static_cast<std::int64_t>(T.R) >= T.fallCutOff) {
        g.rule = GroupRule::Decay;
        return g;
    }
    switch (T.rule) {
    case LearningRuleType::MultiActPostSyn: g.rule = keepTimes ? GroupRule::PerSynapse : GroupRule::Keep; break;
    case LearningRuleType::PostSyn:
        g.rule = GroupRule::Learn;
        g.z = traceValue(T, x, t, dt);
        break;
    case LearningRuleType::MvgAvg:
        g.rule = GroupRule::Learn;
        g.z = traceValue(T, x, t, dt) * mvg;
        break;
    case LearningRuleType::PostSynB:  // never potentiates
    case LearningRuleType::None: break;
    }
    return g;
}

// The weight w after a step of any rule but PerSynapse.
inline float applyStep(const GroupStep& step, float w)
{
    const float learned = w + step.mu * (step.z - w);
    const float decayed = w - step.mu * w;
    return step.rule == GroupRule::Learn ? learned : step.rule == GroupRule::Decay ? decayed : w;
}

// The weight change of one synapse with trace x, moving average mvg and
// activation-time list `list` at step t.
inline void learn(float& weight, const SynapseTrace& x, float mvg, std::size_t list, const SynapseStepParams& T,
                  std::int64_t t, bool keepTimes)
{
    const GroupStep step = ruleStep(x, mvg, T, t, keepTimes);
    if (step.rule != GroupRule::PerSynapse) {
        weight = applyStep(step, weight);
        return;
    }
    // One update per stored activation time; a time later than t (left from
    // before a reset) is skipped.
    for (std::uint32_t a : ActivationTimes.times(list)) {
        if (static_cast<std::int64_t>(a) > t) continue;
        const float Z = traceValue(T, x, t, t - static_cast<std::int64_t>(a));
        weight = weight + (Z - weight) * T.mu;
    }
}

std::vector<GroupStep> groupSteps;
// Which 8-synapse blocks of the current row the vector rows did.
std::vector<std::uint8_t> doneScratch;

#if defined(__x86_64__) || defined(__i386__)
#define SOLVANE_ROW_AVX2 1

// The kernel below reads the records and trace references as arrays of
// floats and words, the private traces and the group steps as arrays of
// 32-bit words at these offsets; zBarLevel is the low half of word 3 of a
// trace.
static_assert(std::endian::native == std::endian::little, "zBarLevel is the low half of its word");
static_assert(sizeof(DendriticSynapse) == 4 && offsetof(DendriticSynapse, weight) == 0, "a record is its weight");
static_assert(sizeof(TraceRef) == 4 && offsetof(TraceRef, code) == 0, "a trace reference is its code");
static_assert(sizeof(SynapseTrace) == 16 && offsetof(SynapseTrace, lastActivation) == 0 &&
                  offsetof(SynapseTrace, riseStart) == 4 && offsetof(SynapseTrace, riseEnd) == 8 &&
                  offsetof(SynapseTrace, zBarLevel) == 12,
              "a trace is the words lastActivation, riseStart, riseEnd, zBarLevel");
static_assert(sizeof(GroupStep) == 12 && offsetof(GroupStep, z) == 0 && offsetof(GroupStep, mu) == 4 &&
                  offsetof(GroupStep, rule) == 8,
              "a group step is the words z, mu, rule");

// Learning for blocks of 8 synapses of one row, in AVX2: the same operations
// as the scalar walk, lane by lane (integer arithmetic in 32 bits, which the
// caller guarantees cannot overflow; the float operations one by one, none
// fused). A synapse in its group takes its group's step; one with a private
// trace, only where P is given (the one type, of PostSyn rule, of the
// whole network), the four cases of the trace and the decay branch chosen
// with masks. A block holding a group of PerSynapse rule, or a private
// trace when P is null, is left to the scalar walk (done[] is 0 for it, 1
// for a block done). Returns the number of synapses covered, a multiple of 8.
__attribute__((target("avx2"))) std::uint32_t rowBlocksAvx2(DendriticSynapse* row, const TraceRef* rowRefs,
                                                            const SynapseTrace* rowTraces, std::uint32_t count,
                                                            const GroupStep* steps, const SynapseStepParams* P,
                                                            std::int32_t t, std::uint8_t* done)
{
    float* weights = reinterpret_cast<float*>(row);
    const int* codeWords = reinterpret_cast<const int*>(rowRefs);
    const int* stepWords = reinterpret_cast<const int*>(steps);
    const __m256i traceLanes = _mm256_setr_epi32(0, 4, 8, 12, 16, 20, 24, 28);
    const __m256i privateBit = _mm256_set1_epi32(static_cast<int>(TraceRef::PrivateBit));
    const __m256i groupMask = _mm256_set1_epi32(static_cast<int>(~TraceRef::PrivateBit));
    const __m256i three = _mm256_set1_epi32(3);
    const __m256i learnRule = _mm256_set1_epi32(static_cast<int>(GroupRule::Learn));
    const __m256i decayRule = _mm256_set1_epi32(static_cast<int>(GroupRule::Decay));
    const __m256i perSynapseRule = _mm256_set1_epi32(static_cast<int>(GroupRule::PerSynapse));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i minusOne = _mm256_set1_epi32(-1);
    const __m256i tv = _mm256_set1_epi32(t);
    const __m256i none = _mm256_set1_epi32(SynapseTrace::NoActivation);
    const __m256i maxCol = _mm256_set1_epi32(static_cast<int>(SynapseType::MaxRise));
    const __m256i cols = _mm256_set1_epi32(SynapseType::RiseCols);
    const __m256i fallEnd = _mm256_set1_epi32(SynapseType::FallLength);
    const __m256i low16 = _mm256_set1_epi32(0xFFFF);
    const __m256 one = _mm256_set1_ps(1.0f);

    std::uint64_t updated = 0;
    std::uint32_t j = 0;
    for (; j + 8 <= count; j += 8) {
        // Two lines (32 synapses) ahead in the weights and the references,
        // and the private traces beside them (four times as wide): a row of
        // a few hundred synapses is too short for the hardware prefetcher
        // to have caught up before it ends, and two lines ahead is about
        // one memory latency at the rate the blocks go.
        __builtin_prefetch(weights + j + 32, 1, 2);
        __builtin_prefetch(codeWords + j + 32, 0, 2);
        if (P) {
            __builtin_prefetch(rowTraces + j + 32, 0, 2);
            __builtin_prefetch(rowTraces + j + 36, 0, 2);
        }
        const __m256 w = _mm256_loadu_ps(weights + j);
        const __m256i codes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(codeWords + j));
        const __m256i isPrivate = _mm256_cmpeq_epi32(_mm256_and_si256(codes, privateBit), privateBit);
        const bool anyPrivate = _mm256_movemask_epi8(isPrivate) != 0;
        const bool allPrivate = _mm256_movemask_epi8(isPrivate) == -1;
        if (anyPrivate && !P) {
            done[j / 8] = 0;
            continue;
        }

        __m256 result = w;
        if (!allPrivate) {
            // The group lanes: their group's step (private lanes read
            // group 0's, which they do not use).
            const __m256i g = _mm256_andnot_si256(isPrivate, _mm256_and_si256(codes, groupMask));
            const __m256i at3 = _mm256_mullo_epi32(g, three);
            const __m256i rule = _mm256_i32gather_epi32(stepWords + 2, at3, 4);
            const __m256i perSynapse = _mm256_andnot_si256(isPrivate, _mm256_cmpeq_epi32(rule, perSynapseRule));
            if (_mm256_movemask_epi8(perSynapse) != 0) {
                done[j / 8] = 0;
                continue;
            }
            const __m256 z = _mm256_i32gather_ps(reinterpret_cast<const float*>(stepWords), at3, 4);
            const __m256 mu = _mm256_i32gather_ps(reinterpret_cast<const float*>(stepWords + 1), at3, 4);
            const __m256 learned = _mm256_add_ps(w, _mm256_mul_ps(mu, _mm256_sub_ps(z, w)));
            const __m256 decayed = _mm256_sub_ps(w, _mm256_mul_ps(mu, w));
            result = _mm256_blendv_ps(result, learned, _mm256_castsi256_ps(_mm256_cmpeq_epi32(rule, learnRule)));
            result = _mm256_blendv_ps(result, decayed, _mm256_castsi256_ps(_mm256_cmpeq_epi32(rule, decayRule)));
        }
        if (anyPrivate) {
            // The private lanes: the trace value of each from its own trace.
            const int* traceWords = reinterpret_cast<const int*>(rowTraces + j);
            const __m256i last = _mm256_i32gather_epi32(traceWords, traceLanes, 4);
            const __m256i riseStart = _mm256_i32gather_epi32(traceWords + 1, traceLanes, 4);
            const __m256i riseEnd = _mm256_i32gather_epi32(traceWords + 2, traceLanes, 4);
            const __m256i level = _mm256_and_si256(_mm256_i32gather_epi32(traceWords + 3, traceLanes, 4), low16);
            const __m256i R = _mm256_set1_epi32(static_cast<int>(P->R));
            const __m256i cutOff = _mm256_set1_epi32(P->fallCutOff);
            const __m256 mu = _mm256_set1_ps(P->mu);

            const __m256i dt = _mm256_sub_epi32(tv, last);
            const __m256i since = _mm256_sub_epi32(tv, riseStart);
            const __m256i fallen = _mm256_sub_epi32(dt, R);
            const __m256i activated = _mm256_xor_si256(_mm256_cmpeq_epi32(last, none), minusOne);
            const __m256i notPast = _mm256_xor_si256(_mm256_cmpgt_epi32(tv, riseEnd), minusOne);
            const __m256i started = _mm256_cmpgt_epi32(since, minusOne);
            const __m256i open = _mm256_and_si256(_mm256_and_si256(activated, notPast), started);
            const __m256i openRising = _mm256_xor_si256(_mm256_cmpgt_epi32(since, R), minusOne);  // since <= R
            const __m256i closedRising = _mm256_cmpgt_epi32(R, dt);                               // dt < R
            const __m256i rising = _mm256_blendv_epi8(closedRising, openRising, open);
            const __m256i col = _mm256_min_epi32(_mm256_max_epi32(_mm256_blendv_epi8(dt, since, open), zero), maxCol);
            const __m256i riseIndex = _mm256_add_epi32(_mm256_mullo_epi32(level, cols), col);
            const __m256i fallIndex = _mm256_min_epu32(fallen, fallEnd);
            // Group lanes gather from index 0 of both tables.
            const __m256 riseValue = _mm256_mask_i32gather_ps(_mm256_setzero_ps(), &P->rise[0][0], riseIndex,
                                                              _mm256_castsi256_ps(isPrivate), 4);
            const __m256 fallValue = _mm256_mask_i32gather_ps(_mm256_setzero_ps(), P->fallPadded, fallIndex,
                                                              _mm256_castsi256_ps(isPrivate), 4);
            const __m256 past = _mm256_blendv_ps(fallValue, one, _mm256_castsi256_ps(open));
            const __m256 Z = _mm256_blendv_ps(past, riseValue, _mm256_castsi256_ps(rising));

            const __m256 learned = _mm256_add_ps(w, _mm256_mul_ps(mu, _mm256_sub_ps(Z, w)));
            const __m256 decayed = _mm256_sub_ps(w, _mm256_mul_ps(mu, w));
            const __m256i decays = _mm256_xor_si256(_mm256_cmpgt_epi32(cutOff, fallen), minusOne);  // fallen >= cut-off
            const __m256 own = _mm256_blendv_ps(learned, decayed, _mm256_castsi256_ps(decays));
            result = _mm256_blendv_ps(result, own, _mm256_castsi256_ps(isPrivate));
        }
        _mm256_storeu_ps(weights + j, result);
        done[j / 8] = 1;
        ++updated;
    }
    StageSeams.vectorBlocks += updated;
    return j;
}
#endif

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
    TraceRef* const refs = inMatrix.traceRefs.data();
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
            OutEntry* const end = outMatrix.index.data() + outMatrix.slotStart[k + 1];
            const std::uint32_t firstGroup = outMatrix.groupStart[k];
            for (OutEntry* e = outMatrix.index.data() + outMatrix.slotStart[k]; e != end; ++e) {
                ahead.prefetchNext();
                const std::uint32_t s = e->synapse;
                const std::uint32_t word = e->word;
                const std::uint32_t post = word & (OutEntry::PostLimit - 1);
                const SynapseGroup& group = groups[(word & OutEntry::OtherGroupFlag) ? refs[s].group() : firstGroup];
                const SynapseStepParams& T = types[group.synTypeIndex];
                if (T.draws && draws.next() >= T.failureWord) {
                    if (!(word & OutEntry::PrivateFlag)) leaveGroup(s, refs[s], *e, group, keepTimes);
                    continue;
                }
                const float in = T.Ksyn * records[s].weight;
                if (group.isExcitatory())
                    exc[post] += in;
                else if (group.isInhDiv())
                    inhDiv[post] += in;
                else
                    inhSub[post] += in;
                if (word & OutEntry::PrivateFlag) {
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
    bool perGroup = StageSeams.learningPath == LearningPath::PerGroup;
    if (StageSeams.learningPath == LearningPath::Auto) {
        std::uint64_t rowSynapses = 0;
        for (std::uint32_t post : fired) rowSynapses += FanInCon[post];
        perGroup = rowSynapses >= groupCount;
    }
    if (perGroup) {
        groupSteps.resize(groupCount);
        for (std::uint32_t g = 0; g < groupCount; ++g)
            groupSteps[g] = ruleStep(groups[g].trace, groups[g].mvgAvg, types[groups[g].synTypeIndex], t, keepTimes);
    }
    const GroupStep* const steps = groupSteps.data();

#ifdef SOLVANE_ROW_AVX2
    // 32-bit lanes hold every difference of steps while t stays this low,
    // and every word index of the group steps while the groups are few
    // enough. Private traces go into the vector rows when every synapse of
    // the network has one type, of rule PostSyn.
    static const bool hasAvx2 = CpuRunsAvx2();
    const bool vectorRows = StageSeams.vectorRows && hasAvx2 && perGroup && t >= 0 && t < (std::int64_t{1} << 30) &&
                            groupCount < (std::uint32_t{1} << 28);
    const SynapseStepParams* const privateType =
        params.synapseTypes.size() == 1 && types[0].rule == LearningRuleType::PostSyn ? &types[0] : nullptr;
#endif

    for (std::size_t f = 0; f < fired.size(); ++f) {
        const std::uint32_t post = fired[f];
        const std::uint32_t count = FanInCon[post];
        const std::uint32_t base = inRowIndex(post);
        DendriticSynapse* const row = inMatrix.records.data() + base;
        const TraceRef* const rowRefs = inMatrix.traceRefs.data() + base;
        // The rows lie apart: ask early for the first two lines of the next
        // row's weights and references, the distance the walk keeps ahead.
        if (f + 1 < fired.size()) {
            const std::uint32_t next = inRowIndex(fired[f + 1]);
            const char* w = reinterpret_cast<const char*>(inMatrix.records.data() + next);
            const char* r = reinterpret_cast<const char*>(inMatrix.traceRefs.data() + next);
            for (int line = 0; line < 2; ++line) {
                __builtin_prefetch(w + 64 * line, 1, 2);
                __builtin_prefetch(r + 64 * line, 0, 2);
            }
        }
        std::uint32_t vectorEnd = 0;
#ifdef SOLVANE_ROW_AVX2
        if (vectorRows && count >= 8) {
            doneScratch.resize(count / 8);
            vectorEnd = rowBlocksAvx2(row, inMatrix.traceRefs.data() + base, PrivateTraces.data() + base, count, steps,
                                      privateType, static_cast<std::int32_t>(t), doneScratch.data());
        }
#endif
        for (std::uint32_t j = 0; j < count; ++j) {
            if (j < vectorEnd) {
                if (doneScratch[j / 8]) {
                    j += 7;
                    continue;
                }
            } else if (j + 32 < count) {
                // As in the vector rows: two lines ahead in the row and its
                // references, and in the private traces beside them.
                __builtin_prefetch(row + j + 32, 1, 2);
                __builtin_prefetch(rowRefs + j + 32, 0, 2);
                if (anyPrivate) __builtin_prefetch(PrivateTraces.data() + base + j + 16, 0, 2);
            }
            DendriticSynapse& record = row[j];
            const TraceRef ref = rowRefs[j];
            if (!ref.isPrivate()) {
                const std::uint32_t g = ref.code;
                if (perGroup) {
                    const GroupStep& step = steps[g];
                    if (step.rule != GroupRule::PerSynapse) {
                        record.weight = applyStep(step, record.weight);
                        continue;
                    }
                }
                const SynapseGroup& group = groups[g];
                learn(record.weight, group.trace, group.mvgAvg, g, types[group.synTypeIndex], t, keepTimes);
            } else {
                const std::uint32_t s = base + j;
                const SynapseStepParams& T = types[groups[ref.group()].synTypeIndex];
                learn(record.weight, PrivateTraces[s], PrivateMvgAvg[s], privateLists + s, T, t, keepTimes);
            }
        }
    }
}

void ForgetAllActivations()
{
    for (SynapseGroup& group : SynGroups) forget(group.trace);
    // The private traces: from their list while they are few, else by a
    // walk of the references.
    if (PrivateSynapseList.size() == NumPrivateSynapses) {
        for (std::uint32_t s : PrivateSynapseList) forget(PrivateTraces[s]);
    } else {
        const std::size_t count = inMatrix.traceRefs.size();
        for (std::size_t s = 0; s < count; ++s)
            if (inMatrix.traceRefs[s].isPrivate()) forget(PrivateTraces[s]);
    }
    if (ActivationTimes.enabled()) ActivationTimes.enable(SynGroups.size() + PrivateTraces.size());
    groupsAtTimeZero.clear();
    privatesAtTimeZero.clear();
}
