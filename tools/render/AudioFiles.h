#pragma once

#include "CommandLine.h"
#include "PendingFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace quorvane::render
{
enum class FileFormat { wav, aiff, flac };

// The format OUT's extension asks for (.wav, .aif, .aiff, .flac); a usage error otherwise.
FileFormat formatForExtension (const juce::File&);
juce::String formatName (FileFormat);

// Opens IN, whatever its extension says, as long as its content is WAV, AIFF or FLAC with one or
// two channels. Throws a failure that says what is wrong.
std::unique_ptr<juce::AudioFormatReader> openInput (const juce::File&);

struct Encoding
{
    int bits = 24;
    bool floating = false;
    juce::String note;  // set when the format cannot keep the input's depth

    juce::String describe() const { return floating ? juce::String ("32-bit float") : juce::String (bits) + "-bit"; }
};

// The sample format of OUT: the one --bits asks for (a usage error if the format cannot hold
// it), else the input's own, else the nearest the format holds.
Encoding chooseEncoding (FileFormat, const juce::AudioFormatReader& input, std::optional<BitDepth> requested);

// Writes stereo audio into a pending file. Every failed write, including the header and the
// flush when the file is closed, ends in a failure that names the file: a full disk is reported.
class AudioFileWriter
{
public:
    AudioFileWriter (PendingFile&, FileFormat, double sampleRate, const Encoding&);
    ~AudioFileWriter();

    void write (const juce::AudioBuffer<float>&, int numSamples);
    // Closes the file and reports any failure of the last writes.
    void finish();

private:
    void throwIfFailed();

    PendingFile& file_;
    CheckedFileStream::Status status_;
    std::unique_ptr<juce::AudioFormatWriter> writer_;
};
} // namespace quorvane::render
