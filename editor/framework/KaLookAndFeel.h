#pragma once
// The look and feel of the image knobs: a KaSlider draws the frame of its
// strip for its position; everything else (menus, value bubbles, dialogs)
// is JUCE's LookAndFeel_V2.

#include <juce_gui_basics/juce_gui_basics.h>

class KaLookAndFeel : public juce::LookAndFeel_V2
{
public:
    KaLookAndFeel();
    ~KaLookAndFeel() override;

    /** The frame min(floor(position x frames), frames - 1) of the slider's
        strip, scaled into the rectangle; nothing for a disabled slider (or
        one in a disabled parent), a slider without strip, or one that is no
        KaSlider. The angles are not used. */
    void drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                          float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KaLookAndFeel)
};
