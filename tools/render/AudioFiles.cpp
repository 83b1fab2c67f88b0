#include "AudioFiles.h"

#include "ToolError.h"

namespace quorvane::render
{
namespace
{
std::unique_ptr<juce::AudioFormat> makeFormat (FileFormat format)
{
    switch (format)
    {
        case FileFormat::wav: return std::make_unique<juce::WavAudioFormat>();
        case FileFormat::aiff: return std::make_unique<juce::AiffAudioFormat>();
        case FileFormat::flac: return std::make_unique<juce::FlacAudioFormat>();
    }
    return {};
}
} // namespace

FileFormat formatForExtension (const juce::File& file)
{
    const auto extension = file.getFileExtension().toLowerCase();
    if (extension == ".wav")
        return FileFormat::wav;
    if (extension == ".aif" || extension == ".aiff")
        return FileFormat::aiff;
    if (extension == ".flac")
        return FileFormat::flac;
    throw usageError ("cannot tell the format of " + file.getFileName() + ": use .wav, .aif, .aiff or .flac");
}

juce::String formatName (FileFormat format)
{
    switch (format)
    {
        case FileFormat::wav: return "WAV";
        case FileFormat::aiff: return "AIFF";
        case FileFormat::flac: return "FLAC";
    }
    return {};
}

std::unique_ptr<juce::AudioFormatReader> openInput (const juce::File& file)
{
    if (! file.existsAsFile())
        throw failure ("cannot read " + file.getFullPathName() + ": " + (file.exists() ? "not a file" : "no such file"));

    auto stream = std::make_unique<juce::FileInputStream> (file);
    if (! stream->openedOk())
        throw failure ("cannot read " + file.getFullPathName() + ": " + stream->getStatus().getErrorMessage());

    // By content, not by name: each format gets a look at the first bytes.
    for (auto format : { FileFormat::wav, FileFormat::aiff, FileFormat::flac })
    {
        auto reader = std::unique_ptr<juce::AudioFormatReader> (makeFormat (format)->createReaderFor (stream.get(), false));
        if (reader != nullptr)
        {
            stream.release();  // now owned by the reader
            if (reader->numChannels < 1 || reader->numChannels > 2)
                throw failure (file.getFullPathName() + " has " + juce::String (reader->numChannels)
                               + " channels; only mono and stereo files can be rendered");
            if (reader->sampleRate <= 0.0)
                throw failure (file.getFullPathName() + " has no valid sample rate");
            return reader;
        }
        stream->setPosition (0);
    }
    throw failure (file.getFullPathName() + " is not a WAV, AIFF or FLAC file that can be read");
}

Encoding chooseEncoding (FileFormat format, const juce::AudioFormatReader& input, std::optional<BitDepth> requested)
{
    const auto depths = makeFormat (format)->getPossibleBitDepths();
    // JUCE writes 32-bit WAV as float; AIFF and FLAC here hold integers only.
    const auto holdsFloat = format == FileFormat::wav;

    if (requested.has_value())
    {
        const auto floating = *requested == BitDepth::float32;
        const auto bits = floating ? 32 : (*requested == BitDepth::int16 ? 16 : 24);
        if (floating && ! holdsFloat)
            throw usageError (formatName (format) + " files cannot hold 32-bit float samples; use --bits 16 or 24");
        return { bits, floating, {} };
    }

    const auto wantsFloat = input.usesFloatingPointData || input.bitsPerSample > 24;
    if (wantsFloat && holdsFloat)
        return { 32, true, {} };
    if (! wantsFloat && depths.contains (static_cast<int> (input.bitsPerSample)))
        return { static_cast<int> (input.bitsPerSample), false, {} };

    // The deepest integer format below the input's depth, or the shallowest one above it.
    int bits = depths.getFirst();
    for (auto depth : depths)
        if (depth <= 24 && depth <= static_cast<int> (input.bitsPerSample))
            bits = depth;
    const Encoding chosen { bits, false, {} };
    const Encoding original { static_cast<int> (input.bitsPerSample), wantsFloat, {} };
    return { bits, false, formatName (format) + " cannot keep the input's " + original.describe() + " samples; writing " + chosen.describe() };
}

AudioFileWriter::AudioFileWriter (PendingFile& file, FileFormat format, double sampleRate, const Encoding& encoding) : file_ (file)
{
    auto stream = std::make_unique<CheckedFileStream> (file.temporary(), status_);
    throwIfFailed();

    writer_.reset (makeFormat (format)->createWriterFor (stream.get(), sampleRate, 2, encoding.bits, {}, 0));
    if (writer_ == nullptr)
        throw failure ("cannot write a " + encoding.describe() + " " + formatName (format) + " file at "
                       + juce::String (sampleRate) + " Hz");
    stream.release();  // now owned by the writer
}

AudioFileWriter::~AudioFileWriter() = default;

void AudioFileWriter::write (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    if (! writer_->writeFromAudioSampleBuffer (buffer, 0, numSamples))
        status_.failed = true;
    throwIfFailed();
}

void AudioFileWriter::finish()
{
    writer_.reset();
    throwIfFailed();
}

void AudioFileWriter::throwIfFailed()
{
    if (status_.failed)
        throw failure ("cannot write " + file_.target().getFullPathName() + ": "
                       + (status_.error.isEmpty() ? juce::String ("write failed") : status_.error));
}
} // namespace quorvane::render
