/*
 * Passes news of parameter writes from any thread to listeners on the message thread. A writer
 * stores the value its own view now has and raises a flag; a round on the timer clears the flag,
 * rereads both views and tells those whose value differs from the stored one. NaN counts travel
 * beside this in per-parameter atomics.
 */
#include "plugin/framework/KaParamNotifier.h"

#include "engine/base/KaLog.h"
#include "plugin/framework/KaBypassParameter.h"
#include "plugin/framework/KaProcessor.h"

KaParamNotifier::KaParamNotifier(KaProcessor& processor, KaBypassParameter* bypass)
    : views { nullptr, nullptr },
      heard {},
      viewsPending(false),
      numCounts(processor.getParameters().size()),
      nanCounts(new std::atomic<uint32_t>[(size_t) juce::jmax(1, numCounts)]()),
      roundLock()
{
    if (bypass != nullptr)
    {
        // The bypass carries the index of the parameter it inverts. If none is found, both views
        // stay null, recordWritten returns early and tellViews is never reached.
        if (KaParameter* enable = processor.getParameterAt(bypass->getIndex()))
        {
            views[0] = enable;
            views[1] = bypass;
            for (int v = 0; v < 2; ++v)
                heard[v].store(views[v]->getValue());
        }
    }
    startTimer(intervalMs);
}

KaParamNotifier::~KaParamNotifier()
{
    stopTimer();
    const juce::ScopedLock round(roundLock);
    logNaNs();
}

void KaParamNotifier::recordWritten(const KaParameter& writer)
{
    if (views[0] == nullptr || writer.getInfo() != views[0]->getInfo())
        return;
    const int v = &writer == views[1] ? 1 : 0;
    // Stored before the flag is raised, so a round that sees the flag sees this value too.
    // Example: Enable goes from 1 to 0, heard[0] becomes 0, heard[1] is still 0 while the bypass
    // now reads 1, so only the bypass is told.
    heard[v].store(writer.getValue());
    viewsPending.store(true);
}

void KaParamNotifier::nanIgnored(int32_t index)
{
    if (index >= 0 && index < numCounts && KaLogOn(kaLogError))
        nanCounts[(size_t) index].fetch_add(1, std::memory_order_relaxed);
}

void KaParamNotifier::deliver()
{
    const juce::ScopedLock round(roundLock);
    // Cleared before the views are read: a write landing during the round raises it again for the
    // next one.
    if (viewsPending.exchange(false))
        tellViews();
    logNaNs();
}

void KaParamNotifier::timerCallback()
{
    deliver();
}

void KaParamNotifier::tellViews()
{
    for (int v = 0; v < 2; ++v)
    {
        const float value = views[v]->getValue();
        if (heard[v].exchange(value) != value)
            views[v]->sendValueChangedMessageToListeners(value);
    }
}

void KaParamNotifier::logNaNs()
{
    for (int32_t i = 0; i < numCounts; ++i)
    {
        // Swapping in zero loses no count added meanwhile.
        const uint32_t n = nanCounts[(size_t) i].exchange(0, std::memory_order_relaxed);
        if (n > 0 && KaLogOn(kaLogError))
            KaLogError("KaProcessor", "ignored %u NaN value%s for parameter %d", (unsigned) n, n == 1 ? "" : "s",
                       (int) i);
    }
}
