#include "editor/framework/KaImageKnob.h"

KaImageKnob::KaImageKnob(const juce::String& name, KaProcessor& p, int32_t index) : KaSlider(name, p, index)
{
    setSliderStyle(juce::Slider::RotaryVerticalDrag);
    setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    // JUCE measures the angles clockwise from straight up and wants them
    // positive and rising from start to end: 225 to 495 degrees.
    setRotaryParameters(juce::degreesToRadians(360.0f - arcDegrees), juce::degreesToRadians(360.0f + arcDegrees),
                        true);
}

KaImageKnob::~KaImageKnob() = default;
