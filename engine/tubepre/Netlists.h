#pragma once
// The two circuits of the tube preamp and the default values of its eight
// engine parameter records.
//
// EqNetlist, the three-band equaliser: the input coupled through C1 into an
// inverting stage (IC1, gain -1), coupled through C2 into node 5; from there
// three branches to the output node 14, each a fixed resistor, a pot split in
// two halves and a second equal fixed resistor: bass (R3, P4a/P4b with C3
// across the pot, R3), mid (R4, P5a/P5b with C4 across, R4) and treble (R6,
// P7a/P7b, R6). The wipers (nodes 7, 10, 12) reach IC2's inverting input 13
// through R8, C5 and C6; IC2's output is node 14. The pot halves start at
// 50000 / 250000 ohms; the effect sets them from the tapers (PreampCurves.h),
// each pair summing to 100000 (bass, mid) or 500000 (treble). The names "R3",
// "R4" and "R6" each occur twice.
//
// AmpNetlist, the two-stage triode preamplifier: a 286 V supply at node 4;
// stage 1 with its grid at the input node 1, cathode node 2 (Rk1, Ck1), plate
// node 3 (Rp1), coupled by Cout1 into the second grid node 5 (Rout1); stage 2
// with grid current from node 5 to cathode node 6 (Rk2, Ck2) and plate node 7
// (Rp2), coupled by Cout2 into the output node 8 (Rout2). The fat switch sets
// "Ck1" (22 uF on, 1 nF off).

#include "engine/circuit/ElementList.h"

#include <cstdint>

constexpr int32_t EqNetlistCount = 24;
constexpr int32_t EqOutputNode = 14;
extern const NetlistEntry EqNetlist[EqNetlistCount];

constexpr int32_t AmpNetlistCount = 15;
constexpr int32_t AmpOutputNode = 8;
extern const NetlistEntry AmpNetlist[AmpNetlistCount];

/** Defaults of the engine parameter records, in their order: "Enable" 1,
    "Drive" 5, "Out Gain" 0, "Bass" 0, "Mid" 0, "Treble" 0, "EQ Enable" 1,
    "Fat" 0. */
constexpr int32_t DefaultParamCount = 8;
extern const float DefaultParamValues[DefaultParamCount];
