// orvessa-render through either plug-in format sounds exactly like the engine
// driven directly: the same input file and command line give the same output
// file, sample for sample, with settings before the first block, timed
// changes between blocks, odd and one-sample host blocks, mono and stereo and
// several rates.

#include "tests/render/RenderFixture.h"

#include <regex>

using render::Path;
using render::RenderTest;

namespace
{
// Renders one generated input twice with the same options, once by the engine and once through a
// plug-in, and compares the two output files. Each case supplies the signal's shape and the
// options; the test adds the path options and file names and reads both results back. The engine's
// file is the reference, so it has to render without error before the plug-in's is judged. A last
// test compares what --stats prints on the two paths.
struct MatchCase
{
    const char* name;
    int channels;
    double rate;
    int frames;
    std::vector<std::string> options; // everything but the path and the files
};

// Lengths and times are chosen not to fit the blocks: 24000 frames are 72 blocks of 333 and 24
// more, and the change at 6000 lies 6 frames past the 18th block. The changes at 12000 and 12001
// are one sample apart, and the mono case has two at 15000.
const MatchCase matchCases[] = {
    { "defaults", 2, 48000.0, 24000, {} },
    // Drive 6.6 and Mid -7.77 are not images of a normalised float: both
    // paths must take the same nearest value.
    { "settings and timed changes in blocks of 333",
      2,
      48000.0,
      24000,
      { "--set", "Drive=6.6", "--set", "Out Gain=-2.8", "--set", "Bass=3.5", "--set", "Mid=-7.77", "--set", "Fat=1",
        "--at", "6000:Treble=4.1", "--at", "12000:EQ Enable=0", "--at", "12001:Drive=9.3", "--at", "18000:Enable=0",
        "--at", "21000:Enable=1", "--block", "333" } },
    { "mono at 44100 Hz in blocks of 77, values out of range clamped",
      1,
      44100.0,
      20000,
      { "--set", "Drive=2.2", "--set", "Treble=-5.5", "--set", "Bass=-20", "--at", "1001:Fat=0.3", "--at",
        "5000:Out Gain=7.25", "--at", "9999:EQ Enable=0", "--at", "15000:EQ Enable=1", "--at", "15000:Drive=11",
        "--block", "77" } },
    { "one-sample blocks at 96000 Hz", 2, 96000.0, 3000, { "--at", "1500:Drive=9.9", "--block", "1" } },
};

// The first list is taken by value, so the case's own options stay unchanged for the second run.
std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
} // namespace

class RenderMatchesEngine : public RenderTest, public testing::WithParamInterface<Path>
{
};

TEST_P(RenderMatchesEngine, SampleForSample)
{
    for (const MatchCase& c : matchCases)
    {
        SCOPED_TRACE(c.name);
        const juce::AudioBuffer<float> input = render::testSignal(c.channels, c.frames, c.rate);
        ASSERT_TRUE(render::writeWav(at("in.wav"), input, c.rate, 24));

        const auto engine = run(concat(c.options, { at("in.wav"), at("engine.wav") }));
        ASSERT_EQ(engine.status, 0) << engine.err;
        EXPECT_EQ(engine.err, "");
        const auto plugin = run(concat(concat(render::pathOptions(GetParam()), c.options), { at("in.wav"), at("plugin.wav") }));
        ASSERT_EQ(plugin.status, 0) << plugin.err;
        EXPECT_EQ(plugin.err, "");

        render::WavData expected, actual;
        ASSERT_TRUE(render::readWav(at("engine.wav"), expected));
        ASSERT_TRUE(render::readWav(at("plugin.wav"), actual));
        // Channel and frame counts stop the test when wrong, because the loop below indexes both
        // buffers by the case's sizes.
        for (const render::WavData* d : { &expected, &actual })
        {
            EXPECT_EQ(d->rate, c.rate);
            EXPECT_EQ(d->bits, 32);
            EXPECT_TRUE(d->floatingPoint);
            ASSERT_EQ(d->samples.getNumChannels(), c.channels);
            ASSERT_EQ(d->samples.getNumSamples(), c.frames);
        }

        int mismatches = 0, changed = 0;
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < c.frames; ++i)
            {
                const float e = expected.samples.getSample(ch, i), a = actual.samples.getSample(ch, i);
                // Every mismatch is counted, but only the first five are printed; otherwise a
                // stereo case could report 48000 lines.
                if (e != a && ++mismatches <= 5)
                    ADD_FAILURE() << "channel " << ch << " sample " << i << ": plug-in " << a << ", engine " << e;
                // Counts over all channels: for 24000 stereo frames, more than 12000 of the 48000
                // samples must differ from the input.
                changed += e != input.getSample(ch, i);
            }
        EXPECT_EQ(mismatches, 0);
        // The sound went through the effect.
        EXPECT_GT(changed, c.frames / 2);
    }
}

TEST_P(RenderMatchesEngine, StatsOfAPlugInTellNoSolverLines)
{
    ASSERT_TRUE(render::writeWav(at("in.wav"), render::testSignal(2, 4800, 48000.0), 48000.0, 16));
    const auto engine = run({ "--stats", at("in.wav"), at("engine.wav") });
    ASSERT_EQ(engine.status, 0) << engine.err;
    // Also accepts exponents, such as 1.5e-05.
    const std::string number = "[0-9.e+-]+";
    const std::string renderLine
        = "render: 4800 frames, 2 channels, 48000 Hz, " + number + " s, realtime factor " + number + "\n";
    const std::string solverLine = "solves [0-9]+ iterations [0-9]+ max [0-9]+ fails [0-9]+\n";
    EXPECT_TRUE(std::regex_match(engine.out, std::regex(renderLine + "eq: " + solverLine + "amp: " + solverLine)))
        << engine.out;

    const auto plugin = run(concat(render::pathOptions(GetParam()), { "--stats", at("in.wav"), at("plugin.wav") }));
    ASSERT_EQ(plugin.status, 0) << plugin.err;
    // The pattern has to match the whole output, so any line after the render line fails.
    EXPECT_TRUE(std::regex_match(plugin.out, std::regex(renderLine))) << plugin.out;
}

// The engine is not in the list because each test already runs it as the reference.
INSTANTIATE_TEST_SUITE_P(Formats, RenderMatchesEngine, testing::Values(Path::vst3, Path::vst2), render::nameOfParam);
