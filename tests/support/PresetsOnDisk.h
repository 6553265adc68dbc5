#pragma once
// What a preset file holds as the product's reader reads it: the presets'
// names in file order, and whether the reader got to the file's end.

#include "engine/platform/Platform.h"
#include "plugin/presets/Preset.h"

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
    FILE* in = KaOpenFile(file.getFullPathName().toRawUTF8(), "r");
    if (in == nullptr)
        return found;
    Preset* first = nullptr;
    Preset* last = nullptr;
    char message[kaPresetMessageSize];
    found.complete = ReadPresets(in, &first, &last, message) != 0;
    fclose(in);
    while (first != nullptr)
    {
        Preset* next = first->next;
        found.names.emplace_back(first->name);
        FreePreset(first);
        first = next;
    }
    return found;
}
