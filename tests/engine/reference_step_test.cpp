// A deliberately naive competitive step and free-running step, written
// straight from the description of the model with plain containers (one
// record per synapse with every field of its trace, deques for the firing
// history, the dendritic queues, the activation times and the interneuron
// delay lines, a full walk of the network to forget activations at time 0),
// run beside the engine's steps on random small networks for a few hundred
// steps with resets, learning, ties, transmission failures (drawn, and forced
// at transmitProb 1, also past a slot's first block of draws), multapses,
// rules and rise lengths changed between runs. Rounds that ask for the vector
// form of the learning rows check that it ran.
// Every firing list, threshold, input sum and somatic excitation and every
// synapse (weight, trace, moving average, activation times) must agree bit
// for bit after every step; in the free-running step also the dendritic
// excitation, the shunting denominators, the K conductances, the Izhikevich
// values and the state of every interneuron. The engine keeps one trace per
// group of synapses and private traces for those that failed; the reference
// keeps every synapse's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/integration.h"
#include "engine/step_params.h"
#include "engine/synaptic_activation.h"
#include "engine/time_step.h"
#include "model/population.h"
#include "model/synapse_type.h"
#include "network/network_state.h"
#include "store/network_globals.h"
#include "store/program_state.h"
#include "store/system_var.h"
#include "network_fixture.h"

namespace {

// ---- the naive reference --------------------------------------------------

namespace ref {

// One synapse with its trace state kept beside its weight. -501 in lastActivation or
// prevActivation means not activated. The type is borrowed from the registry, and outMatrix holds
// the addresses of these records, so a row must not grow once that index is built.
struct Syn {
    bool isExcitatory = true, isInhDiv = false;
    std::uint32_t pre = 0, post = 0;
    float weight = 0;
    // zBarLevel picks the row of the rise table, 0 to 1000. riseEnd is the last step of an open
    // rise window and riseStart the activation that opened it; riseEnd 0 means no open window,
    // because modification runs with t of at least 1.
    int zBarLevel = 0, riseEnd = 0, riseStart = 0, lastActivation = -501, prevActivation = -501;
    float mvgAvg = 0;
    // Steps of past activations in ascending order, oldest in front. Several reset steps all run
    // at time 0, so the value 0 can occur more than once, and each occurrence then counts as its
    // own weight update.
    std::deque<std::uint32_t> activationTimes;
    const SynapseType* type = nullptr;
};

// One interneuron: a delay line, a filter over the delayed inputs and one weight per neuron, found
// at neuron - first. filter and delayed must have the same length, since step walks both with one
// index.
struct Inter {
    std::vector<float> filter, delayed;
    std::deque<double> buffer;
    std::vector<float> weights;
    // A negative lastExcitation means no excitation yet, and step then takes the new value
    // unmixed. excDecay is the share of the new value, not of the old one.
    float excDecay = 1, lastExcitation = -1, weightedActAvgAdj = 1;
    std::uint32_t delay = 1, first = 0;
    bool useWeightedActAvg = false;
    double avgError = 0, activity = 0, rate = 0, avgRate = 0, mult = 1;

    // Sends one input through the delay line, the filter and the decay. With excDecay 0.7, a
    // filtered value of 1 after a last excitation of 2 gives 1 * 0.7 + 2 * 0.3 = 1.3. mult scales
    // the returned value alone; lastExcitation stays unscaled because meanExcitation applies mult
    // itself.
    float step(float input)
    {
        buffer.push_front(input);
        // The back of the buffer is the input from delay - 1 calls ago. With delay 2 the buffer
        // holds two inputs and the one taken is that of the call before; with delay 1 it is the
        // input just pushed.
        if (buffer.size() > delay) buffer.pop_back();
        delayed.pop_back();
        delayed.insert(delayed.begin(), static_cast<float>(buffer.back()));
        double sum = 0;
        // The product is formed in float and summed in double, then rounded once to float. Another
        // mix of widths could change the last bit and so fail the comparison.
        for (std::size_t i = 0; i < filter.size(); ++i) sum += filter[i] * delayed[i];
        float e = static_cast<float>(sum);
        if (lastExcitation >= 0) e = e * excDecay + lastExcitation * (1 - excDecay);
        lastExcitation = e;
        return static_cast<float>(e * mult);
    }
    // Feeds the weights of the fired neurons within lo..hi, summed in double in firing order. It
    // must see the list before a step pushes its new one, so that the input is the firing of the
    // step before.
    void fromFiring(const std::vector<std::uint32_t>& fired, std::uint32_t lo, std::uint32_t hi)
    {
        double sum = 0;
        for (std::uint32_t i : fired)
            if (i >= lo && i <= hi) sum += weights[i - first];
        step(static_cast<float>(sum));
    }
    void fromInput(const xInput& input, std::uint32_t lo, std::uint32_t hi)
    {
        double sum = 0;
        for (std::uint32_t i = lo; i <= hi; ++i)
            if (input.isDriven[i]) sum += weights[i - first];
        step(static_cast<float>(sum));
    }
    // Moves the weights of the target neurons along a running average of the activity error. With
    // 3 of 10 neurons fired, activity 0.2 and weightedActAvgAdj 1 the error is 0.1; with avgRate
    // 0.6 and avgError 0 before, avgError becomes 0.4 * 0.1 = 0.04, and each target moves by rate
    // * 0.04. A rate of 1e-8 or less leaves avgError untouched too.
    void learn(const std::vector<std::uint32_t>& fired, const std::vector<std::uint32_t>& targets, std::uint32_t lo,
               std::uint32_t hi)
    {
        if (!(rate > static_cast<double>(1e-8f))) return;
        double count = 0, D = 0;
        for (std::uint32_t i : fired)
            if (i >= lo && i <= hi) count += useWeightedActAvg ? weights[i - first] : 1.0;
        // The denominator matches the count above: summed weights when spikes are counted by
        // weight, else the number of neurons. Both are taken before the loop below changes any
        // weight.
        if (useWeightedActAvg)
            for (std::uint32_t j = lo; j <= hi; ++j) D += weights[j - first];
        else
            D = hi - lo + 1;
        const double error = weightedActAvgAdj * (count / D) - activity;
        avgError = avgRate * avgError + (1 - avgRate) * error;
        for (std::uint32_t t : targets) {
            if (t < lo || t > hi) continue;
            weights[t - first] = static_cast<float>(weights[t - first] + rate * avgError);
            // Weights are held at 0 or above, so a long run of too little activity cannot turn an
            // input's sign.
            if (weights[t - first] < 0) weights[t - first] = 0;
        }
    }
};

// The mult-weighted mean excitation of one kind of interneuron.
inline float meanExcitation(const std::vector<Inter>& list)
{
    // Excitations 1 with mult 1 and 4 with mult 2 give (1 + 8) / 3 = 3. The sums run in float in
    // list order. The list must hold an interneuron with nonzero mult, otherwise this is 0 / 0.
    float S = 0, T = 0;
    for (const Inter& in : list) S += static_cast<float>(in.mult), T += static_cast<float>(in.mult) * in.lastExcitation;
    return T / S;
}

// One population as plain values, copied out of its neuron type when the network is built, so
// later changes to the type do not reach it. The length of filter is also the length of the
// dendritic queues of its neurons.
struct Pop {
    std::uint32_t first = 0, last = 0;
    std::vector<float> filter;
    float extExc = 0, yDecay = 0, dumpConst = 0;
    int dumpDendrite = 0;
    // Read by the free-running step only.
    float DG = 0, varK = 0, K0 = 0, KFB = 0, KFF = 0, CA = 0;
    // forceExt makes driven neurons fire whatever their excitation. A single divisive population
    // makes present add the divisive queue to the denominators of the whole network.
    bool forceExt = false, divisive = false, izh = false;
    float A = 0, B = 0, C = 0, D = 0, E = 0, F = 0, IMult = 0, VMax = 0;
    std::vector<Inter> fb, ff;
};

// A candidate for the competition. Setting x to 0 takes it out of the final firing loop, which
// asks for x above 0.
struct Item {
    int neuron;
    double x;
};

struct Net {
    std::uint32_t ni = 0, minD = 1, maxD = 1;
    std::vector<std::vector<Syn>> inMatrix;                 // by postsynaptic neuron
    std::vector<std::vector<std::vector<Syn*>>> outMatrix;  // [pre][delay - 1]
    std::deque<std::vector<std::uint32_t>> Fired;
    std::vector<float> sumwz, inhdiv, inhsub, dendExc, somaExc;
    std::vector<std::deque<float>> q, qdiv, qsub;
    std::vector<char> zi;
    std::vector<Pop> pops;
    // The free-running step.
    std::vector<float> inhibition, varK, izhV, izhU;
    float K0Dend = 0, KFBDend = 0, KFFDend = 0, denomMult = 1, theta = 0;
    bool useDendInh = false, useSomaInh = false;
    int curve = 0;  // 0 none, 1 E, 2 Log, 3 Rational
    float threshA = 0, threshB = 0, threshC = 0, deltaT = 1, izhThresh = 1;
    int timeStep = 0;
    float Threshold = 0;
    long long tiesPicked = 0;
    float activity = 0;
    bool compForce = true;
    Noise synNoise, tieNoise;
    // Failure draws taken, and the number of the one that reads 1.0.
    std::uint64_t drawsTaken = 0, forcedDraw = ~std::uint64_t{0};

    // The decay table is read below index 500; anything older counts as fully decayed, which also
    // keeps long silences from reading past the table.
    float fall(const SynapseType& T, long long i) { return i < 500 ? T.zBarFallArray[i] : 0.0f; }

    void deliver(Syn& s, int t)
    {
        const SynapseType& T = *s.type;
        if (T.transmitProb <= 1.0f) {
            double u = synNoise.TRandDbl();
            if (drawsTaken++ == forcedDraw) u = 1.0;
            if (u >= static_cast<double>(T.transmitProb)) return;
        }
        const std::uint32_t dt = static_cast<std::uint32_t>(t) - static_cast<std::uint32_t>(s.lastActivation);
        const std::uint32_t R = T.NMDArise;
        if (T.learningRule == LearningRuleType::MvgAvg) {
            if (static_cast<int>(dt) > 499) s.mvgAvg = 1 - T.alpha;
            else if (dt < R) s.mvgAvg = (1 - T.alpha) + T.zBarRiseArray[s.zBarLevel][dt + 1] * s.mvgAvg;
            else s.mvgAvg = (1 - T.alpha) + fall(T, dt - R + 1) * s.mvgAvg;
        }
        const float in = T.Ksyn * s.weight;
        if (s.isExcitatory) sumwz[s.post] += in;
        else if (s.isInhDiv) inhdiv[s.post] += in;
        else inhsub[s.post] += in;
        if (s.lastActivation == -501) {
            s.zBarLevel = 0, s.riseEnd = 0, s.prevActivation = -501, s.lastActivation = t;
        } else if (dt < R) {
            if (t >= s.riseEnd) s.riseStart = s.lastActivation;
            s.riseEnd = t + static_cast<int>(R) - 1, s.prevActivation = s.lastActivation, s.lastActivation = t;
        } else {
            const float level = 1000.0f * fall(T, dt - R);
            s.zBarLevel = level > 1000.0f ? 1000 : (level < 0.0f ? 0 : static_cast<int>(level));
            s.riseEnd = 0, s.prevActivation = s.lastActivation, s.lastActivation = t;
        }
        if (s.zBarLevel < 0) s.zBarLevel = 0;
        if (s.zBarLevel > 999) s.zBarLevel = 1000;
        while (!s.activationTimes.empty() &&
               static_cast<std::uint32_t>(t) - s.activationTimes.front() > static_cast<std::uint32_t>(T.fallCutOff))
            s.activationTimes.pop_front();
        s.activationTimes.push_back(static_cast<std::uint32_t>(t));
    }

    // Fills the three dendritic sums from the spikes arriving now and adds ExtExc for driven
    // neurons. It must run before timeStep advances and before the new firing list is pushed, as
    // both the delays and the activation times rest on the old state.
    void synapticActivation(const xInput& input)
    {
        // Applies to the reset steps and also to the first step of a trial, which still runs at
        // time 0. Activations made by reset patterns are therefore forgotten, but the rise
        // windows, levels and recorded times stay.
        if (timeStep == 0)
            for (auto& row : inMatrix)
                for (Syn& s : row) s.prevActivation = s.lastActivation, s.lastActivation = -501;
        sumwz.assign(ni, 0), inhdiv.assign(ni, 0), inhsub.assign(ni, 0);
        // Delays ascending, then firing order, then wiring order. This order fixes both the
        // sequence of transmission draws and the rounding of the float sums.
        for (std::uint32_t b = minD - 1; b < maxD; ++b)
            for (std::uint32_t p : Fired[b])
                for (Syn* s : outMatrix[p][b]) deliver(*s, timeStep);
        for (const Pop& pop : pops)
            if (pop.extExc > 0)
                for (std::uint32_t i = pop.first; i <= pop.last; ++i)
                    if (input.isDriven[i]) sumwz[i] += pop.extExc;
    }

    // Puts this step's values at the front of the three queues and drops the oldest, so lengths
    // stay fixed. Each queue of a population must already have at least one entry, because
    // pop_back comes first.
    void enqueue()
    {
        const std::size_t b = std::min(q.size(), dendExc.size());
        for (const Pop& pop : pops) {
            for (std::size_t i = pop.first; i <= pop.last && i < b; ++i) {
                q[i].pop_back(), q[i].push_front(dendExc[i]);
                qdiv[i].pop_back(), qdiv[i].push_front(inhdiv[i]);
                qsub[i].pop_back(), qsub[i].push_front(inhsub[i]);
            }
            if (pop.last + 1 >= b) break;
        }
    }

    // Filter entry 0 weighs the newest value. The walk ends at the shorter of filter and queue;
    // products are float, the sum double, and the result is rounded once.
    static float F(const std::vector<float>& f, const std::deque<float>& queue)
    {
        double sum = 0;
        for (std::size_t k = 0; k < f.size() && k < queue.size(); ++k) sum += f[k] * queue[k];
        return static_cast<float>(sum);
    }

    // The trace at time t, for an activation e steps ago. An open rise window takes precedence and
    // ignores e: with R = 3 and riseStart 10, t = 13 reads rise entry 3 and t = 14 gives 1.
    // Otherwise e below R reads the rise and a larger e the decay.
    float trace(const Syn& s, long long t, long long e)
    {
        const SynapseType& T = *s.type;
        const long long R = T.NMDArise;
        // The test on lastActivation keeps a riseEnd left over from an earlier trial from being
        // taken for an open window after a reset.
        if (s.lastActivation != -501 && t <= s.riseEnd)
            return t - s.riseStart > R ? 1.0f : T.zBarRiseArray[s.zBarLevel][t - s.riseStart];
        return e < R ? T.zBarRiseArray[s.zBarLevel][e] : fall(T, e - R);
    }

    // Learning for the synapses onto neurons that fired in this step, so it must follow the
    // completed firing list. Each rule moves the weight by the share mu toward a target: weight
    // 0.4, trace 0.9 and mu 0.1 give 0.45.
    void modification()
    {
        const long long t = timeStep;
        for (std::uint32_t post : Fired[0]) {
            for (Syn& s : inMatrix[post]) {
                const SynapseType& T = *s.type;
                const long long dt = t - s.lastActivation;
                // Too long without input, the weight just decays. A synapse silent since the reset
                // has dt = t + 501; with NMDArise 20 and cut-off 500 the test holds from t = 19
                // on, and before that the rule below still runs on the tail of the decay table.
                if (dt - static_cast<long long>(T.NMDArise) >= T.fallCutOff) {
                    s.weight = s.weight - T.mu * s.weight;
                } else if (T.learningRule == LearningRuleType::MultiActPostSyn) {
                    // The updates build on one another: each recorded time starts from the weight
                    // the one before left, so the order of the times affects the result.
                    for (std::uint32_t a : s.activationTimes)
                        if (a <= t) s.weight = s.weight + (trace(s, t, t - a) - s.weight) * T.mu;
                } else if (T.learningRule == LearningRuleType::PostSyn) {
                    s.weight = s.weight + T.mu * (trace(s, t, dt) - s.weight);
                } else if (T.learningRule == LearningRuleType::MvgAvg) {
                    s.weight = s.weight + T.mu * (trace(s, t, dt) * s.mvgAvg - s.weight);
                }
            }
        }
    }

    // Does not check for a second firing in the same step; a caller that can reach a neuron twice,
    // as the Izhikevich sub-steps can, has to test zi first.
    void fire(int n) { zi[n] = 1, Fired[0].push_back(static_cast<std::uint32_t>(n)); }

    // The k-th largest, by partition with a median-of-three pivot.
    static double select(std::size_t k, std::vector<Item>& a)
    {
        // Rearranges a so that the k largest stand in its first k places, and returns the smallest
        // of them. k must not exceed the size of a; k = 0 leaves a alone and returns 0.
        // compPresent fires neurons in the resulting order, so even the swaps among equal values
        // show in the compared firing lists.
        if (k == 0) return 0;
        std::size_t m = k - 1, l = 0, r = a.size() - 1;
        while (l + 1 < r) {
            std::swap(a[(l + r) / 2], a[l + 1]);
            // Leaves a[l] >= a[l + 1] >= a[r] with the median as pivot at l + 1. The outer two
            // then act as stops for the scans below, which therefore need no bounds test.
            if (a[r].x > a[l].x) std::swap(a[l], a[r]);
            if (a[r].x > a[l + 1].x) std::swap(a[l + 1], a[r]);
            if (a[l + 1].x > a[l].x) std::swap(a[l], a[l + 1]);
            const Item p = a[l + 1];
            std::size_t i = l + 1, j = r;
            for (;;) {
                do ++i; while (a[i].x > p.x);
                do --j; while (p.x > a[j].x);
                if (j < i) break;
                std::swap(a[i], a[j]);
            }
            a[l + 1] = a[j], a[j] = p;
            // The pivot now has its final place j, so the search goes on in the side that holds m;
            // when j equals m both lines apply and the loop ends.
            if (j >= m) r = j - 1;
            if (j <= m) l = i;
        }
        if (r == l + 1 && a[r].x > a[l].x) std::swap(a[l], a[r]);
        return a[m].x;
    }

    // The competitive step: about ni * activity neurons fire, driven ones first, then the most
    // excited. The order of the stages matters, since activation, queues and soma decay still read
    // the old firing list and the pushed list serves selection and learning.
    void compPresent(const xInput& input, bool synMod)
    {
        // Rounds to the nearest count: 40 neurons at activity 0.2 give 8.5, truncated to 8. The
        // product is taken in float before widening, as another width could round a borderline
        // case differently.
        const int k0 = static_cast<int>(static_cast<double>(static_cast<float>(ni) * activity) + 0.5);
        synapticActivation(input);
        dendExc = sumwz;
        enqueue();
        timeStep += 1;
        somaDecay();
        for (const Pop& pop : pops)
            for (std::uint32_t i = pop.first; i <= pop.last; ++i)
                somaExc[i] += F(pop.filter, q[i]) - F(pop.filter, qsub[i]);
        zi.assign(ni, 0);
        Fired.pop_back(), Fired.push_front({});
        std::vector<Item> items;
        for (std::uint32_t i = 0; i < ni; ++i) {
            if (compForce && input.isDriven[i]) fire(static_cast<int>(i));
            else items.push_back({static_cast<int>(i), static_cast<double>(somaExc[i])});
        }
        // Driven neurons use up places: 8 wanted and 3 driven leave 5, while 3 wanted and 5 driven
        // give a negative count and so 0. The count is also limited to the candidates there are,
        // as select requires.
        long long kq = static_cast<long long>(k0) - static_cast<long long>(Fired[0].size());
        const std::size_t k = kq < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(kq), items.size());
        Threshold = static_cast<float>(select(k, items));
        const double cut = Threshold;
        // Ties matter when some lie beyond the first k places. With k = 5, three values above the
        // cut and four on it, t is 2, so two of the four are drawn out at random and the other two
        // fire. A cut of 0 or less skips this.
        if (k > 0 && cut > 0) {
            std::vector<std::size_t> tied;
            std::size_t t = 0;
            for (std::size_t j = 0; j < items.size(); ++j)
                if (std::fabs(items[j].x - cut) < static_cast<double>(1e-8f)) tied.push_back(j), t += j < k;
            if (t != tied.size()) {
                while (tied.size() > t) {
                    const double u = tieNoise.TRandDbl();
                    // Taking a little off the size keeps the index below tied.size() even for a
                    // deviate of 1. One deviate is spent per removed candidate.
                    const auto qd = static_cast<std::size_t>(u * (static_cast<double>(tied.size()) - 1.1920929e-07));
                    items[tied[qd]].x = 0;
                    tied.erase(tied.begin() + static_cast<long>(qd));
                }
                tiesPicked += static_cast<long long>(t);
                // Tie winners enter the firing list before the neurons clearly above the cut.
                // Their x is cleared so that the loop below does not fire them again.
                for (std::size_t j : tied) fire(items[j].neuron), items[j].x = 0;
            }
        }
        // Only positive excitation fires, so a step may end with fewer than k winners.
        for (std::size_t i = 0; i < k; ++i)
            if (items[i].x > 0) fire(items[i].neuron);
        if (synMod) modification();
    }

    // Carries the somatic excitation over, less DumpConst for neurons of the latest firing list.
    // An excitation of 2 with dump 0.5 and yDecay 0.9 becomes 1.5 * 0.9 = 1.35; with yDecay 0 it
    // becomes -0.5. The dump thus comes before the decay in one branch and after the clearing in
    // the other.
    void somaDecay()
    {
        for (const Pop& pop : pops) {
            if (std::fabs(pop.yDecay) > 1e-8f) {
                if (std::fabs(pop.dumpConst) > 1e-8f)
                    for (std::uint32_t n : Fired[0])
                        if (n >= pop.first && n <= pop.last) somaExc[n] -= pop.dumpConst;
                for (std::uint32_t i = pop.first; i <= pop.last; ++i) somaExc[i] = pop.yDecay * somaExc[i];
            } else {
                for (std::uint32_t i = pop.first; i <= pop.last; ++i) somaExc[i] = 0;
                if (std::fabs(pop.dumpConst) > 1e-8f)
                    for (std::uint32_t n : Fired[0])
                        if (n >= pop.first && n <= pop.last) somaExc[n] = -pop.dumpConst;
            }
        }
    }

    // The dendritic stage of a free-running step and of a reset step.
    void dendritic()
    {
        dendExc.assign(ni, 0);
        for (const Pop& pop : pops) {
            // Summed in double and rounded to float once. The interneurons must have been stepped
            // already, since their lastExcitation is what enters here.
            const float d = static_cast<float>(static_cast<double>(KFBDend) * meanExcitation(pop.fb) +
                                               static_cast<double>(KFFDend) * meanExcitation(pop.ff) +
                                               static_cast<double>(K0Dend));
            for (std::uint32_t i = pop.first; i <= pop.last; ++i) {
                const float s = sumwz[i];
                if (std::fabs(s) > 1e-8f) {
                    dendExc[i] = s;
                    // Shunting division: a sum of 2 with denomMult 0.5 and d = 1 gives 2 / (1 + 1)
                    // = 1. Sums within 1e-8 of zero do not get here and stay 0.
                    if (useDendInh) dendExc[i] = s / (s * denomMult + d);
                }
            }
            // The queues are emptied before enqueue, so a neuron that just fired loses its past
            // input but keeps this step's value.
            if (pop.dumpDendrite > 0)
                for (std::uint32_t n : Fired[0])
                    if (n >= pop.first && n <= pop.last)
                        q[n].assign(pop.filter.size(), 0), qdiv[n].assign(pop.filter.size(), 0),
                            qsub[n].assign(pop.filter.size(), 0);
        }
        enqueue();
    }

    // The free-running step, in which neurons fire by threshold or by the Izhikevich model.
    // Interneurons go first because the dendritic and somatic stages use their excitation;
    // feedback ones see the firing of the step before, feedforward ones the current input.
    void present(const xInput& input, bool interneuronLearning, bool synMod)
    {
        for (Pop& pop : pops) {
            for (Inter& in : pop.fb) in.fromFiring(Fired[0], pop.first, pop.last);
            for (Inter& in : pop.ff) in.fromInput(input, pop.first, pop.last);
        }
        synapticActivation(input);
        timeStep += 1;
        dendritic();
        somaDecay();

        bool anyDiv = false;
        for (const Pop& pop : pops) anyDiv = anyDiv || pop.divisive;
        for (const Pop& pop : pops) {
            const double T = (static_cast<double>(pop.KFF) * meanExcitation(pop.ff) + static_cast<double>(pop.K0)) +
                             static_cast<double>(pop.KFB) * meanExcitation(pop.fb);
            // Each population overwrites the value, so the one compared after the step is that of
            // the last population.
            Threshold = static_cast<float>(T);
            for (std::uint32_t i = pop.first; i <= pop.last; ++i) {
                const float e = F(pop.filter, q[i]) - F(pop.filter, qsub[i]) + (input.isDriven[i] ? 1.0f : 0.0f) * pop.DG;
                somaExc[i] += e;
                if (useSomaInh) {
                    // The denominator holds this step's input e, without the excitation carried
                    // over, while the numerator includes the carry. With e = 0.5, T = 0.25 and a
                    // carry of 0.25 the result is 0.75 / 0.75 = 1.
                    inhibition[i] = static_cast<float>(e + T);
                    if (anyDiv) inhibition[i] = F(pop.filter, qdiv[i]) + inhibition[i];
                    if (pop.varK > 1e-8f) inhibition[i] = pop.varK * varK[i] + inhibition[i];
                    somaExc[i] = inhibition[i] > 1e-8f ? somaExc[i] / inhibition[i] : 0;
                }
            }
        }

        zi.assign(ni, 0);
        Fired.pop_back(), Fired.push_front({});
        int n = 1;
        double dt = deltaT;
        // The quotient is formed in float. A deltaT of 1.5 with a limit of 1 gives ceil(1.5) = 2
        // sub-steps of 0.75.
        if (deltaT > izhThresh) n = static_cast<int>(std::ceil(deltaT / izhThresh)), dt = deltaT / static_cast<float>(n);
        for (const Pop& pop : pops) {
            const float keep = 1 - pop.CA;
            if (pop.izh) {
                // Sub-steps outside, neurons inside: neurons crossing in the first sub-step enter
                // the firing list before those crossing in the second, whatever their numbers.
                for (int sub = 0; sub < n; ++sub) {
                    for (std::uint32_t i = pop.first; i <= pop.last; ++i) {
                        float v = izhV[i], u = izhU[i];
                        // A spike leaves v at VMax, and the reset to C with u raised by D waits
                        // until the next sub-step, which may belong to the next time step. The
                        // locals then feed both updates, so u is advanced from the old v.
                        if (std::fabs(v - pop.VMax) < 1e-8f) u = u + pop.D, v = pop.C;
                        izhV[i] = static_cast<float>(v + (0.04 * v * v + static_cast<double>(pop.E * v) + pop.F - u +
                                                          static_cast<double>(pop.IMult * somaExc[i])) * dt);
                        izhU[i] = static_cast<float>(u + static_cast<double>(pop.B * v - u) * pop.A * dt);
                        if (sub == 0) varK[i] = keep * varK[i];
                        // External forcing acts in the first sub-step alone, while a crossing of
                        // VMax can happen in any. The zi test lets a neuron that crosses twice in
                        // one step enter the list, and gain CA, once.
                        if (izhV[i] > pop.VMax || (sub == 0 && pop.forceExt && input.isDriven[i])) {
                            if (zi[i] == 0) varK[i] += pop.CA, fire(static_cast<int>(i));
                            izhV[i] = pop.VMax;
                        }
                    }
                }
                continue;
            }
            for (std::uint32_t i = pop.first; i <= pop.last; ++i) {
                varK[i] = keep * varK[i];
                float thr = theta;
                // In a threshold population izhV is a mark, 1 once the neuron has fired, and izhU
                // counts the silent steps since. Until the first firing the plain theta applies;
                // reset leaves both values as they are.
                if (curve != 0 && izhV[i] == 1.0f) {
                    const float U = izhU[i];
                    if (curve == 1) thr = threshA * expf(-(threshB * U)) + threshC;
                    if (curve == 2) thr = threshB + U > 0 ? threshC - logf(threshB + U) * threshA : 1.1f;
                    if (curve == 3) thr = threshB + U != 0 ? threshA / (threshB + U) + threshC : 1.1f;
                }
                if (somaExc[i] > thr || (pop.forceExt && input.isDriven[i])) {
                    varK[i] += pop.CA;
                    fire(static_cast<int>(i));
                    if (curve != 0) izhV[i] = 1, izhU[i] = 0;
                    // A forced neuron below its threshold is lifted to it, so the soma carries on
                    // as if the threshold had been reached.
                    if (thr > somaExc[i]) somaExc[i] = thr;
                } else if (curve != 0) {
                    izhU[i] += 1;
                }
            }
        }

        if (interneuronLearning) {
            std::vector<std::uint32_t> driven;
            for (std::uint32_t i = 0; i < ni; ++i)
                if (input.isDriven[i]) driven.push_back(i);
            for (Pop& pop : pops) {
                // Feedback weights learn for Fired[1], the neurons whose spikes were this step's
                // input, with the error measured on the new firing. Feedforward weights learn for
                // the driven neurons, which were their input.
                for (Inter& in : pop.fb) in.learn(Fired[0], Fired[1], pop.first, pop.last);
                for (Inter& in : pop.ff) in.learn(Fired[0], driven, pop.first, pop.last);
            }
        }
        if (synMod) modification();
    }

    // The reset of short-term state with given reset patterns (one reset
    // step each; no interneurons, no dendritic inhibition).
    void reset(const std::vector<std::vector<std::uint32_t>>& patterns)
    {
        // One list more than the longest delay, filled with empty lists, so that the delays and
        // Fired[1] can be read from the first step on.
        Fired.assign(maxD + 1, {});
        somaExc.assign(ni, 0);
        varK.assign(ni, 0);
        timeStep = 0;
        // The delayed inputs and the excitation start over, but the input buffer, the learned
        // weights and avgError carry on into the next trial.
        for (Pop& pop : pops)
            for (auto* list : {&pop.fb, &pop.ff})
                for (Inter& in : *list) in.delayed.assign(in.filter.size(), 0), in.lastExcitation = -1;
        for (auto& row : inMatrix)
            for (Syn& s : row) s.prevActivation = s.lastActivation, s.lastActivation = -501, s.activationTimes.clear();
        q.assign(ni, {}), qdiv.assign(ni, {}), qsub.assign(ni, {});
        for (const Pop& pop : pops)
            for (std::uint32_t i = pop.first; i <= pop.last; ++i)
                q[i].assign(pop.filter.size(), 0), qdiv[i].assign(pop.filter.size(), 0),
                    qsub[i].assign(pop.filter.size(), 0);
        // Time stays 0 through these steps. Each pattern becomes the current firing, drives both
        // kinds of interneuron through fromFiring and serves as external input as well; no soma is
        // updated.
        for (const auto& pattern : patterns) {
            zi.assign(ni, 0);
            Fired.pop_back(), Fired.push_front({});
            for (std::uint32_t n : pattern) zi[n] = 1, Fired[0].push_back(n);
            for (Pop& pop : pops)
                for (auto* list : {&pop.fb, &pop.ff})
                    for (Inter& in : *list) in.fromFiring(Fired[0], pop.first, pop.last);
            xInput input;
            input.isDriven.assign(zi.begin(), zi.end());
            synapticActivation(input);
            dendritic();
        }
    }
};

}  // namespace ref

// ---- the comparison -------------------------------------------------------

class ReferenceStep : public testrt::RuntimeTest {
protected:
    // Separate from the engine's generators, so choosing networks and inputs does not shift the
    // transmission or tie draws. The fixture is made anew for each test, while rounds within a
    // test continue the same stream.
    Noise rng{2024, 't'};
    ref::Net net;

    double uniform() { return rng.TRandDbl(); }
    // A whole number from 0 to n - 1; n must be at least 1. Taking 1e-9 off keeps even a deviate
    // of 1 below n, so n = 3 gives at most 2.
    std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(uniform() * (n - 1e-9)); }

    // A random network of n neurons in two populations, with the first
    // typeCount synapse types below (or only type onlyType when it is not
    // -1), all three kinds of synapse and delays minD..maxD, built both in
    // the engine's network state and in the reference. Types 4 to 6 decay so
    // slowly that no decay-table entry is below 0.001 (cut-off 500): right
    // after a reset their synapses are not yet in the decay branch, so the
    // stale rise windows of the trial before matter (the reset empties the
    // activation-time lists, so no time of the trial before is left).
    // The decay tables of the others are 0 in float long before their
    // cut-off (499), where learning towards the table and the decay give the
    // same bits, except for types 7 and 8: a decay constant of 50 steps
    // (fall(499) about 5e-5) and alpha -1 (the table alternates 1 and -1),
    // so that the decay branch is told from learning at the cut-off. With
    // rise lengths 3 and 4, a synapse not delivered since the reset reaches
    // the cut-off at step 1 or 2 of the trial.
    //
    // Free-running (freeRunning set): four populations instead, a threshold
    // type with its own inhibition constants, K conductance and DGstrength,
    // a divisive type whose driven neurons are forced, and two Izhikevich
    // types, one of them forcing; an extra feedback interneuron of twice the
    // strength and interneuron learning; dendritic and shunting inhibition.
    //
    // failRate, when not negative, replaces every type's failure rate (all
    // types then draw); multapses gives a share of the synapses a twin from
    // the same presynaptic neuron in the same slot, of the same type and
    // kind, with a weight of its own.
    void build(int round, std::uint32_t n, std::uint32_t minD, std::uint32_t maxD, bool ties, int onlyType,
               std::uint32_t typeCount, bool freeRunning = false, float failRate = -1.0f, double multapses = 0.0)
    {
        const std::string tag = (freeRunning ? "free" : "ref") + std::to_string(round);
        SynapseType* types[9] = {
            &SynapseType::addMember(tag + "a", LearningRuleType::PostSyn, ties ? 0.0f : 0.05f, 3, 0.8f, 1.0f, 0.0f,
                                    "default", "default"),
            &SynapseType::addMember(tag + "b", LearningRuleType::MvgAvg, 0.1f, 2, 0.9f, 0.5f, 0.2f, "default",
                                    "default"),
            &SynapseType::addMember(tag + "c", LearningRuleType::MultiActPostSyn, 0.02f, 1, 0.5f, 1.0f, -0.5f,
                                    "default", "default"),
            &SynapseType::addMember(tag + "d", LearningRuleType::PostSyn, 0.1f, 12, 0.7f, 1.0f, 0.1f, "default",
                                    "default"),
            &SynapseType::addMember(tag + "e", LearningRuleType::PostSyn, 0.1f, 20, 0.99f, 1.0f, 0.0f, "default",
                                    "default"),
            &SynapseType::addMember(tag + "f", LearningRuleType::MultiActPostSyn, 0.05f, 6, 0.995f, 1.0f, 0.1f,
                                    "default", "default"),
            &SynapseType::addMember(tag + "g", LearningRuleType::MvgAvg, 0.1f, 15, 0.99f, 0.5f, 0.0f, "default",
                                    "default"),
            &SynapseType::addMember(tag + "h", LearningRuleType::PostSyn, 0.1f, 3, std::exp(-1.0f / 50.0f), 1.0f, 0.2f,
                                    "default", "default"),
            &SynapseType::addMember(tag + "i", LearningRuleType::PostSyn, 0.05f, 4, -1.0f, 1.0f, 0.1f, "default",
                                    "default"),
        };
        for (std::uint32_t k = 4; k < 7 && k < typeCount; ++k) EXPECT_EQ(types[k]->fallCutOff, 500);
        for (SynapseType* type : {types[7], types[8]}) {
            EXPECT_EQ(type->fallCutOff, 499);
            EXPECT_GT(std::fabs(type->zBarFallArray[499]), 1e-5f);
        }
        if (failRate >= 0.0f)
            for (SynapseType* type : types) type->transmitProb = 1.0f - failRate;
        roundTypes.assign(types, types + typeCount);
        NeuronType& typeA = NeuronType::addMember(tag + "A", true, false, ThresholdType::Simple);
        typeA.params["ExtExc"] = "0.3";
        typeA.params["yDecay"] = "0.5";
        typeA.params["DumpConst"] = "0.25";
        NeuronType& typeB = NeuronType::addMember(tag + "B", true, false, ThresholdType::Simple);
        typeB.combinedFilter = {0.5f, 0.3f, 0.2f};
        typeB.params["DumpDendrite"] = "1";
        typeB.params["yDecay"] = "0";
        typeB.params["DumpConst"] = "0.1";

        Population::Member.clear();
        const std::uint32_t split = n / 3;
        if (!freeRunning) {
            Population::Member.emplace_back(0, split - 1, &typeA);
            Population::Member.emplace_back(split, n - 1, &typeB);
        } else {
            typeA.params["DGstrength"] = "0.2";
            typeA.params["K0"] = "0.3";
            typeA.params["KFB"] = "0.5";
            typeA.params["KFF"] = "0.25";
            typeA.params["VarKConductance"] = "0.5";
            typeA.params["CAconst"] = "0.2";
            NeuronType& typeD = NeuronType::addMember(tag + "D", false, true, ThresholdType::Simple);
            typeD.combinedFilter = {0.5f, 0.3f, 0.2f};
            typeD.params["DumpDendrite"] = "1";
            typeD.params["DumpConst"] = "0.1";
            typeD.params["CAconst"] = "0.1";
            NeuronType& typeI = NeuronType::addMember(tag + "I", true, false, ThresholdType::Simple);
            typeI.combinedFilter = {0.7f, 0.3f};
            const std::pair<const char*, const char*> izh[] = {
                {"IzhA", "0.02"}, {"IzhB", "0.2"},      {"IzhC", "-65"},  {"IzhD", "8"},       {"IzhE", "5"},
                {"IzhF", "140"},  {"IzhIMult", "10"},   {"IzhVMax", "30"}, {"CAconst", "0.3"}, {"yDecay", "0.8"},
                {"DGstrength", "0.5"}};
            for (const auto& [k, v] : izh) typeI.params[k] = v;
            NeuronType& typeJ = NeuronType::addMember(tag + "J", true, false, ThresholdType::Simple);
            typeJ.params = typeI.params;
            typeJ.params.erase("DGstrength");  // driven neurons forced
            const std::uint32_t quarter = n / 4;
            Population::Member.emplace_back(0, quarter - 1, &typeA);
            Population::Member.emplace_back(quarter, 2 * quarter - 1, &typeD);
            Population::Member.emplace_back(2 * quarter, 3 * quarter - 1, &typeI);
            Population::Member.emplace_back(3 * quarter, n - 1, &typeJ);
            Population::Member[0].fbInterneurons.emplace_back(1.0f, 1);
            Population::Member[0].fbInterneurons.back().mult = 2.0;
            SystemVar::SetFloatVar("lambdaFB", 0.05f);
            SystemVar::SetFloatVar("lambdaFF", 0.03f);
            SystemVar::SetFloatVar("PyrToInternrnWtAdjDecay", 0.6f);
            SystemVar::SetIntVar("FBInternrnAxonalDelay", 2);
            SystemVar::SetFloatVar("InternrnExcDecay", 0.7f);
            SystemVar::SetFloatVar("DenomMult", 0.5f);
            SystemVar::SetFloatVar("theta", 0.3f);
            SystemVar::SetFloatVar("deltaT", 1.5f);
            SystemVar::SetFloatVar("IzhTimeThresh", 1.0f);
            const int curve = round % 4;  // none, E, Log, Rational in turn
            SystemVar::SetIntVar("useThreshE", curve == 1);
            SystemVar::SetIntVar("useThreshLog", curve == 2);
            SystemVar::SetIntVar("useThreshRational", curve == 3);
            SystemVar::SetFloatVar("threshA", 0.5f);
            SystemVar::SetFloatVar("threshB", curve == 2 ? -0.5f : 0.3f);
            SystemVar::SetFloatVar("threshC", 0.2f);
            K0Dend = 0.5f, KFBDend = 0.2f, KFFDend = 0.1f, useDendInh = true;
            K0Soma = 0.1f, KFBSoma = 0.2f, KFFSoma = 0.3f, useSomaInh = true;
        }
        SystemVar::SetFloatVar("ExtExc", 0.0f);
        SystemVar::SetFloatVar("DGstrength", 0.0f);
        SystemVar::SetFloatVar("yDecay", 0.0f);
        SystemVar::SetFloatVar("DumpConst", 0.0f);
        SystemVar::SetIntVar("DumpDendrite", 0);
        SystemVar::SetIntVar("NumTiesPicked", 0);
        const float activity = 0.1f + 0.2f * static_cast<float>(uniform());
        SystemVar::SetFloatVar("Activity", activity);

        // Connectivity: each neuron's fan-in with random presynaptic
        // neurons, delays, weights, kinds and types.
        std::vector<testnet::SynSpec> specs;
        for (std::uint32_t post = 0; post < n; ++post) {
            for (std::uint32_t k = below(n / 2 + 1); k > 0; --k) {
                testnet::SynSpec s;
                s.post = post;
                s.pre = below(n);
                s.delay = minD + below(maxD - minD + 1);
                s.weight = ties ? (uniform() < 0.5 ? 0.5f : 1.0f) : static_cast<float>(uniform());
                const double u = uniform();
                s.kind = u < 0.8 ? testnet::Exc : (u < 0.9 ? testnet::InhDiv : testnet::InhSub);
                s.type = types[ties ? 0 : (onlyType >= 0 ? static_cast<std::uint32_t>(onlyType) : below(typeCount))];
                specs.push_back(s);
                if (uniform() < multapses) {
                    s.weight = static_cast<float>(uniform());
                    specs.push_back(s);
                }
            }
        }
        testnet::build(n, minD, maxD, specs);

        net = ref::Net{};
        net.ni = n, net.minD = minD, net.maxD = maxD;
        net.inMatrix.resize(n);
        net.outMatrix.assign(n, std::vector<std::vector<ref::Syn*>>(maxD));
        for (const testnet::SynSpec& s : specs) {
            ref::Syn r;
            r.isExcitatory = s.kind == testnet::Exc, r.isInhDiv = s.kind == testnet::InhDiv;
            r.pre = s.pre, r.post = s.post, r.weight = s.weight, r.type = s.type;
            net.inMatrix[s.post].push_back(r);
        }
        // The reference's outgoing index in the engine's wiring order.
        for (std::uint32_t pre = 0; pre < n; ++pre)
            for (std::uint32_t b = minD - 1; b < maxD; ++b)
                for (const OutEntry& e : outSlot(pre, b))
                    net.outMatrix[pre][b].push_back(&net.inMatrix[e.post()][e.synapse - inRowIndex(e.post())]);

        for (const Population& pop : Population::Member) {
            const NeuronType& t = *pop.neuronType;
            ref::Pop& r = net.pops.emplace_back();
            r.first = pop.firstNeuron, r.last = pop.lastNeuron, r.filter = t.combinedFilter;
            r.extExc = t.getParameter<float>("ExtExc", 0), r.yDecay = t.getParameter<float>("yDecay", 0);
            r.dumpConst = t.getParameter<float>("DumpConst", 0), r.dumpDendrite = t.getParameter<int>("DumpDendrite", 0);
            r.DG = t.getParameter<float>("DGstrength", 0), r.varK = t.getParameter<float>("VarKConductance", 0);
            r.K0 = t.getParameter<float>("K0", K0Soma), r.KFB = t.getParameter<float>("KFB", KFBSoma);
            r.KFF = t.getParameter<float>("KFF", KFFSoma), r.CA = t.getParameter<float>("CAconst", 0);
            r.forceExt = t.getParameter<float>("ExtExc", 0) < 1e-8f && t.getParameter<float>("DGstrength", 0) < 1e-8f;
            r.divisive = t.isInhDiv;
            r.izh = t.params.count("IzhA") != 0;
            r.A = t.getParameter<float>("IzhA", 0), r.B = t.getParameter<float>("IzhB", 0);
            r.C = t.getParameter<float>("IzhC", 0), r.D = t.getParameter<float>("IzhD", 0);
            r.E = t.getParameter<float>("IzhE", 0), r.F = t.getParameter<float>("IzhF", 0);
            r.IMult = t.getParameter<float>("IzhIMult", 0), r.VMax = t.getParameter<float>("IzhVMax", 0);
            // The interneurons as network creation left them.
            for (auto [from, to] : {std::pair{&pop.fbInterneurons, &r.fb}, std::pair{&pop.ffInterneurons, &r.ff}}) {
                for (const Interneuron& in : *from) {
                    ref::Inter c;
                    c.filter = in.filter, c.delayed = in.delayedInputs;
                    c.buffer.assign(in.inputBuffer.begin(), in.inputBuffer.end());
                    c.weights = in.weights, c.excDecay = in.excDecay, c.lastExcitation = in.lastExcitation;
                    c.weightedActAvgAdj = in.weightedActAvgAdj, c.delay = in.maxTimeOffset, c.first = in.firstNeuron;
                    c.useWeightedActAvg = in.useWeightedActAvg, c.avgError = in.avgError, c.activity = in.activity;
                    c.rate = in.synModRate, c.avgRate = in.actAvgRate, c.mult = in.mult;
                    to->push_back(c);
                }
            }
            if (pop.neuronType->useIzh())
                for (std::uint32_t i = pop.firstNeuron; i <= pop.lastNeuron; ++i) IzhV[i] = -65.0f, IzhU[i] = -13.0f;
        }
        net.izhV = IzhV, net.izhU = IzhU;
        net.inhibition.assign(ni, 0), net.varK.assign(ni, 0);
        net.K0Dend = K0Dend, net.KFBDend = KFBDend, net.KFFDend = KFFDend, net.useDendInh = useDendInh;
        net.useSomaInh = useSomaInh, net.denomMult = SystemVar::GetFloatVar("DenomMult");
        net.theta = SystemVar::GetFloatVar("theta");
        net.curve = SystemVar::GetIntVar("useThreshE") ? 1
                    : SystemVar::GetIntVar("useThreshLog") ? 2
                    : SystemVar::GetIntVar("useThreshRational") ? 3 : 0;
        if (net.curve != 0)
            net.threshA = SystemVar::GetFloatVar("threshA"), net.threshB = SystemVar::GetFloatVar("threshB"),
            net.threshC = SystemVar::GetFloatVar("threshC");
        net.deltaT = SystemVar::GetFloatVar("deltaT"), net.izhThresh = SystemVar::GetFloatVar("IzhTimeThresh");
        net.activity = activity;
        ProgramState::Current->areSeedsSet = true;
        DendriticSynapse::SynNoise.Reset(static_cast<unsigned long>(7000 + round), 't');
        ProgramState::Current->TieNoise.Reset(static_cast<unsigned long>(9000 + round), 't');
        net.synNoise = DendriticSynapse::SynNoise;
        net.tieNoise = ProgramState::Current->TieNoise;
        drawBase = FailureDrawsTaken;
        StageSeams.forcedFailureDraw = NoForcedFailure;
    }

    // The types of the round's network.
    std::vector<SynapseType*> roundTypes;
    // FailureDrawsTaken when the round's network was built: the engine's
    // draw k is the reference's draw k - drawBase.
    std::uint64_t drawBase = 0;

    // Forces the failure draw `ahead` draws from now on both sides.
    void forceFailureIn(std::uint64_t ahead)
    {
        StageSeams.forcedFailureDraw = FailureDrawsTaken + ahead;
        net.forcedDraw = StageSeams.forcedFailureDraw - drawBase;
    }

    // Whether some private trace holds an activation (so that a reset has
    // one to forget).
    bool privateTraceActivated() const
    {
        for (std::size_t s = 0; s < inMatrix.groupOf.size(); ++s)
            if (synapseIsPrivate(static_cast<std::uint32_t>(s)) &&
                PrivateTraces[s].lastActivation != SynapseTrace::NoActivation)
                return true;
        return false;
    }

    // Every type of the round gets the next learning rule and a new rise
    // length; the step parameters are read again. Lists of activation times
    // that the engine starts now begin empty, as the reference's then do.
    void switchRules(StepParams& params)
    {
        static const LearningRuleType order[] = {LearningRuleType::PostSyn, LearningRuleType::MvgAvg,
                                                 LearningRuleType::PostSynB, LearningRuleType::MultiActPostSyn};
        for (SynapseType* type : roundTypes) {
            std::size_t k = 0;
            while (k < 4 && order[k] != type->learningRule) ++k;
            type->learningRule = order[(k + 1) % 4];
            type->NMDArise = 1 + below(6);
            type->setAlphaDecay();
        }
        const bool hadTimes = ActivationTimes.enabled();
        params = BuildStepParams();
        if (!hadTimes && ActivationTimes.enabled())
            for (auto& row : net.inMatrix)
                for (ref::Syn& syn : row) syn.activationTimes.clear();
    }

    // The same reset on both sides, with up to three steps of reset activity
    // (none at all in one of four).
    void reset(const StepParams& params)
    {
        std::vector<std::vector<std::uint32_t>> patterns(below(4) == 0 ? 0 : 1 + below(3));
        for (auto& pattern : patterns) {
            std::vector<char> on(ni, 0);
            for (std::uint32_t k = below(ni / 4 + 1); k > 0; --k) on[below(ni)] = 1;
            for (std::uint32_t i = 0; i < ni; ++i)
                if (on[i]) pattern.push_back(i);
        }
        net.reset(patterns);

        Fired.reset(maxAxonalDelay + 1, ni);
        somaExc.assign(ni, 0.0f);
        VarKConductanceArray.assign(ni, 0.0f);
        timeStep = 0;
        ForgetAllActivations();
        resetDendriticQueues();
        for (Population& pop : Population::Member) {
            for (Interneuron& in : pop.fbInterneurons) in.restart();
            for (Interneuron& in : pop.ffInterneurons) in.restart();
        }
        for (const auto& pattern : patterns) {
            zi.assign(ni, 0);
            Fired.advance();
            for (std::uint32_t n : pattern) zi[n] = 1, Fired[0].push_back(n);
            for (Population& pop : Population::Member) {
                const std::span<const std::uint32_t> fired(Fired[0].data(), Fired[0].size());
                for (Interneuron& in : pop.fbInterneurons) in.calcExcitation(fired, pop.firstNeuron, pop.lastNeuron);
                for (Interneuron& in : pop.ffInterneurons) in.calcExcitation(fired, pop.firstNeuron, pop.lastNeuron);
            }
            xInput input;
            input.isDriven.assign(zi.begin(), zi.end());
            CalcSynapticActivation(params, Fired, input);
            CalcDendriticExcitation(params);
        }
    }

    // Up to four draws that may hit the same neuron. numDriven is counted from the flags, so a
    // repeated neuron counts once.
    xInput randomInput()
    {
        xInput input;
        input.isDriven.assign(ni, 0);
        for (std::uint32_t k = below(5); k > 0; --k) input.isDriven[below(ni)] = 1;
        for (unsigned char f : input.isDriven) input.numDriven += f;
        return input;
    }

    void compare(int round, int step, bool freeRunning = false)
    {
        SCOPED_TRACE("round " + std::to_string(round) + " step " + std::to_string(step));
        ASSERT_EQ(timeStep, net.timeStep);
        ASSERT_EQ(Fired[0], net.Fired[0]);
        ASSERT_EQ(std::bit_cast<std::uint32_t>(Threshold), std::bit_cast<std::uint32_t>(net.Threshold));
        ASSERT_EQ(SystemVar::GetIntVar("NumTiesPicked"), net.tiesPicked);
        for (std::uint32_t i = 0; i < ni; ++i) {
            ASSERT_EQ(std::bit_cast<std::uint32_t>(sumwz[i]), std::bit_cast<std::uint32_t>(net.sumwz[i])) << i;
            ASSERT_EQ(std::bit_cast<std::uint32_t>(sumwz_inhdiv[i]), std::bit_cast<std::uint32_t>(net.inhdiv[i])) << i;
            ASSERT_EQ(std::bit_cast<std::uint32_t>(sumwz_inhsub[i]), std::bit_cast<std::uint32_t>(net.inhsub[i])) << i;
            ASSERT_EQ(zi[i], net.zi[i]) << "neuron " << i;
            ASSERT_EQ(std::bit_cast<std::uint32_t>(somaExc[i]), std::bit_cast<std::uint32_t>(net.somaExc[i]))
                << "neuron " << i;
        }
        if (freeRunning) {
            auto bits = [](const std::vector<float>& v) {
                std::vector<std::uint32_t> b;
                for (float x : v) b.push_back(std::bit_cast<std::uint32_t>(x));
                return b;
            };
            ASSERT_EQ(bits(dendExc), bits(net.dendExc));
            ASSERT_EQ(bits(Inhibition), bits(net.inhibition));
            ASSERT_EQ(bits(VarKConductanceArray), bits(net.varK));
            ASSERT_EQ(bits(IzhV), bits(net.izhV));
            ASSERT_EQ(bits(IzhU), bits(net.izhU));
            for (std::size_t p = 0; p < net.pops.size(); ++p) {
                const Population& pop = Population::Member[p];
                for (auto [mine, theirs] : {std::pair{&pop.fbInterneurons, &net.pops[p].fb},
                                            std::pair{&pop.ffInterneurons, &net.pops[p].ff}}) {
                    ASSERT_EQ(mine->size(), theirs->size());
                    for (std::size_t k = 0; k < mine->size(); ++k) {
                        const Interneuron& a = (*mine)[k];
                        const ref::Inter& b = (*theirs)[k];
                        ASSERT_EQ(std::bit_cast<std::uint32_t>(a.lastExcitation),
                                  std::bit_cast<std::uint32_t>(b.lastExcitation)) << "population " << p;
                        ASSERT_EQ(std::bit_cast<std::uint64_t>(a.avgError), std::bit_cast<std::uint64_t>(b.avgError))
                            << "population " << p;
                        ASSERT_EQ(bits(a.weights), bits(b.weights)) << "population " << p;
                    }
                }
            }
        }
        for (std::uint32_t post = 0; post < ni; ++post) {
            for (std::uint32_t k = 0; k < FanInCon[post]; ++k) {
                const std::uint32_t s = inRowIndex(post) + k;
                const SynapseTrace& a = synapseTrace(s);
                const ref::Syn& b = net.inMatrix[post][k];
                ASSERT_EQ(std::bit_cast<std::uint32_t>(synapse(s).weight), std::bit_cast<std::uint32_t>(b.weight))
                    << "synapse " << post << "/" << k;
                ASSERT_EQ(SynapsePre(s), b.pre) << "synapse " << post << "/" << k;
                ASSERT_EQ(&synapseGroup(s).synType(), b.type) << "synapse " << post << "/" << k;
                ASSERT_EQ(std::bit_cast<std::uint32_t>(testnet::synapseMvgAvg(s)),
                          std::bit_cast<std::uint32_t>(b.mvgAvg))
                    << "synapse " << post << "/" << k;
                if (ActivationTimes.enabled()) {
                    const std::size_t list = synapseIsPrivate(s) ? SynGroups.size() + s : inMatrix.groupOf[s];
                    const auto times = ActivationTimes.times(list);
                    ASSERT_TRUE(
                        std::equal(times.begin(), times.end(), b.activationTimes.begin(), b.activationTimes.end()))
                        << "synapse " << post << "/" << k;
                }
                ASSERT_EQ(a.lastActivation, b.lastActivation) << "synapse " << post << "/" << k;
                ASSERT_EQ(a.zBarLevel, b.zBarLevel) << "synapse " << post << "/" << k;
                ASSERT_EQ(a.riseEnd, b.riseEnd) << "synapse " << post << "/" << k;
                ASSERT_EQ(a.riseStart, b.riseStart) << "synapse " << post << "/" << k;
            }
        }
    }
};

TEST_F(ReferenceStep, CompetitiveStepMatchesBitForBit)
{
    // Trials of `trial` steps, each begun by a reset, with learning from
    // step `modFrom` of the trial on; the long trial lets activation times
    // age past the decay table. The rounds take turns with the three ways
    // of finding a group's rule values, and every other one runs the
    // learning rows without their vector form.
    const struct {
        std::uint32_t n, minD, maxD;
        bool ties;
        int onlyType;  // one type for every synapse (-1: types mixed, several in one slot)
        std::uint32_t typeCount;
        int steps, trial, modFrom;
        float failRate;       // every type's failure rate (-1: the types' own, some of which never draw)
        double multapses;     // share of synapses with a twin
        std::uint64_t force;  // a forced failure every so many draws (0: none)
        int switchAt;         // the step at which rules and rise lengths change (-1: never)
        bool secondBlock;     // a forced failure past the first 1024 draws of the first slot, each step it has them
    } rounds[] = {
        {40, 1, 1, false, -1, 4, 300, 70, 0, -1, 0.1, 0, -1, false},
        {120, 1, 3, false, -1, 4, 300, 70, 2, -1, 0, 0, -1, false},
        {60, 2, 3, false, -1, 4, 300, 50, 0, -1, 0.2, 0, -1, false},
        {90, 1, 2, true, -1, 4, 300, 70, 1, -1, 0, 0, -1, false},
        {30, 1, 1, true, -1, 4, 200, 40, 0, -1, 0, 0, -1, false},
        {40, 1, 2, false, -1, 4, 700, 700, 0, -1, 0.1, 0, -1, false},
        {150, 1, 1, false, 0, 4, 300, 70, 0, -1, 0, 0, -1, false},
        // Slowly decaying types, trials short enough that the windows and
        // times of one trial are still open at the start of the next.
        {80, 1, 2, false, -1, 7, 400, 25, 0, -1, 0.1, 0, -1, false},
        {150, 1, 1, false, 4, 7, 400, 25, 0, -1, 0, 0, -1, false},
        {150, 1, 1, false, 3, 7, 400, 30, 0, -1, 0, 0, -1, false},
        // No failures but forced ones: synapses leave their groups one by one.
        {80, 1, 3, false, -1, 7, 400, 40, 0, 0.0f, 0.2, 300, -1, false},
        {100, 1, 1, false, 5, 7, 300, 30, 0, 0.0f, 0.2, 150, -1, false},
        {60, 1, 2, false, 6, 7, 300, 30, 0, 0.0f, 0.2, 100, 120, false},
        // A real failure rate for every type: nearly every synapse leaves.
        {80, 1, 3, false, -1, 7, 400, 40, 0, 0.3f, 0.2, 0, 200, false},
        {60, 1, 2, false, 0, 4, 400, 100, 0, 0.3f, 0.1, 0, -1, false},
        {60, 1, 1, false, 2, 4, 300, 30, 0, 0.3f, 0.1, 0, -1, false},
        // Rules switched after the network was built (to MultiActPostSyn too).
        {80, 1, 2, false, 0, 4, 400, 50, 0, 0.0f, 0.1, 200, 130, false},
        {60, 1, 3, false, -1, 4, 400, 40, 0, -1, 0.1, 0, 90, false},
        // One type of rule PostSyn whose decay table is above 0 at the
        // cut-off, with real failures: the private traces take the vector
        // rows (rounds 18 and 20) and meet the cut-off after every reset.
        {80, 1, 2, false, 8, 9, 200, 40, 0, 0.3f, 0.1, 0, -1, false},
        // More than 1024 deliveries in the one slot: forced failures in the
        // second block of draws, one a step, so that the private traces
        // stay few and the resets forget them from their list.
        {160, 1, 1, false, -1, 9, 120, 40, 0, 0.0f, 0.5, 0, -1, true},
        {80, 1, 2, false, 7, 9, 200, 40, 0, 0.3f, 0.1, 0, -1, false},
        {80, 1, 1, false, 7, 9, 200, 40, 0, 0.3f, 0.1, 0, -1, false},
        // Those types with forced failures alone, and mixed with all others.
        {60, 1, 1, false, 8, 9, 200, 40, 0, 0.0f, 0.2, 100, -1, false},
        {80, 1, 3, false, -1, 9, 200, 40, 0, -1, 0.1, 0, -1, false},
        // The longest rise in the vector rows: private traces with windows
        // left open from the trial before.
        {80, 1, 1, false, 4, 9, 200, 25, 0, 0.3f, 0.1, 0, -1, false},
    };
    const LearningPath paths[] = {LearningPath::Auto, LearningPath::PerGroup, LearningPath::PerTrace};
    const bool avx2 = testnet::vectorRowsRun();
    int round = 0, tieRounds = 0;
    // Resets met with private traces that hold an activation, while those
    // are few (at most one synapse in 16) and once they are many.
    int fewResets = 0, manyResets = 0;
    for (const auto& r : rounds) {
        StageSeams.learningPath = paths[(round / 2) % 3];
        StageSeams.vectorRows = round % 2 == 0;
        build(round, r.n, r.minD, r.maxD, r.ties, r.onlyType, r.typeCount, false, r.failRate, r.multapses);
        StepParams params = BuildStepParams();
        std::uint64_t forcedPassed = 0, secondBlockForced = 0;
        const std::uint64_t blocksBefore = StageSeams.vectorBlocks;
        const bool oneType =
            params.synapseTypes.size() == 1 && params.synapseTypes[0].rule != LearningRuleType::MultiActPostSyn;
        for (int step = 0; step < r.steps; ++step) {
            if (step == r.switchAt) switchRules(params);
            if (r.force != 0 &&
                (StageSeams.forcedFailureDraw == NoForcedFailure || StageSeams.forcedFailureDraw < FailureDrawsTaken)) {
                forcedPassed += StageSeams.forcedFailureDraw != NoForcedFailure;
                forceFailureIn(1 + below(static_cast<std::uint32_t>(r.force)));
            }
            if (step % r.trial == 0) {
                if (privateTraceActivated())
                    ++(NumPrivateSynapses * 16 <= inMatrix.records.size() ? fewResets : manyResets);
                reset(params);
            }
            if (r.secondBlock) {
                // The step's first draws are those of its first slot.
                const std::uint32_t slot = minAxonalDelay - 1;
                std::uint32_t count = 0;
                for (std::uint32_t pre : Fired[slot]) count += static_cast<std::uint32_t>(outSlot(pre, slot).size());
                if (count > 1024) {
                    forceFailureIn(1024 + below(count - 1024));
                    ++secondBlockForced;
                }
            }
            const xInput input = randomInput();
            const bool synMod = step % r.trial >= r.modFrom;
            const std::uint64_t blocksBeforeStep = StageSeams.vectorBlocks;
            CompPresent(params, input, synMod);
            net.compPresent(input, synMod);
            compare(round, step);
            if (HasFatalFailure()) break;
            // With every group's rule values found once a step and one type,
            // of rule PostSyn, the vector rows take every block of 8 of the
            // fired rows, those with private traces too.
            if (avx2 && synMod && StageSeams.vectorRows && StageSeams.learningPath == LearningPath::PerGroup &&
                params.synapseTypes.size() == 1 && params.synapseTypes[0].rule == LearningRuleType::PostSyn) {
                std::uint64_t blocks = 0;
                for (std::uint32_t post : Fired[0]) blocks += FanInCon[post] / 8;
                EXPECT_EQ(StageSeams.vectorBlocks - blocksBeforeStep, blocks) << "round " << round << " step " << step;
            }
        }
        // Where the vector rows were not asked for, the scalar rows did all;
        // where they were, in a network of one type (not of MultiActPostSyn
        // rule, whose groups the scalar rows take), they ran.
        if (!StageSeams.vectorRows) {
            EXPECT_EQ(StageSeams.vectorBlocks, blocksBefore) << "round " << round;
        } else if (avx2 && StageSeams.learningPath != LearningPath::PerTrace && oneType) {
            EXPECT_GT(StageSeams.vectorBlocks, blocksBefore) << "round " << round;
        }
        StageSeams.forcedFailureDraw = NoForcedFailure;
        StageSeams.learningPath = LearningPath::Auto;
        StageSeams.vectorRows = true;
        if (HasFatalFailure()) return;
        // A round built for ties must have met some; a round with forced or
        // drawn failures must have sent synapses out of their groups.
        if (r.ties) {
            ++tieRounds;
            EXPECT_GT(net.tiesPicked, 0) << "round " << round;
        }
        if (r.force != 0) {
            EXPECT_GT(forcedPassed, 2u) << "round " << round;
        }
        if (r.secondBlock) {
            EXPECT_GT(secondBlockForced, 2u) << "round " << round;
        }
        if (r.force != 0 || r.failRate > 0.0f || r.secondBlock) {
            EXPECT_GT(NumPrivateSynapses, 0u) << "round " << round;
        }
        ++round;
    }
    EXPECT_GT(tieRounds, 0);
    EXPECT_GT(fewResets, 0);
    EXPECT_GT(manyResets, 0);
}

// The free-running step beside the reference in the same way, with
// interneuron learning on and synaptic modification from a step of each
// trial on; each round uses another threshold curve.
TEST_F(ReferenceStep, FreeRunningStepMatchesBitForBit)
{
    const struct {
        std::uint32_t n, minD, maxD;
        int onlyType;
        std::uint32_t typeCount;
        int steps, trial, modFrom;
        float failRate;
        double multapses;
        int switchAt;
    } rounds[] = {
        {60, 1, 2, -1, 7, 300, 60, 1, -1, 0.1, -1},
        {90, 1, 1, -1, 4, 300, 40, 0, 0.3f, 0, -1},
        {45, 2, 3, -1, 7, 300, 30, 2, 0.0f, 0.2, 150},
        {120, 1, 1, 4, 7, 300, 50, 0, -1, 0.1, -1},
    };
    const float K0Soma0 = K0Soma, KFBSoma0 = KFBSoma, KFFSoma0 = KFFSoma;
    int round = 0;
    std::size_t fired = 0;
    const std::uint64_t blocksBefore = StageSeams.vectorBlocks;
    for (const auto& r : rounds) {
        build(round, r.n, r.minD, r.maxD, false, r.onlyType, r.typeCount, true, r.failRate, r.multapses);
        StepParams params = BuildStepParams();
        Matrix V, U;
        for (int step = 0; step < r.steps; ++step) {
            if (step == r.switchAt) switchRules(params);
            if (step % r.trial == 0) reset(params);
            const xInput input = randomInput();
            const bool synMod = step % r.trial >= r.modFrom;
            Present(params, input, V, U, true, synMod);
            net.present(input, true, synMod);
            compare(round, step, true);
            if (HasFatalFailure()) break;
            fired += Fired[0].size();
        }
        if (HasFatalFailure()) break;
        ++round;
    }
    EXPECT_GT(fired, 0u);
    // The learning rows took their vector form where the CPU has it.
    if (testnet::vectorRowsRun()) {
        EXPECT_GT(StageSeams.vectorBlocks, blocksBefore);
    }
    K0Dend = KFBDend = KFFDend = 0.0f, useDendInh = false, useSomaInh = false;
    K0Soma = K0Soma0, KFBSoma = KFBSoma0, KFFSoma = KFFSoma0;
}

}  // namespace
