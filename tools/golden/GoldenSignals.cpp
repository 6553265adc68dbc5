/*
 * Builds a reproducible test signal and runs it through the KaTubePreC effect under fixed
 * settings. GoldenCases supplies the table; RenderGolden takes one entry, fills a buffer from
 * GoldenInput, creates the effect, then walks the buffer in blocks and overwrites it with the
 * output. The input depends on its arguments alone.
 */
#include "tools/golden/GoldenSignals.h"

#include "engine/tubepre/KaTubePreC.h"

#include <cmath>

const std::vector<GoldenCase>& GoldenCases()
{
    // RenderGolden passes these as indices to GetParamInfo, so their order matters: Enable is 0
    // and Fat is 7.
    enum
    {
        Enable,
        Drive,
        OutGain,
        Bass,
        Mid,
        Treble,
        EqEnable,
        Fat
    };
    static const std::vector<GoldenCase> cases = {
        { "default", 2, 48000.0f, 6000, 300, {} },
        { "hot", 2, 48000.0f, 6000, 512,
          { { 0, Drive, 10.0f }, { 0, Fat, 1.0f }, { 0, Bass, 12.0f }, { 0, Mid, -6.0f }, { 0, Treble, -12.0f },
            { 0, OutGain, 6.0f } } },
        { "clean_eq_off", 1, 48000.0f, 6000, 256, { { 0, Drive, 0.0f }, { 0, EqEnable, 0.0f } } },
        { "switching", 1, 44100.0f, 8000, 128,
          { { 1024, Enable, 0.0f },
            { 2048, Enable, 1.0f },
            { 2048, Drive, 8.0f },
            { 3840, EqEnable, 0.0f },
            { 4608, Bass, 8.0f },
            { 4608, Fat, 1.0f },
            { 5376, EqEnable, 1.0f },
            { 6400, Treble, -9.0f },
            { 6400, OutGain, -3.0f } } },
    };
    return cases;
}

std::vector<float> GoldenInput(int32_t channels, uint64_t frames, float sampleRate)
{
    std::vector<float> x((size_t) channels * frames);
    uint32_t seed = 0x2545F491u;
    const double partials[] = { 110.0, 164.81, 220.0, 329.63, 659.26, 1318.5 };
    for (int32_t c = 0; c < channels; ++c)
        for (uint64_t i = 0; i < frames; ++i)
        {
            // The phase runs on through the whole signal; only the envelope restarts with each
            // pluck.
            const double t = (double) i / sampleRate;
            // A pluck every 2000 samples, decaying.
            const double since = (double) (i % 2000) / sampleRate;
            double v = 0.0;
            for (size_t k = 0; k < 6; ++k)
                v += std::sin(2.0 * M_PI * partials[k] * (1.0 + 0.001 * c) * t) * std::exp(-since * (3.0 + 4.0 * k))
                     / (1.0 + k);
            // Unsigned arithmetic wraps modulo 2^32. The seed carries on from one channel to the
            // next, so their noise differs; its top 24 bits map to -0.001 up to just under 0.001.
            seed = seed * 1664525u + 1013904223u;
            const double noise = ((double) (seed >> 8) / 16777216.0 - 0.5) * 0.002;
            x[(size_t) c * frames + i] = (float) (0.12 * v + noise);
        }
    return x;
}

std::vector<float> RenderGolden(const GoldenCase& gc)
{
    std::vector<float> data = GoldenInput(gc.channels, gc.frames, gc.sampleRate);
    KaTubePreC wrapper;
    auto* ctx = new KafxContext(gc.sampleRate, gc.channels, 0, gc.channels);
    if (!wrapper.CreateEffect(ctx))
    {
        delete ctx;
        return {};
    }
    uint64_t pos = 0;
    while (pos < gc.frames)
    {
        uint64_t end = pos + gc.blockSize < gc.frames ? pos + gc.blockSize : gc.frames;
        // An entry at pos is applied now; a later one inside the block shortens it, so the next
        // pass starts exactly there. Without a cut, 6000 frames in blocks of 512 end with one of
        // 368.
        for (const GoldenSetting& s : gc.settings)
        {
            if (s.sample == pos)
                wrapper.GetParamInfo(s.record)->SetValue(s.value);
            if (s.sample > pos && s.sample < end)
                end = s.sample;
        }
        const float* in[2];
        float* out[2];
        for (int32_t c = 0; c < gc.channels; ++c)
        {
            // Input and output share memory. The two-entry arrays limit a case to two channels.
            in[c] = data.data() + (size_t) c * gc.frames + pos;
            out[c] = data.data() + (size_t) c * gc.frames + pos;
        }
        wrapper.Process(in, out, end - pos);
        pos = end;
    }
    return data;
}
