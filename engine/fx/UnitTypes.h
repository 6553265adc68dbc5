#pragma once
// The concrete unit types: the three the product's parameters use, and the
// effect framework's general table of 22 (kept with the framework; no product
// parameter refers to it). Each is a constant record shared by every
// parameter record and every instance; the records own nothing.
//
// Every text function follows the size rule of FxUnitTextFn: at most size - 1
// characters and a terminator, nothing at all for a size below 1. The numeric
// texts of the framework table are formatted into a work buffer of
// kaUnitTextSize characters first and then cut to the caller's size.
//
// Every parser that reads a number uses a fresh TokenBuffer (capacity 128,
// flags 0) from the start of the text: leading white space is passed over but
// no other leading text, so a text beginning with a letter reads as 0.

#include "engine/fx/FxUnitType.h"

#include <cstdint>

//==============================================================================
// The product's unit types.

/** "Drive": number text "%.1f" (5 gives 5.0), no units, no parser. */
extern const FxUnitType DriveNumberUnit;
/** "Enable", "EQ Enable", "Fat": "On" from 0.5, else "Off"; parser ParseOnOff. */
extern const FxUnitType OnOffUnit;
/** "Out Gain" and the three bands: numberFormat "%.1f", units "dB". */
extern const FxUnitType DbUnit;

void FormatDriveNumber(const FxUnitType* type, float value, char* out, int32_t size);
void FormatOnOff(const FxUnitType* type, float value, char* out, int32_t size);
/** 1 when the text equals "ON" ignoring case, else 0. */
float ParseOnOff(const FxUnitType* type, const char* text);

//==============================================================================
// The framework's table. Rows are known by their position.

constexpr int32_t fxNumUnitTypes = 22;
extern const FxUnitType FxUnitTypes[fxNumUnitTypes];

/** Row positions of FxUnitTypes. */
enum FxUnitTypeRow : int32_t
{
    fxUnitMsec = 0,          // "ms", full text by magnitude, parser reads "s" as seconds
    fxUnitBypassState = 1,   // "Off", "Bypass", "On"
    fxUnitHz = 2,            // Hz below 1000, else kHz
    fxUnitSeconds = 3,       // "sec", "%.1f"
    fxUnitPercentOf1 = 4,    // 0..1 shown as percent
    fxUnitHz3 = 5,           // three significant figures
    fxUnitAttenuationDb = 6, // positive input negated
    fxUnitMultiplier = 7,    // "x1.50"
    fxUnitSecondsFine = 8,   // "sec", "%.3f"
    fxUnitInteger = 9,       // "%.0f"
    fxUnitFine = 10,         // "%.3f"
    fxUnitRatioOneTo = 11,   // "1:%.1f"
    fxUnitOctaves = 12,      // "oct"
    fxUnitCents = 13,        // "cents"
    fxUnitFilterType = 14,   // name from FxFilterTypes
    fxUnitRatioToOne = 15,   // "%.1f:1"
    fxUnitSecondsAsMsec = 16,// seconds shown in ms
    fxUnitPercent = 17,      // "%"
    fxUnitMsecPlain = 18,    // "ms" with the milliseconds parser
    fxUnitWidth = 19,        // "mono", "stereo", "max" or percent
    fxUnitDegrees = 20,      // "deg"
    fxUnitHzAuto = 21        // figures by magnitude
};

/** One row of the filter-type table: the code travels with the row, but the
    text function and the parser use only the row position and the name. */
struct FxFilterType
{
    int32_t code;     // the framework's filter code
    const char* name; // shown text, matched ignoring case
};

constexpr int32_t fxNumFilterTypes = 11;
extern const FxFilterType FxFilterTypes[fxNumFilterTypes];

//==============================================================================
// The framework's text functions and parsers (referenced from FxUnitTypes).

/** "%.2f ms" below 1, "%.1f ms" below 10, else "%.0f ms". */
void FormatMsecFull(const FxUnitType* type, float value, char* out, int32_t size);
/** The number, times 1000 when "s" or "S" follows it after optional white space. */
float ParseMsec(const FxUnitType* type, const char* text);
/** The value truncated: 1 "Bypass", 2 "On", anything else "Off". */
void FormatBypassState(const FxUnitType* type, float value, char* out, int32_t size);
/** "Off" 0, "Bypass" 1, "On" 2, ignoring case; other texts 0. */
float ParseBypassState(const FxUnitType* type, const char* text);
/** "%.0f Hz" below 1000, "%.2f kHz" below 10000, else "%.1f kHz". */
void FormatHzFull(const FxUnitType* type, float value, char* out, int32_t size);
/** The number, times 1000 when "k" or "K" follows it after optional white
    space or when it is below 20. */
float ParseHz(const FxUnitType* type, const char* text);
/** The value times 100 with the type's numberFormat. */
void FormatPercent(const FxUnitType* type, float value, char* out, int32_t size);
/** The number divided by 100. */
float ParsePercent(const FxUnitType* type, const char* text);
/** "%.2f" below 9.995, "%.1f" below 99.95, else "%.0f". */
void FormatHz3(const FxUnitType* type, float value, char* out, int32_t size);
/** The number, negated when it is above 0. */
float ParseNegativeDb(const FxUnitType* type, const char* text);
/** The units text directly followed by the number ("x1.50"). */
void FormatUnitsPrefix(const FxUnitType* type, float value, char* out, int32_t size);
/** The number after the first ":" (or from the start); a value strictly
    between 0 and 1 gives its reciprocal. */
float ParseRatio(const FxUnitType* type, const char* text);
/** The name of filter-type row trunc(value) clamped to 0..10. */
void FormatFilterType(const FxUnitType* type, float value, char* out, int32_t size);
/** The row whose name equals the text ignoring case, 0 when none does. */
float ParseFilterType(const FxUnitType* type, const char* text);
/** The value times 1000 with the type's numberFormat. */
void FormatSecondsAsMsec(const FxUnitType* type, float value, char* out, int32_t size);
/** The number divided by 1000. */
float ParseMsecAsSeconds(const FxUnitType* type, const char* text);
/** 0 "mono", 0.5 "stereo", 1 "max", else "%.0f%%" of the value times 200. */
void FormatWidth(const FxUnitType* type, float value, char* out, int32_t size);
/** A word (letters and "_" only) matched against mono, stereo and max, other
    words 0; any other text a number clamped to 0..200 and divided by 200. */
float ParseWidth(const FxUnitType* type, const char* text);
/** "%.4f" below 9.99995 ... "%.0f" from 9999.95. */
void FormatHzAuto(const FxUnitType* type, float value, char* out, int32_t size);
