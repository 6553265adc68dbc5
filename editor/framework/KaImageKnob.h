#pragma once
// The knob form of KaSlider: rotary, dragged vertically by default, without
// a text box; drawn from a strip by KaLookAndFeel.

#include "editor/framework/KaSlider.h"

class KaImageKnob : public KaSlider
{
public:
    KaImageKnob(const juce::String& name, KaProcessor& processor, int32_t paramIndex);
    ~KaImageKnob() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KaImageKnob)
};
