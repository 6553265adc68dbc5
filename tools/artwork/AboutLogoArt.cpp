// The About window's logo: a triode's circuit symbol in a ring, its cathode
// glowing, beside the product's name and the maker's. Transparent, for the
// window's slate background.

#include "tools/artwork/Artwork.h"
#include "tools/artwork/Drawing.h"
#include "tools/artwork/Palette.h"

namespace artwork
{
namespace
{
void drawEmblem(juce::Graphics& g, float cx, float cy, float r)
{
    const juce::PathStrokeType line(2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    // The envelope.
    juce::Path ring;
    ring.addEllipse(cx - r, cy - r, 2 * r, 2 * r);
    g.setColour(palette::print);
    g.strokePath(ring, line);
    // Plate: a bar near the top with its lead out through the envelope.
    juce::Path plate;
    plate.startNewSubPath(cx - 15, cy - 14);
    plate.lineTo(cx + 15, cy - 14);
    plate.startNewSubPath(cx, cy - 14);
    plate.lineTo(cx, cy - r);
    g.strokePath(plate, line);
    // Grid: a dashed line across the middle, its lead out to the left.
    juce::Path grid;
    for (int i = 0; i < 5; ++i)
    {
        const float x = cx - 16 + i * 7.0f;
        grid.startNewSubPath(x, cy);
        grid.lineTo(x + 4, cy);
    }
    grid.startNewSubPath(cx - r, cy);
    grid.lineTo(cx - 18, cy);
    g.strokePath(grid, line);
    // Cathode: the glowing arc at the bottom.
    juce::Path cathode;
    cathode.startNewSubPath(cx - 14, cy + 17);
    cathode.quadraticTo(cx, cy + 9, cx + 14, cy + 17);
    cathode.startNewSubPath(cx + 14, cy + 17);
    cathode.lineTo(cx + 14, cy + std::sqrt(r * r - 14 * 14));
    juce::Path glowing;
    juce::PathStrokeType(2.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath(glowing, cathode);
    fillShadow(g, glowing, palette::filament.withAlpha(0.9f), 6, {0, 0});
    g.setColour(palette::amber);
    g.fillPath(glowing);
}
} // namespace

juce::Image drawAboutLogo(const Typefaces& faces)
{
    juce::Image logo(juce::Image::ARGB, logoWidth, logoHeight, true, juce::SoftwareImageType());
    juce::Graphics g(logo);
    drawEmblem(g, 50.0f, 57.0f, 36.0f);
    const float textX = 102.0f;
    g.setColour(palette::print);
    fillText(g, fontWithCapHeight(faces.serif, 24.0f), "Orvessa", textX, 58.0f, Align::left, 1.0f);
    g.setColour(palette::amber.withAlpha(0.85f));
    g.fillRect(textX, 68.0f, 40.0f, 1.5f);
    g.setColour(palette::printDim);
    fillText(g, fontWithCapHeight(faces.sansBold, 8.0f, 0.95f), "KAVORO", textX, 86.0f, Align::left, 4.5f);
    return logo;
}
} // namespace artwork
