// The dendritic and somatic stages of a time step: the dendritic
// excitation with optional dendritic inhibition, the three dendritic queues
// of every neuron, the decay of the somatic excitation, and the filtering of
// the queues into the somatic excitation (with, in a free-running step, the
// external drive, the threshold and the shunting inhibition).
#pragma once

#include <vector>

#include "engine/step_params.h"
#include "model/x_input.h"

// dendExc from sumwz (sums within 1e-8 of zero give 0), divided by the
// dendritic inhibition term when useDendInh is on; the queues of the
// previous step's firers are emptied in populations whose type dumps its
// dendrite; then the step's three values are pushed into the queues.
void CalcDendriticExcitation(const StepParams& params);

// Pushes exc[i], inhdiv[i] and inhsub[i] into the three queues of neuron i,
// population by population, stopping after the first population that
// reaches the end of the queues or of exc. Queue lengths do not change.
void enqueueDendriticResponse(const std::vector<float>& exc, const std::vector<float>& inhdiv,
                              const std::vector<float>& inhsub);

// Every neuron of a population gets three queues of zeros as long as its
// type's combinedFilter; neurons outside every population get none.
void resetDendriticQueues();

// Decay and dump of somaExc, once per step before the filtering.
void CalcSomaDecay(const StepParams& params);

// Adds the filtered queues to somaExc. In a competitive step that is all; in
// a free-running step the driven neurons also get DGstrength, Threshold is
// set (to the last population's value), and with useSomaInh the shunting
// inhibition divides somaExc.
void CalcDendriticToSomaInput(const StepParams& params, const xInput& input, bool competitive);
