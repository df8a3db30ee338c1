// Network creation: the @CreateNetwork command, which reseeds the generators,
// releases and allocates the network state and builds its connectivity at
// random or from a file, the random builder SetConnectivity and the wiring
// it shares with the weights-file builder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/arg_token.h"

// @CreateNetwork( [-mindelay n] [-maxdelay n] [-mean w] [-low w] [-high w]
//                 [-std s] [-dist point|uniform|normal] [-connfrom file]
//                 [-self|-noself] )
void CreateNetwork(ArgTokenList& args);

// Builds random connectivity into the allocated state: every neuron gets the
// same fan-in of distinct presynaptic neurons drawn from
// StartNeuron..EndNeuron (itself only when allowSelf is non-zero), with
// weights p1 ('p' or any other letter), uniform on [p1, p2] ('u') or normal
// with mean p1 and standard deviation p2 kept within [lo, hi] ('n'). Sets
// AveWij, AveWij0 and FracZeroWij.
void SetConnectivity(const int& allowSelf, const char& dist, const float& p1, const float& p2, const float& lo,
                     const float& hi);

// The fan-in of random connectivity over `candidates` presynaptic neurons
// (Con x candidates, rounded), after the refusals that depend on the
// variables and the arguments of SetConnectivity alone: a negative Con, a
// fan-in that cannot be drawn from distinct neurons, more than 4294967295
// synapses, normal weights that practically never fall within [lo, hi].
// Allocates nothing, so that @CreateNetwork makes them before the network's
// memory is taken.
std::uint32_t CheckedFanIn(int allowSelf, char dist, float p1, float p2, float lo, float hi, std::uint32_t candidates);

// Wires the rows that MakeSynapseRows made, in row order, as excitatory
// synapses of the "default" synapse type: synapse s (whose presynaptic
// neuron SetWiringPre gave) goes into slot delays[s]-1 of its presynaptic
// neuron, or, when delays is empty, into the first slot with room; then
// makes the groups and the storage of the learning rules.
void WireDefaultSynapses(const std::vector<std::uint32_t>& delays);

// Ends the run when a network of ni neurons cannot hold `slots` delay slots
// per neuron (the per-neuron delay tables would not fit in memory); `what`
// says where the delay came from. When not even one slot per neuron fits,
// the message names the neuron count instead.
void CheckDelayTable(std::uint64_t slots, const std::string& what);
