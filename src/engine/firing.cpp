// Threshold and Izhikevich firing.
#include "engine/firing.h"

#include <cmath>

#include "core/error_report.h"
#include "core/tolerance.h"
#include "network/network_state.h"
#include "store/network_globals.h"

namespace {

// Decides which neurons fire in a free-running step, reading somaExc and leaving the result in zi
// and the newest entry of Fired. CalcSomaResponse starts both afresh, then sends each population
// through one of two models that append to the same list. The models share IzhV and IzhU but use
// them differently: as v and u of the Izhikevich equations, or as a has-fired flag and a step
// count for the threshold curves.
inline bool isDriven(const xInput& input, std::uint32_t i)
{
    return i < input.isDriven.size() && input.isDriven[i] != 0;
}

void izhikevichPopulation(const StepParams& params, const PopulationStepParams& pop, const xInput& input,
                          Matrix& V, Matrix& U)
{
    if (params.izhProblem != IzhSubStepProblem::None) ErrorExit(IzhSubStepMessage(params.izhProblem));
    const IzhParams& z = pop.izh;
    const float CA = pop.CAconst;
    const float keep = 1.0f - CA;
    const int steps = params.izhSteps.count;
    const double dt = params.izhSteps.dt;
    std::vector<std::uint32_t>& fired = Fired[0];

    for (int s = 0; s < steps; ++s) {
        // Without tracking the rows would be empty, and the caller keeps
        // rows only when tracking: they are not made at all then.
        std::vector<float> rowV, rowU;
        if (params.izhTracking) {
            rowV.assign(ni, 0.0f);
            rowU.assign(ni, 0.0f);
        }
        const bool force = s == 0 && pop.forceExt;
        for (std::uint32_t i = pop.first; !pop.empty && i <= pop.last; ++i) {
            float v = IzhV[i];
            float u = IzhU[i];
            // The reset waits for the sub-step after the peak, which may belong to the next time
            // step, so a recorded row shows VMax before v falls to C.
            if (std::fabs(v - z.VMax) < FloatTolerance) {  // the neuron sat at its peak
                u = u + z.D;
                v = z.C;
            }
            // Both updates take the local v and u, so the new v does not leak into the new u.
            IzhV[i] = IzhNextV(z, v, u, somaExc[i], dt);
            IzhU[i] = IzhNextU(z, v, u, dt);
            // Decay is tied to the first sub-step, so it happens once per time step. With CA =
            // 0.25, firing in two successive steps takes a conductance of 0 to 0.25, then to 0.75
            // * 0.25 + 0.25 = 0.4375.
            if (s == 0) VarKConductanceArray[i] = keep * VarKConductanceArray[i];
            if (IzhV[i] > z.VMax || (force && isDriven(input, i))) {
                if (zi[i] == 0) {  // at most one firing per step
                    VarKConductanceArray[i] += CA;
                    zi[i] = 1;
                    fired.push_back(i);
                }
                IzhV[i] = z.VMax;
            }
            if (params.izhTracking) {
                rowV[i - pop.first] = IzhV[i];
                rowU[i - pop.first] = IzhU[i];
            }
        }
        if (params.izhTracking) {
            V.push_back(std::move(rowV));
            U.push_back(std::move(rowU));
        }
    }
}

void thresholdPopulation(const StepParams& params, const PopulationStepParams& pop, const xInput& input)
{
    if (pop.empty) return;
    const float CA = pop.CAconst;
    const float keep = 1.0f - CA;
    const float theta = params.theta;
    const bool anyCurve = params.anyCurve;
    std::vector<std::uint32_t>& fired = Fired[0];

    for (std::uint32_t i = pop.first; i <= pop.last; ++i) {
        VarKConductanceArray[i] = keep * VarKConductanceArray[i];
        float thr = theta;
        if (anyCurve && IzhV[i] == 1.0f)  // fired since its last reset: refractory curve
            thr = CurveThreshold(params.curve, theta, params.threshA, params.threshB, params.threshC, IzhU[i]);
        if (somaExc[i] > thr || (pop.forceExt && isDriven(input, i))) {
            VarKConductanceArray[i] += CA;
            zi[i] = 1;
            fired.push_back(i);
            if (anyCurve) {
                IzhV[i] = 1.0f;
                IzhU[i] = 0.0f;
            }
            if (thr > somaExc[i]) somaExc[i] = thr;  // a forced neuron below threshold
        } else if (anyCurve) {
            // The count is 0 at the firing itself, so the next step is judged with U = 0 and the
            // one after, if the neuron stayed silent, with U = 1.
            IzhU[i] += 1.0f;
        }
    }
}

}  // namespace

void CalcSomaResponse(const StepParams& params, const xInput& input, Matrix& V, Matrix& U)
{
    // The flags must be zero before the populations run, since the Izhikevich branch lists a
    // neuron only while its flag is 0.
    zi.assign(ni, 0);
    Fired.advance();
    if (params.izhTracking) {
        V.clear();
        U.clear();
    }
    for (const PopulationStepParams& pop : params.populations) {
        if (pop.useIzh)
            izhikevichPopulation(params, pop, input, V, U);
        else
            thresholdPopulation(params, pop, input);
    }
}
