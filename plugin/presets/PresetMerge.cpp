#include "plugin/presets/PresetMerge.h"

#include <unordered_map>

namespace
{
// For each record, the index of the known text it stands for, or -1: each
// known text is taken by the first record of equal text not yet matched.
std::vector<int> matchKnown(const std::vector<std::string>& known, const juce::Array<Preset*>& records)
{
    std::unordered_map<std::string, std::vector<int>> byText;
    for (int k = (int) known.size() - 1; k >= 0; --k)
        byText[known[(size_t) k]].push_back(k); // taken from the back: first known first
    std::vector<int> knownOf((size_t) records.size(), -1);
    for (int i = 0; i < records.size(); ++i)
    {
        auto it = byText.find(PresetText(records[i]));
        if (it != byText.end() && !it->second.empty())
        {
            knownOf[(size_t) i] = it->second.back();
            it->second.pop_back();
        }
    }
    return knownOf;
}
} // namespace

juce::Array<Preset*> MergeUserPresets(const std::vector<std::string>& known, const juce::Array<Preset*>& mine,
                                      const juce::Array<Preset*>& onDisk, bool onDiskWhole)
{
    const std::vector<int> mineKnown = matchKnown(known, mine);
    const std::vector<int> diskKnown = matchKnown(known, onDisk);
    std::vector<bool> stillOnDisk(known.size(), false);
    int lastKnownOnDisk = -1;
    for (int j = 0; j < onDisk.size(); ++j)
        if (diskKnown[(size_t) j] >= 0)
        {
            stillOnDisk[(size_t) diskKnown[(size_t) j]] = true;
            lastKnownOnDisk = j;
        }

    // This editor's presets, less the unchanged ones the other process
    // deleted or changed; keptAt: where each known one kept stands.
    std::vector<Preset*> kept;
    std::vector<int> keptAt(known.size(), -1);
    for (int i = 0; i < mine.size(); ++i)
    {
        const int k = mineKnown[(size_t) i];
        if (k >= 0 && onDiskWhole && !stillOnDisk[(size_t) k])
            continue;
        if (k >= 0)
            keptAt[(size_t) k] = (int) kept.size();
        kept.push_back(mine[i]);
    }

    // The file's presets this editor did not know: after[s] goes before
    // kept[s] (after[kept.size()] after the last), atEnd last of all.
    std::vector<std::vector<Preset*>> after(kept.size() + 1);
    std::vector<Preset*> atEnd;
    size_t slot = 0;
    for (int j = 0; j < onDisk.size(); ++j)
    {
        const int k = diskKnown[(size_t) j];
        if (k >= 0)
        {
            if (keptAt[(size_t) k] >= 0)
                slot = (size_t) keptAt[(size_t) k] + 1;
        }
        else if (lastKnownOnDisk >= 0 && j > lastKnownOnDisk)
        {
            atEnd.push_back(onDisk[j]);
        }
        else
        {
            after[slot].push_back(onDisk[j]);
        }
    }

    juce::Array<Preset*> merged;
    for (size_t s = 0; s <= kept.size(); ++s)
    {
        for (Preset* p : after[s])
            merged.add(p);
        if (s < kept.size())
            merged.add(kept[s]);
    }
    for (Preset* p : atEnd)
        merged.add(p);
    return merged;
}
