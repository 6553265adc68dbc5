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

/** A mouse event of the main mouse source at pos (in c's coordinates), as
    JUCE hands one to c. */
inline juce::MouseEvent mouseEvent(juce::Component& c, juce::Point<float> pos, juce::Point<float> downPos,
                                   bool dragged, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), pos, mods,
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                            juce::MouseInputSource::defaultTiltY, &c, &c, now, downPos, now, 1, dragged);
}

/** A press at from, a drag to to and a release there, delivered straight to
    the component's mouse handlers. */
inline void drag(juce::Component& c, juce::Point<float> from, juce::Point<float> to)
{
    c.mouseDown(mouseEvent(c, from, from, false));
    c.mouseDrag(mouseEvent(c, to, from, true));
    c.mouseUp(mouseEvent(c, to, from, true, juce::ModifierKeys()));
}

/** A press and a release at pos, delivered straight to the component's
    mouse handlers. */
inline void click(juce::Component& c, juce::Point<float> pos)
{
    c.mouseDown(mouseEvent(c, pos, pos, false));
    c.mouseUp(mouseEvent(c, pos, pos, false, juce::ModifierKeys()));
}

/** The component drawn into an image of its own size (JUCE's software
    renderer; what the component paints, without what the window system
    adds). */
inline juce::Image snapshot(juce::Component& c)
{
    return c.createComponentSnapshot(c.getLocalBounds(), false, 1.0f);
}
} // namespace guitest
