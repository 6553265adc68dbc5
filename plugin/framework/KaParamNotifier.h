#pragma once
// What a parameter write on any thread leaves for the message thread.
//
// The Enable record has two host views: the Enable parameter and the host's
// bypass switch (its inverse). A write through either view must reach the
// other view's listeners too, or a host shows the effect on while it is
// bypassed. The writer (often the audio thread, for automation) only stores
// atomics here; a timer on the message thread then tells the listeners of a
// view whose value changed since they last heard it. Telling them at once
// would not work: JUCE 7.0.5's VST3 wrapper ignores every parameter
// notification made on the thread that is inside its own
// setValueNotifyingHost of the host's change (a thread-local flag), which is
// where setValue runs; on the message thread both wrappers hand the value
// straight to the host (performEdit, audioMasterAutomate). No loop: telling
// listeners writes nothing, and a host that writes the same value back
// changes nothing that anyone has not heard.
//
// A NaN written to a parameter is ignored and counted here; the message
// thread logs the counts, since a log line at the error level is flushed to
// disk and the audio thread must never wait for the disk.
//
// Destroy on the message thread, or while it dispatches nothing of this
// processor (JUCE's wrappers hold the message manager's lock there).

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <memory>

class KaBypassParameter;
class KaParameter;
class KaProcessor;

class KaParamNotifier : private juce::Timer
{
public:
    /** How often the message thread looks. */
    static constexpr int intervalMs = 40;

    /** Over the processor's parameter list and its bypass parameter (null:
        only the NaN counts). The views' listeners are taken to have heard
        their current values. Starts the timer. */
    KaParamNotifier(KaProcessor& processor, KaBypassParameter* bypass);
    /** Stops the timer, waits for a round in progress and logs the NaN counts
        not yet logged. */
    ~KaParamNotifier() override;

    /** Any thread, lock-free, right after the write (under the effect lock
        when the writer takes it): writer has written its engine record; its
        own listeners are told by its caller (as setValueNotifyingHost does),
        or deliberately not (a state restore). */
    void recordWritten(const KaParameter& writer);
    /** Any thread, lock-free: a NaN for parameter index was ignored. */
    void nanIgnored(int32_t index);

    /** Message thread: one round of what the timer does (the views, then the
        NaN lines). */
    void deliver();

private:
    void timerCallback() override;
    void tellViews();
    void logNaNs();

    KaParameter* views[2];             // the Enable parameter and the bypass; null without bypass
    std::atomic<float> heard[2];       // the value each view's listeners last heard
    std::atomic<bool> viewsPending;    // a view's record was written since the last round
    int32_t numCounts;
    std::unique_ptr<std::atomic<uint32_t>[]> nanCounts; // per parameter index
    juce::CriticalSection roundLock;   // a round against the destructor

    JUCE_DECLARE_NON_COPYABLE(KaParamNotifier)
};
