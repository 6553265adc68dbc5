#include "engine/numerics/BreakpointTable.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
const float points[] = {
    -12.0f, 90000.0f, //
    -6.0f, 70000.3f,  //
    0.0f, 50000.0f,   //
    12.0f, 10000.0f,  //
};
const BreakpointTable table = { points, 4 };
} // namespace

TEST(BreakpointTable, ClampsOutsideAndHitsBreakpointsExactly)
{
    struct Case
    {
        float x;
        float y;
    };
    const Case cases[] = {
        { -100.0f, 90000.0f }, { -12.0f, 90000.0f }, { -6.0f, 70000.3f }, { 0.0f, 50000.0f },
        { 12.0f, 10000.0f },   { 12.5f, 10000.0f },  { INFINITY, 10000.0f }, { -INFINITY, 90000.0f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(BreakpointTable::Lookup(&table, c.x), c.y);
    }
}

// The slope is divided first, then multiplied by the distance, then the left
// y added, all in 32-bit floats. At this x every other order (or double
// arithmetic) gives the neighbouring float, 0x1.4e3812p+16.
TEST(BreakpointTable, OrderOfOperations)
{
    const float x = -0x1.556042p+3f;
    EXPECT_EQ(BreakpointTable::Lookup(&table, x), 0x1.4e381p+16f);

    const float xl = -12.0f, yl = 90000.0f, xh = -6.0f, yh = 70000.3f;
    EXPECT_NE((yh - yl) * (x - xl) / (xh - xl) + yl, 0x1.4e381p+16f);
    EXPECT_NE((float) ((double) (yh - yl) / (xh - xl) * (x - xl) + yl), 0x1.4e381p+16f);
}

TEST(BreakpointTable, TwoPointsAndLastSegment)
{
    const float line[] = { 0.0f, 1.0f, 2.0f, 3.0f };
    const BreakpointTable two = { line, 2 };
    EXPECT_EQ(BreakpointTable::Lookup(&two, 1.0f), 2.0f);
    EXPECT_EQ(BreakpointTable::Lookup(&two, 0.5f), 1.5f);
    // In the last segment of the four-point table the search ends at 2..3.
    EXPECT_EQ(BreakpointTable::Lookup(&table, 9.0f), (10000.0f - 50000.0f) / 12.0f * 9.0f + 50000.0f);
}
