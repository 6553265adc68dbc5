// The tube: a glass twin triode standing in its socket, seen through the
// panel's window. Frame 0 is cold (grey glass, dark cathodes), frame 1 hot
// (orange cathodes, warm light inside the glass and a glow around it). Both
// frames are drawn from the same geometry so that the editor's blend between
// them only changes the light.

#include "tools/artwork/Artwork.h"
#include "tools/artwork/Drawing.h"
#include "tools/artwork/Palette.h"

namespace artwork
{
namespace
{
constexpr float cx = tubeWidth / 2.0f;
constexpr float glassLeft = cx - 22.5f;
constexpr float glassRight = cx + 22.5f;
constexpr float domeY = 27.0f; // centre of the dome's arc
constexpr float glassBottom = 95.0f;

juce::Path envelope()
{
    const float r = glassRight - cx;
    juce::Path glass;
    glass.startNewSubPath(glassLeft, glassBottom - 4);
    glass.lineTo(glassLeft, domeY);
    glass.addCentredArc(cx, domeY, r, r, 0.0f, -juce::MathConstants<float>::halfPi,
                        juce::MathConstants<float>::halfPi);
    glass.lineTo(glassRight, glassBottom - 4);
    glass.quadraticTo(glassRight, glassBottom, glassRight - 4, glassBottom);
    glass.lineTo(glassLeft + 4, glassBottom);
    glass.quadraticTo(glassLeft, glassBottom, glassLeft, glassBottom - 4);
    glass.closeSubPath();
    // The sealed exhaust tip on top.
    glass.addRoundedRectangle(cx - 2.5f, domeY - r - 3.2f, 5.0f, 5.0f, 2.0f);
    return glass;
}

void drawSocket(juce::Graphics& g)
{
    const juce::Rectangle<float> socket(cx - 30, 97, 60, 14);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff2c2a28), 0, socket.getY(), juce::Colour(0xff0b0a09), 0,
                                           socket.getBottom(), false));
    g.fillRoundedRectangle(socket, 3.0f);
    g.setColour(juce::Colour(0x30ffffff));
    g.drawLine(socket.getX() + 3, socket.getY() + 0.5f, socket.getRight() - 3, socket.getY() + 0.5f, 1.0f);
    // The glass's pressed foot standing in the socket.
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff1c1b1a), glassLeft, 0, juce::Colour(0xff3b3936), cx, 0,
                                           true));
    g.fillRoundedRectangle(glassLeft + 1, glassBottom - 3, glassRight - glassLeft - 2, 7, 2.5f);
}

void drawPlate(juce::Graphics& g, float left, float hot)
{
    const juce::Rectangle<float> plate(left, 30, 16, 46);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff4b4946), plate.getX(), 0, juce::Colour(0xff1f1e1c),
                                           plate.getRight(), 0, false));
    g.fillRect(plate);
    // Stamped ribs along the plate.
    g.setColour(juce::Colour(0x2a000000));
    g.fillRect(plate.getX() + 2.5f, plate.getY() + 3, 1.5f, plate.getHeight() - 6);
    g.fillRect(plate.getRight() - 4.0f, plate.getY() + 3, 1.5f, plate.getHeight() - 6);
    g.setColour(juce::Colour(0x18ffffff));
    g.fillRect(plate.getX() + 4.0f, plate.getY() + 3, 0.8f, plate.getHeight() - 6);
    // The slot in the middle shows the cathode behind the grid.
    const juce::Rectangle<float> slot(plate.getCentreX() - 1.6f, plate.getY() + 4, 3.2f, plate.getHeight() - 8);
    g.setColour(juce::Colour(0xff0c0b0b));
    g.fillRect(slot);
    const auto cold = juce::Colour(0xff3a3634);
    const auto cathode = cold.interpolatedWith(juce::Colour(0xffffa640), hot);
    g.setGradientFill(juce::ColourGradient(cathode, slot.getCentreX(), slot.getCentreY(),
                                           cathode.withMultipliedBrightness(hot > 0 ? 0.75f : 0.8f),
                                           slot.getCentreX(), slot.getY(), true));
    g.fillRect(slot.reduced(0.6f, 0.5f));
    // Grid wire turns across the slot.
    g.setColour(juce::Colour(0xff1a1918).withAlpha(0.9f));
    for (float y = slot.getY() + 1.5f; y < slot.getBottom() - 1; y += 2.2f)
        g.drawLine(slot.getX(), y, slot.getRight(), y, 0.5f);
    // Rim light on the plate's edges from the hot cathode.
    if (hot > 0)
    {
        g.setColour(juce::Colour(0x66ff8a2a));
        g.drawLine(slot.getX() - 0.5f, slot.getY(), slot.getX() - 0.5f, slot.getBottom(), 1.0f);
        g.drawLine(slot.getRight() + 0.5f, slot.getY(), slot.getRight() + 0.5f, slot.getBottom(), 1.0f);
    }
}

void drawMount(juce::Graphics& g, float hot)
{
    // Support rods and stem wires.
    g.setColour(juce::Colour(0xff8d8983));
    for (float x : {cx - 19.0f, cx - 1.5f, cx + 1.5f, cx + 19.0f})
        g.drawLine(x, 22, x, 92, 0.7f);
    g.setColour(juce::Colour(0xff6e6a64));
    for (float x = glassLeft + 6; x <= glassRight - 6; x += 4.5f)
        g.drawLine(x, 82, x + (x < cx ? 1.0f : -1.0f), 93, 0.6f);
    drawPlate(g, cx - 19.5f, hot);
    drawPlate(g, cx + 3.5f, hot);
    // Mica spacers above and below the plates, catching the light.
    const auto mica = juce::Colour(0xffb9b2a6).interpolatedWith(juce::Colour(0xffffc98a), 0.5f * hot);
    for (float y : {25.0f, 77.0f})
    {
        g.setColour(mica.withAlpha(0.78f));
        g.fillRect(glassLeft + 3, y, glassRight - glassLeft - 6, 3.0f);
        g.setColour(juce::Colour(0x40000000));
        g.fillRect(glassLeft + 3, y + 2.2f, glassRight - glassLeft - 6, 0.8f);
    }
    // The heater's glow where it leaves the cathodes, above and below.
    if (hot > 0)
        for (float x : {cx - 11.5f, cx + 11.5f})
            for (float y : {29.0f, 77.0f})
            {
                g.setGradientFill(juce::ColourGradient(juce::Colour(0xccffb060), x, y, juce::Colour(0x00ff7a20),
                                                       x + 5.5f, y, true));
                g.fillEllipse(x - 5.5f, y - 3.0f, 11.0f, 6.0f);
            }
}

void drawGetter(juce::Graphics& g, float hot)
{
    // The silvered top of the bulb.
    juce::Path top;
    top.addCentredArc(cx, domeY, 21.0f, 21.0f, 0.0f, -juce::MathConstants<float>::halfPi + 0.2f,
                      juce::MathConstants<float>::halfPi - 0.2f, true);
    top.closeSubPath();
    juce::ColourGradient silver(juce::Colour(0xff55524e), cx - 14, 10, juce::Colour(0xff1a1918), cx + 12, 24, false);
    silver.addColour(0.3, juce::Colour(0xffa29d95));
    g.setGradientFill(silver);
    g.fillPath(top);
    if (hot > 0)
    {
        g.setGradientFill(juce::ColourGradient(juce::Colour(0x00ff8a2a), cx, 8, juce::Colour(0x66ff8a2a), cx, 24,
                                               false));
        g.fillPath(top);
    }
    // The getter ring itself, under the dome.
    g.setColour(juce::Colour(0xff77736d));
    g.drawEllipse(cx - 8, 19.5f, 16, 3.0f, 0.8f);
}

void drawGlass(juce::Graphics& g, const juce::Path& glass, float hot)
{
    g.setColour(juce::Colour(0xffd8e4ea).withAlpha(0.07f));
    g.fillPath(glass);
    if (hot > 0)
    {
        g.setGradientFill(juce::ColourGradient(juce::Colour(0x40ff9a40), cx, 52, juce::Colour(0x08ff7a20), cx + 24,
                                               52, true));
        g.fillPath(glass);
    }
    // Reflections: a bright streak down the left, a softer one on the right.
    juce::ColourGradient streak(juce::Colour(0x00ffffff), glassLeft + 1.5f, 0, juce::Colour(0x00ffffff),
                                glassLeft + 9.5f, 0, false);
    streak.addColour(0.35, juce::Colour(0x80ffffff));
    g.setGradientFill(streak);
    g.fillRoundedRectangle(glassLeft + 1.5f, domeY - 6, 8.0f, glassBottom - domeY + 2, 4.0f);
    juce::ColourGradient soft(juce::Colour(0x00ffffff), glassRight - 8, 0, juce::Colour(0x00ffffff),
                              glassRight - 1.5f, 0, false);
    soft.addColour(0.6, juce::Colour(0x30ffffff));
    g.setGradientFill(soft);
    g.fillRoundedRectangle(glassRight - 8, domeY - 2, 6.5f, glassBottom - domeY - 6, 3.0f);
    g.setColour(juce::Colour(0x50e8f0f4));
    g.strokePath(glass, juce::PathStrokeType(0.8f));
}

void drawTube(juce::Graphics& g, bool hot)
{
    const float heat = hot ? 1.0f : 0.0f;
    const auto glass = envelope();
    if (hot)
    {
        // Warm light spilling onto the window around the bulb.
        g.setGradientFill(juce::ColourGradient(juce::Colour(0x55ff8a2a), cx, 54, juce::Colour(0x00ff8a2a), cx + 54,
                                               54, true));
        g.fillRect(0, 0, tubeWidth, tubeHeight);
    }
    drawSocket(g);
    {
        juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(glass);
        g.setColour(juce::Colour(0xff121111).withAlpha(0.55f));
        g.fillPath(glass);
        drawMount(g, heat);
        drawGetter(g, heat);
    }
    drawGlass(g, glass, heat);
}
} // namespace

juce::Image drawTubeStrip()
{
    auto strip = newStrip(tubeWidth, tubeHeight, tubeFrames);
    drawFrames(strip, tubeWidth, tubeHeight, tubeFrames, [](juce::Graphics& g, int frame) { drawTube(g, frame == 1); });
    return strip;
}
} // namespace artwork
