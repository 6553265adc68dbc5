// The main of the test programs that open windows. It runs as a JUCE
// application would: JUCE then installs its tolerant X error handlers (on a
// bare X server without a window manager, Xlib would otherwise end the
// process over JUCE's harmless requests). The tests run on the main thread,
// which is JUCE's message thread; a test that waits for timers, asynchronous
// messages or modal windows pumps the message loop itself (tests/support/
// GuiTest.h). The whole run gets its own temporary home folder, and a JUCE
// assertion fails the test that hit it (tests/support/JuceAssertions.h).

#include "tests/support/JuceAssertions.h"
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

/** With no DISPLAY, the display that CTest's fixture started
    (tests/support/test-display.sh): the file ORVESSA_TEST_DISPLAY_FILE names
    holds its number. Whether a display is set now. */
bool haveDisplay()
{
    const char* display = std::getenv("DISPLAY");
    if (display != nullptr && *display != '\0')
        return true;
    const char* file = std::getenv("ORVESSA_TEST_DISPLAY_FILE");
    if (file == nullptr || *file == '\0')
        return false;
    const juce::String number = juce::File(file).loadFileAsString().upToFirstOccurrenceOf(" ", false, false).trim();
    if (number.isEmpty() || !number.containsOnly("0123456789"))
        return false;
    return setenv("DISPLAY", (":" + number).toRawUTF8(), 1) == 0;
}
} // namespace

int main(int argc, char** argv)
{
    TestHome home;
    testing::InitGoogleTest(&argc, argv);
    if (testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    if (!haveDisplay())
    {
        std::fprintf(stderr, "these tests open windows: run them with a display (DISPLAY is not set; "
                             "CTest and tools/test.sh start a virtual one)\n");
        return 1;
    }
    juceassertions::install();
    juce::JUCEApplicationBase::createInstance = &NoApplication;
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
        // Windows and components the tests closed are gone once the loop has
        // delivered what they left behind.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    }
    return juceassertions::finish(result);
}
