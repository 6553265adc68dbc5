/*
 * Folds values into running totals without storing them; the record must start zeroed, since a
 * count of 0 makes the next value the reference.
 */
#include "engine/base/RunningStats.h"

void RunningStats::Add(RunningStats* s, double x)
{
    if (s->count == 0)
    {
        s->first = x;
        s->min = x;
        s->max = x;
    }
    else
    {
        if (s->min > x)
            s->min = x;
        if (x > s->max)
            s->max = x;
    }
    s->sum += x;
    const double d = x - s->first;
    s->sumDiff += d;
    s->sumSqDiff += d * d;
    s->count += 1;
}

double RunningStats::Mean(const RunningStats* s)
{
    return s->count < 1 ? 0.0 : s->sum / s->count;
}
