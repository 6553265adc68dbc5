/*
 * Shows the host an inverted view of a record it shares with another parameter. Both directions
 * flip around an exact comparison with zero, and a write goes on through KaParameter::setValue,
 * which locks and stores it.
 */
#include "plugin/framework/KaBypassParameter.h"

#include "engine/base/KaLog.h"
#include "plugin/framework/KaProcessor.h"
#include "plugin/framework/RecordValue.h"

KaBypassParameter::KaBypassParameter(int paramIndex, FxUIParam* record, KaProcessor* owner)
    : KaParameter(paramIndex, record, owner)
{
}

KaBypassParameter::~KaBypassParameter() = default;

float KaBypassParameter::getValue() const
{
    // A record at 0 reads as 1; one at 0.3 reads as 0.
    return info->ValueToNorm(LoadRecordValue(*info)) == 0.0f ? 1.0f : 0.0f;
}

void KaBypassParameter::setValue(float newValue)
{
    // Returning before the write leaves the record, and so the effect's enable state, as it was.
    if (juce::PluginHostType::isInAAXAudioSuite(*processor))
    {
        if (KaLogOn(kaLogInfo))
            KaLogInfo("KaProcessor", "ignoring KaBypassParameter::setValue %f in AAX AudioSuite", (double) newValue);
        return;
    }
    if (KaLogOn(kaLogInfo))
        KaLogInfo("KaProcessor", "KaBypassParameter::setValue %f", (double) newValue);
    KaParameter::setValue(newValue == 0.0f ? 1.0f : 0.0f);
}

juce::String KaBypassParameter::getName(int) const
{
    return "Bypass";
}

juce::String KaBypassParameter::getText(float value, int) const
{
    return value == 0.0f ? "Off" : "On";
}
