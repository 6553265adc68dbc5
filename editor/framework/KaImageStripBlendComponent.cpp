/*
 * Splits a position into a lower frame and a fraction, which paint uses as the opacity of the next
 * frame.
 */
#include "editor/framework/KaImageStripBlendComponent.h"

KaImageStripBlendComponent::KaImageStripBlendComponent() : strip(nullptr), position(0.0f), frame(0), fraction(0.0f)
{
}

KaImageStripBlendComponent::~KaImageStripBlendComponent() = default;

void KaImageStripBlendComponent::setPosition(float p)
{
    if (strip == nullptr || p == position)
        return;
    // Written so that a NaN ends at 0.
    position = p > 1.0f ? 1.0f : (p >= 0.0f ? p : 0.0f);
    // Over 5 frames, position 0.6 gives v = 2.4: frame 2 with frame 3 over it at 0.4.
    const float v = (float) (strip->getNumFrames() - 1) * position;
    frame = (int32_t) v;
    fraction = v - (float) frame;
    repaint();
}

void KaImageStripBlendComponent::paint(juce::Graphics& g)
{
    if (strip == nullptr)
        return;
    const int32_t w = getWidth(), h = getHeight();
    strip->drawFrame(g, frame, 0, 0, w, h);
    // The last frame has no upper neighbour, so position 1 draws it alone.
    if (frame < strip->getNumFrames() - 1)
    {
        g.beginTransparencyLayer(fraction);
        strip->drawFrame(g, frame + 1, 0, 0, w, h);
        g.endTransparencyLayer();
    }
}
