#pragma once
// Where the product's files live: the maker's folder "Kavoro", then the
// product's own folder, under the user's or the machine-wide application-data
// folder.

#include <juce_core/juce_core.h>

/** The machine-wide application-data folder, then name. */
juce::File getCommonAppDataFile(const juce::String& name);
/** An editor image: machine-wide application data / Kavoro / product / gui / name. */
juce::File getGuiImageFile(const juce::String& name);
/** The user presets file: user application data / Kavoro / product /
    "<product> Presets.txt". */
juce::File getUserPresetsPath(const juce::String& productName);
/** The user's application-data folder, then name. */
juce::File getUserAppDataFile(const juce::String& name);
/** The user's application-data folder, then folder, then name. */
juce::File getUserAppDataFile(const juce::String& folder, const juce::String& name);
