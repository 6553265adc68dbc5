// The knob: a black skirted knob seen from above. The light is fixed: the
// shadow, the shading of the skirt and the spun highlight of the cap are the
// same in every frame; the knurled edge and the cream pointer turn with the
// knob, from -135 degrees in frame 0 to +135 degrees in frame 63.

#include "tools/artwork/Artwork.h"
#include "tools/artwork/Drawing.h"
#include "tools/artwork/Palette.h"

namespace artwork
{
namespace
{
constexpr float cx = knobWidth / 2.0f;
constexpr float cy = knobHeight / 2.0f;
constexpr float skirtRadius = 25.5f;
constexpr float capRadius = 18.5f;

/** A disc whose colour varies with the angle around its centre (the
    anisotropic shine of spun metal), drawn as thin overlapping wedges. */
void fillConic(juce::Graphics& g, float r, const std::function<juce::Colour(float)>& colourAt)
{
    constexpr int steps = 180;
    for (int i = 0; i < steps; ++i)
    {
        const float a0 = 360.0f * i / steps;
        const float a1 = 360.0f * (i + 1) / steps + 0.6f; // overlap hides the seams
        juce::Path wedge;
        wedge.addPieSegment(cx - r, cy - r, 2 * r, 2 * r, juce::degreesToRadians(a0), juce::degreesToRadians(a1),
                            0.0f);
        g.setColour(colourAt(a0 + 180.0f / steps));
        g.fillPath(wedge);
    }
}

juce::Image drawBody()
{
    juce::Image body(juce::Image::ARGB, knobWidth, knobHeight, true, juce::SoftwareImageType());
    juce::Graphics g(body);
    juce::Path skirt;
    skirt.addEllipse(cx - skirtRadius, cy - skirtRadius, 2 * skirtRadius, 2 * skirtRadius);
    // A soft shadow cast down onto the panel, and a tight contact shadow.
    fillShadow(g, skirt, juce::Colours::black.withAlpha(0.75f), 4, {0, 2});
    fillShadow(g, skirt, juce::Colours::black.withAlpha(0.6f), 2, {0, 1});

    // The skirt's slope: lit from above left.
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff4a4744), cx - 14, cy - 22, juce::Colour(0xff0d0d0d),
                                           cx + 12, cy + 24, false));
    g.fillPath(skirt);
    fillConic(g, skirtRadius - 0.5f, [](float deg) {
        const float shine = std::pow(std::abs(std::cos(juce::degreesToRadians(deg + 45.0f))), 8.0f);
        return juce::Colours::white.withAlpha(0.10f * shine);
    });
    // Rim: a dark outline, a lit upper edge.
    g.setColour(juce::Colour(0xff050505));
    g.drawEllipse(cx - skirtRadius + 0.4f, cy - skirtRadius + 0.4f, 2 * skirtRadius - 0.8f, 2 * skirtRadius - 0.8f,
                  0.8f);
    juce::Path rimLight;
    rimLight.addCentredArc(cx, cy, skirtRadius - 1.2f, skirtRadius - 1.2f, 0.0f, juce::degreesToRadians(-70.0f),
                           juce::degreesToRadians(40.0f), true);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0x00ffffff), cx - skirtRadius, cy, juce::Colour(0x55ffffff),
                                           cx - 8, cy - skirtRadius, false));
    g.strokePath(rimLight, juce::PathStrokeType(0.9f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    return body;
}

juce::Image drawCap()
{
    juce::Image cap(juce::Image::ARGB, knobWidth, knobHeight, true, juce::SoftwareImageType());
    juce::Graphics g(cap);
    juce::Path disc;
    disc.addEllipse(cx - capRadius, cy - capRadius, 2 * capRadius, 2 * capRadius);
    // The cap stands above the knurled band: a small shadow around it.
    fillShadow(g, disc, juce::Colours::black.withAlpha(0.8f), 2, {0, 1});
    // Spun black metal: two bright sectors facing the light, two dim ones.
    fillConic(g, capRadius, [](float deg) {
        const float a = juce::degreesToRadians(deg + 45.0f);
        const float shine = std::pow(std::abs(std::cos(a)), 6.0f);
        const float sheen = 0.5f + 0.5f * std::cos(juce::degreesToRadians(deg + 45.0f));
        return juce::Colour(0xff1b1b1c).interpolatedWith(juce::Colour(0xff6d6b68), 0.55f * shine * (0.35f + 0.65f * sheen));
    });
    // Fine concentric turning marks.
    juce::Random marks(7);
    for (int i = 0; i < 28; ++i)
    {
        const float r = 2.0f + marks.nextFloat() * (capRadius - 3.0f);
        g.setColour((i % 2 == 0 ? juce::Colours::white : juce::Colours::black).withAlpha(0.035f));
        g.drawEllipse(cx - r, cy - r, 2 * r, 2 * r, 0.6f);
    }
    // A gentle dome: darker towards the rim.
    g.setGradientFill(juce::ColourGradient(juce::Colour(0x00000000), cx, cy, juce::Colour(0x50000000), cx + capRadius,
                                           cy, true));
    g.fillPath(disc);
    // The cap's edge against the knurled band.
    g.setColour(juce::Colours::black.withAlpha(0.7f));
    g.drawEllipse(cx - capRadius - 0.3f, cy - capRadius - 0.3f, 2 * capRadius + 0.6f, 2 * capRadius + 0.6f, 0.8f);
    // Bevel: a lit upper edge, a dark lower one.
    g.setGradientFill(juce::ColourGradient(juce::Colour(0x70ffffff), cx, cy - capRadius, juce::Colour(0x40000000),
                                           cx, cy + capRadius, false));
    g.drawEllipse(cx - capRadius + 0.5f, cy - capRadius + 0.5f, 2 * capRadius - 1, 2 * capRadius - 1, 1.0f);
    return cap;
}

void drawKnurl(juce::Graphics& g, float degrees)
{
    constexpr int ridges = 48;
    for (int i = 0; i < ridges; ++i)
    {
        const float a = degrees + 360.0f * i / ridges;
        const auto inner = polar(cx, cy, capRadius + 1.5f, a);
        const auto outer = polar(cx, cy, skirtRadius - 1.6f, a);
        g.setColour(juce::Colours::black.withAlpha(0.45f));
        g.drawLine(inner.x, inner.y, outer.x, outer.y, 0.9f);
        const auto innerLit = polar(cx, cy, capRadius + 1.5f, a + 2.2f);
        const auto outerLit = polar(cx, cy, skirtRadius - 1.6f, a + 2.2f);
        g.setColour(juce::Colours::white.withAlpha(0.06f));
        g.drawLine(innerLit.x, innerLit.y, outerLit.x, outerLit.y, 0.7f);
    }
}

void drawPointer(juce::Graphics& g, float degrees)
{
    const auto from = polar(cx, cy, 6.5f, degrees);
    const auto to = polar(cx, cy, skirtRadius - 1.8f, degrees);
    juce::Path line;
    line.startNewSubPath(from);
    line.lineTo(to);
    g.setColour(juce::Colours::black.withAlpha(0.55f));
    g.strokePath(line, juce::PathStrokeType(3.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour(palette::print);
    g.strokePath(line, juce::PathStrokeType(2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace

juce::Image drawKnobStrip()
{
    const auto body = drawBody();
    const auto cap = drawCap();
    auto strip = newStrip(knobWidth, knobHeight, knobFrames);
    drawFrames(strip, knobWidth, knobHeight, knobFrames, [&](juce::Graphics& g, int frame) {
        const float degrees =
            knobStartDegrees + (knobEndDegrees - knobStartDegrees) * static_cast<float>(frame) / (knobFrames - 1);
        g.drawImageAt(body, 0, 0);
        drawKnurl(g, degrees);
        g.drawImageAt(cap, 0, 0);
        drawPointer(g, degrees);
    });
    return strip;
}
} // namespace artwork
