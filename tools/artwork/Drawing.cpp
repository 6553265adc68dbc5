/*
 * Shared drawing helpers for pictures built as strips, with frames stacked top to bottom in one
 * image. A strip is allocated clear, filled frame by frame through a callback, and later copied
 * out one frame at a time by index. Text is turned into a path first, so it can be spaced and
 * placed by its visible ink before it is filled.
 */
#include "tools/artwork/Drawing.h"

namespace artwork
{
juce::Image newStrip(int w, int h, int frames)
{
    // Starts fully transparent, so whatever a frame leaves undrawn lets the background through. 64
    // frames of 64 by 63 give an image 64 by 4032.
    return juce::Image(juce::Image::ARGB, w, h * frames, true, juce::SoftwareImageType());
}

void drawFrames(juce::Image& strip, int w, int h, int frames,
                const std::function<void(juce::Graphics&, int)>& draw)
{
    juce::Graphics g(strip);
    for (int i = 0; i < frames; ++i)
    {
        juce::Graphics::ScopedSaveState state(g);
        // Clip before moving the origin, as both use strip coordinates here: with h = 63, frame 2
        // clips at y = 126, but after the move the same call would clip at 252.
        g.reduceClipRegion(0, i * h, w, h);
        g.setOrigin(0, i * h);
        draw(g, i);
    }
}

void drawFrame(juce::Graphics& g, const juce::Image& strip, int frameHeight, int index, int x, int y,
               float opacity)
{
    g.setOpacity(opacity);
    g.drawImage(strip, x, y, strip.getWidth(), frameHeight, 0, index * frameHeight, strip.getWidth(),
                frameHeight);
    g.setOpacity(1.0f);
}

juce::Path textOutline(const juce::Font& font, const juce::String& text, float tracking)
{
    juce::GlyphArrangement glyphs;
    // The baseline lies at y = 0, which lets fillText use its y as the baseline.
    glyphs.addLineOfText(font, text, 0.0f, 0.0f);
    // Tracking: every glyph after the first moves right by one more step.
    for (int i = 1; i < glyphs.getNumGlyphs(); ++i)
        glyphs.moveRangeOfGlyphs(i, -1, tracking, 0.0f);
    juce::Path outline;
    glyphs.createPath(outline);
    return outline;
}

void fillText(juce::Graphics& g, const juce::Font& font, const juce::String& text, float x, float y, Align align,
              float tracking)
{
    auto outline = textOutline(font, text, tracking);
    const auto ink = outline.getBounds();
    // Aligns the ink, not the pen position: ink starting at 1.5 with x = 102 shifts by 100.5.
    float dx = x - ink.getX();
    if (align == Align::centre)
        dx = x - ink.getCentreX();
    else if (align == Align::right)
        dx = x - ink.getRight();
    g.fillPath(outline, juce::AffineTransform::translation(dx, y));
}

// Zero degrees points up and angles run clockwise, as y grows downwards: 90 gives (cx + r, cy).
juce::Point<float> polar(float cx, float cy, float r, float degrees)
{
    const float a = juce::degreesToRadians(degrees);
    return {cx + r * std::sin(a), cy - r * std::cos(a)};
}

void fillShadow(juce::Graphics& g, const juce::Path& shape, juce::Colour colour, int radius,
                juce::Point<int> offset)
{
    juce::DropShadow(colour, radius, offset).drawForPath(g, shape);
}

void drawScrew(juce::Graphics& g, float cx, float cy, float r, float slotDegrees)
{
    const juce::Rectangle<float> head(cx - r, cy - r, 2 * r, 2 * r);
    juce::Path headPath;
    headPath.addEllipse(head);
    fillShadow(g, headPath, juce::Colours::black.withAlpha(0.6f), 3, {0, 1});
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff8d877f), cx - r * 0.6f, cy - r * 0.7f,
                                           juce::Colour(0xff2e2b28), cx + r * 0.6f, cy + r * 0.8f, false));
    g.fillEllipse(head);
    g.setColour(juce::Colour(0xff15130f).withAlpha(0.8f));
    g.drawEllipse(head.reduced(0.25f), 0.5f);
    // The slot: a dark groove with a lit lower edge.
    const auto a = polar(cx, cy, r * 0.78f, slotDegrees);
    const auto b = polar(cx, cy, r * 0.78f, slotDegrees + 180.0f);
    g.setColour(juce::Colour(0x60ffffff));
    // The light line goes first, 0.6 lower, so the dark one covers all but its rim.
    g.drawLine(a.x, a.y + 0.6f, b.x, b.y + 0.6f, 1.1f);
    g.setColour(juce::Colour(0xff0e0d0c));
    g.drawLine(a.x, a.y, b.x, b.y, 1.3f);
}
} // namespace artwork
