// The parameters as a host sees them through JUCE's hosting classes, in both
// formats: names, ranges, defaults, texts and value-for-text, and plain values
// set through the hosting piece.

#include "tests/host/HostFixture.h"

using host::Format;
using host::HostTest;

namespace
{
struct Range
{
    const char *lo, *hi, *mid, *label;
    float def;
};
const Range ranges[8] = {
    { "Off", "On", "On", "", 1.0f },          { "0.0", "10.0", "5.0", "", 0.5f },
    { "-12.0", "12.0", "0.0", "dB", 0.5f },   { "-12.0", "12.0", "0.0", "dB", 0.5f },
    { "-12.0", "12.0", "0.0", "dB", 0.5f },   { "-12.0", "12.0", "0.0", "dB", 0.5f },
    { "Off", "On", "On", "", 1.0f },          { "Off", "On", "On", "", 0.0f },
};
} // namespace

class HostedParameters : public HostTest
{
};

TEST_P(HostedParameters, NamesRangesDefaultsAndTexts)
{
    auto p = load();
    ASSERT_NE(p, nullptr);
    const auto& params = p->getParameters();
    // VST3 hosts also see the bypass parameter, after the eight; VST2 hosts do not.
    ASSERT_EQ(params.size(), GetParam() == Format::vst3 ? 9 : 8);
    for (int i = 0; i < 8; ++i)
    {
        auto* param = params[i];
        EXPECT_EQ(param->getName(128), host::parameterNames[i]);
        EXPECT_EQ(PluginHost::textForValue(*p, *param, 0.0f), ranges[i].lo) << i;
        EXPECT_EQ(PluginHost::textForValue(*p, *param, 1.0f), ranges[i].hi) << i;
        EXPECT_EQ(PluginHost::textForValue(*p, *param, 0.5f), ranges[i].mid) << i;
        EXPECT_EQ(param->getLabel(), ranges[i].label) << i;
        EXPECT_FLOAT_EQ(param->getValue(), ranges[i].def) << i;
        EXPECT_TRUE(param->isAutomatable()) << i;
        EXPECT_FALSE(param->isDiscrete()) << i;
        if (GetParam() == Format::vst3)
        {
            EXPECT_FLOAT_EQ(param->getDefaultValue(), ranges[i].def) << i;
            EXPECT_EQ(param->getNumSteps(), 0x7fffffff) << i;
        }
    }
    if (GetParam() == Format::vst3)
    {
        EXPECT_EQ(params[8]->getName(128), "Bypass");
        EXPECT_EQ(p->getBypassParameter(), params[8]);
        EXPECT_EQ(params[8]->getValue(), 0.0f);
    }
    // The current value's text, as the VST2 interface gives it.
    EXPECT_EQ(params[1]->getCurrentValueAsText(), "5.0");
    EXPECT_EQ(params[0]->getCurrentValueAsText(), "On");
}

TEST_P(HostedParameters, ValueForText)
{
    auto p = load();
    ASSERT_NE(p, nullptr);
    auto* gain = find(*p, "Out Gain");
    auto* fat = find(*p, "Fat");
    ASSERT_TRUE(gain && fat);
    struct Case
    {
        juce::AudioProcessorParameter* param;
        const char* text;
        float normalised;
    } cases[] = {
        { gain, "Gain: 3 dB", 0.625f }, { gain, "Gain: +3 dB", 0.5f }, { gain, "-20", 0.0f },
        { gain, "nothing", 0.5f },      { fat, "ON", 1.0f },           { fat, "1", 0.0f },
    };
    for (const auto& c : cases)
    {
        float normalised = -1.0f;
        ASSERT_TRUE(PluginHost::valueForText(*p, *c.param, c.text, normalised)) << c.text;
        EXPECT_FLOAT_EQ(normalised, c.normalised) << c.text;
    }
    // Parsing through VST2 sets the value on the way: it is put back.
    EXPECT_FLOAT_EQ(gain->getValue(), 0.5f);
}

TEST_P(HostedParameters, PlainValuesThroughTextOrRange)
{
    auto p = load();
    ASSERT_NE(p, nullptr);
    struct Case
    {
        const char* name;
        const char* plain;
        const char* text;
    } cases[] = {
        { "Out Gain", "3", "3.0" },  { "Drive", "7.5", "7.5" }, { "Bass", "-12", "-12.0" }, { "Treble", "40", "12.0" },
        { "Enable", "0", "Off" },    { "Fat", "On", "On" },     { "EQ Enable", "Off", "Off" }, { "Mid", "-4.5", "-4.5" },
    };
    for (const auto& c : cases)
    {
        auto* param = find(*p, c.name);
        ASSERT_NE(param, nullptr);
        PluginHost::setPlainValue(*p, *param, c.plain);
        EXPECT_EQ(PluginHost::textForValue(*p, *param, param->getValue()), c.text) << c.name;
    }
    // The plug-in's own view of the values, through its state chunk.
    juce::MemoryBlock state;
    p->getStateInformation(state);
    EXPECT_GT(state.getSize(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Formats, HostedParameters, testing::Values(Format::vst3, Format::vst2), host::formatName);
