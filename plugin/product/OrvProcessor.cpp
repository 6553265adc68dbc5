/*
 * Builds the stereo processor around a configuration it hands to KaProcessor, and turns the
 * parameters into a headerless byte chunk and back. The save and load loops mirror each other byte
 * for byte, so a layout change must go into both. Hosts enter through createPluginFilter(), which
 * constructs first and calls init() second.
 */
#include "plugin/product/OrvProcessor.h"

#include "editor/product/OrvEditor.h"
#include "plugin/product/OrvProcessorConfig.h"

#include <cstring>

OrvProcessor::OrvProcessor() : OrvProcessor(new OrvProcessorConfig) {}

OrvProcessor::OrvProcessor(KaProcessorConfig* configToOwn)
    : KaProcessor(BusesProperties()
                      .withInput("Input", juce::AudioChannelSet::stereo(), true)
                      .withOutput("Output", juce::AudioChannelSet::stereo(), true),
                  configToOwn)
{
}

OrvProcessor::~OrvProcessor() = default;

// Repeats the bus layout that the constructor spells out for itself; a change to one has to be
// made in the other.
juce::AudioProcessor::BusesProperties OrvProcessor::makeBusesProperties()
{
    return BusesProperties()
        .withInput("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput("Output", juce::AudioChannelSet::stereo(), true);
}

// The editor window comes with its own component set; until it is part of the
// build the processor offers none.
juce::AudioProcessorEditor* OrvProcessor::createEditor()
{
    return new OrvEditor(*this);
}

bool OrvProcessor::hasEditor() const
{
    return true;
}

void OrvProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    const auto& params = getParameters();
    destData.setSize((size_t) (4 * params.size()));
    auto* bytes = static_cast<uint8_t*>(destData.getData());
    for (int i = 0; i < params.size(); ++i)
    {
        const float value = params[i]->getValue();
        uint32_t bits;
        // Copying the bits avoids an aliasing cast, and the shifts fix the byte order on any
        // machine: 1.0f is 0x3F800000 and is stored as 00 00 80 3F.
        memcpy(&bits, &value, sizeof bits);
        for (int b = 0; b < 4; ++b)
            bytes[4 * i + b] = (uint8_t) (bits >> (8 * b));
    }
}

void OrvProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    const auto& params = getParameters();
    // Checked before the first write, so a short chunk changes no parameter: with eight
    // parameters, 31 bytes are refused and 40 bytes use the first 32.
    if (params.size() == 0 || data == nullptr || sizeInBytes < 4 * params.size())
        return;
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (int i = 0; i < params.size(); ++i)
    {
        uint32_t bits = 0;
        for (int b = 0; b < 4; ++b)
            bits |= (uint32_t) bytes[4 * i + b] << (8 * b);
        float value;
        memcpy(&value, &bits, sizeof value);
        params[i]->setValue(value);
    }
}

//==============================================================================
// JUCE's plug-in creation entry (declared by juce_audio_processors); both
// wrappers create the processor through it.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    auto* processor = new OrvProcessor;
    // Runs after construction, when virtual calls reach the OrvProcessor overrides.
    processor->init();
    return processor;
}

bool OrvProcessor::showPreferences(bool offerLogLevel, std::function<void(bool)> onClosed)
{
    return openPreferences(offerLogLevel, true, std::move(onClosed));
}
