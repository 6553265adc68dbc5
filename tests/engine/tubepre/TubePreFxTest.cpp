// The tube preamp effect through its wrapper, as the processor drives it.

#include "tests/support/LogCapture.h"

#include "engine/base/Alloc.h"
#include "engine/circuit/CSim.h"
#include "engine/circuit/CSimRefresh.h"
#include "engine/dsp/GainRamp.h"
#include "engine/numerics/BreakpointTable.h"
#include "engine/tubepre/KaTubePreC.h"
#include "engine/tubepre/Netlists.h"
#include "engine/tubepre/PreampCurves.h"
#include "engine/tubepre/TubePreFx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
struct Effect
{
    explicit Effect(int32_t channels = 2, float rate = 48000.0f)
    {
        ctx = new KafxContext(rate, channels, 0, channels);
        created = wrapper.CreateEffect(ctx);
        if (!created)
            delete ctx;
    }
    TubePreFx* Fx() { return static_cast<TubePreFx*>(wrapper.effect); }
    FxUIParam& Rec(int32_t i) { return wrapper.params[i]; }

    /** In place, one host block. */
    void Process(std::vector<std::vector<float>>& buf, size_t from, size_t n)
    {
        const float* in[2];
        float* out[2];
        for (size_t c = 0; c < buf.size(); ++c)
        {
            in[c] = buf[c].data() + from;
            out[c] = buf[c].data() + from;
        }
        wrapper.Process(in, out, n);
    }
    void ProcessAll(std::vector<std::vector<float>>& buf, size_t block)
    {
        for (size_t pos = 0; pos < buf[0].size(); pos += block)
            Process(buf, pos, std::min(block, buf[0].size() - pos));
    }

    KaTubePreC wrapper;
    KafxContext* ctx = nullptr;
    bool created = false;
};

std::vector<std::vector<float>> Guitar(size_t channels, size_t n, float level = 0.25f)
{
    std::vector<std::vector<float>> buf(channels, std::vector<float>(n));
    for (size_t c = 0; c < channels; ++c)
        for (size_t i = 0; i < n; ++i)
        {
            const double t = (double) i / 48000.0;
            buf[c][i] = (float) (level * (std::sin(2 * M_PI * 110.0 * t + c) + 0.5 * std::sin(2 * M_PI * 330.0 * t)
                                          + 0.25 * std::sin(2 * M_PI * 1760.0 * t)));
        }
    return buf;
}
} // namespace

TEST(TubePreFxTest, ContextsRefusedByTheWrapper)
{
    struct Case
    {
        float rate;
        int32_t in, out;
        bool ok;
    };
    const Case cases[] = { { 48000, 3, 2, false }, { 48000, 2, 3, false }, { 192001, 2, 2, false },
                           { 192000, 2, 2, true },  { 44100, 1, 1, true },  { 48000, 0, 0, false } };
    for (const Case& c : cases)
    {
        KaTubePreC w;
        KafxContext* ctx = new KafxContext(c.rate, c.in, 0, c.out);
        if (c.in <= 2 && c.out <= 2 && c.rate <= 192000)
            EXPECT_TRUE(w.IsContextSupported(ctx));
        else
            EXPECT_FALSE(w.IsContextSupported(ctx));
        const bool created = w.CreateEffect(ctx);
        EXPECT_EQ(created, c.ok) << c.rate << " " << c.in << "/" << c.out;
        EXPECT_EQ(w.effect != nullptr, c.ok);
        if (!created)
            delete ctx;
    }
}

TEST(TubePreFxTest, RecordsAreBoundWithTheirDefaults)
{
    Effect e;
    ASSERT_TRUE(e.created);
    const char* names[] = { "Enable", "Drive", "Out Gain", "Bass", "Mid", "Treble", "EQ Enable", "Fat" };
    const float defaults[] = { 1, 5, 0, 0, 0, 0, 1, 0 };
    const float mins[] = { 0, 0, -12, -12, -12, -12, 0, 0 };
    const float maxs[] = { 1, 10, 12, 12, 12, 12, 1, 1 };
    FxParam* cells[] = { &e.Fx()->enableParam, &e.Fx()->driveParam, &e.Fx()->outGainParam, &e.Fx()->bassParam,
                         &e.Fx()->midParam,    &e.Fx()->trebleParam, &e.Fx()->eqEnableParam, &e.Fx()->fatParam };
    for (int i = 0; i < 8; ++i)
    {
        FxUIParam& r = e.Rec(i);
        EXPECT_STREQ(r.name, names[i]);
        EXPECT_EQ(r.value, defaults[i]);
        EXPECT_EQ(r.def, defaults[i]);
        EXPECT_EQ(r.min, mins[i]);
        EXPECT_EQ(r.max, maxs[i]);
        EXPECT_EQ(r.cell, cells[i]);
        EXPECT_EQ(r.pickupMode, fxPickupFollow);
        EXPECT_EQ(cells[i]->changed.load(), 0u) << "defaults equal the cells: nothing published";
    }
    EXPECT_EQ(e.Fx()->numParams, 9);
    EXPECT_EQ(e.Fx()->GetParam(6), &e.Fx()->upsampleParam);
}

TEST(TubePreFxTest, DefaultGainLaw)
{
    Effect e;
    TubePreFx* fx = e.Fx();
    EXPECT_FLOAT_EQ(fx->driveGain->gain, 0.1f); // drive 5 of 10: -20 dB
    EXPECT_NEAR(20.0 * std::log10(fx->outputGain->gain), -42.97, 0.01);

    struct Case
    {
        float drive, fat;
        double driveDb, outDb;
    };
    // Output compensation: -(curve(x) + x), the curves read at the drive in dB.
    const Case cases[] = { { 0, 0, -40, -(63.7937 - 40) }, { 10, 0, 0, -47.917 }, { 10, 1, 0, -48.309 },
                           { 5, 1, -20, -(65.926 - 20) } };
    for (const Case& c : cases)
    {
        Effect f;
        f.Rec(1).SetValue(c.drive);
        f.Rec(7).SetValue(c.fat);
        std::vector<std::vector<float>> buf(2, std::vector<float>(600, 0.0f));
        f.ProcessAll(buf, 600);
        EXPECT_NEAR(20.0 * std::log10(f.Fx()->driveGain->gain), c.driveDb, 1e-4) << c.drive << " fat " << c.fat;
        EXPECT_NEAR(20.0 * std::log10(f.Fx()->outputGain->gain), c.outDb, 2e-3) << c.drive << " fat " << c.fat;
    }
}

TEST(TubePreFxTest, BandValuesSetThePotHalves)
{
    Effect e;
    e.Rec(3).SetValue(-12.0f);
    e.Rec(4).SetValue(12.0f);
    std::vector<std::vector<float>> buf(2, std::vector<float>(1000, 0.0f));
    e.ProcessAll(buf, 1000);
    const ElementList* list = e.Fx()->eqPair->active->elements;
    EXPECT_EQ(ElementList::FindByName(list, "P4a")->value, 90000.0);
    EXPECT_EQ(ElementList::FindByName(list, "P4b")->value, 10000.0);
    EXPECT_NEAR(ElementList::FindByName(list, "P5a")->value, 10000.0 - 2.5 / 7.0 * 9000.0, 1e-2);
    EXPECT_NEAR(ElementList::FindByName(list, "P5a")->value + ElementList::FindByName(list, "P5b")->value, 100000.0,
                1e-2);
    EXPECT_EQ(ElementList::FindByName(list, "P7a")->value, 250000.0);
    EXPECT_EQ(ElementList::FindByName(list, "P7b")->value, 250000.0);
}

TEST(TubePreFxTest, SilenceInGivesSilenceOut)
{
    Effect e;
    std::vector<std::vector<float>> buf(2, std::vector<float>(2048, 0.0f));
    e.ProcessAll(buf, 512);
    for (const auto& ch : buf)
        for (float v : ch)
            ASSERT_EQ(v, 0.0f);
}

TEST(TubePreFxTest, EffectOffIsACopyButForTheCleanUp)
{
    Effect e;
    e.Rec(0).SetValue(0.0f); // taken before the first block: at once
    std::vector<std::vector<float>> buf = Guitar(2, 1024);
    buf[0][10] = 1e-12f;
    buf[1][11] = -0.0f;
    buf[1][12] = std::numeric_limits<float>::denorm_min();
    const auto original = buf;
    e.ProcessAll(buf, 300);
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < buf[c].size(); ++i)
        {
            const float expected = std::fabs(original[c][i]) < 1e-10f ? 0.0f : original[c][i];
            ASSERT_EQ(buf[c][i], expected) << c << ":" << i;
            ASSERT_FALSE(std::signbit(buf[c][i]) && buf[c][i] == 0.0f);
        }
}

// Switching off while running: for 256 samples the output is the input times
// the dry ramp (0 -> 1) plus the processed signal times the wet ramp (1 -> 0);
// the processed signal is what a twin effect that stays on puts out.
TEST(TubePreFxTest, EnableCrossFadeSampleBySample)
{
    Effect e(1), twin(1);
    std::vector<std::vector<float>> input = Guitar(1, 2048);
    std::vector<std::vector<float>> out = input, ref = input;
    e.Process(out, 0, 512);
    twin.Process(ref, 0, 512);
    e.Rec(0).SetValue(0.0f);
    for (size_t pos = 512; pos < 2048; pos += 128)
    {
        e.Process(out, pos, 128);
        twin.Process(ref, pos, 128);
    }
    GainRampF dry, wet;
    GainRampF::Init(&dry, 1);
    GainRampF::Init(&wet, 1);
    dry.length = wet.length = 256;
    GainRampF::SetGain(&dry, 0.0f);
    GainRampF::RampTo(&dry, 1.0f, true);
    GainRampF::SetGain(&wet, 1.0f);
    GainRampF::RampTo(&wet, 0.0f, true);
    for (size_t i = 512; i < 768; ++i)
    {
        float d = input[0][i], w = ref[0][i];
        float* pd[1] = { &d };
        float* pw[1] = { &w };
        GainRampF::Process(&dry, pd, pd, 1);
        GainRampF::Process(&wet, pw, pw, 1);
        float expected = d + w;
        if (std::fabs(expected) < 1e-10f)
            expected = 0.0f;
        ASSERT_EQ(out[0][i], expected) << i;
    }
    for (size_t i = 768; i < 2048; ++i)
        ASSERT_EQ(out[0][i], input[0][i]) << i;
    EXPECT_FALSE(e.Fx()->enabled);

    // Switching on again starts both circuits from their operating points:
    // the output equals that of a fresh effect switched on the same way.
    Effect fresh(1);
    fresh.Rec(0).SetValue(0.0f);
    std::vector<std::vector<float>> warm(1, std::vector<float>(512, 0.0f));
    fresh.Process(warm, 0, 512);
    std::vector<std::vector<float>> a = Guitar(1, 1024), b = Guitar(1, 1024);
    e.Rec(0).SetValue(1.0f);
    fresh.Rec(0).SetValue(1.0f);
    e.ProcessAll(a, 128);
    fresh.ProcessAll(b, 128);
    EXPECT_EQ(a, b);
}

TEST(TubePreFxTest, SwitchValuesOtherThanZeroCountAsOn)
{
    Effect e(1);
    std::vector<std::vector<float>> buf = Guitar(1, 512);
    e.Process(buf, 0, 256);
    e.Rec(0).SetValue(0.3f);
    e.Process(buf, 256, 256);
    EXPECT_TRUE(e.Fx()->enabled);
    EXPECT_EQ(e.Fx()->interpLeft, 0u) << "0.3 keeps the wet path fully on";
    // The text says what the effect does.
    char text[128];
    FxUIParam::FormatValue(e.Rec(0).unitType, 0.3f, text);
    EXPECT_STREQ(text, "On");
}

TEST(TubePreFxTest, EnableAndDriveInOneBlock)
{
    Effect e(1);
    std::vector<std::vector<float>> buf = Guitar(1, 4096);
    e.Rec(0).SetValue(0.0f); // before the first block: off at once
    e.Process(buf, 0, 256);
    e.Rec(0).SetValue(1.0f);
    e.Rec(1).SetValue(10.0f);
    e.Process(buf, 256, 256); // the enable fade takes this whole block
    EXPECT_FLOAT_EQ(e.Fx()->driveGain->gain, 0.1f);
    EXPECT_EQ(e.Fx()->driveParam.changed.load(), 1u) << "drive waits behind the switch";
    e.Process(buf, 512, 100); // the queued ApplyEnable runs first in this block
    EXPECT_TRUE(e.Fx()->enabled);
    EXPECT_EQ(e.Fx()->driveParam.changed.load(), 1u) << "this block began busy";
    e.Process(buf, 612, 100);
    EXPECT_EQ(e.Fx()->driveParam.changed.load(), 0u);
    EXPECT_EQ(e.Fx()->driveGain->remaining, 256u - 100u);
    EXPECT_EQ(e.Fx()->driveGain->target, 1.0f);
}

TEST(TubePreFxTest, MeterReadings)
{
    for (int32_t channels : { 1, 2 })
    {
        Effect e(channels);
        e.Rec(0).SetValue(0.0f); // a plain copy: the peaks are the input's
        std::vector<std::vector<float>> buf(channels, std::vector<float>(512, 0.0f));
        buf[0][100] = 0.5f;
        if (channels == 2)
            buf[1][200] = -0.25f;
        e.ProcessAll(buf, 512);
        MeterReading r {};
        EXPECT_EQ(e.wrapper.Command(KafxCmdReadMeter, 0, 0, &r, 0, 0.0f), 0);
        EXPECT_EQ(r.seen, 1);
        EXPECT_NEAR(r.leftDb, -6.0206, 1e-3);
        EXPECT_NEAR(r.rightDb, channels == 1 ? -6.0206 : -12.0412, 1e-3);

        e.wrapper.Command(KafxCmdReadMeter, 0, 0, &r, 0, 0.0f);
        EXPECT_EQ(r.seen, 0);
        EXPECT_EQ(r.leftDb, -144.0f);
        EXPECT_EQ(r.rightDb, -144.0f);
    }
    KaTubePreC empty;
    MeterReading untouched { 1.0f, 2.0f, 3 };
    EXPECT_EQ(empty.Command(KafxCmdReadMeter, 0, 0, &untouched, 0, 0.0f), 0);
    EXPECT_EQ(untouched.seen, 3);
}

// A NaN or an infinity from the host must not silence the rest of the
// session: the poisoned circuits go back to their operating points.
TEST(TubePreFxTest, NonFiniteInputDoesNotPoisonTheCircuits)
{
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        LogCapture capture(2, kaDecorTag);
        Effect e(1);
        std::vector<std::vector<float>> buf = Guitar(1, 2048);
        buf[0][300] = bad;
        e.ProcessAll(buf, 512);
        for (size_t i = 512; i < 2048; ++i)
            ASSERT_TRUE(std::isfinite(buf[0][i])) << i;
        const auto lines = capture.Lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0].rfind("TubePreFx ", 0), 0u) << lines[0];
        EXPECT_EQ(capture.Levels()[0], 2);
    }
}

TEST(TubePreFxTest, LoudFiniteInputGivesFiniteOutput)
{
    for (float level : { 1.0f, 100.0f, 1e6f, 1e30f })
    {
        Effect e(2);
        e.Rec(1).SetValue(10.0f);
        std::vector<std::vector<float>> buf = Guitar(2, 4096, level);
        e.ProcessAll(buf, 512);
        for (const auto& ch : buf)
            for (float v : ch)
                ASSERT_TRUE(std::isfinite(v) && (v == 0.0f || std::fabs(v) >= 1e-10f)) << level << ": " << v;
    }
}

TEST(TubePreFxTest, ResetCompletesASwitchAndClearsTheMeter)
{
    Effect e(1);
    std::vector<std::vector<float>> buf = Guitar(1, 512);
    e.Process(buf, 0, 256);
    e.Rec(6).SetValue(0.0f); // EQ off: fade queued
    e.Process(buf, 256, 10);
    ASSERT_GT(e.Fx()->interpLeft, 0u);
    e.wrapper.Reset();
    EXPECT_FALSE(e.Fx()->eqOn);
    EXPECT_EQ(e.Fx()->interpLeft, 0u);
    EXPECT_EQ(e.Fx()->commands.count, 0u);
    MeterReading r {};
    e.wrapper.Command(KafxCmdReadMeter, 0, 0, &r, 0, 0.0f);
    EXPECT_EQ(r.leftDb, -144.0f);
}

TEST(TubePreFxTest, DestructionLogsTheSolverStatistics)
{
    LogCapture capture(3, kaDecorTag);
    {
        Effect e(1);
    }
    const auto lines = capture.Lines();
    std::vector<std::string> tubeLines;
    for (const auto& l : lines)
        if (l.rfind("TubePreFx ", 0) == 0 || l.rfind("CSim ", 0) == 0)
            tubeLines.push_back(l);
    ASSERT_EQ(tubeLines.size(), 6u);
    EXPECT_EQ(tubeLines[0], "TubePreFx EQ stats:");
    EXPECT_EQ(tubeLines[3], "TubePreFx Amp stats:");
}

// ---- The chain against its parts ----------------------------------------------
// The effect's processing rebuilt from what it is made of: the two circuits
// run on their own on the element-by-element path, the gains, fades and
// circuit cross-fades from ramps started as the effect starts them, the steps
// of the steady and interpolation paths written out. The golden signals were
// rendered by the effect itself; these checks hold it to its parts instead.

namespace
{
struct CircuitDelete
{
    void operator()(CSim* sim) const { CSim::Delete(sim); }
};
using Circuit = std::unique_ptr<CSim, CircuitDelete>;

Circuit NewCircuit(const NetlistEntry* netlist, int32_t count, int32_t outputNode)
{
    CSim* sim = CSim::Create(1, 48000.0f);
    ElementList* list = ElementList::New();
    ElementList::FromNetlist(list, netlist, count);
    EXPECT_EQ(CSim::Init(sim, list, outputNode), 0);
    sim->useFast = 0;
    return Circuit(sim);
}

Circuit EqCircuit(float bass, float mid, float treble)
{
    Circuit eq = NewCircuit(EqNetlist, EqNetlistCount, EqOutputNode);
    auto pot = [&](const char* a, const char* b, const BreakpointTable* taper, float x, float total) {
        const float first = BreakpointTable::Lookup(taper, x);
        ElementList::FindByName(eq->elements, a)->value = first;
        ElementList::FindByName(eq->elements, b)->value = total - first;
    };
    pot("P4a", "P4b", &BassTaper, bass, 100000.0f);
    pot("P5a", "P5b", &MidTaper, mid, 100000.0f);
    pot("P7a", "P7b", &TrebleTaper, treble, 500000.0f);
    EXPECT_EQ(CSim::Prepare(eq.get()), 0);
    return eq;
}

Circuit AmpCircuit(bool fat)
{
    Circuit amp = NewCircuit(AmpNetlist, AmpNetlistCount, AmpOutputNode);
    ElementList::FindByName(amp->elements, "Ck1")->value = fat ? 2.2e-5 : 1e-9;
    EXPECT_EQ(CSim::Prepare(amp.get()), 0);
    return amp;
}

GainRampF RampF(float from, float to)
{
    GainRampF r;
    GainRampF::Init(&r, 1);
    r.length = 256;
    GainRampF::SetGain(&r, from);
    GainRampF::RampTo(&r, to, true);
    return r;
}

GainRampD RampD(double from, double to)
{
    GainRampD r {};
    r.channels = 1;
    r.length = 256;
    GainRampD::SetGain(&r, from);
    GainRampD::RampTo(&r, to, true);
    return r;
}

float Step(GainRampF& r, float x)
{
    float* p[1] = { &x };
    GainRampF::Process(&r, p, p, 1);
    return x;
}

double Step(GainRampD& r, double x)
{
    double* p[1] = { &x };
    GainRampD::Process(&r, p, p, 1);
    return x;
}

// The gain law: drive in dB over the drive range, the compensation curve of
// the fat switch's position.
float DriveGainOf(float drive)
{
    const float x = drive / 10.0f * 40.0f - 40.0f;
    return (float) std::pow(10.0, (double) x / 20.0);
}

float OutputGainOf(float drive, bool fat, float outDb)
{
    const float x = drive / 10.0f * 40.0f - 40.0f;
    const float y = BreakpointTable::Lookup(fat ? &DriveCompFatOn : &DriveCompFatOff, x) + x;
    return (float) std::pow(10.0, (double) (outDb - y) / 20.0);
}

// One circuit of the chain, cross-fading into a changed copy of itself: the
// copy takes over the running circuit's state, then 256 samples of
// running x (1 -> 0) + copy x (0 -> 1), then the copy runs alone.
struct Stage
{
    explicit Stage(Circuit c) : active(std::move(c)) {}

    double Run(double x)
    {
        double y = Solve(active.get(), x);
        if (next == nullptr)
            return y;
        y = Step(fadeOut, y) + Step(fadeIn, Solve(next.get(), x));
        if (--remaining == 0)
            active = std::move(next);
        return y;
    }
    void CrossFadeTo(Circuit changed)
    {
        for (int32_t i = 0; i < active->vectorSize; ++i)
        {
            changed->state[0][i] = active->state[0][i];
            changed->previousState[0][i] = active->state[0][i];
        }
        next = std::move(changed);
        fadeOut = RampD(1.0, 0.0);
        fadeIn = RampD(0.0, 1.0);
        remaining = 256;
    }
    static double Solve(CSim* sim, double x)
    {
        double* io[1] = { &x };
        const int32_t status =
            sim->nonlinear != 0 ? CSim::ProcessNewton(sim, io, io, 1) : CSim::ProcessLinear(sim, io, io, 1);
        EXPECT_EQ(status, 0);
        return x;
    }

    Circuit active, next;
    GainRampD fadeOut {}, fadeIn {};
    int32_t remaining = 0;
};

// The effect at its defaults, one channel, written out from its parts.
struct Chain
{
    // Samples of the steady path, or of an interpolation when interp.
    float Sample(float x, bool interp)
    {
        if (!interp)
        {
            if (!enabled)
                return Clean(x);
            const float xd = Step(drive, x);
            double d = xd;
            if (eqOn)
                d = eq.Run(d);
            if (ampFails)
                return Clean(xd); // the chain ends: the work buffer holds the drive-scaled input
            d = amp.Run(d);
            return Clean(Step(output, (float) d));
        }
        float w = x;
        if (wetFadingIn)
            w = Step(wet, w);
        w = Step(drive, w);
        double d = w;
        const double bypassed = Step(eqBypass, d);
        if (eqFadingIn)
            d = Step(eqWet, d);
        d = eq.Run(d);
        if (!eqFadingIn)
            d = Step(eqWet, d);
        d = d + bypassed;
        if (!ampFails)
            w = Step(output, (float) amp.Run(d));
        if (!wetFadingIn)
            w = Step(wet, w);
        return Clean(Step(dry, x) + w);
    }
    static float Clean(float v) { return std::fabs(v) < 1e-10f ? 0.0f : v; }

    void EqFade(bool on)
    {
        eqFadingIn = on;
        eqWet = on ? RampD(0.0, 1.0) : RampD(1.0, 0.0);
        eqBypass = on ? RampD(1.0, 0.0) : RampD(0.0, 1.0);
    }
    void EnableFade(bool on)
    {
        wetFadingIn = on;
        wet = on ? RampF(0.0f, 1.0f) : RampF(1.0f, 0.0f);
        dry = on ? RampF(1.0f, 0.0f) : RampF(0.0f, 1.0f);
    }

    Stage eq { EqCircuit(0.0f, 0.0f, 0.0f) };
    Stage amp { AmpCircuit(false) };
    GainRampF drive = RampF(DriveGainOf(5.0f), DriveGainOf(5.0f));
    GainRampF output = RampF(OutputGainOf(5.0f, false, 0.0f), OutputGainOf(5.0f, false, 0.0f));
    GainRampF wet = RampF(1.0f, 1.0f), dry = RampF(0.0f, 0.0f);
    GainRampD eqWet = RampD(1.0, 1.0), eqBypass = RampD(0.0, 0.0);
    bool enabled = true, eqOn = true, wetFadingIn = true, eqFadingIn = true, ampFails = false;
};

// The effect's output follows the chain's, sample by sample, over [from, to).
// The effect's circuits run on their flat kernels, whose doubles agree with
// the element-by-element ones to about 1e-12 of the signal; the conversion to
// float and the output gain may round such a pair a float step or two apart,
// and near a zero crossing the difference is measured against 1e-3 (the
// signals here are 0.1 to 1 in size).
void ExpectChain(const std::vector<float>& out, const std::vector<float>& in, Chain& chain, size_t from, size_t to,
                 bool interp)
{
    for (size_t i = from; i < to; ++i)
    {
        const float expected = chain.Sample(in[i], interp);
        const double bound = 2.5e-7 * std::max(std::fabs((double) expected), 1e-3);
        ASSERT_LE(std::fabs((double) out[i] - (double) expected), bound)
            << "sample " << i << ": " << out[i] << " / " << expected;
    }
}

void ProcessBlocks(Effect& e, std::vector<std::vector<float>>& buf, size_t from, size_t to, size_t block)
{
    for (size_t pos = from; pos < to; pos += block)
        e.Process(buf, pos, std::min(block, to - pos));
}
} // namespace

// Switching the EQ off while running: for 256 samples the EQ circuit's output
// fades out after the circuit while the drive-scaled input fades in beside
// it; then the amplifier alone. Switching on again: the EQ circuit starts from
// rest, its input fades in while the bypass fades out.
TEST(TubePreFxTest, EqEnableCrossFadeSampleBySample)
{
    Effect e(1);
    Chain chain;
    const std::vector<std::vector<float>> input = Guitar(1, 3072);
    std::vector<std::vector<float>> out = input;
    ProcessBlocks(e, out, 0, 512, 512);
    ExpectChain(out[0], input[0], chain, 0, 512, false);

    e.Rec(6).SetValue(0.0f);
    ProcessBlocks(e, out, 512, 1536, 128);
    chain.EqFade(false);
    ExpectChain(out[0], input[0], chain, 512, 768, true);
    EXPECT_FALSE(e.Fx()->eqOn);
    chain.eqOn = false;
    ASSERT_EQ(CSim::Prepare(chain.eq.active.get()), 0);
    ExpectChain(out[0], input[0], chain, 768, 1536, false);

    e.Rec(6).SetValue(1.0f);
    ProcessBlocks(e, out, 1536, 3072, 128);
    chain.EqFade(true);
    ExpectChain(out[0], input[0], chain, 1536, 1792, true);
    EXPECT_TRUE(e.Fx()->eqOn);
    chain.eqOn = true;
    ExpectChain(out[0], input[0], chain, 1792, 3072, false);
}

// A band change while running cross-fades the EQ circuit into one with the
// new pot values; changes during that fade neither cut it short nor start it
// over: the latest values follow in one further fade once it is over.
TEST(TubePreFxTest, BandChangesWhileRunningCrossFadeTheEq)
{
    Effect e(1);
    Chain chain;
    const std::vector<std::vector<float>> input = Guitar(1, 2048);
    std::vector<std::vector<float>> out = input;
    ProcessBlocks(e, out, 0, 512, 256);
    ExpectChain(out[0], input[0], chain, 0, 512, false);

    e.Rec(3).SetValue(-12.0f);
    ProcessBlocks(e, out, 512, 640, 128);
    chain.eq.CrossFadeTo(EqCircuit(-12.0f, 0.0f, 0.0f));
    ExpectChain(out[0], input[0], chain, 512, 640, false);

    e.Rec(4).SetValue(3.0f);
    ProcessBlocks(e, out, 640, 704, 64);
    e.Rec(4).SetValue(6.0f);
    ProcessBlocks(e, out, 704, 2048, 64);
    ExpectChain(out[0], input[0], chain, 640, 768, false);
    chain.eq.CrossFadeTo(EqCircuit(-12.0f, 6.0f, 0.0f));
    ExpectChain(out[0], input[0], chain, 768, 2048, false);

    const ElementList* list = e.Fx()->eqPair->active->elements;
    EXPECT_EQ(ElementList::FindByName(list, "P4a")->value, 90000.0);
    EXPECT_EQ(ElementList::FindByName(list, "P5a")->value, (double) BreakpointTable::Lookup(&MidTaper, 6.0f));
    EXPECT_EQ(e.Fx()->eqPair->remaining, 0u);
}

// Band changes made while the EQ circuit does not run wait: the output stays
// that of the chain without it and the circuit keeps its values, until the
// next interpolation runs the EQ circuit (switching the EQ on, or the effect)
// and cross-fades it into the new values.
TEST(TubePreFxTest, BandChangesWaitWhileTheEqDoesNotRun)
{
    for (int32_t switchRecord : { 6, 0 }) // EQ Enable, Enable
    {
        SCOPED_TRACE(switchRecord == 6 ? "EQ off" : "effect off");
        Effect e(1);
        Chain chain;
        e.Rec(switchRecord).SetValue(0.0f); // before the first block: at once
        if (switchRecord == 6)
        {
            chain.eqOn = false;
            chain.eqWet = RampD(0.0, 0.0);
            chain.eqBypass = RampD(1.0, 1.0);
            chain.eqFadingIn = false;
        }
        else
        {
            chain.enabled = false;
            chain.wet = RampF(0.0f, 0.0f);
            chain.dry = RampF(1.0f, 1.0f);
            chain.wetFadingIn = false;
        }
        const std::vector<std::vector<float>> input = Guitar(1, 2048);
        std::vector<std::vector<float>> out = input;
        ProcessBlocks(e, out, 0, 512, 256);
        e.Rec(5).SetValue(9.0f);
        ProcessBlocks(e, out, 512, 1024, 128);
        ExpectChain(out[0], input[0], chain, 0, 1024, false);
        EXPECT_TRUE(e.Fx()->eqDirty);
        EXPECT_EQ(ElementList::FindByName(e.Fx()->eqPair->active->elements, "P7a")->value, 250000.0);

        e.Rec(switchRecord).SetValue(1.0f);
        ProcessBlocks(e, out, 1024, 2048, 128);
        if (switchRecord == 6)
            chain.EqFade(true);
        else
            chain.EnableFade(true);
        chain.eq.CrossFadeTo(EqCircuit(0.0f, 0.0f, 9.0f));
        ExpectChain(out[0], input[0], chain, 1024, 1280, true);
        chain.eqOn = chain.enabled = true;
        ExpectChain(out[0], input[0], chain, 1280, 2048, false);
        EXPECT_FALSE(e.Fx()->eqDirty);
        EXPECT_EQ(ElementList::FindByName(e.Fx()->eqPair->active->elements, "P7a")->value,
                  (double) BreakpointTable::Lookup(&TrebleTaper, 9.0f));
    }
}

// The fat switch: "Ck1" is 1 nF off and 22 uF on, in both circuits of the
// amplifier pair once a switch is complete; each switch cross-fades the
// amplifier circuit over 256 samples while the output gain ramps to the other
// compensation curve.
TEST(TubePreFxTest, FatSwitchSetsCk1AndCrossFadesTheAmplifier)
{
    Effect e(1);
    auto ck1 = [&](const CSim* sim) { return ElementList::FindByName(sim->elements, "Ck1")->value; };
    EXPECT_EQ(ck1(e.Fx()->ampPair->active), 1e-9);
    EXPECT_EQ(ck1(e.Fx()->ampPair->standby), 1e-9);

    Chain chain;
    const std::vector<std::vector<float>> input = Guitar(1, 3072);
    std::vector<std::vector<float>> out = input;
    ProcessBlocks(e, out, 0, 512, 512);
    ExpectChain(out[0], input[0], chain, 0, 512, false);

    for (bool fat : { true, false })
    {
        SCOPED_TRACE(fat ? "on" : "off");
        const size_t at = fat ? 512 : 1792;
        e.Rec(7).SetValue(fat ? 1.0f : 0.0f);
        ProcessBlocks(e, out, at, at + 1280, 128);
        chain.amp.CrossFadeTo(AmpCircuit(fat));
        GainRampF::RampToInDb(&chain.output, OutputGainOf(5.0f, fat, 0.0f), true);
        ExpectChain(out[0], input[0], chain, at, at + 1280, false);
        const double expected = fat ? 2.2e-5 : 1e-9;
        EXPECT_EQ(ck1(e.Fx()->ampPair->active), expected);
        EXPECT_EQ(ck1(e.Fx()->ampPair->standby), expected);
        EXPECT_EQ(e.Fx()->outputGain->gain, OutputGainOf(5.0f, fat, 0.0f));
    }
}

// A solve that fails (a singular amplifier matrix, forced here) ends the chain
// for its sub-block: the steady path puts out the drive-scaled input, the
// interpolation path mixes that with the dry signal as usual; the status is
// logged and kept.
TEST(TubePreFxTest, FailedSolveLeavesTheDriveScaledInput)
{
    LogCapture capture(2, kaDecorTag);
    Effect e(1);
    Chain chain;
    const std::vector<std::vector<float>> input = Guitar(1, 1536);
    std::vector<std::vector<float>> out = input;
    ProcessBlocks(e, out, 0, 512, 256);
    ExpectChain(out[0], input[0], chain, 0, 512, false);

    // Both amplifier circuits lose their output node's row: every solve of
    // the element-by-element path meets a singular matrix.
    for (CSim* sim : { e.Fx()->ampPair->simA, e.Fx()->ampPair->simB })
    {
        sim->useFast = 0;
        const int32_t row = CSim::FindNode(sim, AmpOutputNode)->unknownIndex;
        for (int32_t c = 0; c < sim->unknowns; ++c)
            sim->constantMatrix[row][c] = 0.0;
    }
    chain.ampFails = true;
    ProcessBlocks(e, out, 512, 1024, 256);
    ExpectChain(out[0], input[0], chain, 512, 1024, false);
    EXPECT_EQ(e.Fx()->lastStatus, csimSingular);

    e.Rec(0).SetValue(0.0f);
    ProcessBlocks(e, out, 1024, 1536, 128);
    chain.EnableFade(false);
    ExpectChain(out[0], input[0], chain, 1024, 1280, true);
    chain.enabled = false;
    ExpectChain(out[0], input[0], chain, 1280, 1536, false);

    const auto lines = capture.Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "TubePreFx TubePreProcess status -8\n");
}

// ---- Hard-driven input ---------------------------------------------------------

namespace
{
// Gaussian noise at rms (Box-Muller over a 32-bit linear congruential
// generator), the same on every platform.
std::vector<float> GaussianNoise(size_t n, double rms, uint32_t seed)
{
    std::vector<float> x(n);
    auto uniform = [&] {
        seed = seed * 1664525u + 1013904223u;
        return ((double) (seed >> 8) + 0.5) / 16777216.0;
    };
    for (size_t i = 0; i < n; i += 2)
    {
        const double r = std::sqrt(-2.0 * std::log(uniform())), a = 2.0 * M_PI * uniform();
        x[i] = (float) (rms * r * std::cos(a));
        if (i + 1 < n)
            x[i + 1] = (float) (rms * r * std::sin(a));
    }
    return x;
}

// Error power against signal power in dB; identical outputs give -inf.
double Db(double error, double power)
{
    return power > 0.0 ? 10.0 * std::log10(error / power) : 0.0;
}
} // namespace

// Noise driven hard into the amplifier: every sample's Newton run must end in
// the convergence test within the iteration limit, so the output stays with
// the element-by-element path run with a far larger limit (the same circuits
// solved to convergence).
TEST(TubePreFxTest, HardDrivenNoiseConverges)
{
    struct Case
    {
        double levelDb;
        float treble;
    };
    const Case cases[] = { { -6.0, 12.0f }, { 0.0, 12.0f }, { 0.0, 0.0f } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.levelDb) + " dBFS, treble " + std::to_string(c.treble));
        const std::vector<float> noise = GaussianNoise(24000, std::pow(10.0, c.levelDb / 20.0), 0x2545F491u);
        Effect e(1), reference(1);
        for (Effect* fx : { &e, &reference })
        {
            fx->Rec(1).SetValue(10.0f);
            fx->Rec(5).SetValue(c.treble);
        }
        for (CSimPair* pair : { reference.Fx()->eqPair, reference.Fx()->ampPair })
            for (CSim* sim : { pair->simA, pair->simB })
            {
                sim->useFast = 0;
                sim->iterationLimit = 1000;
            }
        // One sample per call, so that the statistics tell which samples ended
        // at the limit.
        std::vector<std::vector<float>> out(1, noise), ref(1, noise);
        std::vector<char> atLimit(noise.size(), 0);
        int32_t limited = 0;
        for (size_t i = 0; i < noise.size(); ++i)
        {
            const int32_t fails = e.Fx()->ampPair->active->fails;
            e.Process(out, i, 1);
            atLimit[i] = e.Fx()->ampPair->active->fails != fails ? 1 : 0;
            limited += atLimit[i];
            reference.Process(ref, i, 1);
        }
        EXPECT_EQ(reference.Fx()->ampPair->active->fails, 0) << "the reference converges everywhere";
        double error[2] = {}, power[2] = {};
        for (size_t i = 0; i < noise.size(); ++i)
        {
            const double d = (double) out[0][i] - (double) ref[0][i];
            error[(int) atLimit[i]] += d * d;
            power[(int) atLimit[i]] += (double) ref[0][i] * ref[0][i];
        }
        const double overall = Db(error[0] + error[1], power[0] + power[1]);
        char split[96] = "";
        if (limited > 0)
            std::snprintf(split, sizeof split, " (converged %.1f dB, at the limit %.1f dB)", Db(error[0], power[0]),
                          Db(error[1], power[1]));
        std::printf("hard noise %+.0f dBFS, Drive 10, Treble %+.0f: %d of %zu samples at the limit; error %.1f dB%s\n",
                    c.levelDb, (double) c.treble, (int) limited, noise.size(), overall, split);
        EXPECT_LT(overall, -100.0);
        EXPECT_LE(limited, 0);
    }
}

// ---- Controls moving while a host plays -----------------------------------------
// A tone at -12 dBFS through the effect in host blocks, with the parameter
// changes between blocks, as a host plays automation, a preset change or a
// knob being turned.

namespace
{
std::vector<float> Tone(double hz, size_t n)
{
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = (float) (0.25118864 * std::sin(2.0 * M_PI * hz * (double) i / 48000.0));
    return x;
}

struct Move
{
    size_t at; // the block that starts here takes it
    int32_t record;
    float value;
};

// Mono at 48 kHz: the settings in start before the first block, then host
// blocks of block samples, cut where a move is due (moves in time order).
std::vector<float> Play(const std::vector<float>& input, const std::vector<Move>& start,
                        const std::vector<Move>& moves, size_t block)
{
    Effect e(1);
    for (const Move& m : start)
        e.Rec(m.record).SetValue(m.value);
    std::vector<std::vector<float>> buf(1, input);
    size_t next = 0;
    for (size_t pos = 0; pos < input.size();)
    {
        for (; next < moves.size() && moves[next].at == pos; ++next)
            e.Rec(moves[next].record).SetValue(moves[next].value);
        size_t end = std::min(pos + block, input.size());
        if (next < moves.size() && moves[next].at < end)
            end = moves[next].at;
        e.Process(buf, pos, end - pos);
        pos = end;
    }
    return buf[0];
}

double PeakDb(const std::vector<float>& x, size_t from, size_t to)
{
    float p = 0.0f;
    for (size_t i = from; i < to; ++i)
        p = std::max(p, std::fabs(x[i]));
    return 20.0 * std::log10((double) p);
}

// A 1 kHz tone at 48 kHz less its moving average over one period: the tone
// and its harmonics without the slow part beneath them.
std::vector<float> WithoutLowPart(const std::vector<float>& x)
{
    std::vector<float> tone(x.size(), 0.0f);
    for (size_t i = 24; i + 24 < x.size(); ++i)
    {
        double mean = 0.0;
        for (size_t k = i - 24; k < i + 24; ++k)
            mean += x[k];
        tone[i] = (float) (x[i] - mean / 48.0);
    }
    return tone;
}

// Eighth-order Butterworth high-pass at 10 kHz (four biquad sections).
std::vector<float> AboveTenKilohertz(const std::vector<float>& x)
{
    std::vector<double> y(x.begin(), x.end());
    const double w = 2.0 * M_PI * 10000.0 / 48000.0;
    for (double q : { 0.50980, 0.60135, 0.89998, 2.56292 })
    {
        const double alpha = std::sin(w) / (2.0 * q), cw = std::cos(w), a0 = 1.0 + alpha;
        const double b0 = (1.0 + cw) / 2.0 / a0, b1 = -(1.0 + cw) / a0, a1 = -2.0 * cw / a0, a2 = (1.0 - alpha) / a0;
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
        for (double& v : y)
        {
            const double out = b0 * v + b1 * x1 + b0 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = v;
            y2 = y1;
            y1 = out;
            v = out;
        }
    }
    return std::vector<float>(y.begin(), y.end());
}

double LargestStep(const std::vector<float>& x, size_t from, size_t to)
{
    double s = 0.0;
    for (size_t i = from; i < to; ++i)
        s = std::max(s, std::fabs((double) x[i] - (double) x[i - 1]));
    return s;
}
} // namespace

// A Drive jump, in either direction, keeps the level between its two ends:
// the output gain holds the compensation all the way. After 10 -> 0 the
// coupling capacitors give back the bias shift of the hard drive as a slow
// thump, lifted by the rising compensation as it would be behind the same
// circuit: printed, not bounded.
TEST(TubePreFxTest, DriveJumpsStayWithinTheirEnds)
{
    const size_t change = 94 * 256, n = change + 9600 + 480;
    const std::vector<float> tone = Tone(1000.0, n);
    auto steady = [&](float drive) {
        return PeakDb(WithoutLowPart(Play(tone, { { 0, 1, drive } }, {}, 512)), change - 4800, change);
    };
    const double atZero = steady(0.0f), atTen = steady(10.0f);
    for (const float from : { 0.0f, 10.0f })
        for (const size_t block : { 32, 100, 512 })
        {
            const float to = 10.0f - from;
            SCOPED_TRACE("Drive " + std::to_string((int) from) + " -> " + std::to_string((int) to) + ", blocks of "
                         + std::to_string(block));
            const std::vector<float> out = Play(tone, { { 0, 1, from } }, { { change, 1, to } }, block);
            EXPECT_LE(PeakDb(WithoutLowPart(out), change, change + 480), std::max(atZero, atTen) + 1.0);
            if (from == 10.0f && block == 512)
            {
                std::vector<float> low(out.size());
                const std::vector<float> tonePart = WithoutLowPart(out);
                for (size_t i = 0; i < out.size(); ++i)
                    low[i] = out[i] - tonePart[i];
                std::printf("Drive 10 -> 0: low thump %.1f dBFS within 10 ms, %.1f dBFS 200 ms later\n",
                            PeakDb(low, change, change + 480), PeakDb(low, change + 9600 - 240, change + 9600 + 240));
            }
        }
}

// A band knob turned over 100 ms, a new value every host block of 64 or 128
// samples: the EQ follows with a lag of at most about two cross-fades, adds
// no buzz above 10 kHz to a 220 Hz tone, and settles on the new setting.
TEST(TubePreFxTest, BandsTurnedInSmallHostBlocksFollowWithoutBuzz)
{
    struct Case
    {
        const char* name;
        int32_t record;
        float from, to;
    };
    const Case cases[] = { { "Treble", 5, -12.0f, 12.0f }, { "Bass", 3, 12.0f, -12.0f }, { "Mid", 4, -12.0f, 0.0f } };
    const size_t start = 47 * 256, span = 4800, n = start + span + 2400, period = 219;
    const std::vector<float> tone = Tone(220.0, n);
    for (const Case& c : cases)
        for (const size_t block : { 64, 128 })
        {
            SCOPED_TRACE(std::string(c.name) + " every " + std::to_string(block) + " samples");
            std::vector<Move> moves;
            const size_t steps = span / block;
            for (size_t k = 1; k <= steps; ++k)
            {
                const float value = c.from + (c.to - c.from) * (float) k / (float) steps;
                moves.push_back({ start + (k - 1) * block, c.record, value });
            }
            const size_t last = moves.back().at;
            const std::vector<float> out = Play(tone, { { 0, c.record, c.from } }, moves, block);
            const std::vector<float> settled = Play(tone, { { 0, c.record, c.to } }, {}, block);

            EXPECT_LT(PeakDb(AboveTenKilohertz(out), start, n), -90.0);
            EXPECT_NEAR(PeakDb(out, last - period, last), PeakDb(settled, last - period, last), 1.0)
                << "the EQ lags the knob";
            for (size_t t = last + 960; t + period <= n; t += period)
                ASSERT_NEAR(PeakDb(out, t, t + period), PeakDb(settled, t, t + period), 0.5)
                    << (t - last) / 48 << " ms after the last change";
        }
}

// The fat switch toggled every host block: no click, no sample step beyond
// the steady signal's (a single press swells the level by about 1 dB while
// the cathode capacitor takes its charge; the margin allows for it).
TEST(TubePreFxTest, FatToggledEveryHostBlockDoesNotClick)
{
    const size_t start = 47 * 256, n = start + 4800 + 2400;
    const std::vector<float> tone = Tone(220.0, n);
    double steady = 0.0;
    for (const float fat : { 0.0f, 1.0f })
        steady = std::max(steady, LargestStep(Play(tone, { { 0, 7, fat } }, {}, 128), start, n));
    for (const size_t block : { 64, 128 })
    {
        SCOPED_TRACE("every " + std::to_string(block) + " samples");
        std::vector<Move> moves;
        for (size_t k = 0; k < 4800 / block; ++k)
            moves.push_back({ start + k * block, 7, (float) ((k + 1) % 2) });
        EXPECT_LE(LargestStep(Play(tone, {}, moves, block), start, n), 1.25 * steady);
    }
}

// A host that resets the effect during a Fat cross-fade (stopping and
// starting, or a new block size) and sends another value before the next
// block: the switch lands at once, and the sound goes on as it was.
TEST(TubePreFxTest, FatChangedRightAfterAResetDuringItsCrossFade)
{
    Effect e(1);
    std::vector<std::vector<float>> buf(1, Tone(1000.0, 4096));
    ProcessBlocks(e, buf, 0, 512, 32);
    e.Rec(7).SetValue(1.0f);
    ProcessBlocks(e, buf, 512, 544, 32);
    ASSERT_GT(e.Fx()->ampPair->remaining, 0u);
    e.wrapper.Reset();
    e.Rec(7).SetValue(0.7f);
    ProcessBlocks(e, buf, 544, 4096, 32);
    EXPECT_EQ(e.Fx()->ampPair->remaining, 0u);
    EXPECT_LT(PeakDb(buf[0], 544, 4096), 0.0);
}

// A single absurd but finite sample (a host's or another plug-in's fault) is
// over one sub-block later, as a NaN is: the circuits it pushed beyond any
// physical voltage go back to their operating points. A hot signal that is
// still a signal goes through untouched.
TEST(TubePreFxTest, AbsurdFiniteSampleIsOverWithinASubBlock)
{
    const size_t at = 4000, n = 12000;
    const std::vector<float> tone = Tone(1000.0, n);
    const std::vector<float> undisturbed = Play(tone, {}, {}, 512);
    for (const float absurd : { 3.4e38f, 1e12f, 1e10f })
    {
        SCOPED_TRACE(absurd);
        LogCapture capture(2, kaDecorTag);
        std::vector<float> spiked = tone;
        spiked[at] = absurd;
        const std::vector<float> out = Play(spiked, {}, {}, 512);
        EXPECT_NEAR(PeakDb(out, at + 480, at + 960), PeakDb(undisturbed, at + 480, at + 960), 1.0);
        const auto lines = capture.Lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0].rfind("TubePreFx ", 0), 0u) << lines[0];
    }
    LogCapture capture(2, kaDecorTag);
    Effect e(1);
    for (int32_t record : { 1, 3, 4, 5 })
        e.Rec(record).SetValue(record == 1 ? 10.0f : 12.0f);
    std::vector<std::vector<float>> hot = Guitar(1, 8192, 100.0f); // about +45 dBFS at full drive
    e.ProcessAll(hot, 512);
    EXPECT_TRUE(capture.Lines().empty()) << capture.Lines()[0];
}

// A plucked note dying away into the amplifier's rounding noise, where some
// samples end at the iteration limit (their last iterates move by rounding on
// a microvolt node). The statistics count those samples alone, not every
// sample after them in the call: a stereo run of the same note in both
// channels, whose two channels get the numbers of the mono run, counts twice
// the mono run's.
TEST(TubePreFxTest, StatisticsCountOnlyTheSamplesThatEndUnconverged)
{
    std::vector<float> note(96000);
    for (size_t i = 0; i < note.size(); ++i)
    {
        const double t = (double) i / 48000.0;
        const double partials = std::sin(2 * M_PI * 110.0 * t) + 0.5 * std::sin(2 * M_PI * 220.0 * t);
        note[i] = (float) (0.25 * std::exp(-20.0 * t) * partials);
    }
    int32_t fails[2] = {};
    for (int32_t channels : { 1, 2 })
    {
        Effect e(channels);
        std::vector<std::vector<float>> buf((size_t) channels, note);
        e.ProcessAll(buf, 512);
        fails[channels - 1] = e.Fx()->ampPair->simA->fails + e.Fx()->ampPair->simB->fails;
    }
    EXPECT_GT(fails[0], 0) << "the note reaches the rounding noise";
    EXPECT_LT(fails[0], 1000);
    EXPECT_EQ(fails[1], 2 * fails[0]);
}

// Everything the audio path needs is allocated with the effect: processing,
// every switch and cross-fade, automation that prepares the EQ circuit again
// every few blocks, hard-driven noise and the recovery from a non-finite
// input allocate and free nothing.
TEST(TubePreFxTest, ProcessingAllocatesNothing)
{
    static int64_t calls = 0;
    Effect e(2);
    std::vector<std::vector<float>> buf = Guitar(2, 512);
    // Every allocation and release counted while on.
    auto count = [](bool on) {
        KaMallocHook = nullptr;
        KaFreeHook = nullptr;
        if (!on)
            return;
        KaMallocHook = [](size_t size) -> void* {
            ++calls;
            return std::malloc(size);
        };
        KaFreeHook = [](void* block) {
            ++calls;
            std::free(block);
        };
    };
    auto process = [&] {
        count(true);
        for (size_t pos = 0; pos < 512; pos += 128)
            e.Process(buf, pos, 128);
        count(false);
    };
    struct Change
    {
        int32_t record;
        float value;
    };
    const Change changes[] = { { 3, -12.0f }, { 7, 1.0f }, { 6, 0.0f }, { 6, 1.0f }, { 0, 0.0f },
                               { 0, 1.0f },   { 1, 10.0f }, { 5, 12.0f }, { 7, 0.0f } };
    process();
    for (const Change& c : changes)
    {
        e.Rec(c.record).SetValue(c.value);
        process();
        process();
    }
    // Automation: Drive and every band moved before each block of 64, so
    // that the EQ circuit is prepared again (by the value-only route and,
    // where a pivot order is new, the full path) while the drive ramps.
    auto replays = [&] { return e.Fx()->eqPair->simA->refresh->replays + e.Fx()->eqPair->simB->refresh->replays; };
    const int32_t replaysBefore = replays();
    count(true);
    for (int32_t step = 0; step < 64; ++step)
    {
        const float x = std::sin(0.37f * (float) step);
        e.Rec(1).SetValue(5.0f + 5.0f * x);
        for (int32_t band : { 3, 4, 5 })
            e.Rec(band).SetValue(step % 9 == 4 ? -12.0f : 12.0f * std::sin(0.21f * (float) (step * band)));
        e.Process(buf, (size_t) (step % 8) * 64, 64);
    }
    count(false);
    EXPECT_GT(replays(), replaysBefore + 8);
    const std::vector<float> noise = GaussianNoise(512, 1.0, 7u);
    for (size_t c = 0; c < 2; ++c)
        buf[c] = noise;
    buf[1][300] = std::numeric_limits<float>::quiet_NaN();
    process();
    process();
    EXPECT_EQ(calls, 0);
}

// Bands and Drive automated every block of 64 (or 32 in mono): the EQ
// circuit's preparations by the value-only route sound exactly as the full
// ones, sample for sample and bit for bit.
TEST(TubePreFxTest, AutomatedBandsSoundTheSameThroughTheValueOnlyPreparation)
{
    struct Case
    {
        int32_t channels;
        size_t block;
    } cases[] = { { 2, 64 }, { 1, 32 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.channels);
        Effect fast(c.channels), full(c.channels);
        ASSERT_TRUE(fast.created && full.created);
        const CSimPair* fastEq = fast.Fx()->eqPair;
        const CSimPair* fullEq = full.Fx()->eqPair;
        auto replays = [](const CSimPair* pair) { return pair->simA->refresh->replays + pair->simB->refresh->replays; };
        for (CSim* sim : { fullEq->simA, fullEq->simB })
            sim->refreshValues = 0;
        const int32_t fastBefore = replays(fastEq), fullBefore = replays(fullEq);
        std::vector<std::vector<float>> a = Guitar((size_t) c.channels, 24000), b = a;
        for (size_t pos = 0, step = 0; pos < a[0].size(); pos += c.block, ++step)
        {
            const float x = (float) step;
            for (Effect* e : { &fast, &full })
            {
                e->Rec(1).SetValue(5.0f + 4.0f * std::sin(0.05f * x));
                e->Rec(5).SetValue(step % 50 < 25 ? 12.0f * std::cos(0.03f * x) : (step % 2 == 0 ? 12.0f : -12.0f));
                e->Rec(3).SetValue(10.0f * std::sin(0.011f * x));
                e->Rec(4).SetValue(step % 7 == 3 ? 11.0f : -4.0f);
            }
            fast.Process(a, pos, c.block);
            full.Process(b, pos, c.block);
        }
        for (int32_t ch = 0; ch < c.channels; ++ch)
            EXPECT_EQ(std::memcmp(a[ch].data(), b[ch].data(), a[ch].size() * sizeof(float)), 0) << "channel " << ch;
        EXPECT_GT(replays(fastEq) - fastBefore, 50);
        EXPECT_EQ(replays(fullEq), fullBefore);
    }
}
