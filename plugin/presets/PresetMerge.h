#pragma once
// One editor's change of its user presets, applied to the user presets file
// as another process may have left it meanwhile (hosts that run each plug-in
// in a process of its own, two hosts open at once). Presets carry no
// identity in the file, so a preset is known by its text (PresetText): the
// editor remembers the texts of its user presets as it last read or wrote
// them, and whatever of its presets or of the file's differs from those is
// that side's change. Each side's changes are kept:
//
// - this editor's presets in its order: those it added, changed, renamed or
//   imported, and those it kept unchanged that the file still holds (one it
//   kept that the file no longer holds was deleted or changed by the other
//   process, whose version wins);
// - the file's presets that this editor did not know (added or changed by
//   the other process), each after the preset that precedes it in the file,
//   or at the end when it follows everything this editor knew;
// - gone: what this editor deleted or changed, and what the other process
//   deleted of what this editor kept.
//
// When the file could not be read to its end (or is not there), what it
// lacks is taken as not read rather than as deleted: this editor's presets
// are all kept. Equal texts count as often as they occur.

#include "plugin/presets/Preset.h"

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

/** The presets of one list after its change, drawn from mine and onDisk (the
    records themselves, not copies; the caller keeps the ones left out, and
    releases them). known: the texts of the list's presets as this editor last
    read or wrote them; mine: the list's presets now; onDisk: the file's
    presets for the list now; onDiskWhole: the file was read to its end. */
juce::Array<Preset*> MergeUserPresets(const std::vector<std::string>& known, const juce::Array<Preset*>& mine,
                                      const juce::Array<Preset*>& onDisk, bool onDiskWhole);
