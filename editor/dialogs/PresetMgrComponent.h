#pragma once
// The content of the "Preset Manager" window: the list of user presets and
// the buttons Rename, Delete, Move Up, Move Dn, Cancel and OK. Cancel ends
// the window with 0, OK with 1.

#include "editor/dialogs/PresetListEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

struct Preset;

class PresetMgrComponent : public juce::Component, public juce::Button::Listener
{
public:
    PresetMgrComponent();
    ~PresetMgrComponent() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;

    /** As PresetListEditor::setPresetList. */
    void setPresetList(const juce::Array<Preset*>& list);
    /** A copy of the list editor's array. */
    juce::Array<Preset*> getPresetList() const;

    std::unique_ptr<PresetListEditor> listEditor;
    std::unique_ptr<juce::TextButton> renameButton;
    std::unique_ptr<juce::TextButton> deleteButton;
    std::unique_ptr<juce::TextButton> upButton;
    std::unique_ptr<juce::TextButton> downButton;
    std::unique_ptr<juce::TextButton> cancelButton;
    std::unique_ptr<juce::TextButton> okButton;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetMgrComponent)
};
