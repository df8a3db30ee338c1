// Delivery of spikes through the fan-out, the trace bookkeeping of each
// delivered group or private trace, the input sums, and the learning rules.
#include "engine/synaptic_activation.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif
#include <bit>
#include <cassert>
#include <cstddef>
#include <span>
#include <vector>

#include "core/cpu_features.h"
#include "core/error_report.h"
#include "model/synapse_type.h"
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
        if (s < PrivateTraces.size() && PrivateSynapses.test(s)) forget(PrivateTraces[s]);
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
// (which a neuron's deliveries of one delay update only after every draw of
// them, so the copy is the trace from before this delivery), its outgoing
// entry and its bit say so, and nothing else of it is read.
inline void leaveGroup(std::uint32_t s, std::uint32_t g, OutEntry& entry, const SynapseGroup& group, bool keepTimes)
{
    PrivateTraces[s] = group.trace;
    // The sparse array reads 0 where never written: a zero needs no write.
    if (std::bit_cast<std::uint32_t>(group.mvgAvg) != 0) PrivateMvgAvg[s] = group.mvgAvg;
    if (keepTimes) ActivationTimes.copyInto(SynGroups.size() + s, g);
    if (group.trace.flags & SynapseTrace::AtTimeZeroBit) privatesAtTimeZero.push_back(s);
    entry.postAndFlags |= OutEntry::PrivateFlag;
    PrivateSynapses.set(s);
    ++NumPrivateSynapses;
}

// The transmission words of the deliveries of one delay (the slots of that
// delay of every neuron in its history entry), in the order of the
// deliveries: word w stands for the deviate w / 4294967295, and a delivery
// fails when its word is at least its type's failure word, which is exactly
// when that deviate is at least transmitProb. With a known count the words
// are drawn in blocks by the vector generator (the same words in the same
// order as one draw per delivery, and no more); without one, each is drawn
// when asked for. Every word drawn is counted in FailureDrawsTaken; the one
// numbered StageSeams.forcedFailureDraw reads as the largest word, the deviate 1.0.
class TransmissionDraws {
public:
    TransmissionDraws(Noise& noise, std::uint64_t known) : noise_(noise), left_(known), inBlocks_(known != 0) {}
    TransmissionDraws(const TransmissionDraws&) = delete;
    TransmissionDraws& operator=(const TransmissionDraws&) = delete;
    // A known count is drawn to the last word: one per delivery.
    ~TransmissionDraws() { assert(left_ == 0); }
    std::uint32_t next()
    {
        if (left_ == 0) {
            // Never past a known count: that would draw words no delivery
            // of the single-draw order takes.
            assert(!inBlocks_);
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
    [[maybe_unused]] bool inBlocks_;  // read by the assertions alone
    int filled_ = 0, pos_ = 0;
    alignas(64) std::uint32_t block_[Block];
};

// The entries of the deliveries of one delay in order: the slot of that
// delay of each neuron of the history entry in turn.
class DelayCursor {
public:
    DelayCursor(const std::vector<std::uint32_t>& pres, std::uint32_t slot) : pres_(pres), slot_(slot) {}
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

// Walks the entries of one delay ahead of the deliveries and asks the memory
// early for what they will read at random: the weights (the outgoing
// synapses of one neuron lie in the rows of other neurons, all over the
// network) and, once many synapses have traces of their own, the private
// traces at the same index. 192 entries ahead keeps enough misses in flight
// to cover the memory latency at the rate deliveries go (measured best on
// the benchmark networks; much further ahead the lines are evicted again
// before use on the large network).
class DelayLookahead {
public:
    DelayLookahead(const std::vector<std::uint32_t>& pres, std::uint32_t slot, const DendriticSynapse* records,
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
    DelayCursor cursor_;
    const DendriticSynapse* records_;
    const SynapseTrace* privates_;
};

// The trace value Z of trace x at step t, e steps after an activation:
// inside an open rise window (t <= riseEnd, and the trace activated since
// the last reset) the rise from riseStart, capped at 1 past R steps;
// otherwise rise(level, e) for e < R, else fall(e - R).
inline float traceValue(const SynapseStepParams& type, const SynapseTrace& x, std::int64_t t, std::int64_t e)
{
    const std::int64_t R = type.R;
    if (x.lastActivation != NoActivation && t <= x.riseEnd) {
        const std::int64_t since = t - x.riseStart;
        if (since > R) return 1.0f;
        if (since >= 0) return type.rise[x.zBarLevel][since];
    }
    if (e < R) return type.rise[x.zBarLevel][e < 0 ? 0 : e];
    // e and R are differences of 32-bit steps: e - R fits 32 bits unsigned.
    return type.fallAt(static_cast<std::uint32_t>(e - R));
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

inline GroupStep ruleStep(const SynapseTrace& x, float mvg, const SynapseStepParams& T, std::int64_t t, bool keepTimes)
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
    // One update per stored activation time. None is later than t: the
    // reset, the only thing that turns the clock back, empties the lists.
    for (std::uint32_t a : ActivationTimes.times(list)) {
        assert(static_cast<std::int64_t>(a) <= t);
        const float Z = traceValue(T, x, t, t - static_cast<std::int64_t>(a));
        weight = weight + (Z - weight) * T.mu;
    }
}

// Whether the private traces are worth asking for ahead: once they are
// common enough to be worth a second stream of requests, or committed (a
// type fails often, so they soon are). Before, most of the sparse array is
// pages never written, and asking ahead there only costs a failed
// translation each time.
inline bool tracesWorthPrefetching()
{
    return PrivateTraces.committed() || NumPrivateSynapses * 16 > inMatrix.records.size();
}

// What the learning walk of one step reads.
struct LearningState {
    const SynapseStepParams* types;
    const SynapseGroup* groups;
    const GroupStep* steps;  // each group's step, when perGroup
    std::uint32_t groupCount;
    std::size_t privateLists;  // the list of synapse s is privateLists + s
    std::int64_t t;
    bool keepTimes;
    bool anyPrivate;
    bool nearTraces;  // tracesWorthPrefetching()
    bool perGroup;
    // The one type of the whole network, or null when there are more: with
    // one, a private synapse's type needs no read of its group.
    const SynapseStepParams* onlyType = nullptr;
    // The one type of the whole network when it is of rule PostSyn: the
    // vector rows then take the private traces too. Null otherwise.
    const SynapseStepParams* privateType = nullptr;
};

std::vector<GroupStep> groupSteps;
// Which 8-synapse blocks of the current row the vector rows did.
std::vector<std::uint8_t> doneScratch;

#if defined(__x86_64__) || defined(__i386__)
#define SOLVANE_ROW_AVX2 1

// The kernel below reads the records and the groups as arrays of floats
// and words, the private traces and the group steps as arrays of
// 32-bit words at these offsets; zBarLevel is the low half of word 3 of a
// trace.
static_assert(std::endian::native == std::endian::little, "zBarLevel is the low half of its word");
static_assert(sizeof(DendriticSynapse) == 4 && offsetof(DendriticSynapse, weight) == 0, "a record is its weight");
static_assert(sizeof(SynapseTrace) == 16 && offsetof(SynapseTrace, lastActivation) == 0 &&
                  offsetof(SynapseTrace, riseStart) == 4 && offsetof(SynapseTrace, riseEnd) == 8 &&
                  offsetof(SynapseTrace, zBarLevel) == 12,
              "a trace is the words lastActivation, riseStart, riseEnd, zBarLevel");
static_assert(sizeof(GroupStep) == 12 && offsetof(GroupStep, z) == 0 && offsetof(GroupStep, mu) == 4 &&
                  offsetof(GroupStep, rule) == 8,
              "a group step is the words z, mu, rule");

#define SOLVANE_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

// The weights of 8 group lanes after their groups' steps, in `result`
// (lanes set in isPrivate keep theirs; they read group 0's step, which they
// do not use). False, and `result` untouched, when a group lane's step is
// PerSynapse: that block is the scalar walk's.
SOLVANE_AVX2_INLINE bool groupLanesAvx2(__m256 w, __m256i groupsOf, __m256i isPrivate, const int* stepWords,
                                        __m256& result)
{
    const __m256i g = _mm256_andnot_si256(isPrivate, groupsOf);
    const __m256i at3 = _mm256_mullo_epi32(g, _mm256_set1_epi32(3));
    const __m256i rule = _mm256_i32gather_epi32(stepWords + 2, at3, 4);
    const __m256i perSynapse = _mm256_andnot_si256(
        isPrivate, _mm256_cmpeq_epi32(rule, _mm256_set1_epi32(static_cast<int>(GroupRule::PerSynapse))));
    if (_mm256_movemask_epi8(perSynapse) != 0) return false;
    const __m256 z = _mm256_i32gather_ps(reinterpret_cast<const float*>(stepWords), at3, 4);
    const __m256 mu = _mm256_i32gather_ps(reinterpret_cast<const float*>(stepWords + 1), at3, 4);
    const __m256 learned = _mm256_add_ps(w, _mm256_mul_ps(mu, _mm256_sub_ps(z, w)));
    const __m256 decayed = _mm256_sub_ps(w, _mm256_mul_ps(mu, w));
    const __m256i learns = _mm256_cmpeq_epi32(rule, _mm256_set1_epi32(static_cast<int>(GroupRule::Learn)));
    const __m256i decays = _mm256_cmpeq_epi32(rule, _mm256_set1_epi32(static_cast<int>(GroupRule::Decay)));
    result = _mm256_blendv_ps(result, learned, _mm256_castsi256_ps(learns));
    result = _mm256_blendv_ps(result, decayed, _mm256_castsi256_ps(decays));
    return true;
}

// The four words of 8 traces, one vector each, lane k for trace k.
struct TraceLanes {
    __m256i last, riseStart, riseEnd, level;
};

// Traces k and k + 4 of the 8 at `traces`, in the low and high half.
SOLVANE_AVX2_INLINE __m256i traceRowPair(const __m128i* traces, int k)
{
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(traces + k)), _mm_loadu_si128(traces + k + 4),
                                   1);
}

// The 8 traces at `x`, read as 8 rows of 4 words: loaded as pairs of rows
// (k, k + 4) and transposed, so that word w of trace k lands in lane k of
// field w.
SOLVANE_AVX2_INLINE TraceLanes loadTracesAvx2(const SynapseTrace* x)
{
    const __m128i* traces = reinterpret_cast<const __m128i*>(x);
    const __m256i r0 = traceRowPair(traces, 0), r1 = traceRowPair(traces, 1);
    const __m256i r2 = traceRowPair(traces, 2), r3 = traceRowPair(traces, 3);
    const __m256i low01 = _mm256_unpacklo_epi32(r0, r1), low23 = _mm256_unpacklo_epi32(r2, r3);
    const __m256i high01 = _mm256_unpackhi_epi32(r0, r1), high23 = _mm256_unpackhi_epi32(r2, r3);
    return {_mm256_unpacklo_epi64(low01, low23), _mm256_unpackhi_epi64(low01, low23),
            _mm256_unpacklo_epi64(high01, high23),
            _mm256_and_si256(_mm256_unpackhi_epi64(high01, high23), _mm256_set1_epi32(0xFFFF))};
}

// The weights of 8 private lanes of type P (rule PostSyn) after the step at
// t: the trace value of each from its own trace, by the four cases of
// traceValue chosen with masks, then learn towards it or decay (ruleStep).
// Lanes not set in isPrivate read index 0 of both tables; their result is
// not used.
SOLVANE_AVX2_INLINE __m256 privateLanesAvx2(__m256 w, const TraceLanes& x, __m256i isPrivate,
                                            const SynapseStepParams* P, std::int32_t t)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i minusOne = _mm256_set1_epi32(-1);
    const __m256i tv = _mm256_set1_epi32(t);
    const __m256i R = _mm256_set1_epi32(static_cast<int>(P->R));
    const __m256i cutOff = _mm256_set1_epi32(P->fallCutOff);
    const __m256 mu = _mm256_set1_ps(P->mu);

    const __m256i dt = _mm256_sub_epi32(tv, x.last);
    const __m256i since = _mm256_sub_epi32(tv, x.riseStart);
    const __m256i fallen = _mm256_sub_epi32(dt, R);
    const __m256i activated =
        _mm256_xor_si256(_mm256_cmpeq_epi32(x.last, _mm256_set1_epi32(SynapseTrace::NoActivation)), minusOne);
    const __m256i notPast = _mm256_xor_si256(_mm256_cmpgt_epi32(tv, x.riseEnd), minusOne);
    const __m256i started = _mm256_cmpgt_epi32(since, minusOne);
    const __m256i open = _mm256_and_si256(_mm256_and_si256(activated, notPast), started);
    const __m256i openRising = _mm256_xor_si256(_mm256_cmpgt_epi32(since, R), minusOne);  // since <= R
    const __m256i closedRising = _mm256_cmpgt_epi32(R, dt);                               // dt < R
    const __m256i rising = _mm256_blendv_epi8(closedRising, openRising, open);
    const __m256i col = _mm256_min_epi32(_mm256_max_epi32(_mm256_blendv_epi8(dt, since, open), zero),
                                         _mm256_set1_epi32(static_cast<int>(SynapseType::MaxRise)));
    const __m256i riseIndex =
        _mm256_add_epi32(_mm256_mullo_epi32(x.level, _mm256_set1_epi32(SynapseType::RiseCols)), col);
    const __m256i fallIndex = _mm256_min_epu32(fallen, _mm256_set1_epi32(SynapseType::FallLength));
    const __m256 riseValue =
        _mm256_mask_i32gather_ps(_mm256_setzero_ps(), &P->rise[0][0], riseIndex, _mm256_castsi256_ps(isPrivate), 4);
    const __m256 fallValue =
        _mm256_mask_i32gather_ps(_mm256_setzero_ps(), P->fallPadded, fallIndex, _mm256_castsi256_ps(isPrivate), 4);
    const __m256 past = _mm256_blendv_ps(fallValue, _mm256_set1_ps(1.0f), _mm256_castsi256_ps(open));
    const __m256 Z = _mm256_blendv_ps(past, riseValue, _mm256_castsi256_ps(rising));

    const __m256 learned = _mm256_add_ps(w, _mm256_mul_ps(mu, _mm256_sub_ps(Z, w)));
    const __m256 decayed = _mm256_sub_ps(w, _mm256_mul_ps(mu, w));
    const __m256i decays = _mm256_xor_si256(_mm256_cmpgt_epi32(cutOff, fallen), minusOne);  // fallen >= cut-off
    return _mm256_blendv_ps(learned, decayed, _mm256_castsi256_ps(decays));
}

// Learning for blocks of 8 synapses of the row of `count` synapses that
// starts at synapse `base`, in AVX2: the same operations as the scalar walk,
// lane by lane (integer arithmetic in 32 bits, which the caller guarantees
// cannot overflow; the float operations one by one, none fused). A synapse
// in its group takes its group's step; one with a private trace, only where
// L.privateType is given. A block holding a group of PerSynapse rule, or a
// private trace when L.privateType is null, is left to the scalar walk
// (doneScratch[] is 0 for it, 1 for a block done). Returns the number of
// synapses covered, a multiple of 8.
__attribute__((target("avx2"))) std::uint32_t rowBlocksAvx2(const LearningState L, std::uint32_t base,
                                                            std::uint32_t count)
{
    float* weights = reinterpret_cast<float*>(inMatrix.records.data() + base);
    const int* groupWords = reinterpret_cast<const int*>(inMatrix.groupOf.data() + base);
    const SynapseTrace* const rowTraces = PrivateTraces.data() + base;
    const int* stepWords = reinterpret_cast<const int*>(L.steps);
    const SynapseStepParams* const P = L.privateType;
    const std::int32_t t = static_cast<std::int32_t>(L.t);
    std::uint8_t* const done = doneScratch.data();
    const __m256i laneBits = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);

    std::uint64_t updated = 0;
    std::uint32_t j = 0;
    for (; j + 8 <= count; j += 8) {
        // Two lines (32 synapses) ahead in the weights and the groups, and
        // the private traces beside them (four times as wide): a row of a
        // few hundred synapses is too short for the hardware prefetcher to
        // have caught up before it ends, and two lines ahead is about one
        // memory latency at the rate the blocks go.
        __builtin_prefetch(weights + j + 32, 1, 2);
        __builtin_prefetch(groupWords + j + 32, 0, 2);
        if (P && L.nearTraces) {
            __builtin_prefetch(rowTraces + j + 32, 0, 2);
            __builtin_prefetch(rowTraces + j + 36, 0, 2);
        }
        const __m256 w = _mm256_loadu_ps(weights + j);
        const __m256i groupsOf = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(groupWords + j));
        // Lane k is private when bit k of the block's private bits is set.
        const std::uint32_t bits = L.anyPrivate ? PrivateSynapses.eightFrom(base + j) : 0;
        const __m256i isPrivate =
            _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(static_cast<int>(bits)), laneBits), laneBits);
        const bool somePrivate = bits != 0;
        const bool allPrivate = bits == 0xFFu;
        done[j / 8] = 0;
        if (somePrivate && !P) continue;

        __m256 result = w;
        if (!allPrivate && !groupLanesAvx2(w, groupsOf, isPrivate, stepWords, result)) continue;
        if (somePrivate) {
            const __m256 own = privateLanesAvx2(w, loadTracesAvx2(rowTraces + j), isPrivate, P, t);
            result = _mm256_blendv_ps(result, own, _mm256_castsi256_ps(isPrivate));
        }
        _mm256_storeu_ps(weights + j, result);
        done[j / 8] = 1;
        ++updated;
    }
    StageSeams.vectorBlocks += updated;
    return j;
}
#undef SOLVANE_AVX2_INLINE
#endif

// What the deliveries of one step read and write.
struct DeliveryState {
    float* exc;     // sumwz
    float* inhDiv;  // sumwz_inhdiv
    float* inhSub;  // sumwz_inhsub
    const DendriticSynapse* records;
    const std::uint32_t* groupOf;
    SynapseGroup* groups;
    const SynapseStepParams* types;
    std::size_t privateLists;  // the list of synapse s is privateLists + s
    std::int32_t t;
    bool keepTimes;
};

// The deliveries of slot k (one neuron's synapses of one delay), in wiring
// order: each takes its draw; a failing one leaves its group (or, private,
// keeps its trace), a successful one adds Ksyn x weight to its neuron's sum
// and, private, takes the delivery into its own trace.
__attribute__((always_inline)) inline void deliverSlot(const DeliveryState& d, std::size_t k, TransmissionDraws& draws,
                                                       DelayLookahead& ahead)
{
    OutEntry* const end = outMatrix.index.data() + outMatrix.slotStart[k + 1];
    const std::uint32_t firstGroup = outMatrix.groupStart[k];
    for (OutEntry* e = outMatrix.index.data() + outMatrix.slotStart[k]; e != end; ++e) {
        ahead.prefetchNext();
        const std::uint32_t s = e->synapse;
        const std::uint32_t flags = e->postAndFlags;
        const std::uint32_t post = e->post();
        const std::uint32_t g = (flags & OutEntry::OtherGroupFlag) ? d.groupOf[s] : firstGroup;
        // What the step rests on: the entry and the bit tell the same of
        // the synapse, and its group is one of its slot's.
        assert(s < PrivateTraces.size() && g < SynGroups.size());
        assert(((flags & OutEntry::PrivateFlag) != 0) == PrivateSynapses.test(s));
        assert(g >= outMatrix.groupStart[k] && g < outMatrix.groupStart[k + 1] && g == d.groupOf[s]);
        const SynapseGroup& group = d.groups[g];
        const SynapseStepParams& T = d.types[group.synTypeIndex];
        if (T.draws && draws.next() >= T.failureWord) {
            if (!(flags & OutEntry::PrivateFlag)) leaveGroup(s, g, *e, group, d.keepTimes);
            continue;
        }
        const float in = T.Ksyn * d.records[s].weight;
        if (group.isExcitatory())
            d.exc[post] += in;
        else if (group.isInhDiv())
            d.inhDiv[post] += in;
        else
            d.inhSub[post] += in;
        if (flags & OutEntry::PrivateFlag) {
            SynapseTrace& x = PrivateTraces[s];
            activate(x, PrivateMvgAvg[s], d.privateLists + s, T, d.t, d.keepTimes);
            if (d.t == 0) markAtTimeZero(privatesAtTimeZero, s, x);
        }
    }
}

// The groups of slot k, once each, after every draw of the slot: one
// delivery each, however many of their synapses were delivered.
inline void activateGroupsOfSlot(const DeliveryState& d, std::size_t k)
{
    for (std::uint32_t g = outMatrix.groupStart[k]; g < outMatrix.groupStart[k + 1]; ++g) {
        SynapseGroup& group = d.groups[g];
        activate(group.trace, group.mvgAvg, g, d.types[group.synTypeIndex], d.t, d.keepTimes);
        if (d.t == 0) markAtTimeZero(groupsAtTimeZero, g, group.trace);
    }
}

// The deliveries of delay b + 1: the slots b of the neurons that fired b
// steps before this one, in the order of the history entry.
__attribute__((always_inline)) inline void deliverDelay(const DeliveryState& d, const std::vector<std::uint32_t>& pres,
                                                        std::uint32_t b, bool allTypesDraw)
{
    std::uint64_t count = 0;
    for (std::uint32_t pre : pres) count += outSlot(pre, b).size();
    SynapticDeliveries += count;

    const SynapseTrace* const privates = tracesWorthPrefetching() ? PrivateTraces.data() : nullptr;
    // When every type draws, each delivery takes exactly one deviate, so the
    // deviates of this delay are drawn in order in blocks ahead of use.
    TransmissionDraws draws(DendriticSynapse::SynNoise, allTypesDraw ? count : 0);
    DelayLookahead ahead(pres, b, d.records, privates);
    for (std::uint32_t pre : pres) {
        const std::size_t k = static_cast<std::size_t>(pre) * outMatrix.slots + b;
        deliverSlot(d, k, draws, ahead);
        activateGroupsOfSlot(d, k);
    }
}

// Adds the external input of the driven neurons of every population whose
// per-type ExtExc is positive.
void addExternalInput(const StepParams& params, const xInput& input, float* exc)
{
    const std::size_t flags = input.isDriven.size();
    for (const PopulationStepParams& pop : params.populations) {
        if (pop.empty || !(pop.extExc > 0.0f)) continue;
        for (std::uint32_t i = pop.first; i <= pop.last && i < flags; ++i)
            if (input.isDriven[i]) exc[i] += pop.extExc;
    }
}

// Whether SynapticModification works the rule's values out once per group
// for the step: when the fired rows read at least as many synapses as there
// are groups, unless a test forces one way.
bool learnsPerGroup(const std::vector<std::uint32_t>& fired, std::uint32_t groupCount)
{
    if (StageSeams.learningPath != LearningPath::Auto) return StageSeams.learningPath == LearningPath::PerGroup;
    std::uint64_t rowSynapses = 0;
    for (std::uint32_t post : fired) rowSynapses += FanInCon[post];
    return rowSynapses >= groupCount;
}

// The rows lie apart: asks early for the first two lines of row `base`'s
// weights and groups, the distance the walk keeps ahead, and for the
// private traces beside them (four times as wide).
inline void prefetchRowStart(std::uint32_t base, bool nearTraces)
{
    const char* w = reinterpret_cast<const char*>(inMatrix.records.data() + base);
    const char* r = reinterpret_cast<const char*>(inMatrix.groupOf.data() + base);
    for (int line = 0; line < 2; ++line) {
        __builtin_prefetch(w + 64 * line, 1, 2);
        __builtin_prefetch(r + 64 * line, 0, 2);
    }
    if (nearTraces) {
        const char* x = reinterpret_cast<const char*>(PrivateTraces.data() + base);
        for (int line = 0; line < 8; ++line) __builtin_prefetch(x + 64 * line, 0, 2);
    }
}

// The weight change of the synapses j < count of the row starting at
// synapse `base` that the vector rows did not do (blocks below vectorEnd
// marked in doneScratch).
inline void learnRowScalar(const LearningState L, std::uint32_t base, std::uint32_t count, std::uint32_t vectorEnd)
{
    DendriticSynapse* const row = inMatrix.records.data() + base;
    const std::uint32_t* const rowGroups = inMatrix.groupOf.data() + base;
    for (std::uint32_t j = 0; j < count; ++j) {
        if (j < vectorEnd) {
            if (doneScratch[j / 8]) {
                j += 7;
                continue;
            }
        } else if (j + 32 < count) {
            // Two lines (32 synapses) ahead in the row and its groups, as the
            // vector rows ask; the private traces beside them only 16
            // synapses (four lines) ahead, where the vector rows ask 32.
            __builtin_prefetch(row + j + 32, 1, 2);
            __builtin_prefetch(rowGroups + j + 32, 0, 2);
            if (L.nearTraces) __builtin_prefetch(PrivateTraces.data() + base + j + 16, 0, 2);
        }
        DendriticSynapse& record = row[j];
        const std::uint32_t g = rowGroups[j];
        assert(g < L.groupCount && base + j < PrivateTraces.size());
        if (!L.anyPrivate || !PrivateSynapses.test(base + j)) {
            if (L.perGroup) {
                const GroupStep& step = L.steps[g];
                if (step.rule != GroupRule::PerSynapse) {
                    record.weight = applyStep(step, record.weight);
                    continue;
                }
            }
            const SynapseGroup& group = L.groups[g];
            learn(record.weight, group.trace, group.mvgAvg, g, L.types[group.synTypeIndex], L.t, L.keepTimes);
        } else {
            const std::uint32_t s = base + j;
            // The groups lie apart in memory: a read of one for each private
            // synapse would cost a cache miss where the network has one type.
            const SynapseStepParams& T = L.onlyType ? *L.onlyType : L.types[L.groups[g].synTypeIndex];
            // Only MvgAvg reads the moving average. Read under every rule, the
            // array's pages would be taken (a read of a page never written
            // takes memory too) for no use.
            const float mvg = T.rule == LearningRuleType::MvgAvg ? PrivateMvgAvg[s] : 0.0f;
            learn(record.weight, PrivateTraces[s], mvg, L.privateLists + s, T, L.t, L.keepTimes);
        }
    }
}

}  // namespace

void CalcSynapticActivation(const StepParams& params, const FiringHistory& history, const xInput& input)
{
    const std::int32_t t = timeStep;
    if (t == 0) forgetTimeZeroActivations();

    sumwz.assign(ni, 0.0f);
    sumwz_inhdiv.assign(ni, 0.0f);
    sumwz_inhsub.assign(ni, 0.0f);

    const DeliveryState d{sumwz.data(),
                          sumwz_inhdiv.data(),
                          sumwz_inhsub.data(),
                          inMatrix.records.data(),
                          inMatrix.groupOf.data(),
                          SynGroups.data(),
                          params.synapseTypes.data(),
                          SynGroups.size(),
                          t,
                          ActivationTimes.enabled()};

    // Delays from the shortest up; in each, the neurons of that history
    // entry in list order; for each, its slot of that delay in wiring order.
    std::uint32_t slotEnd = maxAxonalDelay;
    if (slotEnd > outMatrix.slots) slotEnd = outMatrix.slots;
    if (slotEnd > history.size()) slotEnd = static_cast<std::uint32_t>(history.size());
    // (With minAxonalDelay 0 the first slot wraps past every slot: none.)
    for (std::uint32_t b = minAxonalDelay - 1; b < slotEnd; ++b) deliverDelay(d, history[b], b, params.allTypesDraw);

    addExternalInput(params, input, d.exc);
}

void SynapticModification(const StepParams& params)
{
    const std::vector<std::uint32_t>& fired = Fired[0];
    if (fired.empty()) return;

    LearningState L;
    L.types = params.synapseTypes.data();
    L.groups = SynGroups.data();
    L.groupCount = static_cast<std::uint32_t>(SynGroups.size());
    L.privateLists = SynGroups.size();
    L.t = timeStep;
    L.keepTimes = ActivationTimes.enabled();
    L.anyPrivate = NumPrivateSynapses != 0;
    L.nearTraces = tracesWorthPrefetching();
    L.perGroup = learnsPerGroup(fired, L.groupCount);
    if (params.synapseTypes.size() == 1) L.onlyType = &L.types[0];
    if (L.perGroup) {
        groupSteps.resize(L.groupCount);
        for (std::uint32_t g = 0; g < L.groupCount; ++g)
            groupSteps[g] =
                ruleStep(L.groups[g].trace, L.groups[g].mvgAvg, L.types[L.groups[g].synTypeIndex], L.t, L.keepTimes);
    }
    L.steps = groupSteps.data();

#ifdef SOLVANE_ROW_AVX2
    // 32-bit lanes hold every difference of steps while t stays this low,
    // and every word index of the group steps while the groups are few
    // enough. Private traces go into the vector rows when every synapse of
    // the network has one type, of rule PostSyn.
    static const bool hasAvx2 = CpuRunsAvx2();
    const bool vectorRows = StageSeams.vectorRows && hasAvx2 && L.perGroup && L.t >= 0 &&
                            L.t < (std::int64_t{1} << 30) && L.groupCount < (std::uint32_t{1} << 28);
    if (L.onlyType && L.onlyType->rule == LearningRuleType::PostSyn) L.privateType = L.onlyType;
#endif

    for (std::size_t f = 0; f < fired.size(); ++f) {
        const std::uint32_t post = fired[f];
        const std::uint32_t count = FanInCon[post];
        const std::uint32_t base = inRowIndex(post);
        if (f + 1 < fired.size()) prefetchRowStart(inRowIndex(fired[f + 1]), L.nearTraces);
        std::uint32_t vectorEnd = 0;
#ifdef SOLVANE_ROW_AVX2
        if (vectorRows && count >= 8) {
            doneScratch.resize(count / 8);
            vectorEnd = rowBlocksAvx2(L, base, count);
        }
#endif
        learnRowScalar(L, base, count, vectorEnd);
    }
}

void ForgetAllActivations()
{
    for (SynapseGroup& group : SynGroups) forget(group.trace);
    if (NumPrivateSynapses != 0) PrivateSynapses.forEach([](std::size_t s) { forget(PrivateTraces[s]); });
    if (ActivationTimes.enabled()) ActivationTimes.enable(SynGroups.size() + PrivateTraces.size());
    groupsAtTimeZero.clear();
    privatesAtTimeZero.clear();
}
