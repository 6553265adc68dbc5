#pragma once
// Runs a dialog window modally without a nested message loop: the window
// takes the modal state and the keyboard focus, and the call returns at once.
// When the window closes (its OK, Cancel or close button, Return or Escape),
// readResult sees the result and the window, the window is deleted, and then
// applyResult runs with the result, so whatever the caller does with the
// answer happens after the window has gone.
//
// The window lives no longer than its owner: when the owner component is
// deleted while the window is open, the window is deleted with it and neither
// callback runs. Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

void launchModalDialog(std::unique_ptr<juce::Component> window, juce::Component* owner,
                       std::function<void(int result, juce::Component& window)> readResult,
                       std::function<void(int result)> applyResult);
