// External input of the network: turning a sequence into one xInput per
// pattern, either as a thinned copy of each pattern or drawn neuron by neuron
// with a theta-modulated firing probability, and the per-type theta settings.
#pragma once

#include <cstdint>
#include <vector>

#include "model/neuron_type.h"
#include "model/x_input.h"
#include "store/system_var.h"

// The settings of the theta wave that modulates drawn input.
struct ThetaSettings {
    int Period = 9;          // time steps per cycle
    float Amplitude = 0.0f;  // below 1e-8: no modulation
    float MidPoint = 1.0f;   // the firing probability around which p swings
    float Phase = 1.0f;      // radians
    bool UseSin = true;      // sine wave, else the gamma-shaped pulse

    // The script variables of those names.
    static ThetaSettings FromVariables();
};

// Replaces each of Period, Amplitude, MidPoint, Phase and UseSin by the
// type's parameter of that name when the type sets it; the others keep
// their values.
void getThetaSettings(const NeuronType& type, int& Period, float& Amplitude, float& MidPoint, float& Phase,
                      bool& UseSin);

// The gamma-shaped theta pulse at phase x (radians): -1 for the first sixth
// of each cycle, then a steep rise to about +1 and a slow fall.
double GammaWave(double x);

// One input per pattern. noise below 1e-8 copies each pattern and clears a
// share noiseF of its neurons at random; noise at least 1e-8 drives each
// listed neuron with the theta-modulated probability. driven grows by the
// neurons counted (the pattern sizes when copying, the neurons actually
// driven when drawing) and steps by one per pattern; neither is reset here,
// so steps carries the theta phase from one call to the next (64-bit, so
// that no long run overflows them). A pattern holding an index of ni or
// more ends the run.
std::vector<xInput> GenerateInputSequence(const UISeq& sequence, float noise, float noiseF,
                                          std::int64_t& driven, std::int64_t& steps);

// The copied regime for one input whose flags are already set: clears
// round(numDriven * noiseF) of them (at most all of them) by drawing indices
// below largest + 1 from the sequence generator. A pattern whose largest
// index is 0 is never thinned.
void ThinInput(xInput& input, std::uint32_t largest, float noiseF);
