/*
 * Turns meter readings into a needle frame and an LED state. Each timer tick pulls one reading,
 * clamps it and moves level; paint then maps level through the scale table to a face frame. Only
 * level passes from tick to paint, so a repaint at another moment shows the same needle. The
 * strips are set separately, and a missing one is skipped when painting.
 */
#include "editor/framework/KaImageMeter.h"

namespace
{
// Where the face's marks stand, as fractions of its frames: with a 131-frame
// face the marks fall on frames 0, 20, 44, 55, 73, 91, 100, 114 and 130.
const KaImageMeter::ScalePoint meterScale[] = {
    { 0.0f, -30.0f },
    { 20.0f / 131.0f, -20.0f },
    { 44.0f / 131.0f, -10.0f },
    { 55.0f / 131.0f, -7.0f },
    { 73.0f / 131.0f, -3.0f },
    { 91.0f / 131.0f, -1.0f },
    { 100.0f / 131.0f, 0.0f },
    { 114.0f / 131.0f, 1.0f },
    { 1.0f, 2.0f },
};

constexpr int timerMsec = 50;
constexpr int ledLeft = 147;
constexpr int ledTop = -4;
} // namespace

KaImageMeter::KaImageMeter(KaProcessor& p, float floor, float ceiling, float fall)
    : processor(&p), strip(nullptr), ledStrip(nullptr), ledX(0), ledY(0), floorDb(floor), ceilingDb(ceiling),
      fallPerTick(fall), level(floor), scaleTable(meterScale),
      scaleCount((int32_t) (sizeof meterScale / sizeof meterScale[0]))
{
    startTimer(timerMsec);
    setOpaque(false);
}

KaImageMeter::~KaImageMeter() = default;

void KaImageMeter::setStrip(KaImageStrip* newStrip)
{
    strip = newStrip;
}

void KaImageMeter::setLedStrip(KaImageStrip* newStrip)
{
    ledStrip = newStrip;
    ledX = ledLeft;
    ledY = ledTop;
}

void KaImageMeter::timerCallback()
{
    MeterReading reading = { 0.0f, 0.0f, 0 };
    getMeterReading(reading);

    float target = floorDb;
    // With no effect the reading keeps seen at 0, so the target stays at the floor and the needle
    // sinks there.
    if (reading.seen != 0)
    {
        const float t = reading.leftDb > reading.rightDb ? reading.leftDb : reading.rightDb;
        target = t < floorDb ? floorDb : (t < ceilingDb ? t : ceilingDb);
    }
    const float before = level;
    // The last step of a fall is cut to the distance left: from -10 with fallPerTick 3 and a
    // target of -11, level stops at -11 rather than -13.
    if (target >= level)
        level = target;
    else
        level -= juce::jmin(fallPerTick, level - target);
    if (level != before)
        repaint();
}

float KaImageMeter::getScalePosition(float db) const
{
    const ScalePoint* s = scaleTable;
    if (db <= s[0].db)
        return s[0].position;
    if (db >= s[scaleCount - 1].db)
        return s[scaleCount - 1].position;
    // Halves the range while s[lo].db <= db < s[hi].db holds. For -5 dB the pair ends at -7 and
    // -3, so the position is 55/131 plus half of 18/131, about 64/131.
    int32_t lo = 0, hi = scaleCount - 1;
    while (hi > lo + 1)
    {
        const int32_t mid = (lo + hi) / 2;
        if (s[mid].db <= db)
            lo = mid;
        else
            hi = mid;
    }
    return s[lo].position + (s[hi].position - s[lo].position) / (s[hi].db - s[lo].db) * (db - s[lo].db);
}

int32_t KaImageMeter::getFaceFrame() const
{
    if (strip == nullptr)
        return 0;
    const int32_t n = strip->getNumFrames();
    // Position 1 gives n itself, one past the last frame, hence the limit: 131 becomes 130.
    const int32_t frame = (int32_t) ((float) n * getScalePosition(level));
    return frame < 0 ? 0 : (frame > n - 1 ? n - 1 : frame);
}

void KaImageMeter::paint(juce::Graphics& g)
{
    if (strip != nullptr)
        strip->drawFrame(g, getFaceFrame(), 0, 0, getWidth(), getHeight());
    if (ledStrip != nullptr)
        ledStrip->drawFrame(g, isLedOn() ? 1 : 0, ledX, ledY, ledStrip->getFrameWidth(), ledStrip->getFrameHeight());
}
