/*
 * Ties a slider to one processor parameter, looked up by index on each use; an index out of range
 * leaves the value and default alone and the text empty. Construction and rebinding both go
 * through takeParameter, which sets the value without notification, so no listener writes it back.
 * Drawing turns the slider's position into a frame of the strip.
 */
#include "editor/framework/KaSlider.h"

#include "plugin/framework/KaParameter.h"
#include "plugin/framework/KaProcessor.h"

KaSlider::KaSlider(const juce::String& name, KaProcessor& p, int32_t index)
    : juce::Slider(name), processor(&p), paramIndex(index), strip(nullptr)
{
    takeParameter();
}

KaSlider::~KaSlider() = default;

KaParameter* KaSlider::getBoundParameter() const
{
    const auto& params = processor->getParameters();
    if (paramIndex < 0 || paramIndex >= params.size())
        return nullptr;
    // The cast is unchecked: every parameter of the processor must be a KaParameter.
    return static_cast<KaParameter*>(params[paramIndex]);
}

void KaSlider::takeParameter()
{
    KaParameter* p = getBoundParameter();
    if (p == nullptr)
        return;
    setDoubleClickReturnValue(true, p->getDefaultValue(), juce::ModifierKeys::altModifier);
    setValue(p->getValue(), juce::dontSendNotification);
}

juce::String KaSlider::getTextFromValue(double value)
{
    KaParameter* p = getBoundParameter();
    return p != nullptr ? p->getTextWithUnits((float) value) : juce::String();
}

void KaSlider::setParameterIndex(int32_t index)
{
    paramIndex = index;
    takeParameter();
}

void KaSlider::updateFromParameter()
{
    if (KaParameter* p = getBoundParameter())
        setValue(p->getValue(), juce::dontSendNotification);
}

void KaSlider::drawStrip(juce::Graphics& g, juce::Rectangle<int> area, float proportionalPosition)
{
    if (!isEnabled() || strip == nullptr)
        return;
    const int32_t n = strip->getNumFrames();
    // With 64 frames, position 0.5 gives frame 32; position 1.0 gives 64, which is pulled back to
    // 63.
    int32_t frame = (int32_t) (proportionalPosition * (float) n);
    if (frame > n - 1)
        frame = n - 1;
    strip->drawFrame(g, frame, area.getX(), area.getY(), area.getWidth(), area.getHeight());
}
