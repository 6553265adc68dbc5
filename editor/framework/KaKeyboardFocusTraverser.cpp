/*
 * Answers every request for a default focus component with null.
 */
#include "editor/framework/KaKeyboardFocusTraverser.h"

juce::Component* KaKeyboardFocusTraverser::getDefaultComponent(juce::Component*)
{
    return nullptr;
}
