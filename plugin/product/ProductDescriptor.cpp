#include "plugin/product/ProductDescriptor.h"

namespace
{
// Plain values in parameter order: Enable, Drive, Out Gain, Bass, Mid,
// Treble, EQ Enable, Fat.
const float defaultValues[8] = { 1.0f, 5.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f };
const float warmAMixValues[8] = { 1.0f, 2.5f, 0.0f, 6.0f, -2.0f, 3.0f, 1.0f, 0.0f };
const float cleanBassValues[8] = { 1.0f, 0.0f, 0.0f, 6.0f, 0.0f, 0.0f, 1.0f, 0.0f };
const float cleanMidValues[8] = { 1.0f, 0.0f, 0.0f, 0.0f, 6.0f, 0.0f, 1.0f, 0.0f };
const float cleanTrebleValues[8] = { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 6.0f, 1.0f, 0.0f };
const float channelBassBoostValues[8] = { 1.0f, 5.0f, 0.0f, 5.0f, 0.0f, 0.0f, 1.0f, 1.0f };
const float channelMidBoostValues[8] = { 1.0f, 5.0f, 0.0f, 0.0f, 5.0f, 0.0f, 1.0f, 1.0f };
const float channelTrebleBoostValues[8] = { 1.0f, 5.0f, 0.0f, 0.0f, 0.0f, 5.0f, 1.0f, 1.0f };
const float subtleTubeWarmthValues[8] = { 1.0f, 4.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f };
// Plain values, not normalised ones: Drive 6.6, Out Gain -2.8, Bass 0.24, with EQ Enable and Fat
// on.
const float tubeCrunchValues[8] = { 1.0f, 6.6f, -2.8f, 0.24f, 0.0f, 0.0f, 1.0f, 1.0f };

const FactoryPreset factoryPresets[10] = {
    { "Default", defaultValues },
    { "Warm-a-mix", warmAMixValues },
    { "Clean Bass", cleanBassValues },
    { "Clean Mid", cleanMidValues },
    { "Clean Treble", cleanTrebleValues },
    { "Channel Bass Boost", channelBassBoostValues },
    { "Channel Mid Boost", channelMidBoostValues },
    { "Channel Treble Boost", channelTrebleBoostValues },
    { "Subtle Tube Warmth", subtleTubeWarmthValues },
    { "Tube Crunch", tubeCrunchValues },
};
} // namespace

const ProductDescriptor productDescriptor = {
    "Orvessa",
    factoryPresets,
    10,
    8,
    0,
    // The project's version in hundredths (1.06 is 106), which the build
    // defines from the one place it is written, the top CMakeLists.txt.
    ORVESSA_VERSION_HUNDREDTHS,
};
