// Processing as a host drives it: re-creation at another sample rate keeping
// every value, the mono layout, and automation on the audio thread while
// another thread writes parameters.

#include "tests/host/HostFixture.h"

#include "pluginterfaces/vst2.x/aeffectx.h"

#include <atomic>
#include <cmath>
#include <thread>

using host::Format;
using host::HostTest;

namespace
{
void fillSine(juce::AudioBuffer<float>& buffer, int offset)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample(ch, i, 0.3f * std::sin(0.01f * (float) (offset + i) * (float) (ch + 1)));
}

bool allFinite(const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (!std::isfinite(buffer.getSample(ch, i)))
                return false;
    return true;
}
} // namespace

class HostedProcessing : public HostTest
{
};

TEST_P(HostedProcessing, RecreatedAt44100KeepingEveryValue)
{
    auto p = load(48000.0, 512);
    ASSERT_NE(p, nullptr);
    const char* plain[8] = { "Off", "2.5", "-3", "6", "-2", "3", "Off", "On" };
    for (int i = 0; i < 8; ++i)
        PluginHost::setPlainValue(*p, *find(*p, host::parameterNames[i]), plain[i]);
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    fillSine(buffer, 0);
    p->processBlock(buffer, midi);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);

    std::vector<float> before;
    for (int i = 0; i < 8; ++i)
        before.push_back(p->getParameters()[i]->getValue());

    p->releaseResources();
    p->prepareToPlay(44100.0, 441);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(p->getParameters()[i]->getValue(), before[(size_t) i]) << host::parameterNames[i];

    // The plug-in's own record agrees: its chunk carries the same values.
    juce::MemoryBlock state;
    p->getStateInformation(state);
    auto q = load(44100.0, 441);
    ASSERT_NE(q, nullptr);
    q->setStateInformation(state.getData(), (int) state.getSize());
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(q->getParameters()[i]->getValue(), before[(size_t) i]) << host::parameterNames[i];

    juce::AudioBuffer<float> block(2, 441);
    fillSine(block, 0);
    p->processBlock(block, midi);
    EXPECT_TRUE(allFinite(block));
}

TEST_P(HostedProcessing, MonoLayout)
{
    // The wrappers start the processor with the preferred configurations:
    // VST3 with the first (1 in, 1 out), VST2 with the largest (2 in, 2 out).
    juce::String error;
    auto p = PluginHost::load(host::pathOf(GetParam()), 48000.0, 256, error);
    ASSERT_NE(p, nullptr) << error;
    EXPECT_EQ(p->getTotalNumOutputChannels(), GetParam() == Format::vst3 ? 1 : 2);
    p->releaseResources();
    ASSERT_TRUE(PluginHost::setChannels(*p, 2));
    p->prepareToPlay(48000.0, 256);
    EXPECT_EQ(p->getTotalNumOutputChannels(), 2);
    p->releaseResources();
    ASSERT_TRUE(PluginHost::setChannels(*p, 1));
    EXPECT_EQ(p->getTotalNumInputChannels(), 1);
    EXPECT_EQ(p->getTotalNumOutputChannels(), 1);
    p->prepareToPlay(48000.0, 256);
    juce::AudioBuffer<float> buffer(1, 256);
    juce::MidiBuffer midi;
    double energy = 0.0;
    for (int block = 0; block < 16; ++block)
    {
        fillSine(buffer, 256 * block);
        p->processBlock(buffer, midi);
        ASSERT_TRUE(allFinite(buffer));
        for (int i = 0; i < 256; ++i)
            energy += (double) buffer.getSample(0, i) * buffer.getSample(0, i);
    }
    EXPECT_GT(energy, 0.0);
    // Stereo in with mono out is refused by the plug-in.
    p->releaseResources();
    juce::AudioProcessor::BusesLayout mixed;
    mixed.inputBuses.add(juce::AudioChannelSet::stereo());
    mixed.outputBuses.add(juce::AudioChannelSet::mono());
    if (auto* e = static_cast<AEffect*>(PluginHost::vst2Effect(*p)))
    {
        // JUCE's VST2 host takes any layout; the plug-in answers the request itself.
        VstSpeakerArrangement in {}, out {};
        in.type = kSpeakerArrStereo;
        in.numChannels = 2;
        out.type = kSpeakerArrMono;
        out.numChannels = 1;
        EXPECT_EQ(e->dispatcher(e, effSetSpeakerArrangement, 0, (t_fstPtrInt) &in, &out, 0.0f), 0);
    }
    else
    {
        EXPECT_FALSE(p->setBusesLayout(mixed));
    }
}

// The audio thread processes blocks and automates every parameter before
// each block while a second thread writes parameters as an editor or a
// control surface would.
TEST_P(HostedProcessing, AutomationWhileAnotherThreadWrites)
{
    auto p = load(48000.0, 128);
    ASSERT_NE(p, nullptr);
    p->prepareToPlay(48000.0, 128);
    auto* e = static_cast<AEffect*>(PluginHost::vst2Effect(*p));
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    const int numBlocks = 400;

    std::thread audio([&] {
        juce::AudioBuffer<float> buffer(2, 128);
        juce::MidiBuffer midi;
        for (int b = 0; b < numBlocks; ++b)
        {
            for (int i = 1; i < 8; ++i)
                p->getParameters()[i]->setValue((float) ((b * 7 + i * 13) % 100) / 100.0f);
            fillSine(buffer, 128 * b);
            p->processBlock(buffer, midi);
            if (!allFinite(buffer))
                ADD_FAILURE() << "non-finite output in block " << b;
            blocks = b + 1;
        }
        stop = true;
    });
    std::thread writer([&] {
        int n = 0;
        while (!stop)
        {
            for (int i = 1; i < 8; ++i)
            {
                const float v = (float) ((n + i * 31) % 100) / 100.0f;
                if (e != nullptr)
                    e->setParameter(e, i, v); // a VST2 host's own call, on this thread
                else
                    p->getParameters()[i]->setValueNotifyingHost(v);
            }
            ++n;
            std::this_thread::yield();
        }
    });
    // The message thread keeps JUCE's VST3 host delivering edits meanwhile.
    while (!stop)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    audio.join();
    writer.join();
    EXPECT_EQ(blocks.load(), numBlocks);
    for (int i = 0; i < 8; ++i)
    {
        const float v = p->getParameters()[i]->getValue();
        EXPECT_TRUE(v >= 0.0f && v <= 1.0f) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, HostedProcessing, testing::Values(Format::vst3, Format::vst2), host::formatName);
