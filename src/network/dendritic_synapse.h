// Synapse records of the network; here the generator of synaptic failures.
#pragma once

#include "random/noise.h"
#include "store/program_state.h"

class DendriticSynapse {
public:
    // Draws synaptic failures; seeded with every other generator.
    static Noise& SynNoise;
};
