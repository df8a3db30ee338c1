// Synapse records of the network.
#include "network/dendritic_synapse.h"

Noise& DendriticSynapse::SynNoise = ProgramState::SynNoise;
