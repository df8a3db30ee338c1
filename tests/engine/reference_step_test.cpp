// A deliberately naive competitive step, written straight from the
// description of the model with plain containers (synapse records with every
// field, deques for the firing history, the dendritic queues and the
// activation times, a full walk of the network to forget activations at time
// 0), run beside the engine's step on random small networks for a few
// hundred steps with resets, learning and ties. Every firing list, every
// threshold, every somatic excitation and every synapse must agree bit for
// bit after every step.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "app/program.h"
#include "app/variables.h"
#include "core/output.h"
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

struct Syn {
    bool isExcitatory = true, isInhDiv = false;
    std::uint32_t pre = 0, post = 0;
    float weight = 0;
    int zBarLevel = 0, riseEnd = 0, riseStart = 0, lastActivation = -501, prevActivation = -501;
    float mvgAvg = 0;
    std::deque<std::uint32_t> activationTimes;
    const SynapseType* type = nullptr;
};

struct Pop {
    std::uint32_t first, last;
    std::vector<float> filter;
    float extExc, yDecay, dumpConst;
    int dumpDendrite;
};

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
    int timeStep = 0;
    float Threshold = 0;
    long long tiesPicked = 0;
    float activity = 0;
    bool compForce = true;
    Noise synNoise, tieNoise;

    float fall(const SynapseType& T, long long i) { return i < 500 ? T.zBarFallArray[i] : 0.0f; }

    void deliver(Syn& s, int t)
    {
        const SynapseType& T = *s.type;
        if (T.transmitProb <= 1.0f && synNoise.TRandDbl() >= static_cast<double>(T.transmitProb)) return;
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

    void synapticActivation(const xInput& input)
    {
        if (timeStep == 0)
            for (auto& row : inMatrix)
                for (Syn& s : row) s.prevActivation = s.lastActivation, s.lastActivation = -501;
        sumwz.assign(ni, 0), inhdiv.assign(ni, 0), inhsub.assign(ni, 0);
        for (std::uint32_t b = minD - 1; b < maxD; ++b)
            for (std::uint32_t p : Fired[b])
                for (Syn* s : outMatrix[p][b]) deliver(*s, timeStep);
        for (const Pop& pop : pops)
            if (pop.extExc > 0)
                for (std::uint32_t i = pop.first; i <= pop.last; ++i)
                    if (input.isDriven[i]) sumwz[i] += pop.extExc;
    }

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

    static float F(const std::vector<float>& f, const std::deque<float>& queue)
    {
        double sum = 0;
        for (std::size_t k = 0; k < f.size() && k < queue.size(); ++k) sum += f[k] * queue[k];
        return static_cast<float>(sum);
    }

    float trace(const Syn& s, long long t, long long e)
    {
        const SynapseType& T = *s.type;
        const long long R = T.NMDArise;
        if (s.lastActivation != -501 && t <= s.riseEnd)
            return t - s.riseStart > R ? 1.0f : T.zBarRiseArray[s.zBarLevel][t - s.riseStart];
        return e < R ? T.zBarRiseArray[s.zBarLevel][e] : fall(T, e - R);
    }

    void modification()
    {
        const long long t = timeStep;
        for (std::uint32_t post : Fired[0]) {
            for (Syn& s : inMatrix[post]) {
                const SynapseType& T = *s.type;
                const long long dt = t - s.lastActivation;
                if (dt - static_cast<long long>(T.NMDArise) >= T.fallCutOff) {
                    s.weight = s.weight - T.mu * s.weight;
                } else if (T.learningRule == LearningRuleType::MultiActPostSyn) {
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

    void fire(int n) { zi[n] = 1, Fired[0].push_back(static_cast<std::uint32_t>(n)); }

    // The k-th largest, by partition with a median-of-three pivot.
    static double select(std::size_t k, std::vector<Item>& a)
    {
        if (k == 0) return 0;
        std::size_t m = k - 1, l = 0, r = a.size() - 1;
        while (l + 1 < r) {
            std::swap(a[(l + r) / 2], a[l + 1]);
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
            if (j >= m) r = j - 1;
            if (j <= m) l = i;
        }
        if (r == l + 1 && a[r].x > a[l].x) std::swap(a[l], a[r]);
        return a[m].x;
    }

    void compPresent(const xInput& input, bool synMod)
    {
        const int k0 = static_cast<int>(static_cast<double>(static_cast<float>(ni) * activity) + 0.5);
        synapticActivation(input);
        dendExc = sumwz;
        enqueue();
        timeStep += 1;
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
        long long kq = static_cast<long long>(k0) - static_cast<long long>(Fired[0].size());
        const std::size_t k = kq < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(kq), items.size());
        Threshold = static_cast<float>(select(k, items));
        const double cut = Threshold;
        if (k > 0 && cut > 0) {
            std::vector<std::size_t> tied;
            std::size_t t = 0;
            for (std::size_t j = 0; j < items.size(); ++j)
                if (std::fabs(items[j].x - cut) < static_cast<double>(1e-8f)) tied.push_back(j), t += j < k;
            if (t != tied.size()) {
                while (tied.size() > t) {
                    const double u = tieNoise.TRandDbl();
                    const auto qd = static_cast<std::size_t>(u * (static_cast<double>(tied.size()) - 1.1920929e-07));
                    items[tied[qd]].x = 0;
                    tied.erase(tied.begin() + static_cast<long>(qd));
                }
                tiesPicked += static_cast<long long>(t);
                for (std::size_t j : tied) fire(items[j].neuron), items[j].x = 0;
            }
        }
        for (std::size_t i = 0; i < k; ++i)
            if (items[i].x > 0) fire(items[i].neuron);
        if (synMod) modification();
    }

    // The reset of short-term state with given reset patterns (one reset
    // step each; no interneurons, no dendritic inhibition).
    void reset(const std::vector<std::vector<std::uint32_t>>& patterns)
    {
        Fired.assign(maxD + 1, {});
        somaExc.assign(ni, 0);
        timeStep = 0;
        for (auto& row : inMatrix)
            for (Syn& s : row) s.prevActivation = s.lastActivation, s.lastActivation = -501, s.activationTimes.clear();
        q.assign(ni, {}), qdiv.assign(ni, {}), qsub.assign(ni, {});
        for (const Pop& pop : pops)
            for (std::uint32_t i = pop.first; i <= pop.last; ++i)
                q[i].assign(pop.filter.size(), 0), qdiv[i].assign(pop.filter.size(), 0),
                    qsub[i].assign(pop.filter.size(), 0);
        for (const auto& pattern : patterns) {
            zi.assign(ni, 0);
            Fired.pop_back(), Fired.push_front({});
            for (std::uint32_t n : pattern) zi[n] = 1, Fired[0].push_back(n);
            xInput input;
            input.isDriven.assign(zi.begin(), zi.end());
            synapticActivation(input);
            dendExc.assign(ni, 0);
            for (const Pop& pop : pops) {
                for (std::uint32_t i = pop.first; i <= pop.last; ++i)
                    if (std::fabs(sumwz[i]) > 1e-8f) dendExc[i] = sumwz[i];
                if (pop.dumpDendrite > 0)
                    for (std::uint32_t n : Fired[0])
                        if (n >= pop.first && n <= pop.last)
                            q[n].assign(pop.filter.size(), 0), qdiv[n].assign(pop.filter.size(), 0),
                                qsub[n].assign(pop.filter.size(), 0);
            }
            enqueue();
        }
    }
};

}  // namespace ref

// ---- the comparison -------------------------------------------------------

class ReferenceStep : public ::testing::Test {
protected:
    Noise rng{2024, 't'};
    ref::Net net;

    double uniform() { return rng.TRandDbl(); }
    std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(uniform() * (n - 1e-9)); }

    void SetUp() override
    {
        Output::UseStandardStreams();
        RegisterScriptVariables();
        if (!program::mainPgm) program::mainPgm = new program();
    }

    void TearDown() override
    {
        DeAllocateMemory();
        Population::Member.clear();
    }

    // A random network of n neurons in two populations, with the first
    // typeCount synapse types below (or only type onlyType when it is not
    // -1), all three kinds of synapse and delays minD..maxD, built both in
    // the engine's network state and in the reference. The last three types
    // decay so slowly that no decay-table entry is below 0.001 (cut-off 500):
    // right after a reset their synapses are not yet in the decay branch, so
    // the stale rise windows and activation times of the trial before matter.
    void build(int round, std::uint32_t n, std::uint32_t minD, std::uint32_t maxD, bool ties, int onlyType,
               std::uint32_t typeCount)
    {
        const std::string tag = "ref" + std::to_string(round);
        SynapseType* types[7] = {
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
        };
        for (std::uint32_t k = 4; k < typeCount; ++k) EXPECT_EQ(types[k]->fallCutOff, 500);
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
        Population::Member.emplace_back(0, split - 1, &typeA);
        Population::Member.emplace_back(split, n - 1, &typeB);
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
                for (std::uint32_t index : outSlot(pre, b)) {
                    std::uint32_t post = synapse(index).postNeuron;
                    net.outMatrix[pre][b].push_back(&net.inMatrix[post][index - inRowIndex(post)]);
                }

        for (const Population& pop : Population::Member) {
            const NeuronType& t = *pop.neuronType;
            net.pops.push_back({pop.firstNeuron, pop.lastNeuron, t.combinedFilter, t.getParameter<float>("ExtExc", 0),
                                t.getParameter<float>("yDecay", 0), t.getParameter<float>("DumpConst", 0),
                                t.getParameter<int>("DumpDendrite", 0)});
        }
        net.activity = activity;
        ProgramState::Current->areSeedsSet = true;
        net.synNoise = DendriticSynapse::SynNoise;
        net.tieNoise = ProgramState::Current->TieNoise;
    }

    // The same reset on both sides: the engine side marks every synapse as
    // not activated by walking the records itself, as a reset does.
    void reset(const StepParams& params)
    {
        std::vector<std::vector<std::uint32_t>> patterns(1 + below(3));
        for (auto& pattern : patterns) {
            std::vector<char> on(ni, 0);
            for (std::uint32_t k = below(ni / 4 + 1); k > 0; --k) on[below(ni)] = 1;
            for (std::uint32_t i = 0; i < ni; ++i)
                if (on[i]) pattern.push_back(i);
        }
        net.reset(patterns);

        Fired.reset(maxAxonalDelay + 1, ni);
        somaExc.assign(ni, 0.0f);
        timeStep = 0;
        for (DendriticSynapse& syn : inMatrix.records) syn.lastActivation = DendriticSynapse::NoActivation;
        if (ActivationTimes.enabled()) ActivationTimes.enable(inMatrix.records.size());
        resetDendriticQueues();
        for (const auto& pattern : patterns) {
            zi.assign(ni, 0);
            Fired.advance();
            for (std::uint32_t n : pattern) zi[n] = 1, Fired[0].push_back(n);
            xInput input;
            input.isDriven.assign(zi.begin(), zi.end());
            CalcSynapticActivation(params, Fired, input);
            CalcDendriticExcitation(params);
        }
    }

    xInput randomInput()
    {
        xInput input;
        input.isDriven.assign(ni, 0);
        for (std::uint32_t k = below(5); k > 0; --k) input.isDriven[below(ni)] = 1;
        for (unsigned char f : input.isDriven) input.numDriven += f;
        return input;
    }

    void compare(int round, int step)
    {
        SCOPED_TRACE("round " + std::to_string(round) + " step " + std::to_string(step));
        ASSERT_EQ(timeStep, net.timeStep);
        ASSERT_EQ(Fired[0], net.Fired[0]);
        ASSERT_EQ(std::bit_cast<std::uint32_t>(Threshold), std::bit_cast<std::uint32_t>(net.Threshold));
        ASSERT_EQ(SystemVar::GetIntVar("NumTiesPicked"), net.tiesPicked);
        for (std::uint32_t i = 0; i < ni; ++i) {
            ASSERT_EQ(zi[i], net.zi[i]) << "neuron " << i;
            ASSERT_EQ(std::bit_cast<std::uint32_t>(somaExc[i]), std::bit_cast<std::uint32_t>(net.somaExc[i]))
                << "neuron " << i;
        }
        for (std::uint32_t post = 0; post < ni; ++post) {
            for (std::uint32_t k = 0; k < FanInCon[post]; ++k) {
                const DendriticSynapse& a = synapse(inRowIndex(post) + k);
                const ref::Syn& b = net.inMatrix[post][k];
                ASSERT_EQ(std::bit_cast<std::uint32_t>(a.weight), std::bit_cast<std::uint32_t>(b.weight))
                    << "synapse " << post << "/" << k;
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
    // age past the decay table.
    const struct {
        std::uint32_t n, minD, maxD;
        bool ties;
        int onlyType;  // a PostSyn type: the rows in blocks of one type (-1: types mixed)
        std::uint32_t typeCount;
        int steps, trial, modFrom;
    } rounds[] = {
        {40, 1, 1, false, -1, 4, 300, 70, 0}, {120, 1, 3, false, -1, 4, 300, 70, 2},
        {60, 2, 3, false, -1, 4, 300, 50, 0}, {90, 1, 2, true, -1, 4, 300, 70, 1},
        {30, 1, 1, true, -1, 4, 200, 40, 0},  {40, 1, 2, false, -1, 4, 700, 700, 0},
        {150, 1, 1, false, 0, 4, 300, 70, 0},
        // Slowly decaying types, trials short enough that the windows and
        // times of one trial are still open at the start of the next.
        {80, 1, 2, false, -1, 7, 400, 25, 0}, {150, 1, 1, false, 4, 7, 400, 25, 0},
        {150, 1, 1, false, 3, 7, 400, 30, 0},
    };
    int round = 0;
    for (const auto& r : rounds) {
        build(round, r.n, r.minD, r.maxD, r.ties, r.onlyType, r.typeCount);
        const StepParams params = BuildStepParams();
        for (int step = 0; step < r.steps; ++step) {
            if (step % r.trial == 0) reset(params);
            const xInput input = randomInput();
            const bool synMod = step % r.trial >= r.modFrom;
            CompPresent(params, input, synMod);
            net.compPresent(input, synMod);
            compare(round, step);
            if (HasFatalFailure()) return;
        }
        EXPECT_GT(net.tiesPicked, r.ties ? 0 : -1);
        ++round;
    }
}

}  // namespace
