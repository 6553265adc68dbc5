#pragma once
// The product's effect wrapper: accepts contexts of one or two channels in and
// out up to 192000 Hz, creates the TubePreFx, binds the eight engine parameter
// records to its cells and answers the meter command.

#include "engine/fx/KafxC.h"

#include <cstdint>

/** The command code of a meter reading; data points at a MeterReading. */
constexpr int32_t KafxCmdReadMeter = 121;

struct MeterReading
{
    float leftDb;  // left level in dB (-144 for silence)
    float rightDb; // right level in dB
    int32_t seen;  // 1 when the meter processed samples since the previous reading
};

class KaTubePreC : public KafxC
{
public:
    /** Engine parameter records, by index (the host parameter indexes). */
    enum ParamIndex : int32_t
    {
        paramEnable = 0,
        paramDrive,
        paramOutGain,
        paramBass,
        paramMid,
        paramTreble,
        paramEqEnable,
        paramFat,
        numTubePreParams
    };

    KaTubePreC();
    ~KaTubePreC() override;

    bool IsContextSupported(KafxContext* ctx) override;
    bool CreateEffect(KafxContext* ctx) override;
    int32_t Command(int32_t code, int32_t a, int32_t b, void* data, int64_t c, float d) override;

    /** Every record back to its default value, published like any write. */
    void ResetParams();
};
