/*
 * Puts a new SaveAsPresetComponent into a window, whose content slot then owns it, and runs such a
 * window modally, turning its result and the typed text into one call of done.
 */
#include "editor/dialogs/PresetNameWindow.h"

#include "editor/dialogs/ModalDialog.h"

SaveAsPresetComponent* setUpPresetNameWindow(juce::DialogWindow& window, const juce::String& initialText)
{
    auto* content = new SaveAsPresetComponent(initialText);
    window.setContentOwned(content, true);
    window.centreWithSize(window.getWidth(), window.getHeight());
    window.setVisible(true);
    window.setAlwaysOnTop(true);
    return content;
}

void launchPresetNameWindow(std::unique_ptr<juce::DialogWindow> window, SaveAsPresetComponent* content,
                            juce::Component* owner, int maxNameBytes,
                            std::function<void(bool entered, const juce::String& name)> done)
{
    if (maxNameBytes >= 0)
        content->limitNameBytes(maxNameBytes);
    // The keyboard focus goes on to the name editor when the window takes it.
    window->setWantsKeyboardFocus(false);
    // Both callbacks share this string: the first copies the text out of the content, so the
    // second needs neither window nor content. It stays empty when the result is 0.
    auto name = std::make_shared<juce::String>();
    launchModalDialog(
        std::move(window), owner,
        [content, name](int result, juce::Component&) {
            if (result != 0)
                *name = content->getPresetName();
        },
        [done, name](int result) {
            if (done)
                done(result != 0, *name);
        });
}
