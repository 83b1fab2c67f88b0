/*
 * Ties each audio file type the tool handles to its display name and to a newly created JUCE
 * format object.
 */
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace quorvane::render
{
enum class FileFormat
{
    wav,
    aiff,
    flac
};

inline juce::String formatName (FileFormat format)
{
    switch (format)
    {
        case FileFormat::wav: return "WAV";
        case FileFormat::aiff: return "AIFF";
        case FileFormat::flac: return "FLAC";
    }
    // Reached only by a value outside the enumerators; without a default case, compilers can warn
    // about an unhandled new one.
    return {};
}

// The framework's reader and writer of the format.
inline std::unique_ptr<juce::AudioFormat> makeAudioFormat (FileFormat format)
{
    switch (format)
    {
        case FileFormat::wav: return std::make_unique<juce::WavAudioFormat>();
        case FileFormat::aiff: return std::make_unique<juce::AiffAudioFormat>();
        case FileFormat::flac: return std::make_unique<juce::FlacAudioFormat>();
    }
    return {};
}
} // namespace quorvane::render
