/*
 * Feeds the list box from the editor's array without keeping any copy, so painting shows the
 * records as they are at that moment. Double click and Delete go back to the editor, which works
 * on its own selection rather than on the row passed in. Without an editor there are no rows and
 * the input does nothing.
 */
#include "editor/dialogs/PresetListItemModel.h"

#include "editor/dialogs/PresetListEditor.h"
#include "plugin/presets/Preset.h"

int PresetListItemModel::getNumRows()
{
    return editor != nullptr ? editor->getPresetList().size() : 0;
}

void PresetListItemModel::paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected)
{
    juce::LookAndFeel& lf = juce::LookAndFeel::getDefaultLookAndFeel();
    if (selected)
        g.fillAll(lf.findColour(juce::TextEditor::highlightColourId));
    g.setColour(lf.findColour(juce::TextEditor::textColourId));
    g.setFont((float) height * 0.7f);
    if (editor == nullptr)
        return;
    const auto& records = editor->getPresetList();
    // A list box may paint rows past the end of the data, so the index is checked before the
    // record is read.
    if (row >= 0 && row < records.size())
        g.drawText(juce::String::fromUTF8(records[row]->name), 5, 0, width, height,
                   juce::Justification::centredLeft, true);
}

void PresetListItemModel::listBoxItemDoubleClicked(int, const juce::MouseEvent&)
{
    // The click has already selected the row, so the editor finds it as its selection.
    if (editor != nullptr)
        editor->renameSelected();
}

void PresetListItemModel::selectedRowsChanged(int) {}

void PresetListItemModel::deleteKeyPressed(int)
{
    if (editor != nullptr)
        editor->deleteSelected();
}
