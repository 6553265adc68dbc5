#pragma once
// Tells every open editor of the library that the user presets file was
// rewritten. One instance exists per loaded library at most; the processor
// configuration hands it out by reference count.

#include <juce_events/juce_events.h>

class KaPresetChangeMgr : public juce::ChangeBroadcaster
{
public:
    KaPresetChangeMgr() = default;
    virtual ~KaPresetChangeMgr();
};
