// The processor's setStateInformation over arbitrary bytes, as a host hands a
// saved chunk back: the product's processor (its real effect) created and
// initialised once, in-process, in a home folder of its own. Before each
// input the processor goes back to its first state and its effect is reset,
// so that an input finds the same processor whatever ran before it. Besides
// the sanitizers' checks: the state reported afterwards is 32 bytes (and
// unchanged when the input was too short to be a state), every parameter's
// normalised value (the bypass's too) is finite and within 0..1, and a block
// processed afterwards gives finite output.

#include "plugin/product/OrvProcessor.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <ftw.h>
#include <unistd.h>

namespace
{
constexpr int stateBytes = 32; // 8 parameters, one 32-bit float each
constexpr int blockFrames = 256;

void Check(bool ok, const char* what)
{
    if (!ok)
    {
        fprintf(stderr, "fuzz_set_state: %s\n", what);
        abort();
    }
}

struct Fixture
{
    std::string home;
    juce::ScopedJuceInitialiser_GUI* juce = nullptr;
    OrvProcessor* processor = nullptr;
    juce::MemoryBlock firstState;
    juce::AudioBuffer<float> signal{ 2, blockFrames };
    juce::AudioBuffer<float> buffer{ 2, blockFrames };
    juce::MidiBuffer midi;
};

// Kept for the life of the process (reachable, so no leak report); only the
// home folder is removed at exit.
Fixture* fixture = nullptr;

void RemoveHome()
{
    if (fixture != nullptr && !fixture->home.empty())
        nftw(fixture->home.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return remove(p); }, 16,
             FTW_DEPTH | FTW_PHYS);
}

/** The processor opens its preferences (and would open its log) under
    $HOME/.config: a fresh folder keeps the fuzzer out of the real one. */
void UseFreshHome()
{
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/orvessa-fuzz-XXXXXX";
    Check(mkdtemp(&pattern[0]) != nullptr, "cannot make a home folder");
    fixture->home = pattern;
    setenv("HOME", pattern.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (pattern + "/.config").c_str(), 1);
    atexit(RemoveHome);
}

juce::MemoryBlock StateOf(OrvProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation(state);
    return state;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fixture = new Fixture;
    UseFreshHome();
    fixture->juce = new juce::ScopedJuceInitialiser_GUI;
    fixture->processor = new OrvProcessor;
    fixture->processor->init();
    fixture->processor->prepareToPlay(48000.0, blockFrames);
    Check(fixture->processor->getParameters().size() == stateBytes / 4, "the processor has no parameters");
    fixture->firstState = StateOf(*fixture->processor);
    Check(fixture->firstState.getSize() == (size_t) stateBytes, "the first state is not 32 bytes");
    // A guitar-range signal at about -12 dBFS.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockFrames; ++i)
            fixture->signal.setSample(c, i, 0.25f * std::sin(0.02f * (float) (i + 1) * (float) (c + 1)));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OrvProcessor& processor = *fixture->processor;
    processor.setStateInformation(fixture->firstState.getData(), stateBytes);
    processor.releaseResources();
    const juce::MemoryBlock before = StateOf(processor);

    // Null data stands for an empty chunk; a host's size is an int.
    const int length = size > (size_t) INT32_MAX ? INT32_MAX : (int) size;
    processor.setStateInformation(size > 0 ? data : nullptr, length);

    const juce::MemoryBlock after = StateOf(processor);
    Check(after.getSize() == (size_t) stateBytes, "the state is not 32 bytes");
    if (size < (size_t) stateBytes)
        Check(after == before, "a chunk shorter than a state changed the state");
    for (auto* parameter : processor.getParameters())
    {
        const float v = parameter->getValue();
        Check(std::isfinite(v) && v >= 0.0f && v <= 1.0f, "a parameter's value is not finite within 0..1");
    }
    if (auto* bypass = processor.getBypassParameter())
    {
        const float v = bypass->getValue();
        Check(std::isfinite(v) && v >= 0.0f && v <= 1.0f, "the bypass value is not finite within 0..1");
    }

    for (int c = 0; c < 2; ++c)
        fixture->buffer.copyFrom(c, 0, fixture->signal, c, 0, blockFrames);
    processor.processBlock(fixture->buffer, fixture->midi);
    for (int c = 0; c < 2; ++c)
    {
        const float* out = fixture->buffer.getReadPointer(c);
        for (int i = 0; i < blockFrames; ++i)
            Check(std::isfinite(out[i]), "processing after the state gave a non-finite sample");
    }
    return 0;
}
