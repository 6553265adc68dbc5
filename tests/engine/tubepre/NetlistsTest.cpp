/*
 * Compares the equaliser and amplifier netlists with full copies written out here, along with
 * their output nodes and the default parameter values. ExpectNetlist walks a list and its copy
 * side by side, so the order of the entries is checked as well as their contents. A deliberate
 * change to a netlist has to be repeated in the rows here.
 */
#include "engine/tubepre/Netlists.h"
#include "engine/tubepre/TubeTables.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
struct Row
{
    const char* name;
    int32_t type, node1, node2, aux1, aux2;
    double value;
    // Set only in the rows of type 6; null in the others.
    const SplineTable* table;
};

// R3, R4 and R6 each appear twice, so a name doesn't identify an entry and rows are matched by
// position. The a and b halves of each P pair start equal, for example 50000 + 50000 = 100000 for
// P4.
const Row eqRows[] = {
    { "Vin", 3, 0, 1, 0, 0, 0, nullptr },          { "C1", 1, 1, 2, 0, 0, 1e-6, nullptr },
    { "R1", 0, 2, 3, 0, 0, 100000, nullptr },      { "R2", 0, 3, 4, 0, 0, 100000, nullptr },
    { "IC1", 7, 3, 0, 4, 0, 0, nullptr },          { "C2", 1, 4, 5, 0, 0, 1e-6, nullptr },
    { "R3", 0, 5, 6, 0, 0, 11000, nullptr },       { "P4a", 0, 6, 7, 0, 0, 50000, nullptr },
    { "P4b", 0, 7, 8, 0, 0, 50000, nullptr },      { "C3", 1, 6, 8, 0, 0, 5e-8, nullptr },
    { "R3", 0, 8, 14, 0, 0, 11000, nullptr },      { "R4", 0, 5, 9, 0, 0, 3600, nullptr },
    { "P5a", 0, 9, 10, 0, 0, 50000, nullptr },     { "P5b", 0, 10, 11, 0, 0, 50000, nullptr },
    { "C4", 1, 9, 11, 0, 0, 5e-9, nullptr },       { "R4", 0, 11, 14, 0, 0, 3600, nullptr },
    { "R6", 0, 5, 15, 0, 0, 1800, nullptr },       { "P7a", 0, 15, 12, 0, 0, 250000, nullptr },
    { "P7b", 0, 12, 16, 0, 0, 250000, nullptr },   { "R6", 0, 16, 14, 0, 0, 1800, nullptr },
    { "R8", 0, 7, 13, 0, 0, 11000, nullptr },      { "C5", 1, 10, 13, 0, 0, 2.2e-8, nullptr },
    { "C6", 1, 12, 13, 0, 0, 5e-9, nullptr },      { "IC2", 7, 13, 0, 14, 0, 0, nullptr },
};

// Both plate rows share PlateTable and differ only in their nodes; grid2 uses the same node pair,
// 5 and 6, as plate2.
const Row ampRows[] = {
    { "Vin", 3, 0, 1, 0, 0, 0, nullptr },          { "Vsup", 4, 0, 4, 0, 0, 286, nullptr },
    { "Rk1", 0, 2, 0, 0, 0, 1500, nullptr },       { "Ck1", 1, 2, 0, 0, 0, 2.2e-5, nullptr },
    { "plate1", 6, 3, 2, 1, 2, 0, &PlateTable },   { "Rp1", 0, 4, 3, 0, 0, 100000, nullptr },
    { "Cout1", 1, 3, 5, 0, 0, 4.7e-8, nullptr },   { "Rout1", 0, 5, 0, 0, 0, 1000000, nullptr },
    { "grid2", 6, 5, 6, 5, 6, 0, &GridTable },     { "Rk2", 0, 6, 0, 0, 0, 1500, nullptr },
    { "Ck2", 1, 6, 0, 0, 0, 2.2e-5, nullptr },     { "plate2", 6, 7, 6, 5, 6, 0, &PlateTable },
    { "Rp2", 0, 4, 7, 0, 0, 100000, nullptr },     { "Cout2", 1, 7, 8, 0, 0, 4.7e-8, nullptr },
    { "Rout2", 0, 8, 0, 0, 0, 1000000, nullptr },
};

void ExpectNetlist(const NetlistEntry* list, int32_t count, const Row* rows, int32_t rowCount)
{
    // Stops before the loop can read past the shorter list. A failed ASSERT leaves only this
    // function, so the caller still checks its output node.
    ASSERT_EQ(count, rowCount);
    for (int32_t i = 0; i < count; ++i)
    {
        SCOPED_TRACE(rows[i].name);
        EXPECT_STREQ(list[i].name, rows[i].name);
        EXPECT_EQ(list[i].type, rows[i].type);
        EXPECT_EQ(list[i].node1, rows[i].node1);
        EXPECT_EQ(list[i].node2, rows[i].node2);
        EXPECT_EQ(list[i].aux1, rows[i].aux1);
        EXPECT_EQ(list[i].aux2, rows[i].aux2);
        EXPECT_EQ(list[i].value, rows[i].value);
        // Compares addresses: the entry must point to the very same table object, not to an equal
        // copy.
        EXPECT_EQ(list[i].table, rows[i].table);
    }
}
} // namespace

TEST(Netlists, EqualiserEntryForEntry)
{
    // The row count is taken here, where eqRows is still an array; inside ExpectNetlist it is a
    // pointer and sizeof would give the pointer's size.
    ExpectNetlist(EqNetlist, EqNetlistCount, eqRows, (int32_t) (sizeof eqRows / sizeof eqRows[0]));
    EXPECT_EQ(EqOutputNode, 14);
}

TEST(Netlists, AmplifierEntryForEntry)
{
    ExpectNetlist(AmpNetlist, AmpNetlistCount, ampRows, (int32_t) (sizeof ampRows / sizeof ampRows[0]));
    EXPECT_EQ(AmpOutputNode, 8);
}

TEST(Netlists, DefaultParameterValues)
{
    // In parameter order: Enable, Drive, Out Gain, Bass, Mid, Treble, EQ Enable, Fat.
    const float expected[] = { 1, 5, 0, 0, 0, 0, 1, 0 };
    ASSERT_EQ(DefaultParamCount, 8);
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(DefaultParamValues[i], expected[i]) << i;
}
