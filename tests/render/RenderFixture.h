#pragma once
// Shared pieces of the tests of orvessa-render: running the built program as
// a child process (it inherits the test's temporary home folder, where a
// loaded plug-in keeps its preferences), making input WAV files with JUCE's
// writer, and reading the output back.

#include "tests/support/TestHome.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace render
{
/** Where orvessa-render runs the effect: the engine or one plug-in format. */
enum class Path { engine, vst3, vst2 };

inline const char* nameOf(Path p)
{
    return p == Path::engine ? "Engine" : p == Path::vst3 ? "VST3" : "VST2";
}

inline std::string nameOfParam(const testing::TestParamInfo<Path>& info)
{
    return nameOf(info.param);
}

/** The VST3 bundle folder (Orvessa.vst3) around its module
    (Contents/x86_64-linux/Orvessa.so). */
inline std::string vst3Bundle()
{
    return juce::File(ORVESSA_VST3_MODULE).getParentDirectory().getParentDirectory().getParentDirectory()
        .getFullPathName().toStdString();
}

/** The options that choose the path: nothing for the engine, --plugin PATH. */
inline std::vector<std::string> pathOptions(Path p)
{
    if (p == Path::vst3)
        return { "--plugin", vst3Bundle() };
    if (p == Path::vst2)
        return { "--plugin", ORVESSA_VST2_LIBRARY };
    return {};
}

struct RunResult
{
    int status = -1; // exit status, or -1 when the program did not exit normally
    std::string out; // what it wrote on stdout
    std::string err; // what it wrote on stderr, but for JUCE's own lines (below)
    // FILE:LINE of each JUCE assertion that failed in it (a Debug build's
    // JUCE writes "JUCE Assertion failure in FILE:LINE" on stderr, and its
    // version as the first line).
    std::vector<std::string> juceAssertions;
};

inline std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

/** The names of everything in a folder, hidden files included, sorted. */
inline std::vector<std::string> filesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

/** A stereo or mono test signal: plucked-string-like decaying partials and a
    little noise, at about -12 dBFS, from a fixed seed. */
inline juce::AudioBuffer<float> testSignal(int channels, int frames, double rate)
{
    juce::AudioBuffer<float> buffer(channels, frames);
    juce::Random random(7);
    const double freqs[2] = { 110.0, 164.8 };
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
        {
            const double t = i / rate;
            const double env = std::exp(-3.0 * t);
            double v = 0.0;
            for (int k = 1; k <= 4; ++k)
                v += std::sin(2.0 * juce::MathConstants<double>::pi * freqs[c % 2] * k * t) / k;
            buffer.setSample(c, i, (float) (0.2 * env * v + 0.01 * (random.nextDouble() - 0.5)));
        }
    return buffer;
}

/** Writes a WAV file (integer samples of bits bits, or 32-bit float). */
inline bool writeWav(const std::string& path, const juce::AudioBuffer<float>& samples, double rate, int bits)
{
    juce::File file(path);
    file.deleteFile();
    std::unique_ptr<juce::FileOutputStream> stream(file.createOutputStream());
    if (stream == nullptr)
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(stream.get(), rate, (unsigned int) samples.getNumChannels(), bits, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();
    return writer->writeFromAudioSampleBuffer(samples, 0, samples.getNumSamples());
}

struct WavData
{
    juce::AudioBuffer<float> samples;
    double rate = 0.0;
    int bits = 0;
    bool floatingPoint = false;
};

inline bool readWav(const std::string& path, WavData& data)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(
        wav.createReaderFor(juce::File(path).createInputStream().release(), true));
    if (reader == nullptr)
        return false;
    data.rate = reader->sampleRate;
    data.bits = (int) reader->bitsPerSample;
    data.floatingPoint = reader->usesFloatingPointData;
    data.samples.setSize((int) reader->numChannels, (int) reader->lengthInSamples);
    return reader->read(&data.samples, 0, (int) reader->lengthInSamples, 0, true, true);
}

/** A fresh home folder (HOME and XDG_CONFIG_HOME) for the test and every
    program it runs, with a work folder for the sound files and a separate
    one for the program's captured output. */
class RenderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        work = home.path + "/work";
        logs = home.path + "/logs";
        ASSERT_TRUE(juce::File(work).createDirectory());
        ASSERT_TRUE(juce::File(logs).createDirectory());
    }

    std::string at(const std::string& name) const { return work + "/" + name; }

    /** Runs orvessa-render with args and waits for it. A JUCE assertion
        that failed in it fails the test, but for those in JUCE's source file
        mayAssertIn (for input that JUCE's own code asserts on). */
    RunResult run(const std::vector<std::string>& args, const char* mayAssertIn = nullptr) const
    {
        std::vector<std::string> all{ ORVESSA_RENDER_PROGRAM };
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);

        const std::string outPath = logs + "/stdout.txt", errPath = logs + "/stderr.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        RunResult result;
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
        {
            ADD_FAILURE() << "cannot start " << argv[0];
            return result;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = readText(outPath);
        std::istringstream err(readText(errPath));
        const std::string mark = "JUCE Assertion failure in ";
        const std::string version = juce::SystemStats::getJUCEVersion().toStdString();
        for (std::string line; std::getline(err, line);)
        {
            if (line.rfind(mark, 0) == 0)
                result.juceAssertions.push_back(line.substr(mark.size()));
            else if (!(result.err.empty() && line == version))
                result.err += line + "\n";
        }
        for (const std::string& where : result.juceAssertions)
            EXPECT_TRUE(mayAssertIn != nullptr && where.rfind(std::string(mayAssertIn) + ":", 0) == 0)
                << "JUCE assertion failed in " << argv[0] << " at " << where << "\n" << result.err;
        return result;
    }

    TestHome home;
    std::string work, logs;
};
} // namespace render
