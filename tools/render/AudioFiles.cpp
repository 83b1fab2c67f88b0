#include "AudioFiles.h"

#include "ToolError.h"

namespace quorvane::render
{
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

Encoding chooseEncoding (FileFormat format, const InputLayout& input, std::optional<BitDepth> requested)
{
    const auto depths = makeAudioFormat (format)->getPossibleBitDepths();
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

    const auto wantsFloat = input.floating || input.bits > 24;
    if (wantsFloat && holdsFloat)
        return { 32, true, {} };

    const Encoding original { input.bits, wantsFloat, {} };
    if (! wantsFloat)
        for (auto depth : depths)
            if (depth >= input.bits && depth <= 24)
                return { depth, false, depth == input.bits ? juce::String() : formatName (format) + " keeps the input's " + original.describe() + " samples as " + juce::String (depth) + "-bit" };

    // The deepest integer format there is.
    int bits = depths.getFirst();
    for (auto depth : depths)
        if (depth <= 24)
            bits = std::max (bits, depth);
    const Encoding chosen { bits, false, {} };
    return { bits, false, formatName (format) + " cannot keep the input's " + original.describe() + " samples; writing " + chosen.describe() };
}

void checkWritable (FileFormat format, const Encoding& encoding, juce::uint32 sampleRate, juce::int64 frames)
{
    const auto frameBytes = static_cast<juce::int64> (2 * encoding.bits / 8);
    const auto dataBytes = frames * frameBytes;
    const auto what = encoding.describe() + " " + formatName (format) + " file";
    const auto cannot = [&] (const juce::String& why) { return failure ("cannot write a " + what + " " + why); };

    switch (format)
    {
        case FileFormat::wav:
            // The writer keeps the bytes per second in a signed 32-bit field.
            if (static_cast<juce::int64> (sampleRate) * frameBytes > std::numeric_limits<juce::int32>::max())
                throw cannot ("at " + juce::String (sampleRate) + " Hz");
            // The writer turns to RF64 only once 4 GiB of samples are written, so the last 96 bytes
            // below it would get a RIFF size that wraps around.
            if (dataBytes < (juce::int64 { 1 } << 32) && dataBytes + 96 > std::numeric_limits<juce::uint32>::max())
                throw cannot ("of " + juce::String (dataBytes) + " bytes of samples: that is just under 4 GiB, where its size fields "
                                                                 "would come out wrong; write FLAC or choose another --bits");
            break;
        case FileFormat::aiff:
            // The writer's encoding of the rate, and the size at which it stops writing.
            if (sampleRate >= (1u << 30))
                throw cannot ("at " + juce::String (sampleRate) + " Hz");
            if (dataBytes >= 0xfff00000)
                throw cannot ("of " + juce::String (dataBytes) + " bytes of samples: AIFF holds less than 4 GiB; write WAV or FLAC");
            break;
        case FileFormat::flac:
            // Its encoder refuses a rate it cannot write when it is set up, and its 36-bit
            // length field holds any file's length.
            break;
    }
}

AudioFileWriter::AudioFileWriter (PendingFile& file, FileFormat format, double sampleRate, const Encoding& encoding) : output (file)
{
    auto stream = std::make_unique<CheckedFileStream> (file.temporary(), streamStatus);
    throwIfFailed();

    writer.reset (makeAudioFormat (format)->createWriterFor (stream.get(), sampleRate, 2, encoding.bits, {}, 0));
    if (writer == nullptr)
        throw failure ("cannot write a " + encoding.describe() + " " + formatName (format) + " file at "
                       + juce::String (static_cast<juce::int64> (sampleRate)) + " Hz");
    stream.release(); // now owned by the writer
}

AudioFileWriter::~AudioFileWriter() = default;

void AudioFileWriter::write (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    if (! writer->writeFromAudioSampleBuffer (buffer, 0, numSamples))
        streamStatus.failed = true;
    throwIfFailed();
}

void AudioFileWriter::finish()
{
    writer.reset();
    throwIfFailed();
}

void AudioFileWriter::throwIfFailed()
{
    if (streamStatus.failed)
        throw failure ("cannot write " + output.target().getFullPathName() + ": "
                       + (streamStatus.error.isEmpty() ? juce::String ("write failed") : streamStatus.error));
}
} // namespace quorvane::render
