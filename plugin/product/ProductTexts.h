#pragma once
// The product's descriptive texts: for the start-up log lines and the About
// box.

#include <juce_audio_processors/juce_audio_processors.h>

/** "<name> v<version> <format> <bits> <architecture>", for example
    "Orvessa v1.06 VST3 64-bit x86"; at most 128 characters. */
juce::String getProductDescription(const juce::AudioProcessor& processor);
/** The plug-in format name of a JUCE wrapper type ("VST", "VST3", "AU",
    "AAX", "Standalone"), "unknown" for any other. */
juce::String getWrapperFormatName(juce::AudioProcessor::WrapperType type);
/** The compiler's build date and time: "Mmm dd yyyy hh:mm:ss", the day padded
    with a blank. */
juce::String getBuildDate();
/** The operating system the library was built for ("Linux", "Windows"). */
juce::String getPlatformName();
/** The build configuration and bit width, for example "Release 64-bit". */
juce::String getBuildConfigName();
