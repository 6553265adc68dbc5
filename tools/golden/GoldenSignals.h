#pragma once
// A short fixed input rendered through the effect at a few settings. The
// references in tests/data/golden/ were rendered by orvessa-golden from these
// cases; the golden test renders them again and compares, so a change of the
// sound cannot go unnoticed.

#include <cstdint>
#include <string>
#include <vector>

struct GoldenSetting
{
    uint64_t sample;  // published before the block that starts here
    int32_t record;   // engine parameter record index
    float value;      // plain value
};

struct GoldenCase
{
    const char* name; // reference file tests/data/golden/<name>.f32
    int32_t channels;
    float sampleRate;
    uint64_t frames;
    uint64_t blockSize;
    std::vector<GoldenSetting> settings;
};

/** The cases, in a fixed order. */
const std::vector<GoldenCase>& GoldenCases();

/** The deterministic test input: plucked partials in the guitar range with a
    little noise, about -12 dBFS; channel-major (channel c at c * frames). */
std::vector<float> GoldenInput(int32_t channels, uint64_t frames, float sampleRate);

/** Renders a case through the effect wrapper; channel-major output. Empty
    when the effect could not be created. */
std::vector<float> RenderGolden(const GoldenCase& c);
