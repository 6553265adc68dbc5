/*
 * Pushes the sample buffer through a hosted plug-in and writes the result back over it. The public
 * entry point makes sure a message manager exists, then hands over to the helper, which loads the
 * plug-in, resolves the settings and only then starts the clock. Each pass of its loop applies the
 * settings due at the current position, picks the end of the block and moves that slice through a
 * scratch block and back.
 */
#include "tools/render/PluginRender.h"

#include "tools/host/PluginHost.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
// Entry i belongs to options.settings[i], which supplies the sample position, so both lists must
// keep the same order.
struct HostSetting
{
    juce::AudioProcessorParameter* parameter;
    float normalised; // the value the host sends
};

bool Render(const RenderOptions& options, juce::AudioBuffer<float>& samples, double sampleRate, double& seconds,
            std::string& error)
{
    const int channels = samples.getNumChannels();
    const int frames = samples.getNumSamples();
    // The host never hands over a block longer than it prepared for.
    const int maxBlock = (int) std::min<uint64_t>(options.blockSize, (uint64_t) std::max(frames, 1));

    juce::String message;
    std::unique_ptr<juce::AudioPluginInstance> plugin
        = PluginHost::load(juce::String(options.plugin), sampleRate, maxBlock, message, channels);
    if (plugin == nullptr)
    {
        error = "cannot load plug-in " + options.plugin + " for " + std::to_string(channels) + " channels at "
                + std::to_string((long long) sampleRate) + " Hz: " + message.toStdString();
        return false;
    }

    // Every value is converted before the first block, so that no conversion
    // (a VST2 text query sets the parameter for a moment) falls between blocks.
    std::vector<HostSetting> settings;
    for (const RenderSetting& s : options.settings)
    {
        juce::AudioProcessorParameter* parameter = PluginHost::findParameter(*plugin, juce::String(s.name));
        if (parameter == nullptr)
        {
            error = "unknown parameter '" + s.name + "'";
            return false;
        }
        settings.push_back({ parameter, PluginHost::normalisedForPlainText(*plugin, *parameter, juce::String(s.text)) });
    }

    float* const* data = samples.getArrayOfWritePointers();
    juce::AudioBuffer<float> block(channels, maxBlock);
    juce::MidiBuffer midi;
    const auto start = std::chrono::steady_clock::now();
    uint64_t pos = 0;
    // With 1000 frames, blocks of 512 and a setting at 600, the blocks are 0-512, 512-600 and
    // 600-1000. An empty buffer still runs the body once, which applies settings at 0.
    do
    {
        for (size_t i = 0; i < options.settings.size(); ++i)
            if (options.settings[i].sample == pos)
                settings[i].parameter->setValueNotifyingHost(settings[i].normalised);
        uint64_t end = std::min<uint64_t>(pos + (uint64_t) maxBlock, (uint64_t) frames);
        const uint64_t next = NextSettingSample(options, pos);
        if (next < end)
            end = next;
        const int length = (int) (end - pos);
        if (length > 0)
        {
            // Shrinks without reallocating; old content is not kept, as the copy below fills the
            // block.
            block.setSize(channels, length, false, false, true);
            for (int c = 0; c < channels; ++c)
                block.copyFrom(c, 0, data[c] + pos, length);
            plugin->processBlock(block, midi);
            for (int c = 0; c < channels; ++c)
                memcpy(data[c] + pos, block.getReadPointer(c), sizeof(float) * (size_t) length);
            // MIDI the plug-in left here would otherwise enter the next block as input.
            midi.clear();
        }
        pos = end;
    } while (pos < (uint64_t) frames);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    plugin->releaseResources();
    return true;
}
} // namespace

bool RenderThroughPlugin(const RenderOptions& options, juce::AudioBuffer<float>& samples, double sampleRate,
                         double& seconds, std::string& error)
{
    // JUCE's hosting classes need a message manager on this thread; the
    // plug-in goes before it does.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        return Render(options, samples, sampleRate, seconds, error);
    juce::ScopedJuceInitialiser_GUI juce;
    return Render(options, samples, sampleRate, seconds, error);
}
