#pragma once
// Reading an audio file and writing a 32-bit float WAV file, through JUCE's
// audio formats. The output goes to a temporary file next to the destination
// that replaces it only once complete, so a failed render leaves no partial
// file and an existing file untouched.

#include <juce_audio_basics/juce_audio_basics.h>

#include <string>

struct AudioFileData
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
};

/** Reads the whole file; false with a message when it cannot be read. */
bool ReadAudioFile(const std::string& path, AudioFileData& data, std::string& error);

/** Writes the buffer as a 32-bit float WAV; false with a message. */
bool WriteFloatWav(const std::string& path, const juce::AudioBuffer<float>& samples, double sampleRate,
                   std::string& error);
