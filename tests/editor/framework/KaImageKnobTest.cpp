// Image knobs: the parameter binding of KaSlider, the frame a knob shows for
// its value, and that a disabled knob draws nothing.

#include "editor/framework/KaImageKnob.h"
#include "editor/framework/KaLookAndFeel.h"
#include "plugin/framework/KaParameter.h"
#include "tests/editor/EditorFixture.h"
#include "tests/editor/StripImages.h"
#include "tests/support/GuiTest.h"

#include <gtest/gtest.h>

namespace
{
/** A knob as the product sets one up: 64 x 63, range 0..1 in steps of
    0.001, drawn by the look and feel from a 64-frame strip. */
struct KnobFixture : testing::Test
{
    // The knob is bound to parameter 1, the same index that the tests read back as drive.
    KnobFixture() : processor(editortest::makeProcessor()), knob("drive", *processor, 1)
    {
        strip = temp.strip("KNOB65F.png", 64, 64, 63);
        knob.setRange(0.0, 1.0, 0.001);
        knob.setStrip(&strip);
        knob.setLookAndFeel(&lookAndFeel);
        knob.setBounds(0, 0, 64, 63);
    }
    // Lets go of the look and feel while it still exists; JUCE does not allow a LookAndFeel to be
    // destroyed while a component uses it.
    ~KnobFixture() override { knob.setLookAndFeel(nullptr); }

    int shownFrame() { return striptest::frameAt(guitest::snapshot(knob), 32, 31); }

    // Members are destroyed in reverse order, so the knob, declared last, goes before the
    // processor, look and feel and strip it was given. The same order has the processor ready when
    // the knob is constructed.
    striptest::TempFolder temp;
    KaImageStrip strip;
    KaLookAndFeel lookAndFeel;
    std::unique_ptr<OrvProcessor> processor;
    KaImageKnob knob;
};
} // namespace

TEST_F(KnobFixture, ShowsTheFrameOfItsValue)
{
    // The frames fit the value times 64, cut down and held at 63: 0.015 gives 0.96 and frame 0,
    // 0.016 gives 1.024 and frame 1, 0.984 gives 62.976 and frame 62. At 1.0 the product is 64,
    // one past the last frame, so 63 is shown.
    const std::pair<double, int> cases[] = {
        { 0.0, 0 }, { 0.5, 32 }, { 1.0, 63 }, { 0.015, 0 }, { 0.016, 1 }, { 0.984, 62 }, { 0.999, 63 },
    };
    for (const auto& [value, frame] : cases)
    {
        knob.setValue(value, juce::dontSendNotification);
        EXPECT_EQ(shownFrame(), frame) << "value " << value;
    }
}

TEST_F(KnobFixture, ADisabledKnobOrOneWithoutStripDrawsNothing)
{
    knob.setValue(0.5, juce::dontSendNotification);
    // Proves that the knob draws at all; without it the blank checks below could pass for another
    // reason.
    ASSERT_EQ(shownFrame(), 32);

    knob.setEnabled(false);
    EXPECT_TRUE(striptest::isBlank(guitest::snapshot(knob)));
    knob.setEnabled(true);

    juce::Component parent;
    parent.addAndMakeVisible(knob);
    parent.setEnabled(false);
    EXPECT_TRUE(striptest::isBlank(guitest::snapshot(knob)));
    parent.setEnabled(true);
    EXPECT_EQ(shownFrame(), 32);
    // The knob belongs to the fixture and outlives this local parent, so it is taken out before
    // going on.
    parent.removeChildComponent(&knob);

    knob.setStrip(nullptr);
    EXPECT_TRUE(striptest::isBlank(guitest::snapshot(knob)));
}

TEST_F(KnobFixture, TakesItsParametersValueAndDefaultAndShowsItsText)
{
    auto* drive = processor->getParameterAt(1);
    EXPECT_EQ(knob.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    EXPECT_EQ(knob.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_TRUE(knob.isDoubleClickReturnEnabled());
    EXPECT_DOUBLE_EQ(knob.getDoubleClickReturnValue(), drive->getDefaultValue());
    EXPECT_DOUBLE_EQ(knob.getValue(), drive->getValue());
    EXPECT_EQ(knob.getTextFromValue(0.25), drive->getTextWithUnits(0.25f));

    // Out Gain: a text with units; the knob rebinds and takes the new value.
    auto* gain = processor->getParameterAt(2);
    // Changes the parameter behind the knob's back; setParameterIndex has to read the value while
    // binding.
    gain->setValue(0.75f);
    knob.setParameterIndex(2);
    EXPECT_DOUBLE_EQ(knob.getValue(), 0.75);
    EXPECT_EQ(knob.getTextFromValue(0.75), gain->getTextWithUnits(0.75f));
    EXPECT_TRUE(knob.getTextFromValue(0.75).endsWith(" dB")) << knob.getTextFromValue(0.75);
    gain->setValue(0.5f);
    // The knob is already bound to this parameter, so the new value is fetched by an explicit
    // update and not by binding again.
    knob.updateFromParameter();
    EXPECT_DOUBLE_EQ(knob.getValue(), 0.5);
}

TEST(KaSlider, AnIndexWithoutParameterLeavesJucesDefaults)
{
    auto processor = editortest::makeProcessor();
    // One index below the range, the first one past the eight parameters and one far beyond.
    for (int index : { -1, 8, 100 })
    {
        KaSlider slider("unbound", *processor, index);
        EXPECT_FALSE(slider.isDoubleClickReturnEnabled()) << index;
        EXPECT_DOUBLE_EQ(slider.getValue(), 0.0) << index;
        // Without a parameter there is nobody to ask for a text, so the result is empty and not
        // the number.
        EXPECT_EQ(slider.getTextFromValue(0.5), "") << index;
    }
}
