// Test helper: small networks built by hand in the engine's network state
// (populations, synapse and neuron types under fresh names, synapses with
// given presynaptic neurons, delays, weights, kinds and types), and a quiet
// reset of short-term state without reset activity; the fixture of the engine
// units, on the runtime of the shared fixture.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/cpu_features.h"
#include "engine/integration.h"
#include "engine/synaptic_activation.h"
#include "model/population.h"
#include "model/synapse_type.h"
#include "network/network_state.h"
#include "store/network_globals.h"
#include "runtime_fixture.h"

namespace testnet {

enum Kind { Exc = 0, InhDiv = 1, InhSub = 2 };

struct SynSpec {
    std::uint32_t pre, post, delay;
    float weight;
    Kind kind;
    SynapseType* type;
};

inline std::string freshName(const char* stem)
{
    static int counter = 0;
    return std::string(stem) + std::to_string(++counter);
}

// A synapse type registered under a fresh name (transmitProb = 1 - failRate).
inline SynapseType* synapseType(LearningRuleType rule, float mu, std::uint32_t R, float alpha, float Ksyn = 1.0f,
                                float failRate = 0.0f)
{
    return &SynapseType::addMember(freshName("testSyn"), rule, mu, R, alpha, Ksyn, failRate, "default", "default");
}

inline NeuronType* neuronType(bool divisive = false)
{
    return &NeuronType::addMember(freshName("testNeuron"), !divisive, divisive, ThresholdType::Simple);
}

// Builds the network state for n neurons with the synapses given, which
// must be listed by postsynaptic neuron in ascending order: the fan-in of
// each neuron in the order given, the outgoing index in the same (wiring)
// order. The populations must be in Population::Member already.
inline void build(std::uint32_t n, std::uint32_t minD, std::uint32_t maxD, const std::vector<SynSpec>& specs)
{
    ni = n;
    minAxonalDelay = minD;
    maxAxonalDelay = maxD;
    DeAllocateMemory();
    AllocateMemory();
    StartNeuron = 0;
    EndNeuron = n - 1;
    for (const SynSpec& s : specs) {
        FanInCon[s.post] += 1;
        FanOutCon(s.pre, s.delay - 1) += 1;
    }
    MakeSynapseRows("test");
    FillFanOutMatrices();
    Wiring wiring;
    std::vector<std::uint32_t> placed(n, 0);
    for (const SynSpec& s : specs) {
        const std::uint32_t index = inRowIndex(s.post) + placed[s.post]++;
        synapse(index).weight = s.weight;
        SetWiringPre(index, s.pre);
        wiring.place(index, s.delay - 1, s.post);
        wiring.setKindAndType(index, s.kind == Exc, s.kind == InhDiv, s.type);
    }
    wiring.finish();
    EnsureRuleStorage();
}

// Whether the synaptic stage takes the learning rows in vector form when
// asked: as the stage decides it, the rows are built for every x86 target and
// run where the CPU runs AVX2.
inline bool vectorRowsRun()
{
#if defined(__x86_64__) || defined(__i386__)
    return CpuRunsAvx2();
#else
    return false;
#endif
}

// The moving average of synapse s: its own once it left its group, else
// its group's.
inline float synapseMvgAvg(std::uint32_t s) { return synapseIsPrivate(s) ? PrivateMvgAvg[s] : synapseGroup(s).mvgAvg; }

// The short-term state of a reset, without reset activity.
inline void quietReset()
{
    Fired.reset(static_cast<std::size_t>(maxAxonalDelay) + 1, ni);
    somaExc.assign(ni, 0.0f);
    VarKConductanceArray.assign(ni, 0.0f);
    zi.assign(ni, 0);
    timeStep = 0;
    ForgetAllActivations();
    resetDendriticQueues();
}

inline xInput input(std::uint32_t n, const std::vector<std::uint32_t>& driven)
{
    xInput in;
    in.isDriven.assign(n, 0);
    for (std::uint32_t i : driven) in.isDriven[i] = 1;
    in.numDriven = static_cast<std::int64_t>(driven.size());
    return in;
}

// The runtime as start-up leaves it (variables at their defaults, the
// generators seeded from `seed`, the network globals at their start-up
// values, no populations), emptied again after the test.
class EngineTest : public testrt::RuntimeTest {};

}  // namespace testnet
