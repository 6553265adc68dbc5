// The bitmap font of the preset name display: the 95 glyphs of codes 32 to
// 126 in one row, glyph i starting where the widths before it end. Each
// glyph is cut from DejaVu Sans at one size for all (capitals 8 pixels on a
// whole-pixel baseline), narrowed further only where its ink would not fit
// its cell with a pixel to spare, centred in its cell and clipped to it.

#include "tools/artwork/Artwork.h"
#include "tools/artwork/Drawing.h"
#include "tools/artwork/Palette.h"

namespace artwork
{
namespace
{
constexpr float capHeight = 8.0f;
constexpr float baseline = 11.0f;
constexpr float condense = 0.85f;
constexpr float coverageGamma = 1.6f;

void drawGlyph(juce::Graphics& g, const juce::Font& font, juce::juce_wchar code, int cellX, int cellWidth)
{
    auto outline = textOutline(font, juce::String::charToString(code));
    if (outline.isEmpty())
        return; // the space
    const auto ink = outline.getBounds();
    const float room = static_cast<float>(cellWidth - 1);
    const float squeeze = ink.getWidth() > room ? room / ink.getWidth() : 1.0f;
    const float width = ink.getWidth() * squeeze;
    // Centred in the cell; the left edge on a whole pixel when the glyph is
    // narrower than its room, so single stems stay sharp.
    float left = cellX + (cellWidth - width) / 2.0f;
    if (squeeze == 1.0f)
        left = std::round(left);
    outline.applyTransform(juce::AffineTransform::translation(-ink.getX(), 0.0f)
                               .scaled(squeeze, 1.0f)
                               .translated(left, baseline));
    juce::Graphics::ScopedSaveState state(g);
    g.reduceClipRegion(cellX, 0, cellWidth, glyphHeight);
    g.fillPath(outline);
}
} // namespace

juce::Image drawDisplayFont(const Typefaces& faces)
{
    juce::Image row(juce::Image::ARGB, glyphRowWidth, glyphHeight, true, juce::SoftwareImageType());
    juce::Graphics g(row);
    g.setColour(palette::displayText);
    const auto font = fontWithCapHeight(faces.sans, capHeight, condense);
    int x = 0;
    for (int i = 0; i < numGlyphs; ++i)
    {
        drawGlyph(g, font, static_cast<juce::juce_wchar>(firstGlyph + i), x, glyphWidths[i]);
        x += glyphWidths[i];
    }
    // At this size most stems fall across two pixel columns; lifting the
    // partial coverage keeps them reading as solid lines on the dark display.
    juce::Image::BitmapData pixels(row, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < glyphHeight; ++y)
        for (int px = 0; px < glyphRowWidth; ++px)
        {
            const float alpha = pixels.getPixelColour(px, y).getFloatAlpha();
            if (alpha > 0.0f)
                pixels.setPixelColour(px, y, palette::displayText.withAlpha(std::pow(alpha, 1.0f / coverageGamma)));
        }
    return row;
}
} // namespace artwork
