#include "editor/framework/KaLookAndFeel.h"

#include "editor/framework/KaSlider.h"

KaLookAndFeel::KaLookAndFeel() = default;

KaLookAndFeel::~KaLookAndFeel() = default;

void KaLookAndFeel::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height,
                                     float sliderPosProportional, float, float, juce::Slider& slider)
{
    if (auto* kaSlider = dynamic_cast<KaSlider*>(&slider))
        kaSlider->drawStrip(g, { x, y, width, height }, sliderPosProportional);
}

int KaLookAndFeel::getSliderPopupPlacement(juce::Slider&)
{
    return juce::BubbleComponent::below;
}

juce::Font KaLookAndFeel::getSliderPopupFont(juce::Slider&)
{
    return juce::Font(14.0f, juce::Font::bold);
}
