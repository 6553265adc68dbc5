#pragma once
// A slider bound to one host parameter of a KaProcessor by index: it starts
// at the parameter's normalised value, returns to the parameter's default on
// a double-click or Alt+click, and its pop-up value bubble shows the
// parameter's text with units. It draws from an image strip through
// KaLookAndFeel. The owner writes the parameter when the slider moves (as a
// slider listener); the slider itself never does.

#include "editor/framework/KaImageStrip.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

class KaParameter;
class KaProcessor;

class KaSlider : public juce::Slider
{
public:
    /** paramIndex < 0 (or beyond the processor's parameters) leaves the
        slider unbound with JUCE's defaults. */
    KaSlider(const juce::String& name, KaProcessor& processor, int32_t paramIndex);
    ~KaSlider() override;

    /** The bound parameter's text with units for value (normalised), or an
        empty text when unbound. */
    juce::String getTextFromValue(double value) override;

    void setStrip(KaImageStrip* newStrip) { strip = newStrip; }
    KaImageStrip* getStrip() const { return strip; }

    /** Binds to another parameter: the double-click default and the value
        are taken from it as the constructor does. */
    void setParameterIndex(int32_t index);
    int32_t getParameterIndex() const { return paramIndex; }
    /** The value from the bound parameter, without notification. */
    void updateFromParameter();
    /** The knob drawing: the frame for a proportional position (0..1) drawn
        scaled into the rectangle; nothing when the slider (or a parent) is
        disabled or has no strip. */
    void drawStrip(juce::Graphics& g, juce::Rectangle<int> area, float proportionalPosition);

protected:
    /** The bound parameter, or null. */
    KaParameter* getBoundParameter() const;
    void takeParameter();

    KaProcessor* processor;  // not owned
    int32_t paramIndex;      // the bound parameter's index; negative: unbound
    KaImageStrip* strip;     // not owned; null until set

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KaSlider)
};
