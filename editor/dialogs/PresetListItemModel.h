#pragma once
// The list box model of the user preset manager: one row per record, showing
// its name; a double click renames the row, the Delete key deletes it.

#include <juce_gui_basics/juce_gui_basics.h>

class PresetListEditor;

class PresetListItemModel : public juce::ListBoxModel
{
public:
    explicit PresetListItemModel(PresetListEditor* editor = nullptr) : editor(editor) {}

    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemDoubleClicked(int row, const juce::MouseEvent& e) override;
    void selectedRowsChanged(int lastRowSelected) override;
    void deleteKeyPressed(int lastRowSelected) override;

    PresetListEditor* editor; // not owned
};
