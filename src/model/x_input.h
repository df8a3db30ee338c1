// The external input of one time step: which principal neurons are driven
// and how many. Kept beside the model because the feed-forward interneurons
// read it; input generation fills it.
#pragma once

#include <cstdint>
#include <vector>

struct xInput {
    std::vector<unsigned char> isDriven;  // one flag per neuron, 1 when driven
    std::int64_t numDriven = 0;           // the number of flags that are 1
};
