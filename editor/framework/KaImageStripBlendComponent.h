#pragma once
// Shows a position between two neighbouring frames of a strip: the lower
// frame, with the upper one laid over it at an opacity equal to the
// fraction in between. With a two-frame strip (the dark and the glowing
// tube) position 0 shows frame 0, 1 shows frame 1, and anything between
// cross-fades.

#include "editor/framework/KaImageStrip.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

class KaImageStripBlendComponent : public juce::Component
{
public:
    KaImageStripBlendComponent();
    ~KaImageStripBlendComponent() override;

    void setStrip(KaImageStrip* newStrip) { strip = newStrip; }

    /** Clamps p to 0..1 and repaints; nothing happens without a strip or when
        p is the current position. */
    void setPosition(float p);

    void paint(juce::Graphics& g) override;

    // Public: the product editor sets the position inline in its timer.
    KaImageStrip* strip;  // not owned
    float position;       // 0..1
    int32_t frame;        // the lower of the two frames shown
    float fraction;       // 0..1, the weight of the upper frame

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KaImageStripBlendComponent)
};
