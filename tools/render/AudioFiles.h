#pragma once

#include "CommandLine.h"
#include "FileFormat.h"
#include "InputLayout.h"
#include "PendingFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace quorvane::render
{
// The format OUT's extension asks for (.wav, .aif, .aiff, .flac); a usage error otherwise.
FileFormat formatForExtension (const juce::File&);

struct Encoding
{
    int bits = 24;
    bool floating = false;
    juce::String note; // set when the format cannot keep the input's depth

    juce::String describe() const { return floating ? juce::String ("32-bit float") : juce::String (bits) + "-bit"; }
};

// The sample format of OUT: the one --bits asks for (a usage error if the format cannot hold
// it), else the input's own, else the shallowest that holds all of its bits, else the deepest
// the format has.
Encoding chooseEncoding (FileFormat, const InputLayout& input, std::optional<BitDepth> requested);

// A failure unless `frames` stereo frames at `sampleRate` can be written in this format and
// encoding with size and rate fields that say the truth. Checked before anything is rendered.
void checkWritable (FileFormat, const Encoding&, juce::uint32 sampleRate, juce::int64 frames);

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

    PendingFile& output;
    CheckedFileStream::Status streamStatus;
    std::unique_ptr<juce::AudioFormatWriter> writer;
};
} // namespace quorvane::render
