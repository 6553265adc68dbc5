/*
 * Wraps a plug-in's editor in a desktop window whose size follows the editor, from construction
 * until the editor is deleted.
 */
#include "tools/host/EditorWindow.h"

EditorWindow::EditorWindow(juce::AudioProcessor& instance, juce::Point<int> topLeft)
    : editor(instance.createEditorIfNeeded())
{
    setOpaque(true);
    if (editor != nullptr)
    {
        addAndMakeVisible(*editor);
        setSize(juce::jmax(1, editor->getWidth()), juce::jmax(1, editor->getHeight()));
    }
    else
    {
        setSize(1, 1);
    }
    setTopLeftPosition(topLeft);
    addToDesktop(0);
    setVisible(true);
}

EditorWindow::~EditorWindow()
{
    // The editor goes first, as a host deletes it before closing its window.
    editor.reset();
}

void EditorWindow::childBoundsChanged(juce::Component* child)
{
    // An editor may resize itself while open; jmax keeps the window at least one pixel each way.
    if (child == editor.get())
        setSize(juce::jmax(1, editor->getWidth()), juce::jmax(1, editor->getHeight()));
}
