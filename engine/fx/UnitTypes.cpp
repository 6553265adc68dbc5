/*
 * Turns parameter values into display text and typed text back into values, through constant
 * records of function pointers, units and number formats. Formatters either copy a fixed word or
 * print a number, and cut the result to the caller's buffer. Parsers either match a word or read a
 * number from the start of the text, then undo the scaling of the shown unit. Nothing here keeps
 * state between calls, and unrecognised text gives 0 rather than an error.
 */
#include "engine/fx/UnitTypes.h"

#include "engine/base/TextCopy.h"

#include "engine/base/KaLog.h"
#include "engine/base/TokenBuffer.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
/** Copies text into out under the size rule. */
void CopyText(const char* text, char* out, int32_t size)
{
    if (size < 1)
        return;
    size_t length = strlen(text);
    // Leaves room for the terminator: "stereo" with size 4 becomes "ste".
    if (length > (size_t) (size - 1))
        length = (size_t) (size - 1);
    memcpy(out, text, length);
    out[length] = '\0';
}

/** Formats one double with format through the work buffer, then copies the
    result under the size rule. */
void FormatNumber(const char* format, double value, char* out, int32_t size)
{
    if (size < 1)
        return;
    char work[kaUnitTextSize];
    const int written = snprintf(work, sizeof work, format, value);
    // A negative result means the formatting failed, so the text becomes empty instead of
    // undefined.
    if (written < 0)
        work[0] = '\0';
    CopyText(work, out, size);
}

char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? (char) (c - 'A' + 'a') : c;
}

bool EqualsIgnoringCase(const char* a, const char* b)
{
    // The loop cannot run past the end of b, since b's terminator differs from any character of a
    // that passes the first test. The final comparison is true only when both texts ended
    // together, so "On" does not match "Only".
    while (*a != '\0' && LowerAscii(*a) == LowerAscii(*b))
    {
        ++a;
        ++b;
    }
    return LowerAscii(*a) == LowerAscii(*b);
}

bool IsWhite(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

/** The number reading every framework parser shares: from the start of the
    text, 0 when there is none. cursor is left behind the number. */
double ReadNumber(const char*& cursor)
{
    TokenBuffer tb;
    if (!TokenBuffer::Init(&tb, TokenBuffer::defaultCapacity, 0))
    {
        // Freed on the failure path as well. The cursor has not moved then, and the 0 returned
        // stays 0 through every caller's scaling.
        TokenBuffer::Free(&tb);
        if (KaLogOn(kaLogError))
            KaLogError("FxUnitType", "no memory to read a number\n");
        return 0.0;
    }
    const double value = TokenBuffer::ReadNumber(&tb, cursor);
    TokenBuffer::Free(&tb);
    return value;
}

/** True when, after optional white space, the text goes on with one of the
    two suffix letters. */
bool SuffixFollows(const char* cursor, char lower, char upper)
{
    // Only the first letter after the white space counts: "2 sec" matches s, while "2 ms" does not
    // because m comes first.
    while (IsWhite(*cursor))
        ++cursor;
    return *cursor == lower || *cursor == upper;
}

/** The value truncated towards zero, saturated to the int range (NaN gives 0),
    so that no value is undefined to convert. */
int32_t TruncateToInt(float value)
{
    // NaN is the one value that differs from itself.
    if (!(value == value))
        return 0;
    // As a float this constant rounds to 2147483648, so the test catches exactly the values too
    // large for an int32_t.
    if (value >= 2147483647.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return (int32_t) value;
}
} // namespace

//==============================================================================
// The product's unit types.

void FormatDriveNumber(const FxUnitType*, float value, char* out, int32_t size)
{
    if (size < 1)
        return;
    // snprintf itself cuts and terminates the text, so no work buffer is needed.
    snprintf(out, (size_t) size, "%.1f", (double) value);
}

void FormatOnOff(const FxUnitType*, float value, char* out, int32_t size)
{
    CopyText(value >= 0.5f ? "On" : "Off", out, size);
}

float ParseOnOff(const FxUnitType*, const char* text)
{
    // The whole text must match: "on" gives 1, but "on " with a trailing space gives 0.
    return EqualsIgnoringCase(text, "ON") ? 1.0f : 0.0f;
}

// The initialisers are positional: the second slot holds the number text function, the third the
// full text with units, the fourth the parser, and the last two the units and numberFormat.
const FxUnitType DriveNumberUnit = { nullptr, FormatDriveNumber, nullptr, nullptr, nullptr, "", "" };
const FxUnitType OnOffUnit = { nullptr, FormatOnOff, nullptr, ParseOnOff, nullptr, "", "" };
const FxUnitType DbUnit = { nullptr, nullptr, nullptr, nullptr, nullptr, "dB", "%.1f" };

//==============================================================================
// The framework's text functions and parsers.

void FormatMsecFull(const FxUnitType*, float value, char* out, int32_t size)
{
    // The limits apply to the value before rounding, so 9.96 still takes the one-decimal format
    // and shows "10.0 ms".
    const char* format = value < 1.0f ? "%.2f ms" : value < 10.0f ? "%.1f ms" : "%.0f ms";
    FormatNumber(format, value, out, size);
}

float ParseMsec(const FxUnitType*, const char* text)
{
    const char* cursor = text;
    double value = ReadNumber(cursor);
    // "1.5 s" gives 1500, while "20 ms" stays 20.
    if (SuffixFollows(cursor, 's', 'S'))
        value *= 1000.0;
    return (float) value;
}

void FormatBypassState(const FxUnitType*, float value, char* out, int32_t size)
{
    // Truncation, not rounding, picks the state: 1.9 shows "Bypass".
    const int32_t state = TruncateToInt(value);
    CopyText(state == 1 ? "Bypass" : state == 2 ? "On" : "Off", out, size);
}

float ParseBypassState(const FxUnitType*, const char* text)
{
    if (EqualsIgnoringCase(text, "Bypass"))
        return 1.0f;
    if (EqualsIgnoringCase(text, "On"))
        return 2.0f;
    return 0.0f; // "Off" and everything else
}

void FormatHzFull(const FxUnitType*, float value, char* out, int32_t size)
{
    // 440 shows "440 Hz", 1500 shows "1.50 kHz" and 12000 shows "12.0 kHz".
    if (value < 1000.0f)
        FormatNumber("%.0f Hz", value, out, size);
    else if (value < 10000.0f)
        FormatNumber("%.2f kHz", value / 1000.0, out, size);
    else
        FormatNumber("%.1f kHz", value / 1000.0, out, size);
}

float ParseHz(const FxUnitType*, const char* text)
{
    const char* cursor = text;
    double value = ReadNumber(cursor);
    // A bare number below 20 lies below the audible range as Hz, so it is read as kHz.
    if (SuffixFollows(cursor, 'k', 'K') || value < 20.0)
        value *= 1000.0;
    return (float) value;
}

void FormatPercent(const FxUnitType* type, float value, char* out, int32_t size)
{
    // 0.5 with the format "%.0f" shows "50". The record's format must take exactly one double.
    FormatNumber(type->numberFormat, value * 100.0, out, size);
}

float ParsePercent(const FxUnitType*, const char* text)
{
    const char* cursor = text;
    return (float) (ReadNumber(cursor) / 100.0);
}

void FormatHz3(const FxUnitType*, float value, char* out, int32_t size)
{
    const double v = value;
    // The limits sit where rounding would add a digit: 9.994 shows "9.99", but 9.996 already takes
    // one decimal and shows "10.0" rather than "10.00".
    FormatNumber(v < 9.995 ? "%.2f" : v < 99.95 ? "%.1f" : "%.0f", v, out, size);
}

float ParseNegativeDb(const FxUnitType*, const char* text)
{
    const char* cursor = text;
    const double value = ReadNumber(cursor);
    // Both "6" and "-6" give -6, so the sign may be left out.
    return (float) (value > 0.0 ? -value : value);
}

void FormatUnitsPrefix(const FxUnitType* type, float value, char* out, int32_t size)
{
    char format[kaUnitTextSize];
    // Joins units and number format into one format string, such as "x%.2f". The units are
    // therefore read as format text and must not contain a bare percent sign.
    snprintf(format, sizeof format, "%s%s", type->units, type->numberFormat);
    FormatNumber(format, value, out, size);
}

float ParseRatio(const FxUnitType*, const char* text)
{
    const char* colon = strchr(text, ':');
    // For "1:4" reading starts after the colon and gives 4.
    const char* cursor = colon != nullptr ? colon + 1 : text;
    double value = ReadNumber(cursor);
    // "0.25" gives 4, the same ratio as "1:4". Zero is excluded, which also avoids dividing by it.
    if (value > 0.0 && value < 1.0)
        value = 1.0 / value;
    return (float) value;
}

void FormatFilterType(const FxUnitType*, float value, char* out, int32_t size)
{
    int32_t row = TruncateToInt(value);
    // Clamped because the row indexes the table directly; a value of 11 shows the last name, and
    // NaN, truncated to 0, shows the first.
    if (row < 0)
        row = 0;
    if (row > fxNumFilterTypes - 1)
        row = fxNumFilterTypes - 1;
    CopyText(FxFilterTypes[row].name, out, size);
}

float ParseFilterType(const FxUnitType*, const char* text)
{
    for (int32_t row = 0; row < fxNumFilterTypes; ++row)
        if (EqualsIgnoringCase(text, FxFilterTypes[row].name))
            return (float) row;
    return 0.0f;
}

void FormatSecondsAsMsec(const FxUnitType* type, float value, char* out, int32_t size)
{
    // 0.25 s with the format "%.0f" shows "250".
    FormatNumber(type->numberFormat, value * 1000.0, out, size);
}

float ParseMsecAsSeconds(const FxUnitType*, const char* text)
{
    const char* cursor = text;
    return (float) (ReadNumber(cursor) / 1000.0);
}

void FormatWidth(const FxUnitType*, float value, char* out, int32_t size)
{
    // Exact comparison is enough for the named points, as 0, 0.5 and 1 are exact floats. Anything
    // else is a percentage, so 0.25 shows "50%" and a value just beside 0.5 shows a number near
    // 100, not "stereo".
    if (value == 0.0f)
        CopyText("mono", out, size);
    else if (value == 0.5f)
        CopyText("stereo", out, size);
    else if (value == 1.0f)
        CopyText("max", out, size);
    else
        FormatNumber("%.0f%%", value * 200.0, out, size);
}

float ParseWidth(const FxUnitType*, const char* text)
{
    // Empty text is not a word; it goes to the number path and gives 0. A single digit, space or
    // percent sign also makes the text a number, so "150%" is read as 150 and gives 0.75.
    bool word = *text != '\0';
    for (const char* p = text; word && *p != '\0'; ++p)
        word = (*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z') || *p == '_';
    if (word)
    {
        if (EqualsIgnoringCase(text, "stereo"))
            return 0.5f;
        if (EqualsIgnoringCase(text, "max"))
            return 1.0f;
        return 0.0f; // "mono" and every other word
    }
    const char* cursor = text;
    double percent = ReadNumber(cursor);
    if (percent < 0.0)
        percent = 0.0;
    if (percent > 200.0)
        percent = 200.0;
    return (float) (percent / 200.0);
}

void FormatHzAuto(const FxUnitType*, float value, char* out, int32_t size)
{
    const double v = value;
    // Keeps five significant figures up to the last range: 440 shows "440.00". Each limit lies
    // half a final digit below the power of ten, so 9.99996 shows "10.000" and not "10.0000".
    const char* format = v < 9.99995   ? "%.4f"
                         : v < 99.9995 ? "%.3f"
                         : v < 999.995 ? "%.2f"
                         : v < 9999.95 ? "%.1f"
                                       : "%.0f";
    FormatNumber(format, v, out, size);
}

//==============================================================================
// The tables.

const FxFilterType FxFilterTypes[fxNumFilterTypes] = {
    { 3, "P-metric" }, { 6, "Lo Shelf" }, { 7, "Hi Shelf" }, { 8, "Vint LS" },
    { 9, "Vint HS" },  { 0, "Lopass" },   { 2, "Hipass" },   { 4, "Notch" },
    { 5, "Bandp" },    { 10, "Res LS" },  { 11, "Res HS" },
};

// The order must match FxUnitTypeRow, whose values index this array.
const FxUnitType FxUnitTypes[fxNumUnitTypes] = {
    /*  0 */ { nullptr, nullptr, FormatMsecFull, ParseMsec, nullptr, "ms", "%.0f" },
    /*  1 */ { nullptr, FormatBypassState, nullptr, ParseBypassState, nullptr, "", "" },
    /*  2 */ { nullptr, nullptr, FormatHzFull, ParseHz, nullptr, "Hz", "%.0f" },
    /*  3 */ { nullptr, nullptr, nullptr, nullptr, nullptr, "sec", "%.1f" },
    /*  4 */ { nullptr, FormatPercent, nullptr, ParsePercent, nullptr, "%", "%.0f" },
    /*  5 */ { nullptr, FormatHz3, nullptr, nullptr, nullptr, "Hz", "%.3f" },
    /*  6 */ { nullptr, nullptr, nullptr, ParseNegativeDb, nullptr, "dB", "%.1f" },
    /*  7 */ { nullptr, nullptr, FormatUnitsPrefix, nullptr, nullptr, "x", "%.2f" },
    /*  8 */ { nullptr, nullptr, nullptr, nullptr, nullptr, "sec", "%.3f" },
    /*  9 */ { nullptr, nullptr, nullptr, nullptr, nullptr, "", "%.0f" },
    /* 10 */ { nullptr, nullptr, nullptr, nullptr, nullptr, "", "%.3f" },
    /* 11 */ { nullptr, nullptr, nullptr, ParseRatio, nullptr, "", "1:%.1f" },
    /* 12 */ { nullptr, nullptr, nullptr, nullptr, nullptr, "oct", "%.3f" },
    /* 13 */ { nullptr, nullptr, nullptr, nullptr, nullptr, "cents", "%.1f" },
    /* 14 */ { nullptr, FormatFilterType, nullptr, ParseFilterType, nullptr, "", "" },
    /* 15 */ { nullptr, nullptr, nullptr, nullptr, nullptr, "", "%.1f:1" },
    /* 16 */ { nullptr, FormatSecondsAsMsec, nullptr, ParseMsecAsSeconds, nullptr, "ms", "%.0f" },
    /* 17 */ { nullptr, nullptr, nullptr, nullptr, nullptr, "%", "%.0f" },
    /* 18 */ { nullptr, nullptr, nullptr, ParseMsec, nullptr, "ms", "%.0f" },
    /* 19 */ { nullptr, FormatWidth, nullptr, ParseWidth, nullptr, "", "%.0f" },
    /* 20 */ { nullptr, nullptr, nullptr, nullptr, nullptr, "deg", "%.0f" },
    /* 21 */ { nullptr, FormatHzAuto, nullptr, nullptr, nullptr, "Hz", "%.3f" },
};
