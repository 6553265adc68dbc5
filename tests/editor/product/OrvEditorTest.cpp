// The product's window over the real processor: its construction and
// layout, the 100 ms poll into the controls and the preset manager, the knob
// gestures, the switches, the tube glow, the drag modes (circular dragging
// follows the knob strip's sweep) and the value bubbles' place, closing
// during a drag or with a value bubble shown, the interface scale, a missing
// background, and two windows at once.

#include "editor/product/OrvEditor.h"
#include "plugin/framework/KaParameter.h"
#include "plugin/product/FileLocations.h"
#include "tests/editor/EditorFixture.h"
#include "tests/editor/GuiData.h"
#include "tests/support/GuiTest.h"

#include <gtest/gtest.h>

using editortest::ParameterEar;

namespace
{
// The scale factor belongs to the one Desktop object of the process and would outlast the test.
// Restoring it in a destructor also covers a test that a failed ASSERT leaves early. Declared
// before the editor, the guard runs after the window is gone.
struct DesktopScaleGuard
{
    ~DesktopScaleGuard() { juce::Desktop::getInstance().setGlobalScaleFactor(1.0f); }
};

/** A mouse event on c at pos (c's coordinates). */
juce::MouseEvent mouseAt(juce::Component& c, juce::Point<float> pos, juce::Point<float> downPos, int clicks = 1,
                         bool dragged = false)
{
    // One time stamp serves as both the event time and the press time. With c as event and
    // original component, pos and downPos need no conversion, and a drag's distance is pos minus
    // downPos.
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), pos,
                            juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier),
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                            juce::MouseInputSource::defaultTiltY, &c, &c, now, downPos, now, clicks, dragged);
}

/** Presses the knob at its centre, drags it up by dy pixels in steps and
    lets go, as a vertical drag does. */
void dragUp(juce::Slider& knob, float dy)
{
    const juce::Point<float> centre = knob.getLocalBounds().getCentre().toFloat();
    knob.mouseDown(mouseAt(knob, centre, centre));
    // Screen y grows downwards, so up is negative. A dy of 40 gives ten drag events, at -4, -8 and
    // so on to -40. With a dy that is no multiple of 4 the last drag falls short of dy and just
    // the release is there; below 4 there is no drag event.
    for (float d = 4.0f; d <= dy; d += 4.0f)
        knob.mouseDrag(mouseAt(knob, centre.translated(0.0f, -d), centre, 1, true));
    knob.mouseUp(mouseAt(knob, centre.translated(0.0f, -dy), centre, 1, true));
}

// Members are built in order and destroyed in reverse, so gui is in place before the processor is
// made and outlasts it. The editors are locals of the test bodies and therefore go before the
// processor they refer to.
struct OrvEditorTest : testing::Test
{
    editortest::GuiData gui;
    std::unique_ptr<OrvProcessor> processor = editortest::makeProcessor();

    std::unique_ptr<OrvEditor> open()
    {
        auto editor = std::make_unique<OrvEditor>(*processor);
        // Gives the window a native peer with no style flags. The caller owns the result.
        editor->addToDesktop(0);
        editor->setVisible(true);
        return editor;
    }
    KaParameter* param(int i) { return processor->getParameterAt(i); }
    /** One poll of the editor, as its timer runs it. */
    static void tick(OrvEditor& e) { e.timerCallback(); }
};
} // namespace

TEST_F(OrvEditorTest, ConstructionGivesTheLayoutOverTheBackground)
{
    auto editor = open();
    EXPECT_EQ(editor->getWidth(), 728);
    EXPECT_EQ(editor->getHeight(), 300);
    EXPECT_EQ(editor->storedWidth, 728);
    EXPECT_EQ(editor->storedHeight, 300);
    struct Case
    {
        juce::Component* c;
        juce::Rectangle<int> bounds;
    };
    // Bounds are x, y, width and height within the editor. The menu bar spans the full width, and
    // the background has exactly the editor's 728 by 300.
    const Case layout[] = {
        { &editor->drive, { 330, 68, 64, 63 } },   { &editor->bass, { 81, 189, 64, 63 } },
        { &editor->mid, { 199, 189, 64, 63 } },    { &editor->treb, { 317, 189, 64, 63 } },
        { &editor->output, { 583, 189, 64, 63 } }, { &editor->eqEnable, { 423, 191, 42, 40 } },
        { &editor->fat, { 492, 191, 42, 40 } },    { &editor->meter, { 443, 75, 182, 96 } },
        { &editor->menuBar, { 0, 0, 728, 28 } },   { &editor->tubeGlow, { 131, 54, 105, 113 } },
        { &editor->background, { 0, 0, 728, 300 } },
    };
    for (const Case& c : layout)
    {
        EXPECT_EQ(c.c->getBounds(), c.bounds) << c.c->getName();
        EXPECT_TRUE(c.c->isVisible()) << c.c->getName();
    }
    // Background behind everything, the tube in front.
    EXPECT_EQ(editor->getIndexOfChildComponent(&editor->background), 0);
    // The highest child index is painted last, which puts the tube over all its siblings.
    EXPECT_EQ(editor->getIndexOfChildComponent(&editor->tubeGlow), editor->getNumChildComponents() - 1);
    const char* names[] = { "drive", "bass", "mid", "treb", "output" };
    juce::Slider* knobs[] = { &editor->drive, &editor->bass, &editor->mid, &editor->treb, &editor->output };
    for (int k = 0; k < 5; ++k)
    {
        EXPECT_EQ(knobs[k]->getName(), names[k]);
        // Compared by address: a knob without a look-and-feel of its own would get its parent's or
        // the default one, and this must be the editor's own member.
        EXPECT_EQ(&knobs[k]->getLookAndFeel(), &editor->lookAndFeel);
        EXPECT_EQ(knobs[k]->getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_EQ(knobs[k]->getInterval(), 0.001);
        EXPECT_EQ(knobs[k]->getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    }
    EXPECT_EQ(editor->menuBar.presetNameText.getHJustify(), 1);
    EXPECT_EQ(editor->menuBar.presetNameText.getVJustify(), 1);
    EXPECT_TRUE(editor->isTimerRunning());
    EXPECT_EQ(editor->getTimerInterval(), 100);
    // The first poll ran: the controls and bank A show the parameters.
    EXPECT_DOUBLE_EQ(editor->drive.getValue(), 0.5);
    EXPECT_TRUE(editor->eqEnable.getToggleState());
    EXPECT_FALSE(editor->fat.getToggleState());
    EXPECT_FLOAT_EQ(editor->tubeGlow.position, 0.5f);
    // The menu bar's own timer shows the name.
    EXPECT_TRUE(guitest::pumpUntil([&] { return editor->menuBar.presetNameText.getText() == "Default"; }, 500));
}

TEST_F(OrvEditorTest, TheHostsChangesReachTheControlsAtTheNextTickAndNothingGoesBack)
{
    auto editor = open();
    // The ears listen before the writes below. setValue does not notify a parameter's listeners,
    // so anything they record would be the window writing a polled value back to the host.
    ParameterEar bassEar(param(3)), enableEar(param(0)), eqEar(param(6));
    // As a host's automation writes them.
    param(3)->setValue(0.75f);
    param(0)->setValue(0.0f);
    param(6)->setValue(0.3f);
    param(1)->setValue(0.9f);
    EXPECT_DOUBLE_EQ(editor->bass.getValue(), 0.5);  // not before the tick
    // The timer fires from the message loop, which has not run since the window opened; pumping
    // lets it. 300 ms leaves room for three polls, and 0.75 is exact in binary, so == is sound.
    ASSERT_TRUE(guitest::pumpUntil([&] { return editor->bass.getValue() == 0.75; }, 300));
    EXPECT_TRUE(editor->menuBar.bypassButton.getToggleState());  // Enable 0 lights bypass
    EXPECT_TRUE(editor->eqEnable.getToggleState());              // 0.3 switches the EQ on
    EXPECT_FLOAT_EQ(editor->tubeGlow.position, 0.9f);
    // The position splits into a whole frame and a fraction towards the next: 0.9 is frame 0 plus
    // 0.9, and 1.0 further down is frame 1 plus 0.
    EXPECT_EQ(editor->tubeGlow.frame, 0);
    EXPECT_FLOAT_EQ(editor->tubeGlow.fraction, 0.9f);
    // The bank follows: plain value of Bass at 0.75 is +6 dB.
    EXPECT_FLOAT_EQ(editor->pluginPresetMgr.getActiveBank()->values[3], 6.0f);
    EXPECT_TRUE(bassEar.values.empty());
    EXPECT_TRUE(enableEar.values.empty());
    EXPECT_TRUE(eqEar.values.empty());

    // Both switches go back the other way, so the poll is shown to clear a state as well as set
    // it.
    param(0)->setValue(1.0f);
    param(6)->setValue(0.0f);
    tick(*editor);
    EXPECT_FALSE(editor->menuBar.bypassButton.getToggleState());
    EXPECT_FALSE(editor->eqEnable.getToggleState());
    // At the top the glowing frame is shown alone.
    param(1)->setValue(1.0f);
    tick(*editor);
    EXPECT_EQ(editor->tubeGlow.frame, 1);
    EXPECT_FLOAT_EQ(editor->tubeGlow.fraction, 0.0f);
}

TEST_F(OrvEditorTest, ADragIsOneGestureAndTheGlowFollowsAtTheNextTick)
{
    auto editor = open();
    ParameterEar ear(param(1));
    dragUp(editor->drive, 40.0f);
    // Ten drag events may send many values, but they must lie within one begin (true) and one end
    // (false).
    EXPECT_EQ(ear.gestures, (std::vector<bool>{ true, false }));
    ASSERT_FALSE(ear.values.empty());
    const float dragged = param(1)->getValue();
    // The distance per pixel is the slider's affair, so the test asks for a rise from the default
    // 0.5 and then compares host, parameter and knob with each other.
    EXPECT_GT(dragged, 0.5f);
    EXPECT_FLOAT_EQ(ear.values.back(), dragged);
    EXPECT_FLOAT_EQ((float) editor->drive.getValue(), dragged);
    // The glow is the poll's business, not the drag's.
    EXPECT_FLOAT_EQ(editor->tubeGlow.position, 0.5f);
    tick(*editor);
    EXPECT_FLOAT_EQ(editor->tubeGlow.position, dragged);
}

TEST_F(OrvEditorTest, ADoubleClickReturnsTheKnobToItsDefaultAndTellsTheHost)
{
    auto editor = open();
    param(2)->setValue(0.9f);
    // The knob must first show 0.9. Left at 0.5, it would already be at its default, and the
    // double click would change nothing and send nothing.
    tick(*editor);
    ParameterEar ear(param(2));
    const juce::Point<float> centre = editor->output.getLocalBounds().getCentre().toFloat();
    editor->output.mouseDoubleClick(mouseAt(editor->output, centre, centre, 2));
    EXPECT_FLOAT_EQ(param(2)->getValue(), 0.5f);
    ASSERT_FALSE(ear.values.empty());
    EXPECT_FLOAT_EQ(ear.values.back(), 0.5f);
}

TEST_F(OrvEditorTest, SwitchesWriteWithoutGestures)
{
    auto editor = open();
    ParameterEar ear(param(7));
    editor->fat.triggerClick();
    // triggerClick posts the click as a message, so nothing has happened when it returns and the
    // loop must be pumped.
    ASSERT_TRUE(guitest::pumpUntil([&] { return !ear.values.empty(); }, 1000));
    EXPECT_FLOAT_EQ(param(7)->getValue(), 1.0f);
    // The whole list is compared: one click writes one value, and a repeat would fail here.
    EXPECT_EQ(ear.values, (std::vector<float>{ 1.0f }));
    EXPECT_TRUE(ear.gestures.empty());
    editor->fat.triggerClick();
    ASSERT_TRUE(guitest::pumpUntil([&] { return ear.values.size() == 2; }, 1000));
    EXPECT_FLOAT_EQ(param(7)->getValue(), 0.0f);
}

TEST_F(OrvEditorTest, DragModesAndValuePopups)
{
    auto editor = open();
    const std::pair<int, juce::Slider::SliderStyle> modes[] = {
        { 0, juce::Slider::Rotary },
        { 1, juce::Slider::RotaryHorizontalDrag },
        { 2, juce::Slider::RotaryVerticalDrag },
        { 3, juce::Slider::RotaryHorizontalVerticalDrag },
        { 9, juce::Slider::RotaryVerticalDrag },
        { -1, juce::Slider::RotaryVerticalDrag },
    };
    // An unknown mode passed directly falls back to the vertical drag. Because 9 follows 3 in the
    // table, its vertical style must have been set and cannot be left over.
    for (const auto& [mode, style] : modes)
    {
        editor->setKnobDragMode(mode);
        for (juce::Slider* k : { &editor->drive, &editor->bass, &editor->mid, &editor->treb, &editor->output })
            EXPECT_EQ(k->getSliderStyle(), style) << mode;
    }
    editor.reset();

    // Stored preferences as the window reads them when it opens: 9 is
    // limited to 3 before it gets there; pop-ups off show no bubble.
    processor->prefs->setValue("KnobDragMode", 9);
    processor->prefs->setValue("ShowValuePopups", false);
    editor = open();
    EXPECT_EQ(editor->bass.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    const juce::Point<float> centre = editor->bass.getLocalBounds().getCentre().toFloat();
    // The bubble belongs to a drag in progress, so both checks for it stand between the press and
    // the release.
    editor->bass.mouseDown(mouseAt(editor->bass, centre, centre));
    editor->bass.mouseDrag(mouseAt(editor->bass, centre.translated(0, -10), centre, 1, true));
    EXPECT_EQ(editor->bass.getCurrentPopupDisplay(), nullptr);
    editor->bass.mouseUp(mouseAt(editor->bass, centre.translated(0, -10), centre, 1, true));

    // Applies to the open window; the stored preference is still false.
    editor->setShowValuePopups(true);
    editor->bass.mouseDown(mouseAt(editor->bass, centre, centre));
    editor->bass.mouseDrag(mouseAt(editor->bass, centre.translated(0, -10), centre, 1, true));
    ASSERT_NE(editor->bass.getCurrentPopupDisplay(), nullptr);
    EXPECT_EQ(editor->bass.getTextFromValue(editor->bass.getValue()),
              param(3)->getTextWithUnits((float) editor->bass.getValue()));
    editor->bass.mouseUp(mouseAt(editor->bass, centre.translated(0, -10), centre, 1, true));
}

TEST_F(OrvEditorTest, DraggedRoundTheKnobItShowsTheFrameThatPointsAtTheMouse)
{
    // Circular mode: pressed at the top (Drive's default, 0.5, points
    // straight up) and dragged round the knob to the angle a (degrees
    // clockwise from up). The knob strip's pointer sweeps -135 to +135
    // degrees over frames 0 to 63, so the value is the fraction of that
    // sweep, and the frame shown points within a frame's step of the mouse.
    auto editor = open();
    editor->setKnobDragMode(0);
    KaImageKnob& knob = editor->drive;
    const juce::Point<float> centre = knob.getLocalBounds().getCentre().toFloat();
    const auto at = [&](float degrees) {
        const float r = juce::degreesToRadians(degrees);
        return centre + juce::Point<float>(std::sin(r), -std::cos(r)) * 20.0f;
    };
    const float step = 270.0f / 63.0f;
    for (float a : { 90.0f, -90.0f, 45.0f, -45.0f, 130.0f, -130.0f })
    {
        SCOPED_TRACE(a);
        knob.setValue(0.5, juce::dontSendNotification);
        knob.mouseDown(guitest::mouseEvent(knob, at(0.0f), at(0.0f), false));
        const float dir = a > 0 ? 1.0f : -1.0f;
        for (float d = 5.0f; d < std::abs(a); d += 5.0f)
            knob.mouseDrag(guitest::mouseEvent(knob, at(dir * d), at(0.0f), true));
        knob.mouseDrag(guitest::mouseEvent(knob, at(a), at(0.0f), true));
        knob.mouseUp(guitest::mouseEvent(knob, at(a), at(0.0f), true, juce::ModifierKeys()));

        EXPECT_NEAR(knob.getValue(), (a + 135.0f) / 270.0f, 0.001);
        const int frame = juce::jmin(63, (int) (64.0 * knob.getValue()));
        EXPECT_LE(std::abs(-135.0f + step * (float) frame - a), step) << "frame " << frame;
        // The knob draws that frame of its strip.
        const juce::Image shot = guitest::snapshot(knob);
        const juce::Image& strip = editor->knobStrip.getImage();
        bool same = true;
        for (int y = 0; y < 63; ++y)
            for (int x = 0; x < 64; ++x)
                same = same && shot.getPixelAt(x, y) == strip.getPixelAt(x, frame * 63 + y);
        EXPECT_TRUE(same) << "frame " << frame;
    }
}

TEST_F(OrvEditorTest, EveryValueBubbleHangsInsideTheWindowOverNoOtherControl)
{
    // Each knob's bubble while it is dragged, at its lowest, middle and
    // highest value (the texts differ in width), at every interface scale
    // the preferences offer: inside the window, and meeting no other
    // control, the menu bar, the meter or the tube.
    DesktopScaleGuard guard;
    auto editor = open();
    for (int scale : { 100, 125, 150, 200 })
    {
        editor->setInterfaceScale(scale);
        for (KaImageKnob* knob : { &editor->drive, &editor->bass, &editor->mid, &editor->treb, &editor->output })
        {
            const juce::Point<float> centre = knob->getLocalBounds().getCentre().toFloat();
            knob->mouseDown(guitest::mouseEvent(*knob, centre, centre, false));
            for (double v : { 0.0, 0.5, 1.0 })
            {
                knob->setValue(v, juce::dontSendNotification);
                juce::Component* bubble = knob->getCurrentPopupDisplay();
                ASSERT_NE(bubble, nullptr) << knob->getName();
                const auto box = bubble->getBounds();
                SCOPED_TRACE(knob->getName() + " at " + juce::String(v) + ", " + juce::String(scale) + " %: "
                             + box.toString());
                EXPECT_EQ(bubble->getParentComponent(), editor.get());
                EXPECT_TRUE(editor->getLocalBounds().contains(box));
                for (juce::Component* other : editor->getChildren())
                    if (other != knob && other != bubble && other != &editor->background)
                        EXPECT_FALSE(box.intersects(other->getBounds())) << other->getName() << " "
                                                                         << other->getBounds().toString();
            }
            knob->mouseUp(guitest::mouseEvent(*knob, centre, centre, false, juce::ModifierKeys()));
        }
    }
}

TEST_F(OrvEditorTest, ClosingDuringADragOrWithAHoverBubbleTearsDownInOrder)
{
    // A parameter's gestures, each with the number of children the window
    // still had when it arrived.
    struct GestureWitness : juce::AudioProcessorParameter::Listener
    {
        GestureWitness(juce::AudioProcessorParameter* p, juce::Component& w) : param(p), window(w)
        {
            param->addListener(this);
        }
        ~GestureWitness() override { param->removeListener(this); }
        void parameterValueChanged(int, float) override {}
        void parameterGestureChanged(int, bool starting) override
        {
            gestures.push_back(starting);
            children.push_back(window.getNumChildComponents());
        }
        juce::AudioProcessorParameter* param;
        juce::Component& window;
        std::vector<bool> gestures;
        std::vector<int> children;
    };
    // Whether the look and feel a bubble draws with is still there when the
    // bubble goes (a component whose look and feel has gone falls back to
    // JUCE's default one).
    struct BubbleWitness : juce::ComponentListener
    {
        BubbleWitness(juce::Component& b, const juce::LookAndFeel& lf) : lookAndFeel(&lf)
        {
            b.addComponentListener(this);
        }
        void componentBeingDeleted(juce::Component& b) override
        {
            deleted = true;
            lookAndFeelAlive = &b.getLookAndFeel() == lookAndFeel;
        }
        const juce::LookAndFeel* lookAndFeel;  // compared, never used
        bool deleted = false, lookAndFeelAlive = false;
    };
    // The pointer goes back where it was: over a later test's window it would
    // show that window's bubbles.
    struct PointerGuard
    {
        juce::Point<float> before = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();
        ~PointerGuard() { juce::Desktop::getInstance().getMainMouseSource().setScreenPosition(before); }
    } pointer;
    for (bool dragging : { true, false })
    {
        SCOPED_TRACE(dragging ? "during a drag" : "with the bubble of a hover");
        auto editor = open();
        ASSERT_TRUE(guitest::pumpUntil([&] { return editor->isShowing() && editor->getPeer() != nullptr; }));
        juce::Slider& knob = editor->output;
        auto witness = std::make_unique<GestureWitness>(param(2), *editor);
        if (dragging)
        {
            const juce::Point<float> centre = knob.getLocalBounds().getCentre().toFloat();
            knob.mouseDown(mouseAt(knob, centre, centre));
            knob.mouseDrag(mouseAt(knob, centre.translated(0.0f, -10.0f), centre, 1, true));
        }
        else
        {
            // The pointer comes to the knob: moved there on the display, and
            // the move reported to the window as the window system reports
            // it (JUCE reads the X events of a move of its own only when
            // more traffic comes).
            const juce::Point<float> centre = editor->getLocalPoint(&knob, knob.getLocalBounds().getCentre()).toFloat();
            juce::Desktop::getInstance().getMainMouseSource().setScreenPosition(editor->localPointToGlobal(centre));
            editor->getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, centre,
                                                juce::ModifierKeys(), juce::MouseInputSource::defaultPressure,
                                                juce::MouseInputSource::defaultOrientation,
                                                juce::Time::currentTimeMillis());
            ASSERT_NE(knob.getCurrentPopupDisplay(), nullptr);
        }
        juce::Component* bubble = knob.getCurrentPopupDisplay();
        ASSERT_NE(bubble, nullptr);
        EXPECT_EQ(bubble->getParentComponent(), editor.get());
        BubbleWitness bubbleWitness(*bubble, editor->lookAndFeel);
        const int children = editor->getNumChildComponents();

        editor.reset();
        EXPECT_TRUE(bubbleWitness.deleted);
        EXPECT_TRUE(bubbleWitness.lookAndFeelAlive);
        // One gesture, begun and ended, the end while the window was whole.
        const std::vector<bool> gestures = dragging ? std::vector<bool>{ true, false } : std::vector<bool>();
        EXPECT_EQ(witness->gestures, gestures);
        if (dragging && witness->children.size() == 2)
            EXPECT_EQ(witness->children[1], children);
        witness.reset();
        guitest::pump(20);
    }
}

TEST_F(OrvEditorTest, InterfaceScaleFromThePreferences)
{
    DesktopScaleGuard guard;
    processor->prefs->setValue("InterfaceScale", 150);
    auto editor = open();
    EXPECT_FLOAT_EQ(juce::Desktop::getInstance().getGlobalScaleFactor(), 1.5f);
    EXPECT_EQ(editor->getWidth(), 728);  // logical pixels
    editor->setInterfaceScale(200);
    // The preference and the setter both take percent: 150 gives 1.5 and 200 gives 2.0.
    EXPECT_FLOAT_EQ(editor->getDesktopScaleFactor(), 2.0f);
    EXPECT_EQ(editor->getHeight(), 300);
}

TEST(OrvEditorWithoutArtwork, AMissingBackgroundGivesAnEmptyWindowWithEveryControl)
{
    DesktopScaleGuard guard;
    // The artwork is set up without the background picture, and the window then has no size to
    // take from it.
    editortest::GuiData gui({ "BG.png" });
    auto processor = editortest::makeProcessor();
    OrvEditor editor(*processor);
    EXPECT_EQ(editor.getWidth(), 0);
    EXPECT_EQ(editor.getHeight(), 0);
    // Scaling must not give the empty window a size.
    editor.setInterfaceScale(150);
    EXPECT_EQ(editor.getWidth(), 0);
    EXPECT_EQ(editor.getHeight(), 0);
    // The same eleven components as in the layout table above; the background component is a child
    // even without its picture.
    EXPECT_EQ(editor.getNumChildComponents(), 11);
    // The controls still work.
    processor->getParameterAt(4)->setValue(0.25f);
    editor.timerCallback();
    EXPECT_DOUBLE_EQ(editor.mid.getValue(), 0.25);
}

TEST(OrvEditorTwice, TwoWindowsKeepTheirOwnBanksAndShareTheUserPresets)
{
    editortest::GuiData gui;
    // A preset left by an earlier test would upset the counts of 1 below.
    getUserPresetsPath("Orvessa").deleteFile();
    auto first = editortest::makeProcessor();
    auto second = std::make_unique<OrvProcessor>();  // keeps the first's preferences file
    second->init();
    OrvEditor a(*first), b(*second);

    a.menuBar.bankBButton.triggerClick();
    ASSERT_TRUE(guitest::pumpUntil([&] { return a.pluginPresetMgr.getActiveBankIndex() == 1; }, 1000));
    EXPECT_EQ(b.pluginPresetMgr.getActiveBankIndex(), 0);

    // The change goes to the first processor alone. Drive's plain value is ten times its host
    // value, so 0.2 becomes 2.0 in a's bank, while b stays at the default 0.5, which is 5.0.
    first->getParameterAt(1)->setValue(0.2f);
    a.timerCallback();
    b.timerCallback();
    EXPECT_FLOAT_EQ(a.pluginPresetMgr.getActiveBank()->values[1], 2.0f);
    EXPECT_FLOAT_EQ(b.pluginPresetMgr.getActiveBank()->values[1], 5.0f);

    a.pluginPresetMgr.saveAsUserPreset("Shared");
    // Nothing is called on b: its list has to pick up the new preset by itself while the message
    // loop runs.
    ASSERT_TRUE(guitest::pumpUntil([&] { return b.presetList.getUserList().size() == 1; }, 2000));
    EXPECT_STREQ(b.presetList.getUserList()[0]->name, "Shared");
    // The saving window must not list its own preset a second time.
    EXPECT_EQ(a.presetList.getUserList().size(), 1);
}
