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
    /** The inverse of the Enable record's default, by the rule of getValue: a
        host's "reset to default", or a host that starts every parameter at
        its default, must not bypass an effect whose default is on. */
    float getDefaultValue() const override;
    juce::String getName(int maximumStringLength) const override;
    juce::String getText(float value, int maximumStringLength) const override;
};
