#pragma once
// Whether JUCE's message loop delivers messages posted from other threads, as
// the parameter notifier's timer needs. Not in the Windows builds' test runs
// under Wine without a display (tools/windows/wine-run.sh sets
// ORVESSA_WINE_TEST_RUN and unsets DISPLAY): JUCE's hidden message window has
// no driver there, and a message posted from another thread never arrives
// (a bare juce::Timer of 10 ms gave no callback in 500 ms of the message loop,
// a callAsync from another thread was never delivered; with a display both
// arrive). Everywhere else they do.

#include <cstdlib>

inline bool crossThreadMessagesArrive()
{
    return std::getenv("ORVESSA_WINE_TEST_RUN") == nullptr || std::getenv("DISPLAY") != nullptr;
}
