/*
 * Hands the drawing of a knob to the KaSlider itself, which draws from its own strip, and fixes
 * the side, the font and the shape of the value bubble.
 */
#include "editor/framework/KaLookAndFeel.h"

#include "editor/framework/KaSlider.h"

KaLookAndFeel::KaLookAndFeel() = default;

KaLookAndFeel::~KaLookAndFeel() = default;

void KaLookAndFeel::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height,
                                     float sliderPosProportional, float, float, juce::Slider& slider)
{
    // JUCE passes a plain Slider; the cast fails for other kinds, which then stay undrawn.
    if (auto* kaSlider = dynamic_cast<KaSlider*>(&slider))
        kaSlider->drawStrip(g, { x, y, width, height }, sliderPosProportional);
}

int KaLookAndFeel::getSliderPopupPlacement(juce::Slider&)
{
    return juce::BubbleComponent::below;
}

juce::Font KaLookAndFeel::getSliderPopupFont(juce::Slider&)
{
    return juce::Font(13.0f, juce::Font::bold);
}

void KaLookAndFeel::drawBubble(juce::Graphics& g, juce::BubbleComponent& bubble, const juce::Point<float>&,
                               const juce::Rectangle<float>& body)
{
    // Half a pixel in, because the outline straddles its path and would otherwise be cut at the
    // edge.
    const auto box = body.reduced(0.5f);
    g.setColour(bubble.findColour(juce::BubbleComponent::backgroundColourId));
    g.fillRoundedRectangle(box, 5.0f);
    g.setColour(bubble.findColour(juce::BubbleComponent::outlineColourId));
    g.drawRoundedRectangle(box, 5.0f, 1.0f);
}
