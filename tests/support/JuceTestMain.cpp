// The main of the test programs that use JUCE: the whole run gets its own
// temporary home folder, JUCE's message manager exists on the main thread
// (the message thread) while the tests run, and a JUCE assertion fails the
// test that hit it (tests/support/JuceAssertions.h).

#include "tests/support/JuceAssertions.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main(int argc, char** argv)
{
    TestHome home;
    testing::InitGoogleTest(&argc, argv);
    juceassertions::install();
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }
    return juceassertions::finish(result);
}
