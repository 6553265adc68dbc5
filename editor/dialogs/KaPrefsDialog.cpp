/*
 * Shows the preferences for editing without touching the stored ones until asked. The session
 * reads and limits each value, binds it to a property row and fills its panel, then show puts that
 * panel in a modal window. Edits go straight into the session's shared values, and writeBack
 * passes them to the processor. The panel belongs to the session and the window only borrows it,
 * so the window has to go first.
 */
#include "editor/dialogs/KaPrefsDialog.h"

#include "plugin/framework/KaProcessor.h"

namespace
{
const juce::Colour panelColour(0xFF323E44);
const juce::Colour windowColour(0xFFF0FFFF);

int ClampInt(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}
} // namespace

//==============================================================================
KaPrefsComponent::KaPrefsComponent(juce::PropertyPanel& panel)
{
    // The panel must already hold its rows, because its height places everything below. With a
    // content height of 120, the buttons span 132 to 156 and the component is 168 high.
    const int h = panel.getTotalContentHeight();
    addAndMakeVisible(panel);
    panel.setBounds(0, 1, 400, h);

    okButton = std::make_unique<juce::TextButton>("okButton");
    addAndMakeVisible(*okButton);
    okButton->setButtonText(TRANS("OK"));
    okButton->addListener(this);
    okButton->setBounds(296, h + 12, 80, 24);

    cancelButton = std::make_unique<juce::TextButton>("cancelButton");
    addAndMakeVisible(*cancelButton);
    cancelButton->setButtonText(TRANS("Cancel"));
    cancelButton->addListener(this);
    cancelButton->setBounds(24, h + 12, 80, 24);

    setSize(400, h + 48);
}

KaPrefsComponent::~KaPrefsComponent()
{
    okButton.reset();
    cancelButton.reset();
}

void KaPrefsComponent::paint(juce::Graphics& g)
{
    g.fillAll(panelColour);
}

void KaPrefsComponent::resized() {}

void KaPrefsComponent::buttonClicked(juce::Button* button)
{
    if (button == okButton.get())
        getTopLevelComponent()->exitModalState(1);
    else if (button == cancelButton.get())
        getTopLevelComponent()->exitModalState(0);
}

//==============================================================================
KaPrefsDialog::KaPrefsDialog(juce::PropertyPanel& panel)
    : juce::DialogWindow("Preferences", windowColour, true, true), content(new KaPrefsComponent(panel))
{
    // The window takes ownership of the content and, through true, adopts its size before it is
    // centred.
    setContentOwned(content, true);
    centreWithSize(getWidth(), getHeight());
    setVisible(true);
    setAlwaysOnTop(true);
}

KaPrefsDialog::~KaPrefsDialog() = default;

void KaPrefsDialog::closeButtonPressed()
{
    exitModalState(0);
}

//==============================================================================
KaPrefsSession::KaPrefsSession(KaProcessor& p, bool withLogging, bool popupsRow)
    : processor(p), withValuePopups(popupsRow), alive(std::make_shared<bool>(true))
{
    juce::PropertiesFile* prefs = p.prefs;
    // Without a preferences file each value starts from its default, so the dialog still opens.
    const auto readInt = [prefs](const char* key, int def) {
        return prefs != nullptr ? prefs->getIntValue(key, def) : def;
    };
    juce::Array<juce::PropertyComponent*> rows;

    const int scale = readInt("InterfaceScale", 0);
    // Anything below 1, including the 0 used for a missing entry, means 100 percent; 150 stays
    // 150. There is no upper limit here.
    interfaceScale = scale < 1 ? 100 : scale;
    // The row refers to the same underlying value as the member, so a choice made in the row is
    // what writeBack later reads.
    rows.add(new juce::ChoicePropertyComponent(interfaceScale, "Interface scale:", p.getInterfaceScaleNames(),
                                               p.getInterfaceScaleValues()));

    knobDragMode = ClampInt(readInt("KnobDragMode", 2), 0, 3);
    rows.add(new juce::ChoicePropertyComponent(knobDragMode, "Knob drag mode:", KaProcessor::getKnobDragModeNames(),
                                               KaProcessor::getKnobDragModeValues()));

    // Stored values outside the range are pulled to its ends: 5 becomes 20 and 1000 becomes 500.
    meterUpdateMsec = ClampInt(readInt("MeterUpdateMsec", 50), 20, 500);
    rows.add(new juce::ChoicePropertyComponent(meterUpdateMsec, "Meter update time:",
                                               KaProcessor::getMeterUpdateMsecNames(),
                                               KaProcessor::getMeterUpdateMsecValues()));

    if (withValuePopups)
    {
        showValuePopups = prefs != nullptr ? prefs->getBoolValue("ShowValuePopups", true) : true;
        rows.add(new juce::BooleanPropertyComponent(showValuePopups, "Show knob value popups:", ""));
    }

    // The log level is written back after OK whether its row is shown or not.
    logLevel = ClampInt(readInt("LogLevel", 0), 0, 5);
    if (withLogging)
        rows.add(new juce::ChoicePropertyComponent(logLevel, "Logging:", KaProcessor::getLogLevelNames(),
                                                   KaProcessor::getLogLevelValues()));

    // The panel takes ownership of the row components and deletes them.
    panel.addProperties(rows);
}

KaPrefsSession::~KaPrefsSession()
{
    *alive = false;
    // The flag is cleared before the window goes, so a result delivered because of this deletion
    // is dropped.
    window.reset();
}

void KaPrefsSession::show(std::function<void(int)> onResult)
{
    window = std::make_unique<KaPrefsDialog>(panel);
    // The callback can outlive the session, so it holds a weak reference to the flag instead of
    // the session itself.
    std::weak_ptr<bool> stillThere = alive;
    window->enterModalState(true, juce::ModalCallbackFunction::create([stillThere, onResult](int result) {
        // A window deleted while modal reports 0 later; its session is gone.
        if (auto flag = stillThere.lock(); flag != nullptr && *flag && onResult)
            onResult(result);
    }));
}

// Nothing here looks at the dialog's result, so the caller must call this only after a 1. The
// pop-up setting is written directly to the file object, hence its own null check, and is left
// alone when its row was not shown.
void KaPrefsSession::writeBack()
{
    processor.setInterfaceScalePref((int) interfaceScale.getValue());
    processor.setKnobDragModePref((int) knobDragMode.getValue());
    processor.setMeterUpdateMsecPref((int) meterUpdateMsec.getValue());
    processor.setLogLevelPref((int) logLevel.getValue());
    if (withValuePopups && processor.prefs != nullptr)
        processor.prefs->setValue("ShowValuePopups", juce::var((bool) showValuePopups.getValue()));
}
