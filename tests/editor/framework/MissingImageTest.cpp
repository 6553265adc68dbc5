// An editor image that is not installed: the log (opened at level 1 in the
// test's home) names the missing file with its full path once per load, and
// the control drawn from it is invisible but present and still works.

#include "editor/framework/KaImageButton.h"
#include "editor/framework/KaImageKnob.h"
#include "editor/framework/KaLookAndFeel.h"
#include "engine/base/KaLog.h"
#include "plugin/framework/KaParameter.h"
#include "plugin/product/FileLocations.h"
#include "tests/editor/EditorFixture.h"
#include "tests/editor/StripImages.h"
#include "tests/support/GuiTest.h"
#include "tests/support/ScopedEnv.h"

#include <gtest/gtest.h>

namespace
{
// Restarts the search one character past each hit, so overlapping matches count too: "aa" in "aaa"
// gives 2. The loop ends when indexOf returns -1.
int countOf(const juce::String& text, const juce::String& part)
{
    int n = 0;
    for (int at = text.indexOf(part); at >= 0; at = text.indexOf(at + 1, part))
        ++n;
    return n;
}
} // namespace

TEST(MissingImage, IsLoggedOncePerLoadWithItsFullPathAndTheControlStillWorks)
{
    // The product's data folder exists, its images do not.
    striptest::TempFolder data;
    ScopedEnv env;
    // Both variables are redirected: the data home to the temporary folder, the system-wide search
    // path to a folder that is never created, so images installed on the machine cannot be found
    // instead.
    env.set("XDG_DATA_HOME", data.folder.getFullPathName().toStdString());
    env.set("XDG_DATA_DIRS", data.folder.getChildFile("nothing").getFullPathName().toStdString());
    ASSERT_TRUE(data.folder.getChildFile("Kavoro/Orvessa").createDirectory());

    const juce::File log = editortest::prefsFile().getSiblingFile("Orvessa log.txt");
    // Lines left by an earlier run would add to the counts below.
    log.deleteFile();
    // The level is process-wide and the processor sets it from the preferences, so it is put back
    // after the block.
    const int oldLevel = logLevel.load();
    {
        juce::XmlElement prefs("PROPERTIES");
        auto* e = prefs.createNewChildElement("VALUE");
        e->setAttribute("name", "LogLevel");
        e->setAttribute("val", 1);
        // create() also makes missing parent folders. The file has to be written before the
        // processor is initialised, or level 1 would not apply.
        editortest::prefsFile().create();
        ASSERT_TRUE(prefs.writeTo(editortest::prefsFile()));
        OrvProcessor processor;
        processor.init();

        // Declared before the controls, which are given pointers to the strips, so the strips are
        // destroyed after them.
        KaImageStrip knobStrip, switchStrip, ledStrip, meterLedStrip;
        knobStrip.load(getGuiImageFile("KNOB65F.png"), 64);
        switchStrip.load(getGuiImageFile("SWITCH_ON_OFF.png"), 2);
        ledStrip.load(getGuiImageFile("LED.png"), 2);
        // A second load of the same file through another strip: it must log its own line, hence
        // the count of 2 for LED.png.
        meterLedStrip.load(getGuiImageFile("LED.png"), 2);

        KaLookAndFeel lookAndFeel;
        juce::Component window;
        window.setBounds(0, 0, 200, 100);
        window.setVisible(true);
        KaImageKnob knob("drive", processor, 1);
        knob.setRange(0.0, 1.0, 0.001);
        knob.setStrip(&knobStrip);
        knob.setLookAndFeel(&lookAndFeel);
        knob.setBounds(10, 10, 64, 63);
        window.addAndMakeVisible(knob);
        KaImageButton eqEnable("eqEnable");
        eqEnable.setStrip(&switchStrip, true);
        eqEnable.setClickingTogglesState(true);
        eqEnable.setBounds(100, 10, 42, 40);
        window.addAndMakeVisible(eqEnable);

        // Nothing is drawn, but the controls are where the mouse finds them
        // and follow it.
        EXPECT_TRUE(striptest::isBlank(guitest::snapshot(window)));
        // Window coordinates: the knob covers x 10 to 73 and y 10 to 72, the button x 100 to 141
        // and y 10 to 49.
        EXPECT_EQ(window.getComponentAt(40, 40), &knob);
        EXPECT_EQ(window.getComponentAt(120, 30), &eqEnable);
        knob.setValue(0.5, juce::dontSendNotification);
        // Upward by 25 pixels, in the knob's own coordinates; starting from 0.5 leaves room to
        // rise.
        guitest::drag(knob, { 32.0f, 40.0f }, { 32.0f, 15.0f });
        EXPECT_GT(knob.getValue(), 0.5);
        guitest::click(eqEnable, { 20.0f, 20.0f });
        EXPECT_TRUE(eqEnable.getToggleState());
        knob.setLookAndFeel(nullptr);
    }
    logLevel.store(oldLevel);

    const juce::String text = log.loadFileAsString();
    const juce::File gui = data.folder.getChildFile("Kavoro/Orvessa/gui");
    // The line feed ends the match right after the path.
    EXPECT_EQ(countOf(text, "image load failed: " + gui.getChildFile("KNOB65F.png").getFullPathName() + "\n"), 1)
        << text;
    EXPECT_EQ(countOf(text, "image load failed: " + gui.getChildFile("SWITCH_ON_OFF.png").getFullPathName() + "\n"), 1);
    EXPECT_EQ(countOf(text, "image load failed: " + gui.getChildFile("LED.png").getFullPathName() + "\n"), 2);
    // 1 + 1 + 2: no other image failed, and drawing or using the controls logged nothing more.
    EXPECT_EQ(countOf(text, "image load failed: "), 4);
}
