// The weight analysis of the built network: @WeightAnalysis bins the weights
// of the fan-in synapses of all neurons, of the neurons that fire in a named
// sequence, or of those with a given context length in it, stores the
// histogram as the matrix WeightBuffer (bin centres, fraction of the counted
// weights, fraction of all the network's synapses), sets AveAllWeights,
// AveNonZeroWeights and FracZeroWeights and prints a report.
#pragma once

#include <cstdint>

#include "core/arg_token.h"

// @WeightAnalysis( [-bins B] [-con k] [-tol t] [-name S] [-used|-unused]
//                  [-loop|-noloop] [-sum|-nosum] [-zero cut] )
void WeightAnalysis(ArgTokenList& args);

// The histogram bin of weight w among `bins` bins of width 1/bins over 0..1:
// the integer part of bins x w, limited to 0..bins-1, formed in double so
// that huge and infinite weights land in the last bin; NaN lands in bin 0.
std::uint32_t WeightBin(double w, std::uint32_t bins);
