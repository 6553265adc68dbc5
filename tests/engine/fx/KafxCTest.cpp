// The effect wrapper: contexts, processing with timing and overrun counting,
// the floating-point mode, the statistics lines, and effect deletion.

#include "tests/support/LogCapture.h"

#include "engine/fx/InterpFx.h"
#include "engine/fx/KafxC.h"
#include "engine/platform/Platform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace
{
/** A pass-through effect that can be told to take its time. */
class SleepyFx : public Fx
{
public:
    SleepyFx(float rate, int32_t channels) : Fx("SleepyFx", rate, channels, channels)
    {
        // The cell is a member, so its address, given to AddParam and later to a parameter record,
        // is valid only while the effect lives.
        cell.Set("level", 0.0f, 0.0f, 1.0f, nullptr, this);
        AddParam(&cell);
    }
    void DoProcess(const float** in, float** out, uint64_t n) override
    {
        // Read inside the call because the wrapper puts the old floating-point mode back before
        // Process returns.
        controlWord = KaGetFpControl();
        calls += 1;
        // The tests pass the same buffers as input and output; reading index i before writing it
        // keeps the doubling right in place.
        for (int32_t c = 0; c < numOut; ++c)
            for (uint64_t i = 0; i < n; ++i)
                out[c][i] = in[c][i] * 2.0f;
        if (sleepMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));
    }
    FxParam cell;
    int sleepMs = 0;
    int calls = 0;
    unsigned int controlWord = 0;
};

// Gives KafxC one parameter record and a concrete effect. CreateEffect supplies what the inherited
// Process, Reset and DeleteEffect then work on.
class TestWrapper : public KafxC
{
public:
    TestWrapper() : KafxC(1) {}
    bool CreateEffect(KafxContext* ctx) override
    {
        // Refuses before anything is stored or allocated, so after false the wrapper keeps its
        // context and effect as they were.
        if (!IsContextSupported(ctx))
            return false;
        context = ctx;
        auto* fx = new SleepyFx(ctx->sampRate, ctx->numIn);
        effect = fx;
        params[0].name = "Level";
        // Ties the record to memory inside the effect, which is why DeleteEffect has to clear this
        // pointer.
        params[0].cell = &fx->cell;
        return true;
    }
    SleepyFx* Fx() { return static_cast<SleepyFx*>(effect); }
};
} // namespace

TEST(KafxCTest, ContextSupportAndEquality)
{
    TestWrapper w;
    struct Case
    {
        float rate;
        int32_t in, sc, out;
        bool supported;
    };
    // Both sides of the rate limit are tried: 192000 passes, 192001 does not. Unequal input and
    // output counts are refused, while five sidechain channels are accepted.
    const Case cases[] = {
        { 44100.0f, 1, 0, 1, true },  { 48000.0f, 2, 0, 2, true },   { 192000.0f, 2, 0, 2, true },
        { 192001.0f, 2, 0, 2, false }, { 48000.0f, 2, 0, 3, false }, { 48000.0f, 3, 0, 2, false },
        { 48000.0f, 2, 5, 2, true },
    };
    for (const Case& c : cases)
    {
        KafxContext ctx(c.rate, c.in, c.sc, c.out);
        EXPECT_EQ(w.IsContextSupported(&ctx), c.supported) << c.rate << " " << c.in << "/" << c.sc << "/" << c.out;
    }

    KafxContext a(48000.0f, 2, 0, 2), b(48000.0f, 2, 1, 2), c(48000.0f, 2, 0, 2);
    EXPECT_TRUE(a.Equals(&c));
    EXPECT_FALSE(a.Equals(&b));
    EXPECT_FALSE(a.Equals(nullptr));

    KafxContext* fresh = w.NewContext();
    EXPECT_EQ(fresh->sampRate, 48000.0f);
    EXPECT_EQ(fresh->numIn, 2);
    EXPECT_EQ(fresh->numSc, 0);
    EXPECT_EQ(fresh->numOut, 2);
    // Has to be asked before CreateEffect stores the context. Afterwards a, with equal values at
    // another address, counts as unchanged, and b differs through its one sidechain channel.
    EXPECT_TRUE(w.IsContextChanged(fresh)) << "no current context";
    ASSERT_TRUE(w.CreateEffect(fresh));
    EXPECT_FALSE(w.IsContextChanged(&a));
    EXPECT_TRUE(w.IsContextChanged(&b));
}

TEST(KafxCTest, WithoutEffectProcessLeavesBuffersAndRecordsNothing)
{
    TestWrapper w;
    std::vector<float> l(64, 0.25f), r(64, -0.5f);
    const float* in[2] = { l.data(), r.data() };
    float* out[2] = { l.data(), r.data() };
    w.Process(in, out, 64);
    EXPECT_EQ(l, std::vector<float>(64, 0.25f));
    EXPECT_EQ(r, std::vector<float>(64, -0.5f));
    EXPECT_EQ(w.blockTimes.count, 0u);
    EXPECT_EQ(w.blockLengths.count, 0u);
}

TEST(KafxCTest, ProcessRunsTheEffectWithDenormalsFlushedAndRestores)
{
    TestWrapper w;
    ASSERT_TRUE(w.CreateEffect(w.NewContext()));
    const unsigned int before = KaGetFpControl();
    std::vector<float> l(100, 1.0f), r(100, 2.0f);
    const float* in[2] = { l.data(), r.data() };
    float* out[2] = { l.data(), r.data() };
    w.Process(in, out, 100);
    EXPECT_EQ(l[99], 2.0f);
    EXPECT_EQ(r[0], 4.0f);
#if defined(__x86_64__) || defined(__SSE__)
    // Masked with the denormal bits because the rest of the control word may hold unrelated
    // settings.
    EXPECT_EQ(w.Fx()->controlWord & kaDenormalControlBits, kaDenormalControlBits);
#endif
    EXPECT_EQ(KaGetFpControl(), before);
    EXPECT_EQ(w.blockLengths.count, 1u);
    EXPECT_EQ(w.blockLengths.max, 100.0);
    EXPECT_EQ(w.blockTimes.count, 1u);
}

TEST(KafxCTest, SlowBlockIsAnOverrunAndLoggedAtLevelFive)
{
    TestWrapper w;
    ASSERT_TRUE(w.CreateEffect(w.NewContext()));
    // A block of 256 samples at 48000 Hz lasts 256 / 48000 s = 5.33333 ms, so sleeping at least 6
    // ms makes it late on a fast machine too.
    w.Fx()->sleepMs = 6;
    std::vector<float> l(256), r(256);
    const float* in[2] = { l.data(), r.data() };
    float* out[2] = { l.data(), r.data() };
    {
        LogCapture capture(5, 0);
        w.Process(in, out, 256);
        EXPECT_EQ(w.numOver, 1);
        const auto lines = capture.Lines();
        ASSERT_EQ(lines.size(), 1u);
        double took = 0.0;
        int samples = 0;
        char expected[32] = {};
        // The elapsed time varies from run to run, so the line is parsed instead of compared
        // whole. The width 31 leaves room for the terminator in the 32-byte array.
        ASSERT_EQ(sscanf(lines[0].c_str(), "overrun detected: %d samps took %lf ms, expected < %31s", &samples, &took,
                         expected),
                  3)
            << lines[0];
        EXPECT_EQ(samples, 256);
        EXPECT_GE(took, 6.0);
        EXPECT_STREQ(expected, "5.33333");
    }
    {
        LogCapture quiet(4, 0);
        w.Process(in, out, 256);
        EXPECT_EQ(w.numOver, 2) << "counted whatever the log level";
        EXPECT_TRUE(quiet.Lines().empty());
    }
    w.Fx()->sleepMs = 0;
    w.Process(in, out, 0); // any elapsed time exceeds a zero-length block
    EXPECT_EQ(w.numOver, 3);
    EXPECT_EQ(w.blockLengths.count, 3u);
    EXPECT_EQ(w.blockLengths.min, 0.0);
}

TEST(KafxCTest, DestructorLogsZeroStatisticsForAnUnusedWrapper)
{
    // Declared outside the inner block so that it outlives the wrapper and sees the destructor's
    // lines too. With no samples the averages print as 0, not as the result of 0 / 0.
    LogCapture capture(3, 0);
    {
        TestWrapper w;
    }
    EXPECT_EQ(capture.Lines(), (std::vector<std::string> {
                                   "KafxC constructor",
                                   "~KafxC()",
                                   "buffer lengths: count 0 min 0 max 0 avg 0",
                                   "buffer times: count 0 min 0 max 0 avg 0 ms numOver 0",
                               }));
}

TEST(KafxCTest, DeleteEffectKeepsRecordsButDetachesThemFromTheCells)
{
    TestWrapper w;
    ASSERT_TRUE(w.CreateEffect(w.NewContext()));
    // The record stays with the wrapper, so this pointer is used again after DeleteEffect has
    // freed the effect and its cell.
    FxUIParam* rec = w.GetParamInfo(0);
    ASSERT_NE(rec, nullptr);
    rec->SetValue(0.5f);
    w.DeleteEffect();
    EXPECT_EQ(w.effect, nullptr);
    EXPECT_EQ(w.context, nullptr);
    EXPECT_EQ(rec->cell, nullptr);
    EXPECT_EQ(rec->value, 0.5f);
    rec->SetValue(0.75f); // must not touch the freed cell (AddressSanitizer would report it)
    EXPECT_EQ(rec->value, 0.75f);
    EXPECT_EQ(w.GetParamInfo(1), nullptr);
    EXPECT_EQ(w.GetParamInfo(-1), nullptr);
}

TEST(KafxCTest, ResetResetsTheEffectAndSpareOperationsAnswer)
{
    TestWrapper w;
    w.Reset(); // no effect: nothing happens
    ASSERT_TRUE(w.CreateEffect(w.NewContext()));
    std::vector<float> l(8), r(8);
    const float* in[2] = { l.data(), r.data() };
    float* out[2] = { l.data(), r.data() };
    w.Process(in, out, 8);
    EXPECT_TRUE(w.effect->running);
    w.Reset();
    EXPECT_FALSE(w.effect->running);
    EXPECT_EQ(w.SpareInt(), -1);
    EXPECT_TRUE(w.SpareBool());
    EXPECT_EQ(w.GetLatency(), 0);
    EXPECT_EQ(w.Command(121, 0, 0, nullptr, 0, 0.0f), 0);
    EXPECT_EQ(w.GetNumParams(), 1);
    // Runs with a context and an effect in place, and the new count has to reach both.
    w.SetNumSidechain(1);
    EXPECT_EQ(w.context->numSc, 1);
    EXPECT_EQ(w.effect->numSc, 1);
}

TEST(RunningStatsTest, TracksFirstMinMaxAndSums)
{
    // Starts zeroed, so the first sample must set min itself, else 0 would remain below 2. The
    // differences are taken from that first sample: 4, 2, 7, 3 give 0, -2, 3, -1, whose squares
    // sum to 14. The mean is 16 / 4 = 4.
    RunningStats s {};
    for (double x : { 4.0, 2.0, 7.0, 3.0 })
        RunningStats::Add(&s, x);
    EXPECT_EQ(s.count, 4u);
    EXPECT_EQ(s.first, 4.0);
    EXPECT_EQ(s.min, 2.0);
    EXPECT_EQ(s.max, 7.0);
    EXPECT_EQ(s.sum, 16.0);
    EXPECT_EQ(s.sumDiff, 0.0);            // 0 - 2 + 3 - 1
    EXPECT_EQ(s.sumSqDiff, 0 + 4 + 9 + 1.0);
    EXPECT_EQ(RunningStats::Mean(&s), 4.0);
}
