#pragma once
// Two simulators of one circuit that let the effect change an element (a pot
// position, a capacitor) while audio runs, without a click. The active
// simulator produces the output; the standby one receives the new element
// values. CSimPair::Update prepares the standby circuit, hands it the active
// circuit's present state and cross-fades from the active to the standby
// output over a fixed number of samples (256 in the product); at the end of
// the fade the two swap roles.
//
// To change values: write them into the elements of CSimPair::StandbyElements
// (found by name), then CSimPair::Update. Processing never allocates; the
// scratch buffers are allocated by CSimPair::SetXfadeLength only.

#include "engine/circuit/CSim.h"
#include "engine/dsp/GainRamp.h"

#include <cstdint>

struct CSimPair
{
    int32_t channels;     // 1 to 8
    float sampleRate;     // hertz, given at creation
    int32_t dual;         // 1: both simulators hold the same netlist in the same layout
    CSim* simA;           // owned
    CSim* simB;           // owned
    GainRampD* fadeOut;   // multiplies the active output during a fade: 1 down to 0
    GainRampD* fadeIn;    // multiplies the standby output during a fade: 0 up to 1
    uint64_t xfadeLength; // samples of one cross-fade (256 from creation)
    uint64_t remaining;   // samples left in the running fade; 0 when none runs
    int32_t selection;    // 0: A active, B standby; 1: the reverse
    CSim* active;         // the simulator producing the output
    CSim* standby;        // the simulator receiving new values
    double** scratch;     // channels buffers of xfadeLength doubles: the standby output during a fade

    /** A new pair: dual, two empty simulators, both gains, A active, scratch
        buffers for a 256-sample fade. Null when memory runs out. */
    static CSimPair* Create(int32_t channels, float sampleRate);

    /** Sets the cross-fade length (at least 1) and reallocates the scratch
        buffers. Refused while a fade runs, whose buffers are in use. */
    static void SetXfadeLength(CSimPair* pair, uint64_t length);

    /** Initialises the active simulator with the list (which it takes) and,
        when dual, the standby one with a copy. The first non-zero status. */
    static int32_t Init(CSimPair* pair, ElementList* elements, int32_t outputNode);

    /** Processes n samples; in and out are channel pointer arrays and may be
        the same buffers. The status of the last solve that ran (0 or
        csimSingular); a failed solve leaves its stretch of output unwritten. */
    static int32_t Process(CSimPair* pair, const double* const* in, double* const* out, uint64_t n);

    /** Applies the standby simulator's new element values: prepares it, gives
        it the active state, then cross-fades (running) or swaps at once. A new
        update during a fade starts the fade over while running; not running,
        it ends the fade. */
    static void Update(CSimPair* pair, bool running);

    /** Exchanges the roles; when dual, the new standby takes the new active's
        element values. */
    static void Swap(CSimPair* pair);

    /** Frees both simulators, the gains, the scratch buffers and the pair;
        null is ignored. */
    static void Delete(CSimPair* pair);

    /** The standby solve into the scratch buffers with the fade-in gain, the
        active solve into the output with the fade-out gain, and their sum,
        for the whole count (at most the cross-fade length), without counting
        the fade down or swapping. A failing solve's status at once. */
    static int32_t ProcessCrossfade(CSimPair* pair, const double* const* in, double* const* out, uint64_t n);

    /** Sets active and standby from the selection flag. */
    static void SelectActive(CSimPair* pair);

    /** Writes the rate into both simulators and prepares A, then B; B's
        status. */
    static int32_t SetSampleRate(CSimPair* pair, float rate);

    /** The standby simulator's element list: where new values are written. */
    static ElementList* StandbyElements(CSimPair* pair);

    /** One simulator's solve, chosen by its kind (linear, Newton from the
        stored constant part, or full Newton). */
    static int32_t Solve(CSim* sim, const double* const* in, double* const* out, uint64_t n);
};
