#pragma once
// Whether JUCE's message loop on this (the message) thread delivers a message
// posted from another thread, as the parameter notifier's timer needs. It
// does wherever JUCE has its message window; the Windows builds' tests run
// under Wine without a display, where JUCE's hidden message window has no
// driver: there a message posted from another thread is lost (and JUCE's
// queue waits for it ever after). Asked once per process.

#include <juce_events/juce_events.h>

#include <atomic>
#include <thread>

inline bool crossThreadMessagesArrive()
{
    // Static: a message that arrives late still finds it.
    static std::atomic<bool> arrived { false };
    static const bool arrive = [] {
        std::thread poster([] { juce::MessageManager::callAsync([] { arrived = true; }); });
        poster.join();
        for (int waited = 0; !arrived && waited < 2000; waited += 10)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
        return arrived.load();
    }();
    return arrive;
}
