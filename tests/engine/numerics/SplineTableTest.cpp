/*
 * Checks a piecewise cubic stored as triples of x, y and second derivative. FindInterval picks the
 * neighbouring points lo and hi and returns -1, 0 or 1 for below, inside or above; Evaluate
 * computes the cubic of a given interval; ValueAndSlope joins the two and continues as a straight
 * line outside. The same lookups are tried on tables that search for the interval and on tables
 * that compute it from an even spacing.
 */
#include "engine/numerics/SplineTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// y = x^2 sampled with its exact second derivative 2 (a cubic spline through
// a parabola with matching ends is the parabola).
std::vector<float> Parabola(float x0, float step, int32_t count)
{
    std::vector<float> p;
    for (int32_t i = 0; i < count; ++i)
    {
        // Computed from i instead of adding step repeatedly, so that rounding errors don't pile up
        // along the grid.
        const float x = x0 + step * (float) i;
        p.insert(p.end(), { x, x * x, 2.0f });
    }
    return p;
}
} // namespace

TEST(SplineTable, SearchTableEndsAndInterior)
{
    const float points[] = { -1.0f, 1.0f, 0.0f, 0.5f, 2.0f, 0.0f, 2.0f, 5.0f, 0.0f, 4.0f, 4.0f, 0.0f };
    const SplineTable t = { points, 4, 0, 0.0f, 0.25f, -0.5f };
    int32_t lo = -9, hi = -9;
    // The first and last points already count as outside, yet lo and hi must still name the
    // nearest interval.
    EXPECT_EQ(SplineTable::FindInterval(&t, -1.0f, &lo, &hi), -1);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 1);
    EXPECT_EQ(SplineTable::FindInterval(&t, 4.0f, &lo, &hi), 1);
    EXPECT_EQ(lo, 2);
    EXPECT_EQ(hi, 3);
    // 2.0 is itself a point and belongs to the interval on its right, hence lo = 2.
    const float inside[] = { -0.99f, 0.5f, 1.9f, 2.0f, 3.99f };
    const int32_t expectLo[] = { 0, 1, 1, 2, 2 };
    for (int k = 0; k < 5; ++k)
    {
        EXPECT_EQ(SplineTable::FindInterval(&t, inside[k], &lo, &hi), 0) << inside[k];
        EXPECT_EQ(lo, expectLo[k]) << inside[k];
        EXPECT_EQ(hi, lo + 1);
    }
    double slope = 0.0;
    EXPECT_EQ(SplineTable::ValueAndSlope(&t, 4.0, &slope), 4.0);
    EXPECT_EQ(slope, -0.5);
    EXPECT_EQ(SplineTable::ValueAndSlope(&t, -1.0, &slope), 1.0);
    EXPECT_EQ(slope, 0.25);
    // Straight continuations outside.
    EXPECT_DOUBLE_EQ(SplineTable::ValueAndSlope(&t, 6.0, nullptr), 4.0 - 0.5 * 2.0);
    EXPECT_DOUBLE_EQ(SplineTable::ValueAndSlope(&t, -3.0, nullptr), 1.0 - 0.25 * 2.0);
    // With y'' = 0 the cubic is the chord.
    EXPECT_DOUBLE_EQ(SplineTable::ValueAndSlope(&t, 1.25, &slope), 3.5);
    // 1.25 lies halfway between (0.5, 2) and (2, 5), which gives 3.5 and the slope 3 / 1.5 = 2.
    EXPECT_DOUBLE_EQ(slope, 2.0);
}

TEST(SplineTable, UniformGridAroundItsStart)
{
    const std::vector<float> p = Parabola(-6.0f, 0.05f, 221);
    // 20 is one over the step of 0.05. The outer slopes -12 and 10 are 2x at the ends -6 and 5, so
    // the lines continue the parabola's tangents. The table refers to p, which must outlive it.
    const SplineTable t = { p.data(), 221, 1, 20.0f, -12.0f, 10.0f };
    int32_t lo, hi;
    // Less than one step below x[0] truncates to interval 0: the first cubic.
    EXPECT_EQ(SplineTable::FindInterval(&t, -6.02f, &lo, &hi), 0);
    EXPECT_EQ(lo, 0);
    double slope;
    const double v = SplineTable::ValueAndSlope(&t, -6.02, &slope);
    EXPECT_NEAR(v, 6.02 * 6.02, 1e-5);
    EXPECT_NEAR(slope, -12.04, 1e-4);
    // Further below: the line with the slope below.
    EXPECT_EQ(SplineTable::FindInterval(&t, -6.06f, &lo, &hi), -1);
    EXPECT_DOUBLE_EQ(SplineTable::ValueAndSlope(&t, -6.06, &slope), (double) p[1] + (-6.06 - (double) p[0]) * -12.0);
    EXPECT_EQ(slope, -12.0);
    // At and beyond the last point: the line with the slope above.
    EXPECT_EQ(SplineTable::FindInterval(&t, p[3 * 220], &lo, &hi), 1);
    EXPECT_EQ(SplineTable::ValueAndSlope(&t, p[3 * 220], nullptr), (double) p[3 * 220 + 1]);
    // Past the end, lo is still the start of the last interval, 219 to 220, so hi stays within the
    // 221 points.
    EXPECT_EQ(lo, 219);
}

TEST(SplineTable, GridPointsGiveTheSameValueFromEitherSide)
{
    const std::vector<float> p = Parabola(-6.0f, 0.05f, 221);
    const SplineTable t = { p.data(), 221, 1, 20.0f, -12.0f, 10.0f };
    // Only interior points have an interval on both sides. Exact equality means that the curve has
    // no jump at a point, whichever side rounding selects.
    for (int32_t i = 1; i < 220; ++i)
    {
        const double x = p[3 * i];
        double left, right, viaLookup;
        SplineTable::Evaluate(&t, x, i - 1, i, &left, nullptr);
        SplineTable::Evaluate(&t, x, i, i + 1, &right, nullptr);
        viaLookup = SplineTable::ValueAndSlope(&t, x, nullptr);
        EXPECT_EQ(left, (double) p[3 * i + 1]) << i;
        EXPECT_EQ(right, (double) p[3 * i + 1]) << i;
        EXPECT_EQ(viaLookup, (double) p[3 * i + 1]) << i;
    }
}

TEST(SplineTable, EvaluateWritesOnlyWhatIsAskedFor)
{
    const std::vector<float> p = Parabola(0.0f, 1.0f, 3);
    const SplineTable t = { p.data(), 3, 1, 1.0f, 0.0f, 4.0f };
    double value = -1.0, slope = -1.0;
    // A null pointer marks a result that isn't wanted and must not be written through.
    SplineTable::Evaluate(&t, 0.5, 0, 1, nullptr, &slope);
    EXPECT_EQ(value, -1.0);
    EXPECT_DOUBLE_EQ(slope, 1.0);
    slope = -1.0;
    SplineTable::Evaluate(&t, 0.5, 0, 1, &value, nullptr);
    EXPECT_DOUBLE_EQ(value, 0.25);
    EXPECT_EQ(slope, -1.0);
    EXPECT_DOUBLE_EQ(SplineTable::ValueAndSlope(&t, 1.5, nullptr), 2.25);
}

TEST(SplineTable, AnyInputYieldsAValue)
{
    const std::vector<float> p = Parabola(-6.0f, 0.05f, 221);
    const SplineTable uniform = { p.data(), 221, 1, 20.0f, -12.0f, 10.0f };
    const SplineTable search = { p.data(), 221, 0, 0.0f, -12.0f, 10.0f };
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const SplineTable* t : { &uniform, &search })
    {
        int32_t lo, hi;
        // 1e30 times 20 is far outside the range of int32_t, so the range has to be decided before
        // any conversion to an index.
        EXPECT_EQ(SplineTable::FindInterval(t, 1e30f, &lo, &hi), 1);
        EXPECT_EQ(SplineTable::FindInterval(t, -1e30f, &lo, &hi), -1);
        double slope;
        EXPECT_EQ(SplineTable::ValueAndSlope(t, inf, &slope), inf);
        EXPECT_EQ(slope, 10.0);
        // 1e300 doesn't fit in a float; the finite result requires that the straight line is
        // computed from the double argument.
        EXPECT_EQ(SplineTable::ValueAndSlope(t, 1e300, &slope), (double) p[3 * 220 + 1] + (1e300 - 5.0) * 10.0);
        EXPECT_TRUE(std::isnan(SplineTable::ValueAndSlope(t, nan, &slope)));
        EXPECT_GE(lo, 0);
    }
}
