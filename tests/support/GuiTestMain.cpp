// The main of the test programs that open windows. It runs as a JUCE
// application would: JUCE then installs its tolerant X error handlers (on a
// bare X server without a window manager, Xlib would otherwise end the
// process over JUCE's harmless requests). The tests run on the main thread,
// which is JUCE's message thread; a test that waits for timers, asynchronous
// messages or modal windows pumps the message loop itself (tests/support/
// GuiTest.h). The whole run gets its own temporary home folder.

#include "tests/support/TestHome.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <cstring>

namespace
{
// Never run: its existence tells JUCE that this process is an application.
juce::JUCEApplicationBase* NoApplication()
{
    return nullptr;
}
} // namespace

int main(int argc, char** argv)
{
    TestHome home;
    testing::InitGoogleTest(&argc, argv);
    if (testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
    {
        std::fprintf(stderr, "these tests open windows: run them with a display (DISPLAY is not set; "
                             "tools/test.sh starts a virtual one)\n");
        return 1;
    }
    juce::JUCEApplicationBase::createInstance = &NoApplication;
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
        // Windows and components the tests closed are gone once the loop has
        // delivered what they left behind.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    }
    return result;
}
