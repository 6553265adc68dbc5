/*
 * Builds the Rename window around the shared name content and runs it, passing on the name limit
 * and the callback.
 */
#include "editor/dialogs/RenameDialog.h"

#include "editor/dialogs/PresetNameWindow.h"

RenameDialog::RenameDialog(const juce::String& currentName)
    : juce::DialogWindow("Rename", juce::Colour(0xFFF0FFFF), true, true),
      content(setUpPresetNameWindow(*this, currentName))
{
}

RenameDialog::~RenameDialog() = default;

void RenameDialog::closeButtonPressed()
{
    exitModalState(0);
}

void RenameDialog::launch(juce::Component* owner, const juce::String& currentName,
                          std::function<void(bool entered, const juce::String& name)> done, int maxNameBytes)
{
    auto window = std::make_unique<RenameDialog>(currentName);
    // Read before the move below, which leaves window null; the window goes on owning the content.
    SaveAsPresetComponent* content = window->content;
    launchPresetNameWindow(std::move(window), content, owner, maxNameBytes, std::move(done));
}
