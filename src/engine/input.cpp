// Input generation: copied and thinned patterns, or theta-modulated draws.
#include "engine/input.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "calc/calculator.h"
#include "core/error_report.h"
#include "core/tolerance.h"
#include "model/population.h"
#include "random/noise.h"
#include "store/network_globals.h"
#include "store/program_state.h"

namespace {

// Turns a sequence of patterns into input flags, in one of two ways chosen by noise. Below the
// tolerance each pattern is copied and ThinInput clears some of its flags; otherwise each listed
// neuron is drawn against a probability that can follow a sine or gamma-shaped wave, with settings
// from the script variables that a population's type may override. Both ways draw through
// seqDeviate, so the order of patterns and neurons decides which deviate each one gets. The
// caller's steps counter supplies the phase of the wave.
constexpr double TwoPi = 6.283185307179586;
constexpr double ThirdPi = 1.0471975511965976;

// Beyond this many cycles the phase is first brought near the cycle with
// fmod; the step-by-step reduction below would take that many iterations.
constexpr double FarPhase = TwoPi * 16777216.0;

double seqDeviate()
{
    ProgramState& program = *ProgramState::Current;
    program.ensureSeeds();
    return program.SeqNoise.TRandDbl();
}

// The settings of each population, and those of a neuron outside every
// population (the variables alone).
struct PopulationTheta {
    std::uint32_t first;
    std::uint32_t last;
    ThetaSettings theta;
};

const ThetaSettings& settingsOf(std::uint32_t neuron, const std::vector<PopulationTheta>& populations,
                                const ThetaSettings& variables)
{
    // Where ranges overlap, the first population listed wins.
    for (const PopulationTheta& p : populations)
        if (p.first <= neuron && neuron <= p.last) return p.theta;
    return variables;
}

// The probability that a listed neuron is driven at this step.
float drivenProbability(const ThetaSettings& theta, std::int64_t steps)
{
    // This test comes before the Period check, so a Period of 0 is accepted as long as there is no
    // modulation.
    if (theta.Amplitude < FloatTolerance) return theta.MidPoint;
    if (theta.Period == 0)
        ErrorExit("Error in GenerateInputSequence: Period is 0, so noisy input has no theta wave. "
                  "Set Period to a whole number of time steps other than 0.");
    // With Period 9 and Phase 1, step 0 gives x = 1; for MidPoint 0.5 and Amplitude 0.2 the sine
    // wave then yields 0.5 + 0.2 * 0.841 = 0.668.
    const double x = static_cast<double>(steps) * TwoPi / theta.Period + static_cast<double>(theta.Phase);
    const double wave = theta.UseSin ? std::sin(x) : GammaWave(x);
    return static_cast<float>(static_cast<double>(theta.MidPoint) + theta.Amplitude * wave);
}

}  // namespace

ThetaSettings ThetaSettings::FromVariables()
{
    ThetaSettings t;
    t.Period = SystemVar::GetIntVar("Period");
    t.Amplitude = SystemVar::GetFloatVar("Amplitude");
    t.MidPoint = SystemVar::GetFloatVar("MidPoint");
    t.Phase = SystemVar::GetFloatVar("Phase");
    t.UseSin = SystemVar::GetIntVar("UseSin") != 0;
    return t;
}

void getThetaSettings(const NeuronType& type, int& Period, float& Amplitude, float& MidPoint, float& Phase,
                      bool& UseSin)
{
    Period = type.getParameter("Period", Period);
    Amplitude = type.getParameter("Amplitude", Amplitude);
    MidPoint = type.getParameter("MidPoint", MidPoint);
    Phase = type.getParameter("Phase", Phase);
    UseSin = type.getParameter("UseSin", UseSin ? 1 : 0) != 0;
}

double GammaWave(double x)
{
    if (!std::isfinite(x))
        ErrorExit("Error in GenerateInputSequence: the theta phase is not a finite number; "
                  "check Phase and Period.");
    // fmod keeps the sign, so a far negative phase lands above -TwoPi and a single turn of the
    // second loop brings it into the cycle.
    if (std::fabs(x) > FarPhase) x = std::fmod(x, TwoPi);
    while (x > TwoPi) x -= TwoPi;
    while (x < 0) x += TwoPi;
    if (x < ThirdPi) return -1.0;
    const double y = x - ThirdPi;
    return 2.0 * y * gampdf(y, 0.4, 1.8) / 0.2095 - 1.0;
}

void ThinInput(xInput& input, std::uint32_t largest, float noiseF)
{
    if (!(noiseF > FloatTolerance) || largest == 0) return;
    // Ten driven neurons with noiseF 0.25 give 2.5 + 0.5 = 3 removals.
    const float product = static_cast<float>(input.numDriven) * noiseF;
    const double rounded = static_cast<double>(product) + 0.5;
    // More removals than set flags could never finish: all of them go.
    std::int64_t n = rounded >= static_cast<double>(input.numDriven) ? input.numDriven
                                                                      : static_cast<std::int64_t>(rounded);
    if (n <= 0) return;
    // Kept just under largest + 1, so that even a deviate of 1 truncates to largest and not one
    // past it.
    const double bound = static_cast<double>(largest) + 1.0 - FloatEpsilon;
    while (n > 0) {
        const std::size_t index = static_cast<std::size_t>(seqDeviate() * bound);
        // A draw that hits a clear flag uses up a deviate without counting towards n, so the
        // number of draws varies from call to call.
        if (input.isDriven[index]) {
            input.isDriven[index] = 0;
            --input.numDriven;
            --n;
        }
    }
}

std::vector<xInput> GenerateInputSequence(const UISeq& sequence, float noise, float noiseF,
                                          std::int64_t& driven, std::int64_t& steps)
{
    std::vector<xInput> inputs;
    if (sequence.empty()) return inputs;

    const ThetaSettings variables = ThetaSettings::FromVariables();
    const bool drawn = !(noise < FloatTolerance);
    std::vector<PopulationTheta> populations;
    if (drawn) {
        for (const Population& p : Population::Member) {
            PopulationTheta entry{p.firstNeuron, p.lastNeuron, variables};
            if (p.neuronType)
                getThetaSettings(*p.neuronType, entry.theta.Period, entry.theta.Amplitude, entry.theta.MidPoint,
                                 entry.theta.Phase, entry.theta.UseSin);
            populations.push_back(entry);
        }
    }

    inputs.reserve(sequence.size());
    for (const std::vector<unsigned>& pattern : sequence) {
        xInput input;
        input.isDriven.assign(ni, 0);
        std::uint32_t largest = 0;
        for (unsigned i : pattern) largest = std::max<std::uint32_t>(largest, i);
        // Has to precede the flag accesses below, which index isDriven without a check of their
        // own.
        if (!pattern.empty() && largest >= ni) ErrorExit("Input pattern larger than network\n");

        if (!drawn) {
            // Repeats count here but not in numDriven: the pattern 3, 3, 5 adds 3 to driven and
            // sets two flags. Thinning does not lower driven afterwards.
            driven += static_cast<std::int64_t>(pattern.size());
            for (unsigned i : pattern) {
                if (input.isDriven[i]) continue;
                input.isDriven[i] = 1;
                ++input.numDriven;
            }
            ThinInput(input, largest, noiseF);
        } else {
            for (unsigned i : pattern) {
                const float p = drivenProbability(settingsOf(i, populations, variables), steps);
                // A probability above 1 skips the draw and leaves the generator untouched; one
                // that is not a number still uses a draw but drives nothing.
                if (!(p > 1.0f) && !(seqDeviate() < p)) continue;
                if (!input.isDriven[i]) {
                    input.isDriven[i] = 1;
                    ++input.numDriven;
                }
                // A repeated neuron is tried once per listing, and each success counts here.
                ++driven;
            }
        }
        inputs.push_back(std::move(input));
        ++steps;
    }
    return inputs;
}
