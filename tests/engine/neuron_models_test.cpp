// The arithmetic of the two firing models: the Izhikevich sub-step split
// with its refusals, one sub-step of v and u in both variants, and the
// threshold curves with their fallbacks.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/neuron_models.h"

namespace {

TEST(IzhSplit, SubStepCountAndLength)
{
    const struct {
        float deltaT, thresh;
        int count;
        double dt;
    } cases[] = {
        {100.0f, 1.0f, 100, 1.0},
        {0.5f, 1.0f, 1, 0.5},
        {2.5f, 1.0f, 3, static_cast<double>(2.5f / 3.0f)},
        // The quotient is taken in float: 0.3f / 0.1f rounds to 3 (in
        // double it lies just above 3 and would give 4 sub-steps).
        {0.3f, 0.1f, 3, static_cast<double>(0.3f / 3.0f)},
        {1.0f, 1.0f, 1, 1.0},
    };
    for (const auto& c : cases) {
        IzhSubSteps s;
        EXPECT_EQ(IzhSplit(c.deltaT, c.thresh, s), IzhSubStepProblem::None);
        EXPECT_EQ(s.count, c.count) << c.deltaT << " / " << c.thresh;
        EXPECT_EQ(s.dt, c.dt) << c.deltaT << " / " << c.thresh;
    }
    IzhSubSteps s;
    EXPECT_EQ(IzhSplit(100.0f, 0.0f, s), IzhSubStepProblem::NonPositiveThreshold);
    EXPECT_EQ(IzhSplit(0.5f, -1.0f, s), IzhSubStepProblem::NonPositiveThreshold);
    EXPECT_EQ(IzhSplit(100.0f, 1e-30f, s), IzhSubStepProblem::TooMany);
}

// Preset A at rest stays at rest; the precision of each part of the
// update: the float products E*v and IMult*somaExc, the rest in double.
TEST(IzhStep, UpdatesOfVAndU)
{
    IzhParams p;
    p.A = 0.02f, p.B = 0.2f, p.C = -65.0f, p.D = 6.0f, p.E = 5.0f, p.F = 140.0f, p.IMult = 10.0f, p.VMax = 30.0f;
    EXPECT_EQ(IzhNextV(p, -70.0f, -14.0f, 0.0f, 1.0), -70.0f);
    EXPECT_EQ(IzhNextU(p, -70.0f, -14.0f, 1.0), -14.0f);

    const float v = -63.3f, u = -12.7f, s = 0.37f;
    const double dt = 0.1;
    const double slope = 0.04 * static_cast<double>(v) * static_cast<double>(v) +
                         static_cast<double>(p.E * v) + 140.0 - static_cast<double>(u) +
                         static_cast<double>(p.IMult * s);
    EXPECT_EQ(IzhNextV(p, v, u, s, dt), static_cast<float>(static_cast<double>(v) + slope * dt));
    EXPECT_EQ(IzhNextU(p, v, u, dt),
              static_cast<float>(static_cast<double>(u) + static_cast<double>(p.B * v - u) * 0.02f * dt));

    // The variant R: u + (v + 65) * A * dt * B.
    p.variantR = true;
    p.B = 1.0f;
    EXPECT_EQ(IzhNextU(p, -60.0f, -16.0f, 1.0),
              static_cast<float>(-16.0 + 5.0 * static_cast<double>(0.02f) * 1.0 * 1.0));
}

TEST(ThresholdCurves, ValuesAndFallbacks)
{
    EXPECT_EQ(ChooseCurve(0, 0, 0), ThresholdCurve::None);
    EXPECT_EQ(ChooseCurve(1, 1, 1), ThresholdCurve::E);
    EXPECT_EQ(ChooseCurve(0, 2, 1), ThresholdCurve::Log);
    EXPECT_EQ(ChooseCurve(0, 0, -1), ThresholdCurve::Rational);

    EXPECT_EQ(CurveThreshold(ThresholdCurve::None, 0.7f, 1, 1, 1, 3), 0.7f);
    EXPECT_EQ(CurveThreshold(ThresholdCurve::E, 0.7f, 1.0f, 1.0f, 0.5f, 0.0f), 1.5f);
    EXPECT_EQ(CurveThreshold(ThresholdCurve::E, 0.7f, 2.0f, 0.5f, 0.1f, 3.0f),
              2.0f * std::exp(-1.5f) + 0.1f);
    EXPECT_EQ(CurveThreshold(ThresholdCurve::Log, 0.7f, 1.0f, 0.0f, 0.5f, 0.0f), 1.1f);
    EXPECT_EQ(CurveThreshold(ThresholdCurve::Log, 0.7f, 0.5f, -3.0f, 0.5f, 1.0f), 1.1f);
    EXPECT_EQ(CurveThreshold(ThresholdCurve::Log, 0.7f, 0.5f, 1.0f, 2.0f, 1.0f), 2.0f - std::log(2.0f) * 0.5f);
    EXPECT_EQ(CurveThreshold(ThresholdCurve::Rational, 0.7f, 1.0f, -2.0f, 0.5f, 2.0f), 1.1f);
    EXPECT_EQ(CurveThreshold(ThresholdCurve::Rational, 0.7f, 1.0f, 1.0f, 0.5f, 3.0f), 0.75f);
}

}  // namespace
