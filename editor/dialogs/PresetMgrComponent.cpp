/*
 * Builds the manager's fixed layout from a table of buttons and sends each click to the list
 * editor or to the window. Rename, Delete and the two moves act on the list editor's selection.
 * Cancel and OK end the modal state of the top-level window and leave the edited array in the list
 * editor, where getPresetList can copy it.
 */
#include "editor/dialogs/PresetMgrComponent.h"

namespace
{
// One button of the table: the member that will own it, its component name, its untranslated text
// and its bounds. The constructor and destructor both walk the table, so a button added here is
// created and released with the others, but buttonClicked still needs a branch for it.
struct ButtonRow
{
    std::unique_ptr<juce::TextButton> PresetMgrComponent::*member;
    const char* name;
    const char* text;
    int x, y, w, h;
};

const ButtonRow buttonRows[] = {
    { &PresetMgrComponent::renameButton, "renameButton", "Rename", 16, 320, 72, 24 },
    { &PresetMgrComponent::deleteButton, "deleteButton", "Delete", 96, 320, 72, 24 },
    { &PresetMgrComponent::upButton, "upButton", "Move Up", 176, 320, 72, 24 },
    { &PresetMgrComponent::downButton, "downButton", "Move Dn", 256, 320, 72, 24 },
    { &PresetMgrComponent::cancelButton, "cancelButton", "Cancel", 16, 368, 72, 24 },
    { &PresetMgrComponent::okButton, "okButton", "OK", 256, 368, 72, 24 },
};
} // namespace

PresetMgrComponent::PresetMgrComponent()
{
    for (const ButtonRow& row : buttonRows)
    {
        auto& button = this->*row.member;
        button = std::make_unique<juce::TextButton>(row.name);
        addAndMakeVisible(button.get());
        button->setButtonText(juce::translate(row.text));
        button->addListener(this);
        button->setBounds(row.x, row.y, row.w, row.h);
    }
    // The list editor has to exist before setSize, which calls resized, and resized uses it
    // without a check.
    listEditor = std::make_unique<PresetListEditor>();
    addAndMakeVisible(listEditor.get());
    setSize(352, 408);
}

PresetMgrComponent::~PresetMgrComponent()
{
    for (const ButtonRow& row : buttonRows)
        (this->*row.member).reset();
    listEditor.reset();
}

void PresetMgrComponent::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xFF323E44));
    g.setColour(juce::Colour(0xFF808080));
    const juce::Rectangle<int> b = listEditor->getBounds();
    // The frame lies one pixel outside the list: bounds of 16, 16, 320, 288 give a rectangle at
    // 15, 15 of 322 by 290.
    g.drawRect(b.getX() - 1, b.getY() - 1, juce::jmax(0, b.getWidth() + 2), juce::jmax(0, b.getHeight() + 2), 1);
}

void PresetMgrComponent::resized()
{
    listEditor->setBounds(16, 16, 320, 288);
}

void PresetMgrComponent::buttonClicked(juce::Button* button)
{
    if (button == renameButton.get())
        listEditor->renameSelected();
    else if (button == deleteButton.get())
        listEditor->deleteSelected();
    else if (button == upButton.get())
        listEditor->moveSelectedUp();
    else if (button == downButton.get())
        listEditor->moveSelectedDown();
    else if (button == cancelButton.get())
    {
        // Cancel takes the same path as the window's close button, so both end with the result the
        // window chooses there.
        if (auto* window = dynamic_cast<juce::DocumentWindow*>(getTopLevelComponent()))
            window->closeButtonPressed();
    }
    else if (button == okButton.get())
    {
        if (auto* window = getTopLevelComponent())
            window->exitModalState(1);
    }
}

void PresetMgrComponent::setPresetList(const juce::Array<Preset*>& list)
{
    listEditor->setPresetList(list);
}

juce::Array<Preset*> PresetMgrComponent::getPresetList() const
{
    return listEditor->getPresetList();
}
