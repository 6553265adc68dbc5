#pragma once
// The "Save As" window: asks for the name of a new user preset.

#include "editor/dialogs/SaveAsPresetComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class SaveAsDialog : public juce::DialogWindow
{
public:
    /** Centred on the desktop, always on top, the name editor starting with
        initialText. */
    explicit SaveAsDialog(const juce::String& initialText);
    ~SaveAsDialog() override;

    /** Ends the window with 0. */
    void closeButtonPressed() override;

    /** Opens the window (name editor empty) and returns at once. After it has
        closed, done gets true and the entered name for OK or Return, false
        for Cancel, the close button or Escape. Nothing runs when owner goes
        first; the window closes with it. With maxNameBytes 0 or more, no
        longer name than that many bytes of UTF-8 can be typed. */
    static void launch(juce::Component* owner, std::function<void(bool entered, const juce::String& name)> done,
                       int maxNameBytes = -1);

    SaveAsPresetComponent* content; // owned by the window's content slot

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SaveAsDialog)
};
