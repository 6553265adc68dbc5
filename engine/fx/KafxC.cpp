/*
 * Owns one effect with its context and parameter records, and measures how long each block takes
 * to process. A derived class supplies CreateEffect; DeleteEffect undoes it but keeps the record
 * array, so an effect can be created again for another context. Process, Reset and SetNumSidechain
 * all accept a missing effect. The timing figures gather over the object's whole life and are
 * logged by the destructor.
 */
#include "engine/fx/KafxC.h"

#include "engine/base/KaLog.h"
#include "engine/platform/Platform.h"

static const char* const tag = "KafxC";

KafxC::KafxC(int32_t count)
    : context(nullptr),
      effect(nullptr),
      numParams(count > 0 ? count : 0),
      params(new FxUIParam[count > 0 ? (size_t) count : 0]),
      blockTimes(),
      blockLengths(),
      numOver(0)
{
    if (KaLogOn(kaLogInfo))
        KaLogInfo(tag, "KafxC constructor");
}

KafxC::~KafxC()
{
    if (KaLogOn(kaLogInfo))
        KaLogInfo(tag, "~KafxC()");
    if (KaLogOn(kaLogInfo))
        KaLogInfo(tag, "buffer lengths: count %d min %g max %g avg %g", (int) blockLengths.count, blockLengths.min,
                  blockLengths.max, RunningStats::Mean(&blockLengths));
    if (KaLogOn(kaLogInfo))
        KaLogInfo(tag, "buffer times: count %d min %g max %g avg %g ms numOver %d", (int) blockTimes.count,
                  blockTimes.min * 1000.0, blockTimes.max * 1000.0, RunningStats::Mean(&blockTimes) * 1000.0,
                  (int) numOver);
    // Inside this destructor the virtual call reaches KafxC's own DeleteEffect, not a derived
    // override, because the derived part is already gone.
    if (effect != nullptr)
        DeleteEffect();
    delete[] params;
    // Null after DeleteEffect, which makes this a no-op; it matters only when a context is held
    // without an effect.
    delete context;
}

KafxContext* KafxC::NewContext()
{
    return new KafxContext(48000.0f, 2, 0, 2);
}

bool KafxC::IsContextChanged(KafxContext* ctx)
{
    if (context == nullptr)
        return true;
    return !ctx->Equals(context);
}

bool KafxC::IsContextSupported(KafxContext* ctx)
{
    return ctx->numIn <= 2 && ctx->numOut <= 2 && ctx->sampRate <= 192000.0f;
}

void KafxC::DeleteEffect()
{
    if (KaLogOn(kaLogInfo))
        KaLogInfo(tag, "DeleteEffect()");
    delete effect;
    effect = nullptr;
    for (int32_t i = 0; i < numParams; ++i)
    {
        FxUIParam& rec = params[i];
        // Only names flagged as owned are released; the others belong to someone else.
        if ((rec.flags & fxParamOwnsName) != 0 && rec.name != nullptr)
            rec.ReleaseName();
        // The cells went with the effect: a write made before the next
        // CreateEffect binds the record again must not reach freed memory.
        rec.cell = nullptr;
    }
    delete context;
    // Nulling the pointer makes IsContextChanged report true until a new effect has its context.
    context = nullptr;
}

void KafxC::Process(const float** in, float** out, uint64_t n)
{
    KaScopedNoDenormals noDenormals;
    const int64_t t0 = KaPerformanceCounter();
    if (effect == nullptr)
        return;
    effect->Process(in, out, n);
    const int64_t t1 = KaPerformanceCounter();
    const double seconds = (double) (t1 - t0) / (double) KaPerformanceFrequency();
    RunningStats::Add(&blockTimes, seconds);

    // Uses the context's rate when there is one, otherwise the effect's own.
    const float rate = context != nullptr ? context->sampRate : effect->sampleRate;
    // The block's playing time: 480 samples at 48000 Hz last 0.01 s, so processing that takes 12
    // ms counts as an overrun.
    const double duration = (double) ((float) n / rate);
    if (seconds > duration)
    {
        if (KaLogOn(kaLogDetailed))
            KaLogDetailed(tag, "overrun detected: %d samps took %g ms, expected < %g ms", (int) n, seconds * 1000.0,
                          (double) (((float) n * 1000.0f) / rate));
        numOver += 1;
    }
    RunningStats::Add(&blockLengths, (double) n);
}

void KafxC::Reset()
{
    if (KaLogOn(kaLogInfo))
        KaLogInfo(tag, "Reset()");
    if (effect != nullptr)
        effect->Reset();
}

int32_t KafxC::GetNumParams() { return numParams; }
int32_t KafxC::SpareInt() { return -1; }
int32_t KafxC::Command(int32_t, int32_t, int32_t, void*, int64_t, float) { return 0; }
int32_t KafxC::GetLatency() { return 0; }
bool KafxC::SpareBool() { return true; }

void KafxC::SetNumSidechain(int32_t n)
{
    // The context is updated too, so that a later IsContextChanged compares against the new count.
    if (context != nullptr)
        context->numSc = n;
    if (effect != nullptr)
    {
        // Stored before the call, so SidechainChanged already sees the new count.
        effect->numSc = n;
        effect->SidechainChanged();
    }
}

FxUIParam* KafxC::GetParamInfo(int32_t i)
{
    return i >= 0 && i < numParams ? &params[i] : nullptr;
}
