/*
 * Splits each block into stretches of interpolated processing, deferred commands and steady
 * processing. QueueOrRun stores a change while the effect animates, and DoProcess runs it once no
 * interpolation is left. StartInterp arms a stretch by setting interpLeft, which DoProcess counts
 * down across as many blocks as it takes. Reset finishes all pending work at once.
 */
#include "engine/fx/InterpFx.h"

#include "engine/base/KaLog.h"

static_assert(sizeof(InterpFx::CommandEntry) == 8, "command queue entries are 8 bytes");

InterpFx::InterpFx(const char* effectName, float rate, int32_t inputs, int32_t outputs)
    : Fx(effectName, rate, inputs, outputs),
      interpLeft(0),
      interpLength(0),
      invInterpLength(0.0f),
      beginPending(false),
      samplesProcessed(0)
{
    ArrayList::Init(&commands, sizeof(CommandEntry), 4, true);
}

InterpFx::~InterpFx()
{
    ArrayList::Free(&commands);
}

void InterpFx::SetInterpLength(uint64_t) {}
void InterpFx::EndInterp() {}
void InterpFx::BeginInterp() {}

void InterpFx::QueueOrRun(Command command)
{
    if (Animating())
    {
        CommandEntry entry;
        // Clears all eight bytes first, so the entry has no undefined half where a function
        // pointer takes only four.
        entry.bits = 0;
        entry.command = command;
        if (ArrayList::Push(&commands, &entry))
            return;
        // No memory for the queue: the change still happens, just without
        // waiting for the stretch before it.
        if (KaLogOn(kaLogError))
            KaLogError(name, "command queue full, running command at once");
    }
    command(this);
}

void InterpFx::StartInterp()
{
    if (!Animating())
        return;
    interpLeft = interpLength;
    beginPending = true;
}

void InterpFx::SetInterpolationLength(uint64_t n)
{
    interpLength = n;
    // A length of 0 gets the reciprocal 0 instead of a division by zero.
    invInterpLength = n > 0 ? 1.0f / (float) n : 0.0f;
    SetInterpLength(n);
}

bool InterpFx::IsReady()
{
    if (!running)
        return true;
    return interpLeft == 0 && commands.count == 0;
}

void InterpFx::DoProcess(const float** in, float** out, uint64_t n)
{
    const float* ins[maxChannels];
    float* outs[maxChannels];
    const int32_t nIn = numIn + numSc > maxChannels ? maxChannels : numIn + numSc;
    const int32_t nOut = numOut > maxChannels ? maxChannels : numOut;
    for (int32_t c = 0; c < nIn; ++c)
        ins[c] = in[c];
    for (int32_t c = 0; c < nOut; ++c)
        outs[c] = out[c];

    // With interpLeft 100 and n 256, the first pass interpolates 100 samples and calls EndInterp.
    // Each later pass takes one command, which may start a new stretch, and the steady path gets
    // the rest only when the queue is empty.
    while (n > 0)
    {
        if (interpLeft > 0)
        {
            if (beginPending)
            {
                BeginInterp();
                // Cleared here so that a stretch spanning several blocks gets a single
                // BeginInterp.
                beginPending = false;
            }
            const uint64_t chunk = interpLeft < n ? interpLeft : n;
            ProcessInterp(ins, outs, chunk);
            for (int32_t c = 0; c < nIn; ++c)
                ins[c] += chunk;
            for (int32_t c = 0; c < nOut; ++c)
                outs[c] += chunk;
            interpLeft -= chunk;
            n -= chunk;
            samplesProcessed += chunk;
            if (interpLeft == 0)
                EndInterp();
        }
        else if (commands.count > 0)
        {
            CommandEntry entry;
            ArrayList::Pop(&commands, &entry);
            entry.command(this);
        }
        else
        {
            ProcessSteady(ins, outs, n);
            samplesProcessed += n;
            n = 0;
        }
    }
}

void InterpFx::Reset()
{
    if (interpLeft > 0 || commands.count > 0)
    {
        const bool savedQueue = queueCommands;
        // With queueing off, Animating() is false: a drained command that calls QueueOrRun runs
        // its change directly and StartInterp does nothing, so the loop below cannot refill its
        // own queue.
        queueCommands = false;
        EndInterp();
        interpLeft = 0;
        CommandEntry entry;
        while (ArrayList::Pop(&commands, &entry))
            entry.command(this);
        queueCommands = savedQueue;
    }
    samplesProcessed = 0;
    Activate(false);
    running = false;
    beginPending = false;
    ClearState();
}
