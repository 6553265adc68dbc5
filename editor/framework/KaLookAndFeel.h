#pragma once
// The look and feel of the image knobs: a KaSlider draws the frame of its
// strip for its position, and its value bubble hangs below it as a tag
// without JUCE's arrow; everything else (menus, the bubble's colours and
// font, dialogs) is JUCE's LookAndFeel_V2.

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

    /** Below the knob, under the knob's name, where the editor's layout
        keeps other controls away; JUCE's own choice, the side with the most
        room, puts the bubble over a neighbouring control. */
    int getSliderPopupPlacement(juce::Slider& slider) override;
    /** JUCE's bold bubble font two pixels smaller (13): with the margins
        JUCE keeps round a bubble, one below a knob of the bottom row then
        ends inside the window, and the bubble is little wider than the
        knob. */
    juce::Font getSliderPopupFont(juce::Slider& slider) override;
    /** JUCE's bubble body without its arrow: the arrow would reach up across
        the knob's name, between the bubble and the knob. */
    void drawBubble(juce::Graphics& g, juce::BubbleComponent& bubble, const juce::Point<float>& tip,
                    const juce::Rectangle<float>& body) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KaLookAndFeel)
};
