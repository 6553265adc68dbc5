/*
 * Edits an array of record pointers by the list box's selected row, so row numbers serve as array
 * indices throughout. Moves and renames leave the row count alone and only repaint; a new list or
 * a deletion calls updateContent. Renaming finishes later, in a callback, while the other edits
 * are complete on return.
 */
#include "editor/dialogs/PresetListEditor.h"

#include "editor/dialogs/RenameDialog.h"
#include "engine/base/Alloc.h"
#include "plugin/presets/Preset.h"

PresetListEditor::PresetListEditor()
{
    setName("PresetListEditor");
    itemModel.editor = this;
    listBox.setModel(&itemModel);
    addAndMakeVisible(listBox);
}

PresetListEditor::~PresetListEditor()
{
    listBox.setModel(nullptr);
}

void PresetListEditor::resized()
{
    listBox.setBounds(4, 4, juce::jmax(0, getWidth() - 8), juce::jmax(0, getHeight() - 8));
}

void PresetListEditor::setPresetList(const juce::Array<Preset*>& list)
{
    records = list;
    listBox.updateContent();
}

void PresetListEditor::selectOnly(int row)
{
    listBox.selectRow(row, false, true);
}

void PresetListEditor::moveSelectedUp()
{
    const int r = listBox.getSelectedRow(0);
    // Covers both the top row and no selection, which is -1.
    if (r <= 0)
        return;
    records.move(r, r - 1);
    listBox.deselectRow(r);
    selectOnly(r - 1);
    listBox.repaint();
}

void PresetListEditor::moveSelectedDown()
{
    const int r = listBox.getSelectedRow(0);
    if (r < 0 || r >= records.size() - 1)
        return;
    records.move(r, r + 1);
    listBox.deselectRow(r);
    selectOnly(r + 1);
    listBox.repaint();
}

void PresetListEditor::renameSelected()
{
    const int r = listBox.getSelectedRow(0);
    if (r < 0 || r >= records.size())
        return;
    Preset* record = records[r];
    juce::Component::SafePointer<PresetListEditor> self(this);
    RenameDialog::launch(this, juce::String::fromUTF8(record->name),
                         [self, record](bool entered, const juce::String& newName) {
                             // The record may have gone while the window was open.
                             if (self == nullptr || !entered || !self->records.contains(record))
                                 return;
                             // The name is copied before the old one is freed, so a failed copy
                             // leaves the record with its old name.
                             if (char* copy = KaStrDup(newName.toRawUTF8()))
                             {
                                 KaFree(record->name);
                                 record->name = copy;
                             }
                             self->listBox.repaint();
                         },
                         // No longer than the file keeps of the record's name.
                         PresetNameRoom(record->plug, record->version, record->numparam));
}

void PresetListEditor::deleteSelected()
{
    const int r = listBox.getSelectedRow(0);
    if (r < 0 || r >= records.size())
        return;
    FreePreset(records.removeAndReturn(r));
    // Row r now holds the next record, so the selection moves only if the last row went: deleting
    // row 2 of three leaves two records and selects row 1. An emptied list selects nothing.
    if (r >= records.size())
    {
        listBox.deselectRow(r);
        if (!records.isEmpty())
            selectOnly(records.size() - 1);
    }
    listBox.updateContent();
}
