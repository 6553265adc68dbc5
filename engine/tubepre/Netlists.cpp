/*
 * Holds the two circuits as rows of elements, from which TubePreFx builds its simulations, and the
 * defaults of the parameter records. Names are the link to the controls: TubePreFx looks up "P4a"
 * to "P7b" and "Ck1" by name and skips a name it cannot find, so a renamed row would leave its
 * control without effect. Each array must have as many rows as its count constant, because missing
 * rows would be filled with zeros.
 */
#include "engine/tubepre/Netlists.h"

#include "engine/tubepre/TubeTables.h"

// type, node1, node2, value, name, aux1 (tube control / op-amp output), aux2, table
const NetlistEntry EqNetlist[EqNetlistCount] = {
    { csimInputSource, 0, 1, 0.0, "Vin", 0, 0, nullptr },
    { csimCapacitor, 1, 2, 1e-6, "C1", 0, 0, nullptr },
    { csimResistor, 2, 3, 100000.0, "R1", 0, 0, nullptr },
    { csimResistor, 3, 4, 100000.0, "R2", 0, 0, nullptr },
    { csimOpAmp, 3, 0, 0.0, "IC1", 4, 0, nullptr },
    { csimCapacitor, 4, 5, 1e-6, "C2", 0, 0, nullptr },
    { csimResistor, 5, 6, 11000.0, "R3", 0, 0, nullptr },
    { csimResistor, 6, 7, 50000.0, "P4a", 0, 0, nullptr },
    { csimResistor, 7, 8, 50000.0, "P4b", 0, 0, nullptr },
    { csimCapacitor, 6, 8, 5e-8, "C3", 0, 0, nullptr },
    { csimResistor, 8, 14, 11000.0, "R3", 0, 0, nullptr },
    { csimResistor, 5, 9, 3600.0, "R4", 0, 0, nullptr },
    { csimResistor, 9, 10, 50000.0, "P5a", 0, 0, nullptr },
    { csimResistor, 10, 11, 50000.0, "P5b", 0, 0, nullptr },
    { csimCapacitor, 9, 11, 5e-9, "C4", 0, 0, nullptr },
    { csimResistor, 11, 14, 3600.0, "R4", 0, 0, nullptr },
    { csimResistor, 5, 15, 1800.0, "R6", 0, 0, nullptr },
    { csimResistor, 15, 12, 250000.0, "P7a", 0, 0, nullptr },
    { csimResistor, 12, 16, 250000.0, "P7b", 0, 0, nullptr },
    { csimResistor, 16, 14, 1800.0, "R6", 0, 0, nullptr },
    { csimResistor, 7, 13, 11000.0, "R8", 0, 0, nullptr },
    { csimCapacitor, 10, 13, 2.2e-8, "C5", 0, 0, nullptr },
    { csimCapacitor, 12, 13, 5e-9, "C6", 0, 0, nullptr },
    { csimOpAmp, 13, 0, 0.0, "IC2", 14, 0, nullptr },
};

// The "grid2" row has nodes 5 and 6 both as its ends and as its control pair, while "plate2" has
// the same control pair but conducts between 7 and 6. "Ck1" starts at the fat-on value. With Rk1
// alone it gives a corner near 4.8 Hz, and near 106 kHz with 1 nF.
const NetlistEntry AmpNetlist[AmpNetlistCount] = {
    { csimInputSource, 0, 1, 0.0, "Vin", 0, 0, nullptr },
    { csimSupply, 0, 4, 286.0, "Vsup", 0, 0, nullptr },
    { csimResistor, 2, 0, 1500.0, "Rk1", 0, 0, nullptr },
    { csimCapacitor, 2, 0, 2.2e-5, "Ck1", 0, 0, nullptr },
    { csimTube, 3, 2, 0.0, "plate1", 1, 2, &PlateTable },
    { csimResistor, 4, 3, 100000.0, "Rp1", 0, 0, nullptr },
    { csimCapacitor, 3, 5, 4.7e-8, "Cout1", 0, 0, nullptr },
    { csimResistor, 5, 0, 1000000.0, "Rout1", 0, 0, nullptr },
    { csimTube, 5, 6, 0.0, "grid2", 5, 6, &GridTable },
    { csimResistor, 6, 0, 1500.0, "Rk2", 0, 0, nullptr },
    { csimCapacitor, 6, 0, 2.2e-5, "Ck2", 0, 0, nullptr },
    { csimTube, 7, 6, 0.0, "plate2", 5, 6, &PlateTable },
    { csimResistor, 4, 7, 100000.0, "Rp2", 0, 0, nullptr },
    { csimCapacitor, 7, 8, 4.7e-8, "Cout2", 0, 0, nullptr },
    { csimResistor, 8, 0, 1000000.0, "Rout2", 0, 0, nullptr },
};

// The same numbers are the starting values in the cell list of the TubePreFx constructor.
const float DefaultParamValues[DefaultParamCount] = { 1.0f, 5.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f };
