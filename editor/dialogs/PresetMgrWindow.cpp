/*
 * Places the manager window on the desktop and wraps it around a content component that is a
 * member of the window.
 */
#include "editor/dialogs/PresetMgrWindow.h"

PresetMgrWindow::PresetMgrWindow()
    : juce::DocumentWindow("Preset Manager", juce::Colour(0xFFFFFFFF), juce::DocumentWindow::allButtons, true)
{
    const int x = (int) ((float) getParentWidth() * 0.25f);
    const int y = (int) ((float) getParentHeight() * 0.25f);
    setBounds(x, y, getWidth(), getHeight());
    // The window takes its size from the content but must not delete it, as it is a member.
    setContentNonOwned(&content, true);
    setVisible(true);
    setAlwaysOnTop(true);
}

PresetMgrWindow::~PresetMgrWindow()
{
    // Detaches the content while it is still alive, since members are destroyed after this body.
    clearContentComponent();
}

void PresetMgrWindow::closeButtonPressed()
{
    exitModalState(0);
}
