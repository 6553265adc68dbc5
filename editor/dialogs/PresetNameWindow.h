#pragma once
// What the Save As and Rename windows share: the window set up around a
// SaveAsPresetComponent, and running it for a name.

#include "editor/dialogs/SaveAsPresetComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** Gives window the content (the window resizes to fit it), centres it at
    its own size, shows it and keeps it on top; returns the content. */
SaveAsPresetComponent* setUpPresetNameWindow(juce::DialogWindow& window, const juce::String& initialText);

/** Runs the window modally for owner; done gets whether a name was entered,
    and the name, after the window has closed. With maxNameBytes 0 or more
    the name editor keeps what is typed within that many bytes of UTF-8. */
void launchPresetNameWindow(std::unique_ptr<juce::DialogWindow> window, SaveAsPresetComponent* content,
                            juce::Component* owner, int maxNameBytes,
                            std::function<void(bool entered, const juce::String& name)> done);
