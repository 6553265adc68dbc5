// orvessa-render's failures, on the engine path and through either plug-in
// format: each ends with one line on stderr naming the problem and exit
// status 2, leaves no output file (nor any temporary file) behind and leaves
// an existing output file as it was.

#include "tests/render/RenderFixture.h"

using render::Path;
using render::RenderTest;

namespace
{
// Each value stands for one file name in inputPath; missing is the one name that SetUp never
// writes.
enum class Input { good, missing, text, threeChannels, tooFast };

struct ErrorCase
{
    const char* name;
    Input input;
    std::vector<std::string> options;
    const char* message; // part of the error line
};

// A row spoils one thing and keeps the rest valid, so its message can have only one cause. In the
// timed row Drive is a known name and the error must name Bite, the second setting. "3dB" starts
// with a number and "nan" is a spelling strtod accepts, so a parse that stops early or skips a
// finiteness check would let them through.
const ErrorCase errorCases[] = {
    { "unknown name", Input::good, { "--set", "Sparkle=1" }, "unknown parameter 'Sparkle'" },
    { "unknown name in a timed setting", Input::good, { "--at", "100:Drive=1", "--at", "200:Bite=2" },
      "unknown parameter 'Bite'" },
    { "value not a number", Input::good, { "--set", "Drive=loud" }, "not a number: 'loud'" },
    { "value with a unit", Input::good, { "--at", "10:Bass=3dB" }, "not a number: '3dB'" },
    { "value not finite", Input::good, { "--set", "Drive=nan" }, "not a number: 'nan'" },
    { "missing input", Input::missing, {}, "no such file" },
    { "input not a sound file", Input::text, {}, "not a supported audio file" },
    { "three channels", Input::threeChannels, {}, "3 channels" },
    { "rate above 192000 Hz", Input::tooFast, {}, "192001 Hz" },
};

// Plain text rather than audio, so that any write to the file, even a partial one, shows in the
// comparison.
const char* const previous = "previous contents of the output file\n";
} // namespace

class RenderErrors : public RenderTest, public testing::WithParamInterface<Path>
{
protected:
    void SetUp() override
    {
        // The base class creates the work folder, so it has to run before any at() path is
        // written.
        RenderTest::SetUp();
        // Stereo, 2000 frames and 24-bit integer samples: OutputOverItsOwnInput relies on all
        // three to tell the processed file from this one.
        ASSERT_TRUE(render::writeWav(at("good.wav"), render::testSignal(2, 2000, 48000.0), 48000.0, 24));
        // The first four bytes are a real RIFF tag, so a check of the tag alone would accept this
        // file.
        render::writeText(at("text.wav"), "RIFF? no, just text\n");
        ASSERT_TRUE(render::writeWav(at("three.wav"), render::testSignal(3, 2000, 48000.0), 48000.0, 16));
        // One hertz above the limit, the nearest whole rate that must be refused.
        ASSERT_TRUE(render::writeWav(at("fast.wav"), render::testSignal(2, 2000, 192001.0), 192001.0, 16));
    }

    std::string inputPath(Input input) const
    {
        switch (input)
        {
            case Input::good: return at("good.wav");
            case Input::missing: return at("missing.wav");
            case Input::text: return at("text.wav");
            case Input::threeChannels: return at("three.wav");
            case Input::tooFast: return at("fast.wav");
        }
        // Reached only by a value outside the enum; with no default label, the compiler can still
        // warn about an enumerator left out.
        return {};
    }

    /** Runs the program with the path's options, options, in and out; expects
        exit status 2 and one error line holding message. */
    void expectFailure(const std::vector<std::string>& options, const std::string& in, const std::string& out,
                       const std::string& message)
    {
        // The order is path options, case options, input, output: for the VST3 path, --plugin
        // BUNDLE --set Sparkle=1 good.wav out.wav.
        std::vector<std::string> args = render::pathOptions(GetParam());
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(in);
        args.push_back(out);
        const auto result = run(args);
        // These are EXPECTs, so after a mismatch the caller still goes on to check what happened
        // to the files.
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        // rfind from position 0 can match only at the start, which makes this a starts-with test.
        EXPECT_EQ(result.err.rfind("orvessa-render: ", 0), 0u) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_EQ(result.err.back(), '\n');
        EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
    }
};

// Runs each row twice on each path: first with no output file, then with one already there.
TEST_P(RenderErrors, EachFailureLeavesNoOutputAndKeepsAnExistingOne)
{
    for (const ErrorCase& c : errorCases)
    {
        SCOPED_TRACE(c.name);
        // Comparing whole listings catches a leftover file whatever its name, since filesIn
        // includes hidden ones.
        const auto before = render::filesIn(work);
        expectFailure(c.options, inputPath(c.input), at("out.wav"), c.message);
        EXPECT_EQ(render::filesIn(work), before);

        render::writeText(at("out.wav"), previous);
        const auto withOutput = render::filesIn(work);
        expectFailure(c.options, inputPath(c.input), at("out.wav"), c.message);
        // The listing holds names only, so an overwritten file would pass it; the contents need
        // their own check.
        EXPECT_EQ(render::readText(at("out.wav")), previous);
        EXPECT_EQ(render::filesIn(work), withOutput);
        // Without this the next row would start with out.wav in its first listing and no longer
        // test the case without an output file.
        juce::File(at("out.wav")).deleteFile();
    }
}

// Two outputs that cannot be written though the input is good: one in a folder that does not
// exist, one whose name is taken by a folder.
TEST_P(RenderErrors, UnwritableOutput)
{
    const auto before = render::filesIn(work);
    expectFailure({}, at("good.wav"), at("no-such-folder/out.wav"), "cannot write output");
    EXPECT_EQ(render::filesIn(work), before);

    ASSERT_TRUE(juce::File(at("folder")).createDirectory());
    const auto withFolder = render::filesIn(work);
    expectFailure({}, at("good.wav"), at("folder"), "cannot write output");
    EXPECT_EQ(render::filesIn(work), withFolder);
    // filesIn does not descend into subfolders, so a file left inside the target folder would show
    // only here.
    EXPECT_TRUE(render::filesIn(at("folder")).empty());
}

// The input is read whole before the output is written: a file rendered
// onto itself comes out processed, at full length.
TEST_P(RenderErrors, OutputOverItsOwnInput)
{
    std::vector<std::string> args = render::pathOptions(GetParam());
    args.push_back(at("good.wav"));
    args.push_back(at("good.wav"));
    const auto result = run(args);
    ASSERT_EQ(result.status, 0) << result.err;
    render::WavData data;
    ASSERT_TRUE(render::readWav(at("good.wav"), data));
    // SetUp wrote integer samples, so a floating-point file here proves that the input was
    // replaced and not merely left alone.
    EXPECT_TRUE(data.floatingPoint);
    EXPECT_EQ(data.samples.getNumChannels(), 2);
    EXPECT_EQ(data.samples.getNumSamples(), 2000);
    // Exactly the four files from SetUp remain: the render added no temporary file.
    EXPECT_EQ(render::filesIn(work), (std::vector<std::string>{ "fast.wav", "good.wav", "text.wav", "three.wav" }));
}

INSTANTIATE_TEST_SUITE_P(Paths, RenderErrors, testing::Values(Path::engine, Path::vst3, Path::vst2),
                         render::nameOfParam);

// Not parameterised by Path, because these tests pass their own --plugin or none at all.
class RenderPlugInErrors : public RenderTest
{
};

// Covers a bundle and a library that do not exist, a file that is no library, and a bundle folder
// with nothing in it.
TEST_F(RenderPlugInErrors, NoPlugInAtThePath)
{
    ASSERT_TRUE(render::writeWav(at("in.wav"), render::testSignal(2, 1000, 48000.0), 48000.0, 24));
    render::writeText(at("fake.so"), "not a shared library\n");
    ASSERT_TRUE(juce::File(at("Empty.vst3")).createDirectory());
    for (const std::string plugin : { at("Nothing.vst3"), at("nothing.so"), at("fake.so"), at("Empty.vst3") })
    {
        SCOPED_TRACE(plugin);
        // Written afresh in each round, so every plug-in path is tried against the same existing
        // output.
        render::writeText(at("out.wav"), previous);
        const auto before = render::filesIn(work);
        // JUCE's VST3 host asserts that a bundle it is given holds a module
        // with a plug-in factory; the tool's own report is the same.
        const bool emptyBundle = plugin == at("Empty.vst3");
        const auto result =
            run({ "--plugin", plugin, at("in.wav"), at("out.wav") }, emptyBundle ? "juce_VST3PluginFormat.cpp" : nullptr);
        EXPECT_EQ(result.status, 2);
        // The path is part of the expected prefix, so the report has to name the plug-in just as
        // it was given.
        EXPECT_EQ(result.err.rfind("orvessa-render: cannot load plug-in " + plugin, 0), 0u) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_EQ(render::readText(at("out.wav")), previous);
        EXPECT_EQ(render::filesIn(work), before);
    }
}

TEST_F(RenderPlugInErrors, CommandLine)
{
    struct Row
    {
        std::vector<std::string> args;
        const char* message;
    };
    // The first two rows differ in that --plugin comes last with no value, or has a value that is
    // empty; each has its own message.
    const Row rows[] = {
        { { "--plugin" }, "missing value after --plugin" },
        { { "--plugin", "", "a.wav", "b.wav" }, "--plugin needs the path" },
        { { "--block", "0", "a.wav", "b.wav" }, "block size" },
        { { "--at", "x:Drive=1", "a.wav", "b.wav" }, "expected SAMPLE:NAME=VALUE" },
        { { "--loud", "a.wav", "b.wav" }, "unknown option --loud" },
        { { "a.wav" }, "expected IN.wav and OUT.wav" },
    };
    for (const Row& row : rows)
    {
        const auto result = run(row.args);
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.err.find(row.message), std::string::npos) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
    EXPECT_TRUE(render::filesIn(work).empty());
}

class RenderUsage : public RenderTest
{
};

// In the second command --help follows another option and precedes two file names, and must still
// win over rendering.
TEST_F(RenderUsage, HelpPrintsTheUsageAndRendersNothing)
{
    for (const std::vector<std::string>& args : { std::vector<std::string>{ "--help" },
                                                   std::vector<std::string>{ "--stats", "--help", "a.wav", "b.wav" } })
    {
        const auto result = run(args);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out.rfind("usage: orvessa-render ", 0), 0u) << result.out;
        EXPECT_NE(result.out.find("IN.wav OUT.wav\n"), std::string::npos) << result.out;
    }
    EXPECT_TRUE(render::filesIn(work).empty());
}
