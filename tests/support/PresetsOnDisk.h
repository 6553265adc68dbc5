#pragma once
// What a preset file holds as the product's reader reads it: the presets'
// names in file order, and whether the reader got to the file's end.

#include "plugin/presets/PresetFileIO.h"

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

struct PresetsOnDisk
{
    std::vector<std::string> names;
    bool complete = false; // the file exists and was read to its end
};

inline PresetsOnDisk presetsOnDisk(const juce::File& file)
{
    PresetsOnDisk found;
    const PresetFileRead read = ReadPresetFile(file);
    found.complete = read.status == PresetFileRead::Status::complete;
    for (const Preset* p = read.first; p != nullptr; p = p->next)
        found.names.emplace_back(p->name);
    FreePresetChain(read.first);
    return found;
}
