#pragma once
// The tube characteristics of the amplifier circuit, as cubic splines on a
// uniform 0.05 V grid of grid-to-cathode voltage (generated data:
// engine/tubepre/TubeTables.cpp, written by tools/generators/TubeTableGen.cpp).
//
// PlateTable: plate current (A), 221 rows from -6 to 5 V; about 0.035 mA at
// -6 V, rising steeply between -4 and +1 V and flattening at about 2.846 mA
// above +2 V. GridTable: grid current (A), 211 rows from -0.5 to 10 V; zero up
// to -0.4 V, then growing smoothly to about 107.5 mA at +10 V. Both rise
// monotonically and continue as straight lines outside their range.

#include "engine/numerics/SplineTable.h"

extern const SplineTable PlateTable;
extern const SplineTable GridTable;
