/*
 * Only sets the slider's style; the parameter binding is passed on to the base class.
 */
#include "editor/framework/KaImageKnob.h"

KaImageKnob::KaImageKnob(const juce::String& name, KaProcessor& p, int32_t index) : KaSlider(name, p, index)
{
    setSliderStyle(juce::Slider::RotaryVerticalDrag);
    setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
}

KaImageKnob::~KaImageKnob() = default;
