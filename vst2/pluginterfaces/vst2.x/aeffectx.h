#pragma once
// The VST2 interface's extended declarations: fst keeps them all in one
// header, which aeffect.h reads.

#include "aeffect.h"
