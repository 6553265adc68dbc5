#pragma once
// The list of the user preset manager window with its editing operations:
// rename (through the Rename window), delete, move up and down. It edits the
// records it is given and nothing else; the array does not release them when
// it goes, but deleting a row releases that row's record.

#include "editor/dialogs/PresetListItemModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

struct Preset;

class PresetListEditor : public juce::Component
{
public:
    PresetListEditor();
    ~PresetListEditor() override;

    void resized() override;

    /** The records shown become a copy of the array (not of the records). */
    void setPresetList(const juce::Array<Preset*>& list);
    const juce::Array<Preset*>& getPresetList() const { return records; }

    void moveSelectedUp();
    void moveSelectedDown();
    /** Opens the Rename window for the selected row and returns at once; OK
        there gives the record the entered name. */
    void renameSelected();
    /** Removes and releases the selected row's record; the selection stays
        on the same row, or on the new last row when the last one went. */
    void deleteSelected();

    PresetListItemModel itemModel;
    juce::ListBox listBox;
    juce::Array<Preset*> records;

private:
    /** Row r alone selected and scrolled into view. */
    void selectOnly(int row);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetListEditor)
};
