/*
 * Feeds published parameter values into an effect and drives its processing. Process first takes
 * pending cell changes, then activates the effect if it is not running, then hands the audio to
 * the derived class's DoProcess, whole or in sub-blocks. The grid position blockPos survives
 * between calls, so a sub-block may begin in one host block and end in a later one.
 */
#include "engine/fx/Fx.h"

#include "engine/base/Alloc.h"
#include "engine/base/KaLog.h"

static int32_t CapChannels(int32_t n)
{
    return n > Fx::maxChannels ? Fx::maxChannels : n;
}

Fx::Fx(const char* effectName, float rate, int32_t inputs, int32_t outputs)
    : name(effectName),
      paramCapacity(16),
      numParams(0),
      params(KaCallocArray<FxParam*>(16)),
      sampleRate(rate),
      numIn(CapChannels(inputs)),
      numOut(CapChannels(outputs)),
      numSc(0),
      blockSize(0),
      blockPos(0),
      running(false),
      fixedBlockMode(false),
      chunkOnly(false),
      hasPostProcess(false),
      queueCommands(true)
{
    // A capacity of 0 equals numParams, so the first AddParam tries the allocation again.
    if (params == nullptr)
        paramCapacity = 0;
}

Fx::~Fx()
{
    KaFree(params);
}

void Fx::Reset()
{
    Activate(false);
    running = false;
    ClearState();
}

void Fx::PostProcess(const float**, float**, uint64_t) {}
void Fx::BlockStart() {}
void Fx::Activate(bool) {}
void Fx::ClearState() { OnClearState(); }
void Fx::OnClearState() {}
void Fx::SidechainChanged() {}
bool Fx::IsReady() { return true; }
void Fx::SpareHook() {}

bool Fx::AddParam(FxParam* cell)
{
    if (numParams == paramCapacity)
    {
        const int32_t grownCapacity = paramCapacity > 0 ? 2 * paramCapacity : 16;
        // The old array stays in use until the new one exists, so a failed growth loses no
        // registered cell.
        FxParam** grown = KaCallocArray<FxParam*>((size_t) grownCapacity);
        if (grown == nullptr)
        {
            if (KaLogOn(kaLogError))
                KaLogError(name, "out of memory adding parameter %s", cell->name != nullptr ? cell->name : "");
            return false;
        }
        for (int32_t i = 0; i < numParams; ++i)
            grown[i] = params[i];
        KaFree(params);
        params = grown;
        paramCapacity = grownCapacity;
    }
    params[numParams++] = cell;
    return true;
}

FxParam* Fx::GetParam(int32_t i) const
{
    return i >= 0 && i < numParams ? params[i] : nullptr;
}

void Fx::TakeParameterChanges()
{
    for (int32_t i = 0; i < numParams; ++i)
    {
        FxParam* cell = GetParam(i);
        if (cell->changed.load(std::memory_order_relaxed) == 0)
            continue;
        // A busy effect keeps the change pending; it is looked at again next block.
        if (cell->ctx != nullptr && !cell->ctx->IsReady())
            continue;
        // The flag is claimed before pending is read: a value published after the claim raises the
        // flag again and is looked at in a later block, not lost.
        uint32_t expected = 1;
        if (!cell->changed.compare_exchange_strong(expected, 0))
            continue;
        const float published = cell->pending.load();
        const float v = cell->min > published ? cell->min : (cell->max < published ? cell->max : published);
        if (v == cell->value)
            continue;
        // The setter receives only the cell and its context, so the new value must already be in
        // the cell.
        cell->value = v;
        if (cell->setter != nullptr)
            cell->setter(cell, cell->ctx);
    }
}

void Fx::Process(const float** in, float** out, uint64_t n)
{
    TakeParameterChanges();

    if (!running)
    {
        Activate(true);
        running = true;
    }

    if (!fixedBlockMode)
    {
        DoProcess(in, out, n);
        if (hasPostProcess)
            PostProcess(in, out, n);
        return;
    }

    const float* ins[maxChannels];
    float* outs[maxChannels];
    const int32_t nIn = CapChannels(numIn + numSc);
    const int32_t nOut = CapChannels(numOut);
    for (int32_t c = 0; c < nIn; ++c)
        ins[c] = in[c];
    for (int32_t c = 0; c < nOut; ++c)
        outs[c] = out[c];
    // A length of 0 would make every chunk 0 and the loop below endless.
    if (blockSize == 0)
        return;

    while (n > 0)
    {
        if (blockPos == 0 && !chunkOnly)
            BlockStart();
        // With blockSize 64, blockPos 48 and n = 100 the chunks are 16, 64 and 20; blockPos ends
        // at 20, and the next call first completes the remaining 44.
        const uint64_t chunk = blockSize - blockPos < n ? blockSize - blockPos : n;
        DoProcess(ins, outs, chunk);
        if (hasPostProcess)
            PostProcess(ins, outs, chunk);
        for (int32_t c = 0; c < nIn; ++c)
            ins[c] += chunk;
        for (int32_t c = 0; c < nOut; ++c)
            outs[c] += chunk;
        blockPos += chunk;
        n -= chunk;
        // With chunkOnly a short last chunk also returns the position to 0, so the next call
        // starts a full-length chunk.
        if (blockPos >= blockSize || chunkOnly)
            blockPos = 0;
    }
}
