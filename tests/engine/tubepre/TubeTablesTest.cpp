/*
 * Checks two precomputed spline tables against the rows they must contain and against the shape
 * the evaluated curve must have. One list pairs each table with its expected header values and
 * given rows, and three of the tests loop over it; the last looks at the grid table alone. Stored
 * points are read through small accessors, while curve values and slopes come from the table's own
 * evaluation functions. Given rows and end slopes must match bit for bit, whereas the curve is
 * allowed only the float rounding of the interval it lies in.
 */
#include "engine/tubepre/TubeTables.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>

namespace
{
struct GivenRow
{
    float x, y;
};

// The characteristic rows the tables are built from.
const GivenRow plateRows[] = {
    { -6.0f, 3.5015197e-05f }, { -5.5f, 3.6029916e-05f }, { -5.0f, 4.059516e-05f },  { -4.5f, 5.9313617e-05f },
    { -4.0f, 0.00010122327f }, { -3.5f, 0.00017998548f }, { -3.0f, 0.00031205287f }, { -2.5f, 0.00047820702f },
    { -2.0f, 0.0007050571f },  { -1.5f, 0.0009793707f },  { -1.0f, 0.0012956593f },  { -0.5f, 0.0016453548f },
    { 0.0f, 0.002024f },       { 0.5f, 0.002375209f },    { 1.0f, 0.0026285916f },   { 1.5f, 0.0028079634f },
    { 2.0f, 0.002833314f },    { 2.5f, 0.0028387846f },   { 3.0f, 0.0028422922f },   { 3.5f, 0.0028443f },
    { 4.0f, 0.0028453085f },   { 4.5f, 0.0028458424f },   { 5.0f, 0.0028461877f },
};

// Rows need not be evenly spaced, but each x must fall on the table's 0.05 grid, because the test
// turns x into a row index.
const GivenRow gridRows[] = {
    { -0.5f, -1.6940659e-22f }, { -0.45f, -8.4703296e-23f }, { -0.4f, 0.0f },          { -0.35f, 2.0116765e-08f },
    { 0.0f, 5.248805e-06f },    { 0.5f, 0.0002079506f },     { 1.0f, 0.0007208709f },  { 1.5f, 0.001507429f },
    { 2.0f, 0.0027581078f },    { 2.5f, 0.004441895f },      { 3.0f, 0.0066072545f },  { 3.5f, 0.009311733f },
    { 4.0f, 0.012589022f },     { 4.5f, 0.016476016f },      { 5.0f, 0.02100613f },    { 5.5f, 0.026211493f },
    { 6.0f, 0.032122668f },     { 6.5f, 0.038768996f },      { 7.0f, 0.04617859f },    { 7.5f, 0.054378904f },
    { 8.0f, 0.06339523f },      { 8.5f, 0.073256716f },      { 9.0f, 0.08397431f },    { 9.5f, 0.09562337f },
    { 10.0f, 0.10753683f },
};

struct Expected
{
    const char* name;
    const SplineTable* table;
    // Number of stored rows, both ends included: (5 - (-6)) * 20 + 1 = 221 for the plate, (10 +
    // 0.5) * 20 + 1 = 211 for the grid.
    int32_t count;
    float first, last, slopeBelow, slopeAbove;
    const GivenRow* rows;
    size_t rowCount;
};

const Expected tables[] = {
    { "PlateTable", &PlateTable, 221, -6.0f, 5.0f, 1.520137e-06f, 6.195714e-07f, plateRows,
      sizeof plateRows / sizeof plateRows[0] },
    { "GridTable", &GridTable, 211, -0.5f, 10.0f, 1.6940659e-21f, 0.02382754f, gridRows,
      sizeof gridRows / sizeof gridRows[0] },
};

// Points are stored as flat triples of x, y and curvature, so row 2 occupies elements 6, 7 and 8.
float X(const SplineTable* t, int32_t i)
{
    return t->points[3 * i];
}
float Y(const SplineTable* t, int32_t i)
{
    return t->points[3 * i + 1];
}
float D(const SplineTable* t, int32_t i)
{
    return t->points[3 * i + 2];
}

// Compares bit patterns, which is stricter than ==: 0.0f and -0.0f count as different.
bool SameFloat(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The size of the float rounding in an interval's cubic: the stored values
// and the curvature term carry relative errors of order FLT_EPSILON.
double Noise(const SplineTable* t, int32_t lo)
{
    const double h = X(t, lo + 1) - X(t, lo);
    // Curvature times h squared has the unit of y, so the larger of the two can set the scale.
    // Reads row lo + 1, so lo may be at most count - 2.
    const double scale = std::fmax(std::fmax(std::fabs(Y(t, lo)), std::fabs(Y(t, lo + 1))),
                                   std::fmax(std::fabs(D(t, lo)), std::fabs(D(t, lo + 1))) * h * h);
    return 4.0 * FLT_EPSILON * scale;
}
} // namespace

TEST(TubeTables, RecordsAndGivenRows)
{
    for (const Expected& e : tables)
    {
        SCOPED_TRACE(e.name);
        const SplineTable* t = e.table;
        EXPECT_EQ(t->count, e.count);
        EXPECT_NE(t->uniform, 0);
        EXPECT_EQ(t->inverseStep, 20.0f);
        EXPECT_TRUE(SameFloat(t->slopeBelow, e.slopeBelow));
        EXPECT_TRUE(SameFloat(t->slopeAbove, e.slopeAbove));
        EXPECT_EQ(X(t, 0), e.first);
        EXPECT_EQ(X(t, t->count - 1), e.last);
        for (int32_t i = 0; i < t->count; ++i)
            EXPECT_NEAR(X(t, i), e.first + 0.05 * i, 1e-6) << i;
        for (size_t k = 0; k < e.rowCount; ++k)
        {
            // Rounds instead of truncating: -0.4f lies slightly below -0.4, so (-0.4f + 0.5f) * 20
            // comes out just under 2 and a plain cast would pick row 1.
            const int32_t i = (int32_t) std::lround((e.rows[k].x - e.first) * 20.0);
            EXPECT_TRUE(SameFloat(X(t, i), e.rows[k].x)) << "row at " << e.rows[k].x;
            EXPECT_TRUE(SameFloat(Y(t, i), e.rows[k].y)) << "row at " << e.rows[k].x << ": " << Y(t, i);
        }
    }
}

TEST(TubeTables, RowsRiseAndTheCurveNeverGoesBack)
{
    for (const Expected& e : tables)
    {
        SCOPED_TRACE(e.name);
        const SplineTable* t = e.table;
        for (int32_t i = 1; i < t->count; ++i)
        {
            EXPECT_GT(X(t, i), X(t, i - 1)) << i;
            // Equal neighbouring y values are allowed, while x must strictly increase so that no
            // interval has zero width.
            EXPECT_GE(Y(t, i), Y(t, i - 1)) << i;
        }
        // Dense walk through every interval (and the continuations): the value
        // never falls by more than the float rounding of its interval.
        double previous = SplineTable::ValueAndSlope(t, X(t, 0) - 1.0, nullptr);
        // Over the plate's 13 units, ends included, this gives a step of 6.5e-5, or about 770
        // samples in each 0.05 interval.
        const int32_t steps = 200000;
        const double from = X(t, 0) - 1.0, to = X(t, t->count - 1) + 1.0;
        double worst = 0.0;
        for (int32_t k = 1; k <= steps; ++k)
        {
            const double x = from + (to - from) * k / steps;
            const double v = SplineTable::ValueAndSlope(t, x, nullptr);
            int32_t lo, hi;
            // The interval is needed only to pick the rounding allowance for this x.
            SplineTable::FindInterval(t, (float) x, &lo, &hi);
            const double fall = previous - v;
            if (fall > 0.0)
            {
                worst = std::fmax(worst, fall / Noise(t, lo));
                EXPECT_LE(fall, Noise(t, lo)) << "at " << x;
            }
            previous = v;
        }
        // Recorded on passing runs too, showing how much of the allowance is used; a value above 1
        // means a failure.
        RecordProperty(std::string(e.name) + "WorstFallInNoiseUnits", std::to_string(worst));
    }
}

TEST(TubeTables, SmoothAcrossRowsAndIntoTheContinuations)
{
    for (const Expected& e : tables)
    {
        SCOPED_TRACE(e.name);
        const SplineTable* t = e.table;
        for (int32_t i = 1; i < t->count - 1; ++i)
        {
            double left, right;
            // The slope at row i is taken from the interval ending there and then from the one
            // starting there, which is why the loop leaves out the first and last rows.
            SplineTable::Evaluate(t, X(t, i), i - 1, i, nullptr, &left);
            SplineTable::Evaluate(t, X(t, i), i, i + 1, nullptr, &right);
            const double h = X(t, i + 1) - X(t, i);
            // Dividing a value error by h turns it into a slope error; with h = 0.05 the second
            // term is 160 times the noise.
            const double tolerance = 1e-6 * (std::fabs(left) + std::fabs(D(t, i)) * h) + 8.0 * Noise(t, i) / h;
            EXPECT_NEAR(left, right, tolerance) << "slope at row " << i;
        }
        const int32_t last = t->count - 1;
        double first, end;
        SplineTable::Evaluate(t, X(t, 0), 0, 1, nullptr, &first);
        SplineTable::Evaluate(t, X(t, last), last - 1, last, nullptr, &end);
        // An end row has an interval on one side only, so its slope is compared with the stored
        // slope of the straight continuation.
        EXPECT_NEAR(first, t->slopeBelow, 1e-6 * std::fabs(t->slopeBelow) + 8.0 * Noise(t, 0) / 0.05);
        EXPECT_NEAR(end, t->slopeAbove, 1e-6 * std::fabs(t->slopeAbove) + 8.0 * Noise(t, last - 1) / 0.05);
        // Exactly at the last x: the last y; beyond: along the slope above.
        double slope;
        EXPECT_EQ(SplineTable::ValueAndSlope(t, X(t, last), &slope), (double) Y(t, last));
        EXPECT_EQ(slope, (double) t->slopeAbove);
        EXPECT_DOUBLE_EQ(SplineTable::ValueAndSlope(t, X(t, last) + 2.0, nullptr),
                         (double) Y(t, last) + 2.0 * t->slopeAbove);
    }
}

TEST(TubeTables, GridCurrentIsStraightUpToItsOnset)
{
    // Up to -0.4 V the grid current is the line of the slope below; its
    // curvature is exactly zero there, so nothing bends below the onset.
    for (int32_t i = 0; i <= 2; ++i)
        EXPECT_EQ(D(&GridTable, i), 0.0f) << i;
    for (double x = -0.5; x <= -0.4; x += 0.001)
    {
        double slope;
        const double v = SplineTable::ValueAndSlope(&GridTable, x, &slope);
        // The line starts at the first row's y. At x = -0.45 it gives -1.694e-22 + 0.05 *
        // 1.694e-21 = -8.47e-23, the given row there. Values are this small, so the tolerance has
        // to be far smaller still.
        EXPECT_NEAR(v, GridTable.points[1] + (x + 0.5) * GridTable.slopeBelow, 1e-28) << x;
        EXPECT_GT(slope, 0.0);
    }
}
