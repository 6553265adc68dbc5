#pragma once
// The "Rename" window: asks for a new name of a user preset.

#include "editor/dialogs/SaveAsPresetComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class RenameDialog : public juce::DialogWindow
{
public:
    /** Centred on the desktop, always on top, the name editor starting with
        the current name, all selected. */
    explicit RenameDialog(const juce::String& currentName);
    ~RenameDialog() override;

    /** Ends the window with 0. */
    void closeButtonPressed() override;

    /** Opens the window and returns at once. After it has closed, done gets
        true and the entered name for OK or Return, false otherwise. Nothing
        runs when owner goes first; the window closes with it. With
        maxNameBytes 0 or more, no longer name than that many bytes of UTF-8
        can be typed. */
    static void launch(juce::Component* owner, const juce::String& currentName,
                       std::function<void(bool entered, const juce::String& name)> done, int maxNameBytes = -1);

    SaveAsPresetComponent* content; // owned by the window's content slot

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RenameDialog)
};
