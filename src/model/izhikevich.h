// Izhikevich helpers outside the time step: the twenty named presets, the
// count of explicitly set Izhikevich variables and the consistency check run
// when the network is created.
#pragma once

#include <string>
#include <vector>

// Index of each value in the result of assignIzhParams.
enum IzhPresetIndex { IzhPresetA, IzhPresetB, IzhPresetC, IzhPresetD, IzhPresetE, IzhPresetF,
                      IzhPresetVMax, IzhPresetvStart, IzhPresetuStart, IzhPresetCount };

// The nine values of preset letter "A".."T" (already upper-cased): a, b, c,
// d, vCoef (IzhE), vConst (IzhF), peak (IzhVMax), vStart, uStart. Any other
// text ends the run.
std::vector<float> assignIzhParams(const std::string& letter);

// The variable names the nine preset values are stored under, in order.
extern const char* const IzhPresetNames[IzhPresetCount];

// How many of IzhA, IzhB, IzhC, IzhD, IzhvStart, IzhuStart differ from -1.
int GetIzhExplicitCount();

// Ends the run when 1 to 5 of them are set, or all 6 with deltaT at -1.
void CheckIzhikevich();
