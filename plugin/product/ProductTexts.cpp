/*
 * Assembles the descriptive texts from the product descriptor, the wrapper type and compiler
 * macros. Bit width, architecture, platform and configuration are settled at compile time, so they
 * describe the build and not the machine it runs on.
 */
#include "plugin/product/ProductTexts.h"

#include "plugin/product/ProductDescriptor.h"

#include <cstdio>

namespace
{
const char* BitWidth()
{
    return sizeof(void*) == 8 ? "64-bit" : "32-bit";
}

// Covers 32-bit and 64-bit targets with one name; BitWidth() tells them apart.
const char* Architecture()
{
#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
    return "x86";
#elif defined(__aarch64__) || defined(__arm__) || defined(_M_ARM64)
    return "arm";
#else
    return "unknown";
#endif
}
} // namespace

juce::String getWrapperFormatName(juce::AudioProcessor::WrapperType type)
{
    switch (type)
    {
        case juce::AudioProcessor::wrapperType_VST: return "VST";
        case juce::AudioProcessor::wrapperType_VST3: return "VST3";
        case juce::AudioProcessor::wrapperType_AudioUnit: return "AU";
        case juce::AudioProcessor::wrapperType_AAX: return "AAX";
        case juce::AudioProcessor::wrapperType_Standalone: return "Standalone";
        // These labels share the default's result, so an LV2 or AUv3 wrapper reads "unknown".
        case juce::AudioProcessor::wrapperType_Undefined:
        case juce::AudioProcessor::wrapperType_AudioUnitv3:
        case juce::AudioProcessor::wrapperType_Unity:
        case juce::AudioProcessor::wrapperType_LV2:
        default: return "unknown";
    }
}

juce::String getProductDescription(const juce::AudioProcessor& processor)
{
    // Room for 128 characters and the terminating null; snprintf cuts off anything longer. Version
    // 106 becomes 1.06 through the division and two decimals. The temporary format string lives
    // until the call has finished, which keeps its raw pointer valid.
    char text[129];
    snprintf(text, sizeof text, "%s v%.02f %s %s %s", productDescriptor.name,
             (double) ((float) productDescriptor.version / 100.0f),
             getWrapperFormatName(processor.wrapperType).toRawUTF8(), BitWidth(), Architecture());
    return juce::String(text);
}

juce::String getBuildDate()
{
    // Both macros expand when this source file is compiled, so rebuilding other files alone leaves
    // the text unchanged.
    return juce::String(__DATE__) + " " + __TIME__;
}

juce::String getPlatformName()
{
#if defined(_WIN32)
    return "Windows";
#elif defined(__APPLE__)
    return "macOS";
#elif defined(__linux__)
    return "Linux";
#else
    return "unknown";
#endif
}

juce::String getBuildConfigName()
{
#if defined(NDEBUG)
    const char* config = "Release";
#else
    const char* config = "Debug";
#endif
    return juce::String(config) + " " + BitWidth();
}
