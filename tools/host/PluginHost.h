#pragma once
// Loads a built plug-in the way a host does, through JUCE's hosting classes:
// a VST3 bundle (a folder ending in .vst3) or a VST2 library, by path. Finds
// parameters by name, sets plain values through the parameter's own text
// parser or its range, and processes a buffer block by block. Used by the
// host tests and by orvessa-render's --plugin option.
//
// Call from the message thread (the thread that created JUCE's
// MessageManager, for example through juce::ScopedJuceInitialiser_GUI).

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace PluginHost
{
/** The plug-in format of a path: "VST3" for a .vst3 bundle, else "VST". */
juce::String formatNameForPath(const juce::String& path);

/** Loads the first plug-in in the file at path, gives its main buses
    numChannels channels each (0 keeps the layout the plug-in starts with:
    JUCE's VST3 wrapper starts this product mono, its VST2 wrapper stereo) and
    prepares it (prepareToPlay) for sampleRate and blocks of at most blockSize
    samples. Null with error set when the file holds no loadable plug-in or
    the plug-in refuses the layout. To change the layout or the rate later,
    call releaseResources, then setChannels, then prepareToPlay. */
std::unique_ptr<juce::AudioPluginInstance> load(const juce::String& path, double sampleRate, int blockSize,
                                                juce::String& error, int numChannels = 0);

/** The description JUCE reads from the file (name, vendor, version, format,
    unique id); false when the file holds none. */
bool describe(const juce::String& path, juce::PluginDescription& result);

/** Main input and output buses both with numChannels channels (1 or 2);
    false when the plug-in refuses the layout. Call before prepareToPlay. */
bool setChannels(juce::AudioProcessor& processor, int numChannels);

/** The first parameter whose name (as the host sees it) equals name. */
juce::AudioProcessorParameter* findParameter(juce::AudioProcessor& processor, const juce::String& name);

/** The plug-in's VST2 AEffect record when instance is a VST2 plug-in, else
    null (the caller includes the VST2 interface headers to use it). */
void* vst2Effect(juce::AudioPluginInstance& instance);

/** The plug-in's text for a normalised value of parameter. A VST2 plug-in is
    asked through the effVendorSpecific text extension that JUCE's VST2
    wrapper answers (the VST2 interface itself only tells the current value's
    text). */
juce::String textForValue(juce::AudioPluginInstance& instance, juce::AudioProcessorParameter& parameter,
                          float normalised);

/** The normalised value the plug-in's own parser gives for text; false when
    the plug-in has no parser for it. A VST2 plug-in parses through
    effString2Parameter, which sets the parameter: its previous value is put
    back afterwards. */
bool valueForText(juce::AudioPluginInstance& instance, juce::AudioProcessorParameter& parameter,
                  const juce::String& text, float& normalised);

/** The normalised value of a plain value given as text. A text that is not a
    number ("On", "Off") goes through the plug-in's own parser. A number is
    mapped through the parameter's range, read from the plug-in's texts of its
    two ends ("-12.0" and "12.0"); a parameter whose end texts are not numbers
    (a switch: "Off" and "On") has the range 0..1. The mapping is computed in
    single precision and the result is clamped to 0..1. */
float normalisedForPlainText(juce::AudioPluginInstance& instance, juce::AudioProcessorParameter& parameter,
                             const juce::String& plainText);

/** Sets a parameter to a plain value given as text, telling the plug-in the
    way a host's automation does (setValueNotifyingHost). */
void setPlainValue(juce::AudioPluginInstance& instance, juce::AudioProcessorParameter& parameter,
                   const juce::String& plainText);

/** Processes buffer in place in blocks of at most blockSize samples. Before
    each block, beforeBlock (when set) is called with the block's first sample
    position and its length; it may change parameters. */
void processInBlocks(juce::AudioProcessor& processor, juce::AudioBuffer<float>& buffer, int blockSize,
                     const std::function<void(juce::int64 position, int length)>& beforeBlock = {});
} // namespace PluginHost
