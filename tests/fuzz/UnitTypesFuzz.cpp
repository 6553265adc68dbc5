// The unit types' parsers over arbitrary text, and their text functions over
// the parsed value and over arbitrary float bits (NaN, infinities and
// subnormals included), at every buffer size from -1 to 128.
// Input: byte 0 picks the unit type (the product's three, then the framework
// table's rows), byte 1 the buffer size, bytes 2..5 the float's bits, the rest
// the text (up to its first zero byte). Besides the sanitizers' checks: a text
// function writes at most size - 1 characters and a terminator and nothing at
// all for a size below 1, and a parser never gives NaN.

#include "engine/fx/FxUIParam.h"
#include "engine/fx/FxUnitType.h"
#include "engine/fx/UnitTypes.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
void Check(bool ok, const char* what)
{
    if (!ok)
    {
        fprintf(stderr, "fuzz_unit_types: %s\n", what);
        abort();
    }
}

const FxUnitType* TypeAt(uint8_t pick)
{
    static const FxUnitType* const product[] = { &DriveNumberUnit, &OnOffUnit, &DbUnit };
    const int32_t index = pick % (3 + fxNumUnitTypes);
    return index < 3 ? product[index] : &FxUnitTypes[index - 3];
}

// Runs one text function into a buffer with guard bytes on both sides.
void CheckText(FxUnitTextFn text, const FxUnitType* type, float value, int32_t size)
{
    if (text == nullptr)
        return;
    constexpr int32_t guard = 16;
    constexpr char fill = '\x5a';
    char buffer[guard + kaUnitTextSize + guard];
    memset(buffer, fill, sizeof buffer);
    char* out = buffer + guard;
    text(type, value, out, size);
    for (int32_t i = 0; i < guard; ++i)
        Check(buffer[i] == fill, "text function wrote before its buffer");
    for (int32_t i = size > 0 ? size : 0; i < kaUnitTextSize + guard; ++i)
        Check(out[i] == fill, "text function wrote beyond its size");
    if (size >= 1)
        Check(memchr(out, '\0', (size_t) size) != nullptr, "text not terminated within its size");
}

void CheckAllTexts(const FxUnitType* type, float value, int32_t size)
{
    CheckText(type->unitsText, type, value, size);
    CheckText(type->numberText, type, value, size);
    CheckText(type->fullText, type, value, size);
    char whole[kaUnitTextSize];
    FxUIParam::FormatValue(type, value, whole);
    Check(memchr(whole, '\0', sizeof whole) != nullptr, "whole text not terminated");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t head[6] = {};
    memcpy(head, data, size < sizeof head ? size : sizeof head);
    const FxUnitType* type = TypeAt(head[0]);
    const int32_t textSize = head[1] % (kaUnitTextSize + 2) - 1; // -1 .. 128
    float bits;
    memcpy(&bits, head + 2, sizeof bits);
    const std::string text = size > sizeof head ? std::string(reinterpret_cast<const char*>(data + sizeof head),
                                                              size - sizeof head)
                                                      .c_str()
                                                : std::string();

    CheckAllTexts(type, bits, textSize);
    if (type->parse != nullptr)
    {
        const float parsed = type->parse(type, text.c_str());
        Check(!std::isnan(parsed), "parser gave NaN");
        CheckAllTexts(type, parsed, textSize);
    }
    return 0;
}
