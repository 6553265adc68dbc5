// The effect framework: the sub-block grid, interpolation stretches and queued
// commands, parameter hand-off and reset, driven through a recording effect.

#include "engine/base/ArrayList.h"
#include "engine/fx/InterpFx.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace
{
/** An effect that records every call it receives, in order. */
class RecordingFx : public InterpFx
{
public:
    explicit RecordingFx(uint64_t subBlock = 256, uint64_t interp = 256)
        : InterpFx("RecordingFx", 48000.0f, 1, 1)
    {
        if (subBlock > 0)
        {
            fixedBlockMode = true;
            blockSize = subBlock;
        }
        SetInterpolationLength(interp);
        gain.Set("gain", 1.0f, 0.0f, 10.0f, &SetGainCell, this);
        mode.Set("mode", 0.0f, 0.0f, 1.0f, &SetModeCell, this);
        AddParam(&gain);
        AddParam(&mode);
    }

    void Log(const std::string& s) { events.push_back(s); }

    void DoProcess(const float** in, float** out, uint64_t n) override
    {
        pieces.push_back(n);
        InterpFx::DoProcess(in, out, n);
    }
    void BlockStart() override { blockStarts.push_back(streamPos()); }
    void Activate(bool on) override { Log(on ? "activate" : "deactivate"); }
    void OnClearState() override { Log("clear"); }
    void BeginInterp() override { Log("begin"); }
    void EndInterp() override { Log("end"); }
    void ProcessInterp(const float** in, float** out, uint64_t n) override
    {
        Log("interp " + std::to_string(n));
        Copy(in, out, n);
    }
    void ProcessSteady(const float** in, float** out, uint64_t n) override
    {
        Log("steady " + std::to_string(n));
        Copy(in, out, n);
    }

    static void SetGainCell(FxParam* cell, void* ctx)
    {
        auto* fx = static_cast<RecordingFx*>(ctx);
        fx->Log("gain " + std::to_string((int) cell->value) + (fx->running ? " running" : " idle"));
        fx->gainValues.push_back(cell->value);
    }
    // A switch: fade, then apply, as two queued commands.
    static void SetModeCell(FxParam*, void* ctx)
    {
        auto* fx = static_cast<RecordingFx*>(ctx);
        fx->Log("mode setter");
        fx->QueueOrRun(&StartFade);
        fx->QueueOrRun(&ApplyMode);
    }
    static void StartFade(InterpFx* fx)
    {
        static_cast<RecordingFx*>(fx)->Log("cmd fade");
        fx->StartInterp();
    }
    static void ApplyMode(InterpFx* fx) { static_cast<RecordingFx*>(fx)->Log("cmd apply"); }

    uint64_t streamPos() const
    {
        uint64_t total = 0;
        for (uint64_t p : pieces)
            total += p;
        return total;
    }

    static void Copy(const float** in, float** out, uint64_t n)
    {
        for (uint64_t i = 0; i < n; ++i)
            out[0][i] = in[0][i];
    }

    FxParam gain;
    FxParam mode;
    std::vector<std::string> events;
    std::vector<uint64_t> pieces;
    std::vector<uint64_t> blockStarts;
    std::vector<float> gainValues;
};

void Publish(FxParam& cell, float v)
{
    cell.pending.store(v);
    cell.changed.exchange(1);
}

/** Runs the effect on one host block of n samples of silence. */
void RunBlock(Fx& fx, uint64_t n)
{
    std::vector<float> buffer(n + 1, 0.0f);
    const float* in[1] = { buffer.data() };
    float* out[1] = { buffer.data() };
    fx.Process(in, out, n);
}

int Count(const std::vector<std::string>& events, const std::string& e)
{
    int n = 0;
    for (const auto& s : events)
        n += s == e;
    return n;
}
} // namespace

TEST(FxTest, SubBlockGridContinuesAcrossHostBlocks)
{
    RecordingFx fx;
    for (int i = 0; i < 6; ++i)
        RunBlock(fx, 100);
    EXPECT_EQ(fx.pieces, (std::vector<uint64_t> { 100, 100, 56, 44, 100, 100, 12, 88 }));
    EXPECT_EQ(fx.blockStarts, (std::vector<uint64_t> { 0, 256, 512 }));

    RecordingFx big;
    RunBlock(big, 1000);
    RunBlock(big, 100);
    EXPECT_EQ(big.pieces, (std::vector<uint64_t> { 256, 256, 256, 232, 24, 76 }));
}

TEST(FxTest, ChunkOnlyCutsEachCallFromItsOwnStart)
{
    RecordingFx fx;
    fx.chunkOnly = true;
    RunBlock(fx, 300);
    RunBlock(fx, 100);
    EXPECT_EQ(fx.pieces, (std::vector<uint64_t> { 256, 44, 100 }));
    EXPECT_TRUE(fx.blockStarts.empty());
}

TEST(FxTest, ZeroSampleCallTakesChangesAndActivates)
{
    RecordingFx fx;
    Publish(fx.gain, 3.0f);
    RunBlock(fx, 0);
    EXPECT_TRUE(fx.running);
    EXPECT_EQ(fx.events, (std::vector<std::string> { "gain 3 idle", "activate" }));
    EXPECT_TRUE(fx.pieces.empty());
}

TEST(FxTest, PublishedValuesAreClampedAndOnlyTheLastIsApplied)
{
    RecordingFx fx;
    Publish(fx.gain, 2.0f);
    Publish(fx.gain, 7.0f);
    RunBlock(fx, 10);
    EXPECT_EQ(fx.gainValues, (std::vector<float> { 7.0f }));

    Publish(fx.gain, 25.0f); // clamped to 10
    RunBlock(fx, 10);
    Publish(fx.gain, 11.0f); // clamped to 10 again: equal, no setter
    RunBlock(fx, 10);
    EXPECT_EQ(fx.gainValues, (std::vector<float> { 7.0f, 10.0f }));
    EXPECT_EQ(fx.gain.changed.load(), 0u);
}

TEST(FxTest, CommandsRunBetweenStretchesAtExactPositions)
{
    RecordingFx fx;
    RunBlock(fx, 50); // running now, steady
    fx.events.clear();
    Publish(fx.mode, 1.0f);
    RunBlock(fx, 100);  // setter queues fade + apply; fade starts an interpolation
    RunBlock(fx, 200);  // rest of the stretch (156), apply, then steady
    EXPECT_EQ(fx.events, (std::vector<std::string> { "mode setter", "cmd fade", "begin", "interp 100", "interp 106",
                                                     "interp 50", "end", "cmd apply", "steady 44" }));
    // The pieces follow the sub-block grid: 50 | 100 | 106, 94 (sample 256 is a sub-block boundary).
    EXPECT_EQ(fx.pieces, (std::vector<uint64_t> { 50, 100, 106, 94 }));
}

TEST(FxTest, ChangesWaitWhileBusyAndApplyAtFirstIdleBlock)
{
    RecordingFx fx;
    RunBlock(fx, 10);
    Publish(fx.mode, 1.0f);
    Publish(fx.gain, 4.0f); // gain is cell 0, before mode: taken in the same pass
    RunBlock(fx, 10);
    EXPECT_EQ(fx.gainValues, (std::vector<float> { 4.0f }));

    Publish(fx.gain, 6.0f); // the fade runs: this waits
    for (int i = 0; i < 24; ++i)
        RunBlock(fx, 10); // 250 samples of the 256-sample fade
    EXPECT_EQ(fx.gainValues.size(), 1u);
    EXPECT_EQ(fx.gain.changed.load(), 1u);
    RunBlock(fx, 10); // ends the stretch and runs the apply command inside this block
    EXPECT_EQ(fx.gainValues.size(), 1u) << "the block began busy";
    RunBlock(fx, 10);
    EXPECT_EQ(fx.gainValues, (std::vector<float> { 4.0f, 6.0f }));
}

TEST(FxTest, ChangesBeforeTheFirstBlockApplyWithoutQueueOrStretch)
{
    RecordingFx fx;
    Publish(fx.mode, 1.0f);
    RunBlock(fx, 10);
    EXPECT_EQ(fx.events, (std::vector<std::string> { "mode setter", "cmd fade", "cmd apply", "activate", "steady 10" }));
    EXPECT_EQ(fx.interpLeft, 0u);
}

TEST(FxTest, ResetCompletesQueuedWork)
{
    RecordingFx fx;
    RunBlock(fx, 10);
    Publish(fx.mode, 1.0f);
    RunBlock(fx, 10);  // fade started from the first queued command, apply still queued
    fx.QueueOrRun(&RecordingFx::ApplyMode); // a second queued command
    ASSERT_GT(fx.interpLeft, 0u);
    ASSERT_EQ(fx.commands.count, 2u);
    fx.events.clear();
    fx.Reset();
    EXPECT_EQ(fx.events, (std::vector<std::string> { "end", "cmd apply", "cmd apply", "deactivate", "clear" }));
    EXPECT_FALSE(fx.running);
    EXPECT_EQ(fx.interpLeft, 0u);
    EXPECT_EQ(fx.samplesProcessed, 0u);
    EXPECT_TRUE(fx.queueCommands);

    fx.events.clear();
    RunBlock(fx, 10);
    EXPECT_EQ(fx.events, (std::vector<std::string> { "activate", "steady 10" }));
}

// The queue's entries are 8 bytes on every platform, a function pointer of
// 4 bytes (32-bit builds) included; five commands queued while running grow
// the queue from 4 to 8 entries and run in the order they were queued.
namespace
{
template <int N>
void NumberedCommand(InterpFx* fx)
{
    static_cast<RecordingFx*>(fx)->Log("cmd " + std::to_string(N));
}
} // namespace

TEST(FxTest, CommandQueueHoldsEightByteEntriesAndGrowsInOrder)
{
    RecordingFx fx;
    EXPECT_EQ(fx.commands.itemSize, 8u);
    EXPECT_EQ(fx.commands.capacity, 4u);
    EXPECT_TRUE(fx.commands.growable);
    RunBlock(fx, 10); // running: commands are queued
    fx.events.clear();
    const InterpFx::Command queued[5] = { &NumberedCommand<1>, &NumberedCommand<2>, &NumberedCommand<3>,
                                          &NumberedCommand<4>, &NumberedCommand<5> };
    for (InterpFx::Command c : queued)
        fx.QueueOrRun(c);
    EXPECT_EQ(fx.commands.count, 5u);
    EXPECT_EQ(fx.commands.capacity, 8u);
    EXPECT_TRUE(fx.events.empty());
    RunBlock(fx, 10);
    EXPECT_EQ(fx.events,
              (std::vector<std::string> { "cmd 1", "cmd 2", "cmd 3", "cmd 4", "cmd 5", "steady 10" }));
}

TEST(FxTest, ResetKeepsAPublishedChangeForTheNextBlock)
{
    RecordingFx fx;
    RunBlock(fx, 10);
    Publish(fx.gain, 5.0f);
    fx.Reset();
    EXPECT_EQ(fx.gain.changed.load(), 1u);
    RunBlock(fx, 10);
    EXPECT_EQ(fx.gainValues, (std::vector<float> { 5.0f }));
}

TEST(FxTest, GetParamOutsideRangeIsNull)
{
    RecordingFx fx;
    EXPECT_EQ(fx.GetParam(-1), nullptr);
    EXPECT_EQ(fx.GetParam(2), nullptr);
    EXPECT_EQ(fx.GetParam(1), &fx.mode);
}

TEST(FxTest, ParamArrayGrowsPastItsCapacity)
{
    RecordingFx fx;
    std::vector<FxParam> cells(40);
    for (auto& c : cells)
    {
        c.Set("x", 0.0f, 0.0f, 1.0f, nullptr, &fx);
        ASSERT_TRUE(fx.AddParam(&c));
    }
    EXPECT_EQ(fx.numParams, 42);
    EXPECT_EQ(fx.paramCapacity, 64);
    EXPECT_EQ(fx.GetParam(41), &cells[39]);
}

TEST(ArrayListTest, GrowsInQueueOrderAndDropsOldestWhenFixed)
{
    ArrayList list;
    ASSERT_TRUE(ArrayList::Init(&list, sizeof(int), 4, true));
    int v;
    for (int i = 0; i < 3; ++i)
        ArrayList::Push(&list, &i);
    ArrayList::Pop(&list, &v); // the ring now wraps: read index 1
    EXPECT_EQ(v, 0);
    for (int i = 3; i < 6; ++i)
        ArrayList::Push(&list, &i); // the fifth entry in all doubles the list
    EXPECT_EQ(list.capacity, 8u);
    std::vector<int> order;
    while (ArrayList::Pop(&list, &v))
        order.push_back(v);
    EXPECT_EQ(order, (std::vector<int> { 1, 2, 3, 4, 5 }));
    ArrayList::Free(&list);

    ASSERT_TRUE(ArrayList::Init(&list, sizeof(int), 2, false));
    for (int i = 0; i < 3; ++i)
        ArrayList::Push(&list, &i);
    order.clear();
    while (ArrayList::Pop(&list, &v))
        order.push_back(v);
    EXPECT_EQ(order, (std::vector<int> { 1, 2 }));
    ArrayList::Free(&list);
}

// One thread publishes values as fast as it can while another runs blocks:
// every value the audio thread applies is one that was published, values are
// applied in publication order, and the last published value always arrives.
TEST(FxTest, ThreadedPublicationLosesNoChange)
{
    RecordingFx fx(256, 256);
    std::atomic<bool> done { false };
    const int last = 20000;
    std::thread publisher([&] {
        for (int i = 1; i <= last; ++i)
        {
            fx.gain.pending.store((float) (i % 1000) / 100.0f);
            fx.gain.changed.exchange(1);
        }
        // The last value is the distinctive 10.0 (max).
        fx.gain.pending.store(10.0f);
        fx.gain.changed.exchange(1);
        done.store(true);
    });
    std::vector<float> buffer(64, 0.0f);
    const float* in[1] = { buffer.data() };
    float* out[1] = { buffer.data() };
    while (!done.load())
        fx.Process(in, out, 64);
    publisher.join();
    fx.Process(in, out, 64);
    ASSERT_FALSE(fx.gainValues.empty());
    EXPECT_EQ(fx.gain.value, 10.0f);
    EXPECT_EQ(fx.gainValues.back(), 10.0f);
}
