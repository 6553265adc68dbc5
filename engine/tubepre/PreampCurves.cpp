/*
 * Supplies the constant curves that BreakpointTable::Lookup reads to turn band settings into pot
 * resistances and drive levels into compensation levels.
 */
#include "engine/tubepre/PreampCurves.h"

namespace
{
// (x, y) pairs.
const float bassPoints[] = {
    -16.0f, 99000.0f, -12.0f, 90000.0f, -8.4f, 80000.0f, -5.3f, 70000.0f, -2.6f, 60000.0f, 0.0f, 50000.0f,
    2.6f,   40000.0f, 5.3f,   30000.0f, 8.4f,  20000.0f, 12.0f, 10000.0f, 16.0f, 1000.0f,
};

// Changing the sign of x swaps the two pot halves, as in the other tapers: 3.5 gives 30000 and
// -3.5 gives 70000. Halfway between 3.5 and 6, at 4.75, the result is 25000.
const float midPoints[] = {
    -16.5f, 99000.0f, -9.5f, 90000.0f, -6.0f, 80000.0f, -3.5f, 70000.0f, -1.7f, 60000.0f, 0.0f, 50000.0f,
    1.7f,   40000.0f, 3.5f,  30000.0f, 6.0f,  20000.0f, 9.5f,  10000.0f, 16.5f, 1000.0f,
};

const float treblePoints[] = {
    -17.0f, 499000.0f, -10.0f, 490000.0f, -6.8f, 480000.0f, -5.0f, 470000.0f, -4.0f, 460000.0f,
    -3.2f,  450000.0f, -1.7f,  400000.0f, -1.0f, 350000.0f, 0.0f,  250000.0f, 1.0f,  150000.0f,
    1.7f,   100000.0f, 3.2f,   50000.0f,  4.0f,  40000.0f,  5.0f,  30000.0f,  6.8f,  20000.0f,
    10.0f,  10000.0f,  17.0f,  1000.0f,
};

// Near full drive y falls almost as fast as x rises: y + x is 47.897 at -6 and 48.309 at 0.
const float fatOnPoints[] = {
    -60.0f, 69.344f, -54.0f, 69.343f, -48.0f, 69.341f, -42.0f, 69.335f, -36.0f, 69.311f,
    -30.0f, 69.227f, -24.0f, 68.343f, -18.0f, 64.718f, -12.0f, 59.458f, -6.0f,  53.897f,
    0.0f,   48.309f, 6.0f,   42.822f, 12.0f,  37.544f, 18.0f,  32.257f, 24.0f,  26.562f,
};

const float fatOffPoints[] = {
    -60.0f, 63.799f, -54.0f, 63.799f, -48.0f, 63.798f, -42.0f, 63.796f, -36.0f, 63.789f,
    -30.0f, 63.764f, -24.0f, 63.671f, -18.0f, 62.623f, -12.0f, 58.801f, -6.0f,  53.493f,
    0.0f,   47.917f, 6.0f,   42.319f, 12.0f,  36.828f, 18.0f,  31.569f, 24.0f,  26.323f,
};
} // namespace

// The counts are pairs, half the number of floats, and must follow any change of the arrays.
const BreakpointTable BassTaper = { bassPoints, 11 };
const BreakpointTable MidTaper = { midPoints, 11 };
const BreakpointTable TrebleTaper = { treblePoints, 17 };
const BreakpointTable DriveCompFatOn = { fatOnPoints, 15 };
const BreakpointTable DriveCompFatOff = { fatOffPoints, 15 };
