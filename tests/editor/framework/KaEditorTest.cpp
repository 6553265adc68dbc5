// The editor base: setting parameters by plain value, the window
// preferences with their limits, the interface scale, the shared tooltip
// window and the keyboard focus.

#include "editor/framework/KaEditor.h"
#include "engine/base/KaLog.h"
#include "tests/editor/EditorFixture.h"
#include "tests/support/GuiTest.h"

#include <gtest/gtest.h>

#include <optional>

using editortest::ParameterEar;

namespace
{
/** An editor that records what the preference hooks are handed. */
struct RecordingEditor : KaEditor
{
    using KaEditor::KaEditor;
    // The hooks store what they are handed and do not call the base, so applyPrefs can run here
    // without rescaling the desktop.
    void setKnobDragMode(int32_t m) override { dragMode = m; }
    void setShowValuePopups(bool s) override { popups = s; }
    void setInterfaceScale(int32_t p) override { scale = p; }
    void setMeterUpdateMsec(int32_t m) override { meterMsec = m; }
    // Empty until the matching hook runs. An empty optional compares unequal to any plain value,
    // so a hook that applyPrefs failed to call fails the test instead of passing on a default.
    std::optional<int32_t> dragMode, scale, meterMsec;
    std::optional<bool> popups;
};

// The global scale factor belongs to the process-wide juce::Desktop, so a test that changes it
// would alter the ones after it. The destructor also runs when a fatal assertion leaves the test
// early.
struct DesktopScaleGuard
{
    ~DesktopScaleGuard() { juce::Desktop::getInstance().setGlobalScaleFactor(1.0f); }
};

std::vector<float> valuesOf(OrvProcessor& p)
{
    std::vector<float> v;
    for (auto* param : p.getParameters())
        v.push_back(param->getValue());
    return v;
}
} // namespace

TEST(KaEditor, SetParameterPlainValueNormalisesSetsAndTellsTheHost)
{
    auto processor = editortest::makeProcessor();
    KaEditor editor(*processor);
    auto* drive = processor->getParameters()[1];
    ParameterEar ear(drive);

    // Drive's plain range spans ten units here: 2.5 becomes 0.25 and 5.0 becomes 0.5. The ear
    // hears the normalised values, in the order they were set.
    editor.setParameterPlainValue(1, 2.5f);
    EXPECT_FLOAT_EQ(drive->getValue(), 0.25f);
    editor.setParameterPlainValue(1, 5.0f);
    EXPECT_FLOAT_EQ(drive->getValue(), 0.5f);
    EXPECT_EQ(ear.values, (std::vector<float>{ 0.25f, 0.5f }));

    // Indices the processor does not have change nothing and tell nobody.
    const auto before = valuesOf(*processor);
    // The processor has eight parameters, so 7 is the last index, 8 the first one past the end and
    // -1 the first one before the start.
    for (int index : { -1, 8, 1000 })
        editor.setParameterPlainValue(index, 3.0f);
    EXPECT_EQ(valuesOf(*processor), before);
    EXPECT_EQ(ear.values.size(), 2u);
    EXPECT_EQ(editor.getParameter(-1), nullptr);
    EXPECT_EQ(editor.getParameter(8), nullptr);
    EXPECT_EQ(editor.getParameter(7), processor->getParameters()[7]);
}

TEST(KaEditor, ApplyPrefsLimitsEveryValueBeforeHandingItOn)
{
    struct Case
    {
        // An empty optional means the key is left out of the preferences, which is how a row asks
        // for the default.
        std::optional<int> drag, scale, meter, log;
        std::optional<bool> popups;
        int wantDrag, wantScale, wantMeter, wantLog;
        bool wantPopups;
    };
    // Each row gives drag, scale, meter, log and popups as stored, then the five wanted values in
    // the same order. The rows hold drag to 0..3, meter to 20..500 and log to 0..5. Meter runs
    // against the row labels: 5 is raised to 20 in the second row, 1000 lowered to 500 in the
    // third.
    const Case cases[] = {
        { {}, {}, {}, {}, {}, 2, 100, 50, 0, true },             // nothing stored: the defaults
        { 7, 150, 5, 9, false, 3, 150, 20, 5, false },           // above the limits
        { -1, 0, 1000, -2, true, 0, 100, 500, 0, true },         // below them
        { 1, -5, 250, 3, {}, 1, 100, 250, 3, true },             // in range; a negative scale is 100
        { 3, 300, 20, 5, {}, 3, 300, 20, 5, true },              // no upper limit on the scale
    };
    // applyPrefs writes the log level to a global, so the old level is kept here and put back
    // after the loop.
    const int oldLevel = logLevel.load();
    auto processor = editortest::makeProcessor();
    for (const Case& c : cases)
    {
        juce::PropertiesFile& prefs = *processor->prefs;
        // The cases share one processor and its preferences. Without the clear, a value from the
        // row before would stand in for an empty optional.
        prefs.clear();
        if (c.drag) prefs.setValue("KnobDragMode", *c.drag);
        if (c.scale) prefs.setValue("InterfaceScale", *c.scale);
        if (c.meter) prefs.setValue("MeterUpdateMsec", *c.meter);
        if (c.log) prefs.setValue("LogLevel", *c.log);
        if (c.popups) prefs.setValue("ShowValuePopups", *c.popups);

        RecordingEditor editor(*processor);
        editor.applyPrefs();
        EXPECT_EQ(editor.dragMode, c.wantDrag);
        EXPECT_EQ(editor.scale, c.wantScale);
        EXPECT_EQ(editor.meterMsec, c.wantMeter);
        EXPECT_EQ(editor.popups, c.wantPopups);
        EXPECT_EQ(logLevel.load(), c.wantLog);
    }
    logLevel.store(oldLevel);
}

TEST(KaEditor, InterfaceScaleRescalesEveryOpenEditorAndKeepsTheStoredSize)
{
    // Declared first and so destroyed last: the factor goes back to 1 after both editors are gone.
    DesktopScaleGuard guard;
    auto processor = editortest::makeProcessor();
    auto second = editortest::makeProcessor();
    KaEditor a(*processor), b(*second);
    a.setSizeAndStore(300, 200);
    b.setSizeAndStore(120, 80);
    a.addToDesktop(0);
    b.addToDesktop(0);

    // Called on a alone. The factor lives in the desktop, so b, an editor on another processor,
    // has to report 1.5 as well.
    a.setInterfaceScale(150);
    EXPECT_FLOAT_EQ(juce::Desktop::getInstance().getGlobalScaleFactor(), 1.5f);
    for (KaEditor* e : { &a, &b })
        EXPECT_FLOAT_EQ(e->getDesktopScaleFactor(), 1.5f);
    // Logical sizes stay; the windows grow with the factor.
    EXPECT_EQ(a.getWidth(), 300);
    EXPECT_EQ(a.getHeight(), 200);

    // The same factor again still brings back the stored size.
    a.setSize(10, 10);
    // The plain setSize to 10 x 10 leaves the stored 300 x 200 alone, and setInterfaceScale
    // applies that size even though the factor is still 1.5.
    a.setInterfaceScale(150);
    EXPECT_EQ(a.getBounds().getWidth(), 300);
    EXPECT_EQ(a.getBounds().getHeight(), 200);
    a.setInterfaceScale(100);
    EXPECT_FLOAT_EQ(juce::Desktop::getInstance().getGlobalScaleFactor(), 1.0f);
}

TEST(KaEditor, AnEditorWithoutStoredSizeStaysEmpty)
{
    DesktopScaleGuard guard;
    auto processor = editortest::makeProcessor();
    KaEditor editor(*processor);
    // setSizeAndStore was not called, so there is no size to bring back and the editor stays 0 x
    // 0.
    editor.setInterfaceScale(200);
    EXPECT_EQ(editor.getWidth(), 0);
    EXPECT_EQ(editor.getHeight(), 0);
}

TEST(KaEditor, EditorsShareOneTooltipWindowThatGoesWithTheLast)
{
    auto processor = editortest::makeProcessor();
    auto first = std::make_unique<KaEditor>(*processor);
    auto second = std::make_unique<KaEditor>(*processor);
    // A SafePointer holds no reference to the shared object and turns null when the component is
    // deleted, so it can watch the window without keeping it alive.
    juce::Component::SafePointer<juce::TooltipWindow> shared;
    {
        juce::SharedResourcePointer<juce::TooltipWindow> probe;
        // Two editors and the probe itself make three. The probe has to leave its scope before the
        // editors are reset, or its own reference would keep the window alive past the second one.
        EXPECT_EQ(probe.getReferenceCount(), 3);
        EXPECT_EQ(probe->getParentComponent(), nullptr);
        shared = &probe.getObject();
    }
    first.reset();
    EXPECT_NE(shared.getComponent(), nullptr);
    second.reset();
    EXPECT_EQ(shared.getComponent(), nullptr);
}

TEST(KaEditor, OpeningGivesNoComponentTheKeyboardFocus)
{
    auto processor = editortest::makeProcessor();
    KaEditor editor(*processor);
    juce::TextEditor field;
    field.setWantsKeyboardFocus(true);
    editor.addAndMakeVisible(field);
    auto traverser = editor.createKeyboardFocusTraverser();
    ASSERT_NE(traverser, nullptr);
    // No default component means that opening the editor hands the focus to nobody, although the
    // field wants it and is visible.
    EXPECT_EQ(traverser->getDefaultComponent(&editor), nullptr);
    // Tab still moves between fields.
    EXPECT_EQ(traverser->getAllComponents(&editor).size(), 1u);
}
