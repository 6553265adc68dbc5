/*
 * Connects an editor window to its processor's parameters and preferences. applyPrefs reads each
 * setting, limits it and passes it to a virtual hook, so a derived editor receives usable values
 * without reading preferences itself. Changing the scale reapplies the stored size, so
 * setSizeAndStore has to come before applyPrefs; otherwise the window is set to 0 by 0.
 */
#include "editor/framework/KaEditor.h"

#include "editor/framework/KaKeyboardFocusTraverser.h"
#include "engine/base/KaLog.h"
#include "plugin/framework/KaParameter.h"
#include "plugin/framework/KaProcessor.h"

namespace
{
constexpr const char* tag = "KaEditor";

int ClampInt(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}
} // namespace

KaEditor::KaEditor(KaProcessor& p)
    : juce::AudioProcessorEditor(p), processor(&p), storedWidth(0), storedHeight(0)
{
    if (KaLogOn(kaLogInfo))
        KaLogInfo(tag, "KaEditor constructor");
    // Tips show at once; every new editor sets it again on the shared window.
    tooltipWindow->setMillisecondsBeforeTipAppears(0);
}

KaEditor::~KaEditor()
{
    if (KaLogOn(kaLogInfo))
        KaLogInfo(tag, "~KaEditor");
}

void KaEditor::setParameterPlainValue(int32_t index, float plain)
{
    KaParameter* p = getParameter(index);
    if (p == nullptr)
        return;
    // The range conversion comes first because both calls below take the normalised value;
    // setValue alone would not inform the listeners.
    const float norm = p->getInfo()->ValueToNorm(plain);
    p->setValue(norm);
    p->sendValueChangedMessageToListeners(norm);
}

void KaEditor::setKnobDragMode(int32_t) {}

void KaEditor::setShowValuePopups(bool) {}

void KaEditor::setInterfaceScale(int32_t percent)
{
    // JUCE leaves everything as it is when the factor does not change.
    juce::Desktop::getInstance().setGlobalScaleFactor((float) percent / 100.0f);
    restoreStoredSize();
}

void KaEditor::setMeterUpdateMsec(int32_t) {}

void KaEditor::presetLoaded(bool) {}

void KaEditor::applyPrefs()
{
    juce::PropertiesFile* prefs = processor->prefs;
    const auto readInt = [prefs](const char* key, int def) {
        return prefs != nullptr ? prefs->getIntValue(key, def) : def;
    };
    setKnobDragMode(ClampInt(readInt("KnobDragMode", 2), 0, 3));
    setShowValuePopups(prefs != nullptr ? prefs->getBoolValue("ShowValuePopups", true) : true);
    // Zero, which is also the default, and negative values mean 100 percent; a positive value is
    // passed on without an upper limit.
    const int scale = readInt("InterfaceScale", 0);
    setInterfaceScale(scale <= 0 ? 100 : scale);
    setMeterUpdateMsec(ClampInt(readInt("MeterUpdateMsec", 50), 20, 500));
    logLevel.store(ClampInt(readInt("LogLevel", 0), 0, 5), std::memory_order_relaxed);
}

std::unique_ptr<juce::ComponentTraverser> KaEditor::createKeyboardFocusTraverser()
{
    return std::make_unique<KaKeyboardFocusTraverser>();
}

KaParameter* KaEditor::getParameter(int32_t index) const
{
    const auto& params = processor->getParameters();
    // The unsigned comparison rejects negative indices too: -1 becomes 4294967295, which is beyond
    // the list.
    if ((uint32_t) index >= (uint32_t) params.size())
        return nullptr;
    // The cast is unchecked, so every parameter added to the processor must be a KaParameter.
    return static_cast<KaParameter*>(params[index]);
}

void KaEditor::setSizeAndStore(int32_t width, int32_t height)
{
    storedWidth = width;
    storedHeight = height;
    restoreStoredSize();
}

void KaEditor::restoreStoredSize()
{
    setBounds(getX(), getY(), storedWidth, storedHeight);
}
