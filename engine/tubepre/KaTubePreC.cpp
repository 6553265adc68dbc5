/*
 * Connects the engine's parameter records to a TubePreFx: CreateEffect checks the context, builds
 * the effect, points each record at its cell and then writes the defaults through the records. The
 * array index ties everything together, so the ParamIndex enum, the binding list and
 * DefaultParamValues must keep the same order. Command reads the meter of the effect created here.
 */
#include "engine/tubepre/KaTubePreC.h"

#include "engine/base/KaLog.h"
#include "engine/tubepre/Netlists.h"
#include "engine/tubepre/TubePreFx.h"
#include "engine/fx/UnitTypes.h"

static_assert(KaTubePreC::numTubePreParams == DefaultParamCount, "one default per record");

KaTubePreC::KaTubePreC() : KafxC(numTubePreParams) {}

KaTubePreC::~KaTubePreC() = default;

bool KaTubePreC::IsContextSupported(KafxContext* ctx)
{
    // Tests upper limits only; zero channels and a rate that is zero, negative or NaN are caught
    // in CreateEffect.
    return !(ctx->numIn > 2 || ctx->numOut > 2 || ctx->sampRate > 192000.0f);
}

bool KaTubePreC::CreateEffect(KafxContext* ctx)
{
    if (!IsContextSupported(ctx))
        return false;
    if (ctx->numIn < 1 || !(ctx->sampRate > 0.0f))
    {
        // Nothing to process (or no time base): the processor passes audio
        // through without an effect.
        if (KaLogOn(kaLogError))
            KaLogError("KafxC", "no effect for %d input channels at %f Hz", (int) ctx->numIn, (double) ctx->sampRate);
        return false;
    }
    // Only the input count is passed on; TubePreFx uses it for its outputs as well.
    auto* fx = new TubePreFx(ctx->sampRate, ctx->numIn);
    // The constructor cannot return an error, so the result is asked for here, before context and
    // effect are set.
    if (!fx->IsValid())
    {
        delete fx;
        return false;
    }
    context = ctx;
    effect = fx;

    struct Binding
    {
        const char* name;
        const FxUnitType* unit;
        FxParam* cell;
    };
    // The effect's upsample cell has no entry, so no record here controls it.
    const Binding bindings[numTubePreParams] = {
        { "Enable", &OnOffUnit, &fx->enableParam },   { "Drive", &DriveNumberUnit, &fx->driveParam },
        { "Out Gain", &DbUnit, &fx->outGainParam },   { "Bass", &DbUnit, &fx->bassParam },
        { "Mid", &DbUnit, &fx->midParam },            { "Treble", &DbUnit, &fx->trebleParam },
        { "EQ Enable", &OnOffUnit, &fx->eqEnableParam }, { "Fat", &OnOffUnit, &fx->fatParam },
    };
    for (int32_t i = 0; i < numTubePreParams; ++i)
    {
        FxUIParam& rec = params[i];
        const Binding& b = bindings[i];
        rec.ReleaseName();
        rec.name = b.name;
        rec.unitType = b.unit;
        rec.cell = b.cell;
        rec.flags = 0;
        rec.pickupMode = fxPickupFollow;
        rec.callback = nullptr;
        rec.callbackCtx = nullptr;
        rec.skew = 1.0f;
        rec.StoreValue(b.cell->value);
        rec.min = b.cell->min;
        rec.max = b.cell->max;
        rec.def = b.cell->def;
    }
    // Must follow the loop, since the records have to be bound before the defaults are written
    // through them.
    ResetParams();
    return true;
}

void KaTubePreC::ResetParams()
{
    for (int32_t i = 0; i < numTubePreParams; ++i)
        params[i].SetValue(DefaultParamValues[i]);
}

int32_t KaTubePreC::Command(int32_t code, int32_t, int32_t, void* data, int64_t, float)
{
    if (code == KafxCmdReadMeter && effect != nullptr && data != nullptr)
    {
        auto* reading = static_cast<MeterReading*>(data);
        reading->seen = TubePreFx::ReadMeter(static_cast<TubePreFx*>(effect), &reading->leftDb, &reading->rightDb);
    }
    return 0;
}
