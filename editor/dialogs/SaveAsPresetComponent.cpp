/*
 * Lays out a label, a name editor and two buttons at fixed places and turns their events into a
 * modal result for the window around them. That result carries no text: the name stays in the
 * editor until getPresetName reads it, so the component has to outlive that read. Results go to
 * the top-level component, which is why the content must sit inside the modal window itself.
 */
#include "editor/dialogs/SaveAsPresetComponent.h"

#include "editor/dialogs/DialogLabelStyle.h"
#include "editor/dialogs/Utf8ByteLimit.h"

SaveAsPresetComponent::SaveAsPresetComponent(const juce::String& initialText)
{
    nameLabel = std::make_unique<juce::Label>("new label", TRANS("Preset Name:"));
    addAndMakeVisible(nameLabel.get());
    styleDialogLabel(*nameLabel);
    nameLabel->setJustificationType(juce::Justification::centredLeft);
    nameLabel->setBounds(16, 16, 96, 24);

    presetName = std::make_unique<juce::TextEditor>("presetName");
    addAndMakeVisible(presetName.get());
    presetName->setMultiLine(false);
    presetName->setReturnKeyStartsNewLine(false);
    presetName->setReadOnly(false);
    presetName->setScrollbarsShown(true);
    presetName->setCaretVisible(true);
    presetName->setPopupMenuEnabled(true);
    presetName->setText(juce::String());
    presetName->setBounds(120, 16, 272, 24);

    cancelButton = std::make_unique<juce::TextButton>("cancelButton");
    addAndMakeVisible(cancelButton.get());
    cancelButton->setButtonText(TRANS("Cancel"));
    cancelButton->addListener(this);
    cancelButton->setBounds(24, 64, 104, 24);

    okButton = std::make_unique<juce::TextButton>("OK");
    addAndMakeVisible(okButton.get());
    okButton->setButtonText(TRANS("OK"));
    okButton->addListener(this);
    okButton->setBounds(288, 64, 104, 24);

    presetName->addListener(this);
    // The window takes its size from this one: the editor and OK end at x = 392 and the buttons at
    // y = 88, so 408 by 104 leaves a margin of 16.
    setSize(408, 104);

    presetName->setText(initialText, true);
    // Follows setText, since only text already there can be selected.
    presetName->selectAll();
}

SaveAsPresetComponent::~SaveAsPresetComponent()
{
    // Unhooked while the editor still exists; the resets below then destroy the children in
    // reverse order of creation.
    presetName->removeListener(this);
    okButton.reset();
    cancelButton.reset();
    presetName.reset();
    nameLabel.reset();
}

void SaveAsPresetComponent::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xFF323E44));
}

void SaveAsPresetComponent::resized() {}

void SaveAsPresetComponent::textEditorTextChanged(juce::TextEditor&) {}

void SaveAsPresetComponent::textEditorReturnKeyPressed(juce::TextEditor&)
{
    if (auto* window = getTopLevelComponent())
        window->exitModalState(1);
}

void SaveAsPresetComponent::textEditorEscapeKeyPressed(juce::TextEditor&) {}

void SaveAsPresetComponent::textEditorFocusLost(juce::TextEditor&) {}

void SaveAsPresetComponent::buttonClicked(juce::Button* button)
{
    auto* window = getTopLevelComponent();
    if (window == nullptr)
        return;
    if (button == cancelButton.get())
        window->exitModalState(0);
    else if (button == okButton.get())
        window->exitModalState(1);
}

juce::String SaveAsPresetComponent::getPresetName() const
{
    return presetName->getText();
}

void SaveAsPresetComponent::limitNameBytes(int maxBytes)
{
    // The editor owns the filter, so nothing else may delete it.
    presetName->setInputFilter(new Utf8ByteLimit(maxBytes), true);
}
