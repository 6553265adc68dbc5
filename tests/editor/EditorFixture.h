#pragma once
// Helpers for in-process editor tests: the product's processor with its real
// effect, initialised in the test run's home folder and prepared for stereo at
// 48 kHz; a preferences value set before an editor reads it; blocks of audio
// processed on the test's (message) thread.

#include "plugin/framework/KaParameter.h"
#include "plugin/product/OrvProcessor.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace editortest
{
/** The preferences file every processor of the test run opens. */
inline juce::File prefsFile()
{
    return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
        .getChildFile("Kavoro/Orvessa/Orvessa Prefs.xml");
}

/** A processor that starts from default preferences: the file an earlier
    processor of the run may have saved is removed first. Tests that need
    stored preferences set them through the processor's prefs. */
inline std::unique_ptr<OrvProcessor> makeProcessor(double rate = 48000.0, int block = 512)
{
    prefsFile().deleteFile();
    auto p = std::make_unique<OrvProcessor>();
    p->init();
    p->setPlayConfigDetails(2, 2, rate, block);
    p->prepareToPlay(rate, block);
    return p;
}

/** Processes blocks of a constant signal (amplitude per channel) for the
    given number of samples. */
inline void process(OrvProcessor& p, int samples, float left, float right, int block = 512)
{
    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;
    for (int done = 0; done < samples; done += block)
    {
        const int n = juce::jmin(block, samples - done);
        buffer.setSize(2, n, false, false, true);
        for (int i = 0; i < n; ++i)
        {
            buffer.setSample(0, i, (i & 1) ? left : -left);
            buffer.setSample(1, i, (i & 1) ? right : -right);
        }
        p.processBlock(buffer, midi);
    }
}

/** Records every value a parameter tells its listeners. */
struct ParameterEar : juce::AudioProcessorParameter::Listener
{
    explicit ParameterEar(juce::AudioProcessorParameter* p) : param(p) { param->addListener(this); }
    ~ParameterEar() override { param->removeListener(this); }
    void parameterValueChanged(int, float v) override { values.push_back(v); }
    void parameterGestureChanged(int, bool starting) override { gestures.push_back(starting); }
    juce::AudioProcessorParameter* param;
    std::vector<float> values;
    std::vector<bool> gestures;
};
} // namespace editortest
