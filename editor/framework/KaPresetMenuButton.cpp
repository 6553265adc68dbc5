/*
 * Passes a press straight to JUCE's own button handling, nothing added.
 */
#include "editor/framework/KaPresetMenuButton.h"

KaPresetMenuButton::~KaPresetMenuButton() = default;

void KaPresetMenuButton::mouseDown(const juce::MouseEvent& e)
{
    juce::Button::mouseDown(e);
}
