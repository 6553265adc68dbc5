#pragma once
// The "About" window. Return ends it with 1, like its OK button; the close
// button and Escape with 0.

#include "editor/dialogs/AboutComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class KaProcessor;

class AboutDialog : public juce::DialogWindow
{
public:
    /** Centred on the desktop and always on top, describing processor. */
    explicit AboutDialog(KaProcessor& processor);
    ~AboutDialog() override;

    bool keyPressed(const juce::KeyPress& key) override;
    /** Ends the window with 0. */
    void closeButtonPressed() override;

    /** Opens the window for processor and returns at once; done gets the
        result after the window has closed. Nothing runs when owner goes
        first; the window closes with it. */
    static void launch(KaProcessor& processor, juce::Component* owner, std::function<void(int result)> done);

    AboutComponent* content; // owned by the window's content slot

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AboutDialog)
};
