#pragma once
// The content of the Save As and Rename windows: "Preset Name:" and a one-line
// name editor over Cancel and OK. OK and Return in the editor end the window
// with 1, Cancel with 0. The text is taken exactly as typed: neither trimmed
// nor checked, and an empty text is an answer too; its length can be limited
// to what the preset file keeps of a name.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class SaveAsPresetComponent : public juce::Component, public juce::TextEditor::Listener, public juce::Button::Listener
{
public:
    /** The editor starts with initialText, all selected, so typing replaces
        it. */
    explicit SaveAsPresetComponent(const juce::String& initialText);
    ~SaveAsPresetComponent() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    void textEditorTextChanged(juce::TextEditor&) override;
    void textEditorReturnKeyPressed(juce::TextEditor&) override;
    void textEditorEscapeKeyPressed(juce::TextEditor&) override;
    void textEditorFocusLost(juce::TextEditor&) override;
    void buttonClicked(juce::Button* button) override;

    /** The name as it stands in the editor. */
    juce::String getPresetName() const;
    /** What is typed or pasted into the name editor from now on is kept
        within maxBytes bytes of UTF-8 (Utf8ByteLimit.h). */
    void limitNameBytes(int maxBytes);

    std::unique_ptr<juce::Label> nameLabel;
    std::unique_ptr<juce::TextEditor> presetName;
    std::unique_ptr<juce::TextButton> cancelButton;
    std::unique_ptr<juce::TextButton> okButton;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SaveAsPresetComponent)
};
