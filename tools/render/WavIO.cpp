/*
 * Loads an audio file into a float buffer and stores such a buffer as a WAV file, reporting
 * failures as a message and false. Relative paths start at the working directory. Writing fills a
 * temporary file, closes it and then swaps it in, and that order is what protects an existing
 * target.
 */
#include "tools/render/WavIO.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

bool ReadAudioFile(const std::string& path, AudioFileData& data, std::string& error)
{
    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String(path));
    if (!file.existsAsFile())
    {
        error = "cannot read input " + path + ": no such file";
        return false;
    }
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
    if (reader == nullptr)
    {
        error = "cannot read input " + path + ": not a supported audio file";
        return false;
    }
    // The buffer is sized with int, so longer files are refused before the casts below. A length
    // of zero passes.
    if (reader->numChannels < 1 || reader->lengthInSamples < 0 || reader->lengthInSamples > (juce::int64) INT32_MAX)
    {
        error = "cannot read input " + path + ": unsupported channel count or length";
        return false;
    }
    data.sampleRate = reader->sampleRate;
    data.samples.setSize((int) reader->numChannels, (int) reader->lengthInSamples);
    if (!reader->read(&data.samples, 0, (int) reader->lengthInSamples, 0, true, true))
    {
        error = "cannot read input " + path + ": read error";
        return false;
    }
    return true;
}

bool WriteFloatWav(const std::string& path, const juce::AudioBuffer<float>& samples, double sampleRate,
                   std::string& error)
{
    const juce::File target = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String(path));
    if (target.isDirectory())
    {
        error = "cannot write output " + path + ": is a folder";
        return false;
    }
    // Its destructor deletes the temporary file, so the early returns below need no cleanup.
    juce::TemporaryFile temp(target, juce::TemporaryFile::useHiddenFile);
    {
        std::unique_ptr<juce::FileOutputStream> stream(temp.getFile().createOutputStream());
        if (stream == nullptr || stream->failedToOpen())
        {
            error = "cannot write output " + path + ": cannot create a file in its folder";
            return false;
        }
        juce::WavAudioFormat wav;
        // At 32 bits JUCE's WAV writer stores floats, so samples beyond 1.0 are not clipped. If it
        // returns null, the stream still belongs to the unique_ptr, which frees it.
        std::unique_ptr<juce::AudioFormatWriter> writer(
            wav.createWriterFor(stream.get(), sampleRate, (unsigned int) samples.getNumChannels(), 32, {}, 0));
        if (writer == nullptr)
        {
            error = "cannot write output " + path + ": WAV writer refused the format";
            return false;
        }
        stream.release(); // the writer owns the stream now
        // Flushing here, rather than leaving it to the destructor, lets a failure be reported
        // before the target is replaced.
        if (!writer->writeFromAudioSampleBuffer(samples, 0, samples.getNumSamples()) || !writer->flush())
        {
            error = "cannot write output " + path + ": write error";
            return false;
        }
    }
    if (!temp.overwriteTargetFileWithTemporary())
    {
        error = "cannot write output " + path + ": cannot replace the file";
        return false;
    }
    return true;
}
