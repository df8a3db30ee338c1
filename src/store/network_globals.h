// Scalar globals of the built network that every subsystem may read: the
// neuron count, the axonal-delay bounds, the connection count and the
// inhibition constants. The network arrays themselves live with the network.
#pragma once

#include <cstdint>

extern std::uint32_t maxAxonalDelay;
extern std::uint32_t minAxonalDelay;
extern std::uint32_t ni;
extern std::uint32_t NumNetworkCon;
// ni at the last @CreateNetwork: the size of the network arrays, which stay
// as built when ni is set again; 0 before the first network.
extern std::uint32_t BuiltNi;
extern float K0Soma, KFBSoma, KFFSoma;
extern bool useSomaInh;
extern float K0Dend, KFBDend, KFFDend;
extern bool useDendInh;

// Start-up values: delays 1, ni from the variable, no connections, the
// inhibition constants from their variables with both inhibitions off.
void ResetNetworkGlobals();
