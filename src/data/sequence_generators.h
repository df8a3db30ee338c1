// The sequence generators @MakeSequence (regular groups of neurons moving
// along with overlap and stutter) and @MakeRandSequence (random patterns from
// a range of neurons). Both draw from the program's sequence generator.
#pragma once

#include "core/arg_token.h"

// @MakeSequence: consecutive groups of -non neurons, each next group starting
// -non minus -ol neurons further on after every -st filled patterns; each
// neuron kept with probability -p.
void MakeSequence(ArgTokenList& args);

// @MakeRandSequence: patterns of random neurons from -Nstart..-Nend, either
// exactly round(p * range) of them (forced) or each kept with probability p.
void MakeRandSequence(ArgTokenList& args);
