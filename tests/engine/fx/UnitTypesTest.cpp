/*
 * Checks how parameter values turn into text and how typed text turns back into values, for three
 * product unit types and the framework table. Small helpers build the number, units and whole
 * texts from a type, and tables of cases run through them or through the type's parser. A separate
 * test hands the text functions very small buffers to show that the size limit holds. Table rows
 * are addressed by index, so the expectations also fix the order of that table.
 */
#include "engine/fx/FxUIParam.h"
#include "engine/fx/UnitTypes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// The number and units texts as the host parameters take them from a unit
// type (the function, else numberFormat or units); the whole text is the
// engine record's own composition.
std::string NumberText(const FxUnitType* type, float value)
{
    char text[kaUnitTextSize];
    // The function wins over numberFormat; DbUnit has no function, so 5 goes through %.1f and
    // becomes 5.0.
    if (type->numberText != nullptr)
        type->numberText(type, value, text, kaUnitTextSize);
    else
        snprintf(text, sizeof text, type->numberFormat, (double) value);
    return text;
}

std::string UnitsText(const FxUnitType* type, float value)
{
    char text[kaUnitTextSize];
    if (type->unitsText == nullptr)
        return type->units;
    type->unitsText(type, value, text, kaUnitTextSize);
    return text;
}

std::string WholeText(const FxUnitType* type, float value)
{
    // FormatValue takes no size, so the caller has to provide a buffer of kaUnitTextSize.
    char text[kaUnitTextSize];
    FxUIParam::FormatValue(type, value, text);
    return text;
}

// Does no range check: the row must lie in 0 to fxNumUnitTypes - 1.
const FxUnitType* Row(int32_t row)
{
    return &FxUnitTypes[row];
}

// A null number skips just the number check, as for rows 0, 2 and 7, where the composed text alone
// is tested; whole is compared in every case.
struct TextCase
{
    const char* what;
    const FxUnitType* type;
    float value;
    const char* number; // expected number text, null: not checked
    const char* whole;  // expected whole text
};

struct ParseCase
{
    const char* what;
    const FxUnitType* type;
    const char* text;
    float expected;
};
} // namespace

TEST(UnitTypes, ProductTypesHaveOnlyTheirOwnFunctions)
{
    const FxUnitType* types[] = { &DriveNumberUnit, &OnOffUnit, &DbUnit };
    for (const FxUnitType* type : types)
    {
        EXPECT_EQ(type->unitsText, nullptr);
        EXPECT_EQ(type->fullText, nullptr);
        EXPECT_EQ(type->spare, nullptr);
    }
    EXPECT_EQ(DriveNumberUnit.numberText, &FormatDriveNumber);
    EXPECT_EQ(DriveNumberUnit.parse, nullptr);
    EXPECT_EQ(OnOffUnit.numberText, &FormatOnOff);
    EXPECT_EQ(OnOffUnit.parse, &ParseOnOff);
    EXPECT_EQ(DbUnit.numberText, nullptr);
    EXPECT_EQ(DbUnit.parse, nullptr);
    EXPECT_STREQ(DriveNumberUnit.units, "");
    EXPECT_STREQ(OnOffUnit.units, "");
    EXPECT_STREQ(DbUnit.units, "dB");
    EXPECT_STREQ(DbUnit.numberFormat, "%.1f");

    // No table row has a function for its units, so they come from the units string or from a
    // function that writes the whole text.
    for (int32_t row = 0; row < fxNumUnitTypes; ++row)
    {
        EXPECT_EQ(FxUnitTypes[row].unitsText, nullptr) << "row " << row;
        EXPECT_EQ(FxUnitTypes[row].spare, nullptr) << "row " << row;
    }
}

TEST(UnitTypes, Texts)
{
    // Many formats depend on the value. Row 0 drops decimals as it grows: two below 1, one below
    // 10, none from there. Row 21 keeps five digits, from 1.5000 to 12000. In row 5, 9.995f is
    // really about 9.99499988, so it keeps two decimals and prints 9.99. Row 14 cuts off the
    // fraction and clamps: 7.9 gives entry 7, 12 gives the last entry, 10. Row 1 does not clamp: 3
    // and -1 read Off. Row 19 scales by 200, so 0.25 is 50%, with words at 0, 0.5 and 1.
    const TextCase cases[] = {
        // The product's types.
        { "drive 5", &DriveNumberUnit, 5.0f, "5.0", "5.0" },
        { "drive 10", &DriveNumberUnit, 10.0f, "10.0", "10.0" },
        { "on at 0.5", &OnOffUnit, 0.5f, "On", "On" },
        { "off at 0.49", &OnOffUnit, 0.49f, "Off", "Off" },
        { "on at 1", &OnOffUnit, 1.0f, "On", "On" },
        { "dB 5", &DbUnit, 5.0f, "5.0", "5.0 dB" },
        { "dB -12", &DbUnit, -12.0f, "-12.0", "-12.0 dB" },
        // The framework table, every row.
        { "ms below 1", Row(0), 0.5f, nullptr, "0.50 ms" },
        { "ms below 10", Row(0), 5.0f, nullptr, "5.0 ms" },
        { "ms from 10", Row(0), 250.0f, nullptr, "250 ms" },
        { "bypass state 1.9 truncates", Row(1), 1.9f, "Bypass", "Bypass" },
        { "bypass state 2", Row(1), 2.0f, "On", "On" },
        { "bypass state 0", Row(1), 0.0f, "Off", "Off" },
        { "bypass state -1", Row(1), -1.0f, "Off", "Off" },
        { "bypass state 3", Row(1), 3.0f, "Off", "Off" },
        { "Hz 999", Row(2), 999.0f, nullptr, "999 Hz" },
        { "Hz 1000", Row(2), 1000.0f, nullptr, "1.00 kHz" },
        { "Hz 2500", Row(2), 2500.0f, nullptr, "2.50 kHz" },
        { "Hz 10000", Row(2), 10000.0f, nullptr, "10.0 kHz" },
        { "seconds", Row(3), 1.5f, "1.5", "1.5 sec" },
        { "percent of 1", Row(4), 0.5f, "50", "50 %" },
        { "Hz3 5", Row(5), 5.0f, "5.00", "5.00 Hz" },
        { "Hz3 just below 9.995 as double", Row(5), 9.995f, "9.99", "9.99 Hz" },
        { "Hz3 10", Row(5), 10.0f, "10.0", "10.0 Hz" },
        { "Hz3 just below 99.95 as double", Row(5), 99.95f, "99.9", "99.9 Hz" },
        { "Hz3 100", Row(5), 100.0f, "100", "100 Hz" },
        { "attenuation", Row(6), -3.0f, "-3.0", "-3.0 dB" },
        { "multiplier", Row(7), 1.5f, nullptr, "x1.50" },
        { "seconds fine", Row(8), 0.25f, "0.250", "0.250 sec" },
        { "integer", Row(9), 42.0f, "42", "42" },
        { "fine", Row(10), 0.125f, "0.125", "0.125" },
        { "ratio 1:x", Row(11), 4.0f, "1:4.0", "1:4.0" },
        { "octaves", Row(12), 1.0f, "1.000", "1.000 oct" },
        { "cents", Row(13), 50.0f, "50.0", "50.0 cents" },
        { "filter type 12 clamps", Row(14), 12.0f, "Res HS", "Res HS" },
        { "filter type -3 clamps", Row(14), -3.0f, "P-metric", "P-metric" },
        { "filter type 7.9 truncates", Row(14), 7.9f, "Notch", "Notch" },
        { "filter type 4", Row(14), 4.0f, "Vint HS", "Vint HS" },
        { "ratio x:1", Row(15), 4.0f, "4.0:1", "4.0:1" },
        { "seconds as ms", Row(16), 0.25f, "250", "250 ms" },
        { "percent", Row(17), 75.0f, "75", "75 %" },
        { "ms plain", Row(18), 12.0f, "12", "12 ms" },
        { "width 0", Row(19), 0.0f, "mono", "mono" },
        { "width 0.5", Row(19), 0.5f, "stereo", "stereo" },
        { "width 1", Row(19), 1.0f, "max", "max" },
        { "width 0.25", Row(19), 0.25f, "50%", "50%" },
        { "degrees", Row(20), 90.0f, "90", "90 deg" },
        { "Hz auto 1.5", Row(21), 1.5f, "1.5000", "1.5000 Hz" },
        { "Hz auto 12.5", Row(21), 12.5f, "12.500", "12.500 Hz" },
        { "Hz auto 440", Row(21), 440.0f, "440.00", "440.00 Hz" },
        { "Hz auto 2500", Row(21), 2500.0f, "2500.0", "2500.0 Hz" },
        { "Hz auto 12000", Row(21), 12000.0f, "12000", "12000 Hz" },
    };
    for (const TextCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.number != nullptr)
            EXPECT_EQ(NumberText(c.type, c.value), c.number);
        EXPECT_EQ(WholeText(c.type, c.value), c.whole);
    }
    EXPECT_EQ(UnitsText(&DbUnit, 0.0f), "dB");
    EXPECT_EQ(UnitsText(&OnOffUnit, 0.0f), "");
    EXPECT_EQ(UnitsText(&DriveNumberUnit, 0.0f), "");
}

TEST(UnitTypes, Parsers)
{
    // The text after a number can change its scale. Row 0 multiplies by 1000 when an s follows: 2
    // sec gives 2000, 2 ms stays 2. Row 2 does so for a k or for a number below 20: 15 gives
    // 15000, and 2k is scaled once, to 2000. Row 11 reads after the first colon and inverts values
    // below 1: x:0.5:9 gives 1 / 0.5 = 2, while a lone colon gives 0, not a division by zero. Row
    // 19 divides by 200 and clamps: 300 would be 1.5 and gives 1.
    const ParseCase cases[] = {
        { "on", &OnOffUnit, "on", 1.0f },
        { "On", &OnOffUnit, "On", 1.0f },
        { "oN", &OnOffUnit, "oN", 1.0f },
        { "ON", &OnOffUnit, "ON", 1.0f },
        { "1 is not on", &OnOffUnit, "1", 0.0f },
        { "yes", &OnOffUnit, "yes", 0.0f },
        { "Off", &OnOffUnit, "Off", 0.0f },
        { "on with a blank", &OnOffUnit, " on", 0.0f },
        { "one", &OnOffUnit, "one", 0.0f },

        { "ms 2s", Row(0), "2s", 2000.0f },
        { "ms 2 sec", Row(0), "2 sec", 2000.0f },
        { "ms 2<tab>S", Row(0), "2\tS", 2000.0f },
        { "ms 2 ms", Row(0), "2 ms", 2.0f },
        { "ms leading blanks", Row(0), "  3s", 3000.0f },
        { "ms 1.5", Row(0), "1.5", 1.5f },
        { "ms letters", Row(0), "abc", 0.0f },
        { "ms leading text not skipped", Row(0), "t 5", 0.0f },
        { "ms plain row 2s", Row(18), "2s", 2000.0f },
        { "ms plain row 2 ms", Row(18), "2 ms", 2.0f },

        { "bypass Off", Row(1), "Off", 0.0f },
        { "bypass bypass", Row(1), "bypass", 1.0f },
        { "bypass ON", Row(1), "ON", 2.0f },
        { "bypass other", Row(1), "x", 0.0f },

        { "Hz 15 below 20 is kHz", Row(2), "15", 15000.0f },
        { "Hz 20", Row(2), "20", 20.0f },
        { "Hz 2k", Row(2), "2k", 2000.0f },
        { "Hz 2 K", Row(2), "2 K", 2000.0f },
        { "Hz 25k", Row(2), "25k", 25000.0f },
        { "Hz 440 Hz", Row(2), "440 Hz", 440.0f },
        { "Hz letters", Row(2), "kHz", 0.0f },

        { "percent of 1", Row(4), "50", 0.5f },
        { "percent of 1 after a letter", Row(4), "x50", 0.0f },

        { "negative dB 6", Row(6), "6", -6.0f },
        { "negative dB -6", Row(6), "-6", -6.0f },
        { "negative dB 0", Row(6), "0", 0.0f },

        { "ratio 1:4", Row(11), "1:4", 4.0f },
        { "ratio 0.25", Row(11), "0.25", 4.0f },
        { "ratio 4", Row(11), "4", 4.0f },
        { "ratio after the first colon", Row(11), "x:0.5:9", 2.0f },
        { "ratio 1", Row(11), "1", 1.0f },
        { "ratio colon only", Row(11), ":", 0.0f },

        { "filter notch", Row(14), "notch", 7.0f },
        { "filter RES hs", Row(14), "RES hs", 10.0f },
        { "filter P-metric", Row(14), "P-metric", 0.0f },
        { "filter unknown", Row(14), "Bandpass", 0.0f },

        { "ms as seconds", Row(16), "250", 0.25f },

        { "width Stereo", Row(19), "Stereo", 0.5f },
        { "width MAX", Row(19), "MAX", 1.0f },
        { "width mono", Row(19), "mono", 0.0f },
        { "width other word", Row(19), "wide", 0.0f },
        { "width word with underscore", Row(19), "st_ereo", 0.0f },
        { "width 300 clamps", Row(19), "300", 1.0f },
        { "width 100", Row(19), "100", 0.5f },
        { "width -5 clamps", Row(19), "-5", 0.0f },
        { "width 50% is a number", Row(19), "50%", 0.25f },
        { "width empty is a number", Row(19), "", 0.0f },
    };
    for (const ParseCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Calling a null parser would crash on the next line, so this check has to end the test
        // instead of just noting a failure.
        ASSERT_NE(c.type->parse, nullptr);
        // Unrecognised text yields 0 in these cases, which is also a legal result: Bandpass gives
        // the same 0 as P-metric. A negative zero would pass as well, since it compares equal to
        // 0.
        EXPECT_EQ(c.type->parse(c.type, c.text), c.expected);
    }
}

// Every text function honours the caller's size: nothing at all below 1, at
// most size - 1 characters and a terminator otherwise.
TEST(UnitTypes, SizeRule)
{
    // Each function is kept with its type because it takes that type as its first argument.
    std::vector<std::pair<const FxUnitType*, FxUnitTextFn>> functions;
    const FxUnitType* product[] = { &DriveNumberUnit, &OnOffUnit, &DbUnit };
    for (const FxUnitType* type : product)
        if (type->numberText != nullptr)
            functions.emplace_back(type, type->numberText);
    for (int32_t row = 0; row < fxNumUnitTypes; ++row)
    {
        if (FxUnitTypes[row].numberText != nullptr)
            functions.emplace_back(Row(row), FxUnitTypes[row].numberText);
        if (FxUnitTypes[row].fullText != nullptr)
            functions.emplace_back(Row(row), FxUnitTypes[row].fullText);
    }
    // Guards the loops below against passing on an empty or shortened list. Two functions come
    // from the product types and ten from the table; adding a formatter there means raising this
    // number.
    ASSERT_EQ(functions.size(), 12u);

    for (const auto& [type, fn] : functions)
    {
        // Negative sizes matter because, converted to an unsigned size_t, they become huge and
        // would let snprintf write past the buffer.
        for (const int32_t size : { 0, -1, -128 })
        {
            char buffer[8];
            // The fill is a marker: a byte that still holds # was not written.
            memset(buffer, '#', sizeof buffer);
            fn(type, 1234.5f, buffer, size);
            for (const char ch : buffer)
                EXPECT_EQ(ch, '#') << "size " << size;
        }
        char buffer[8];
        memset(buffer, '#', sizeof buffer);
        fn(type, 1234.5f, buffer, 1);
        EXPECT_EQ(buffer[0], '\0');
        EXPECT_EQ(buffer[1], '#');
    }

    struct Cut
    {
        FxUnitTextFn fn;
        const FxUnitType* type;
        float value;
        int32_t size;
        const char* expected;
    };
    // A size of n keeps n - 1 characters. 10.0 needs 5 bytes with its terminator, so size 5 keeps
    // it whole and size 3 leaves 10. 1.00 kHz at size 4 becomes 1.0, and Res HS at size 5 keeps
    // its blank as the last character.
    const Cut cuts[] = {
        { FormatOnOff, &OnOffUnit, 0.0f, 3, "Of" },
        { FormatOnOff, &OnOffUnit, 1.0f, 3, "On" },
        { FormatDriveNumber, &DriveNumberUnit, 10.0f, 3, "10" },
        { FormatDriveNumber, &DriveNumberUnit, 10.0f, 5, "10.0" },
        { FormatHzFull, Row(2), 1000.0f, 4, "1.0" },
        { FormatFilterType, Row(14), 12.0f, 5, "Res " },
        { FormatUnitsPrefix, Row(7), 1.5f, 3, "x1" },
        { FormatWidth, Row(19), 0.25f, 3, "50" },
    };
    for (const Cut& c : cuts)
    {
        SCOPED_TRACE(c.expected);
        char buffer[16];
        memset(buffer, '#', sizeof buffer);
        c.fn(c.type, c.value, buffer, c.size);
        EXPECT_STREQ(buffer, c.expected);
        // EXPECT_STREQ stops at the terminator, so stray writes after it need this second look.
        for (size_t i = (size_t) c.size; i < sizeof buffer; ++i)
            EXPECT_EQ(buffer[i], '#') << "written beyond the size at " << i;
    }
}

TEST(UnitTypes, FilterTypeTable)
{
    // The row, not the code, is the parameter value: Notch is row 7 with code 4, and row 0 has
    // code 3. Reordering the rows would therefore change what a given value means even with all
    // codes intact.
    const FxFilterType expected[fxNumFilterTypes] = {
        { 3, "P-metric" }, { 6, "Lo Shelf" }, { 7, "Hi Shelf" }, { 8, "Vint LS" },
        { 9, "Vint HS" },  { 0, "Lopass" },   { 2, "Hipass" },   { 4, "Notch" },
        { 5, "Bandp" },    { 10, "Res LS" },  { 11, "Res HS" },
    };
    for (int32_t row = 0; row < fxNumFilterTypes; ++row)
    {
        SCOPED_TRACE(row);
        EXPECT_EQ(FxFilterTypes[row].code, expected[row].code);
        EXPECT_STREQ(FxFilterTypes[row].name, expected[row].name);
        // Each name reads back as its own row, and each row prints its name.
        EXPECT_EQ(ParseFilterType(Row(14), expected[row].name), (float) row);
        EXPECT_EQ(NumberText(Row(14), (float) row), expected[row].name);
    }
}
