#pragma once
// Running statistics of a series of values (block times, block lengths).

#include <cstdint>

struct RunningStats
{
    double min;       // smallest value added
    double max;       // largest value added
    double sum;       // sum of the values
    double first;     // the first value added
    double sumDiff;   // sum of (value - first)
    double sumSqDiff; // sum of (value - first)^2
    uint32_t count;   // values added

    static void Add(RunningStats* stats, double x);
    /** sum / count, 0 while nothing was added. */
    static double Mean(const RunningStats* stats);
};
