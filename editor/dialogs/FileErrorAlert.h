#pragma once
// The message window that tells the user that a preset file could not be
// read or written: JUCE's alert window (as its look and feel makes it) with a
// warning icon, the title, the message and an OK button. It runs modally
// without a nested message loop: the call returns at once and the window goes
// when OK, Return or Escape closes it. It lives no longer than its owner (the
// editor): when the owner goes first, the window goes with it. Message
// thread only.

#include <juce_gui_basics/juce_gui_basics.h>

void showFileErrorAlert(juce::Component* owner, const juce::String& title, const juce::String& message);
