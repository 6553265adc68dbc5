/*
 * Runs audio through a drive gain, an equaliser circuit, a triode amplifier circuit and a
 * compensating output gain, optionally at twice the sample rate. Parameter setters either act at
 * once or, while the effect is running, queue commands and set dirty flags that the processing
 * calls pick up between cross-fades. Circuit changes are written to the standby half of a
 * simulation pair, which then takes over from the active half. ProcessSteady serves the settled
 * state, and ProcessInterp mixes dry and wet paths while a switch is fading. Both check the
 * circuit states after running them and feed the meter from the final output.
 */
#include "engine/tubepre/TubePreFx.h"

#include "engine/base/Alloc.h"
#include "engine/numerics/BreakpointTable.h"
#include "engine/dsp/ChannelOps.h"
#include "engine/base/KaLog.h"
#include "engine/tubepre/Netlists.h"
#include "engine/tubepre/PreampCurves.h"

#include <cmath>
#include <new>

namespace
{
const char* const tag = "TubePreFx";

TubePreFx* Self(void* ctx) { return static_cast<TubePreFx*>(ctx); }
TubePreFx* Self(InterpFx* fx) { return static_cast<TubePreFx*>(fx); }

/** A gain going from a to b: set, then ramp (animated while running). */
void Fade(GainRampF* ramp, float from, float to, bool animate)
{
    // The start value is forced first, so a fade begins at from even if an earlier one on the same
    // ramp had not finished.
    GainRampF::SetGain(ramp, from);
    GainRampF::RampTo(ramp, to, animate);
}

void Fade(GainRampD* ramp, double from, double to, bool animate)
{
    GainRampD::SetGain(ramp, from);
    GainRampD::RampTo(ramp, to, animate);
}

// Returns null with csimNoMemory when an allocation or the netlist conversion fails. Once the pair
// exists it is returned whatever Init reports, so the caller has to look at both the pointer and
// the status. The list is freed here only on the paths that never reach Init.
CSimPair* BuildPair(const NetlistEntry* netlist, int32_t count, int32_t outputNode, int32_t channels, float rate,
                    int32_t* status)
{
    *status = csimNoMemory;
    ElementList* list = ElementList::New();
    if (list == nullptr)
        return nullptr;
    if (ElementList::FromNetlist(list, netlist, count) != csimOk)
    {
        ElementList::Free(list);
        return nullptr;
    }
    CSimPair* pair = CSimPair::Create(channels, rate);
    if (pair == nullptr)
    {
        ElementList::Free(list);
        return nullptr;
    }
    *status = CSimPair::Init(pair, list, outputNode);
    return pair;
}

// No node of either circuit comes near 10 kV from a signal a host means: a
// full-scale sine at the drive's top puts at most about 3.5 V on the EQ
// circuit's nodes, and the amplifier's stay within its 286 V supply, so that
// leaves some 69 dB of headroom above full scale. A state beyond it came from
// an absurd sample (a single 1e10 charges the EQ's input capacitor to some
// 20 kV even at Drive 0) and, left alone, would take seconds to decay.
constexpr double implausibleVolts = 1e4;

bool StateIsPlausible(const CSim* sim)
{
    if (sim->state == nullptr)
        return true;
    // A NaN fails the comparison as an infinity does.
    bool plausible = true;
    // The results are gathered with &= rather than by leaving early, so one bad value in either
    // the current or the previous state of one channel marks the whole simulation.
    for (int32_t c = 0; c < sim->channels; ++c)
        for (int32_t i = 0; i < sim->vectorSize; ++i)
            plausible &= std::fabs(sim->state[c][i]) <= implausibleVolts
                         && std::fabs(sim->previousState[c][i]) <= implausibleVolts;
    return plausible;
}
} // namespace

TubePreFx::TubePreFx(float rate, int32_t channelCount)
    : InterpFx(tag, rate, channelCount, channelCount),
      enabled(false),
      upsampling(false),
      eqOn(false),
      wetFadingIn(false),
      eqFadingIn(false),
      ampPair(nullptr),
      eqPair(nullptr),
      ampInitStatus(0),
      eqInitStatus(0),
      lastStatus(0),
      driveGain(nullptr),
      outputGain(nullptr),
      upsampler(nullptr),
      downsampler(nullptr),
      dryGain(nullptr),
      wetGain(nullptr),
      eqBypassGain(nullptr),
      eqWetGain(nullptr),
      meter(nullptr),
      workLength(0),
      workF(),
      workD(),
      eqDry(),
      eqDirty(false),
      fatDirty(false),
      driveDb(0.0f),
      moveFromDb(0.0f),
      moveLength(0),
      moveRemaining(0),
      channels(channelCount < 0 ? 0 : (channelCount > maxChannels ? maxChannels : channelCount)),
      valid(false)
{
    // Both pairs start at the plain sample rate, matching upsampling being false; ApplyUpsample
    // changes the rate later.
    eqPair = BuildPair(EqNetlist, EqNetlistCount, EqOutputNode, channels, rate, &eqInitStatus);
    ampPair = BuildPair(AmpNetlist, AmpNetlistCount, AmpOutputNode, channels, rate, &ampInitStatus);

    driveGain = NewGainRampF(channels);
    outputGain = NewGainRampF(channels);
    dryGain = NewGainRampF(channels);
    wetGain = NewGainRampF(channels);
    eqBypassGain = NewGainRampD(channels);
    eqWetGain = NewGainRampD(channels);

    meter = static_cast<PeakMeter*>(KaMalloc(sizeof(PeakMeter)));
    if (meter != nullptr)
    {
        // KaMalloc returns raw memory, so the object is constructed in place; the destructor
        // mirrors this with an explicit destructor call before KaFree.
        new (meter) PeakMeter;
        PeakMeter::Init(meter, channels);
    }
    upsampler = Upsampler2x::Create(channels);
    downsampler = Downsampler2x::Create(channels);

    // The netlists are fixed, so only a lack of memory can make a circuit fail.
    valid = channels >= 1 && eqInitStatus != csimNoMemory && ampInitStatus != csimNoMemory && eqPair != nullptr && ampPair != nullptr && driveGain != nullptr && outputGain != nullptr
            && dryGain != nullptr && wetGain != nullptr && eqBypassGain != nullptr && eqWetGain != nullptr
            && meter != nullptr && upsampler != nullptr && downsampler != nullptr && commands.capacity > 0
            && paramCapacity > 0;

    fixedBlockMode = true;
    chunkOnly = false;
    blockSize = 256;
    if (valid)
        SetInterpolationLength(256);

    // Twice the block size, because oversampling doubles the samples on their way through the
    // circuits: a block of 256 needs 512 entries per channel.
    workLength = 2 * blockSize;
    for (int32_t c = 0; c < channels; ++c)
    {
        workF[c] = KaCallocArray<float>(workLength);
        workD[c] = KaCallocArray<double>(workLength);
        eqDry[c] = KaCallocArray<double>(workLength);
        valid = valid && workF[c] != nullptr && workD[c] != nullptr && eqDry[c] != nullptr;
    }

    struct CellSpec
    {
        FxParam* cell;
        const char* name;
        float value, min, max;
        FxParamSetter setter;
    };
    const CellSpec cells[] = {
        { &enableParam, "enable", 1.0f, 0.0f, 1.0f, &SetTubePreEnable },
        { &driveParam, "drive", 5.0f, 0.0f, 10.0f, &SetTubePreDrive },
        { &outGainParam, "output gain", 0.0f, -12.0f, 12.0f, &SetTubePreOutGain },
        { &bassParam, "bass", 0.0f, -12.0f, 12.0f, &SetTubePreEqBand },
        { &midParam, "mid", 0.0f, -12.0f, 12.0f, &SetTubePreEqBand },
        { &trebleParam, "treble", 0.0f, -12.0f, 12.0f, &SetTubePreEqBand },
        { &upsampleParam, "upsample", 0.0f, 0.0f, 1.0f, &SetTubePreUpsample },
        { &eqEnableParam, "EQ enable", 1.0f, 0.0f, 1.0f, &SetTubePreEqEnable },
        { &fatParam, "fat", 0.0f, 0.0f, 1.0f, &SetTubePreFatEnable },
    };
    // Every cell is filled before any setter runs: the setters read other
    // cells (the drive's reads the output gain and the fat switch, each band's
    // reads all three bands), and a cell not yet filled holds whatever the
    // effect's memory held.
    for (const CellSpec& spec : cells)
    {
        spec.cell->Set(spec.name, spec.value, spec.min, spec.max, spec.setter, this);
        // AddParam stands left of && so that it runs for each cell, even after an earlier failure
        // has cleared valid.
        valid = AddParam(spec.cell) && valid;
    }
    // Not running yet: every setter acts at once. Oversampling stays off.
    for (const CellSpec& spec : cells)
        if (valid && spec.cell != &upsampleParam)
            spec.setter(spec.cell, this);
    if (!valid && KaLogOn(kaLogCritical))
        KaLogCritical(tag, "out of memory creating the effect for %d channels", (int) channelCount);
}

TubePreFx::~TubePreFx()
{
    // The statistics are read from the active simulations, so this has to come before the pairs
    // are deleted.
    LogStats();
    CSimPair::Delete(eqPair);
    CSimPair::Delete(ampPair);
    KaFree(driveGain);
    KaFree(outputGain);
    KaFree(dryGain);
    KaFree(wetGain);
    KaFree(eqBypassGain);
    KaFree(eqWetGain);
    Upsampler2x::Delete(upsampler);
    Downsampler2x::Delete(downsampler);
    if (meter != nullptr)
    {
        meter->~PeakMeter();
        KaFree(meter);
    }
    // Goes over maxChannels, not channels: the arrays are zero-initialised in the constructor, so
    // slots beyond the channel count hold null.
    for (int32_t c = 0; c < maxChannels; ++c)
    {
        KaFree(workF[c]);
        KaFree(workD[c]);
        KaFree(eqDry[c]);
    }
}

void TubePreFx::LogStats() const
{
    if (!KaLogOn(kaLogInfo))
        return;
    KaLogInfo(tag, "EQ stats:");
    if (eqPair != nullptr)
        CSim::LogStats(eqPair->active);
    if (KaLogOn(kaLogInfo))
        KaLogInfo(tag, "Amp stats:");
    if (ampPair != nullptr)
        CSim::LogStats(ampPair->active);
}

void TubePreFx::BlockStart() {}

// Writes through the ramp and pair pointers without testing them, so it may run only on an effect
// whose allocations succeeded.
void TubePreFx::SetInterpLength(uint64_t n)
{
    GainRampF* fRamps[] = { dryGain, wetGain, driveGain, outputGain };
    for (GainRampF* r : fRamps)
        r->length = n;
    eqBypassGain->length = n;
    eqWetGain->length = n;
    CSimPair::SetXfadeLength(ampPair, n);
    CSimPair::SetXfadeLength(eqPair, n);
}

// Resets the signal memory of the active circuits, the resampling filters and the meter. Gain
// ramps, parameter cells and a drive move under way are left as they are.
void TubePreFx::ClearState()
{
    if (!valid)
        return;
    CSim::Prepare(ampPair->active);
    CSim::Prepare(eqPair->active);
    Upsampler2x::ClearState(upsampler);
    Downsampler2x::ClearState(downsampler);
    PeakMeter::ClearPeaks(meter);
}

//==============================================================================
float TubePreFx::CompensatedOutputGain(const TubePreFx* fx, float driveDb)
{
    const BreakpointTable* curve = fx->fatParam.value == 0.0f ? &DriveCompFatOff : &DriveCompFatOn;
    const float y = BreakpointTable::Lookup(curve, driveDb) + driveDb;
    // The curve value and the drive level are both taken off the requested output gain. If the
    // curve read 5 dB at a drive of -20 dB, y would be -15, and an output gain of 0 dB would give
    // +15 dB, a factor of about 5.6.
    const float difference = fx->outGainParam.value - y;
    return (float) pow(10.0, (double) difference / 20.0);
}

float TubePreFx::DriveDbNow() const
{
    // At rest the target is the current level. Returning here also avoids dividing by moveLength
    // while it is still 0, before the first move.
    if (moveRemaining == 0)
        return driveDb;
    // With 64 of 256 samples left in a move from -40 to 0 dB, done is 0.75 and the drive stands at
    // -10 dB.
    const float done = (float) (moveLength - moveRemaining) / (float) moveLength;
    return moveFromDb + (driveDb - moveFromDb) * done;
}

void TubePreFx::UpdateGains(TubePreFx* fx)
{
    const FxParam& drive = fx->driveParam;
    // Maps the cell's range onto -40 to 0 dB: a drive of 5 in 0 to 10 gives -20 dB and a factor of
    // 0.1, while 10 gives 0 dB and a factor of 1.
    const float x = (drive.value - drive.min) / (drive.max - drive.min) * 40.0f - 40.0f;
    const float driveTarget = (float) pow(10.0, (double) x / 20.0);
    const float outputTarget = CompensatedOutputGain(fx, x);
    const bool animate = fx->Animating();
    // Has to be read before driveDb is overwritten, since DriveDbNow interpolates towards the old
    // target. A drive changed in mid-move then continues from the level reached, without a jump.
    const float from = fx->DriveDbNow();
    fx->driveDb = x;
    // The drive ramps straight in dB. While it moves, the output gain follows
    // the compensation of the drive reached so far, so the level on the way
    // stays what the drives between the two ends give at rest. Ramped on its
    // own, linearly in amplitude, a jump of Drive 0 to 10 swelled some 18 dB
    // above both ends halfway; straight in dB, still 4 dB (the compensation
    // curve is not straight).
    GainRampF::RampToInDb(fx->driveGain, driveTarget, animate);
    if (animate && x != from && fx->driveGain->remaining > 0)
    {
        fx->moveFromDb = from;
        // The length comes from the drive ramp itself, so that the compensation spans the same
        // number of samples as the drive.
        fx->moveLength = fx->driveGain->remaining;
        fx->moveRemaining = fx->moveLength;
        // The output gain's own ramp stops where it stands; the pieces of
        // ProcessOutputGain take over from there.
        GainRampF::SetGain(fx->outputGain, fx->outputGain->gain);
    }
    else if (!animate || fx->moveRemaining == 0)
    {
        // Cancels a move left unfinished when the change is not animated; otherwise
        // ProcessOutputGain would go on steering the output gain along the old path.
        fx->moveRemaining = 0;
        GainRampF::RampToInDb(fx->outputGain, outputTarget, animate);
    }
    // Otherwise the drive ramp runs on, and the output gain's next pieces take
    // up the new output gain or fat curve.
}

// Applies the output gain to n samples in place. During a drive move the block is cut into pieces,
// and each gets a short ramp to the compensation belonging to the drive at its end; without a
// move, the rest of the block is processed in one go.
void TubePreFx::ProcessOutputGain(float** buffer, uint64_t n)
{
    float* at[maxChannels];
    uint64_t done = 0;
    while (done < n)
    {
        uint64_t m = n - done;
        if (moveRemaining > 0)
        {
            // Pieces end where moveRemaining is a multiple of the piece length.
            uint64_t left = moveRemaining % compensationPiece;
            // A remainder of 0 stands for a whole piece. If a piece were 64 samples, 100 remaining
            // would give a first piece of 36, and 64 remaining would give 64 rather than 0, which
            // would make no progress.
            if (left == 0)
                left = compensationPiece;
            // A new ramp is set only at the start of a piece or of the move. When a block ended
            // inside a piece, the next call finds neither condition true and lets the ramp already
            // set run on.
            if (left == compensationPiece || moveRemaining == moveLength)
            {
                // The last piece ends on the drive's target itself.
                const float share = (float) (moveLength - moveRemaining + left) / (float) moveLength;
                // The level is taken at the end of the piece, not at its start. For a move of 256
                // samples from -40 to 0 dB with 128 remaining and a piece of 64, share is 0.75 and
                // reach is -10 dB.
                const float reach = moveRemaining == left ? driveDb : moveFromDb + (driveDb - moveFromDb) * share;
                const uint64_t length = outputGain->length;
                outputGain->length = left;
                GainRampF::RampToInDb(outputGain, CompensatedOutputGain(this, reach), true);
                // The ramp's normal length is put back, so that a later change of the output gain
                // alone uses the full interpolation length and not that of a piece.
                outputGain->length = length;
            }
            m = m < left ? m : left;
            moveRemaining -= m;
        }
        for (int32_t c = 0; c < channels; ++c)
            at[c] = buffer[c] + done;
        GainRampF::Process(outputGain, at, at, m);
        done += m;
    }
}

void TubePreFx::SetPotPair(ElementList* list, const char* first, const char* second, float x,
                           const BreakpointTable* taper, float total)
{
    // The taper gives the first half and the second gets the rest, so the pair keeps its total:
    // 30000 out of 100000 leaves 70000. A half whose name is not in the list is skipped.
    const float a = BreakpointTable::Lookup(taper, x);
    if (CSimElement* e = ElementList::FindByName(list, first))
        e->value = (double) a;
    if (CSimElement* e = ElementList::FindByName(list, second))
        e->value = (double) (total - a);
}

void TubePreFx::UpdateEqCircuit(TubePreFx* fx)
{
    // The standby elements are edited because the active circuit may be producing sound. All three
    // bands are written even if only one changed, as the standby list may still hold older
    // settings; one update therefore covers several band changes.
    ElementList* list = CSimPair::StandbyElements(fx->eqPair);
    SetPotPair(list, "P4a", "P4b", fx->bassParam.value, &BassTaper, 100000.0f);
    SetPotPair(list, "P5a", "P5b", fx->midParam.value, &MidTaper, 100000.0f);
    SetPotPair(list, "P7a", "P7b", fx->trebleParam.value, &TrebleTaper, 500000.0f);
    CSimPair::Update(fx->eqPair, fx->Animating());
    fx->eqDirty = false;
}

//==============================================================================
void TubePreFx::SetTubePreEnable(FxParam* cell, void* ctx)
{
    TubePreFx* fx = Self(ctx);
    if (KaLogOn(kaLogDebug))
        KaLogDebug(tag, "SetTubePreEnable %f", (double) cell->value);
    // The fade is issued before the switch because ApplyEnable resets the circuits when switching
    // off; the other way round, the reset would hit a wet path that has not begun to fade.
    fx->QueueOrRun(&StartEnableXfade);
    fx->QueueOrRun(&ApplyEnable);
}

void TubePreFx::SetTubePreDrive(FxParam*, void* ctx) { UpdateGains(Self(ctx)); }
void TubePreFx::SetTubePreOutGain(FxParam*, void* ctx) { UpdateGains(Self(ctx)); }

void TubePreFx::SetTubePreEqBand(FxParam*, void* ctx)
{
    TubePreFx* fx = Self(ctx);
    // While running the update waits for the processing call, and there for
    // the end of a cross-fade that runs (see SetTubePreFatEnable).
    if (fx->Animating())
        fx->eqDirty = true;
    else
        UpdateEqCircuit(fx);
}

void TubePreFx::SetTubePreUpsample(FxParam* cell, void* ctx)
{
    TubePreFx* fx = Self(ctx);
    if (KaLogOn(kaLogDebug))
        KaLogDebug(tag, "SetTubePreUpsample %f", (double) cell->value);
    // Changing the rate resets all four simulations, which cannot be done under a sounding signal.
    // The wet path is therefore faded out, switched while silent and faded in again, in this
    // order.
    fx->QueueOrRun(&FadeOutWet);
    fx->QueueOrRun(&ApplyUpsample);
    fx->QueueOrRun(&FadeInWet);
}

void TubePreFx::SetTubePreEqEnable(FxParam* cell, void* ctx)
{
    TubePreFx* fx = Self(ctx);
    if (KaLogOn(kaLogDebug))
        KaLogDebug(tag, "SetTubePreEqEnable %f", (double) cell->value);
    // As with the enable switch, the fade precedes the change of state, because ApplyEqEnable
    // resets the equaliser when it goes off.
    fx->QueueOrRun(&StartEqXfade);
    fx->QueueOrRun(&ApplyEqEnable);
}

void TubePreFx::SetTubePreFatEnable(FxParam* cell, void* ctx)
{
    TubePreFx* fx = Self(ctx);
    if (KaLogOn(kaLogDebug))
        KaLogDebug(tag, "SetTubePreFatEnable %f", (double) cell->value);
    // A change during the pair's cross-fade neither cuts it short nor starts
    // it over (a switch toggled faster than the fade would click, or never
    // arrive): it waits for the fade's end.
    if (fx->Animating() && fx->ampPair->remaining > 0)
        fx->fatDirty = true;
    else
        ApplyFat(fx);
}

void TubePreFx::ApplyFat(TubePreFx* fx)
{
    if (CSimElement* ck1 = ElementList::FindByName(CSimPair::StandbyElements(fx->ampPair), "Ck1"))
        ck1->value = fx->fatParam.value != 0.0f ? 2.2e-5 : 1e-9;
    CSimPair::Update(fx->ampPair, fx->Animating());
    // The compensation curve depends on the fat switch, so the output gain has to be worked out
    // again even though the drive has not changed.
    UpdateGains(fx);
    fx->fatDirty = false;
}

void TubePreFx::TakeUpWaitingFat()
{
    // ApplyFat reads the cell at this moment, so several toggles during one fade collapse into a
    // single update with the latest value.
    if (fatDirty && ampPair->remaining == 0)
        ApplyFat(this);
}

//==============================================================================
void TubePreFx::StartEnableXfade(InterpFx* base)
{
    TubePreFx* fx = Self(base);
    fx->StartInterp();
    const bool animate = fx->Animating();
    if (fx->enableParam.value == 0.0f)
    {
        // This flag decides where ProcessInterp applies the wet gain: behind the circuits when
        // fading out, so that their tail fades too, and in front of them when fading in, so that
        // they meet a signal growing from zero.
        fx->wetFadingIn = false;
        Fade(fx->wetGain, 1.0f, 0.0f, animate);
        Fade(fx->dryGain, 0.0f, 1.0f, animate);
    }
    else
    {
        fx->wetFadingIn = true;
        Fade(fx->wetGain, 0.0f, 1.0f, animate);
        Fade(fx->dryGain, 1.0f, 0.0f, animate);
    }
}

void TubePreFx::ApplyEnable(InterpFx* base)
{
    TubePreFx* fx = Self(base);
    fx->enabled = fx->enableParam.value != 0.0f;
    if (!fx->enabled)
    {
        // Switching on again starts both circuits from rest.
        CSim::Prepare(fx->eqPair->active);
        CSim::Prepare(fx->ampPair->active);
    }
}

void TubePreFx::StartEqXfade(InterpFx* base)
{
    TubePreFx* fx = Self(base);
    fx->StartInterp();
    const bool animate = fx->Animating();
    if (fx->eqEnableParam.value == 0.0f)
    {
        fx->eqFadingIn = false;
        Fade(fx->eqWetGain, 1.0, 0.0, animate);
        Fade(fx->eqBypassGain, 0.0, 1.0, animate);
    }
    else
    {
        fx->eqFadingIn = true;
        Fade(fx->eqWetGain, 0.0, 1.0, animate);
        Fade(fx->eqBypassGain, 1.0, 0.0, animate);
    }
}

void TubePreFx::ApplyEqEnable(InterpFx* base)
{
    TubePreFx* fx = Self(base);
    // The steady path includes the equaliser from here on, or leaves it out; when it goes off, its
    // active circuit is reset so that a later fade-in does not meet an old state.
    fx->eqOn = fx->eqEnableParam.value != 0.0f;
    if (!fx->eqOn)
        CSim::Prepare(fx->eqPair->active);
}

void TubePreFx::FadeOutWet(InterpFx* base)
{
    TubePreFx* fx = Self(base);
    // While the effect is off, the wet path is not heard, so the rate can change without a fade;
    // FadeInWet skips its part on the same test.
    if (!fx->enabled)
        return;
    fx->StartInterp();
    fx->wetFadingIn = false;
    Fade(fx->wetGain, 1.0f, 0.0f, fx->Animating());
    // ProcessInterp adds the dry path on every call. Holding its gain at 0 makes this a dip to
    // silence and back rather than a cross-fade to the unprocessed input.
    GainRampF::SetGain(fx->dryGain, 0.0f);
}

void TubePreFx::ApplyUpsample(InterpFx* base)
{
    TubePreFx* fx = Self(base);
    fx->upsampling = fx->upsampleParam.value != 0.0f;
    const float rate = fx->upsampling ? 2.0f * fx->sampleRate : fx->sampleRate;
    // The standby simulations are included because the next circuit update brings them into use,
    // and they must then run at the same rate as the active ones.
    CSim* sims[] = { fx->eqPair->simA, fx->eqPair->simB, fx->ampPair->simA, fx->ampPair->simB };
    for (CSim* sim : sims)
    {
        sim->sampleRate = rate;
        CSim::Prepare(sim);
    }
}

void TubePreFx::FadeInWet(InterpFx* base)
{
    TubePreFx* fx = Self(base);
    if (!fx->enabled)
        return;
    fx->StartInterp();
    fx->wetFadingIn = true;
    Fade(fx->wetGain, 0.0f, 1.0f, fx->Animating());
}

//==============================================================================
void TubePreFx::LogStatus(int32_t status)
{
    if (status == 0)
        return;
    if (KaLogOn(kaLogError))
        KaLogError(tag, "TubePreProcess status %d\n", (int) status);
    // Successful calls return above, so this keeps the latest failure until another one replaces
    // it.
    lastStatus = status;
}

void TubePreFx::RecoverCircuits()
{
    CSimPair* pairs[] = { eqPair, ampPair };
    for (CSimPair* pair : pairs)
    {
        // Each simulation is judged separately, standby included, so a sound one keeps its state
        // while its partner goes back to the operating point.
        CSim* sims[] = { pair->active, pair->standby };
        for (CSim* sim : sims)
        {
            if (StateIsPlausible(sim))
                continue;
            CSim::Prepare(sim);
            if (KaLogOn(kaLogError))
                KaLogError(tag,
                           "%s circuit state not finite or beyond 10 kV (absurd input?): back to its operating point",
                           pair == eqPair ? "EQ" : "amp");
        }
    }
}

// The steady chain at whatever rate the caller feeds it. The out buffer doubles as scratch for the
// driven signal, and in may be the same buffer, as it is in the oversampled call.
int32_t TubePreFx::TubePreProcess(float** in, float** out, uint64_t n)
{
    TakeUpWaitingFat();
    GainRampF::Process(driveGain, in, out, n);
    FloatToDouble(workD, out, channels, n);
    if (eqOn)
    {
        // With the equaliser off this test is not reached, so band changes stay marked in eqDirty
        // until a call that runs the equaliser takes them up.
        if (eqDirty && eqPair->remaining == 0)
            UpdateEqCircuit(this);
        const int32_t status = CSimPair::Process(eqPair, workD, workD, n);
        if (status != 0)
            return status;
    }
    const int32_t status = CSimPair::Process(ampPair, workD, workD, n);
    if (status != 0)
        return status;
    DoubleToFloat(out, workD, channels, n);
    ProcessOutputGain(out, n);
    return 0;
}

int32_t TubePreFx::TubePreProcessXfade(float** in, float** out, uint64_t n)
{
    TakeUpWaitingFat();
    GainRampF::Process(driveGain, in, out, n);
    FloatToDouble(workD, out, channels, n);
    // The bypass share has to be copied to eqDry before the equaliser overwrites workD in place.
    GainRampD::Process(eqBypassGain, workD, eqDry, n);
    if (eqFadingIn)
        GainRampD::Process(eqWetGain, workD, workD, n);
    if (eqDirty && eqPair->remaining == 0)
        UpdateEqCircuit(this);
    int32_t status = CSimPair::Process(eqPair, workD, workD, n);
    if (status != 0)
        return status;
    if (!eqFadingIn)
        GainRampD::Process(eqWetGain, workD, workD, n);
    // Both equaliser paths are summed ahead of the amplifier, so its nonlinear stages see one
    // combined signal, as they do in the steady state.
    AddChannelsD(workD, eqDry, channels, n);
    status = CSimPair::Process(ampPair, workD, workD, n);
    if (status != 0)
        return status;
    DoubleToFloat(out, workD, channels, n);
    ProcessOutputGain(out, n);
    return 0;
}

void TubePreFx::ProcessSteady(const float** in, float** out, uint64_t n)
{
    // An effect that failed to build passes its input through and leaves the meter alone, as that
    // may be one of the objects missing.
    if (!valid)
    {
        CopyChannelsF(out, in, numOut, n);
        return;
    }
    if (!enabled)
    {
        CopyChannelsF(out, in, channels, n);
    }
    else
    {
        CopyChannelsF(workF, in, channels, n);
        if (upsampling)
        {
            Upsampler2x::Process(upsampler, workF, workF, n);
            // The circuits see 2n samples here, so n may not exceed half of workLength, which is
            // the block size.
            LogStatus(TubePreProcess(workF, workF, 2 * n));
            Downsampler2x::Process(downsampler, workF, out, 2 * n, nullptr);
        }
        else
        {
            LogStatus(TubePreProcess(workF, out, n));
        }
        RecoverCircuits();
    }
    PeakMeter::Process(meter, out, n);
}

// Tests neither enabled nor eqOn: the resting values of the wet, dry and equaliser gains carry
// those states, so a fade of one switch leaves the other's path as it was.
void TubePreFx::ProcessInterp(const float** in, float** out, uint64_t n)
{
    if (!valid)
    {
        CopyChannelsF(out, in, numOut, n);
        return;
    }
    // Counts samples at the circuits' rate. The wet and dry gains lie outside the resampling and
    // run over n samples, the drive, equaliser and output gains inside it over m.
    const uint64_t m = upsampling ? 2 * n : n;
    TakeUpWaitingFat();
    CopyChannelsF(workF, in, channels, n);
    if (wetFadingIn)
        GainRampF::Process(wetGain, workF, workF, n);
    if (upsampling)
        Upsampler2x::Process(upsampler, workF, workF, n);
    GainRampF::Process(driveGain, workF, workF, m);
    FloatToDouble(workD, workF, channels, m);
    GainRampD::Process(eqBypassGain, workD, eqDry, m);
    if (eqFadingIn)
        GainRampD::Process(eqWetGain, workD, workD, m);
    if (eqDirty && eqPair->remaining == 0)
        UpdateEqCircuit(this);
    int32_t status = CSimPair::Process(eqPair, workD, workD, m);
    // A failing circuit skips the remaining circuit stages only; the wet fade, the dry mix and the
    // meter below still run, so the fades keep advancing.
    if (status == 0)
    {
        if (!eqFadingIn)
            GainRampD::Process(eqWetGain, workD, workD, m);
        AddChannelsD(workD, eqDry, channels, m);
        status = CSimPair::Process(ampPair, workD, workD, m);
        if (status == 0)
        {
            DoubleToFloat(workF, workD, channels, m);
            ProcessOutputGain(workF, m);
        }
    }
    LogStatus(status);
    RecoverCircuits();
    if (upsampling)
        Downsampler2x::Process(downsampler, workF, workF, m, nullptr);
    if (!wetFadingIn)
        GainRampF::Process(wetGain, workF, workF, n);
    // Nothing is written to out before this last read of in, so the dry signal is still the
    // untouched input even if both are the same buffer.
    GainRampF::Process(dryGain, in, out, n);
    AddChannelsF(out, workF, channels, n);
    PeakMeter::Process(meter, out, n);
}

//==============================================================================
int32_t TubePreFx::ReadMeter(TubePreFx* fx, float* left, float* right)
{
    // A peak of 0 would give minus infinity, and a NaN fails the comparison too; both read as
    // -144. A peak of 0.5 gives about -6 dB.
    auto level = [](float p) { return p > 0.0f ? (float) (20.0 * log10((double) p)) : -144.0f; };
    PeakMeter* meter = fx->meter;
    // With a single input channel there is no second peak to take, so the largest one is reported
    // on both sides.
    if (fx->numIn == 1)
    {
        const float p = PeakMeter::TakeLargestPeak(meter);
        *left = level(p);
        *right = *left;
    }
    else
    {
        *left = level(PeakMeter::TakePeak(meter, 0));
        *right = level(PeakMeter::TakePeak(meter, 1));
    }
    return PeakMeter::TakeSamples(meter) > 0 ? 1 : 0;
}
