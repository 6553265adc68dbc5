// The plug-in in a host sounds exactly like the engine driven directly: the
// same input, parameter values and block sizes give the same output, sample
// for sample, in both formats.

#include "tests/host/HostFixture.h"

#include "engine/tubepre/KaTubePreC.h"

#include <cmath>

using host::Format;
using host::HostTest;

namespace
{
/** A parameter change at a sample position: normalised values by index. */
struct Change
{
    int at;
    std::vector<std::pair<int, juce::String>> plain; // index, plain value text
};

juce::AudioBuffer<float> testSignal(int numSamples)
{
    juce::AudioBuffer<float> buffer(2, numSamples);
    juce::Random random(42);
    for (int i = 0; i < numSamples; ++i)
    {
        const float t = (float) i / 48000.0f;
        buffer.setSample(0, i, 0.4f * std::sin(2.0f * 3.14159265f * 220.0f * t) + 0.05f * (random.nextFloat() - 0.5f));
        buffer.setSample(1, i, 0.3f * std::sin(2.0f * 3.14159265f * 331.0f * t) + 0.05f * (random.nextFloat() - 0.5f));
    }
    return buffer;
}

/** The engine's own output: the product's wrapper created for 48000 Hz
    stereo, records set from the same normalised values before the same
    blocks. */
juce::AudioBuffer<float> engineOutput(const juce::AudioBuffer<float>& input, int block,
                                      const std::vector<std::pair<int, std::vector<std::pair<int, float>>>>& changes)
{
    juce::AudioBuffer<float> buffer(input);
    KaTubePreC kafx;
    EXPECT_TRUE(kafx.CreateEffect(kafx.NewContext()));
    size_t next = 0;
    for (int pos = 0; pos < buffer.getNumSamples(); pos += block)
    {
        while (next < changes.size() && changes[next].first <= pos)
        {
            for (const auto& [index, norm] : changes[next].second)
                kafx.GetParamInfo(index)->SetNormValue(norm);
            ++next;
        }
        const int n = juce::jmin(block, buffer.getNumSamples() - pos);
        float* channels[2] = { buffer.getWritePointer(0, pos), buffer.getWritePointer(1, pos) };
        kafx.Process(const_cast<const float**>(channels), channels, (uint64_t) n);
    }
    return buffer;
}
} // namespace

class ProcessingMatchesEngine : public HostTest
{
protected:
    void check(int block, const std::vector<Change>& changes)
    {
        auto p = load(48000.0, block);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->getTotalNumInputChannels(), 2);
        ASSERT_EQ(p->getTotalNumOutputChannels(), 2);

        // The normalised values the host sends, used for both paths.
        std::vector<std::pair<int, std::vector<std::pair<int, float>>>> normChanges;
        for (const auto& c : changes)
        {
            std::vector<std::pair<int, float>> values;
            for (const auto& [index, text] : c.plain)
                values.emplace_back(index, PluginHost::normalisedForPlainText(*p, *p->getParameters()[index], text));
            normChanges.emplace_back(c.at, values);
        }

        const juce::AudioBuffer<float> input = testSignal(24000);
        const juce::AudioBuffer<float> expected = engineOutput(input, block, normChanges);

        juce::AudioBuffer<float> actual(input);
        size_t next = 0;
        PluginHost::processInBlocks(*p, actual, block, [&](juce::int64 pos, int) {
            while (next < normChanges.size() && normChanges[next].first <= pos)
            {
                for (const auto& [index, norm] : normChanges[next].second)
                    p->getParameters()[index]->setValueNotifyingHost(norm);
                ++next;
            }
        });

        int mismatches = 0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
                if (actual.getSample(ch, i) != expected.getSample(ch, i) && ++mismatches <= 5)
                    ADD_FAILURE() << "channel " << ch << " sample " << i << ": plug-in " << actual.getSample(ch, i)
                                  << ", engine " << expected.getSample(ch, i);
        EXPECT_EQ(mismatches, 0);
        // The signal went through the effect: the output is not the input.
        EXPECT_NE(actual.getSample(0, 1000), input.getSample(0, 1000));
    }
};

TEST_P(ProcessingMatchesEngine, Defaults)
{
    check(512, { { 0, {} } });
}

TEST_P(ProcessingMatchesEngine, SettingsAndChangesWhileRunning)
{
    check(100, {
                   { 0, { { 1, "6.6" }, { 2, "-2.8" }, { 3, "0.24" }, { 7, "On" } } },
                   { 6000, { { 1, "3" }, { 5, "4" } } },
                   { 12000, { { 6, "Off" } } },
                   { 18000, { { 0, "Off" } } },
               });
}

INSTANTIATE_TEST_SUITE_P(Formats, ProcessingMatchesEngine, testing::Values(Format::vst3, Format::vst2),
                         host::formatName);
