// The menu bar's buttons: flat dark keys with a cream caption centred on the
// key. Frames: 0 off, 1 off and pressed, 2 on, 3 on and pressed. "On" lights
// the caption amber with a small amber bar under it; pressed sits a pixel
// lower and darker. The two buttons that open a menu carry a small
// down-pointing triangle in the bar's place, lit like the bar. The 52-pixel
// buttons of the bar overlap their neighbours by two pixels, so each key
// leaves a transparent margin at its sides.

#include "tools/artwork/Artwork.h"
#include "tools/artwork/Drawing.h"
#include "tools/artwork/Palette.h"

namespace artwork
{
namespace
{
bool isMenuButton(const juce::String& caption)
{
    return caption == "PRESET" || caption == "TOOLS";
}

/** The caption's outline, centred on (0, 0) horizontally, baseline at 0. */
juce::Path captionOutline(const Typefaces& faces, const juce::String& caption)
{
    juce::Path outline;
    if (caption == "<" || caption == ">")
    {
        const float dir = caption == "<" ? -1.0f : 1.0f;
        outline.addTriangle(-2.6f * dir, -7.0f, 2.9f * dir, -3.5f, -2.6f * dir, 0.0f);
        return outline;
    }
    const auto font = fontWithCapHeight(faces.sansBold, 6.5f, 0.92f);
    outline = textOutline(font, caption, 0.7f);
    const auto ink = outline.getBounds();
    outline.applyTransform(juce::AffineTransform::translation(-ink.getCentreX(), 0.0f));
    return outline;
}

void drawKey(juce::Graphics& g, const Typefaces& faces, const MenuItem& item, bool on, bool pressed)
{
    const int w = item.bounds.w;
    const float margin = w > 30 ? 2.5f : 1.5f;
    // Nothing reaches the frame's edges, where the neighbours overlap.
    const int edge = static_cast<int>(margin);
    g.reduceClipRegion(edge, 0, w - 2 * edge, item.bounds.h - 1);
    const float drop = pressed ? 1.0f : 0.0f;
    const juce::Rectangle<float> key(margin, 1.0f + drop, w - 2 * margin, 17.0f);
    juce::Path keyPath;
    keyPath.addRoundedRectangle(key, 2.5f);
    if (!pressed)
        fillShadow(g, keyPath, juce::Colours::black.withAlpha(0.7f), 1, {0, 1});
    const auto face = pressed ? palette::button.darker(0.35f) : palette::button;
    g.setGradientFill(juce::ColourGradient(face.brighter(0.12f), 0, key.getY(), face.darker(0.2f), 0,
                                           key.getBottom(), false));
    g.fillPath(keyPath);
    if (pressed)
    {
        // Pressed in: the top edge throws a shadow into the key.
        g.setGradientFill(juce::ColourGradient(juce::Colour(0x60000000), 0, key.getY(), juce::Colour(0x00000000), 0,
                                               key.getY() + 4, false));
        g.fillPath(keyPath);
    }
    else
    {
        g.setColour(juce::Colour(0x16ffffff));
        g.drawLine(key.getX() + 2.5f, key.getY() + 0.6f, key.getRight() - 2.5f, key.getY() + 0.6f, 0.8f);
    }
    g.setColour(juce::Colour(0xff090808));
    g.strokePath(keyPath, juce::PathStrokeType(0.8f));

    auto caption = captionOutline(faces, item.caption);
    caption.applyTransform(juce::AffineTransform::translation(w / 2.0f, key.getY() + 11.0f));
    const auto text = on ? palette::amber : palette::print.withMultipliedBrightness(pressed ? 0.8f : 0.92f);
    // Under the caption: the lit bar, or the menu's triangle.
    juce::Path mark;
    if (isMenuButton(item.caption))
        mark.addTriangle(w / 2.0f - 3.5f, key.getBottom() - 3.8f, w / 2.0f + 3.5f, key.getBottom() - 3.8f, w / 2.0f,
                         key.getBottom() - 1.3f);
    else if (on)
    {
        const float barWidth = w > 30 ? 16.0f : 8.0f;
        mark.addRoundedRectangle(juce::Rectangle<float>(w / 2.0f - barWidth / 2.0f, key.getBottom() - 3.5f, barWidth,
                                                        1.5f),
                                 0.75f);
    }
    if (on)
    {
        // The lit caption and its mark glow a little.
        fillShadow(g, caption, palette::amber.withAlpha(0.45f), 3, {0, 0});
        fillShadow(g, mark, palette::amber.withAlpha(0.6f), 2, {0, 0});
    }
    g.setColour(text);
    g.fillPath(mark);
    g.fillPath(caption);
}
} // namespace

juce::Image drawMenuButtonStrip(const Typefaces& faces, const MenuItem& item)
{
    auto strip = newStrip(item.bounds.w, item.bounds.h, buttonFrames);
    drawFrames(strip, item.bounds.w, item.bounds.h, buttonFrames, [&](juce::Graphics& g, int frame) {
        drawKey(g, faces, item, frame >= 2, frame % 2 == 1);
    });
    return strip;
}
} // namespace artwork
