#pragma once
// Shared pieces of the host tests: where the built plug-ins are, loading them
// through the hosting piece, and a fresh home folder per test (the plug-in
// writes its preferences there when it starts).

#include "tests/support/TestHome.h"
#include "tools/host/PluginHost.h"

#include <gtest/gtest.h>

#include <memory>

namespace host
{
/** The VST3 bundle folder (Orvessa.vst3). */
inline juce::String vst3Bundle()
{
    return juce::File(ORVESSA_VST3_MODULE).getParentDirectory().getParentDirectory().getParentDirectory()
        .getFullPathName();
}
/** The VST3 bundle's module (Contents/x86_64-linux/Orvessa.so, on Windows
    Contents/x86_64-win/Orvessa.vst3 or Contents/x86-win/Orvessa.vst3). */
inline juce::String vst3Module() { return ORVESSA_VST3_MODULE; }
/** The VST2 library (Orvessa.so, on Windows Orvessa.dll). */
inline juce::String vst2Library() { return ORVESSA_VST2_LIBRARY; }

enum class Format { vst3, vst2 };

/** What a host is handed to load the plug-in: the VST3 bundle folder, which
    JUCE's Linux host opens at the module of its machine, or on Windows the
    module itself, which JUCE's Windows host loads as a file. */
inline juce::String pathOf(Format f)
{
#if defined(_WIN32)
    return f == Format::vst3 ? vst3Module() : vst2Library();
#else
    return f == Format::vst3 ? vst3Bundle() : vst2Library();
#endif
}

inline const char* nameOf(Format f)
{
    return f == Format::vst3 ? "VST3" : "VST2";
}

const char* const parameterNames[8] = { "Enable", "Drive", "Out Gain", "Bass", "Mid", "Treble", "EQ Enable", "Fat" };

class HostTest : public testing::TestWithParam<Format>
{
protected:
    std::unique_ptr<juce::AudioPluginInstance> load(double rate = 48000.0, int block = 512, int channels = 2)
    {
        juce::String error;
        auto instance = PluginHost::load(pathOf(GetParam()), rate, block, error, channels);
        EXPECT_NE(instance, nullptr) << error;
        return instance;
    }

    static juce::AudioProcessorParameter* find(juce::AudioProcessor& p, const char* name)
    {
        auto* param = PluginHost::findParameter(p, name);
        EXPECT_NE(param, nullptr) << name;
        return param;
    }

    TestHome home;
};

inline std::string formatName(const testing::TestParamInfo<Format>& info)
{
    return nameOf(info.param);
}
} // namespace host
