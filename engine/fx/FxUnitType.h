#pragma once
// How an engine parameter's values are shown and parsed: a static descriptor
// shared by every record and instance. The concrete unit types are in
// UnitTypes.h.

#include <cstdint>

struct FxUnitType;

/** Writes a text of value into out: at most size - 1 characters and a
    terminator; nothing when size is below 1. Callers pass 128. */
using FxUnitTextFn = void (*)(const FxUnitType* type, float value, char* out, int32_t size);
/** Turns a text into a plain value. */
using FxUnitParseFn = float (*)(const FxUnitType* type, const char* text);

struct FxUnitType
{
    FxUnitTextFn unitsText;   // units text; when null, units is used
    FxUnitTextFn numberText;  // number text; when null, numberFormat is applied to the value
    FxUnitTextFn fullText;    // whole text; replaces both others when set
    FxUnitParseFn parse;      // text to plain value; may be null
    void (*spare)();          // always null, never called
    const char* units;        // units text, "" when none
    const char* numberFormat; // printf format for one double
};

/** Length of every text buffer handed to the unit type functions. */
constexpr int32_t kaUnitTextSize = 128;
