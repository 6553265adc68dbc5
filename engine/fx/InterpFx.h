#pragma once
// An effect with interpolation stretches (a number of samples during which it
// runs its cross-fading path) and a queue of deferred commands. While either
// is busy the effect refuses new parameter changes, so cross-fades never
// overlap; commands run between stretches, at sample-exact positions.

#include "engine/base/ArrayList.h"
#include "engine/fx/Fx.h"

class InterpFx : public Fx
{
public:
    /** A deferred command: a function taking the effect. */
    using Command = void (*)(InterpFx* fx);
    /** One entry of the command queue: a command in 8 bytes whatever the
        size of a function pointer (4 bytes in 32-bit builds). */
    union CommandEntry
    {
        Command command;
        uint64_t bits;
    };

    InterpFx(const char* name, float sampleRate, int32_t numIn, int32_t numOut);
    ~InterpFx() override;

    void Reset() override;
    void DoProcess(const float** in, float** out, uint64_t n) override;
    bool IsReady() override;

    //==========================================================================
    // Virtual operations declared here, in slot order.
    /** A concrete effect sets the lengths of its ramps and cross-fades here. */
    virtual void SetInterpLength(uint64_t n);
    /** The processing path while an interpolation runs. */
    virtual void ProcessInterp(const float** in, float** out, uint64_t n) = 0;
    /** The processing path without interpolation. */
    virtual void ProcessSteady(const float** in, float** out, uint64_t n) = 0;
    virtual void EndInterp();
    /** Called before the first sample of an interpolation. */
    virtual void BeginInterp();

    //==========================================================================
    /** Queues the command while running with queued commands, else runs it. */
    void QueueOrRun(Command command);
    /** Starts an interpolation of interpLength samples while running with
        queued commands; otherwise does nothing. */
    void StartInterp();
    /** True when changes are animated: running and queueing commands. */
    bool Animating() const { return running && queueCommands; }
    /** Stores the interpolation length and its reciprocal, then tells
        SetInterpLength. */
    void SetInterpolationLength(uint64_t n);

    //==========================================================================
    uint64_t interpLeft;       // samples left in the running interpolation; 0 when none
    uint64_t interpLength;     // length of one interpolation in samples
    float invInterpLength;     // 1 / interpLength
    bool beginPending;         // BeginInterp is still to be called
    ArrayList commands;        // deferred commands, CommandEntry (8-byte) entries
    uint64_t samplesProcessed; // samples processed since the last Reset
};
