#include "tools/render/EngineRender.h"

#include "engine/tubepre/KaTubePreC.h"
#include "engine/tubepre/TubePreFx.h"

#include <chrono>
#include <vector>

namespace
{
FxUIParam* FindRecord(KafxC& wrapper, const std::string& name)
{
    for (int32_t i = 0; i < wrapper.GetNumParams(); ++i)
    {
        FxUIParam* rec = wrapper.GetParamInfo(i);
        if (name == rec->name)
            return rec;
    }
    return nullptr;
}

/** The plain value as a plug-in of this engine receives it from a host. A host
    carries values normalised to 0..1 in 32-bit floats, and not every plain
    value is the image of one (Drive 6.6 arrives as 6.5999994), so the engine
    takes the value a host can reach; the same command line then sounds the
    same here and through the plug-in. */
float HostReachableValue(const FxUIParam& rec, double plain)
{
    return rec.NormToValue(rec.ValueToNorm((float) plain));
}

void AddStats(CircuitStats& stats, const CSim* sim)
{
    stats.solves += sim->solves;
    stats.iterations += sim->totalIterations;
    stats.max = sim->maxIterations > stats.max ? sim->maxIterations : stats.max;
    stats.fails += sim->fails;
}
} // namespace

bool RenderThroughEngine(const RenderOptions& options, juce::AudioBuffer<float>& samples, double sampleRate,
                         RenderResult& result, std::string& error)
{
    const int channels = samples.getNumChannels();
    KaTubePreC wrapper;
    auto* ctx = new KafxContext((float) sampleRate, channels, 0, channels);
    if (!wrapper.CreateEffect(ctx))
    {
        delete ctx;
        error = "the effect cannot run " + std::to_string(channels) + " channels at " + std::to_string(sampleRate)
                + " Hz";
        return false;
    }

    std::vector<FxUIParam*> records;
    for (const RenderSetting& s : options.settings)
    {
        FxUIParam* rec = FindRecord(wrapper, s.name);
        if (rec == nullptr)
        {
            error = "unknown parameter '" + s.name + "'";
            return false;
        }
        records.push_back(rec);
    }

    const uint64_t frames = (uint64_t) samples.getNumSamples();
    float* const* data = samples.getArrayOfWritePointers();
    const float* in[2];
    float* out[2];
    const auto start = std::chrono::steady_clock::now();
    uint64_t pos = 0;
    do
    {
        for (size_t i = 0; i < options.settings.size(); ++i)
            if (options.settings[i].sample == pos)
                records[i]->SetValue(HostReachableValue(*records[i], options.settings[i].value));
        uint64_t end = pos + options.blockSize < frames ? pos + options.blockSize : frames;
        const uint64_t next = NextSettingSample(options, pos);
        if (next < end)
            end = next;
        for (int c = 0; c < channels; ++c)
        {
            in[c] = data[c] + pos;
            out[c] = data[c] + pos;
        }
        wrapper.Process(in, out, end - pos);
        pos = end;
    } while (pos < frames);
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    const auto* fx = static_cast<const TubePreFx*>(wrapper.effect);
    AddStats(result.eq, fx->eqPair->simA);
    AddStats(result.eq, fx->eqPair->simB);
    AddStats(result.amp, fx->ampPair->simA);
    AddStats(result.amp, fx->ampPair->simB);
    return true;
}
