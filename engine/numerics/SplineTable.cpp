/*
 * Evaluates a spline table in double precision: FindInterval picks an interval or a side, then
 * either the cubic or a straight line gives value and slope.
 */
#include "engine/numerics/SplineTable.h"

void SplineTable::Evaluate(const SplineTable* table, double x, int32_t lo, int32_t hi, double* value,
                           double* slope)
{
    // A point takes three floats, so point 4 starts at float 12.
    const float* pl = table->points + 3 * lo;
    const float* ph = table->points + 3 * hi;
    const double h = (double) (ph[0] - pl[0]); // the difference in single precision
    SplineCubic<double>(x, pl[0], ph[0], h, pl[1], ph[1], pl[2], ph[2], value, slope);
}

double SplineTable::ValueAndSlope(const SplineTable* table, double x, double* slope)
{
    int32_t lo, hi;
    // Only the choice of interval uses the rounded x; the formulas below keep the full double.
    const int32_t r = FindInterval(table, (float) x, &lo, &hi);
    double value, s;
    if (r == 0)
        Evaluate(table, x, lo, hi, &value, &s);
    else if (r < 0)
    {
        s = table->slopeBelow;
        value = SplineLine<double>(x, table->points[3 * lo], table->points[3 * lo + 1], s);
    }
    else
    {
        s = table->slopeAbove;
        value = SplineLine<double>(x, table->points[3 * hi], table->points[3 * hi + 1], s);
    }
    if (slope != nullptr)
        *slope = s;
    return value;
}
