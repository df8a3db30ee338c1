// Izhikevich presets (the twenty neuro-computational features of
// Izhikevich 2004), the count of explicitly set Izhikevich variables and the
// check run when the network is created.
#include "model/izhikevich.h"

#include <cmath>

#include "core/error_report.h"
#include "core/tolerance.h"
#include "model/model_report.h"
#include "store/system_var.h"

// Turns a preset letter into nine neuron parameters and, separately, checks that the Izhikevich
// script variables are set as a complete group. CreateNeuronType stores each value from
// assignIzhParams under the name at the same index of this table, so the table, the returned
// vector and IzhPresetIndex must keep one order. CheckIzhikevich takes its count from
// GetIzhExplicitCount, which reads script variables alone and does not see parameters held by a
// NeuronType.
const char* const IzhPresetNames[IzhPresetCount] = {"IzhA", "IzhB", "IzhC", "IzhD", "IzhE",
                                                    "IzhF", "IzhVMax", "IzhvStart", "IzhuStart"};

namespace {

struct Preset {
    char letter;
    float a, b, c, d, vCoef, vConst;
};

constexpr Preset Presets[] = {
    {'A', 0.02f, 0.2f, -65.0f, 6.0f, 5.0f, 140.0f},    {'B', 0.02f, 0.25f, -65.0f, 6.0f, 5.0f, 140.0f},
    {'C', 0.02f, 0.2f, -50.0f, 2.0f, 5.0f, 140.0f},    {'D', 0.02f, 0.25f, -55.0f, 0.05f, 5.0f, 140.0f},
    {'E', 0.02f, 0.2f, -55.0f, 4.0f, 5.0f, 140.0f},    {'F', 0.01f, 0.2f, -65.0f, 8.0f, 5.0f, 140.0f},
    {'G', 0.02f, -0.1f, -55.0f, 6.0f, 4.1f, 108.0f},   {'H', 0.2f, 0.26f, -65.0f, 0.0f, 5.0f, 140.0f},
    {'I', 0.02f, 0.2f, -65.0f, 6.0f, 5.0f, 140.0f},    {'J', 0.05f, 0.26f, -60.0f, 0.0f, 5.0f, 140.0f},
    {'K', 0.1f, 0.26f, -60.0f, -1.0f, 5.0f, 140.0f},   {'L', 0.02f, -0.1f, -55.0f, 6.0f, 4.1f, 108.0f},
    {'M', 0.03f, 0.25f, -60.0f, 4.0f, 5.0f, 140.0f},   {'N', 0.03f, 0.25f, -52.0f, 0.0f, 5.0f, 140.0f},
    {'O', 0.03f, 0.25f, -60.0f, 4.0f, 5.0f, 140.0f},   {'P', 0.1f, 0.26f, -60.0f, 0.0f, 5.0f, 140.0f},
    {'Q', 1.0f, 0.2f, -60.0f, -21.0f, 5.0f, 140.0f},   {'R', 0.02f, 1.0f, -55.0f, 4.0f, 5.0f, 140.0f},
    {'S', -0.02f, -1.0f, -60.0f, 8.0f, 5.0f, 140.0f},  {'T', -0.026f, -1.0f, -45.0f, -2.0f, 5.0f, 140.0f},
};

constexpr float Peak = 30.0f;

}  // namespace

std::vector<float> assignIzhParams(const std::string& letter)
{
    // Stays null for an empty text, a text of several characters or a letter outside the table;
    // all of these end the run below.
    const Preset* preset = nullptr;
    if (letter.size() == 1)
        for (const Preset& p : Presets)
            if (p.letter == letter[0]) preset = &p;
    if (!preset) PlainErrorExit("Unrecognized Izhikevich neuron type: '" + letter + "'");

    const Preset& p = *preset;
    float vStart;
    float uStart;
    // With b = 1, R would need the square root of (5 - 1)^2 - 0.16 * 140 = 16 - 22.4, which is
    // negative and would give NaN, so its start values are fixed.
    if (p.letter == 'R') {
        // The membrane equation has no resting point for R.
        vStart = -65.0f;
        uStart = -16.0f;
    } else {
        // The lower root of 0.04 v^2 + (vCoef - b) v + vConst = 0.
        const float bMinusCoef = p.b - p.vCoef;
        const float coefMinusB = p.vCoef - p.b;
        const float squared = coefMinusB * coefMinusB;
        // 12.5 is 1 / (2 * 0.04) and 0.16 is 4 * 0.04. For A this gives 12.5 * (-4.8 - sqrt(23.04
        // - 22.4)) = 12.5 * -5.6 = -70, and uStart becomes 0.2 * -70 = -14.
        vStart = static_cast<float>(
            12.5 * (static_cast<double>(bMinusCoef) -
                    std::sqrt(static_cast<double>(squared) - 0.16 * static_cast<double>(p.vConst))));
        uStart = p.b * vStart;
    }
    // The order must follow IzhPresetIndex, since the caller picks the names by position.
    return {p.a, p.b, p.c, p.d, p.vCoef, p.vConst, Peak, vStart, uStart};
}

int GetIzhExplicitCount()
{
    int count = 0;
    // IzhE, IzhF and IzhVMax are left out, so setting one of them does not demand the rest.
    for (const char* name : {"IzhA", "IzhB", "IzhC", "IzhD", "IzhvStart", "IzhuStart"}) {
        const float v = SystemVar::GetFloatVar(name);
        // -1 is the start value and means unset.
        if (std::fabs(static_cast<double>(v) + 1.0) > FloatTolerance) ++count;
    }
    return count;
}

void CheckIzhikevich()
{
    const int n = GetIzhExplicitCount();
    if (n == 0) return;
    if (n < 6)
        ErrorExit("Error: If any of IzhA, IzhB, IzhC, IzhD, IzhvStart, or\nIzhuStart are set, then they must all "
                  "be set.");
    const float deltaT = SystemVar::GetFloatVar("deltaT");
    if (std::fabs(static_cast<double>(deltaT) + 1.0) < FloatTolerance)
        ErrorExit("Error: If Izhikevich model is being used, then\ndeltaT must also be set.");
}
