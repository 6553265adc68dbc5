// The controls drawn from the generated artwork, compared with reference
// pictures in tests/data/snapshots, so that a change of the look cannot go
// unnoticed. The artwork is found as the plug-in finds it: through
// $XDG_DATA_HOME, pointed at a temporary folder holding a copy of the
// build's gui folder.
//
// When the artwork changes on purpose, tools/snapshots.sh writes new
// references (ORVESSA_UPDATE_SNAPSHOTS names the folder to write them to).

#include "editor/framework/KaBitmapFont.h"
#include "editor/framework/KaImageButton.h"
#include "editor/framework/KaImageKnob.h"
#include "editor/framework/KaImageMeter.h"
#include "editor/framework/KaImageStripBlendComponent.h"
#include "editor/framework/KaLookAndFeel.h"
#include "editor/framework/KaPresetMenuButton.h"
#include "editor/framework/KaStaticText.h"
#include "editor/product/OrvEditor.h"
#include "plugin/product/FileLocations.h"
#include "tests/editor/EditorFixture.h"
#include "tests/editor/StripImages.h"
#include "tests/support/GuiTest.h"
#include "tests/support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// Largest difference allowed in any channel of any (premultiplied) pixel:
// room for rounding in the PNG round trip and in JUCE's resampling, far
// below any change of the artwork a viewer would see.
constexpr int tolerance = 3;

/** A meter whose readings the test sets, with the product's floor, ceiling
    and fall. */
struct SetMeter : KaImageMeter
{
    explicit SetMeter(KaProcessor& p) : KaImageMeter(p, -30.0f, 3.0f, 0.5f) { stopTimer(); }
    void getMeterReading(MeterReading& r) override { r = next; }
    void showLevel(float db)
    {
        next = { db, db, 1 };
        timerCallback();
    }
    MeterReading next = { -144.0f, -144.0f, 0 };
};

struct ControlSnapshots : testing::Test
{
    ControlSnapshots() : processor(editortest::makeProcessor())
    {
        const juce::File gui(ORVESSA_GUI_DIR);
        gui.copyDirectoryTo(data.folder.getChildFile("Kavoro/Orvessa/gui"));
        env.set("XDG_DATA_HOME", data.folder.getFullPathName().toStdString());
        env.set("XDG_DATA_DIRS", data.folder.getChildFile("nothing").getFullPathName().toStdString());
    }

    KaImageStrip strip(const char* name, int frames)
    {
        const juce::File file = getGuiImageFile(name);
        EXPECT_TRUE(file.existsAsFile()) << file.getFullPathName();
        KaImageStrip s;
        s.load(file, frames);
        return s;
    }

    /** Compares the component's drawing with the reference of that name, or
        writes it as the new reference when asked to. */
    void check(juce::Component& c, const juce::String& name)
    {
        SCOPED_TRACE(name.toStdString());
        const juce::Image shot = guitest::snapshot(c);
        if (const char* update = std::getenv("ORVESSA_UPDATE_SNAPSHOTS"))
        {
            const juce::File file = juce::File(update).getChildFile(name + ".png");
            file.deleteFile();
            juce::FileOutputStream out(file);
            ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(shot, out)) << file.getFullPathName();
            return;
        }
        const juce::File file = juce::File(ORVESSA_SNAPSHOT_DIR).getChildFile(name + ".png");
        const juce::Image ref = juce::ImageFileFormat::loadFrom(file);
        ASSERT_TRUE(ref.isValid()) << "no reference " << file.getFullPathName() << ": tools/snapshots.sh writes it";
        ASSERT_EQ(shot.getWidth(), ref.getWidth());
        ASSERT_EQ(shot.getHeight(), ref.getHeight());
        const juce::Image a = shot.convertedToFormat(juce::Image::ARGB), b = ref.convertedToFormat(juce::Image::ARGB);
        const juce::Image::BitmapData da(a, juce::Image::BitmapData::readOnly),
            db(b, juce::Image::BitmapData::readOnly);
        int worst = 0, differing = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto* p = reinterpret_cast<const juce::PixelARGB*>(da.getPixelPointer(x, y));
                const auto* q = reinterpret_cast<const juce::PixelARGB*>(db.getPixelPointer(x, y));
                const int d = juce::jmax(std::abs(p->getAlpha() - q->getAlpha()), std::abs(p->getRed() - q->getRed()),
                                         std::abs(p->getGreen() - q->getGreen()),
                                         std::abs(p->getBlue() - q->getBlue()));
                worst = juce::jmax(worst, d);
                differing += d > tolerance ? 1 : 0;
            }
        EXPECT_LE(worst, tolerance) << differing << " of " << a.getWidth() * a.getHeight()
                                    << " pixels differ from " << file.getFullPathName();
    }

    striptest::TempFolder data;
    ScopedEnv env;
    std::unique_ptr<OrvProcessor> processor;
};
} // namespace

TEST_F(ControlSnapshots, Knob)
{
    KaImageStrip knobStrip = strip("KNOB65F.png", 64);
    KaLookAndFeel lookAndFeel;
    KaImageKnob knob("drive", *processor, 1);
    knob.setRange(0.0, 1.0, 0.001);
    knob.setStrip(&knobStrip);
    knob.setLookAndFeel(&lookAndFeel);
    knob.setBounds(0, 0, 64, 63);
    for (const auto& [value, name] : { std::pair<double, const char*>{ 0.0, "knob_0" }, { 0.5, "knob_50" },
                                       { 1.0, "knob_100" } })
    {
        knob.setValue(value, juce::dontSendNotification);
        check(knob, name);
    }
    knob.setLookAndFeel(nullptr);
}

TEST_F(ControlSnapshots, Switch)
{
    KaImageStrip switchStrip = strip("SWITCH_ON_OFF.png", 2);
    KaImageButton eqEnable("eqEnable");
    eqEnable.setStrip(&switchStrip, true);
    eqEnable.setBounds(0, 0, 42, 40);
    check(eqEnable, "switch_off");
    eqEnable.setToggleState(true, juce::dontSendNotification);
    check(eqEnable, "switch_on");
}

TEST_F(ControlSnapshots, Meter)
{
    KaImageStrip face = strip("VU131F.png", 131), led = strip("LED.png", 2);
    SetMeter meter(*processor);
    meter.setBounds(0, 0, 182, 96);
    meter.setStrip(&face);
    meter.setLedStrip(&led);
    check(meter, "meter_floor");
    meter.showLevel(-3.0f);
    check(meter, "meter_minus3");
    meter.showLevel(6.0f);  // held at +3 dB, the LED lit
    check(meter, "meter_peak");
}

TEST_F(ControlSnapshots, Tube)
{
    KaImageStrip tube = strip("TubeStrip.png", 2);
    KaImageStripBlendComponent glow;
    glow.setBounds(0, 0, 105, 113);
    glow.setStrip(&tube);
    for (const auto& [position, name] : { std::pair<float, const char*>{ 0.0f, "tube_0" }, { 0.5f, "tube_50" },
                                          { 1.0f, "tube_100" } })
    {
        glow.setPosition(position);
        check(glow, name);
    }
}

TEST_F(ControlSnapshots, MenuBarButtonsAndText)
{
    KaImageStrip bypass = strip("Kavoro_STANDARDS_TB_BYPASS.png", 4);
    KaImageStrip preset = strip("Kavoro_STANDARDS_TB_PRESET_2st.png", 4);
    KaImageButton bypassButton("bypass");
    bypassButton.setStrip(&bypass, false);
    bypassButton.setBounds(0, 0, bypass.getFrameWidth(), bypass.getFrameHeight());
    check(bypassButton, "bypass_off");
    bypassButton.setToggleState(true, juce::dontSendNotification);
    check(bypassButton, "bypass_on");

    KaPresetMenuButton presetButton("preset");
    presetButton.setStrip(&preset, false);
    presetButton.setBounds(0, 0, preset.getFrameWidth(), preset.getFrameHeight());
    check(presetButton, "preset_button");

    KaBitmapFont font(getGuiImageFile("Kavoro_STANDARDS_displayfont_blue.png"));
    ASSERT_GT(font.getHeight(), 0);
    KaStaticText name(&font);
    name.setBounds(0, 0, 174, 16);
    name.setText("Default");
    check(name, "preset_name");
}

TEST_F(ControlSnapshots, WindowAtDefaultSettings)
{
    OrvEditor editor(*processor);
    editor.meter.stopTimer();
    editor.menuBar.timerCallback();  // the preset name, as its first tick shows it
    check(editor, "window");
}
