#pragma once
// Test fixture: an effect wrapper over a trivial gain effect with eight
// parameter records named, ranged and typed like the product's, so the processor can
// be driven without the product's circuits. Its cells live in banks that the
// wrapper keeps until it is destroyed: a write that reaches the cells of an
// effect already deleted is seen, not lost in freed memory. CreateEffect can
// be told to fail for one sample rate.

#include "engine/fx/Fx.h"
#include "engine/fx/KafxC.h"
#include "engine/fx/UnitTypes.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace testfx
{
struct RecordSpec
{
    const char* name;
    const FxUnitType* unit;
    float min, max, def;
};
inline const RecordSpec records[8] = {
    { "Enable", &OnOffUnit, 0, 1, 1 },    { "Drive", &DriveNumberUnit, 0, 10, 5 }, { "Out Gain", &DbUnit, -12, 12, 0 },
    { "Bass", &DbUnit, -12, 12, 0 },      { "Mid", &DbUnit, -12, 12, 0 },          { "Treble", &DbUnit, -12, 12, 0 },
    { "EQ Enable", &OnOffUnit, 0, 1, 1 }, { "Fat", &OnOffUnit, 0, 1, 0 },
};

/** out = in x gain while Enable is not 0, gain = 10^(Out Gain / 20); a copy
    otherwise. */
class GainFx : public Fx
{
public:
    GainFx(float rate, int32_t channels, FxParam* cellBank) : Fx("GainFx", rate, channels, channels), cells(cellBank)
    {
        for (int i = 0; i < 8; ++i)
        {
            cells[i].Set(records[i].name, records[i].def, records[i].min, records[i].max, nullptr, this);
            AddParam(&cells[i]);
        }
    }
    ~GainFx() override
    {
        // The bank outlives the effect: clear it so a later write shows.
        for (int i = 0; i < 8; ++i)
            cells[i].changed.store(0);
    }
    void DoProcess(const float** in, float** out, uint64_t n) override
    {
        const float gain = cells[0].value != 0.0f ? std::pow(10.0f, cells[2].value / 20.0f) : 1.0f;
        for (int32_t c = 0; c < numIn; ++c)
            for (uint64_t i = 0; i < n; ++i)
                out[c][i] = in[c][i] * gain;
        ++blocks;
    }
    FxParam* cells;
    int blocks = 0;
};

class TestKafx : public KafxC
{
public:
    TestKafx() : KafxC(8) {}
    ~TestKafx() override
    {
        // The effect uses a bank of this object: delete it while the banks live.
        if (effect != nullptr)
            DeleteEffect();
    }
    bool CreateEffect(KafxContext* ctx) override
    {
        if (!IsContextSupported(ctx) || ctx->sampRate == failAtRate)
            return false;
        banks.push_back(std::make_unique<FxParam[]>(8));
        context = ctx;
        auto* fx = new GainFx(ctx->sampRate, ctx->numIn, banks.back().get());
        effect = fx;
        for (int i = 0; i < 8; ++i)
        {
            FxUIParam& rec = params[i];
            rec.name = records[i].name;
            rec.unitType = records[i].unit;
            rec.cell = &fx->cells[i];
            rec.flags = 0;
            rec.pickupMode = fxPickupFollow;
            rec.value = fx->cells[i].value;
            rec.min = records[i].min;
            rec.max = records[i].max;
            rec.def = records[i].def;
            rec.skew = 1.0f;
        }
        ++created;
        return true;
    }
    GainFx* gainFx() const { return static_cast<GainFx*>(effect); }

    float failAtRate = -1.0f;                       // CreateEffect refuses this rate
    int created = 0;                                // effects created
    std::vector<std::unique_ptr<FxParam[]>> banks;  // the cells of every effect created, in order
};
} // namespace testfx
