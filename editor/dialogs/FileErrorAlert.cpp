/*
 * Builds the alert with the owner's look and feel, or the default one when owner is null, then
 * hands it to launchModalDialog with both callbacks empty, as nothing depends on the answer.
 */
#include "editor/dialogs/FileErrorAlert.h"

#include "editor/dialogs/ModalDialog.h"

void showFileErrorAlert(juce::Component* owner, const juce::String& title, const juce::String& message)
{
    juce::LookAndFeel& lookAndFeel = owner != nullptr ? owner->getLookAndFeel() : juce::LookAndFeel::getDefaultLookAndFeel();
    std::unique_ptr<juce::Component> window(lookAndFeel.createAlertWindow(
        title, message, TRANS("OK"), {}, {}, juce::MessageBoxIconType::WarningIcon, 1, owner));
    // Above the editor's other windows, which keep themselves on top.
    window->setAlwaysOnTop(true);
    launchModalDialog(std::move(window), owner, {}, {});
}
