#pragma once
// A keyboard focus traverser that names no default component, so opening a
// plug-in window gives no component the keyboard focus (the host keeps its
// keyboard shortcuts until the user clicks a field).

#include <juce_gui_basics/juce_gui_basics.h>

class KaKeyboardFocusTraverser : public juce::KeyboardFocusTraverser
{
public:
    juce::Component* getDefaultComponent(juce::Component* parentComponent) override;
};
