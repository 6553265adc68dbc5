// The cross-fading strip view: the frames and the weight it shows for a
// position, and its drawing.

#include "editor/framework/KaImageStripBlendComponent.h"
#include "tests/editor/StripImages.h"
#include "tests/support/GuiTest.h"

#include <gtest/gtest.h>

TEST(KaImageStripBlendComponent, AQuarterLaysFrameOneOverFrameZeroAtAQuarter)
{
    striptest::TempFolder temp;
    KaImageStrip tube = temp.strip("TubeStrip.png", 2, 105, 113);
    KaImageStripBlendComponent glow;
    glow.setBounds(0, 0, 105, 113);
    glow.setStrip(&tube);

    // The position is spread over the steps between frames. Two frames make one step, so 0.25 lies
    // a quarter of the way from frame 0 to frame 1.
    glow.setPosition(0.25f);
    EXPECT_EQ(glow.frame, 0);
    EXPECT_FLOAT_EQ(glow.fraction, 0.25f);
    const juce::Colour c = guitest::snapshot(glow).getPixelAt(50, 50);
    const juce::Colour want = striptest::frameColour(0).interpolatedWith(striptest::frameColour(1), 0.25f);
    // Full alpha shows that frame 0 is drawn solid beneath frame 1; two half-transparent layers
    // would let the background through. The channels may differ by 1 for rounding.
    EXPECT_EQ(c.getAlpha(), 255);
    EXPECT_NEAR(c.getRed(), want.getRed(), 1);
    EXPECT_NEAR(c.getGreen(), want.getGreen(), 1);
    EXPECT_NEAR(c.getBlue(), want.getBlue(), 1);

    // The ends show one frame alone.
    glow.setPosition(0.0f);
    EXPECT_EQ(striptest::frameAt(guitest::snapshot(glow), 50, 50), 0);
    glow.setPosition(1.0f);
    // At the far end the frame is the last one, with no frame after it to blend in.
    EXPECT_EQ(glow.frame, 1);
    EXPECT_EQ(striptest::frameAt(guitest::snapshot(glow), 50, 50), 1);
}

TEST(KaImageStripBlendComponent, PositionsAreClampedAndSplitIntoFrameAndFraction)
{
    striptest::TempFolder temp;
    KaImageStrip five = temp.strip("five.png", 5, 8, 8);
    KaImageStripBlendComponent blend;
    blend.setStrip(&five);
    struct Case
    {
        float p, wantPosition;
        int wantFrame;
        float wantFraction;
    };
    // Five frames make four steps: 0.6 times 4 is 2.4, so frame 2 at 0.4, and 0.125 gives frame 0
    // at 0.5. Positions outside 0..1 are clamped first, and NaN counts as 0.
    const Case cases[] = {
        { 0.6f, 0.6f, 2, 0.4f }, { -0.5f, 0.0f, 0, 0.0f }, { 1.5f, 1.0f, 4, 0.0f },
        { 0.125f, 0.125f, 0, 0.5f }, { std::nanf(""), 0.0f, 0, 0.0f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.p);
        // Moves to frame 1 first (0.3 times 4 is 1.2), so the rows that want zeros show that the
        // position was really written and not just left at its start value.
        blend.setPosition(0.3f);
        blend.setPosition(c.p);
        EXPECT_FLOAT_EQ(blend.position, c.wantPosition);
        EXPECT_EQ(blend.frame, c.wantFrame);
        EXPECT_NEAR(blend.fraction, c.wantFraction, 1e-6f);
    }
}

TEST(KaImageStripBlendComponent, WithoutStripNothingChangesOrIsDrawn)
{
    KaImageStripBlendComponent blend;
    blend.setBounds(0, 0, 10, 10);
    blend.setPosition(0.5f);
    // Without a strip the new position is not even stored.
    EXPECT_EQ(blend.position, 0.0f);
    EXPECT_TRUE(striptest::isBlank(guitest::snapshot(blend)));
}
