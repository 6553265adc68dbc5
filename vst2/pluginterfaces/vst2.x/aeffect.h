#pragma once
// The VST2 interface, from Debian's fst-dev, under the names JUCE includes.
//
// fst declares VstSpeakerArrangement::speakers as a flexible array, while
// JUCE's VST2 code (host and plug-in side) sizes and fills arrangements as the
// interface defines them: 8 speakers in the record itself. fst's record is
// renamed while it is read and the interface's own layout is declared under
// the real name.

#define VstSpeakerArrangement orvessaFstFlexibleSpeakerArrangement
#include "/usr/include/pluginterfaces/fst/aeffect.h"
#undef VstSpeakerArrangement

typedef struct VstSpeakerArrangement
{
    int type;
    int numChannels;
    VstSpeakerProperties speakers[8];
} VstSpeakerArrangement;

static_assert(sizeof(VstSpeakerProperties) == 112, "VstSpeakerProperties must have the interface's size");
static_assert(sizeof(VstSpeakerArrangement) == 8 + 8 * sizeof(VstSpeakerProperties),
              "VstSpeakerArrangement must hold 8 speakers");
