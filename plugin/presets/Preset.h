#pragma once
// A preset: a named set of plain parameter values (engine units) for one
// product, and the text format presets are stored in (the user presets file,
// preset import and export). Plain C-style records; every block goes through
// the allocation hooks. Runs on the message thread; nothing here locks.
//
// The format, one header line per preset followed by its values, "%g", six to
// a line:
//
//     preset name = "Default", plug = Orvessa, version = 106, numparam = 8
//     0 0.24 6.6 1 0.5 -3
//     1 0
//
// The reader takes lines of at most 127 characters (a longer line is read as
// several) and ends a quoted name at the first double quote, so the writer
// never produces a header it cannot read back: see WritePreset.

#include <cstdint>
#include <cstdio>
#include <string>

struct Preset
{
    Preset* next;     // link used only while ReadPresets builds its chain; null everywhere else
    char* name;       // shown to the user, owned; may be empty, never null
    char* plug;       // product the preset belongs to ("Orvessa"), owned
    int32_t version;  // product version that made it (106); stored and written, never tested
    int32_t numparam; // number of values, 0..kaPresetMaxValues
    float* values;    // numparam plain values in parameter order, owned; null when numparam is 0
};

/** The reader's line buffer: a line holds at most kaPresetLineSize - 1 characters. */
constexpr int32_t kaPresetLineSize = 128;
/** Size of the message buffer ReadPresets formats its error text into. */
constexpr int32_t kaPresetMessageSize = 256;
/** Largest value count a record holds. A file that gives a count outside
    0..kaPresetMaxValues yields the record without values, as a count that is no
    number does; no array is allocated for it. */
constexpr int32_t kaPresetMaxValues = 65536;

/** A new record: next null, copies of name and plug, all numparam values 0.
    Null when memory runs out or numparam lies outside 0..kaPresetMaxValues. */
Preset* NewPreset(const char* name, const char* plug, int32_t version, int32_t numparam);

/** Replaces *destination by a copy of source (next null), releasing the
    record it held. 0, with *destination unchanged, when memory runs out. */
int32_t CopyPreset(const Preset* source, Preset** destination);

/** Copies the record's numparam values from values. */
void SetPresetValues(const float* values, Preset* preset);

/** Releases the record with its name, plug name and values; null is ignored.
    Never follows next: each owner walks its own records. */
void FreePreset(Preset* preset);

/** Writes the record in the text format: 1, or 0 when the stream failed.
    Ordinary names are written unchanged. A name that the reader could not take
    back is mended so the file stays readable after it: each double quote is
    written as an apostrophe, each line feed as a blank, and a name too long for
    the header line (longer than PresetNameRoom) is cut at a character boundary.
    A value that is no number (NaN) is written as 0 and an infinite one as the
    largest float of its sign, so every value reads back as a number. */
int32_t WritePreset(FILE* file, const Preset* preset);

/** The text WritePreset writes for the record (with "\n" line ends). Two
    records that give the same text read back alike. */
std::string PresetText(const Preset* preset);

/** Reads presets from the file's position to its end and appends each complete
    one to the chain *first .. *last (both null for an empty chain) in file
    order; a UTF-8 byte-order mark before the first line is skipped. 1 when
    the whole file was read; 0 at the first error, with its text
    in message (kaPresetMessageSize characters): "unknown command '%s', line %d",
    "expected '=', line %d", "unterminated string, line %d", "unexpected EOF,
    line %d", or "out of memory, line %d" when a record cannot be allocated.
    The records completed before the error stay in the chain; nothing is kept
    of the preset in which it occurred. */
int32_t ReadPresets(FILE* file, Preset** first, Preset** last, char* message);

/** The longest name (in bytes) that WritePreset writes unchanged for a record
    with this plug name, version and count; negative when even an empty name
    does not fit. 66 for this product's presets. Save and rename dialogs can
    limit their names to it. */
int32_t PresetNameRoom(const char* plug, int32_t version, int32_t numparam);
