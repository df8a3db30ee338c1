// Cell recording: for chosen neurons, one line per step listing the weights
// and presynaptic neurons of the incoming synapses whose presynaptic neuron
// fired, appended to a text file.
#pragma once

#include <string>
#include <vector>

// Appends one line for cell to fileName: the elapsed time since the first
// cell record of the process (in the time unit deltaT, or -100 ln(alpha)),
// then "weight pre " for each incoming synapse whose presynaptic neuron fired
// in the latest step, then "-1". A cell outside the network, no time unit
// or a file that cannot be opened or written ends the run.
void RecordSynapticFiring(int cell, const std::string& fileName);

// The -cellrec list of @Train and @Test after a step: an odd count ends the
// run; otherwise each (cell, file) pair is recorded in order.
void RecordCells(const std::vector<std::string>& pairs);
