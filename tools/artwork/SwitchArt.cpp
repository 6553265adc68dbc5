// The toggle switch: a chrome bat lever in a hex nut, seen from above. Frame
// 0 is the "on" look (lever up), frame 1 "off" (lever down); the nut and the
// light are the same in both.

#include "tools/artwork/Artwork.h"
#include "tools/artwork/Drawing.h"
#include "tools/artwork/Palette.h"

namespace artwork
{
namespace
{
constexpr float cx = switchWidth / 2.0f;
constexpr float cy = switchHeight / 2.0f;

juce::Path hexagon(float r)
{
    juce::Path hex;
    for (int i = 0; i < 6; ++i)
    {
        const auto p = polar(cx, cy, r, 30.0f + 60.0f * i);
        if (i == 0)
            hex.startNewSubPath(p);
        else
            hex.lineTo(p);
    }
    hex.closeSubPath();
    return hex;
}

void drawNut(juce::Graphics& g)
{
    const auto nut = hexagon(12.0f);
    fillShadow(g, nut, juce::Colours::black.withAlpha(0.7f), 3, {0, 2});
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xffd9d6d0), cx - 7, cy - 9, juce::Colour(0xff4a4743), cx + 6,
                                           cy + 10, false));
    g.fillPath(nut);
    // Facets: each of the six faces a little lighter or darker.
    for (int i = 0; i < 6; ++i)
    {
        juce::Path face;
        face.startNewSubPath(cx, cy);
        face.lineTo(polar(cx, cy, 12.0f, 30.0f + 60.0f * i));
        face.lineTo(polar(cx, cy, 12.0f, 90.0f + 60.0f * i));
        face.closeSubPath();
        const float light = std::cos(juce::degreesToRadians(60.0f + 60.0f * i + 45.0f));
        g.setColour((light > 0 ? juce::Colours::black : juce::Colours::white).withAlpha(0.12f * std::abs(light)));
        g.fillPath(face);
    }
    g.setColour(juce::Colour(0xff1a1917));
    g.strokePath(nut, juce::PathStrokeType(0.8f));
    // The threaded bushing the lever comes out of.
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff2a2826), cx, cy - 6, juce::Colour(0xff8a867f), cx, cy + 6,
                                           false));
    g.fillEllipse(cx - 7.0f, cy - 7.0f, 14.0f, 14.0f);
    g.setColour(juce::Colour(0xff0c0b0a));
    g.fillEllipse(cx - 4.8f, cy - 4.8f, 9.6f, 9.6f);
}

void drawLever(juce::Graphics& g, bool up)
{
    // Seen from above, the lever leans towards its end: a tapered shank and
    // a round tip, foreshortened.
    const float dir = up ? -1.0f : 1.0f;
    const float tipY = cy + dir * 13.5f;
    juce::Path shank;
    shank.startNewSubPath(cx - 2.9f, cy);
    shank.lineTo(cx - 3.8f, tipY);
    shank.lineTo(cx + 3.8f, tipY);
    shank.lineTo(cx + 2.9f, cy);
    shank.closeSubPath();
    juce::Path tip;
    tip.addEllipse(cx - 5.0f, tipY - 4.6f, 10.0f, 9.2f);
    juce::Path lever(shank);
    lever.addPath(tip);
    fillShadow(g, lever, juce::Colours::black.withAlpha(0.75f), up ? 3 : 2, {1, up ? 3 : 1});
    // Chrome: lit from the left, a bright streak along the shank.
    juce::ColourGradient chrome(juce::Colour(0xff5b5853), cx - 4.6f, 0, juce::Colour(0xff3a3835), cx + 4.6f, 0, false);
    chrome.addColour(0.28, juce::Colour(0xfff4f1ea));
    chrome.addColour(0.55, juce::Colour(0xff9b978f));
    chrome.addColour(0.8, juce::Colour(0xff26241f));
    g.setGradientFill(chrome);
    g.fillPath(shank);
    juce::ColourGradient ball(juce::Colour(0xffffffff), cx - 1.6f, tipY - 1.8f, juce::Colour(0xff34322e), cx + 4.6f,
                              tipY + 4.3f, true);
    ball.addColour(0.35, juce::Colour(0xffc9c5bd));
    g.setGradientFill(ball);
    g.fillPath(tip);
    g.setColour(juce::Colour(0xff141311).withAlpha(0.9f));
    g.strokePath(tip, juce::PathStrokeType(0.6f));
}
} // namespace

juce::Image drawSwitchStrip()
{
    auto strip = newStrip(switchWidth, switchHeight, switchFrames);
    drawFrames(strip, switchWidth, switchHeight, switchFrames, [](juce::Graphics& g, int frame) {
        drawNut(g);
        drawLever(g, frame == 0);
    });
    return strip;
}
} // namespace artwork
