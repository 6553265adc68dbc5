/*
 * Wraps the About content in a dialog window that sizes itself to that content and turns keys and
 * the close button into modal results. Launching hands the window to the shared modal helper,
 * which owns it from then on.
 */
#include "editor/dialogs/AboutDialog.h"

#include "editor/dialogs/ModalDialog.h"

AboutDialog::AboutDialog(KaProcessor& processor)
    : juce::DialogWindow("About", juce::Colour(0xFFF0FFFF), true, true), content(new AboutComponent(processor))
{
    // Passing true resizes the window to fit the content, so the size read for centring is already
    // final.
    setContentOwned(content, true);
    centreWithSize(getWidth(), getHeight());
    setVisible(true);
    setAlwaysOnTop(true);
}

AboutDialog::~AboutDialog() = default;

bool AboutDialog::keyPressed(const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::returnKey)
    {
        exitModalState(1);
        return true;
    }
    // Escape stays the close button's shortcut; other keys are not used.
    return juce::DialogWindow::keyPressed(key);
}

void AboutDialog::closeButtonPressed()
{
    exitModalState(0);
}

void AboutDialog::launch(KaProcessor& processor, juce::Component* owner, std::function<void(int result)> done)
{
    launchModalDialog(std::make_unique<AboutDialog>(processor), owner, nullptr, std::move(done));
}
