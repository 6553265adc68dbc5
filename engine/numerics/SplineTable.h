#pragma once
// A tabulated cubic spline: points with their second derivatives, answering
// with the value and the slope at any x, continued by straight lines outside
// the tabulated range. The circuit solver linearises every tube current
// source through one of these once per Newton iteration. Tables are static,
// read-only data shared by every circuit; the second derivatives are computed
// off-line (tools/generators/TubeTableGen.cpp for the product's two tables).

#include <cstdint>

struct SplineTable
{
    const float* points; // count triplets (x, y, y''); x strictly ascending; y'' the
                         // interpolating cubic spline's second derivative at x
    int32_t count;       // number of points, at least 2
    int32_t uniform;     // non-zero: x on a uniform grid, the interval found by arithmetic
    float inverseStep;   // uniform only: (count - 1) / (x[count-1] - x[0]), 1/V for the tubes
    float slopeBelow;    // slope of the line continuing the curve below x[0]
    float slopeAbove;    // slope of the line continuing the curve above x[count-1]

    /** The interval for x: -1 below the range (lo 0, hi 1), 0 inside, 1 above
        (lo count-2, hi count-1). A uniform table truncates
        (x - x[0]) * inverseStep toward zero in single precision, so an x less
        than one step below x[0] counts as inside the first interval; any other
        table compares and searches in single precision. */
    static inline int32_t FindInterval(const SplineTable* table, float x, int32_t* lo, int32_t* hi);

    /** The cubic of the interval (lo, hi) at x (also slightly outside it):
        the value and the slope, each written only when its pointer is not null. */
    static void Evaluate(const SplineTable* table, double x, int32_t lo, int32_t hi, double* value,
                         double* slope);

    /** The value at x, with the slope stored when slope is not null: the cubic
        inside the range, the continuation lines outside. */
    static double ValueAndSlope(const SplineTable* table, double x, double* slope);
};

inline int32_t SplineTable::FindInterval(const SplineTable* table, float x, int32_t* lo, int32_t* hi)
{
    const float* p = table->points;
    const int32_t last = table->count - 1;
    if (table->uniform != 0)
    {
        const float t = (x - p[0]) * table->inverseStep;
        // k = t truncated toward zero: k < 0 exactly when t <= -1, and k > count - 2
        // exactly when t >= count - 1. Testing t keeps the conversion defined for a
        // huge or NaN x (NaN reads as below).
        if (!(t > -1.0f))
        {
            *lo = 0;
            *hi = 1;
            return -1;
        }
        if (t >= (float) last)
        {
            *lo = last - 1;
            *hi = last;
            return 1;
        }
        const int32_t k = (int32_t) t;
        *lo = k;
        *hi = k + 1;
        return 0;
    }

    if (x <= p[0])
    {
        *lo = 0;
        *hi = 1;
        return -1;
    }
    if (x >= p[3 * last])
    {
        *lo = last - 1;
        *hi = last;
        return 1;
    }
    int32_t l = 0;
    int32_t h = last;
    while (h > l + 1)
    {
        const int32_t mid = (l + h) / 2;
        if (p[3 * mid] <= x)
            l = mid;
        else
            h = mid;
    }
    *lo = l;
    *hi = h;
    return 0;
}

/** The straight continuation through the point (xe, ye) with slope s. */
template <class T>
inline T SplineLine(T x, T xe, T ye, T s)
{
    return ye + (x - xe) * s;
}

/** The cubic of one interval: xl, xh, yl, yh, dl, dh are the interval's x, y
    and y'' widened to double, h the width taken in single precision and
    widened. Written once for both SplineTable::Evaluate (T = double) and the
    circuit solver's two-channel kernels (T = a pair of doubles), so that both
    perform the same operations. */
template <class T>
inline void SplineCubic(T x, T xl, T xh, T h, T yl, T yh, T dl, T dh, T* value, T* slope)
{
    const T a = (xh - x) / h;
    const T b = (x - xl) / h;
    if (value != nullptr)
        *value = a * yl + b * yh + ((a * a * a - a) * dl + (b * b * b - b) * dh) * (h * h) / T(6.0);
    if (slope != nullptr)
        *slope = (yh - yl) / h + ((T(3.0) * b * b - T(1.0)) * dh - (T(3.0) * a * a - T(1.0)) * dl) * h / T(6.0);
}
