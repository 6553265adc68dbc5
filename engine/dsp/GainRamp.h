#pragma once
// A gain that either stays constant or moves linearly to a target over a set
// number of samples, applied to a channel set (an array of per-channel
// pointers to contiguous samples). GainRampF works on 32-bit float sets,
// GainRampD on 64-bit ones; both keep their gain, step and target in their
// own precision.
//
// The running gain is accumulated by repeated addition of step, never
// recomputed from the start of the ramp, and is set exactly to target once
// the ramp's last sample has been processed, so a ramp of length L lands on
// its target after L samples however the blocks are split.
//
// GainRampF::RampToInDb starts a ramp that moves straight in dB instead (the
// gain multiplied by a constant ratio each sample), so that two such ramps of
// one length move their product straight in dB too, between its end values.
//
// Input and output set may be the same set (in place); otherwise a channel's
// input and output buffers must not overlap. At most gainRampMaxChannels
// channels are processed. Processing never allocates, locks or logs; once a
// ramp has ended every block is one flat multiply per channel.

#include <cstdint>

constexpr int32_t gainRampMaxChannels = 8;

struct GainRampF
{
    int32_t channels;   // channels processed, 1 to 8
    float gain;         // current gain
    float step;         // gain change per sample while a ramp runs
    float target;       // gain at which the running ramp ends
    uint64_t length;    // ramp length in samples, used when a ramp is started
    uint64_t remaining; // samples left of the running ramp; 0: no ramp runs
    int32_t inDb;       // 1: the running ramp multiplies the gain by step per sample

    /** Fills a ramp as its owner creates it: the channel count, gain 1,
        step 0, target 0, length 128, no ramp running. */
    static void Init(GainRampF* ramp, int32_t channels);

    /** out[c][i] = gain * in[c][i] for every channel of the ramp. */
    static void ApplyConstant(const GainRampF* ramp, const float* const* in, float* const* out, uint64_t n);
    /** Applies the ramp (or the constant gain) to n samples of every channel. */
    static void Process(GainRampF* ramp, const float* const* in, float* const* out, uint64_t n);
    /** gain = g; any running ramp stops. */
    static void SetGain(GainRampF* ramp, float g);
    /** Without animate the gain jumps to target and any ramp stops. With
        animate a ramp of length samples starts, except when length is 0 or
        target equals the current gain: then only the gain is set, and a
        running ramp is left to carry on. */
    static void RampTo(GainRampF* ramp, float target, bool animate);
    /** As RampTo, but the ramp it starts moves straight in dB: step is the
        ratio of one sample, (target / gain) ^ (1 / length). A gain or target
        that is not above 0 has no dB value: the ramp is then linear. */
    static void RampToInDb(GainRampF* ramp, float target, bool animate);
};

struct GainRampD
{
    int32_t channels;   // channels processed, 1 to 8
    double gain;        // current gain
    double step;        // gain change per sample while a ramp runs
    double target;      // gain at which the running ramp ends
    uint64_t length;    // ramp length in samples, used when a ramp is started
    uint64_t remaining; // samples left of the running ramp; 0: no ramp runs
    int32_t inDb;       // always 0: the ramps of this precision are linear

    static void ApplyConstant(const GainRampD* ramp, const double* const* in, double* const* out, uint64_t n);
    static void Process(GainRampD* ramp, const double* const* in, double* const* out, uint64_t n);
    /** The gains Process would apply to each of the next n samples, into
        gains, the ramp advanced as Process advances it: a channel processed
        as gains[i] * x[i] gets Process's bits. */
    static void Gains(GainRampD* ramp, double* gains, uint64_t n);
    static void SetGain(GainRampD* ramp, double g);
    static void RampTo(GainRampD* ramp, double target, bool animate);
};

/** A GainRampF from the allocation hooks, filled by GainRampF::Init; null when
    memory runs out. Released with KaFree. */
GainRampF* NewGainRampF(int32_t channels);

/** A GainRampD from the allocation hooks with the channel count, gain 1,
    step 0, target 0, length 0 and no ramp running; null when memory runs out.
    The owner sets length before it ramps. Released with KaFree. */
GainRampD* NewGainRampD(int32_t channels);
