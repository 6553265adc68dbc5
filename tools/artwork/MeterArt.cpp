// The VU meter: a backlit cream face with a black arc scale from -30 to +2,
// the marks from 0 up in red, and a thin black needle. Frame k shows the
// needle at position k / 131 of the arc, so each mark is drawn exactly where
// the needle stands in the frame the meter shows for that level.

#include "tools/artwork/Artwork.h"
#include "tools/artwork/Drawing.h"
#include "tools/artwork/Palette.h"

namespace artwork
{
namespace
{
constexpr float pivotX = meterWidth / 2.0f;
constexpr float pivotY = 84.0f;
constexpr float arcHalfDegrees = 55.0f;
constexpr float scaleRadius = 62.0f;
constexpr float labelRadius = 75.0f;
// The needle's tip ends on the minor marks' outer ends, short of the
// numbers, so the needle at rest (on the -30 mark) does not cross its "30".
constexpr float needleLength = 66.0f;
// The minus and plus signs stand this far inside the scale's ends, clear of
// the needle lying on either end.
constexpr float signInsetDegrees = 10.0f;

/** The needle's angle (degrees from straight up) at a fractional frame. */
float angleAtFrame(float frame)
{
    return -arcHalfDegrees + 2.0f * arcHalfDegrees * frame / meterFrames;
}

/** The fractional frame of a level, through the meter's scale table as the
    meter interpolates it. */
float frameOfDb(float db)
{
    for (int i = 0; i + 1 < numMeterMarks; ++i)
    {
        const auto lo = meterMarks[i], hi = meterMarks[i + 1];
        if (db <= hi.db)
            return lo.frame + (hi.frame - lo.frame) * (db - lo.db) / (hi.db - lo.db);
    }
    return static_cast<float>(meterMarks[numMeterMarks - 1].frame);
}

/** A mark's number: as on a studio VU, without its sign; the scale's ends
    carry a minus and a plus instead. */
juce::String markText(float db)
{
    return juce::String(std::abs(juce::roundToInt(db)));
}

void drawTick(juce::Graphics& g, float frame, float inner, float outer, float width, juce::Colour colour)
{
    const float a = angleAtFrame(frame);
    const auto p0 = polar(pivotX, pivotY, inner, a);
    const auto p1 = polar(pivotX, pivotY, outer, a);
    g.setColour(colour);
    g.drawLine(p0.x, p0.y, p1.x, p1.y, width);
}

juce::Image drawFace(const Typefaces& faces)
{
    juce::Image face(juce::Image::ARGB, meterWidth, meterHeight, true, juce::SoftwareImageType());
    juce::Graphics g(face);
    const juce::Rectangle<float> bounds(0, 0, meterWidth, meterHeight);
    // Black bezel, then the backlit face: brightest low in the middle where
    // the lamp sits, warmer towards the corners.
    g.setColour(juce::Colour(0xff0d0c0b));
    g.fillRoundedRectangle(bounds, 3.0f);
    const auto window = bounds.reduced(2.0f);
    juce::ColourGradient light(juce::Colour(0xfffbecc6), pivotX, 58, juce::Colour(0xffd6b47a), pivotX + 110, 58, true);
    light.addColour(0.55, palette::meterFace);
    g.setGradientFill(light);
    g.fillRoundedRectangle(window, 2.0f);
    // The bezel's shadow on the face, heaviest along the top.
    g.setGradientFill(juce::ColourGradient(juce::Colour(0x50000000), 0, 2, juce::Colour(0x00000000), 0, 11, false));
    g.fillRect(window.withHeight(10));
    g.setGradientFill(juce::ColourGradient(juce::Colour(0x30000000), 2, 0, juce::Colour(0x00000000), 8, 0, false));
    g.fillRect(window.withWidth(7));
    g.setGradientFill(juce::ColourGradient(juce::Colour(0x00000000), meterWidth - 9, 0, juce::Colour(0x30000000),
                                           meterWidth - 2, 0, false));
    g.fillRect(window.withTrimmedLeft(window.getWidth() - 7));

    // The scale line: black up to 0, then a heavier red band.
    const float zero = frameOfDb(0.0f);
    const float last = static_cast<float>(meterMarks[numMeterMarks - 1].frame);
    juce::Path blackArc;
    blackArc.addCentredArc(pivotX, pivotY, scaleRadius, scaleRadius, 0.0f,
                           juce::degreesToRadians(angleAtFrame(0)), juce::degreesToRadians(angleAtFrame(zero)), true);
    g.setColour(palette::meterInk);
    g.strokePath(blackArc, juce::PathStrokeType(1.0f));
    juce::Path redArc;
    redArc.addCentredArc(pivotX, pivotY, scaleRadius - 1.5f, scaleRadius - 1.5f, 0.0f,
                         juce::degreesToRadians(angleAtFrame(zero)), juce::degreesToRadians(angleAtFrame(last)), true);
    g.setColour(palette::alarm);
    g.strokePath(redArc, juce::PathStrokeType(4.0f));

    // Marks at the frames of the scale table, labelled; minor marks between.
    const auto numerals = fontWithCapHeight(faces.sans, 6.0f, 0.9f);
    for (const auto& mark : meterMarks)
    {
        const auto colour = mark.db >= 0 ? palette::alarm : palette::meterInk;
        drawTick(g, static_cast<float>(mark.frame), scaleRadius - 0.5f, scaleRadius + 7.0f, 1.2f, colour);
        const auto at = polar(pivotX, pivotY, labelRadius, angleAtFrame(static_cast<float>(mark.frame)));
        g.setColour(colour);
        fillText(g, numerals, markText(mark.db), at.x, std::round(at.y + 3.0f), Align::centre);
    }
    const auto signs = fontWithCapHeight(faces.sansBold, 7.0f);
    const auto minusAt = polar(pivotX, pivotY, scaleRadius - 12.0f, angleAtFrame(0) + signInsetDegrees);
    const auto plusAt = polar(pivotX, pivotY, scaleRadius - 12.0f, angleAtFrame(last) - signInsetDegrees);
    g.setColour(palette::meterInk);
    fillText(g, signs, juce::String::charToString(0x2212), minusAt.x, std::round(minusAt.y + 3.5f), Align::centre);
    g.setColour(palette::alarm);
    fillText(g, signs, "+", plusAt.x, std::round(plusAt.y + 3.5f), Align::centre);
    for (float db : {-25.0f, -15.0f, -5.0f, -2.0f, 0.5f, 1.5f})
        drawTick(g, frameOfDb(db), scaleRadius - 0.5f, scaleRadius + 4.0f, 1.0f,
                 db >= 0 ? palette::alarm : palette::meterInk);

    const auto vu = fontWithCapHeight(faces.serif, 10.0f);
    g.setColour(palette::meterInk);
    fillText(g, vu, "VU", pivotX, 66.0f, Align::centre, 0.4f);

    // The peak LED's seat, where the LED strip is drawn over the face.
    const float ledX = ledXInMeter + ledLensX, ledY = ledYInMeter + ledLensY;
    g.setColour(juce::Colour(0x40000000));
    g.fillEllipse(ledX - ledSeatRadius, ledY - ledSeatRadius + 0.4f, 2 * ledSeatRadius, 2 * ledSeatRadius);
    const auto small = fontWithCapHeight(faces.sansBold, 4.5f, 0.95f);
    g.setColour(palette::meterInk.withAlpha(0.85f));
    fillText(g, small, "PEAK", ledX, ledY + 11.5f, Align::centre, 0.6f);
    return face;
}

void drawNeedle(juce::Graphics& g, float degrees)
{
    const auto tip = polar(pivotX, pivotY, needleLength, degrees);
    const auto tail = polar(pivotX, pivotY, -9.0f, degrees);
    // Its shadow on the face, a little down and right.
    g.setColour(juce::Colour(0x33000000));
    g.drawLine(tail.x + 1.5f, tail.y + 1.8f, tip.x + 1.5f, tip.y + 1.8f, 1.2f);
    g.setColour(juce::Colour(0xff111010));
    g.drawLine(tail.x, tail.y, tip.x, tip.y, 1.1f);
    // Counterweight on the short end.
    const auto w0 = polar(pivotX, pivotY, -5.0f, degrees);
    const auto w1 = polar(pivotX, pivotY, -9.0f, degrees);
    g.drawLine(w0.x, w0.y, w1.x, w1.y, 3.2f);
}

void drawPivot(juce::Graphics& g)
{
    g.setColour(juce::Colour(0x40000000));
    g.fillEllipse(pivotX - 4.4f, pivotY - 3.6f, 9.0f, 9.0f);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff5a5650), pivotX - 1.5f, pivotY - 2.5f,
                                           juce::Colour(0xff0d0c0b), pivotX + 3, pivotY + 3.5f, true));
    g.fillEllipse(pivotX - 3.8f, pivotY - 3.8f, 7.6f, 7.6f);
}

void drawGlass(juce::Graphics& g)
{
    // A faint reflection on the cover glass, fixed across the frames.
    juce::Path sheen;
    sheen.startNewSubPath(2, 2);
    sheen.lineTo(70, 2);
    sheen.lineTo(30, meterHeight - 2.0f);
    sheen.lineTo(2, meterHeight - 2.0f);
    sheen.closeSubPath();
    g.setGradientFill(juce::ColourGradient(juce::Colour(0x1cffffff), 2, 2, juce::Colour(0x00ffffff), 50, 60, false));
    g.fillPath(sheen);
}
} // namespace

juce::Image drawMeterStrip(const Typefaces& faces)
{
    const auto face = drawFace(faces);
    auto strip = newStrip(meterWidth, meterHeight, meterFrames);
    drawFrames(strip, meterWidth, meterHeight, meterFrames, [&](juce::Graphics& g, int frame) {
        g.drawImageAt(face, 0, 0);
        juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(2, 2, meterWidth - 4, meterHeight - 4);
        drawNeedle(g, angleAtFrame(static_cast<float>(frame)));
        drawPivot(g);
        drawGlass(g);
    });
    return strip;
}
} // namespace artwork
