/*
 * Checks the five curves behind the tone controls and the drive compensation: first their size and
 * the order of their points, then values read through BreakpointTable::Lookup at breakpoints,
 * between them and beyond the ends.
 */
#include "engine/tubepre/PreampCurves.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct Point
{
    const BreakpointTable* curve;
    float x;
    double y;
    // Zero demands exact equality; nonzero values allow for single-precision rounding.
    double tolerance;
};
} // namespace

TEST(PreampCurves, TablesHoldTheirPoints)
{
    EXPECT_EQ(BassTaper.count, 11);
    EXPECT_EQ(MidTaper.count, 11);
    EXPECT_EQ(TrebleTaper.count, 17);
    EXPECT_EQ(DriveCompFatOn.count, 15);
    EXPECT_EQ(DriveCompFatOff.count, 15);
    // Points are x, y pairs, so index 2 * i is an x. Strictly rising x keeps every segment wider
    // than zero, and the slope division in Lookup never divides by zero.
    for (const BreakpointTable* t : { &BassTaper, &MidTaper, &TrebleTaper, &DriveCompFatOn, &DriveCompFatOff })
        for (int32_t i = 1; i < t->count; ++i)
            EXPECT_LT(t->points[2 * (i - 1)], t->points[2 * i]);
}

TEST(PreampCurves, LookupsTheEffectMakes)
{
    const Point points[] = {
        { &BassTaper, -12.0f, 90000.0, 0.0 },
        { &BassTaper, 12.0f, 10000.0, 0.0 },
        { &BassTaper, -16.0f, 99000.0, 0.0 },
        { &BassTaper, 0.0f, 50000.0, 0.0 },
        { &MidTaper, 12.0f, 10000.0 - (12.0 - 9.5) / 7.0 * 9000.0, 0.01 }, // about 6785.7
        { &MidTaper, -1.7f, 60000.0, 0.0 },
        { &TrebleTaper, 0.0f, 250000.0, 0.0 },
        { &TrebleTaper, -17.0f, 499000.0, 0.0 },
        { &TrebleTaper, 17.0f, 1000.0, 0.0 },
        { &TrebleTaper, 0.5f, 200000.0, 0.0 },
        { &DriveCompFatOff, -40.0f, 63.7937, 1e-4 },
        { &DriveCompFatOff, 0.0f, 47.917, 1e-5 },
        { &DriveCompFatOff, -20.0f, 62.972, 1e-3 }, // the default drive
        { &DriveCompFatOn, -20.0f, 65.926, 1e-3 },
        { &DriveCompFatOn, 24.0f, 26.562, 1e-5 },
        { &DriveCompFatOn, -60.0f, 69.344, 1e-5 },
        { &DriveCompFatOff, 30.0f, 26.323, 1e-5 }, // clamped beyond the last point
    };
    for (const Point& p : points)
        EXPECT_NEAR(BreakpointTable::Lookup(p.curve, p.x), p.y, p.tolerance) << p.x;
    // The second half of the mid pot: the rest of 100000 (in single precision).
    const float a = BreakpointTable::Lookup(&MidTaper, 12.0f);
    // Floats near 93214 are 1/128 apart, so the subtraction can round by about 0.004, which the
    // tolerance of 0.01 covers.
    EXPECT_NEAR(100000.0f - a, 100000.0 - 6785.714, 0.01);
}
