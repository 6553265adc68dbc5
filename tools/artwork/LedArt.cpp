// The peak LED: a red lens in a dark bezel. Frame 0 is off (a dark red
// lens), frame 1 on (a bright lens whose light fills the dark seat round
// it). The meter draws it with its top four rows above its own edge, so the
// lens sits low in the frame.

#include "tools/artwork/Artwork.h"
#include "tools/artwork/Drawing.h"
#include "tools/artwork/Palette.h"

namespace artwork
{
namespace
{
constexpr float lensRadius = 3.6f;

void drawLed(juce::Graphics& g, bool on)
{
    const float x = ledLensX, y = ledLensY, r = lensRadius;
    if (on)
    {
        // Bloom: the light filling the LED's seat in the face, fading out at
        // the seat's edge, so none of it reaches the meter's bezel.
        const float b = ledSeatRadius;
        juce::ColourGradient bloom(juce::Colour(0xe0ff3a1c), x, y, juce::Colour(0x00ff3a1c), x + b, y, true);
        bloom.addColour(0.7, juce::Colour(0x90ff3a1c));
        g.setGradientFill(bloom);
        g.fillEllipse(x - b, y - b, 2 * b, 2 * b);
    }
    // Bezel ring.
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff0e0d0c), x, y - r - 1.5f, juce::Colour(0xff4c4843), x,
                                           y + r + 1.5f, false));
    g.fillEllipse(x - r - 1.4f, y - r - 1.4f, 2 * (r + 1.4f), 2 * (r + 1.4f));
    // Lens.
    juce::ColourGradient lens = on ? juce::ColourGradient(juce::Colour(0xffffe2c8), x - 0.6f, y - 0.6f,
                                                          juce::Colour(0xffd8200f), x + r, y + r, true)
                                   : juce::ColourGradient(juce::Colour(0xff6a1a12), x - 0.8f, y - 1.0f,
                                                          juce::Colour(0xff230806), x + r, y + r, true);
    if (on)
        lens.addColour(0.35, juce::Colour(0xffff5a2e));
    g.setGradientFill(lens);
    g.fillEllipse(x - r, y - r, 2 * r, 2 * r);
    // A specular glint, the same in both frames.
    g.setColour(juce::Colours::white.withAlpha(on ? 0.7f : 0.35f));
    g.fillEllipse(x - 1.9f, y - 2.4f, 1.8f, 1.3f);
}
} // namespace

juce::Image drawLedStrip()
{
    auto strip = newStrip(ledSize, ledSize, ledFrames);
    drawFrames(strip, ledSize, ledSize, ledFrames, [](juce::Graphics& g, int frame) { drawLed(g, frame == 1); });
    return strip;
}
} // namespace artwork
