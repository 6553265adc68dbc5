// The cross-fading simulator pair: updates while running and not, the fade
// split over blocks, the swap with its value hand-over, and failed solves.

#include "engine/base/Alloc.h"
#include "engine/circuit/CSimPair.h"
#include "engine/tubepre/Netlists.h"
#include "engine/tubepre/TubeTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr float rate = 48000.0f;

CSimPair* NewEqPair(int32_t channels)
{
    CSimPair* pair = CSimPair::Create(channels, rate);
    ElementList* list = ElementList::New();
    ElementList::FromNetlist(list, EqNetlist, EqNetlistCount);
    EXPECT_EQ(CSimPair::Init(pair, list, EqOutputNode), 0);
    return pair;
}

/** A lone simulator of the EQ circuit with the given bass pot, for reference outputs. */
CSim* NewEqSim(double p4a)
{
    CSim* sim = CSim::Create(1, rate);
    ElementList* list = ElementList::New();
    ElementList::FromNetlist(list, EqNetlist, EqNetlistCount);
    ElementList::FindByName(list, "P4a")->value = p4a;
    ElementList::FindByName(list, "P4b")->value = 100000.0 - p4a;
    EXPECT_EQ(CSim::Init(sim, list, EqOutputNode), 0);
    return sim;
}

std::vector<double> Tone(size_t n, double phase = 0.0)
{
    std::vector<double> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = 0.3 * std::sin(2.0 * M_PI * 110.0 * (double) i / rate + phase)
               + 0.1 * std::sin(2.0 * M_PI * 3100.0 * (double) i / rate);
    return x;
}

void SetBass(CSimPair* pair, double p4a)
{
    ElementList* list = CSimPair::StandbyElements(pair);
    ElementList::FindByName(list, "P4a")->value = p4a;
    ElementList::FindByName(list, "P4b")->value = 100000.0 - p4a;
}

int32_t RunPair(CSimPair* pair, const std::vector<double>& in, std::vector<double>& out, size_t from, size_t n)
{
    const double* ins[1] = { in.data() + from };
    double* outs[1] = { out.data() + from };
    return CSimPair::Process(pair, ins, outs, n);
}

int32_t RunSim(CSim* sim, const std::vector<double>& in, std::vector<double>& out, size_t from, size_t n)
{
    const double* ins[1] = { in.data() + from };
    double* outs[1] = { out.data() + from };
    return CSimPair::Solve(sim, ins, outs, n);
}
} // namespace

TEST(CSimPairTest, UpdateWhileNotRunningSwapsAtOnceWithTheState)
{
    CSimPair* pair = NewEqPair(1);
    EXPECT_EQ(pair->active, pair->simA);
    const std::vector<double> in = Tone(300);
    std::vector<double> out(300);
    RunPair(pair, in, out, 0, 300); // A now holds a non-trivial state

    SetBass(pair, 90000.0);
    CSimPair::Update(pair, false);
    EXPECT_EQ(pair->active, pair->simB);
    EXPECT_EQ(pair->remaining, 0u);
    for (int32_t i = 0; i < pair->simA->vectorSize; ++i)
    {
        EXPECT_EQ(pair->simB->state[0][i], pair->simA->state[0][i]);
        EXPECT_EQ(pair->simB->previousState[0][i], pair->simA->state[0][i]);
    }
    // The new standby (A) carries the values in use, so the next change
    // starts from them.
    EXPECT_EQ(ElementList::FindByName(pair->simA->elements, "P4a")->value, 90000.0);
    CSimPair::Delete(pair);
}

// A 256-sample fade processed in blocks of 100: the first two blocks mix both
// circuits, the third mixes 56 samples, swaps, and runs the new circuit alone
// for the last 44. The mix is old x (1 -> 0) + new x (0 -> 1), sample by sample.
// The references run the stretch in one call: the linear solve takes the
// state back from its state-space form at the end of each call, so another
// split of the samples differs by rounding (the signal is 0.4 at most).
TEST(CSimPairTest, FadeSplitOverBlocks)
{
    constexpr double splitRounding = 1e-14;
    CSimPair* pair = NewEqPair(1);
    CSim* oldRef = NewEqSim(50000.0);
    CSim* newRef = NewEqSim(90000.0);
    const std::vector<double> in = Tone(512);
    std::vector<double> out(512), oldOut(512), newOut(512);

    RunPair(pair, in, out, 0, 200);
    RunSim(oldRef, in, oldOut, 0, 200);

    SetBass(pair, 90000.0);
    CSimPair::Update(pair, true);
    // The reference for the new circuit starts from the old one's state, as the standby does.
    CSim::CopyState(newRef, oldRef);
    EXPECT_EQ(pair->remaining, 256u);
    CSim* oldActive = pair->active;

    for (size_t block = 0; block < 3; ++block)
        ASSERT_EQ(RunPair(pair, in, out, 200 + 100 * block, 100), 0);
    RunSim(oldRef, in, oldOut, 200, 300);
    RunSim(newRef, in, newOut, 200, 300);
    EXPECT_NE(pair->active, oldActive) << "swapped after 256 samples";
    EXPECT_EQ(pair->remaining, 0u);

    GainRampD* down = NewGainRampD(1);
    GainRampD* up = NewGainRampD(1);
    down->length = up->length = 256;
    GainRampD::SetGain(down, 1.0);
    GainRampD::RampTo(down, 0.0, true);
    GainRampD::SetGain(up, 0.0);
    GainRampD::RampTo(up, 1.0, true);
    for (size_t i = 0; i < 256; ++i)
    {
        double a = oldOut[200 + i], b = newOut[200 + i];
        double* pa[1] = { &a };
        double* pb[1] = { &b };
        GainRampD::Process(down, pa, pa, 1);
        GainRampD::Process(up, pb, pb, 1);
        EXPECT_NEAR(out[200 + i], a + b, splitRounding) << "mixed sample " << i;
    }
    for (size_t i = 256; i < 300; ++i)
        EXPECT_NEAR(out[200 + i], newOut[200 + i], splitRounding) << "new circuit alone at " << i;
    EXPECT_NE(out[201], newOut[201]) << "the fade starts on the old circuit";
    KaFree(down);
    KaFree(up);
    CSim::Delete(oldRef);
    CSim::Delete(newRef);
    CSimPair::Delete(pair);
}

TEST(CSimPairTest, UpdateDuringAFadeStartsItOver)
{
    CSimPair* pair = NewEqPair(1);
    const std::vector<double> in = Tone(600);
    std::vector<double> out(600);
    RunPair(pair, in, out, 0, 100);
    SetBass(pair, 90000.0);
    CSimPair::Update(pair, true);
    RunPair(pair, in, out, 100, 100);
    EXPECT_EQ(pair->remaining, 156u);

    SetBass(pair, 20000.0);
    CSimPair::Update(pair, true);
    EXPECT_EQ(pair->remaining, 256u);
    EXPECT_EQ(pair->fadeOut->gain, 1.0);
    EXPECT_EQ(pair->fadeIn->gain, 0.0);

    // The first sample after the restart is the active circuit's alone.
    CSim* activeRef = CSim::Create(1, rate);
    ElementList* copy = ElementList::Copy(pair->active->elements);
    ASSERT_EQ(CSim::Init(activeRef, copy, EqOutputNode), 0);
    CSim::CopyState(activeRef, pair->active);
    std::vector<double> ref(600);
    RunSim(activeRef, in, ref, 200, 1);
    RunPair(pair, in, out, 200, 1);
    EXPECT_EQ(out[200], ref[200]);

    RunPair(pair, in, out, 201, 300);
    EXPECT_EQ(ElementList::FindByName(pair->active->elements, "P4a")->value, 20000.0);
    EXPECT_EQ(ElementList::FindByName(pair->standby->elements, "P4a")->value, 20000.0);
    CSim::Delete(activeRef);
    CSimPair::Delete(pair);
}

// Not running (after a reset), an update during a fade swaps at once and ends
// the fade: the old active simulator has taken the new values unprepared, and
// run on in the fade it would diverge.
TEST(CSimPairTest, UpdateNotRunningDuringAFadeSwapsAndEndsTheFade)
{
    CSimPair* pair = NewEqPair(1);
    SetBass(pair, 90000.0);
    CSimPair::Update(pair, true);
    const std::vector<double> in = Tone(512);
    std::vector<double> out(512);
    RunPair(pair, in, out, 0, 32);
    CSim* before = pair->active;
    CSimPair::Update(pair, false);
    EXPECT_NE(pair->active, before);
    EXPECT_EQ(pair->remaining, 0u);
    CSim* alone = NewEqSim(90000.0);
    CSim::CopyState(alone, pair->active);
    std::vector<double> ref(512);
    RunPair(pair, in, out, 32, 480);
    RunSim(alone, in, ref, 32, 480);
    for (size_t i = 32; i < 512; ++i)
        ASSERT_EQ(out[i], ref[i]) << "sample " << i;
    CSim::Delete(alone);
    CSimPair::Delete(pair);
}

// A circuit whose only connection of node 2 is a tube controlled by the input
// has a singular matrix: every solve fails, and the failing stretch of the
// output stays as it was while the fade still counts down and swaps.
TEST(CSimPairTest, FailedSolveLeavesItsStretchUnwritten)
{
    static const NetlistEntry broken[] = {
        { csimInputSource, 0, 1, 0.0, "Vin", 0, 0, nullptr },
        { csimResistor, 1, 3, 1000.0, "R1", 0, 0, nullptr },
        { csimResistor, 3, 0, 1000.0, "R2", 0, 0, nullptr },
        { csimTube, 2, 0, 0.0, "tube", 1, 0, &PlateTable },
    };
    CSimPair* pair = CSimPair::Create(1, rate);
    ElementList* list = ElementList::New();
    ElementList::FromNetlist(list, broken, 4);
    EXPECT_EQ(CSimPair::Init(pair, list, 3), csimSingular);
    // Init stops at the first failure; give the standby the circuit too.
    ElementList* copy = ElementList::New();
    ElementList::FromNetlist(copy, broken, 4);
    EXPECT_EQ(CSim::Init(pair->standby, copy, 3), csimSingular);

    std::vector<double> in(300, 0.5), out(300, 7.0);
    EXPECT_EQ(RunPair(pair, in, out, 0, 100), csimSingular);
    CSimPair::Update(pair, true);
    EXPECT_EQ(RunPair(pair, in, out, 100, 200), csimSingular);
    for (double v : out)
        EXPECT_EQ(v, 7.0);
    EXPECT_EQ(pair->remaining, 56u);
    CSimPair::Delete(pair);
}

// A pair whose initialisation stopped early has a standby simulator that was
// never initialised: updates and fades must not crash, and the stretches
// that cannot be solved stay unwritten.
TEST(CSimPairTest, PairWithAFailedInitDoesNotCrash)
{
    static const NetlistEntry noInput[] = {
        { csimResistor, 2, 0, 1000.0, "R", 0, 0, nullptr },
    };
    CSimPair* pair = CSimPair::Create(1, rate);
    ElementList* list = ElementList::New();
    ElementList::FromNetlist(list, noInput, 1);
    EXPECT_EQ(CSimPair::Init(pair, list, 2), csimInputNotFixed);
    std::vector<double> in(300, 0.5), out(300, 7.0);
    CSimPair::Update(pair, true);
    EXPECT_NE(RunPair(pair, in, out, 0, 300), 0);
    CSimPair::Update(pair, false);
    EXPECT_NE(RunPair(pair, in, out, 0, 300), 0);
    for (double v : out)
        EXPECT_EQ(v, 7.0);
    CSimPair::Delete(pair);
}

TEST(CSimPairTest, StereoChannelsFadeIndependently)
{
    CSimPair* pair = NewEqPair(2);
    const std::vector<double> left = Tone(400), right(400, 0.0);
    std::vector<double> outL(400), outR(400, 1.0);
    const double* ins[2] = { left.data(), right.data() };
    double* outs[2] = { outL.data(), outR.data() };
    CSimPair::Process(pair, ins, outs, 100);
    SetBass(pair, 10000.0);
    CSimPair::Update(pair, true);
    for (int i = 1; i < 4; ++i)
    {
        const double* in2[2] = { left.data() + 100 * i, right.data() + 100 * i };
        double* out2[2] = { outL.data() + 100 * i, outR.data() + 100 * i };
        CSimPair::Process(pair, in2, out2, 100);
    }
    for (double v : outR)
        EXPECT_EQ(v, 0.0) << "silence stays silence on the other channel";
    double energy = 0.0;
    for (double v : outL)
        energy += v * v;
    EXPECT_GT(energy, 1.0);
    CSimPair::Delete(pair);
}

TEST(CSimPairTest, SampleRateAndSelectionHelpers)
{
    CSimPair* pair = NewEqPair(1);
    EXPECT_EQ(CSimPair::SetSampleRate(pair, 96000.0f), 0);
    EXPECT_EQ(pair->simA->sampleRate, 96000.0f);
    EXPECT_EQ(pair->simB->sampleRate, 96000.0f);
    pair->selection = 1;
    CSimPair::SelectActive(pair);
    EXPECT_EQ(pair->active, pair->simB);
    EXPECT_EQ(pair->standby, pair->simA);
    EXPECT_EQ(CSimPair::StandbyElements(pair), pair->simA->elements);

    CSimPair::SetXfadeLength(pair, 0);
    EXPECT_EQ(pair->xfadeLength, 1u) << "a fade of no samples would never apply its update";
    CSimPair::Delete(pair);
}
