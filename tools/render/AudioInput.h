#pragma once

#include "InputLayout.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace quorvane::render
{
class DecoderInput;

// IN, ready to render. The tool reads the file's header itself (see InputLayout) and hands the
// framework's WAV, AIFF or FLAC reader a clean stream: a minimal header of its own making that
// states what was checked, followed by the file's sample bytes, exactly as many as it holds.
// The framework decodes; it never sees the file's own header, chunks or metadata.
class AudioInput
{
public:
    // Throws a failure that says what is wrong with the file, in one line.
    explicit AudioInput (const juce::File&);
    ~AudioInput();

    const InputLayout& layout() const noexcept { return inputLayout; }
    // Lines the user should read: a header that claims more audio than the file holds.
    const juce::StringArray& warnings() const noexcept { return cutShortWarnings; }

    // Decodes frames [start, start + numSamples) into the first two channels of `buffer`; a
    // mono file fills both. A file that no longer gives the bytes it held is a failure.
    void read (juce::AudioBuffer<float>& buffer, juce::int64 start, int numSamples);

private:
    std::unique_ptr<juce::AudioFormatReader> makeDecoder (juce::int64 statedFrames, DecoderInput** source = nullptr) const;
    void countFlacFrames();
    void verifyFlacChecksum() const;

    std::shared_ptr<const PlainFile> plainFile;
    InputLayout inputLayout;
    juce::StringArray cutShortWarnings;
    std::unique_ptr<juce::AudioFormatReader> sampleDecoder;
    DecoderInput* decoderInput = nullptr; // owned by sampleDecoder
};
} // namespace quorvane::render
