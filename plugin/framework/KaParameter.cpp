/*
 * Carries values between the host's 0..1 scale and one engine record, and turns them into text and
 * back. Values are read from the record at each call, so the object keeps no copy that could go
 * stale. A host write passes a NaN check, then the effect lock, then the record, then the
 * notifier; the two plain-value setters also tell the parameter's own listeners, which setValue
 * leaves to its caller. Text goes through the record's unit type, where the type itself and the
 * members tested here may be null, with a generic format or number scan as the fallback.
 */
#include "plugin/framework/KaParameter.h"

#include "engine/base/TextCopy.h"
#include "engine/base/TokenBuffer.h"
#include "plugin/framework/KaParamNotifier.h"
#include "plugin/framework/KaProcessor.h"
#include "plugin/framework/RecordValue.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
/** A text cut to maximumLength characters when that is above 0 and below its
    length; otherwise the whole text. */
juce::String CutToLength(const char* text, int maximumLength)
{
    // A maximum of 0 or less means no limit here, unlike in getName, where 0 gives an empty name.
    if (maximumLength > 0 && (size_t) maximumLength < strlen(text))
        return juce::String(text, (size_t) maximumLength);
    return juce::String(text);
}
} // namespace

KaParameter::KaParameter(int paramIndex, FxUIParam* record, KaProcessor* owner)
    : index(paramIndex), info(record), processor(owner)
{
}

KaParameter::~KaParameter() = default;

float KaParameter::getValue() const
{
    return info->ValueToNorm(LoadRecordValue(*info));
}

void KaParameter::setValue(float newValue)
{
    // A NaN would pass every clamp and poison the effect's state for good;
    // hosts and state chunks can deliver one. It is counted, and logged from
    // the message thread: this may be the audio thread.
    KaParamNotifier* notifier = processor->paramNotifier;
    if (std::isnan(newValue))
    {
        if (notifier != nullptr)
            notifier->nanIgnored(index);
        return;
    }
    // The lock also covers the notifier call, so a re-creation of the effect cannot fall between
    // the write and its announcement.
    KaScopedLock lock(processor->getEffectLock());
    info->SetNormValue(newValue);
    if (notifier != nullptr)
        notifier->recordWritten(*this);
}

float KaParameter::getDefaultValue() const
{
    // def is in engine units; the processor overwrites it with the first factory preset's value
    // when there is one.
    return info->ValueToNorm(info->def);
}

juce::String KaParameter::getName(int maximumStringLength) const
{
    char name[128];
    CopyTextCut(name, info->name != nullptr ? info->name : "", sizeof name);
    if (maximumStringLength >= 0 && (size_t) maximumStringLength < strlen(name))
        name[maximumStringLength] = '\0';
    return juce::String(name);
}

juce::String KaParameter::getLabel() const
{
    const FxUnitType* type = info->unitType;
    if (type == nullptr)
        return {};
    char units[kaUnitTextSize];
    // Units may depend on the value, so a unit function gets the one the record holds now.
    if (type->unitsText != nullptr)
        type->unitsText(type, LoadRecordValue(*info), units, kaUnitTextSize);
    else
        CopyTextCut(units, type->units != nullptr ? type->units : "", sizeof units);
    return juce::String(units);
}

int KaParameter::getNumSteps() const
{
    // Both ends count: a range of 0 to 3 gives 3 - 0 + 1 = 4 steps.
    if ((info->flags & fxParamInteger) != 0)
        return (int) (info->max - info->min + 1.0f);
    if (processor->wrapperType == juce::AudioProcessor::wrapperType_AAX)
        return 2048;
    // The same figure JUCE returns by default for a parameter without steps.
    return 0x7fffffff;
}

bool KaParameter::isDiscrete() const
{
    return (info->flags & fxParamInteger) != 0;
}

juce::String KaParameter::getText(float normalisedValue, int maximumStringLength) const
{
    const float v = info->NormToValue(normalisedValue);
    const FxUnitType* type = info->unitType;
    char text[kaUnitTextSize];
    if (type != nullptr && type->numberText != nullptr)
    {
        type->numberText(type, v, text, kaUnitTextSize);
    }
    else
    {
        const char* format = type != nullptr && type->numberFormat != nullptr ? type->numberFormat : "%g";
        char whole[2 * kaUnitTextSize];
        // The format must take exactly one double, since that is the only argument passed.
        snprintf(whole, sizeof whole, format, (double) v);
        CopyTextCut(text, whole, sizeof text);
    }
    return CutToLength(text, maximumStringLength);
}

float KaParameter::getValueForText(const juce::String& text) const
{
    float plain = 0.0f;
    readPlainValue(text.toRawUTF8(), plain);
    // Text without a number arrives here as 0 and is clamped like any other value: a range of 1 to
    // 10 turns it into 1.
    if (plain < info->min)
        plain = info->min;
    else if (plain > info->max)
        plain = info->max;
    return info->ValueToNorm(plain);
}

bool KaParameter::readPlainValue(const char* cursor, float& plain) const
{
    const FxUnitType* type = info->unitType;
    if (type != nullptr && type->parse != nullptr)
    {
        plain = type->parse(type, cursor);
        return true;
    }
    // Skip everything up to the first character that can start a number;
    // the skipped text is kept in the token buffer and plays no part. The
    // number grammar takes no leading plus sign, so "+3" reads as no number.
    plain = 0.0f;
    TokenBuffer tb;
    if (!TokenBuffer::Init(&tb, TokenBuffer::defaultCapacity, 0))
        return false;
    static const char* const numberStart = "+-0123456789.";
    tb.cursor = tb.buffer;
    // For "about -6 dB" the scan starts at "-6 dB".
    while (*cursor != '\0' && strchr(numberStart, *cursor) == nullptr)
    {
        // One byte stays free for the terminator; skipped text beyond that is passed over without
        // being stored.
        if ((size_t) (tb.cursor - tb.buffer) < tb.capacity - 1)
            *tb.cursor++ = *cursor;
        ++cursor;
    }
    *tb.cursor = '\0';
    const char* number = cursor;
    char* token = nullptr;
    const bool found = TokenBuffer::ScanNumber(&tb, number, &token);
    // The token comes from tb's scan, so it is converted before tb is freed.
    if (found)
        plain = (float) atof(token);
    TokenBuffer::Free(&tb);
    return found;
}

bool KaParameter::isAutomatable() const
{
    return true;
}

juce::String KaParameter::getTextWithUnits(float normalisedValue) const
{
    char text[kaUnitTextSize];
    FxUIParam::FormatValue(info->unitType, info->NormToValue(normalisedValue), text);
    return juce::String(text);
}

float KaParameter::getPlainValue() const
{
    return LoadRecordValue(*info);
}

float KaParameter::getMin() const
{
    return info->min;
}

float KaParameter::getMax() const
{
    return info->max;
}

bool KaParameter::affectsLatency() const
{
    return (info->flags & fxParamAffectsLatency) != 0;
}

void KaParameter::setPlainValue(float plain)
{
    // Going through the normalised scale brings in setValue's NaN check and lock.
    const float norm = info->ValueToNorm(plain);
    setValue(norm);
    sendValueChangedMessageToListeners(norm);
}

void KaParameter::setPlainValueDirect(float plain)
{
    info->SetValue(plain);
    if (processor->paramNotifier != nullptr)
        processor->paramNotifier->recordWritten(*this);
    // The record is read back, so listeners hear what it holds after the write and not the value
    // that was asked for.
    sendValueChangedMessageToListeners(info->ValueToNorm(LoadRecordValue(*info)));
}
