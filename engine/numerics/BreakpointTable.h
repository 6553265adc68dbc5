#pragma once
// A clamped piecewise-linear curve: the pot tapers and the drive compensation
// curves are held in these.

#include <cstdint>

struct BreakpointTable
{
    const float* points; // count (x, y) pairs, x strictly ascending
    int32_t count;       // at least 2

    /** y at x: the first or last y outside the range, else the straight line
        between the neighbouring breakpoints. */
    static float Lookup(const BreakpointTable* table, float x);
};
