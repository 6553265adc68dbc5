// Host parameters over the engine records: texts, parsers, steps, the bypass
// switch, and how writes reach the engine.

#include "plugin/framework/KaBypassParameter.h"
#include "tests/plugin/ProcessorFixture.h"

#include <cmath>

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
} // namespace

using ParameterTest = ProcessorTest;

TEST_F(ParameterTest, TextsOfValues)
{
    auto p = makeProcessor();
    EXPECT_EQ(param(*p, drive)->getText(0.5f, 128), "5.0");
    EXPECT_EQ(param(*p, outGain)->getText(0.5f, 128), "0.0");
    EXPECT_EQ(param(*p, outGain)->getLabel(), "dB");
    EXPECT_EQ(param(*p, drive)->getLabel(), "");
    EXPECT_EQ(param(*p, enable)->getText(1.0f, 128), "On");
    EXPECT_EQ(param(*p, enable)->getText(0.3f, 128), "Off");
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
        bool reads;  // the text holds a value (readsValueFromText)
    } cases[] = {
        { "Gain: +3 dB", 0.0f, false }, // the plus sign stops the skip and the number grammar refuses it
        { "Gain: 3 dB", 3.0f, true },   { "-20", -12.0f, true },   { "20", 12.0f, true },
        { "no digits", 0.0f, false },   { "", 0.0f, false },       { "  -4.5dB", -4.5f, true },
        { "x.25", 0.25f, true },        { "--5", 0.0f, true },     { "dB -", 0.0f, false },
    };
    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ(param(*p, outGain)->getValueForText(c.text), gain->ValueToNorm(c.plain)) << c.text;
        EXPECT_EQ(param(*p, outGain)->readsValueFromText(c.text), c.reads) << c.text;
    }
    // A unit type's own parser reads every text.
    for (const char* text : { "1", "on", "", "xyz" })
        EXPECT_TRUE(param(*p, fat)->readsValueFromText(text)) << text;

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
    EXPECT_EQ(bypass->getDefaultValue(), 1.0f); // the Enable record's default, not its inverse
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

TEST_F(ParameterTest, NoBypassAfterAFailedCreation)
{
    auto p = makeProcessor([](testfx::TestKafx& k) { k.failAtRate = 48000.0f; });
    EXPECT_EQ(p->getBypassParameter(), nullptr);
    EXPECT_EQ(p->getParameters().size(), 0);
}
