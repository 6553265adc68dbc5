#pragma once
// Reading and writing preset files so that none is lost. A read tells a file
// that is not there (no presets yet) from one that is there but cannot be
// read, which must never be written over. A write goes to a hidden temporary
// file beside the file, is flushed to disk and only then renamed over the
// file, so the file is always either the old one or the new one; a file that
// is a symbolic link is written at the link's target. What a failure says is
// the system's own reason. Every file is opened through KaOpenFile. Message
// thread only.

#include "plugin/presets/Preset.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstdio>
#include <functional>

/** What reading a preset file found. */
struct PresetFileRead
{
    enum class Status
    {
        missing,    // no such file: no presets yet
        complete,   // read to its end
        damaged,    // the reader stopped part-way; the presets before are there
        unreadable  // the file is there but could not be opened or read: no presets
    };
    Status status = Status::missing;
    juce::String problem;   // damaged: the reader's message; unreadable: the system's reason
    Preset* first = nullptr; // the complete presets in file order (a chain), owned by the holder
    int32_t count = 0;       // how many there are
};

/** Reads every preset of file (ReadPresets, Preset.h). A file that exists
    and cannot be opened, or that fails while it is read, is unreadable and
    gives no presets. */
PresetFileRead ReadPresetFile(const juce::File& file);

/** Releases a chain that ReadPresets built. */
void FreePresetChain(Preset* first);

/** The file that file's symbolic links lead to (file itself when it is no
    link), at most 40 links deep. */
juce::File FileBehindLinks(const juce::File& file);

/** Writes file anew: write puts the content into the open temporary file
    (opened "w", or "wb" when binary) and returns false when that failed.
    False, with the old file untouched, no temporary file left and why set to
    the reason, when any step fails. */
bool ReplaceFileSafely(const juce::File& file, bool binary, const std::function<bool(FILE* out)>& write,
                       juce::String& why);

/** Copies the bytes of from into to, written as ReplaceFileSafely writes. */
bool CopyFileSafely(const juce::File& from, const juce::File& to, juce::String& why);

/** Removes the temporary files that writes of file left beside it when their
    process was killed before the rename: the hidden files that
    ReplaceFileSafely names after file (".<name>_temp<hex digits><extension>").
    Nothing else is touched. The caller must hold what keeps other writers of
    file away. Returns how many were removed. */
int32_t RemoveStaleTemporaryFiles(const juce::File& file);

/** The C library's text for an errno value; otherwise when the value is 0. */
juce::String SystemErrorText(int error, const char* otherwise);

/** The file's full path in double quotes, as the messages about it name it. */
juce::String QuotedPath(const juce::File& file);
