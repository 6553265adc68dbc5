/*
 * Interpolates linearly in a table of x, y pairs, holding the end values outside it; x must ascend
 * and count be at least 1.
 */
#include "engine/numerics/BreakpointTable.h"

float BreakpointTable::Lookup(const BreakpointTable* table, float x)
{
    const float* p = table->points;
    const int32_t last = table->count - 1;
    if (x <= p[0])
        return p[1];
    if (x >= p[2 * last])
        return p[2 * last + 1];

    // Bisection keeps p[2 * lo] <= x < p[2 * hi] until the two are neighbours.
    int32_t lo = 0;
    int32_t hi = last;
    while (hi > lo + 1)
    {
        const int32_t mid = (lo + hi) / 2;
        if (p[2 * mid] <= x)
            lo = mid;
        else
            hi = mid;
    }
    const float xl = p[2 * lo], yl = p[2 * lo + 1];
    const float xh = p[2 * hi], yh = p[2 * hi + 1];
    // Kept in this order of operations: the tapers' element values depend on it.
    return (yh - yl) / (xh - xl) * (x - xl) + yl;
}
