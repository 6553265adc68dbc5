/*
 * Draws a button from a strip of frames by turning its enabled, hover, pressed and toggle state
 * into one of eight states and looking up that state's frame. setStrip fills the table for strips
 * of 2, 4 or 8 frames, so custom entries have to be set after it.
 */
#include "editor/framework/KaImageButton.h"

#include <algorithm>

namespace
{
// States 0..7: normal, over, down, disabled, then the same toggled on.
const int32_t twoFrameMap[KaImageButton::numStates] = { 0, 0, 1, 0, 1, 1, 1, 1 };
// With four frames, hover and disabled share the normal picture: a pressed button shows frame 1,
// or 3 when toggled on.
const int32_t fourFrameMap[KaImageButton::numStates] = { 0, 0, 1, 0, 2, 2, 3, 2 };
const int32_t eightFrameMap[KaImageButton::numStates] = { 0, 1, 2, 3, 4, 5, 6, 7 };
} // namespace

KaImageButton::KaImageButton(const juce::String& name) : juce::Button(name), frameMap(), strip(nullptr)
{
}

KaImageButton::~KaImageButton() = default;

void KaImageButton::setStrip(KaImageStrip* newStrip, bool reversed)
{
    strip = newStrip;
    if (strip == nullptr)
        return;
    const int32_t n = strip->getNumFrames();
    const int32_t* map = n == 2 ? twoFrameMap : (n == 4 ? fourFrameMap : (n == 8 ? eightFrameMap : nullptr));
    if (map != nullptr)
        std::copy(map, map + numStates, frameMap);
    // Mirrors whatever the table holds, even when the frame count matched no map; with four
    // frames, 0 becomes 3 and 1 becomes 2.
    if (reversed)
        reverseFrameMap(n);
}

void KaImageButton::reverseFrameMap(int32_t n)
{
    for (int32_t& m : frameMap)
        m = n - 1 - m;
}

void KaImageButton::setOnFrames(int32_t frame)
{
    for (int32_t s = stateToggledOn; s < numStates; ++s)
        frameMap[s] = frame;
}

void KaImageButton::clearFrameMap()
{
    std::fill(frameMap, frameMap + numStates, 0);
}

int32_t KaImageButton::getState(bool highlighted, bool down) const
{
    int32_t state = stateDisabled;
    // Disabled takes precedence over pressed, and pressed over hover.
    if (isEnabled())
        state = down ? stateDown : (highlighted ? stateOver : stateNormal);
    if (getToggleState())
        state += stateToggledOn;
    return state;
}

void KaImageButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    if (strip == nullptr)
        return;
    strip->drawFrame(g, frameMap[getState(highlighted, down)], 0, 0, getWidth(), getHeight());
}
