#pragma once
// The host's bypass switch: the inverse of the product's bypass parameter
// (Enable). The processor owns it; it is not in the processor's parameter list.

#include "plugin/framework/KaParameter.h"

class KaBypassParameter : public KaParameter
{
public:
    KaBypassParameter(int index, FxUIParam* info, KaProcessor* processor);
    ~KaBypassParameter() override;

    /** 1 while the Enable record's normalised value is exactly 0, else 0. */
    float getValue() const override;
    /** Bypass value exactly 0 enables the effect; any other value bypasses it. */
    void setValue(float newValue) override;
    juce::String getName(int maximumStringLength) const override;
    juce::String getText(float value, int maximumStringLength) const override;
};
