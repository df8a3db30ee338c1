// Reset of the network's short-term state (firing history, somatic
// excitation, K conductance, clock, synaptic activations, Izhikevich values,
// dendritic queues, interneurons), followed by a short burst of reset
// activity, and the @ResetFiring command.
#pragma once

#include "core/arg_token.h"

struct StepParams;

// Clears the short-term state, then drives the reset activity through the
// synaptic and dendritic stages at time step 0: every pattern of the
// sequence named by ResetPattern, or, when ResetPattern is "", as many steps
// of random activity (the share ResetAct of each population) as the longest
// combined filter has entries. Prints "Reset done." at the end.
void ResetSTM();
// The same with the step parameters of the run that resets.
void ResetSTM(const StepParams& params);

// @ResetFiring(): runs ResetSTM on request; refused before @CreateNetwork.
void ResetFiring(ArgTokenList& args);
