#pragma once
// The equaliser's pot tapers and the drive compensation curves.
//
// Tapers: x is the band's value in dB (-12 to 12 in use), y the resistance in
// ohms of the pot's first half ("P4a", "P5a", "P7a"); the second half gets the
// pot's total (100000, 100000, 500000) minus y.
//
// Drive compensation: x is the drive level in dB (-40 to 0 in use), y a level
// in dB from which the effect derives its output compensation;
// DriveCompFatOn serves while the fat switch is on, DriveCompFatOff while it
// is off.

#include "engine/numerics/BreakpointTable.h"

extern const BreakpointTable BassTaper;
extern const BreakpointTable MidTaper;
extern const BreakpointTable TrebleTaper;
extern const BreakpointTable DriveCompFatOn;
extern const BreakpointTable DriveCompFatOff;
