#pragma once
// Rendering a buffer through a built plug-in (a VST3 bundle or a VST2
// library) as a host drives it, through JUCE's hosting classes: loaded with
// main buses of the buffer's channel count, prepared for the buffer's rate
// and the host block size, parameters found by their host names and set from
// plain values through the parameter's text or range (automation, as a host
// writes it), processed in host blocks cut at every timed setting.

#include "tools/render/RenderOptions.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <string>

/** Processes samples in place through the plug-in at options.plugin; seconds
    is the wall time of the processing loop alone. False with a message when
    the plug-in cannot be loaded for the buffer's rate and channel count or a
    setting names no parameter; nothing is processed then. Creates JUCE's
    message manager for the call when there is none: call it from the main
    thread. */
bool RenderThroughPlugin(const RenderOptions& options, juce::AudioBuffer<float>& samples, double sampleRate,
                         double& seconds, std::string& error);
