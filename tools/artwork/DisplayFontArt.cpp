// The bitmap font of the preset name display: the 95 glyphs of codes 32 to
// 126 in one row, glyph i starting where the widths before it end. The cells
// are fixed by the editor's width table, so the spacing of the type is set
// by how each glyph's ink fills its cell: the ink is made as wide as the cell
// less one or two pixels (to the whole pixel nearest its natural width) and
// ends one pixel before the cell does. Any two neighbouring glyphs then have
// one or two pixels between their inks, whatever the cells' widths.
//
// Glyphs are cut from DejaVu Sans at one size for all (capitals 8 pixels on
// a whole-pixel baseline). Where the Sans glyph would have to be stretched by
// more than a third to fill its cell (the capital I and J, the two slashes,
// the comma and the semicolon), it comes from DejaVu Sans Mono instead,
// whose narrow glyphs are drawn wider, with serifs and bars, to fill a
// fixed-width cell: this also tells the capital I from the small l.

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
constexpr float maxStretch = 4.0f / 3.0f;

void drawGlyph(juce::Graphics& g, const juce::Font& sans, const juce::Font& mono, juce::juce_wchar code, int cellX,
               int cellWidth)
{
    const auto text = juce::String::charToString(code);
    auto outline = textOutline(sans, text);
    if (outline.isEmpty())
        return; // the space
    const int widest = cellWidth - 1;
    const int narrowest = juce::jmax(1, cellWidth - 2);
    if (outline.getBounds().getWidth() * maxStretch < static_cast<float>(narrowest))
    {
        auto fuller = textOutline(mono, text);
        if (fuller.getBounds().getWidth() > outline.getBounds().getWidth())
            outline = fuller;
    }
    const auto ink = outline.getBounds();
    // Both edges of the ink on whole pixels, its right edge one pixel short
    // of the cell's.
    const int width = juce::jlimit(narrowest, widest, juce::roundToInt(ink.getWidth()));
    const int left = cellX + widest - width;
    outline.applyTransform(juce::AffineTransform::translation(-ink.getX(), 0.0f)
                               .scaled(static_cast<float>(width) / ink.getWidth(), 1.0f)
                               .translated(static_cast<float>(left), baseline));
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
    const auto sans = fontWithCapHeight(faces.sans, capHeight, condense);
    const auto mono = fontWithCapHeight(faces.mono, capHeight, condense);
    int x = 0;
    for (int i = 0; i < numGlyphs; ++i)
    {
        drawGlyph(g, sans, mono, static_cast<juce::juce_wchar>(firstGlyph + i), x, glyphWidths[i]);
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
