// The main of the test programs that use JUCE: the whole run gets its own
// temporary home folder, and JUCE's message manager exists on the main
// thread (the message thread) while the tests run.

#include "tests/support/TestHome.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main(int argc, char** argv)
{
    TestHome home;
    testing::InitGoogleTest(&argc, argv);
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }
    return result;
}
