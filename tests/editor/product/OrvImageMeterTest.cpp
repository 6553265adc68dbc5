// The VU meter through the real effect: the processor runs blocks (bypassed,
// so the effect's meter sees the test signal unchanged), and the meter's
// timer callback is called tick by tick.

#include "editor/product/OrvImageMeter.h"
#include "tests/editor/EditorFixture.h"
#include "tests/editor/StripImages.h"
#include "tests/support/GuiTest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
// One tick of the meter's timer is 50 ms: 2400 samples at 48 kHz.
constexpr int tickSamples = 2400;

/** The smallest amplitude that the effect's meter reads as at least db (in
    dB as 20 log10 of the peak, in single precision). */
float amplitudeFor(float db)
{
    float a = (float) std::pow(10.0, db / 20.0);
    const auto reads = [](float x) { return (float) (20.0 * std::log10((double) x)); };
    while (reads(a) < db)
        a = std::nextafter(a, 10.0f);
    while (reads(std::nextafter(a, 0.0f)) >= db)
        a = std::nextafter(a, 0.0f);
    return a;
}

struct MeterFixture : testing::Test
{
    MeterFixture() : processor(editortest::makeProcessor())
    {
        face = temp.strip("VU131F.png", 131, 182, 96);
        led = temp.strip("LED.png", 2, 20, 20);
        // Bypassed: after the 256-sample cross-fade the output is the input.
        processor->getParameterAt(0)->setValue(0.0f);
        silence(4800);
    }

    std::unique_ptr<OrvImageMeter> makeMeter()
    {
        auto meter = std::make_unique<OrvImageMeter>(*processor);
        // The test ticks it itself.
        meter->stopTimer();
        meter->setBounds(0, 0, 182, 96);
        meter->setStrip(&face);
        meter->setLedStrip(&led);
        meter->timerCallback();  // takes what the fixture's set-up left in the meter
        return meter;
    }

    void silence(int samples) { editortest::process(*processor, samples, 0.0f, 0.0f); }
    void burst(float left, float right) { editortest::process(*processor, 512, left, right); }

    /** One tick of silence: a tick's worth of silent blocks, then the timer. */
    void quietTick(KaImageMeter& meter)
    {
        silence(tickSamples);
        meter.timerCallback();
    }

    striptest::TempFolder temp;
    KaImageStrip face, led;
    std::unique_ptr<OrvProcessor> processor;
};
} // namespace

TEST_F(MeterFixture, SilenceShowsTheFirstFrameWithTheLedOff)
{
    auto meter = makeMeter();
    quietTick(*meter);
    EXPECT_EQ(meter->getLevel(), -30.0f);
    EXPECT_EQ(meter->getFaceFrame(), 0);
    EXPECT_FALSE(meter->isLedOn());
    const juce::Image shot = guitest::snapshot(*meter);
    EXPECT_EQ(striptest::frameAt(shot, 91, 48), 0);
    EXPECT_EQ(striptest::frameAt(shot, 150, 10), 0);  // the LED, off
}

TEST_F(MeterFixture, ABurstAtMinus3JumpsToFrame73AndFallsHalfADbPerTickFor54Ticks)
{
    auto meter = makeMeter();
    burst(amplitudeFor(-3.0f), amplitudeFor(-3.0f));
    meter->timerCallback();
    // No amplitude reads as exactly -3 dB in single precision; this one
    // reads a fraction of a millionth of a dB above it.
    ASSERT_NEAR(meter->getLevel(), -3.0f, 1e-6f);
    EXPECT_EQ(meter->getFaceFrame(), 73);
    EXPECT_EQ(striptest::frameAt(guitest::snapshot(*meter), 91, 48), 73);

    // The marks on the way down: -7 dB after 8 ticks, -10 after 14, -20
    // after 34, the floor after 54.
    const std::pair<int, int> marks[] = { { 8, 55 }, { 14, 44 }, { 34, 20 }, { 54, 0 } };
    int tick = 0;
    for (const auto& [at, frame] : marks)
    {
        while (tick < at)
        {
            quietTick(*meter);
            ++tick;
            ASSERT_NEAR(meter->getLevel(), -3.0f - 0.5f * (float) tick, 1e-5f) << "tick " << tick;
            ASSERT_EQ(meter->getLevel() == -30.0f, tick == 54) << "tick " << tick;
        }
        EXPECT_EQ(meter->getFaceFrame(), frame) << "tick " << tick;
    }
    quietTick(*meter);
    EXPECT_EQ(meter->getLevel(), -30.0f);
}

TEST_F(MeterFixture, APeakAt6DbIsHeldAtTheLastFrameWithTheLedOnFor7Ticks)
{
    auto meter = makeMeter();
    burst(2.0f, 2.0f);  // +6.02 dB
    meter->timerCallback();
    EXPECT_EQ(meter->getLevel(), 3.0f);
    EXPECT_EQ(meter->getFaceFrame(), 130);
    EXPECT_TRUE(meter->isLedOn());
    const juce::Image shot = guitest::snapshot(*meter);
    EXPECT_EQ(striptest::frameAt(shot, 91, 48), 130);
    EXPECT_EQ(striptest::frameAt(shot, 150, 10), 1);  // the LED, on
    // The LED's top rows lie above the meter and are cut off.
    EXPECT_EQ(striptest::frameAt(shot, 147, 0), 1);
    EXPECT_EQ(striptest::frameAt(shot, 146, 0), 130);

    // Falling from +3: 2.5, 2 (the face's last mark), 1.5, 1, 0.5, 0 (lit),
    // -0.5 (dark).
    const int wantFrames[] = { 130, 130, 122, 114, 107, 100, 95 };
    for (int tick = 1; tick <= 7; ++tick)
    {
        quietTick(*meter);
        EXPECT_EQ(meter->getFaceFrame(), wantFrames[tick - 1]) << "tick " << tick;
        EXPECT_EQ(meter->isLedOn(), tick < 7) << "tick " << tick;
    }
    EXPECT_EQ(striptest::frameAt(guitest::snapshot(*meter), 150, 10), 0);
}

TEST_F(MeterFixture, LevelsBetweenMarksAndTheLouderChannel)
{
    struct Case
    {
        const char* what;
        float leftDb, rightDb;  // below -200: silent
        float wantLevel;
        int wantFrame;
    };
    const Case cases[] = {
        { "-1.5 dB between the marks of -3 and -1", -1.5f, -1.5f, -1.5f, 86 },
        { "exactly -20 dB", -20.0f, -20.0f, -20.0f, 20 },
        { "exactly 0 dB", 0.0f, 0.0f, 0.0f, 100 },
        { "exactly +1 dB", 1.0f, 1.0f, 1.0f, 114 },
        { "left silent, right -10 dB", -300.0f, -10.0f, -10.0f, 44 },
        { "left -1.5 dB, right -20 dB", -1.5f, -20.0f, -1.5f, 86 },
        { "below the floor", -40.0f, -45.0f, -30.0f, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto meter = makeMeter();
        const auto amp = [](float db) { return db < -200.0f ? 0.0f : amplitudeFor(db); };
        burst(amp(c.leftDb), amp(c.rightDb));
        meter->timerCallback();
        EXPECT_NEAR(meter->getLevel(), c.wantLevel, 1e-5f);
        EXPECT_EQ(meter->getFaceFrame(), c.wantFrame);
        EXPECT_EQ(meter->isLedOn(), c.wantLevel >= 0.0f);
    }
}

TEST_F(MeterFixture, WithoutBlocksTheNeedleFallsAndTheTimerRunsAt50Ms)
{
    OrvImageMeter meter(*processor);
    EXPECT_TRUE(meter.isTimerRunning());
    EXPECT_EQ(meter.getTimerInterval(), 50);
    EXPECT_FALSE(meter.isOpaque());
    EXPECT_EQ(meter.getLevel(), -30.0f);
    meter.stopTimer();

    burst(1.0f, 1.0f);
    meter.timerCallback();
    EXPECT_EQ(meter.getLevel(), 0.0f);
    meter.timerCallback();  // no samples since: the level falls
    EXPECT_EQ(meter.getLevel(), -0.5f);
}

TEST(OrvImageMeter, WithoutEffectTheLevelFallsToTheFloor)
{
    auto processor = editortest::makeProcessor();
    OrvImageMeter meter(*processor);
    meter.stopTimer();
    editortest::process(*processor, 512, 1.0f, 1.0f);
    meter.timerCallback();
    ASSERT_GT(meter.getLevel(), -30.0f);
    const float peak = meter.getLevel();

    KafxC* kafx = processor->kafx;
    processor->kafx = nullptr;
    meter.timerCallback();
    EXPECT_EQ(meter.getLevel(), peak - 0.5f);
    processor->kafx = kafx;

    // And without strips nothing is drawn.
    meter.setBounds(0, 0, 182, 96);
    EXPECT_TRUE(striptest::isBlank(guitest::snapshot(meter)));
}

TEST(OrvImageMeter, ReadingWhileTheHostRecreatesTheEffectIsSafe)
{
    // The host may change the sample rate on its own thread while the
    // editor is open; the reading must never reach an effect being deleted.
    auto processor = editortest::makeProcessor();
    OrvImageMeter meter(*processor);
    meter.stopTimer();
    std::atomic<bool> done { false };
    std::thread host([&] {
        for (int i = 0; i < 60; ++i)
            processor->prepareToPlay(i % 2 == 0 ? 44100.0 : 48000.0, 512);
        done = true;
    });
    while (!done)
        meter.timerCallback();
    host.join();
    SUCCEED();
}
