// The background: a warm near-black brushed panel with a darker menu bar,
// the print (knob scales, names, switch names, the product and its maker),
// a recessed window behind the tube, a bezel round the meter and the preset
// name display. Every control's rectangle is left as bare panel: the control
// images have alpha, and anything drawn there would show around them.

#include "tools/artwork/Artwork.h"
#include "tools/artwork/Drawing.h"
#include "tools/artwork/Palette.h"

namespace artwork
{
namespace
{
constexpr float scaleInner = 41.0f; // knob ticks: clear of the knob's 64 x 63 box
constexpr float scaleOuter = 46.0f;
constexpr float endInner = 45.5f; // the end ticks lie on the box's diagonals
constexpr float endOuter = 51.0f;
constexpr float numeralRadius = 58.0f;

juce::Point<float> centreOf(const Rect& r)
{
    return {r.x + r.w / 2.0f, r.y + r.h / 2.0f};
}

void brushPanel(juce::Image& image)
{
    // A vertical grain (each column a little lighter or darker, drifting
    // slowly down the panel), fine noise, and a vignette into the corners.
    juce::Random random(20240611);
    std::vector<float> grain(static_cast<size_t>(windowWidth));
    float drift = 0.0f;
    for (auto& v : grain)
    {
        drift = 0.8f * drift + 0.2f * (random.nextFloat() * 2.0f - 1.0f);
        v = 0.6f * drift + 0.4f * (random.nextFloat() * 2.0f - 1.0f);
    }
    juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < windowHeight; ++y)
        for (int x = 0; x < windowWidth; ++x)
        {
            const float dx = (x - windowWidth / 2.0f) / (windowWidth / 2.0f);
            const float dy = (y - windowHeight / 2.0f) / (windowHeight / 2.0f);
            const float vignette = juce::jlimit(0.0f, 1.0f, 0.35f * dx * dx + 0.55f * dy * dy);
            auto colour = palette::panel.interpolatedWith(palette::panelEdge, vignette * vignette * (3 - 2 * vignette));
            const float texture = 0.035f * grain[static_cast<size_t>(x)] + 0.02f * (random.nextFloat() - 0.5f);
            colour = texture > 0 ? colour.brighter(texture) : colour.darker(-texture);
            pixels.setPixelColour(x, y, colour);
        }
}

void drawMenuBar(juce::Graphics& g)
{
    g.setGradientFill(juce::ColourGradient(palette::menuBar.brighter(0.15f), 0, 0, palette::menuBar.darker(0.2f), 0,
                                           menuBarHeight, false));
    g.fillRect(0, 0, windowWidth, menuBarHeight);
    // A hairline under the bar, and its shadow on the panel.
    g.setColour(juce::Colour(0xff47403a));
    g.fillRect(0, menuBarHeight, windowWidth, 1);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0x70000000), 0, menuBarHeight + 1.0f,
                                           juce::Colour(0x00000000), 0, menuBarHeight + 6.0f, false));
    g.fillRect(0, menuBarHeight + 1, windowWidth, 5);

    // The preset name display: a dark window whose bezel lies just outside
    // the name field, so the field itself is one even colour.
    const auto field = presetNameField;
    g.setColour(juce::Colour(0xff050505));
    g.fillRect(field.x - 1, field.y - 1, field.w + 2, field.h + 2);
    g.setColour(juce::Colour(0x24ffffff));
    g.fillRect(field.x - 1, field.y + field.h + 1, field.w + 2, 1);
    g.setColour(palette::display);
    g.fillRect(field.x, field.y, field.w, field.h);
}

void drawFrame(juce::Graphics& g)
{
    // A thin bevel round the panel below the menu bar.
    const int top = menuBarHeight + 1;
    g.setColour(juce::Colour(0x1effffff));
    g.fillRect(1, top, 1, windowHeight - top - 1);
    g.setColour(juce::Colour(0x60000000));
    g.fillRect(windowWidth - 2, top, 1, windowHeight - top - 1);
    g.fillRect(1, windowHeight - 2, windowWidth - 2, 1);
    g.setColour(juce::Colour(0xff080707));
    g.drawRect(0, 0, windowWidth, windowHeight, 1);
    drawScrew(g, 12.5f, 41.5f, 4.5f, 30.0f);
    drawScrew(g, windowWidth - 12.5f, 41.5f, 4.5f, 105.0f);
    drawScrew(g, 12.5f, windowHeight - 12.5f, 4.5f, 160.0f);
    drawScrew(g, windowWidth - 12.5f, windowHeight - 12.5f, 4.5f, 75.0f);
}

/** A window cut into the panel: dark inside, shadowed under its top edge,
    its lower lip catching the light. inset is the margin round the inner
    box that the shading may use. */
void drawRecess(juce::Graphics& g, juce::Rectangle<float> inner, float inset, float corner, juce::Colour fill)
{
    const auto outer = inner.expanded(inset);
    juce::Path hole;
    hole.addRoundedRectangle(outer, corner);
    g.setColour(juce::Colour(0x40ffffff));
    g.drawRoundedRectangle(outer.translated(0, 1.0f).expanded(0.5f), corner + 0.5f, 1.0f);
    g.setColour(fill);
    g.fillPath(hole);
    juce::Graphics::ScopedSaveState state(g);
    g.reduceClipRegion(hole);
    // The shading stays in the margin round the inner box.
    juce::RectangleList<int> margin(outer.getSmallestIntegerContainer());
    margin.subtract(inner.getSmallestIntegerContainer());
    g.reduceClipRegion(margin);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xc0000000), 0, outer.getY(), juce::Colour(0x00000000), 0,
                                           outer.getY() + inset, false));
    g.fillRect(outer);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0x90000000), outer.getX(), 0, juce::Colour(0x00000000),
                                           outer.getX() + inset, 0, false));
    g.fillRect(outer);
}

void drawKnobScale(juce::Graphics& g, const Typefaces& faces, const Rect& knob, const juce::String& name,
                   const juce::String& low, const juce::String& high)
{
    const auto c = centreOf(knob);
    g.setColour(palette::printDim);
    for (int i = 0; i <= 10; ++i)
    {
        const float a = knobStartDegrees + (knobEndDegrees - knobStartDegrees) * i / 10.0f;
        const bool end = i == 0 || i == 10;
        const auto p0 = polar(c.x, c.y, end ? endInner : scaleInner, a);
        const auto p1 = polar(c.x, c.y, end ? endOuter : scaleOuter, a);
        g.drawLine(p0.x, p0.y, p1.x, p1.y, end ? 1.5f : 1.2f);
    }
    const auto numerals = fontWithCapHeight(faces.sans, 6.0f, 0.95f);
    const auto lowAt = polar(c.x, c.y, numeralRadius, knobStartDegrees);
    const auto highAt = polar(c.x, c.y, numeralRadius, knobEndDegrees);
    // The end numbers under the end ticks; the name higher, close under the
    // knob, so that the knob's value bubble, which hangs from the knob's
    // box 10 pixels down, leaves the whole name readable.
    const float numeralBaseline = static_cast<float>(knob.y + knob.h + 13);
    const float nameBaseline = static_cast<float>(knob.y + knob.h + 8);
    fillText(g, numerals, low, lowAt.x, numeralBaseline, Align::centre);
    fillText(g, numerals, high, highAt.x, numeralBaseline, Align::centre);
    g.setColour(palette::print);
    fillText(g, fontWithCapHeight(faces.sansBold, 7.5f, 0.95f), name, c.x, nameBaseline, Align::centre, 1.4f);
}

void drawSwitchLabel(juce::Graphics& g, const Typefaces& faces, const Rect& sw, const juce::String& name)
{
    const auto c = centreOf(sw);
    g.setColour(palette::print);
    fillText(g, fontWithCapHeight(faces.sansBold, 7.5f, 0.95f), name, c.x, static_cast<float>(sw.y - 4),
             Align::centre, 1.4f);
    // "On" is lever up: a small mark at each end of the throw.
    const auto marks = fontWithCapHeight(faces.sans, 5.0f, 0.95f);
    g.setColour(palette::printDim);
    fillText(g, marks, "ON", static_cast<float>(sw.x + sw.w + 1), static_cast<float>(sw.y + 10), Align::left, 0.8f);
    fillText(g, marks, "OFF", static_cast<float>(sw.x + sw.w + 1), static_cast<float>(sw.y + sw.h - 5), Align::left,
             0.8f);
}

void drawBrand(juce::Graphics& g, const Typefaces& faces)
{
    const float x = (16.0f + tube.x - 6.0f) / 2.0f;
    g.setColour(palette::print);
    fillText(g, fontWithCapHeight(faces.serif, 12.0f), "Orvessa", x, 107.0f, Align::centre, 0.8f);
    g.setColour(palette::printDim.withAlpha(0.6f));
    g.fillRect(x - 16.0f, 114.0f, 32.0f, 0.8f);
    g.setColour(palette::printDim);
    fillText(g, fontWithCapHeight(faces.sansBold, 5.5f, 0.95f), "KAVORO", x, 127.0f, Align::centre, 2.6f);
}
} // namespace

juce::Image drawPanel(const Typefaces& faces)
{
    juce::Image image(juce::Image::RGB, windowWidth, windowHeight, true, juce::SoftwareImageType());
    brushPanel(image);
    juce::Graphics g(image);
    drawMenuBar(g);
    drawFrame(g);

    // The tube's window: its box is all recess, the shading round it.
    drawRecess(g, juce::Rectangle<float>(tube.x, tube.y, tube.w, tube.h), 4.0f, 6.0f, palette::recess);
    // The meter's bezel, outside its box (the face image is opaque).
    {
        const juce::Rectangle<float> box(meter.x, meter.y, meter.w, meter.h);
        juce::Path bezel;
        bezel.addRoundedRectangle(box.expanded(3.5f), 4.5f);
        fillShadow(g, bezel, juce::Colours::black.withAlpha(0.6f), 4, {0, 2});
        g.setGradientFill(juce::ColourGradient(juce::Colour(0xff0b0a0a), 0, box.getY() - 4, juce::Colour(0xff2c2926), 0,
                                               box.getBottom() + 4, false));
        g.fillPath(bezel);
        g.setColour(juce::Colour(0x30ffffff));
        g.drawRoundedRectangle(box.expanded(3.5f).reduced(0.5f), 4.5f, 0.8f);
        // Under the face itself one even dark colour.
        g.setColour(juce::Colour(0xff0b0a0a));
        g.fillRect(box);
    }

    drawKnobScale(g, faces, driveKnob, "DRIVE", "0", "10");
    const auto minus12 = juce::String::charToString(0x2212) + "12"; // a true minus sign
    drawKnobScale(g, faces, bassKnob, "BASS", minus12, "+12");
    drawKnobScale(g, faces, midKnob, "MID", minus12, "+12");
    drawKnobScale(g, faces, trebleKnob, "TREBLE", minus12, "+12");
    drawKnobScale(g, faces, outputKnob, "OUTPUT", minus12, "+12");
    drawSwitchLabel(g, faces, eqSwitch, "EQ");
    drawSwitchLabel(g, faces, fatSwitch, "FAT");
    drawBrand(g, faces);
    return image;
}
} // namespace artwork
