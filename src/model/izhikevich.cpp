// Izhikevich presets, the explicit-variable count and the creation check.
#include "model/izhikevich.h"

const char* const IzhPresetNames[IzhPresetCount] = {"IzhA", "IzhB", "IzhC", "IzhD", "IzhE",
                                                    "IzhF", "IzhVMax", "IzhvStart", "IzhuStart"};

std::vector<float> assignIzhParams(const std::string&) { return std::vector<float>(IzhPresetCount, 0.0f); }
int GetIzhExplicitCount() { return 0; }
void CheckIzhikevich() {}
