// The processor's preferences: getters with each key's default and clamp,
// setters that store their argument unclamped, and the choice lists of the
// preferences dialog.

#include "plugin/framework/KaProcessor.h"

namespace
{
// The result is within lo..hi provided lo <= hi; the preference getters pass constant bounds that
// satisfy this.
int ClampInt(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}
} // namespace

int KaProcessor::getInterfaceScalePref() const
{
    const int percent = prefs != nullptr ? prefs->getIntValue("InterfaceScale", 0) : 0;
    // Zero is both the fallback and the mark of an unset scale, so anything below 1 reads as 100.
    // There is no upper limit here: a stored 400 is returned as 400.
    return percent < 1 ? 100 : percent;
}

int KaProcessor::getKnobDragModePref() const
{
    // The fallback 2 serves a missing store as well as a missing key. A stored 7 reads as 3 and a
    // stored -1 as 0, so the result can index the four mode names.
    return ClampInt(prefs != nullptr ? prefs->getIntValue("KnobDragMode", 2) : 2, 0, 3);
}

int KaProcessor::getMeterUpdateMsecPref() const
{
    // A stored 5 reads as 20 and a stored 1000 as 500, so callers never get a zero or negative
    // interval.
    return ClampInt(prefs != nullptr ? prefs->getIntValue("MeterUpdateMsec", 50) : 50, 20, 500);
}

int KaProcessor::getLogLevelPref() const
{
    return ClampInt(prefs != nullptr ? prefs->getIntValue("LogLevel", 0) : 0, 0, 5);
}

void KaProcessor::setInterfaceScalePref(int percent)
{
    // Without a store the new value is dropped and the getter goes on returning its default.
    if (prefs != nullptr)
        prefs->setValue("InterfaceScale", juce::var(percent));
}

void KaProcessor::setKnobDragModePref(int mode)
{
    if (prefs != nullptr)
        prefs->setValue("KnobDragMode", juce::var(mode));
}

void KaProcessor::setMeterUpdateMsecPref(int msec)
{
    if (prefs != nullptr)
        prefs->setValue("MeterUpdateMsec", juce::var(msec));
}

void KaProcessor::setLogLevelPref(int level)
{
    if (prefs != nullptr)
        prefs->setValue("LogLevel", juce::var(level));
}

void KaProcessor::setShowValuePopupsPref(bool show)
{
    if (prefs != nullptr)
        prefs->setValue("ShowValuePopups", juce::var(show));
}

juce::Array<juce::var> KaProcessor::getMeterUpdateMsecValues()
{
    // Paired by position with getMeterUpdateMsecNames, so an entry added here needs its name at
    // the same place there.
    return { juce::var(25), juce::var(50), juce::var(100), juce::var(250), juce::var(500) };
}

juce::StringArray KaProcessor::getMeterUpdateMsecNames()
{
    return { "25 msec", "50 msec", "100 msec", "250 msec", "500 msec" };
}

juce::Array<juce::var> KaProcessor::getLogLevelValues()
{
    return { juce::var(0), juce::var(1), juce::var(2), juce::var(3), juce::var(4), juce::var(5) };
}

juce::StringArray KaProcessor::getLogLevelNames()
{
    // The position is the level number: "Error" is 2, matching value 2 in getLogLevelValues.
    return { "None", "Critical", "Error", "Info", "Debug", "Detailed" };
}

juce::Array<juce::var> KaProcessor::getInterfaceScaleValues()
{
    juce::Array<juce::var> values;
    // Values and names both walk getInterfaceScales(), which keeps the two lists in the same
    // order.
    for (int percent : getInterfaceScales())
        values.add(juce::var(percent));
    return values;
}

juce::StringArray KaProcessor::getInterfaceScaleNames()
{
    juce::StringArray names;
    for (int percent : getInterfaceScales())
    {
        // Room for any int: at most 11 characters with the sign, the percent sign and the NUL.
        char text[32];
        snprintf(text, sizeof text, "%d%%", percent);
        names.add(text);
    }
    return names;
}

juce::Array<juce::var> KaProcessor::getKnobDragModeValues()
{
    return { juce::var(0), juce::var(1), juce::var(2), juce::var(3) };
}

juce::StringArray KaProcessor::getKnobDragModeNames()
{
    return { "Circular", "Horizontal", "Vertical", "Horizontal & Vertical" };
}
