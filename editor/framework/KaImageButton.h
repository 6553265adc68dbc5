#pragma once
// A button drawn from an image strip: each of its eight states (normal,
// over, down, disabled, then the same four toggled on) shows one frame of
// the strip, by a frame map filled from the strip's frame count.

#include "editor/framework/KaImageStrip.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

class KaImageButton : public juce::Button
{
public:
    /** Button states, the index into the frame map. */
    enum State : int32_t
    {
        stateNormal = 0,
        stateOver = 1,
        stateDown = 2,
        stateDisabled = 3,
        stateToggledOn = 4  // added to any of the four above
    };
    static constexpr int32_t numStates = 8;

    explicit KaImageButton(const juce::String& name);
    ~KaImageButton() override;

    /** Sets the strip and fills the frame map for 2, 4 or 8 frames (any other
        count keeps the map as it is); reversed then turns every entry m into
        numFrames - 1 - m. */
    void setStrip(KaImageStrip* newStrip, bool reversed);
    KaImageStrip* getStrip() const { return strip; }

    /** Every entry m becomes n - 1 - m. */
    void reverseFrameMap(int32_t n);
    /** The four toggled-on states show frame. */
    void setOnFrames(int32_t frame);
    /** Every state shows frame 0. */
    void clearFrameMap();

    int32_t getFrameForState(int32_t state) const { return frameMap[state & 7]; }
    /** The state number for the current enablement and toggle state. */
    int32_t getState(bool highlighted, bool down) const;

    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

protected:
    int32_t frameMap[numStates];  // frame shown in each state
    KaImageStrip* strip;          // not owned; null until set

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KaImageButton)
};
