/*
 * Ties the Save As title to the shared name window and launches it with an empty editor; closing
 * it counts as no name entered.
 */
#include "editor/dialogs/SaveAsDialog.h"

#include "editor/dialogs/PresetNameWindow.h"

SaveAsDialog::SaveAsDialog(const juce::String& initialText)
    : juce::DialogWindow("Save As", juce::Colour(0xFFF0FFFF), true, true),
      content(setUpPresetNameWindow(*this, initialText))
{
}

SaveAsDialog::~SaveAsDialog() = default;

void SaveAsDialog::closeButtonPressed()
{
    exitModalState(0);
}

void SaveAsDialog::launch(juce::Component* owner, std::function<void(bool entered, const juce::String& name)> done,
                          int maxNameBytes)
{
    auto window = std::make_unique<SaveAsDialog>(juce::String());
    // Fetched while window still points to the dialog, as the move empties it.
    SaveAsPresetComponent* content = window->content;
    launchPresetNameWindow(std::move(window), content, owner, maxNameBytes, std::move(done));
}
