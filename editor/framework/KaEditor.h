#pragma once
// The maker's base class for a plug-in window over a KaProcessor: it sets a
// parameter from a plain (engine-unit) value for the preset machinery, takes
// the window preferences (knob drag mode, value pop-ups, interface scale,
// meter rate) through hooks that a product's editor overrides, remembers the
// window's natural size, shares one tooltip window among every editor of the
// library, and gives no component the keyboard focus when it opens.
//
// Message thread only.

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>

class KaParameter;
class KaProcessor;

class KaEditor : public juce::AudioProcessorEditor
{
public:
    explicit KaEditor(KaProcessor& processor);
    ~KaEditor() override;

    //==========================================================================
    // Hooks, in slot order; the empty ones are defaults that do nothing.

    /** Normalises plain with parameter index's range, sets it and tells the
        host, as a user edit would. An index the processor does not have is
        ignored. */
    virtual void setParameterPlainValue(int32_t index, float plain);
    /** 0 circular, 1 horizontal, 2 vertical, 3 horizontal and vertical. */
    virtual void setKnobDragMode(int32_t mode);
    virtual void setShowValuePopups(bool show);
    /** JUCE's process-wide desktop scale to percent / 100 (every open editor
        of the library follows), then the stored size again. */
    virtual void setInterfaceScale(int32_t percent);
    virtual void setMeterUpdateMsec(int32_t msec);
    /** After the preset machinery applied a preset or a bank; mainList is
        true for the editor's first preset list and for banks. */
    virtual void presetLoaded(bool mainList);
    /** Reads the window preferences and the log level from the processor's
        preferences, limits them and hands them to the hooks. */
    virtual void applyPrefs();

    //==========================================================================
    // juce::Component
    /** Keyboard focus goes to no component by default. (JUCE 7 asks this one
        for keyboard focus; createFocusTraverser serves accessibility.) */
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;

    //==========================================================================
    KaProcessor* getProcessor() const { return processor; }
    /** Parameter index, or null when the index, taken as unsigned, is not
        below the size of the parameter list. */
    KaParameter* getParameter(int32_t index) const;
    /** Stores the size as the natural size and takes it at the current
        position. */
    void setSizeAndStore(int32_t width, int32_t height);
    /** Takes the stored size at the current position. */
    void restoreStoredSize();

    KaProcessor* processor;  // the processor the editor was created for
    int32_t storedWidth;     // the natural width (0 until the derived editor sets it)
    int32_t storedHeight;    // the natural height (0 until set)

private:
    // One counted reference to the tooltip window shared by every editor of
    // the library; the first creates it, the last deletes it.
    juce::SharedResourcePointer<juce::TooltipWindow> tooltipWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KaEditor)
};
