// Image buttons: the frame maps for each strip size, reversed or not, and
// the frame each button state shows.

#include "editor/framework/KaImageButton.h"
#include "tests/editor/StripImages.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
using Map = std::array<int, 8>;

// Reads the frame for all eight states, so a whole map can be compared at once.
Map mapOf(const KaImageButton& b)
{
    Map m;
    for (int s = 0; s < 8; ++s)
        m[s] = b.getFrameForState(s);
    return m;
}

/** The frame paintButton draws for the flags, read from the drawing. */
int paintedFrame(KaImageButton& b, bool highlighted, bool down)
{
    juce::Image canvas(juce::Image::ARGB, b.getWidth(), b.getHeight(), true);
    juce::Graphics g(canvas);
    b.paintButton(g, highlighted, down);
    // The drawing is judged by the pixel at the button's centre, which is matched to the frame it
    // came from.
    return striptest::frameAt(canvas, b.getWidth() / 2, b.getHeight() / 2);
}
} // namespace

TEST(KaImageButton, FrameMapFollowsTheStripsFrameCount)
{
    struct Case
    {
        int frames;
        bool reversed;
        Map want;
    };
    // Reversing turns frame f into frames - 1 - f: with 4 frames the map 0, 0, 1, 0, 2, 2, 3, 2
    // becomes 3, 3, 2, 3, 1, 1, 0, 1. With 3 frames and an all-zero map every state becomes 2, and
    // with a single frame it stays 0.
    const Case cases[] = {
        { 2, false, { 0, 0, 1, 0, 1, 1, 1, 1 } },
        { 2, true, { 1, 1, 0, 1, 0, 0, 0, 0 } },
        { 4, false, { 0, 0, 1, 0, 2, 2, 3, 2 } },
        { 4, true, { 3, 3, 2, 3, 1, 1, 0, 1 } },
        { 8, false, { 0, 1, 2, 3, 4, 5, 6, 7 } },
        { 8, true, { 7, 6, 5, 4, 3, 2, 1, 0 } },
        // Other counts keep the map a new button has (all 0); reversing
        // still mirrors it in the strip.
        { 3, false, { 0, 0, 0, 0, 0, 0, 0, 0 } },
        { 5, false, { 0, 0, 0, 0, 0, 0, 0, 0 } },
        { 7, false, { 0, 0, 0, 0, 0, 0, 0, 0 } },
        { 3, true, { 2, 2, 2, 2, 2, 2, 2, 2 } },
        { 1, true, { 0, 0, 0, 0, 0, 0, 0, 0 } },
    };
    striptest::TempFolder temp;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.frames << " frames, reversed " << c.reversed);
        KaImageStrip strip = temp.strip("s.png", c.frames, 4, 4);
        // A new button for each case, because a strip with an unsupported count leaves the map as
        // it was and would show the one from the case before.
        KaImageButton b("b");
        b.setStrip(&strip, c.reversed);
        EXPECT_EQ(mapOf(b), c.want);
    }
}

TEST(KaImageButton, AnOtherCountKeepsTheMapBefore)
{
    striptest::TempFolder temp;
    KaImageStrip four = temp.strip("four.png", 4, 4, 4);
    KaImageStrip five = temp.strip("five.png", 5, 4, 4);
    KaImageButton b("b");
    b.setStrip(&four, false);
    // The strip pointer changes although the map does not: five frames have no map of their own,
    // so the one for four stays in use.
    b.setStrip(&five, false);
    EXPECT_EQ(mapOf(b), (Map{ 0, 0, 1, 0, 2, 2, 3, 2 }));
    EXPECT_EQ(b.getStrip(), &five);

    // Mirrors the current map within the count given, not the strip's five frames: 0 becomes 3, 1
    // becomes 2, 2 becomes 1 and 3 becomes 0.
    b.reverseFrameMap(4);
    EXPECT_EQ(mapOf(b), (Map{ 3, 3, 2, 3, 1, 1, 0, 1 }));
    // Sets states 4 to 7, the toggled-on half, to one frame and leaves states 0 to 3 as they were.
    b.setOnFrames(2);
    EXPECT_EQ(mapOf(b), (Map{ 3, 3, 2, 3, 2, 2, 2, 2 }));
    b.clearFrameMap();
    EXPECT_EQ(mapOf(b), (Map{ 0, 0, 0, 0, 0, 0, 0, 0 }));
}

TEST(KaImageButton, EachStateShowsItsFrame)
{
    striptest::TempFolder temp;
    KaImageStrip two = temp.strip("switch.png", 2, 42, 40);
    KaImageStrip four = temp.strip("button.png", 4, 42, 28);
    struct Case
    {
        const char* what;
        KaImageStrip* strip;
        bool reversed, enabled, parentEnabled, on, highlighted, down;
        int wantFrame;
    };
    // In the four-frame map only state 2 gives frame 1 and only state 6 gives frame 3, so the two
    // rows with a pressed, enabled menu button pin those states. The disabled rows pass down as
    // true and still want 0 or 2: a disabled button ignores the press but keeps showing whether it
    // is on.
    const Case cases[] = {
        { "reversed switch off", &two, true, true, true, false, false, false, 1 },
        { "reversed switch on", &two, true, true, true, true, false, false, 0 },
        { "reversed switch pressed while off", &two, true, true, true, false, true, true, 0 },
        { "reversed switch hovered while off", &two, true, true, true, false, true, false, 1 },
        { "menu button normal", &four, false, true, true, false, false, false, 0 },
        { "menu button down", &four, false, true, true, false, true, true, 1 },
        { "menu button on", &four, false, true, true, true, false, false, 2 },
        { "menu button on and down", &four, false, true, true, true, true, true, 3 },
        { "menu button disabled", &four, false, false, true, false, false, true, 0 },
        { "menu button disabled and on", &four, false, false, true, true, true, true, 2 },
        { "menu button in a disabled parent, on", &four, false, true, false, true, false, true, 2 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        juce::Component parent;
        KaImageButton b("b");
        parent.addAndMakeVisible(b);
        // The button is exactly one frame in size, so the pixel at its centre falls inside the
        // frame drawn.
        b.setBounds(0, 0, c.strip->getFrameWidth(), c.strip->getFrameHeight());
        b.setStrip(c.strip, c.reversed);
        b.setEnabled(c.enabled);
        // In JUCE a component inside a disabled parent counts as disabled too, even when its own
        // flag is set. The last row depends on this.
        parent.setEnabled(c.parentEnabled);
        b.setToggleState(c.on, juce::dontSendNotification);
        EXPECT_EQ(paintedFrame(b, c.highlighted, c.down), c.wantFrame);
    }
}

TEST(KaImageButton, WithoutStripNothingIsDrawn)
{
    KaImageButton b("b");
    b.setBounds(0, 0, 10, 10);
    juce::Image canvas(juce::Image::ARGB, 10, 10, true);
    juce::Graphics g(canvas);
    // Highlighted and down are both set, so not even a pressed button draws anything without a
    // strip.
    b.paintButton(g, true, true);
    EXPECT_TRUE(striptest::isBlank(canvas));
}
