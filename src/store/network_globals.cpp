// Scalar globals of the built network.
#include "store/network_globals.h"

#include "store/system_var.h"

// Holds the shared network scalars and reloads them from script variables. The reset leaves
// BuiltNi untouched, so ni can move while BuiltNi keeps its value.
std::uint32_t maxAxonalDelay = 1;
std::uint32_t minAxonalDelay = 1;
std::uint32_t ni = 0;
std::uint32_t NumNetworkCon = 0;
std::uint32_t BuiltNi = 0;
float K0Soma = 0, KFBSoma = 0, KFFSoma = 0;
bool useSomaInh = false;
float K0Dend = 0, KFBDend = 0, KFFDend = 0;
bool useDendInh = false;

void ResetNetworkGlobals()
{
    minAxonalDelay = 1;
    maxAxonalDelay = 1;
    ni = static_cast<std::uint32_t>(SystemVar::GetIntVar("ni"));
    NumNetworkCon = 0;
    K0Dend = SystemVar::GetFloatVar("K0Dend");
    KFBDend = SystemVar::GetFloatVar("KFBDend");
    KFFDend = SystemVar::GetFloatVar("KFFDend");
    useDendInh = false;
    // The Soma values read the variables without a suffix (K0, not K0Soma), unlike the Dend ones
    // above.
    K0Soma = SystemVar::GetFloatVar("K0");
    KFBSoma = SystemVar::GetFloatVar("KFB");
    KFFSoma = SystemVar::GetFloatVar("KFF");
    useSomaInh = false;
}
