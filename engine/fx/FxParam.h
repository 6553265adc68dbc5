#pragma once
// One parameter cell of an effect. Cells live inside the concrete effect; the
// only fields shared across threads are pending and changed: a publisher
// writes pending and then sets changed with an atomic exchange, and the audio
// thread takes changed back with a compare-and-exchange before reading pending.

#include <atomic>
#include <cstdint>

class Fx;
struct FxParam;

/** Applies the cell's value to its effect; runs on the audio thread (or in the
    effect's constructor). */
using FxParamSetter = void (*)(FxParam* cell, void* ctx);

struct FxParam
{
    float value;                    // the value the effect currently works with
    const char* name;               // static lower-case name of the cell
    float min;                      // lower bound
    float max;                      // upper bound
    float def;                      // default value
    FxParamSetter setter;           // may be null
    Fx* ctx;                        // the owning effect: setter argument, asked IsReady
    std::atomic<float> pending;     // last value published from outside
    std::atomic<uint32_t> changed;  // 1 while a published value waits to be taken

    /** Fills the cell: value, pending and def all start at value. */
    void Set(const char* cellName, float initial, float lo, float hi, FxParamSetter fn, Fx* owner)
    {
        value = initial;
        name = cellName;
        min = lo;
        max = hi;
        def = initial;
        setter = fn;
        ctx = owner;
        pending.store(initial, std::memory_order_relaxed);
        changed.store(0, std::memory_order_relaxed);
    }
};
