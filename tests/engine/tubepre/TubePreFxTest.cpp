// The tube preamp effect through its wrapper, as the processor drives it.

#include "tests/support/LogCapture.h"

#include "engine/dsp/GainRamp.h"
#include "engine/tubepre/KaTubePreC.h"
#include "engine/tubepre/TubePreFx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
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
    char text[128];
    FxUIParam::FormatValue(e.Rec(0).unitType, 0.3f, text);
    EXPECT_STREQ(text, "Off");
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
