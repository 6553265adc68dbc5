#pragma once
// The product's effect: a drive gain, the three-band equaliser circuit, the
// two-stage triode circuit and an output gain, run sample by sample in double
// precision on one or two channels, with click-free cross-fades when the
// effect or the equaliser is switched, ramped gains, a fat switch that changes
// the first stage's cathode capacitor, a dormant 2x oversampling path, and a
// peak meter on the output.
//
// Parameters are nine cells whose setters run on the audio thread. Switches
// are queued commands that run between 256-sample interpolation stretches;
// gain changes ramp over 256 samples and circuit changes cross-fade the
// circuit pairs over 256 samples. Processing runs in fixed 256-sample
// sub-blocks and allocates nothing.

#include "engine/circuit/CSimPair.h"
#include "engine/dsp/Downsampler2x.h"
#include "engine/dsp/GainRamp.h"
#include "engine/fx/InterpFx.h"
#include "engine/dsp/PeakMeter.h"
#include "engine/dsp/Upsampler2x.h"

#include <cstdint>

struct BreakpointTable;

class TubePreFx : public InterpFx
{
public:
    /** Channels beyond this are refused by the wrapper. */
    static constexpr int32_t maxChannels = 2;

    TubePreFx(float sampleRate, int32_t channels);
    ~TubePreFx() override;

    /** Whether construction got every buffer and both circuits; an effect
        without them must not process. */
    bool IsValid() const { return valid; }

    //==========================================================================
    // Overrides.
    void BlockStart() override;
    void ClearState() override;
    void SetInterpLength(uint64_t n) override;
    void ProcessInterp(const float** in, float** out, uint64_t n) override;
    void ProcessSteady(const float** in, float** out, uint64_t n) override;

    //==========================================================================
    // Setters (FxParam::setter), called with the cell and the effect.
    static void SetTubePreEnable(FxParam* cell, void* ctx);
    static void SetTubePreDrive(FxParam* cell, void* ctx);
    static void SetTubePreOutGain(FxParam* cell, void* ctx);
    static void SetTubePreEqBand(FxParam* cell, void* ctx);
    static void SetTubePreUpsample(FxParam* cell, void* ctx);
    static void SetTubePreEqEnable(FxParam* cell, void* ctx);
    static void SetTubePreFatEnable(FxParam* cell, void* ctx);

    // Commands, queued while running.
    static void StartEnableXfade(InterpFx* fx);
    static void ApplyEnable(InterpFx* fx);
    static void StartEqXfade(InterpFx* fx);
    static void ApplyEqEnable(InterpFx* fx);
    static void FadeOutWet(InterpFx* fx);
    static void ApplyUpsample(InterpFx* fx);
    static void FadeInWet(InterpFx* fx);

    /** Drive and output gain targets from the drive, fat and output gain
        cells. */
    static void UpdateGains(TubePreFx* fx);
    /** The output gain that compensates a drive of driveDb (-40 to 0 dB) at
        the present fat and output gain cells. */
    static float CompensatedOutputGain(const TubePreFx* fx, float driveDb);
    /** Pot values from the tapers into the EQ pair's standby circuit, then
        the pair's update. */
    static void UpdateEqCircuit(TubePreFx* fx);
    /** Sets the first named element to the taper's value at x and the second
        to total minus it; a name that is not found is skipped. */
    static void SetPotPair(ElementList* list, const char* first, const char* second, float x,
                           const BreakpointTable* taper, float total);

    /** The chain without cross-fades: drive, EQ (when on), amplifier, output
        gain. A circuit's non-zero status at once. */
    int32_t TubePreProcess(float** in, float** out, uint64_t n);
    /** The chain with the EQ cross-fade, without the dry/wet mix and
        oversampling; the first non-zero status, not logged. */
    int32_t TubePreProcessXfade(float** in, float** out, uint64_t n);

    /** Message thread: the meter's levels in dB (-144 for silence) and whether
        samples were processed since the previous reading; clears what it
        reads. */
    static int32_t ReadMeter(TubePreFx* fx, float* left, float* right);

    /** The solver statistics of both circuits at log level 3. */
    void LogStats() const;

    //==========================================================================
    bool enabled;     // the steady path processes (else copies input to output)
    bool upsampling;  // the 2x oversampling path is in use
    bool eqOn;        // the steady path includes the EQ circuit
    bool wetFadingIn; // during an interpolation wetGain applies to the chain's input (else its output)
    bool eqFadingIn;  // during an interpolation eqWetGain applies before the EQ (else after it)
    CSimPair* ampPair;
    CSimPair* eqPair;
    int32_t ampInitStatus;
    int32_t eqInitStatus;
    int32_t lastStatus;     // last non-zero processing status
    GainRampF* driveGain;
    GainRampF* outputGain;
    Upsampler2x* upsampler;
    Downsampler2x* downsampler;
    GainRampF* dryGain;     // the unprocessed input during interpolations
    GainRampF* wetGain;     // the processed signal during interpolations
    GainRampD* eqBypassGain;// the signal around the EQ during interpolations
    GainRampD* eqWetGain;   // the EQ circuit's signal during interpolations
    PeakMeter* meter;       // output peaks, shared with the message thread
    uint64_t workLength;    // samples per work buffer: 2 x blockSize
    float* workF[maxChannels];
    double* workD[maxChannels];
    double* eqDry[maxChannels];
    FxParam enableParam;
    FxParam driveParam;
    FxParam outGainParam;
    FxParam bassParam;
    FxParam midParam;
    FxParam trebleParam;
    FxParam upsampleParam;
    FxParam eqEnableParam;
    FxParam fatParam;
    bool eqDirty;  // band values changed while running: update at the next processing call that runs the EQ
                   // once the EQ pair's cross-fade (if one runs) is over
    bool fatDirty; // the fat value changed during the amplifier pair's cross-fade: taken up when it is over
    // While the drive ramps, the output gain follows the compensation of the
    // drive it has reached, in pieces of compensationPiece samples, each
    // straight in dB; otherwise it ramps on its own, as the drive gain does.
    float driveDb;          // the drive in dB that driveGain is at or ramping to
    float moveFromDb;       // the drive in dB where the running drive ramp started
    uint64_t moveLength;    // output-gain samples of the running drive ramp
    uint64_t moveRemaining; // of them still to come; 0: no drive ramp runs
    static constexpr uint64_t compensationPiece = 32;

private:
    /** A circuit whose state is no longer finite (a NaN or infinity reached
        it) or lies beyond any physical voltage (an absurd but finite sample)
        goes back to its operating point, so one bad sample cannot silence or
        blast the rest of the session. */
    void RecoverCircuits();
    void LogStatus(int32_t status);
    /** "Ck1" from the fat cell into the amplifier pair's standby circuit, the
        pair's update and the gains. */
    static void ApplyFat(TubePreFx* fx);
    /** A fat change that waited for the amplifier pair's cross-fade to end:
        one further fade, to the latest value. */
    void TakeUpWaitingFat();
    /** The drive in dB that the drive gain has reached. */
    float DriveDbNow() const;
    /** The output gain on n samples of the chain, in place. */
    void ProcessOutputGain(float** buffer, uint64_t n);

    int32_t channels;
    bool valid;
};
