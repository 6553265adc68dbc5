#pragma once
// A plug-in's editor in a window of its own, the way a host shows it: a
// top-level window without decoration at a given place on the screen, as
// large as the editor, deleting the editor (as hosts do) before it goes.
// Message thread only.

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class EditorWindow : public juce::Component
{
public:
    /** The instance's editor, created now, at topLeft on the screen; null
        editor when the plug-in has none. */
    EditorWindow(juce::AudioProcessor& instance, juce::Point<int> topLeft = {});
    ~EditorWindow() override;

    juce::AudioProcessorEditor* getEditor() const { return editor.get(); }
    void childBoundsChanged(juce::Component* child) override;

private:
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};
