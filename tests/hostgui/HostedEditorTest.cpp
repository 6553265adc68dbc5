// The editor of the built plug-ins, opened through JUCE's hosting the way a
// host opens it, on the virtual display: it shows the window as it is drawn
// in-process (read back from the X server, the plug-in's own child windows
// included), it opens and closes over and over while another thread
// processes audio, two instances show theirs at once, and closing it while
// one of its menus or windows is open leaves nothing behind.

#include "tests/editor/GuiData.h"
#include "tests/support/GuiTest.h"
#include "tools/host/EditorWindow.h"
#include "tools/host/PluginHost.h"
#include "tools/host/X11Screen.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
enum class Format { vst3, vst2 };

juce::String pathOf(Format f)
{
    return f == Format::vst3 ? juce::File(ORVESSA_VST3_MODULE).getParentDirectory().getParentDirectory()
                                   .getParentDirectory().getFullPathName()
                             : juce::String(ORVESSA_VST2_LIBRARY);
}

const juce::Rectangle<int> windowArea(0, 0, 728, 300);

/** The largest channel difference between the screen's pixels in area and
    ref, the in-process drawing of the window at default settings. */
int differenceFromTheReference(const juce::Image& ref, juce::Rectangle<int> area)
{
    const juce::Image shot = X11Screen::capture(area);
    if (!ref.isValid() || !shot.isValid() || ref.getWidth() != shot.getWidth() || ref.getHeight() != shot.getHeight())
        return 256;
    int worst = 0;
    for (int y = 0; y < ref.getHeight(); ++y)
        for (int x = 0; x < ref.getWidth(); ++x)
        {
            const juce::Colour a = ref.getPixelAt(x, y), b = shot.getPixelAt(x, y);
            worst = juce::jmax(worst, std::abs(a.getRed() - b.getRed()), std::abs(a.getGreen() - b.getGreen()),
                               std::abs(a.getBlue() - b.getBlue()));
        }
    return worst;
}

/** Runs xdotool with the arguments while the message loop goes on; true
    when it succeeded. */
bool xdotool(const juce::StringArray& args)
{
    juce::ChildProcess p;
    juce::StringArray command("xdotool");
    command.addArray(args);
    if (!p.start(command))
        return false;
    guitest::pumpUntil([&] { return !p.isRunning(); }, 5000);
    return !p.isRunning() && p.getExitCode() == 0;
}

/** A click at a point of the screen. */
bool clickAt(juce::Point<int> p)
{
    return xdotool({ "mousemove", juce::String(p.x), juce::String(p.y), "click", "1" });
}

/** Waits for done after a click or keys sent to the plug-in, with the pointer
    alive as a user's is. JUCE's Linux event loop reads a window's X events
    only when poll finds the connection readable: events that Xlib took in
    during another request's round trip wait in its queue for the next X
    traffic, which a user's hand gives at once. On the virtual display nothing
    comes (measured under ASan: a click's menu had not opened after 10 s and
    opened at a move of one pixel). So the pointer moves one pixel to and
    fro every 250 ms while waiting; nothing is clicked or typed twice. */
bool pumpUntilDispatched(const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    int step = 1;
    while (!guitest::pumpUntil(done, 250))
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;
        if (!xdotool({ "mousemove_relative", "--", juce::String(step), "0" }))
            return done();
        step = -step;
    }
    return true;
}

bool windowNamed(const juce::String& name)
{
    for (const auto& w : X11Screen::mappedTopLevelWindows())
        if (w.name == name)
            return true;
    return false;
}

struct HostedEditor : testing::TestWithParam<Format>
{
    editortest::GuiData gui;

    std::unique_ptr<juce::AudioPluginInstance> load()
    {
        juce::String error;
        auto instance = PluginHost::load(pathOf(GetParam()), 48000.0, 512, error, 2);
        EXPECT_NE(instance, nullptr) << error;
        return instance;
    }

    /** The editor's window at topLeft, once it has the window's size. */
    std::unique_ptr<EditorWindow> open(juce::AudioPluginInstance& instance, juce::Point<int> topLeft = {})
    {
        auto window = std::make_unique<EditorWindow>(instance, topLeft);
        EXPECT_NE(window->getEditor(), nullptr);
        EXPECT_TRUE(guitest::pumpUntil(
            [&] { return window->getWidth() == windowArea.getWidth() && window->getHeight() == windowArea.getHeight(); },
            5000))
            << window->getWidth() << " x " << window->getHeight();
        return window;
    }

    /** Whether the screen shows the window at its place within a few levels,
        waiting for it to finish drawing and for the meter's needle to come
        to rest. After audio has run, the needle falls from the audio's level
        by one step per tick of the meter's 50 ms timer: about 50 ticks. The
        screen is compared only every 100 ms, so that the comparing (slow in
        a Debug build) leaves the message thread free for those ticks. */
    static bool showsTheWindow(juce::Point<int> topLeft = {})
    {
        const juce::Image ref =
            juce::ImageFileFormat::loadFrom(juce::File(ORVESSA_SNAPSHOT_DIR).getChildFile("window.png"));
        const auto end = juce::Time::getMillisecondCounter() + 15000;
        int worst = differenceFromTheReference(ref, windowArea + topLeft);
        while (worst > 3 && juce::Time::getMillisecondCounter() < end)
        {
            guitest::pump(100);
            worst = differenceFromTheReference(ref, windowArea + topLeft);
        }
        return worst <= 3;
    }
};
} // namespace

TEST_P(HostedEditor, ShowsTheWindowAsItIsDrawnInProcess)
{
    auto instance = load();
    ASSERT_NE(instance, nullptr);
    EXPECT_TRUE(instance->hasEditor());
    auto window = open(*instance);
    EXPECT_TRUE(showsTheWindow());
}

TEST_P(HostedEditor, OpensAndClosesTwentyTimesWhileAudioRuns)
{
    auto instance = load();
    ASSERT_NE(instance, nullptr);
    std::atomic<bool> stop{ false }, allFinite{ true };
    std::atomic<int> blocks{ 0 };
    std::thread audio([&] {
        juce::AudioBuffer<float> buffer(2, 512);
        juce::MidiBuffer midi;
        int n = 0;
        while (!stop.load())
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i, ++n)
                    buffer.setSample(c, i, 0.25f * std::sin(0.05f * (float) (n % 12566)));
            instance->processBlock(buffer, midi);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    if (!std::isfinite(buffer.getSample(c, i)))
                        allFinite = false;
            ++blocks;
        }
    });
    for (int round = 0; round < 20; ++round)
    {
        auto window = open(*instance);
        guitest::pump(30);
    }
    stop = true;
    audio.join();
    EXPECT_GT(blocks.load(), 20);
    EXPECT_TRUE(allFinite.load());
    // And still opens as it should.
    auto window = open(*instance);
    EXPECT_TRUE(showsTheWindow());
}

TEST_P(HostedEditor, TwoInstancesShowTheirWindowsAtOnce)
{
    auto first = load(), second = load();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    auto a = open(*first, { 0, 0 });
    auto b = open(*second, { 0, 320 });
    EXPECT_TRUE(showsTheWindow({ 0, 0 }));
    EXPECT_TRUE(showsTheWindow({ 0, 320 }));
    a.reset();
    EXPECT_TRUE(showsTheWindow({ 0, 320 }));
}

TEST_P(HostedEditor, ClosingWhileAMenuOrWindowIsOpenLeavesNothingBehind)
{
    // The menu bar's buttons on the screen, the window being at (0, 0).
    const juce::Point<int> presetButton(436, 17), toolsButton(486, 17);
    struct Case
    {
        const char* what;
        juce::Point<int> button;
        juce::StringArray keys;   // then pressed in the menu
        const char* windowName;   // the window that must have opened, or null for the menu alone
    };
    const Case cases[] = {
        { "tools menu", toolsButton, {}, nullptr },
        { "preset menu", presetButton, {}, nullptr },
        { "About", toolsButton, { "Down", "Return" }, "About" },
        { "Preferences", toolsButton, { "Down", "Down", "Down", "Return" }, "Preferences" },
        // "User" is empty and "Save" disabled: the keys skip them.
        { "Save As", presetButton, { "Down", "Down", "Return" }, "Save As" },
    };
    auto instance = load();
    ASSERT_NE(instance, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto window = open(*instance);
        ASSERT_TRUE(showsTheWindow());
        const size_t before = X11Screen::mappedTopLevelWindows().size();
        ASSERT_TRUE(clickAt(c.button));
        ASSERT_TRUE(pumpUntilDispatched([&] { return X11Screen::mappedTopLevelWindows().size() > before; }, 3000));
        if (!c.keys.isEmpty())
        {
            guitest::pump(200);
            juce::StringArray args("key", "--delay", "80");
            args.addArray(c.keys);
            ASSERT_TRUE(xdotool(args));
            ASSERT_TRUE(pumpUntilDispatched([&] { return windowNamed(c.windowName); }, 3000));
        }
        window.reset();
        // A menu goes with the editor, in both formats; so does a window in
        // the VST3.
        if (c.windowName != nullptr)
        {
            if (GetParam() == Format::vst2)
            {
                // JUCE's VST2 wrapper ends the window's modal state when the
                // host closes the editor, but on Linux the plug-in's messages
                // then wait for the host to idle an editor again: the window
                // closes (and the editor, which the wrapper kept, is deleted)
                // when the editor is opened again or the plug-in goes.
                auto again = open(*instance);
                EXPECT_TRUE(guitest::pumpUntil([&] { return !windowNamed(c.windowName); }, 3000));
                EXPECT_TRUE(showsTheWindow());
            }
            else
            {
                EXPECT_TRUE(guitest::pumpUntil([&] { return !windowNamed(c.windowName); }, 3000));
            }
        }
        EXPECT_TRUE(guitest::pumpUntil([&] { return X11Screen::mappedTopLevelWindows().empty(); }, 3000))
            << X11Screen::mappedTopLevelWindows().size() << " windows left";
    }
    // The plug-in still works.
    juce::AudioBuffer<float> buffer(2, 512);
    buffer.clear();
    juce::MidiBuffer midi;
    instance->processBlock(buffer, midi);
    auto window = open(*instance);
    EXPECT_TRUE(showsTheWindow());
}

INSTANTIATE_TEST_SUITE_P(Formats, HostedEditor, testing::Values(Format::vst3, Format::vst2),
                         [](const testing::TestParamInfo<Format>& info) {
                             return info.param == Format::vst3 ? "VST3" : "VST2";
                         });
