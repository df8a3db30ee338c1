// The synaptic stage of a time step and the learning rule that follows the
// firing decision: delivery of the spikes in the firing history through the
// axonal-delay fan-out (with random transmission failures, the NMDA-like
// trace bookkeeping of each delivered synapse and its recent activation
// times), the three per-neuron input sums, the external input, and the
// weight change of every synapse into a neuron that fired.
#pragma once

#include <cstdint>

#include "engine/step_params.h"
#include "model/x_input.h"
#include "network/dendritic_synapse.h"
#include "network/network_state.h"

// Rewrites sumwz, sumwz_inhdiv and sumwz_inhsub from the deliveries of this
// step and the external input. At timeStep 0 it first forgets every
// activation, so that each call at time 0 treats its deliveries as first
// deliveries. Only the synapses activated since the last reset can hold an
// activation then (the reset marks every synapse as not activated), so the
// forgetting walks those alone, not the whole network.
void CalcSynapticActivation(const StepParams& params, const FiringHistory& history, const xInput& input);

// Changes the weight of every incoming synapse of each neuron in entry 0 of
// Fired by its type's learning rule, at the current timeStep.
void SynapticModification(const StepParams& params);

// The trace value Z of synapse syn at step t, e steps after an activation:
// inside an open rise window (t <= riseEnd, and the synapse activated since
// the last reset) the rise from riseStart, capped at 1 past R steps;
// otherwise rise(level, e) for e < R, else fall(e - R).
float TraceValue(const SynapseStepParams& type, const DendriticSynapse& syn, std::int64_t t, std::int64_t e);

// Marks every synapse as not activated (lastActivation -501) and empties
// every activation-time list: the synapse part of the reset of short-term
// state. Also forgets which synapses the last steps at time 0 activated.
void ForgetAllActivations();

// Synaptic deliveries attempted since the start of the process (a delivery
// that fails at random counts too): the benchmark's measure of work.
extern std::uint64_t SynapticDeliveries;
