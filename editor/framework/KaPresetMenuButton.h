#pragma once
// The image button that opens the preset menu: a KaImageButton that goes
// down on a press exactly as JUCE's button does (the menu bar opens its menu
// from the button's click).

#include "editor/framework/KaImageButton.h"

class KaPresetMenuButton : public KaImageButton
{
public:
    using KaImageButton::KaImageButton;
    ~KaPresetMenuButton() override;

    void mouseDown(const juce::MouseEvent& e) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KaPresetMenuButton)
};
