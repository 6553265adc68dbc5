#pragma once
// The knob form of KaSlider: rotary, dragged vertically by default, without
// a text box; drawn from a strip by KaLookAndFeel. A knob strip's pointer
// sweeps 270 degrees, from 135 degrees left of straight up to 135 degrees
// right of it; dragged round the knob (the Rotary style), the knob takes
// the value whose frame points where the mouse is.

#include "editor/framework/KaSlider.h"

class KaImageKnob : public KaSlider
{
public:
    KaImageKnob(const juce::String& name, KaProcessor& processor, int32_t paramIndex);
    ~KaImageKnob() override;

    /** The sweep of the strips' pointer either side of straight up. */
    static constexpr float arcDegrees = 135.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KaImageKnob)
};
