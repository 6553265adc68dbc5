#pragma once
// Rendering a buffer through the engine as a host drives it: the effect
// wrapper for the buffer's rate and channel count, parameters set through the
// engine parameter records, in-place processing in host blocks cut at every
// timed setting.

#include "tools/render/RenderOptions.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <string>

struct CircuitStats
{
    long long solves = 0;
    long long iterations = 0;
    int max = 0;
    long long fails = 0;
};

struct RenderResult
{
    double seconds = 0.0; // wall time of the processing loop alone
    CircuitStats eq;      // both simulators of each circuit pair, summed
    CircuitStats amp;
};

/** Processes samples in place. False with a message when the effect cannot be
    created for the buffer or a setting names no parameter; nothing is
    processed then. */
bool RenderThroughEngine(const RenderOptions& options, juce::AudioBuffer<float>& samples, double sampleRate,
                         RenderResult& result, std::string& error);
