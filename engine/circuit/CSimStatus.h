#pragma once
// Status codes of the circuit solver and its element lists: 0 for success,
// negative for failures. -10 is never returned by a call; it marks a sample
// that did not converge in the statistics (CSim::CountSolve).

#include <cstdint>

enum CSimStatus : int32_t
{
    csimOk = 0,
    csimSourceNotGrounded = -1, // a voltage source (type 3 or 4) with neither node at ground
    csimNoUnknowns = -2,        // the netlist has no unknowns
    csimZeroResistor = -3,      // a resistor of 0 ohms
    csimNoMemory = -4,          // an allocation failed (CSim::Init, the element lists)
    csimInputNotFixed = -6,     // node 1 missing, or not fixed by a voltage source
    csimNoOutputNode = -7,      // the output node missing
    csimSingular = -8,          // singular matrix
    csimNoTubeControl = -9,     // a tube's control node missing
    csimNotConverged = -10,     // a sample still moving after the iteration limit
    csimOpAmpFixed = -11        // an op-amp whose output or inverting input is fixed
};
