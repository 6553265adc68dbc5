#pragma once
// A text editor's input filter that keeps its text within a number of bytes
// of UTF-8, as a preset file keeps a name: what is typed or pasted is cut to
// the room that the rest of the text leaves (the selection it replaces
// counts as room), at a character boundary, so that no character is kept in
// part. Text set by the program is not filtered.

#include <juce_gui_basics/juce_gui_basics.h>

class Utf8ByteLimit : public juce::TextEditor::InputFilter
{
public:
    explicit Utf8ByteLimit(int limit) : maxBytes(limit) {}

    juce::String filterNewText(juce::TextEditor& editor, const juce::String& newInput) override;

private:
    const int maxBytes;
};
