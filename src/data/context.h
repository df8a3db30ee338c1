// The @Context command and the per-neuron context-length statistic it shares
// with the weight analysis: how many steps a neuron fires within its one
// firing episode, silent gaps of up to a tolerance bridged, and whether it
// fires in a second episode (refired).
#pragma once

#include <span>

#include "core/arg_token.h"

// Context length of one firing series (0 silent, anything else firing) over
// its steps 0..T-1; series must hold at least T bytes. split is set when the
// neuron fires in a second episode; with loop the series is taken as circular
// from the step where the second episode begins, and only a further episode
// counts as a split. len is the episode's length (the first episode's when
// split without loop).
void getContextStats(std::span<const unsigned char> series, int T, int tol, int loop, bool& split,
                     int& len);

void Context(ArgTokenList& args);
