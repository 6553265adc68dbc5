// Engine parameter records: mappings, publication, pick-up modes and texts.

#include "tests/support/LogCapture.h"

#include "engine/fx/FxUIParam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
// Overwrites just the four mapping fields and leaves value, cell and pick-up mode alone, so a test
// can switch ranges on one record. Omitted arguments give a linear, unskewed range.
void Range(FxUIParam& p, float lo, float hi, uint32_t flags = 0, float skew = 1.0f)
{
    p.min = lo;
    p.max = hi;
    p.flags = flags;
    p.skew = skew;
}

const FxUnitType dbType = { nullptr, nullptr, nullptr, nullptr, nullptr, "dB", "%.1f" };
const FxUnitType plainType = { nullptr, nullptr, nullptr, nullptr, nullptr, "", "%.1f" };
} // namespace

TEST(FxUIParamTest, NormToValueMappings)
{
    struct Case
    {
        float lo, hi;
        uint32_t flags;
        float skew, norm, expected;
    };
    // The norm is clamped to 0..1, raised to the skew, then spread over the range: with skew 2,
    // 0.5 becomes 0.25 and lands on 2.5 in 0..10. A logarithmic range multiplies instead of
    // adding: halfway from 20 to 20000 is 20 * 1000^0.5, about 632.46.
    const Case cases[] = {
        { 0, 10, 0, 1, 0.5f, 5.0f },
        { -12, 12, 0, 1, 0.5f, 0.0f },
        { 0, 3, fxParamInteger, 1, 0.5f, 2.0f },          // 1.5 rounds away from zero
        { 20, 20000, fxParamLogarithmic, 1, 0.5f, 20.0f * std::sqrt(1000.0f) },
        { 0, 10, 0, 1, -1.0f, 0.0f },                     // clamped
        { 0, 10, 0, 1, 2.0f, 10.0f },
        { 0, 10, 0, 2, 0.5f, 2.5f },                      // skew 2: 0.25 of the range
        { -1, 10, fxParamLogarithmic, 1, 0.5f, 0.0f },    // log of a range touching 0
    };
    for (const Case& c : cases)
    {
        FxUIParam p;
        Range(p, c.lo, c.hi, c.flags, c.skew);
        EXPECT_NEAR(p.NormToValue(c.norm), c.expected, 1e-3f) << c.lo << ".." << c.hi << " flags " << c.flags;
    }
}

TEST(FxUIParamTest, ValueToNormMappings)
{
    // ValueToNorm undoes the mapping. The range 3..3 has no width to divide by, so it gives 0.
    // With skew 2 the fraction 2.5 / 10 = 0.25 goes through a square root and gives 0.5.
    FxUIParam p;
    Range(p, 3, 3);
    EXPECT_EQ(p.ValueToNorm(3), 0.0f);
    Range(p, 0, 10);
    EXPECT_EQ(p.ValueToNorm(-5), 0.0f);
    EXPECT_EQ(p.ValueToNorm(15), 1.0f);
    EXPECT_EQ(p.ValueToNorm(2.5f), 0.25f);
    Range(p, 0, 10, 0, 2);
    EXPECT_NEAR(p.ValueToNorm(2.5f), 0.5f, 1e-6f);
    Range(p, 20, 20000, fxParamLogarithmic);
    EXPECT_NEAR(p.ValueToNorm(632.4555f), 0.5f, 1e-5f);
    // Zero has no logarithm, so this value below the minimum of 20 has to end at 0 rather than as
    // an invalid number.
    EXPECT_EQ(p.ValueToNorm(0.0f), 0.0f);
}

TEST(FxUIParamTest, SetValuePublishesOnlyChangesAndClamps)
{
    FxParam cell;
    cell.Set("drive", 5.0f, 0.0f, 10.0f, nullptr, nullptr);
    FxUIParam p;
    Range(p, 0, 10);
    p.cell = &cell;
    // Set directly to match the cell, so that the next SetValue sees no change and the cell's
    // changed word stays 0.
    p.value = 5.0f;

    p.SetValue(5.0f);
    EXPECT_EQ(cell.changed.load(), 0u) << "the current value publishes nothing";

    p.SetValue(12.0f);
    EXPECT_EQ(p.value, 10.0f);
    EXPECT_EQ(cell.pending.load(), 10.0f);
    EXPECT_EQ(cell.changed.load(), 1u);

    int calls = 0;
    p.callbackCtx = &calls;
    p.callback = [](FxUIParam*, void* ctx, float) { ++*static_cast<int*>(ctx); };
    // -3 clamps to 0, which differs from the current 10, so it counts as a change and reaches the
    // callback once.
    p.SetValue(-3.0f);
    EXPECT_EQ(p.value, 0.0f);
    EXPECT_EQ(calls, 1);
}

TEST(FxUIParamTest, PickupModes)
{
    FxUIParam p;
    Range(p, 0, 1);
    p.value = 0.8f;
    p.pickupMode = fxPickupDecide;
    // 0.2 lies under the current 0.8, so the first write settles the direction and leaves the
    // value alone.
    p.SetNormValue(0.2f);
    EXPECT_EQ(p.pickupMode, fxPickupFromBelow);
    for (float n : { 0.2f, 0.5f, 0.79f })
        p.SetNormValue(n);
    EXPECT_EQ(p.value, 0.8f) << "writes below the current value are ignored";
    // 0.797 is within 0.003 of the current value and takes over, while 0.79, about 0.01 away, did
    // not: the catch distance lies between these two.
    p.SetNormValue(0.797f);
    EXPECT_EQ(p.pickupMode, fxPickupFollow);
    EXPECT_FLOAT_EQ(p.value, 0.797f);

    p.pickupMode = fxPickupFromAbove;
    p.SetNormValue(0.9f);
    EXPECT_FLOAT_EQ(p.value, 0.797f);
    p.SetNormValue(0.8f);
    EXPECT_EQ(p.pickupMode, fxPickupFollow);
    EXPECT_FLOAT_EQ(p.value, 0.8f);

    p.pickupMode = 7;
    p.SetNormValue(0.1f);
    EXPECT_FLOAT_EQ(p.value, 0.8f) << "an unknown mode ignores writes";
}

TEST(FxUIParamTest, FormatValueJoinsNumberAndUnits)
{
    char out[128];
    FxUIParam::FormatValue(&dbType, -3.45f, out);
    // -3.45f is stored slightly farther from zero than -3.45, so one decimal gives -3.5.
    EXPECT_STREQ(out, "-3.5 dB");
    FxUIParam::FormatValue(&plainType, 5.0f, out);
    EXPECT_STREQ(out, "5.0");

    const FxUnitType full = { nullptr, nullptr,
                              [](const FxUnitType*, float, char* o, int32_t size) { snprintf(o, size, "full"); },
                              nullptr, nullptr, "dB", "%.1f" };
    FxUIParam::FormatValue(&full, 1.0f, out);
    EXPECT_STREQ(out, "full");

    // A number text of 127 characters leaves no room for the units.
    const FxUnitType wide = { nullptr, nullptr, nullptr, nullptr, nullptr, "dB", "%0127.0f" };
    FxUIParam::FormatValue(&wide, 1.0f, out);
    EXPECT_EQ(strlen(out), 127u);
}

TEST(FxUIParamTest, LogValueAtDebugLevel)
{
    FxUIParam p;
    p.name = "Out Gain";
    p.unitType = &dbType;
    Range(p, -12, 12);
    {
        LogCapture capture(4, kaDecorTag);
        p.SetValue(3.0f);
        EXPECT_EQ(capture.Lines(), (std::vector<std::string> { "FxUIParam Out Gain 3.0 dB\n" }));
    }
    {
        LogCapture capture(3, kaDecorTag);
        p.SetValue(4.0f);
        EXPECT_TRUE(capture.Lines().empty());
    }
}

TEST(FxUIParamTest, OwnedNameIsFreedAndReplaced)
{
    FxUIParam p;
    // The name must come from the heap because the owned flag makes ReleaseName free it; a literal
    // would be an invalid free.
    p.name = strdup("Owned"); // freed through the default free hook
    p.flags = fxParamOwnsName;
    p.ReleaseName();
    EXPECT_STREQ(p.name, "");
    EXPECT_EQ(p.flags & fxParamOwnsName, 0u);
}
