// The arithmetic of the two firing models of a free-running step, as pure
// functions: the Izhikevich sub-step count and one sub-step of v and u, and
// the relative-refractory threshold curves of threshold neurons.
#pragma once

#include <cmath>
#include <cstdint>

// How deltaT is split into Izhikevich sub-steps.
struct IzhSubSteps {
    int count = 1;
    double dt = 0.0;
};

enum class IzhSubStepProblem { None, NonPositiveThreshold, TooMany };

// One sub-step of length deltaT when deltaT <= thresh; otherwise
// ceil(deltaT / thresh) sub-steps (the quotient in float) of length
// deltaT / count (the float quotient, widened). A threshold of 0 or below,
// or a count beyond the range of int, cannot split the step and is reported.
inline IzhSubStepProblem IzhSplit(float deltaT, float thresh, IzhSubSteps& out)
{
    out.count = 1;
    out.dt = static_cast<double>(deltaT);
    if (!(thresh > 0.0f)) return IzhSubStepProblem::NonPositiveThreshold;
    if (deltaT > thresh) {
        const float quotient = deltaT / thresh;
        const float steps = std::ceil(quotient);
        if (!(steps <= 2147483520.0f)) return IzhSubStepProblem::TooMany;
        out.count = static_cast<int>(steps);
        out.dt = static_cast<double>(deltaT / static_cast<float>(out.count));
    }
    return IzhSubStepProblem::None;
}

// The Izhikevich parameters of one population.
struct IzhParams {
    float A = 0, B = 0, C = 0, D = 0, E = 0, F = 0, IMult = 0, VMax = 0;
    bool variantR = false;  // the per-type IzhType is "R" (compared upper-cased)
};

// The new v of one sub-step from v and u (after the peak reset): in double,
// except the float products E*v and IMult*somaExc; rounded to float.
inline float IzhNextV(const IzhParams& p, float v, float u, float somaExc, double dt)
{
    const float ev = p.E * v;
    const float input = p.IMult * somaExc;
    const double vd = static_cast<double>(v);
    const double slope = 0.04 * vd * vd + static_cast<double>(ev) + static_cast<double>(p.F) -
                         static_cast<double>(u) + static_cast<double>(input);
    return static_cast<float>(vd + slope * dt);
}

// The new u of one sub-step: u + (B*v - u)*A*dt, or for the variant R
// u + (v + 65)*A*dt*B; the bracket in float, the rest in double, rounded.
inline float IzhNextU(const IzhParams& p, float v, float u, double dt)
{
    const double ud = static_cast<double>(u);
    if (p.variantR) {
        const float bracket = v + 65.0f;
        return static_cast<float>(ud + static_cast<double>(bracket) * static_cast<double>(p.A) * dt *
                                           static_cast<double>(p.B));
    }
    const float bracket = p.B * v - u;
    return static_cast<float>(ud + static_cast<double>(bracket) * static_cast<double>(p.A) * dt);
}

// The threshold curve that applies to a threshold neuron that has fired since
// its last reset: the first of useThreshE, useThreshLog, useThreshRational
// that is on.
enum class ThresholdCurve { None, E, Log, Rational };

inline ThresholdCurve ChooseCurve(int useE, int useLog, int useRational)
{
    if (useE != 0) return ThresholdCurve::E;
    if (useLog != 0) return ThresholdCurve::Log;
    if (useRational != 0) return ThresholdCurve::Rational;
    return ThresholdCurve::None;
}

// The curve's threshold at U steps since the last firing, in float; Log and
// Rational give 1.1 where they are undefined.
inline float CurveThreshold(ThresholdCurve curve, float theta, float a, float b, float c, float U)
{
    switch (curve) {
    case ThresholdCurve::E:
        return a * std::exp(-(b * U)) + c;
    case ThresholdCurve::Log: {
        const float x = b + U;
        return x > 0.0f ? c - std::log(x) * a : 1.1f;
    }
    case ThresholdCurve::Rational: {
        const float x = b + U;
        return x != 0.0f ? a / x + c : 1.1f;
    }
    case ThresholdCurve::None:
        break;
    }
    return theta;
}
