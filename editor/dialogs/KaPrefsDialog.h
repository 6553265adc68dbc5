#pragma once
// The preferences dialog: the editor preferences of the processor's
// preferences file (interface scale, knob drag mode, meter update time,
// optionally the knob value pop-ups and the log level) in a property panel,
// in a window that writes them back only after OK.
//
// The window is modal but never runs a loop of its own: KaPrefsSession::show
// enters the modal state and returns at once; the result arrives through a
// callback on the message thread once the window has closed.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class KaProcessor;

/** The dialog's content: the property panel (owned by the caller, a child
    here) with OK at the right and Cancel at the left below it. */
class KaPrefsComponent : public juce::Component, public juce::Button::Listener
{
public:
    explicit KaPrefsComponent(juce::PropertyPanel& panel);
    ~KaPrefsComponent() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    /** OK ends the window's modal state with 1, Cancel with 0. */
    void buttonClicked(juce::Button* button) override;

    std::unique_ptr<juce::TextButton> okButton;
    std::unique_ptr<juce::TextButton> cancelButton;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KaPrefsComponent)
};

/** The "Preferences" window around a KaPrefsComponent; Escape and the close
    button end it with 0. */
class KaPrefsDialog : public juce::DialogWindow
{
public:
    explicit KaPrefsDialog(juce::PropertyPanel& panel);
    ~KaPrefsDialog() override;

    void closeButtonPressed() override;

    KaPrefsComponent* content;  // owned by the window as its content

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KaPrefsDialog)
};

/** One showing of the dialog: the values read (with their defaults and
    limits) from the processor's preferences, the panel over them, the
    window, and the write-back after OK. Destroying the session closes the
    window and writes nothing. */
class KaPrefsSession
{
public:
    /** withValuePopups adds the product's "Show knob value popups:" row;
        withLogging the "Logging:" row. */
    KaPrefsSession(KaProcessor& processor, bool withLogging, bool withValuePopups);
    ~KaPrefsSession();

    /** Shows the window and makes it modal; onResult gets 1 after OK, 0
        otherwise, once the window has closed (never when the session was
        destroyed first). */
    void show(std::function<void(int)> onResult);
    /** Writes every value into the preferences, in the dialog's order. */
    void writeBack();

    KaProcessor& processor;
    const bool withValuePopups;
    juce::Value interfaceScale, knobDragMode, meterUpdateMsec, showValuePopups, logLevel;
    juce::PropertyPanel panel;
    std::unique_ptr<KaPrefsDialog> window;

private:
    std::shared_ptr<bool> alive;
    JUCE_DECLARE_NON_COPYABLE(KaPrefsSession)
};
