// The processor's lifecycle: initialisation with the factory values, the
// effect re-created when the host changes rate or layout, processing in place,
// the state chunk, failures, and its log lines.

#include "plugin/framework/ParamEditIFace.h"
#include "editor/product/OrvEditor.h"
#include "tests/plugin/ProcessorFixture.h"
#include "tests/support/TargetTexts.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace
{
// Plain, unnormalised values by parameter index. The tests compare them both with a record's
// current value and with its def. Index 1, for example, has the plain value 5, which the editor
// test below shows to be the normalised 0.5 (2.5 goes with 0.25 and 7.5 with 0.75).
const float defaults[8] = { 1, 5, 0, 0, 0, 0, 1, 0 };

// Index of the parameter the audio tests drive in decibels; they turn a decibel value into the
// host's 0..1 value with ValueToNorm before setting it.
int outGain()
{
    return 2;
}

// What must stay the same when prepareToPlay finds nothing to change. The pointer alone would not
// prove it, since a new effect can land at the address of a deleted one; the creation count tells
// the two apart.
struct GainFxState
{
    testfx::GainFx* fx;
    int created;
};

// Builds a layout with exactly one bus on each side and no side-chain bus. Passing a disabled set
// gives a bus of zero channels, not a missing bus.
juce::AudioProcessor::BusesLayout layoutOf(const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(in);
    layout.outputBuses.add(out);
    return layout;
}

// Counts delivered change messages. A ChangeBroadcaster sends them asynchronously and merges those
// still pending, so count moves only while the message loop runs, and two changes without a
// runMessages() between them could count as one.
struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback(juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

void runMessages()
{
    // Runs the loop for 20 ms on the test's own thread. Without it no pending change message would
    // reach a ChangeCounter before its count is read.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
}

// Reads a state chunk as little-endian floats, whatever the byte order of the machine. The bytes
// 00 00 00 3e become the bits 0x3e000000, which is 0.125. A tail shorter than four bytes is
// dropped by the division, so callers check the chunk's size themselves.
std::vector<float> chunkFloats(const juce::MemoryBlock& block)
{
    std::vector<float> values(block.getSize() / 4);
    const auto* b = static_cast<const uint8_t*>(block.getData());
    for (size_t i = 0; i < values.size(); ++i)
    {
        const uint32_t bits = (uint32_t) b[4 * i] | (uint32_t) b[4 * i + 1] << 8 | (uint32_t) b[4 * i + 2] << 16
                              | (uint32_t) b[4 * i + 3] << 24;
        // Copies the bits rather than casting the pointer, which would break the aliasing rules.
        memcpy(&values[i], &bits, 4);
    }
    return values;
}
} // namespace

using ProcessorLifecycleTest = ProcessorTest;

TEST_F(ProcessorLifecycleTest, StartsWithTheDefaultFactoryPreset)
{
    auto p = makeProcessor();
    ASSERT_EQ(p->getParameters().size(), 8);
    EXPECT_EQ(p->numParams, 8);
    EXPECT_EQ(p->getNumParams(), 8);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(p->getParamValue(i), defaults[i]) << i;
        EXPECT_EQ(p->getParamInfo(i)->def, defaults[i]) << i;
        // The host side works in 0..1 while def is plain, so the expected value goes through the
        // record's own conversion first.
        EXPECT_FLOAT_EQ(param(*p, i)->getDefaultValue(), p->getParamInfo(i)->ValueToNorm(defaults[i])) << i;
    }
    // Valid indexes are 0 to 7. One past the end and one below zero are tried, so both ends of the
    // range check are covered.
    EXPECT_EQ(p->getParamInfo(8), nullptr);
    EXPECT_EQ(p->getParamInfo(-1), nullptr);
    EXPECT_EQ(p->getParameterAt(8), nullptr);
    EXPECT_EQ(p->getName(), "Orvessa");
    EXPECT_EQ(p->getNumPrograms(), 1);
    EXPECT_EQ(p->getCurrentProgram(), 0);
    // There is a single program: choosing another one changes nothing, and the name asked for
    // below is the same even for an index that does not exist.
    p->setCurrentProgram(3);
    EXPECT_EQ(p->getCurrentProgram(), 0);
    EXPECT_EQ(p->getProgramName(5), "Default");
    EXPECT_EQ(p->getTailLengthSeconds(), 0.0);
    EXPECT_FALSE(p->acceptsMidi());
    EXPECT_FALSE(p->producesMidi());
    EXPECT_TRUE(p->hasEditor());
    {
        // The editor lives in a block of its own so that it is destroyed before the processor it
        // belongs to.
        std::unique_ptr<juce::AudioProcessorEditor> editor(p->createEditor());
        EXPECT_NE(dynamic_cast<OrvEditor*>(editor.get()), nullptr);
    }
    EXPECT_EQ(p->getLatencySamples(), 0);
    EXPECT_EQ(p->getTotalNumInputChannels(), 2);
    EXPECT_EQ(p->getTotalNumOutputChannels(), 2);
    EXPECT_EQ(p->getBus(true, 0)->getName(), "Input");
    EXPECT_EQ(p->getBus(false, 0)->getName(), "Output");
    EXPECT_EQ(p->getParamText(outGain()), "0.0");
}

// The accepted layouts are mono to mono and stereo to stereo. The three-channel case shows that
// equal counts on both sides are not enough, and the disabled one that zero channels on both sides
// do not pass as a match.
TEST_F(ProcessorLifecycleTest, BusLayouts)
{
    auto p = makeProcessor();
    using S = juce::AudioChannelSet;
    EXPECT_TRUE(p->isBusesLayoutSupported(layoutOf(S::mono(), S::mono())));
    EXPECT_TRUE(p->isBusesLayoutSupported(layoutOf(S::stereo(), S::stereo())));
    EXPECT_FALSE(p->isBusesLayoutSupported(layoutOf(S::stereo(), S::mono())));
    EXPECT_FALSE(p->isBusesLayoutSupported(layoutOf(S::mono(), S::stereo())));
    EXPECT_FALSE(p->isBusesLayoutSupported(layoutOf(S::createLCR(), S::createLCR())));
    EXPECT_FALSE(p->isBusesLayoutSupported(layoutOf(S::disabled(), S::disabled())));
}

TEST_F(ProcessorLifecycleTest, RecreatedAt44100KeepingEveryValue)
{
    auto p = makeProcessor();
    // Normalised values as a host would set them, with both ends of the range among them. They
    // must come through the change of effect as they are.
    const float set[8] = { 0.0f, 0.125f, 0.75f, 0.2f, 0.9f, 0.33f, 0.0f, 1.0f };
    for (int i = 0; i < 8; ++i)
        param(*p, i)->setValue(set[i]);
    testfx::TestKafx* k = p->testKafx();
    // The first effect was made during start-up; the counts below are relative to this one.
    EXPECT_EQ(k->created, 1);

    ChangeCounter changes;
    p->addChangeListener(&changes);
    p->prepareToPlay(44100.0, 512);
    // The effect was created at 48000, so 44100 alone is reason enough to make a new one; the
    // layout is still two in, two out.
    EXPECT_EQ(k->created, 2);
    EXPECT_EQ(k->context->sampRate, 44100.0f);
    EXPECT_EQ(k->context->numIn, 2);
    EXPECT_EQ(k->context->numOut, 2);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_FLOAT_EQ(param(*p, i)->getValue(), set[i]) << i;
        // The current values now differ from the factory ones. Re-creation must carry them over
        // without turning them into the new defaults.
        EXPECT_EQ(p->getParamInfo(i)->def, defaults[i]) << i;
        // The new effect's cells got the values published.
        EXPECT_EQ(p->getParamInfo(i)->cell, &k->gainFx()->cells[i]);
    }
    // The message is still pending here; changes.count would read 0 without this.
    runMessages();
    EXPECT_EQ(changes.count, 1);

    // Same rate and layout: the effect and its state stay; the change message still goes.
    GainFxState before { k->gainFx(), k->created };
    // The block size drops from 512 to 256, and that alone is no reason to make a new effect.
    p->prepareToPlay(44100.0, 256);
    EXPECT_EQ(k->created, before.created);
    EXPECT_EQ(k->gainFx(), before.fx);
    runMessages();
    EXPECT_EQ(changes.count, 2);
    // The listener is declared after the processor and is therefore destroyed first. Removing it
    // keeps the broadcaster from holding a pointer to a dead object.
    p->removeChangeListener(&changes);
}

TEST_F(ProcessorLifecycleTest, MonoLayoutRecreatesOnce)
{
    auto p = makeProcessor();
    using S = juce::AudioChannelSet;
    // The layout has to be set before prepareToPlay, which takes the channel counts for the effect
    // from it.
    ASSERT_TRUE(p->setBusesLayout(layoutOf(S::mono(), S::mono())));
    p->prepareToPlay(48000.0, 64);
    testfx::TestKafx* k = p->testKafx();
    // One creation at start-up in stereo and one for the mono layout, although the rate stayed at
    // 48000. The repeated call below must not add a third.
    EXPECT_EQ(k->created, 2);
    EXPECT_EQ(k->context->numIn, 1);
    EXPECT_EQ(k->context->numOut, 1);
    p->prepareToPlay(48000.0, 64);
    EXPECT_EQ(k->created, 2);

    // A gain of 6 dB is a factor of 10^(6/20), about 1.995, so the samples of 0.25 should come out
    // near 0.499.
    param(*p, outGain())->setValue(p->getParamInfo(outGain())->ValueToNorm(6.0f));
    juce::AudioBuffer<float> buffer(1, 100);
    juce::MidiBuffer midi;
    for (int i = 0; i < 100; ++i)
        buffer.setSample(0, i, 0.25f);
    p->processBlock(buffer, midi);
    // The buffer holds 100 samples though the processor was prepared for 64. Looking at the last
    // one shows that a longer block is processed to its end.
    EXPECT_FLOAT_EQ(buffer.getSample(0, 99), 0.25f * std::pow(10.0f, 6.0f / 20.0f));
}

TEST_F(ProcessorLifecycleTest, BadPlayParametersChangeNothing)
{
    // Written before the processor exists, so that the level is in force when its lines are
    // logged. The inner block then destroys the processor before the log is read.
    writePrefs({ { "LogLevel", "3" } });
    {
        auto p = makeProcessor();
        testfx::TestKafx* k = p->testKafx();
        // Each of the two calls has one bad value and one good one: first the block size, then the
        // rate.
        p->prepareToPlay(44100.0, 0);
        p->prepareToPlay(0.0, 512);
        EXPECT_EQ(k->created, 1);
        // The context still has its start-up rate, so neither call got as far as changing it.
        EXPECT_EQ(k->context->sampRate, 48000.0f);
        // A context the wrapper cannot serve is refused before anything changes.
        p->prepareToPlay(192001.0, 512);
        // 192001 is a positive rate and so not one of the bad parameters above. It is turned down
        // at a later step, which leaves its own line in the log, and the existing effect stays.
        EXPECT_EQ(k->created, 1);
    }
    const juce::String log = logText();
    // Finds the line that announces the call and takes only the line after it. The complaint must
    // follow the call directly; finding it somewhere else in the log would not do.
    const int at = log.indexOf("prepareToPlay: samplesPerBlock 0, sampRate 44100.000000");
    // indexOf gives -1 when the text is missing, and the substring below would then start from a
    // meaningless place.
    ASSERT_GE(at, 0) << log;
    const juce::String after = log.substring(at).fromFirstOccurrenceOf("\n", false, false);
    EXPECT_TRUE(after.upToFirstOccurrenceOf("\n", false, false)
                    .contains("KaProcessor bad play parameters: samplesPerBlock 0, sampRate 44100.000000"))
        << after;
    EXPECT_TRUE(log.contains("bad play parameters: samplesPerBlock 512, sampRate 0.000000"));
    EXPECT_TRUE(log.contains("context not supported after InitContext!"));
}

TEST_F(ProcessorLifecycleTest, ProcessesInPlaceAndBypassedTheSameWay)
{
    auto p = makeProcessor();
    p->prepareToPlay(48000.0, 32);
    param(*p, outGain())->setValue(p->getParamInfo(outGain())->ValueToNorm(-6.0f));
    juce::MidiBuffer midi;
    // 37 samples against the 32 announced to prepareToPlay: a host may send another length than it
    // promised. Both buffers start with the same content.
    juce::AudioBuffer<float> a(2, 37), b(2, 37);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 37; ++i)
        {
            // A ramp from 0.01 to 0.37 with the sign turned round on the second channel. Swapped
            // channels or samples shifted by one would show as wrong values, which a constant
            // signal would hide.
            a.setSample(ch, i, 0.01f * (float) (i + 1) * (ch == 0 ? 1.0f : -1.0f));
            b.setSample(ch, i, a.getSample(ch, i));
        }
    p->processBlock(a, midi);
    // The host's bypass call runs the effect too: b must come out with the gain applied, not as it
    // went in.
    p->processBlockBypassed(b, midi);
    const float gain = std::pow(10.0f, -6.0f / 20.0f);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 37; ++i)
        {
            EXPECT_FLOAT_EQ(a.getSample(ch, i), 0.01f * (float) (i + 1) * (ch == 0 ? 1.0f : -1.0f) * gain);
            // Compared exactly, since both calls do the same arithmetic on the same input. The
            // line above compares with a gain computed here and so allows for rounding.
            EXPECT_EQ(a.getSample(ch, i), b.getSample(ch, i));
        }

    // An empty block is processed (and counted) like any other.
    const uint32_t blocksBefore = p->getKafx()->blockLengths.count;
    juce::AudioBuffer<float> empty(2, 0);
    p->processBlock(empty, midi);
    EXPECT_EQ(p->getKafx()->blockLengths.count, blocksBefore + 1);

    // A buffer with fewer channels than the effect reads is left as it came.
    juce::AudioBuffer<float> narrow(1, 8);
    // An AudioBuffer does not clear its memory on construction, so the samples would otherwise
    // start undefined.
    narrow.clear();
    narrow.setSample(0, 3, 0.5f);
    // One channel against the two the effect was set up for: running it would read past the
    // channels the buffer has.
    p->processBlock(narrow, midi);
    EXPECT_EQ(narrow.getSample(0, 3), 0.5f);
}

TEST_F(ProcessorLifecycleTest, StateChunk)
{
    auto p = makeProcessor();
    const float set[8] = { 0.0f, 0.125f, 0.75f, 0.2f, 0.9f, 0.33f, 0.0f, 1.0f };
    for (int i = 0; i < 8; ++i)
        param(*p, i)->setValue(set[i]);

    juce::MemoryBlock chunk;
    p->getStateInformation(chunk);
    // Eight floats of four bytes each and nothing else, neither a header nor a count. A reader can
    // judge a chunk by its size alone.
    ASSERT_EQ(chunk.getSize(), 32u);
    // The chunk holds the normalised values; the plain ones would differ, as index 1 shows with
    // 1.25 plain for 0.125.
    const std::vector<float> values = chunkFloats(chunk);
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(values[(size_t) i], set[i]);
    // Little-endian floats: Drive 0.125 is 0x3e000000.
    EXPECT_EQ(static_cast<const uint8_t*>(chunk.getData())[4 + 3], 0x3e);

    // A second processor, still at its defaults, shows that the chunk alone carries the values.
    auto q = makeProcessor();
    q->setStateInformation(chunk.getData(), (int) chunk.getSize());
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(param(*q, i)->getValue(), set[i]) << i;

    // 31 bytes: ignored entirely.
    auto r = makeProcessor();
    r->setStateInformation(chunk.getData(), 31);
    // A null pointer with a valid size and a negative size must both be turned away before
    // anything is read. The defaults checked below prove that none of the three calls changed a
    // value.
    r->setStateInformation(nullptr, 32);
    r->setStateInformation(chunk.getData(), -4);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(r->getParamValue(i), defaults[i]) << i;

    // 40 bytes: the first 32 are used.
    juce::MemoryBlock longer(chunk);
    longer.append("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    r->setStateInformation(longer.getData(), (int) longer.getSize());
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(param(*r, i)->getValue(), set[i]) << i;
}

TEST_F(ProcessorLifecycleTest, GarbageStateDoesNoHarm)
{
    auto p = makeProcessor();
    p->prepareToPlay(48000.0, 64);
    // NaNs, infinities, huge and negative values.
    const uint32_t words[8] = { 0x7fc00000u, 0xffffffffu, 0x7f800000u, 0xff800000u,
                                0x4e6e6b28u, 0xc2c80000u, 0x00000001u, 0xdeadbeefu };
    uint8_t bytes[32];
    // Lays each word out lowest byte first, the order the state chunk uses, so the result does not
    // depend on the machine's own byte order.
    for (int i = 0; i < 8; ++i)
        for (int b = 0; b < 4; ++b)
            bytes[4 * i + b] = (uint8_t) (words[i] >> (8 * b));
    p->setStateInformation(bytes, 32);
    for (int i = 0; i < 8; ++i)
    {
        const float v = param(*p, i)->getValue();
        // Written as two comparisons joined by "and" so that a NaN fails: each comparison with a
        // NaN is false.
        EXPECT_TRUE(v >= 0.0f && v <= 1.0f) << i << " " << v;
    }
    EXPECT_EQ(p->getParamValue(0), defaults[0]); // NaN: left as it was
    EXPECT_EQ(p->getParamValue(1), defaults[1]);

    juce::AudioBuffer<float> buffer(2, 64);
    juce::MidiBuffer midi;
    buffer.clear();
    buffer.setSample(0, 0, 1.0f);
    // Runs a single impulse through the effect with whatever values the chunk left behind. One
    // unusable value that got through to the effect could turn the output into NaN or infinity.
    p->processBlock(buffer, midi);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
            EXPECT_TRUE(std::isfinite(buffer.getSample(ch, i)));
}

// After a re-creation that fails, the records still existed for the deleted
// effect; a parameter write must then not reach the deleted effect's cells.
TEST_F(ProcessorLifecycleTest, FailedRecreationLeavesAPassThroughWithoutStaleWrites)
{
    writePrefs({ { "LogLevel", "3" } });
    {
        // Creation fails at 44100 only, so the start-up at 48000 succeeds and there is an effect
        // to lose.
        auto p = makeProcessor([](testfx::TestKafx& k) { k.failAtRate = 44100.0f; });
        testfx::TestKafx* k = p->testKafx();
        ASSERT_EQ(k->banks.size(), 1u);
        // Taken while the first effect is alive. The entry in banks owns the cells, so their
        // changed marks can still be read once that effect is gone.
        FxParam* deadCells = k->banks[0].get();

        p->prepareToPlay(44100.0, 512);
        // Effect and context go together, and the records' cell pointers are cleared with them; a
        // cell left set would point into the deleted effect.
        EXPECT_EQ(k->effect, nullptr);
        EXPECT_EQ(k->context, nullptr);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(p->getParamInfo(i)->cell, nullptr) << i;

        for (int i = 0; i < 8; ++i)
        {
            // Three routes to a parameter are tried in turn: the host's normalised setter, the
            // processor's plain setter and the bypass parameter. None may follow a cell pointer
            // now.
            param(*p, i)->setValue(0.4f);
            p->setParamValue(i, 0.0f);
            p->getBypassParameter()->setValue(1.0f);
        }
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(deadCells[i].changed.load(), 0u) << i;
        EXPECT_FLOAT_EQ(p->getParamValue(2), 0.0f); // the records still take the values

        juce::AudioBuffer<float> buffer(2, 16);
        juce::MidiBuffer midi;
        // The comma makes both calls the body of the loop. Opposite signs on the channels tell a
        // true pass-through from one channel copied over the other.
        for (int i = 0; i < 16; ++i)
            buffer.setSample(0, i, 0.5f), buffer.setSample(1, i, -0.5f);
        p->processBlock(buffer, midi);
        EXPECT_EQ(buffer.getSample(0, 15), 0.5f);
        EXPECT_EQ(buffer.getSample(1, 15), -0.5f);

        // The state still reads and writes.
        juce::MemoryBlock chunk;
        // Saving and restoring work on the records, so neither may depend on an effect being
        // there.
        p->getStateInformation(chunk);
        p->setStateInformation(chunk.getData(), (int) chunk.getSize());

        // A later rate the wrapper serves brings the effect back with the values.
        p->prepareToPlay(48000.0, 512);
        // An ASSERT, because the next check goes through the effect and would crash if it were
        // missing.
        ASSERT_NE(k->effect, nullptr);
        EXPECT_EQ(p->getParamInfo(2)->cell, &k->gainFx()->cells[2]);
        EXPECT_FLOAT_EQ(p->getParamValue(2), 0.0f);
    }
    EXPECT_TRUE(logText().contains("CreateEffect failed: numIn 2 numSc 0 numOut 2, sampRate 44100.000000"));
}

TEST_F(ProcessorLifecycleTest, WithoutWrapper)
{
    // Level 1 is enough for the two messages checked at the end.
    writePrefs({ { "LogLevel", "1" } });
    {
        auto p = makeProcessorWithoutKafx();
        // Here the wrapper itself is missing, not just its effect. There are then no parameters
        // and no bypass parameter, and every host call below has to cope with a null wrapper.
        EXPECT_EQ(p->getKafx(), nullptr);
        EXPECT_EQ(p->getParameters().size(), 0);
        EXPECT_EQ(p->getBypassParameter(), nullptr);
        p->prepareToPlay(44100.0, 512);
        p->releaseResources();
        juce::AudioBuffer<float> buffer(2, 8);
        juce::MidiBuffer midi;
        buffer.clear();
        // The mark is the last sample of the last channel, with silence everywhere else, so it
        // shows that the buffer was left alone up to its end.
        buffer.setSample(1, 7, 0.5f);
        p->processBlock(buffer, midi);
        EXPECT_EQ(buffer.getSample(1, 7), 0.5f);
        juce::MemoryBlock chunk;
        p->getStateInformation(chunk);
        // An empty chunk, not 32 zero bytes: without parameters there is nothing to store.
        EXPECT_EQ(chunk.getSize(), 0u);
        const uint8_t bytes[32] = {};
        p->setStateInformation(bytes, 32);
    }
    const juce::String log = logText();
    EXPECT_TRUE(log.contains("KaProcessor error creating kafx!"));
    EXPECT_TRUE(log.contains("KaProcessor kafx is NULL!"));
}

// Without an effect at start-up there are no parameters, and a host never
// asks again: the processor passes audio through for its whole life, even
// when a later context could serve an effect (which nothing could control).
TEST_F(ProcessorLifecycleTest, EffectCreationFailingAtStart)
{
    writePrefs({ { "LogLevel", "2" } });
    {
        // 48000 is the rate used for the first effect, so the creation during start-up is the one
        // that fails.
        auto p = makeProcessor([](testfx::TestKafx& k) { k.failAtRate = 48000.0f; });
        // The wrapper exists, unlike in the test before; only its effect is missing.
        EXPECT_NE(p->getKafx(), nullptr);
        EXPECT_EQ(p->getParameters().size(), 0);
        EXPECT_EQ(p->getBypassParameter(), nullptr);
        juce::MidiBuffer midi;
        // The first rate is the one that fails; the other two are not refused by the failure set
        // above, yet no effect may appear for them either.
        for (double rate : { 48000.0, 44100.0, 96000.0 })
        {
            p->prepareToPlay(rate, 512);
            EXPECT_EQ(p->getKafx()->effect, nullptr) << rate;
            // The count stays 0 through all three rates, so no effect was created and then thrown
            // away.
            EXPECT_EQ(p->testKafx()->created, 0) << rate;
            EXPECT_EQ(p->getParameters().size(), 0) << rate;
            juce::AudioBuffer<float> buffer(2, 8);
            buffer.clear();
            buffer.setSample(0, 2, 0.25f);
            buffer.setSample(1, 7, -0.5f);
            p->processBlock(buffer, midi);
            EXPECT_EQ(buffer.getSample(0, 2), 0.25f) << rate;
            EXPECT_EQ(buffer.getSample(1, 7), -0.5f) << rate;
        }
    }
    const juce::String log = logText();
    // The start-up message has no numSc part, unlike the one logged when a re-creation fails.
    EXPECT_TRUE(log.contains("CreateEffect failed: numIn 2 numOut 2, sampRate 48000.000000"));
    EXPECT_TRUE(log.contains("KaProcessor no parameters (the effect failed at start-up): passing audio through"));
}

TEST_F(ProcessorLifecycleTest, ReleaseResourcesResetsTheEffect)
{
    auto p = makeProcessor();
    juce::AudioBuffer<float> buffer(2, 8);
    juce::MidiBuffer midi;
    buffer.clear();
    p->processBlock(buffer, midi);
    // Processing is what sets the effect running. Releasing must clear that mark but keep the
    // effect, which the last line still reads.
    EXPECT_TRUE(p->getKafx()->effect->running);
    p->releaseResources();
    EXPECT_FALSE(p->getKafx()->effect->running);
}

TEST_F(ProcessorLifecycleTest, LatencyFollowsParametersThatAffectIt)
{
    // Lets the test choose the latency the wrapper reports, and change it later without the
    // processor being told.
    struct LatencyKafx : testfx::TestKafx
    {
        int32_t GetLatency() override { return latency; }
        int32_t latency = 0;
    };
    // Built by hand because the wrapper has to be a LatencyKafx. init() is called here as a
    // separate step, and the cast below is valid because the factory returns that type.
    auto p = std::make_unique<TestProcessor>(new TestConfig([] { return new LatencyKafx; }));
    p->init();
    auto* k = static_cast<LatencyKafx*>(p->getKafx());
    // Set after init(), so the processor has so far seen a latency of 0 and does not know of the
    // 64.
    k->latency = 64;
    p->setParamValue(3, 1.0f); // no latency flag: nothing asked
    EXPECT_EQ(p->getLatencySamples(), 0);
    // From here on a change of parameter 3 makes the processor ask again. The new value 2 differs
    // from the 1 set before, so it is a real change.
    p->getParamInfo(3)->flags |= fxParamAffectsLatency;
    p->setParamValue(3, 2.0f);
    EXPECT_EQ(p->getLatencySamples(), 64);
    k->latency = 32;
    p->prepareToPlay(48000.0, 512); // not re-created, but the latency is asked again
    EXPECT_EQ(p->getLatencySamples(), 32);
}

namespace
{
// Writes down what the processor reports to a preset manager, in order. isEditing() is the part
// that steers the processor: while it returns true, a parameter change is sent without a begin and
// end of its own.
struct RecordingPresetMgr : ParamEditIFace
{
    void beginEdit() override { calls.add("begin"), editing = true; }
    void paramChanged(int32_t i, float v, bool fromPlugin) override
    {
        // The text ends in "plugin" or "apply" according to fromPlugin, so one string comparison
        // checks index, plain value and origin together.
        calls.add("changed " + juce::String(i) + " " + juce::String(v) + (fromPlugin ? " plugin" : " apply"));
    }
    void endEdit() override { calls.add("end"), editing = false; }
    bool isEditing() override { return editing; }
    juce::StringArray calls;
    bool editing = false;
};

// Keeps the values a host would be told; these are normalised, while the preset manager gets plain
// ones.
struct CountingParamListener : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged(int, float v) override { values.add(v); }
    void parameterGestureChanged(int, bool) override {}
    juce::Array<float> values;
};
} // namespace

TEST_F(ProcessorLifecycleTest, ParameterInterfaceForEditors)
{
    auto p = makeProcessor();
    RecordingPresetMgr mgr;
    CountingParamListener listener;
    param(*p, 1)->addListener(&listener);
    p->setPresetMgr(&mgr);

    p->setParamValue(1, 2.5f);
    // No edit was open, so the processor opens and closes one round the change. The host hears of
    // the same change as 0.25, since 2.5 lies a quarter of the way up.
    EXPECT_EQ(mgr.calls, juce::StringArray({ "begin", "changed 1 2.5 plugin", "end" }));
    EXPECT_EQ(listener.values, juce::Array<float>({ 0.25f }));

    mgr.calls.clear();
    // Pretends that an editor is in the middle of a gesture. The change then arrives alone, as an
    // inner begin and end would cut the gesture short.
    mgr.editing = true;
    p->setParamNormalized(1, 0.5f);
    EXPECT_EQ(mgr.calls, juce::StringArray({ "changed 1 5 plugin" }));
    EXPECT_FLOAT_EQ(p->getParamNormalized(1), 0.5f);

    mgr.calls.clear();
    p->setParamNormalizedSilently(1, 0.75f);
    EXPECT_TRUE(mgr.calls.isEmpty());
    // Still the two values from the calls above: the silent setter tells neither the preset
    // manager nor the host, though the value itself moves to 7.5.
    EXPECT_EQ(listener.values.size(), 2);
    EXPECT_FLOAT_EQ(p->getParamValue(1), 7.5f);

    // The direct setter lies between the others: the host is told, with 0.1 for the plain 1, but
    // the preset manager is not.
    p->setParamValueDirect(1, 1.0f);
    EXPECT_TRUE(mgr.calls.isEmpty());
    EXPECT_EQ(listener.values.getLast(), 0.1f);
    EXPECT_EQ(p->getParamText(1), "1.0");

    // Both mgr and listener are destroyed before the processor, so each is detached first. The
    // next call also shows that setting a value works with no manager at all.
    p->setPresetMgr(nullptr);
    p->setParamValue(1, 3.0f);
    EXPECT_TRUE(mgr.calls.isEmpty());
    param(*p, 1)->removeListener(&listener);

    // Out of range indexes are ignored.
    p->setParamValue(8, 1.0f);
    // Nothing can be read back for an index that does not exist. Reaching the two text checks
    // below, which expect empty strings, is the proof for the setters.
    p->setParamNormalized(-1, 1.0f);
    EXPECT_EQ(p->getParamName(9), "");
    EXPECT_EQ(p->getParamText(9), "");
}

TEST_F(ProcessorLifecycleTest, LogLines)
{
    // Level 4 brings out the lines expected below, down to the layout queries and the wrapper's
    // constructor and destructor.
    writePrefs({ { "LogLevel", "4" } });
    {
        auto p = makeProcessor();
        p->prepareToPlay(44100.0, 256);
        using S = juce::AudioChannelSet;
        // The answers are not used; the calls are made for their log lines. One layout is accepted
        // and one refused.
        p->isBusesLayoutSupported(layoutOf(S::stereo(), S::stereo()));
        p->isBusesLayoutSupported(layoutOf(S::stereo(), S::mono()));
        p->releaseResources();
    }
    const juce::String log = logText();
    // Stops at "host " because the name that follows depends on the program running the test. The
    // build date line is cut short in the same way.
    const juce::String product = juce::String("KaProcessor product: Orvessa v1.06 unknown ") + target::bits
                                 + " x86, platform " + target::platform + ", host ";
    const juce::String config = juce::String(", config: ") + target::config + " " + target::bits;
    // Each entry has to occur somewhere in the log, in whatever order; the one order that matters
    // is checked last.
    for (const juce::String& line : std::initializer_list<juce::String> {
             "KaLog ============================== Log started at level 4",
             product,
             "KaProcessor build date: ",
             config,
             "KafxC KafxC constructor",
             "KaProcessor KafxContext: numIn 2 numSc 0 numOut 2 sampRate 48000.000000",
             "KaProcessor prepareToPlay: samplesPerBlock 256, sampRate 44100.000000",
             "KaProcessor initContextFromLayout: numIn 2 (Stereo) numSc 0 (Discrete #0) numOut 2 (Stereo)",
             "KaProcessor re-creating effect: numIn 2 numSc 0 numOut 2, sampRate 44100.000000",
             "KaProcessor isBusesLayoutSupported: numIn 2 (Stereo) numOut 2 (Stereo), returning 1",
             "KaProcessor releaseResources",
             "KaProcessor ~KaProcessor",
             "KafxC ~KafxC()",
         })
        EXPECT_TRUE(log.contains(line)) << line << "\n" << log;
    // The refused stereo to mono query must not leave a line with a result, unlike the accepted
    // one.
    EXPECT_FALSE(log.contains("numOut 1 (Mono), returning"));
    // The re-creation line comes after the prepareToPlay line.
    EXPECT_LT(log.indexOf("prepareToPlay: samplesPerBlock 256"), log.indexOf("re-creating effect"));
}
