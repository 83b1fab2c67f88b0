#pragma once

#include "FileFormat.h"
#include "PlainFile.h"

#include <array>

namespace quorvane::render
{
// Where the samples of an input file are and how they are stored, read from its header by the
// tool itself and checked against the bytes the file really holds, before any framework reader
// is pointed at them. Only fixed-size fields are read: no size or count in a header decides
// how much is read or allocated.
struct InputLayout
{
    FileFormat format = FileFormat::wav;
    int channels = 0;
    int bits = 0;           // significant bits per sample: 20 in a file of 20 bits in 24
    int containerBytes = 0; // bytes that hold one sample (WAV, AIFF)
    bool floating = false;
    bool littleEndian = true; // WAV, and AIFF-C "sowt"
    juce::uint32 sampleRate = 0;

    juce::int64 claimedFrames = 0; // what the header says; in FLAC 0 means "not stated"
    juce::int64 frames = 0;        // what the file holds (FLAC: known only once decoded)

    // The sample bytes (WAV, AIFF: exactly `frames` frames) or the FLAC frames (to the end).
    juce::int64 dataStart = 0, dataBytes = 0;

    std::array<juce::uint8, 34> flacStreamInfo {};

    int frameBytes() const noexcept { return channels * containerBytes; }
};

// Reads the layout of a WAV (RIFF or RF64), AIFF, AIFF-C or FLAC file, recognised by content.
// Anything that cannot be decoded correctly is a failure that says what is wrong in one line.
InputLayout readInputLayout (const PlainFile&);
} // namespace quorvane::render
