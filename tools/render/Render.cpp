// orvessa-render: runs the effect over a WAV file as a host would and writes
// a 32-bit float WAV of the same rate, channel count and length. The effect
// is the engine itself, or with --plugin a built plug-in in a host.

#include "tools/render/EngineRender.h"
#include "tools/render/PluginRender.h"
#include "tools/render/RenderOptions.h"
#include "tools/render/WavIO.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
// Returns the exit status for errors, so main can print and leave in one statement.
int Fail(const std::string& message)
{
    fprintf(stderr, "orvessa-render: %s\n", message.c_str());
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    RenderOptions options;
    std::string error;
    if (!ParseRenderOptions(std::vector<std::string>(argv + 1, argv + argc), options, error))
        return Fail(error);
    if (options.help)
    {
        printf("%s\n", renderUsage);
        return 0;
    }

    AudioFileData input;
    if (!ReadAudioFile(options.input, input, error))
        return Fail(error);
    const int channels = input.samples.getNumChannels();
    if (channels > 2)
        return Fail("input " + options.input + " has " + std::to_string(channels) + " channels; at most 2 are supported");
    if (input.sampleRate > 192000.0)
        return Fail("input " + options.input + " runs at " + std::to_string((long long) input.sampleRate)
                    + " Hz; at most 192000 Hz is supported");
    if (!(input.sampleRate > 0.0))
        return Fail("input " + options.input + " has no valid sample rate");

    RenderResult result;
    const bool rendered = options.plugin.empty()
                              ? RenderThroughEngine(options, input.samples, input.sampleRate, result, error)
                              : RenderThroughPlugin(options, input.samples, input.sampleRate, result.seconds, error);
    if (!rendered)
        return Fail(error);
    if (!WriteFloatWav(options.output, input.samples, input.sampleRate, error))
        return Fail(error);

    if (options.stats)
    {
        const long long frames = input.samples.getNumSamples();
        const double duration = (double) frames / input.sampleRate;
        printf("render: %lld frames, %d channels, %g Hz, %g s, realtime factor %g\n", frames, channels,
               input.sampleRate, result.seconds, result.seconds > 0.0 ? duration / result.seconds : 0.0);
        // A plug-in in a host tells nothing of its solvers.
        if (!options.plugin.empty())
            return 0;
        printf("eq: solves %lld iterations %lld max %d fails %lld\n", result.eq.solves, result.eq.iterations,
               result.eq.max, result.eq.fails);
        printf("amp: solves %lld iterations %lld max %d fails %lld\n", result.amp.solves, result.amp.iterations,
               result.amp.max, result.amp.fails);
    }
    return 0;
}
