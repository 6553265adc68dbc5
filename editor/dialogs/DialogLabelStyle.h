#pragma once
// The look of the dialogs' captions: 15-point plain "Regular" text that cannot
// be edited; black on transparent should an edit ever open.

#include <juce_gui_basics/juce_gui_basics.h>

inline void styleDialogLabel(juce::Label& label)
{
    label.setFont(juce::Font(15.0f, juce::Font::plain).withTypefaceStyle("Regular"));
    label.setEditable(false, false, false);
    label.setColour(juce::TextEditor::textColourId, juce::Colour(0xFF000000));
    label.setColour(juce::TextEditor::backgroundColourId, juce::Colour(0x00000000));
}
