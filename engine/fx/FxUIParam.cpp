/*
 * Maps a parameter between its plain value and the 0..1 range, publishes changes to the effect's
 * cell and turns values into text. A control's write passes the pick-up rule in SetNormValue, is
 * converted by NormToValue and ends in SetValue, which clamps and stores it, tells the callback
 * and raises the cell's flag.
 */
#include "engine/fx/FxUIParam.h"

#include "engine/base/Alloc.h"
#include "engine/base/KaLog.h"
#include "engine/base/TextCopy.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
float Clamp01(float t)
{
    return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
}
} // namespace

FxUIParam::~FxUIParam()
{
    ReleaseName();
}

void FxUIParam::ReleaseName()
{
    if ((flags & fxParamOwnsName) != 0 && name != nullptr)
        KaFree(const_cast<char*>(name));
    // With the flag cleared, a second call, such as the destructor's, frees nothing.
    flags &= ~(uint32_t) fxParamOwnsName;
    name = "";
}

float FxUIParam::NormToValue(float norm) const
{
    float t = Clamp01(norm);
    if (skew != 1.0f)
        t = powf(t, skew);
    // Equal steps of t multiply the value by equal factors: from 20 to 20000, t = 0.5 gives 20 *
    // sqrt(1000), about 632.
    if ((flags & fxParamLogarithmic) != 0)
        return min > 0.0f && max > 0.0f ? min * powf(max / min, t) : 0.0f;
    const float x = (max - min) * t;
    // The offset from min is rounded, not the sum: for 1 to 5, t = 0.6 gives 2.4, rounded to 2,
    // plus 1 is 3.
    if ((flags & fxParamInteger) != 0)
        return roundf(x) + min;
    return x + min;
}

float FxUIParam::ValueToNorm(float v) const
{
    float t;
    if ((flags & fxParamLogarithmic) != 0)
        t = min > 0.0f && max > 0.0f && v != 0.0f ? logf(v / min) / logf(max / min) : 0.0f;
    else
        t = max == min ? 0.0f : (v - min) / (max - min);
    if (skew != 1.0f)
        t = powf(t, 1.0f / skew);
    return Clamp01(t);
}

void FxUIParam::SetValue(float v)
{
    const float clamped = v > max ? max : (v < min ? min : v);
    if (clamped == value)
    {
        LogValue();
        return;
    }
    StoreValue(clamped);
    if (callback != nullptr)
        callback(this, callbackCtx, clamped);
    if (cell != nullptr)
    {
        // pending is written before the flag, because the audio thread reads it as soon as it has
        // claimed the flag.
        cell->pending.store(value);
        cell->changed.exchange(1);
    }
    LogValue();
}

void FxUIParam::SetNormValue(float norm)
{
    // The first write chooses the side and is then tested against it in the same call, so one that
    // already matches the value takes hold at once.
    if (pickupMode == fxPickupDecide)
        pickupMode = ValueToNorm(value) > norm ? fxPickupFromBelow : fxPickupFromAbove;

    switch (pickupMode)
    {
        case fxPickupFromBelow:
            // With the value at 0.5, a control rising from 0.2 is ignored until it reaches
            // 0.49609375; from then on every write is followed.
            if (norm >= ValueToNorm(value) - 1.0f / 256.0f)
            {
                pickupMode = fxPickupFollow;
                SetValue(NormToValue(norm));
            }
            break;
        case fxPickupFromAbove:
            if (norm <= ValueToNorm(value) + 1.0f / 256.0f)
            {
                pickupMode = fxPickupFollow;
                SetValue(NormToValue(norm));
            }
            break;
        case fxPickupFollow:
            SetValue(NormToValue(norm));
            break;
        default:
            break;
    }
}

void FxUIParam::LogValue() const
{
    if (!KaLogOn(kaLogDebug))
        return;
    char shortName[128];
    CopyTextCut(shortName, name != nullptr ? name : "", sizeof shortName);
    char text[128];
    FormatValue(unitType, value, text);
    KaLogDebug("FxUIParam", "%s %s\n", shortName, text);
}

void FxUIParam::FormatValue(const FxUnitType* type, float v, char* out)
{
    if (type == nullptr)
    {
        snprintf(out, kaUnitTextSize, "%g", (double) v);
        return;
    }
    if (type->fullText != nullptr)
    {
        type->fullText(type, v, out, kaUnitTextSize);
        return;
    }

    char number[kaUnitTextSize];
    if (type->numberText != nullptr)
        type->numberText(type, v, number, kaUnitTextSize);
    else
        snprintf(number, sizeof number, type->numberFormat != nullptr ? type->numberFormat : "", (double) v);

    char units[kaUnitTextSize];
    if (type->unitsText != nullptr)
        type->unitsText(type, v, units, kaUnitTextSize);
    else
        CopyTextCut(units, type->units != nullptr ? type->units : "", sizeof units);

    // Two texts of up to 127 characters, a blank and the terminator need 256 of these 258
    // characters, so the joined text is shortened only by the copy into out.
    char whole[2 * kaUnitTextSize + 2];
    if (units[0] != '\0')
        snprintf(whole, sizeof whole, "%s %s", number, units);
    else
        snprintf(whole, sizeof whole, "%s", number);
    CopyTextCut(out, whole, kaUnitTextSize);
}
