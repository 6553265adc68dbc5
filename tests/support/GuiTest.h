#pragma once
// Helpers for tests on JUCE's message thread (tests/support/GuiTestMain.cpp):
// deliver pending messages, timers and repaints for a while, or until a
// condition holds.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace guitest
{
/** Runs the message loop for ms milliseconds. */
inline void pump(int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
}

/** Runs the message loop until done() holds or timeoutMs has passed;
    returns done(). */
inline bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 5000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (!done())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return done();
        pump(5);
    }
    return true;
}

/** The component drawn into an image of its own size (JUCE's software
    renderer; what the component paints, without what the window system
    adds). */
inline juce::Image snapshot(juce::Component& c)
{
    return c.createComponentSnapshot(c.getLocalBounds(), false, 1.0f);
}
} // namespace guitest
