#include "engine/circuit/CSimPair.h"

#include "engine/base/Alloc.h"
#include "engine/base/KaLog.h"

namespace
{
// Sizes the pointer arrays on the stack in Process; Create refuses more channels, so those arrays
// cannot overflow.
constexpr int32_t maxPairChannels = 8;

// Frees the channel buffers but keeps the pointer array, which SetXfadeLength refills. Clearing
// each pointer lets Delete call this again after a failed allocation without freeing a buffer
// twice.
void FreeScratch(CSimPair* pair)
{
    if (pair->scratch == nullptr)
        return;
    for (int32_t c = 0; c < pair->channels; ++c)
    {
        KaFree(pair->scratch[c]);
        pair->scratch[c] = nullptr;
    }
}

/** Channel pointer arrays advanced by offset samples. */
void Offset(const double* const* in, double* const* out, int32_t channels, uint64_t offset, const double** inAt,
            double** outAt)
{
    for (int32_t c = 0; c < channels; ++c)
    {
        inAt[c] = in[c] + offset;
        outAt[c] = out[c] + offset;
    }
}
} // namespace

CSimPair* CSimPair::Create(int32_t channels, float sampleRate)
{
    if (channels < 1 || channels > maxPairChannels)
        return nullptr;
    auto* pair = static_cast<CSimPair*>(KaCalloc(sizeof(CSimPair)));
    if (pair == nullptr)
        return nullptr;
    pair->channels = channels;
    pair->sampleRate = sampleRate;
    pair->dual = 1;
    pair->simA = CSim::Create(channels, sampleRate);
    pair->simB = CSim::Create(channels, sampleRate);
    pair->fadeOut = NewGainRampD(channels);
    pair->fadeIn = NewGainRampD(channels);
    pair->selection = 0;
    pair->scratch = KaCallocArray<double*>((size_t) channels);
    if (pair->simA == nullptr || pair->simB == nullptr || pair->fadeOut == nullptr || pair->fadeIn == nullptr
        || pair->scratch == nullptr)
    {
        Delete(pair);
        return nullptr;
    }
    SelectActive(pair);
    SetXfadeLength(pair, 256);
    if (pair->xfadeLength == 0)
    {
        Delete(pair);
        return nullptr;
    }
    return pair;
}

void CSimPair::SetXfadeLength(CSimPair* pair, uint64_t length)
{
    if (pair->remaining > 0)
    {
        // The running fade reads and writes the present buffers.
        if (KaLogOn(kaLogError))
            KaLogError("CSimPair", "cross-fade length not changed while a fade runs");
        return;
    }
    if (length < 1)
        length = 1;
    FreeScratch(pair);
    pair->xfadeLength = length;
    for (int32_t c = 0; c < pair->channels; ++c)
    {
        pair->scratch[c] = KaCallocArray<double>((size_t) length);
        if (pair->scratch[c] == nullptr)
        {
            FreeScratch(pair);
            // Zero marks the failure, since a successful length is at least 1; Create tests for it
            // because this method returns no status.
            pair->xfadeLength = 0;
            return;
        }
    }
    // Both ramps last exactly as long as the fade, so the gains arrive at their ends when
    // remaining reaches 0.
    pair->fadeOut->length = length;
    pair->fadeIn->length = length;
}

int32_t CSimPair::Init(CSimPair* pair, ElementList* elements, int32_t outputNode)
{
    int32_t status = CSim::Init(pair->active, elements, outputNode);
    if (status != csimOk)
        return status;
    if (pair->dual)
    {
        // Each simulator needs its own list: with a shared one, a value written for the standby
        // would also change the circuit being heard.
        ElementList* copy = ElementList::Copy(pair->active->elements);
        if (copy == nullptr)
            return csimNoMemory;
        status = CSim::Init(pair->standby, copy, outputNode);
    }
    return status;
}

int32_t CSimPair::Solve(CSim* sim, const double* const* in, double* const* out, uint64_t n)
{
    // The linear test comes first because precomputed only chooses between the two Newton solvers.
    if (sim->nonlinear == 0)
        return CSim::ProcessLinear(sim, in, out, (int32_t) n);
    if (sim->precomputed != 0)
        return CSim::ProcessNewton(sim, in, out, (int32_t) n);
    return CSim::ProcessNewtonFull(sim, in, out, (int32_t) n);
}

int32_t CSimPair::ProcessCrossfade(CSimPair* pair, const double* const* in, double* const* out, uint64_t n)
{
    if (n > pair->xfadeLength)
        n = pair->xfadeLength;
    int32_t status = Solve(pair->standby, in, pair->scratch, n);
    if (status != csimOk)
        return status;
    status = Solve(pair->active, in, out, n);
    // The standby output faded in, the active one faded out and the two
    // added in one pass, each sample by the same products and sum as the
    // gains' own passes and an addition of the channels. The fade-in gain
    // moves on even when the active solve fails, as it did before that solve.
    constexpr uint64_t piece = 64;
    double gainsIn[piece], gainsOut[piece];
    for (uint64_t done = 0; done < n; done += piece)
    {
        const uint64_t m = n - done < piece ? n - done : piece;
        GainRampD::Gains(pair->fadeIn, gainsIn, m);
        if (status != csimOk)
            continue;
        GainRampD::Gains(pair->fadeOut, gainsOut, m);
        for (int32_t c = 0; c < pair->channels; ++c)
        {
            double* y = out[c] + done;
            const double* x = pair->scratch[c] + done;
            for (uint64_t i = 0; i < m; ++i)
                y[i] = gainsOut[i] * y[i] + gainsIn[i] * x[i];
        }
    }
    return status;
}

int32_t CSimPair::Process(CSimPair* pair, const double* const* in, double* const* out, uint64_t n)
{
    if (pair->remaining == 0)
        return Solve(pair->active, in, out, n);

    // With 100 samples left and n = 256, m is 100: those are blended, the roles swap, and the new
    // active simulator alone produces the other 156 from offset 100.
    const uint64_t m = pair->remaining < n ? pair->remaining : n;
    // The standby reads the input before the active one writes the output,
    // so in-place processing works.
    const int32_t status = ProcessCrossfade(pair, in, out, m);
    pair->remaining -= m;
    if (pair->remaining == 0)
        Swap(pair);
    if (m == n)
        return status;

    const double* inAt[maxPairChannels];
    double* outAt[maxPairChannels];
    Offset(in, out, pair->channels, m, inAt, outAt);
    return Solve(pair->active, inAt, outAt, n - m);
}

void CSimPair::Update(CSimPair* pair, bool running)
{
    CSim::Prepare(pair->standby);
    // By vector index when both hold the same layout (always so for a dual
    // pair), else by node number.
    CSim::CopyState(pair->standby, pair->active);

    if (!running)
    {
        // No fade, and none that was running goes on: the new active one
        // holds the newest values and the state, while the old one takes the
        // values without being prepared for them and, run on, would diverge.
        pair->remaining = 0;
        Swap(pair);
        return;
    }
    GainRampD::SetGain(pair->fadeOut, 1.0);
    GainRampD::RampTo(pair->fadeOut, 0.0, true);
    GainRampD::SetGain(pair->fadeIn, 0.0);
    GainRampD::RampTo(pair->fadeIn, 1.0, true);
    pair->remaining = pair->xfadeLength;
}

void CSimPair::SelectActive(CSimPair* pair)
{
    pair->active = pair->selection == 0 ? pair->simA : pair->simB;
    pair->standby = pair->selection == 0 ? pair->simB : pair->simA;
}

void CSimPair::Swap(CSimPair* pair)
{
    pair->selection ^= 1;
    SelectActive(pair);
    // Brings the new standby up to date, so the next edit starts from the values now heard;
    // otherwise changing one element would bring back old values of others. The lists can be null
    // before Init.
    if (pair->dual && pair->standby->elements != nullptr && pair->active->elements != nullptr)
        ElementList::CopyValues(pair->standby->elements, pair->active->elements);
}

int32_t CSimPair::SetSampleRate(CSimPair* pair, float rate)
{
    pair->simA->sampleRate = rate;
    pair->simB->sampleRate = rate;
    CSim::Prepare(pair->simA);
    return CSim::Prepare(pair->simB);
}

// The answer changes with every Swap, so fetch it again for each edit; a list kept from before may
// now belong to the active simulator.
ElementList* CSimPair::StandbyElements(CSimPair* pair)
{
    return pair->standby->elements;
}

void CSimPair::Delete(CSimPair* pair)
{
    if (pair == nullptr)
        return;
    CSim::Delete(pair->simA);
    CSim::Delete(pair->simB);
    KaFree(pair->fadeOut);
    KaFree(pair->fadeIn);
    // Has to precede the release of the pointer array and the pair, since it reads both.
    FreeScratch(pair);
    KaFree(pair->scratch);
    KaFree(pair);
}
