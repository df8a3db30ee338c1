// The synaptic stage of a time step and the learning rule that follows the
// firing decision: delivery of the spikes in the firing history through the
// axonal-delay fan-out (with random transmission failures, the NMDA-like
// trace bookkeeping of each delivered group or private trace and its recent
// activation times), the three per-neuron input sums, the external input,
// and the weight change of every synapse into a neuron that fired.
#pragma once

#include <cstdint>

#include "engine/step_params.h"
#include "model/x_input.h"
#include "network/dendritic_synapse.h"
#include "network/network_state.h"

// Rewrites sumwz, sumwz_inhdiv and sumwz_inhsub from the deliveries of this
// step and the external input. At timeStep 0 it first forgets every
// activation, so that each call at time 0 treats its deliveries as first
// deliveries. Only the traces activated since the last reset can hold an
// activation then (the reset marks every trace as not activated), so the
// forgetting walks those alone, not the whole network.
//
// Delays are taken from the shortest up; the deliveries of delay d are the
// slots (pre, d-1) of the neurons in history entry d-1, in list order, each
// slot in wiring order. Each delivery takes its own failure draw, in that
// order. A synapse whose draw fails while it is in its group gets a private
// trace, a copy of the group's trace as it was before this delivery; the
// groups of a slot are updated once each, after every draw of that slot.
void CalcSynapticActivation(const StepParams& params, const FiringHistory& history, const xInput& input);

// Changes the weight of every incoming synapse of each neuron in entry 0 of
// Fired by its type's learning rule, at the current timeStep.
void SynapticModification(const StepParams& params);

// Marks every trace as not activated (lastActivation -501) and empties
// every activation-time list: the synapse part of the reset of short-term
// state. Also forgets which traces the last steps at time 0 activated.
void ForgetAllActivations();

// Synaptic deliveries attempted since the start of the process (a delivery
// that fails at random counts too): the benchmark's measure of work.
extern std::uint64_t SynapticDeliveries;

// Failure draws taken since the start of the process.
extern std::uint64_t FailureDrawsTaken;
inline constexpr std::uint64_t NoForcedFailure = ~std::uint64_t{0};

// How SynapticModification finds the rule's values of a group synapse: Auto
// computes them once per group for the step when the fired rows hold at
// least as many synapses as there are groups, else per synapse from its
// trace; the other two force one way.
enum class LearningPath { Auto, PerGroup, PerTrace };

// The switches through which tests force one path of the synaptic stage
// (every path gives the same bits), and what the stage tells them back.
// Runs of the program leave the switches as they start.
struct SynapticSeams {
    // The number of the one failure draw that reads 1.0 in place of its
    // deviate (a failure at any transmitProb up to 1); NoForcedFailure for none.
    std::uint64_t forcedFailureDraw = NoForcedFailure;
    LearningPath learningPath = LearningPath::Auto;
    // Whether SynapticModification may use its AVX2 rows where the CPU has
    // them; false runs the scalar rows alone.
    bool vectorRows = true;
    // Blocks of 8 synapses that the AVX2 rows have updated since the start
    // of the process.
    std::uint64_t vectorBlocks = 0;
};
extern SynapticSeams StageSeams;
