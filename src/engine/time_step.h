// One time step of the network, in its two kinds: the free-running step
// (interneurons, synaptic activation, dendritic and somatic integration,
// threshold or Izhikevich firing, then optional interneuron learning and
// synaptic modification) and the competitive step (a fixed share Activity
// of all neurons fires, the forced ones counted: the most excited of the
// others, with ties at the cut-off broken at random).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/competitive.h"
#include "engine/step_params.h"
#include "model/x_input.h"
#include "store/system_var.h"

// The free-running step with the step's input. V and U receive the
// Izhikevich rows of the step (see CalcSomaResponse).
void Present(const StepParams& params, const xInput& input, Matrix& V, Matrix& U, bool interneuronLearning,
             bool synapticModification);

// The competitive step with the step's input.
void CompPresent(const StepParams& params, const xInput& input, bool synapticModification);

// Appends every neuron first..last as a candidate with its somaExc, except
// the driven neurons when the step forces them (ExtExc and DGstrength
// variables both below 1e-8): those fire at once.
void createSelectArray(const StepParams& params, std::vector<IxSumwz>& items, const xInput& input, int first,
                       int last);

// zi[neuron] := 1 and neuron is appended to entry 0 of Fired.
void FireSingleNeuron(std::uint32_t neuron);

// Time steps of either kind run since the start of the process (for the
// benchmark's figures).
extern std::uint64_t TimeStepsRun;
