// Host parameters over the engine records: texts, parsers, steps, the bypass
// switch, and how writes reach the engine.

#include "plugin/framework/KaBypassParameter.h"
#include "plugin/framework/KaParamNotifier.h"
#include "tests/plugin/ProcessorFixture.h"
#include "tests/support/CrossThreadMessages.h"
#include "tests/support/LogCapture.h"

#include <cmath>
#include <functional>
#include <thread>

namespace
{
enum { enable, drive, outGain, bass, mid, treble, eqEnable, fat };

struct CountingListener : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged(int, float newValue) override
    {
        ++count;
        last = newValue;
    }
    void parameterGestureChanged(int, bool) override {}
    int count = 0;
    float last = -1.0f;
};

/** Every value a parameter's listeners hear, with the thread they hear it on. */
struct HeardValues : juce::AudioProcessorParameter::Listener
{
    explicit HeardValues(juce::AudioProcessorParameter& p) : param(p) { param.addListener(this); }
    ~HeardValues() override { param.removeListener(this); }
    void parameterValueChanged(int, float newValue) override
    {
        values.push_back(newValue);
        threads.push_back(std::this_thread::get_id());
    }
    void parameterGestureChanged(int, bool) override {}
    juce::AudioProcessorParameter& param;
    std::vector<float> values;
    std::vector<std::thread::id> threads;
};

/** Runs the message loop until done() (at most 10 s: a loaded machine may
    delay the notifier's timer), then for two more of the notifier's rounds,
    in which nothing more may be heard. */
void runNotifier(const std::function<bool()>& done = [] { return true; })
{
    auto* mm = juce::MessageManager::getInstance();
    for (int waited = 0; !done() && waited < 10000; waited += 10)
        mm->runDispatchLoopUntil(10);
    mm->runDispatchLoopUntil(3 * KaParamNotifier::intervalMs);
}
} // namespace

using ParameterTest = ProcessorTest;

TEST_F(ParameterTest, TextsOfValues)
{
    auto p = makeProcessor();
    EXPECT_EQ(param(*p, drive)->getText(0.5f, 128), "5.0");
    EXPECT_EQ(param(*p, outGain)->getText(0.5f, 128), "0.0");
    EXPECT_EQ(param(*p, outGain)->getLabel(), "dB");
    EXPECT_EQ(param(*p, drive)->getLabel(), "");
    // A switch reads "On" for every value that switches the effect on: all but 0.
    for (int sw : { enable, eqEnable, fat })
    {
        EXPECT_EQ(param(*p, sw)->getText(1.0f, 128), "On") << sw;
        EXPECT_EQ(param(*p, sw)->getText(0.3f, 128), "On") << sw;
        EXPECT_EQ(param(*p, sw)->getText(0.0f, 128), "Off") << sw;
    }
    // The length cuts the text when above 0; 0 or below leaves it whole.
    EXPECT_EQ(param(*p, outGain)->getText(0.0f, 2), "-1");
    EXPECT_EQ(param(*p, outGain)->getText(0.0f, 0), "-12.0");
    EXPECT_EQ(param(*p, outGain)->getText(0.0f, -1), "-12.0");
    EXPECT_EQ(param(*p, outGain)->getTextWithUnits(param(*p, outGain)->getInfo()->ValueToNorm(5.0f)), "5.0 dB");
    EXPECT_EQ(param(*p, drive)->getTextWithUnits(0.5f), "5.0");
}

TEST_F(ParameterTest, NamesCutToTheRequestedLength)
{
    auto p = makeProcessor();
    EXPECT_EQ(param(*p, treble)->getName(3), "Tre");
    EXPECT_EQ(param(*p, treble)->getName(0), "");
    EXPECT_EQ(param(*p, treble)->getName(-1), "Treble");
    EXPECT_EQ(param(*p, treble)->getName(128), "Treble");
    const char* names[8] = { "Enable", "Drive", "Out Gain", "Bass", "Mid", "Treble", "EQ Enable", "Fat" };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(p->getParamName(i), names[i]);
}

TEST_F(ParameterTest, ValueForText)
{
    auto p = makeProcessor();
    const FxUIParam* gain = param(*p, outGain)->getInfo();
    struct Case
    {
        const char* text;
        float plain;
    } cases[] = {
        { "Gain: +3 dB", 0.0f }, // the plus sign stops the skip and the number grammar refuses it
        { "Gain: 3 dB", 3.0f },  { "-20", -12.0f },  { "20", 12.0f },
        { "no digits", 0.0f },   { "", 0.0f },       { "  -4.5dB", -4.5f },
        { "x.25", 0.25f },       { "--5", 0.0f },    { "dB -", 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(param(*p, outGain)->getValueForText(c.text), gain->ValueToNorm(c.plain)) << c.text;

    // Switches parse On/Off only: "1" is not "ON".
    EXPECT_EQ(param(*p, fat)->getValueForText("1"), 0.0f);
    EXPECT_EQ(param(*p, fat)->getValueForText("on"), 1.0f);
    EXPECT_EQ(param(*p, fat)->getValueForText("ON"), 1.0f);
    EXPECT_EQ(param(*p, fat)->getValueForText("Off"), 0.0f);

    // More than 127 skipped characters are passed over whole.
    const juce::String longText = juce::String::repeatedString("x", 300) + "7";
    EXPECT_FLOAT_EQ(param(*p, outGain)->getValueForText(longText), gain->ValueToNorm(7.0f));
}

TEST_F(ParameterTest, StepsAndDiscreteness)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_VST3);
    auto vst3 = makeProcessor();
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_AAX);
    auto aax = makeProcessor();
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);

    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(param(*vst3, i)->getNumSteps(), 0x7fffffff);
        EXPECT_EQ(param(*aax, i)->getNumSteps(), 2048);
        EXPECT_FALSE(param(*vst3, i)->isDiscrete());
        EXPECT_TRUE(param(*vst3, i)->isAutomatable());
    }
    // An integer record counts its values: 0..3 has 4.
    FxUIParam* rec = param(*vst3, drive)->getInfo();
    rec->flags |= fxParamInteger;
    rec->max = 3.0f;
    EXPECT_EQ(param(*vst3, drive)->getNumSteps(), 4);
    EXPECT_TRUE(param(*vst3, drive)->isDiscrete());
    rec->flags &= ~(uint32_t) fxParamInteger;
    rec->max = 10.0f;
}

TEST_F(ParameterTest, SetValuePublishesToTheEffectCell)
{
    auto p = makeProcessor();
    testfx::TestKafx* k = p->testKafx();
    FxParam* cell = &k->gainFx()->cells[outGain];
    cell->changed.store(0);
    param(*p, outGain)->setValue(0.75f);
    EXPECT_FLOAT_EQ(p->getParamValue(outGain), 6.0f);
    EXPECT_EQ(cell->changed.load(), 1u);
    EXPECT_FLOAT_EQ(cell->pending.load(), 6.0f);
    // Out of range normalised values clamp.
    param(*p, outGain)->setValue(7.0f);
    EXPECT_FLOAT_EQ(p->getParamValue(outGain), 12.0f);
    param(*p, outGain)->setValue(-1.0f);
    EXPECT_FLOAT_EQ(p->getParamValue(outGain), -12.0f);
}

TEST_F(ParameterTest, NaNIsIgnored)
{
    auto p = makeProcessor();
    param(*p, drive)->setValue(0.3f);
    param(*p, drive)->setValue(std::nanf(""));
    EXPECT_FLOAT_EQ(param(*p, drive)->getValue(), 0.3f);
    p->getBypassParameter()->setValue(std::nanf("")); // any value but 0 bypasses; NaN is such a value
    EXPECT_EQ(p->getParamValue(enable), 0.0f);
}

TEST_F(ParameterTest, PlainValueWritesTellListeners)
{
    auto p = makeProcessor();
    CountingListener listener;
    param(*p, drive)->addListener(&listener);
    param(*p, drive)->setPlainValue(2.5f);
    EXPECT_FLOAT_EQ(p->getParamValue(drive), 2.5f);
    EXPECT_EQ(listener.count, 1);
    EXPECT_FLOAT_EQ(listener.last, 0.25f);
    param(*p, drive)->setPlainValueDirect(20.0f);
    EXPECT_FLOAT_EQ(p->getParamValue(drive), 10.0f);
    EXPECT_EQ(listener.count, 2);
    EXPECT_FLOAT_EQ(listener.last, 1.0f);
    // setValue alone tells nobody.
    param(*p, drive)->setValue(0.5f);
    EXPECT_EQ(listener.count, 2);
    param(*p, drive)->removeListener(&listener);

    EXPECT_FLOAT_EQ(param(*p, outGain)->getMin(), -12.0f);
    EXPECT_FLOAT_EQ(param(*p, outGain)->getMax(), 12.0f);
    EXPECT_EQ(param(*p, outGain)->getIndex(), outGain);
    EXPECT_FALSE(param(*p, outGain)->affectsLatency());
}

TEST_F(ParameterTest, BypassIsTheInverseOfEnable)
{
    auto p = makeProcessor();
    auto* bypass = p->getBypassParameter();
    ASSERT_NE(bypass, nullptr);
    EXPECT_EQ(p->getParameters().indexOf(bypass), -1); // not in the parameter list
    EXPECT_EQ(bypass->getName(2), "Bypass");
    // The inverse of Enable's default (on): a reset to default does not bypass.
    EXPECT_EQ(bypass->getDefaultValue(), 0.0f);
    EXPECT_EQ(param(*p, enable)->getDefaultValue(), 1.0f);
    p->getParamInfo(enable)->def = 0.0f;
    EXPECT_EQ(bypass->getDefaultValue(), 1.0f);
    p->getParamInfo(enable)->def = 0.4f;
    EXPECT_EQ(bypass->getDefaultValue(), 0.0f);
    p->getParamInfo(enable)->def = 1.0f;
    EXPECT_EQ(bypass->getLabel(), "");
    EXPECT_EQ(bypass->getText(0.25f, 1), "On");
    EXPECT_EQ(bypass->getText(0.0f, 128), "Off");
    EXPECT_EQ(bypass->getValueForText("On"), 1.0f);
    EXPECT_EQ(bypass->getValueForText("Off"), 0.0f);

    EXPECT_EQ(bypass->getValue(), 0.0f);
    bypass->setValue(0.5f);
    EXPECT_EQ(p->getParamValue(enable), 0.0f);
    EXPECT_EQ(bypass->getValue(), 1.0f);
    bypass->setValue(0.0f);
    EXPECT_EQ(p->getParamValue(enable), 1.0f);
    EXPECT_EQ(bypass->getValue(), 0.0f);
    // Only an Enable at exactly its minimum counts as bypassed.
    param(*p, enable)->setValue(0.01f);
    EXPECT_EQ(bypass->getValue(), 0.0f);
}

// The bypass and Enable are two views of one record: a change through either
// reaches the other's listeners, from the message thread, once.
TEST_F(ParameterTest, BypassAndEnableListenersHearEachOther)
{
    if (!crossThreadMessagesArrive())
        GTEST_SKIP() << "messages posted from other threads never arrive under Wine without a display";
    auto p = makeProcessor();
    KaParameter* en = param(*p, enable);
    auto* bypass = p->getBypassParameter();
    HeardValues heardEnable(*en), heardBypass(*bypass);

    struct Step
    {
        const char* what;
        juce::AudioProcessorParameter* written;
        float value;
        std::vector<float> enableHears, bypassHears; // in all, after the step
    } steps[] = {
        // The writer's own listeners are told by the write (setValueNotifyingHost),
        // the other view's by the notifier.
        { "bypass on", bypass, 1.0f, { 0.0f }, { 1.0f } },
        { "enable on", en, 1.0f, { 0.0f, 1.0f }, { 1.0f, 0.0f } },
        { "enable 0.3: the bypass stays off", en, 0.3f, { 0.0f, 1.0f, 0.3f }, { 1.0f, 0.0f } },
        { "enable 0", en, 0.0f, { 0.0f, 1.0f, 0.3f, 0.0f }, { 1.0f, 0.0f, 1.0f } },
        { "bypass off", bypass, 0.0f, { 0.0f, 1.0f, 0.3f, 0.0f, 1.0f }, { 1.0f, 0.0f, 1.0f, 0.0f } },
        // A host that writes back what it heard changes nothing: no loop.
        { "enable 1 again", en, 1.0f, { 0.0f, 1.0f, 0.3f, 0.0f, 1.0f, 1.0f }, { 1.0f, 0.0f, 1.0f, 0.0f } },
    };
    for (const Step& s : steps)
    {
        s.written->setValueNotifyingHost(s.value);
        runNotifier([&] {
            return heardEnable.values.size() >= s.enableHears.size() && heardBypass.values.size() >= s.bypassHears.size();
        });
        EXPECT_EQ(heardEnable.values, s.enableHears) << s.what;
        EXPECT_EQ(heardBypass.values, s.bypassHears) << s.what;
    }

    // Writes through the processor's own setters, and a state restore (which
    // tells nobody itself), reach the bypass too.
    auto bypassHeard = [&](size_t n) { return [&heardBypass, n] { return heardBypass.values.size() >= n; }; };
    p->setParamValue(enable, 0.0f);
    runNotifier(bypassHeard(5));
    EXPECT_EQ(heardBypass.values.back(), 1.0f);
    p->setParamValueDirect(enable, 1.0f);
    runNotifier(bypassHeard(6));
    EXPECT_EQ(heardBypass.values.back(), 0.0f);
    juce::MemoryBlock state;
    p->getStateInformation(state);
    static_cast<float*>(state.getData())[enable] = 0.0f;
    p->setStateInformation(state.getData(), (int) state.getSize());
    runNotifier(bypassHeard(7));
    EXPECT_EQ(heardBypass.values.back(), 1.0f);
    EXPECT_EQ(heardBypass.values.size(), 7u);

    // A host that writes every value it hears back to the plug-in, as a VST3
    // host's round trip through the controller does, settles: nothing more
    // is heard once the values agree.
    struct Echo : juce::AudioProcessorParameter::Listener
    {
        explicit Echo(juce::AudioProcessorParameter& p) : param(p) { param.addListener(this); }
        ~Echo() override { param.removeListener(this); }
        void parameterValueChanged(int, float v) override { param.setValue(v); }
        void parameterGestureChanged(int, bool) override {}
        juce::AudioProcessorParameter& param;
    } echoEnable(*en), echoBypass(*bypass);
    const size_t before = heardEnable.values.size() + heardBypass.values.size();
    bypass->setValueNotifyingHost(0.0f);
    runNotifier([&] { return heardEnable.values.back() == 1.0f; });
    runNotifier();
    // The bypass's own write, then Enable once; the echoes write what is there.
    EXPECT_EQ(heardEnable.values.size() + heardBypass.values.size(), before + 2);
    EXPECT_EQ(heardEnable.values.back(), 1.0f);
}

// Automation on the audio thread: the writing thread only leaves the change;
// the other view's listeners hear it on the message thread.
TEST_F(ParameterTest, BypassWrittenOnTheAudioThreadIsHeardOnTheMessageThread)
{
    if (!crossThreadMessagesArrive())
        GTEST_SKIP() << "messages posted from other threads never arrive under Wine without a display";
    auto p = makeProcessor();
    HeardValues heardEnable(*param(*p, enable)), heardBypass(*p->getBypassParameter());
    std::thread audio([&] {
        p->getBypassParameter()->setValue(1.0f);
        // Not heard on this thread, nor before the message thread's round.
        EXPECT_TRUE(heardEnable.values.empty());
    });
    audio.join();
    EXPECT_TRUE(heardEnable.values.empty());
    runNotifier([&] { return !heardEnable.values.empty(); });
    ASSERT_EQ(heardEnable.values, std::vector<float>({ 0.0f }));
    EXPECT_EQ(heardEnable.threads[0], std::this_thread::get_id());
    EXPECT_TRUE(heardBypass.values.empty()); // setValue alone tells nobody about itself
}

// A NaN is counted where it arrives and logged from the message thread: a
// line at the error level is flushed to disk.
TEST_F(ParameterTest, NaNsAreLoggedFromTheMessageThread)
{
    if (!crossThreadMessagesArrive())
        GTEST_SKIP() << "messages posted from other threads never arrive under Wine without a display";
    auto p = makeProcessor();
    LogCapture capture(2, kaDecorTag);
    std::thread audio([&] {
        for (int i = 0; i < 100; ++i)
            param(*p, drive)->setValue(std::nanf(""));
        param(*p, outGain)->setValue(std::nanf(""));
    });
    audio.join();
    EXPECT_TRUE(capture.Lines().empty());
    runNotifier([&] { return capture.Lines().size() >= 2; });
    EXPECT_EQ(capture.Lines(), std::vector<std::string>({ "KaProcessor ignored 100 NaN values for parameter 1",
                                                          "KaProcessor ignored 1 NaN value for parameter 2" }));
    for (std::thread::id t : capture.Threads())
        EXPECT_EQ(t, std::this_thread::get_id());
    EXPECT_FLOAT_EQ(p->getParamValue(drive), 5.0f);

    // Counted but not yet logged when the processor goes: logged then.
    capture.Clear();
    param(*p, fat)->setValue(std::nanf(""));
    p.reset();
    EXPECT_EQ(capture.Lines(), std::vector<std::string>({ "KaProcessor ignored 1 NaN value for parameter 7" }));
}

TEST_F(ParameterTest, NoBypassAfterAFailedCreation)
{
    auto p = makeProcessor([](testfx::TestKafx& k) { k.failAtRate = 48000.0f; });
    EXPECT_EQ(p->getBypassParameter(), nullptr);
    EXPECT_EQ(p->getParameters().size(), 0);
}
