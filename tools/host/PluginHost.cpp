/*
 * Picks a hosting format from the path's ending, scans the file with it, and creates and prepares
 * the first plug-in found; the other functions work on such an instance. Scan and creation share
 * one format manager for the whole process. A plain value passes from setPlainValue to
 * normalisedForPlainText, which asks textForValue for the texts of the range's ends, or
 * valueForText when the input is no number. Those two talk to a VST2 plug-in's AEffect directly
 * and to other plug-ins through JUCE's parameter object.
 */
#include "tools/host/PluginHost.h"

#include "pluginterfaces/vst2.x/aeffectx.h"

#include <cstring>

namespace
{
/** The VST3 and VST2 formats, in a manager that lives until the process
    ends (JUCE's VST3 host keeps the modules it loaded). It goes at exit,
    before the leak counters of JUCE's classes that its construction
    created (all of them inside it, so that none is counted later and gone
    sooner), which would otherwise report it. */
juce::AudioPluginFormatManager& formatManager()
{
    struct Formats : juce::AudioPluginFormatManager
    {
        Formats()
        {
            // The manager takes ownership of both objects and deletes them when it goes.
            addFormat(new juce::VST3PluginFormat);
            addFormat(new juce::VSTPluginFormat);
        }
    };
    // Built at the first call, so the pointers formatFor returns stay good until exit.
    static Formats manager;
    return manager;
}

/** The format that reads path. */
juce::AudioPluginFormat* formatFor(const juce::String& path)
{
    // The text must equal what JUCE's formats call themselves, or the loop finds nothing and load
    // fails.
    const juce::String wanted = PluginHost::formatNameForPath(path);
    for (auto* format : formatManager().getFormats())
        if (format->getName() == wanted)
            return format;
    return nullptr;
}

// True only when the whole trimmed text is a number: "-12.0" passes, "12 dB" stops at the space
// and fails. value may have been written even when the result is false.
bool parseNumber(const juce::String& text, double& value)
{
    const juce::String t = text.trim();
    if (t.isEmpty())
        return false;
    const char* start = t.toRawUTF8();
    char* end = nullptr;
    value = strtod(start, &end);
    return end != start && *end == '\0';
}
} // namespace

namespace PluginHost
{
juce::String formatNameForPath(const juce::String& path)
{
    // The slash is dropped first because a bundle is a folder: "Amp.vst3/" still counts as VST3.
    return path.trimCharactersAtEnd("/").endsWithIgnoreCase(".vst3") ? "VST3" : "VST";
}

bool describe(const juce::String& path, juce::PluginDescription& result)
{
    juce::AudioPluginFormat* format = formatFor(path);
    if (format == nullptr)
        return false;
    juce::OwnedArray<juce::PluginDescription> found;
    const juce::String fullPath = juce::File(path).getFullPathName();
    format->findAllTypesForFile(found, fullPath);
    if (found.isEmpty())
        return false;
    // found deletes its entries on return, so the description is copied out.
    result = *found[0];
    return true;
}

std::unique_ptr<juce::AudioPluginInstance> load(const juce::String& path, double sampleRate, int blockSize,
                                                juce::String& error, int numChannels)
{
    juce::AudioPluginFormat* format = formatFor(path);
    juce::PluginDescription description;
    if (format == nullptr || !describe(path, description))
    {
        error = "no plug-in found in " + path;
        return nullptr;
    }
    juce::String message;
    auto instance = formatManager().createPluginInstance(description, sampleRate, blockSize, message);
    if (instance == nullptr)
    {
        error = message.isNotEmpty() ? message : "could not create " + path;
        return nullptr;
    }
    // The layout has to be settled before prepareToPlay; on refusal the new instance is destroyed
    // on return.
    if (numChannels > 0 && !setChannels(*instance, numChannels))
    {
        error = path + " does not take " + juce::String(numChannels) + " channels";
        return nullptr;
    }
    instance->prepareToPlay(sampleRate, blockSize);
    return instance;
}

bool setChannels(juce::AudioProcessor& processor, int numChannels)
{
    const juce::AudioChannelSet set = juce::AudioChannelSet::canonicalChannelSet(numChannels);
    // Starting from the current layout keeps any further buses as they are; only the first of each
    // direction changes.
    juce::AudioProcessor::BusesLayout layout = processor.getBusesLayout();
    if (layout.inputBuses.isEmpty() || layout.outputBuses.isEmpty())
        return false;
    layout.inputBuses.set(0, set);
    layout.outputBuses.set(0, set);
    return processor.setBusesLayout(layout);
}

juce::AudioProcessorParameter* findParameter(juce::AudioProcessor& processor, const juce::String& name)
{
    for (auto* parameter : processor.getParameters())
        if (parameter->getName(1024) == name)
            return parameter;
    return nullptr;
}

void* vst2Effect(juce::AudioPluginInstance& instance)
{
    // Other formats return different data from getPlatformSpecificData, so the callers' cast to
    // AEffect relies on this check.
    if (instance.getPluginDescription().pluginFormatName != "VST")
        return nullptr;
    return instance.getPlatformSpecificData();
}

juce::String textForValue(juce::AudioPluginInstance& instance, juce::AudioProcessorParameter& parameter,
                          float normalised)
{
    if (auto* effect = static_cast<AEffect*>(vst2Effect(instance)))
    {
        char text[1025] = {};
        // The index argument carries the opcode being extended and the value argument the
        // parameter's index. Any reply but 0xbeef falls through to JUCE's own getText.
        if (effect->dispatcher(effect, effVendorSpecific, effGetParamDisplay, parameter.getParameterIndex(), text,
                               normalised)
            == 0xbeef)
            return juce::String::fromUTF8(text);
    }
    return parameter.getText(normalised, 1024);
}

bool valueForText(juce::AudioPluginInstance& instance, juce::AudioProcessorParameter& parameter,
                  const juce::String& text, float& normalised)
{
    if (auto* effect = static_cast<AEffect*>(vst2Effect(instance)))
    {
        const int index = parameter.getParameterIndex();
        // Read before the parse, which overwrites it; without putting it back, a mere query would
        // move the parameter.
        const float previous = effect->getParameter(effect, index);
        // The opcode takes a writable pointer, so the text is copied, with one byte more for the
        // terminator: "Off" takes 4.
        juce::MemoryBlock utf8(text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);
        if (effect->dispatcher(effect, effString2Parameter, index, 0, utf8.getData(), 0.0f) == 0)
            return false;
        normalised = effect->getParameter(effect, index);
        effect->setParameter(effect, index, previous);
        return true;
    }
    normalised = parameter.getValueForText(text);
    return true;
}

float normalisedForPlainText(juce::AudioPluginInstance& instance, juce::AudioProcessorParameter& parameter,
                             const juce::String& plainText)
{
    double plain = 0.0;
    if (!parseNumber(plainText, plain))
    {
        float normalised = 0.0f;
        // When the parser refuses the text, the current value is returned, so setPlainValue leaves
        // the parameter where it is.
        return valueForText(instance, parameter, plainText.trim(), normalised) ? normalised : parameter.getValue();
    }

    double lo = 0.0, hi = 1.0;
    double textLo = 0.0, textHi = 0.0;
    // Differing ends also keep the division below from dividing by zero. With "-12.0" and "12.0",
    // plain 6 gives (6 + 12) / 24 = 0.75; 18 gives 1.25, clamped to 1.
    if (parseNumber(textForValue(instance, parameter, 0.0f), textLo)
        && parseNumber(textForValue(instance, parameter, 1.0f), textHi) && textHi != textLo)
    {
        lo = textLo;
        hi = textHi;
    }
    // In single precision, the way the plug-in's own parameters map a plain
    // value: the same plain value gives the same normalised value, bit for
    // bit, as the plug-in's conversion of it.
    const float t = ((float) plain - (float) lo) / ((float) hi - (float) lo);
    return juce::jlimit(0.0f, 1.0f, t);
}

void setPlainValue(juce::AudioPluginInstance& instance, juce::AudioProcessorParameter& parameter,
                   const juce::String& plainText)
{
    parameter.setValueNotifyingHost(normalisedForPlainText(instance, parameter, plainText));
}

void processInBlocks(juce::AudioProcessor& processor, juce::AudioBuffer<float>& buffer, int blockSize,
                     const std::function<void(juce::int64 position, int length)>& beforeBlock)
{
    // A step below 1 would never reach the end of the loop.
    if (blockSize < 1)
        return;
    juce::MidiBuffer midi;
    const int total = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();
    juce::AudioBuffer<float> block(channels, juce::jmax(1, blockSize));
    for (int pos = 0; pos < total; pos += blockSize)
    {
        const int length = juce::jmin(blockSize, total - pos);
        if (beforeBlock)
            beforeBlock(pos, length);
        // The last flag reuses the memory already allocated when the final block is shorter: 1000
        // samples in blocks of 512 give 512, then 488.
        block.setSize(channels, length, false, false, true);
        for (int ch = 0; ch < channels; ++ch)
            block.copyFrom(ch, 0, buffer, ch, pos, length);
        processor.processBlock(block, midi);
        for (int ch = 0; ch < channels; ++ch)
            buffer.copyFrom(ch, pos, block, ch, 0, length);
        // Events the plug-in left in the buffer would otherwise be input to the next block.
        midi.clear();
    }
}
} // namespace PluginHost
