// The plug-in state as hosts keep it: the round trip through each format,
// the plug-in's own 32-byte chunk inside it, and short or garbage chunks.

#include "tests/host/HostFixture.h"

#include "pluginterfaces/vst2.x/aeffectx.h"

#include <cmath>
#include <cstring>

using host::Format;
using host::HostTest;

namespace
{
const float values[8] = { 0.0f, 0.125f, 0.75f, 0.2f, 0.9f, 0.33f, 0.0f, 1.0f };
const float defaults[8] = { 1.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 1.0f, 0.0f };

/** The plug-in's own chunk as a VST3 host would hand it over: JUCE's host
    keeps the component's state base64-encoded in its XML. */
juce::MemoryBlock vst3HostState(const void* chunk, size_t size)
{
    juce::XmlElement state("VST3PluginState");
    state.createNewChildElement("IComponent")->addTextElement(juce::MemoryBlock(chunk, size).toBase64Encoding());
    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary(state, result);
    return result;
}

/** The component's state inside JUCE's VST3 host state. */
juce::MemoryBlock vst3ComponentState(const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock component;
    if (auto xml = juce::AudioProcessor::getXmlFromBinary(hostState.getData(), (int) hostState.getSize()))
        if (auto* e = xml->getChildByName("IComponent"))
            component.fromBase64Encoding(e->getAllSubText());
    return component;
}

/** Hands a raw chunk to the plug-in as its format's host would. */
void setRawChunk(juce::AudioPluginInstance& p, Format format, const void* chunk, size_t size)
{
    if (format == Format::vst3)
    {
        const juce::MemoryBlock state = vst3HostState(chunk, size);
        p.setStateInformation(state.getData(), (int) state.getSize());
    }
    else
    {
        auto* e = static_cast<AEffect*>(PluginHost::vst2Effect(p));
        ASSERT_NE(e, nullptr);
        e->dispatcher(e, effSetChunk, 0, (t_fstPtrInt) size, const_cast<void*>(chunk), 0.0f);
    }
}

void expectValues(juce::AudioProcessor& p, const float* expected)
{
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(p.getParameters()[i]->getValue(), expected[i]) << host::parameterNames[i];
}
} // namespace

class HostedState : public HostTest
{
};

TEST_P(HostedState, RoundTrip)
{
    auto a = load();
    ASSERT_NE(a, nullptr);
    for (int i = 0; i < 8; ++i)
        a->getParameters()[i]->setValueNotifyingHost(values[i]);
    // Let JUCE's VST3 host hand the changes to the plug-in.
    juce::AudioBuffer<float> buffer(2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    a->processBlock(buffer, midi);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);

    juce::MemoryBlock state;
    a->getStateInformation(state);
    if (GetParam() == Format::vst3)
    {
        // The plug-in's 32 bytes lead the component state; JUCE's wrapper
        // keeps data of its own behind them.
        const juce::MemoryBlock component = vst3ComponentState(state);
        ASSERT_GE(component.getSize(), 32u);
        for (int i = 0; i < 8; ++i)
        {
            float v;
            memcpy(&v, static_cast<const char*>(component.getData()) + 4 * i, 4);
            EXPECT_FLOAT_EQ(v, values[i]) << i;
        }
    }
    else
    {
        EXPECT_EQ(state.getSize() > 32, true); // JUCE's host wraps the chunk in an fxb bank
    }

    auto b = load();
    ASSERT_NE(b, nullptr);
    expectValues(*b, defaults);
    b->setStateInformation(state.getData(), (int) state.getSize());
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    expectValues(*b, values);
}

TEST_P(HostedState, ShortChunkIsIgnored)
{
    auto p = load();
    ASSERT_NE(p, nullptr);
    uint8_t chunk[32];
    for (int i = 0; i < 8; ++i)
        memcpy(chunk + 4 * i, &values[i], 4);
    setRawChunk(*p, GetParam(), chunk, 31);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    expectValues(*p, defaults);
    setRawChunk(*p, GetParam(), chunk, 32);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    expectValues(*p, values);
}

TEST_P(HostedState, GarbageChunkDoesNoHarm)
{
    auto p = load();
    ASSERT_NE(p, nullptr);
    p->prepareToPlay(48000.0, 256);
    const uint32_t words[8] = { 0x7fc00000u, 0xffffffffu, 0x7f800000u, 0xff800000u,
                                0x4e6e6b28u, 0xc2c80000u, 0x00000001u, 0xdeadbeefu };
    uint8_t chunk[32];
    for (int i = 0; i < 8; ++i)
        memcpy(chunk + 4 * i, &words[i], 4);
    setRawChunk(*p, GetParam(), chunk, 32);
    juce::Random random(7);
    std::vector<uint8_t> noise(1000);
    for (auto& b : noise)
        b = (uint8_t) random.nextInt(256);
    setRawChunk(*p, GetParam(), noise.data(), noise.size());
    setRawChunk(*p, GetParam(), noise.data(), 0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    for (int i = 0; i < 8; ++i)
    {
        const float v = p->getParameters()[i]->getValue();
        EXPECT_TRUE(v >= 0.0f && v <= 1.0f) << i << " " << v;
    }

    juce::AudioBuffer<float> buffer(2, 256);
    juce::MidiBuffer midi;
    for (int block = 0; block < 8; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                buffer.setSample(ch, i, 0.5f * std::sin(0.05f * (float) (i + 256 * block)));
        p->processBlock(buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                ASSERT_TRUE(std::isfinite(buffer.getSample(ch, i)));
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, HostedState, testing::Values(Format::vst3, Format::vst2), host::formatName);
