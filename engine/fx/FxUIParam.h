#pragma once
// The engine-side parameter record that the host side reads and writes: plain
// value, range, mapping to and from the normalised 0..1 range, unit
// formatting, and the publication of a new value into the effect's cell.
// Writes are serialised by the processor's effect lock; the only hand-off to
// the audio thread is the cell's pending value and changed flag.

#include "engine/fx/FxParam.h"
#include "engine/fx/FxUnitType.h"

#include <cstdint>

struct FxUIParam;

/** Told of every change of a record's value. */
using FxUIParamCallback = void (*)(FxUIParam* rec, void* ctx, float value);

enum FxUIParamFlags : uint32_t
{
    fxParamLogarithmic = 1,     // logarithmic normalised mapping
    fxParamInteger = 4,         // integer values
    fxParamOwnsName = 8,        // the record owns name and frees it
    fxParamAffectsLatency = 16  // a change alters the latency
};

enum FxPickupMode : int32_t
{
    fxPickupDecide = 0,     // decide from the first write
    fxPickupFromBelow = 1,  // the control is below the value: wait until it reaches it
    fxPickupFromAbove = 2,  // the control is above the value: wait until it reaches it
    fxPickupFollow = 3      // follow every write
};

struct FxUIParam
{
    const char* name = "";            // display name; owned when fxParamOwnsName is set
    const FxUnitType* unitType = nullptr; // how values are shown and parsed
    FxParam* cell = nullptr;          // the effect's cell that receives published values
    uint32_t flags = 0;               // FxUIParamFlags
    int32_t pickupMode = fxPickupFollow;
    float value = 0.0f;               // current plain value
    float min = 0.0f;                 // lower bound
    float max = 1.0f;                 // upper bound
    float def = 0.0f;                 // default plain value
    void* callbackCtx = nullptr;      // handed to callback
    FxUIParamCallback callback = nullptr;
    float skew = 1.0f;                // exponent of the normalised mapping

    FxUIParam() = default;
    ~FxUIParam();
    FxUIParam(const FxUIParam&) = delete;
    FxUIParam& operator=(const FxUIParam&) = delete;

    /** Writers hold the processor's effect lock; the host side reads value
        without it, so every store is a (relaxed) atomic one. */
    void StoreValue(float v) { __atomic_store(&value, &v, __ATOMIC_RELAXED); }

    /** Frees an owned name and points name at an empty string. */
    void ReleaseName();

    float NormToValue(float norm) const;
    float ValueToNorm(float v) const;
    /** Clamps, stores and publishes to the cell when the value changes. */
    void SetValue(float v);
    /** A control's normalised write, through the pick-up rule. */
    void SetNormValue(float norm);
    /** At log level 4: the name and the value's text. */
    void LogValue() const;
    /** The whole text of v (number, blank, units) into out, which holds at
        most 127 characters and a terminator. */
    static void FormatValue(const FxUnitType* type, float v, char* out);
};
