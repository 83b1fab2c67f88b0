// Small generators of WAV, AIFF and FLAC files byte by byte, so that a test can make exactly the
// header it needs, damaged or unusual, without binary fixtures.
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace tooltest
{
using Bytes = juce::MemoryBlock;

// Fields in file order; every call appends.
class ByteWriter
{
public:
    ByteWriter& id (const char* fourCharacters)
    {
        out_.write (fourCharacters, 4);
        return *this;
    }
    ByteWriter& le16 (int v)
    {
        out_.writeShort (static_cast<short> (v));
        return *this;
    }
    ByteWriter& le32 (juce::uint32 v)
    {
        out_.writeInt (static_cast<int> (v));
        return *this;
    }
    ByteWriter& le64 (juce::int64 v)
    {
        out_.writeInt64 (v);
        return *this;
    }
    ByteWriter& be16 (int v)
    {
        out_.writeShortBigEndian (static_cast<short> (v));
        return *this;
    }
    ByteWriter& be32 (juce::uint32 v)
    {
        out_.writeIntBigEndian (static_cast<int> (v));
        return *this;
    }
    ByteWriter& bytes (const Bytes& b)
    {
        out_.write (b.getData(), b.getSize());
        return *this;
    }
    ByteWriter& bytes (std::initializer_list<int> b)
    {
        for (auto v : b)
            out_.writeByte (static_cast<char> (v));
        return *this;
    }
    ByteWriter& zeros (size_t n)
    {
        out_.writeRepeatedByte (0, n);
        return *this;
    }
    Bytes done() const { return out_.getMemoryBlock(); }

private:
    juce::MemoryOutputStream out_;
};

inline Bytes join (std::initializer_list<Bytes> parts)
{
    ByteWriter w;
    for (const auto& p : parts)
        w.bytes (p);
    return w.done();
}

// A RIFF chunk (little-endian size) or an IFF chunk (big-endian size), padded to an even length.
// `claimed` replaces the true size in the header.
inline Bytes chunk (const char* id, const Bytes& body, bool bigEndian = false, std::optional<juce::uint32> claimed = {})
{
    ByteWriter w;
    w.id (id);
    const auto size = claimed.value_or (static_cast<juce::uint32> (body.getSize()));
    bigEndian ? w.be32 (size) : w.le32 (size);
    w.bytes (body);
    if (body.getSize() % 2 != 0)
        w.zeros (1);
    return w.done();
}

inline Bytes wavFile (std::initializer_list<Bytes> chunks, std::optional<juce::uint32> riffSize = {}, const char* riffId = "RIFF")
{
    const auto body = join (chunks);
    ByteWriter w;
    w.id (riffId).le32 (riffSize.value_or (static_cast<juce::uint32> (body.getSize() + 4))).id ("WAVE").bytes (body);
    return w.done();
}

inline Bytes aiffFile (std::initializer_list<Bytes> chunks, const char* formType = "AIFF")
{
    const auto body = join (chunks);
    ByteWriter w;
    w.id ("FORM").be32 (static_cast<juce::uint32> (body.getSize() + 4)).id (formType).bytes (body);
    return w.done();
}

inline Bytes wavFormat (int tag, int channels, juce::uint32 rate, int blockAlign, int bits)
{
    return ByteWriter().le16 (tag).le16 (channels).le32 (rate).le32 (rate * static_cast<juce::uint32> (blockAlign)).le16 (blockAlign).le16 (bits).done();
}

// WAVE_FORMAT_EXTENSIBLE with a sub-format tag in the standard GUID.
inline Bytes wavExtensibleFormat (int subFormat, int channels, juce::uint32 rate, int containerBits, int validBits)
{
    const auto blockAlign = channels * containerBits / 8;
    return ByteWriter().bytes (wavFormat (0xfffe, channels, rate, blockAlign, containerBits)).le16 (22).le16 (validBits).le32 (0).le16 (subFormat).bytes ({ 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 }).done();
}

// An 80-bit extended number, as AIFF stores its sample rate.
inline Bytes extended (double value)
{
    if (value == 0.0)
        return ByteWriter().zeros (10).done();
    int exponent = 0;
    const auto fraction = std::frexp (value, &exponent); // value = fraction * 2^exponent, fraction in [0.5, 1)
    const auto mantissa = static_cast<juce::uint64> (std::ldexp (fraction, 64));
    return ByteWriter().be16 (16383 + exponent - 1).be32 (static_cast<juce::uint32> (mantissa >> 32)).be32 (static_cast<juce::uint32> (mantissa)).done();
}

inline Bytes aiffCommon (int channels, juce::uint32 frames, int bits, const Bytes& rate, const char* compression = nullptr)
{
    ByteWriter w;
    w.be16 (channels).be32 (frames).be16 (bits).bytes (rate);
    if (compression != nullptr)
        w.id (compression).zeros (2); // and an empty name
    return w.done();
}

inline Bytes aiffSound (const Bytes& samples, juce::uint32 offset = 0)
{
    return ByteWriter().be32 (offset).be32 (0).bytes (samples).done();
}

// How samples are stored: the bytes that hold one, the bits that count, byte order and kind.
struct SampleStorage
{
    int containerBytes = 2;
    int bits = 16;
    bool bigEndian = false;
    bool offsetBinary = false; // WAV files of 8 bits or fewer
    bool floating = false;
};

// A frame's samples as numbers from -1 to 1 that the stored depth holds exactly.
inline double testValue (int channel, int frame, int bits)
{
    const auto full = std::ldexp (1.0, bits - 1);
    const auto wave = std::sin (2.0 * 3.141592653589793 * (channel == 0 ? 441.0 : 662.0) * frame / 48000.0);
    return std::round (wave * (channel == 0 ? 0.9 : -0.6) * (full - 1.0)) / full;
}

// Interleaved frames of testValue, stored as `storage` says: fewer bits sit left-justified in
// their container.
inline Bytes sampleBytes (const SampleStorage& storage, int channels, int frames)
{
    ByteWriter w;
    for (int i = 0; i < frames; ++i)
        for (int ch = 0; ch < channels; ++ch)
        {
            const auto value = testValue (ch, i, storage.floating ? 24 : storage.bits);
            juce::uint32 word = 0;
            if (storage.floating)
            {
                const auto f = static_cast<float> (value);
                std::memcpy (&word, &f, 4);
            }
            else
            {
                const auto integer = static_cast<juce::int32> (std::lround (std::ldexp (value, storage.bits - 1)));
                word = static_cast<juce::uint32> (integer) << (8 * storage.containerBytes - storage.bits);
                if (storage.offsetBinary)
                    word ^= 0x80u;
            }
            for (int b = 0; b < storage.containerBytes; ++b)
            {
                const auto shift = storage.bigEndian ? 8 * (storage.containerBytes - 1 - b) : 8 * b;
                w.bytes ({ static_cast<int> ((word >> shift) & 0xff) });
            }
        }
    return w.done();
}

// Plain 16-bit stereo material, the usual body of a damaged file.
constexpr int testFrames = 4800;
inline Bytes stereo16 (int frames = testFrames) { return sampleBytes ({}, 2, frames); }
inline Bytes stereo16Format (juce::uint32 rate = 48000) { return wavFormat (1, 2, rate, 4, 16); }
inline Bytes stereo16Wav() { return wavFile ({ chunk ("fmt ", stereo16Format()), chunk ("data", stereo16()) }); }
inline Bytes stereo16BigEndian (int frames = testFrames) { return sampleBytes ({ 2, 16, true }, 2, frames); }

// A FLAC file made by the framework's writer, with its MD5 signature.
inline Bytes flacFile (int frames)
{
    juce::AudioBuffer<float> audio { 2, frames };
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < frames; ++i)
            audio.setSample (ch, i, static_cast<float> (testValue (ch, i, 16)));
    Bytes bytes;
    {
        auto stream = std::make_unique<juce::MemoryOutputStream> (bytes, false);
        std::unique_ptr<juce::AudioFormatWriter> writer { juce::FlacAudioFormat().createWriterFor (stream.get(), 48000.0, 2, 16, {}, 0) };
        stream.release(); // now owned by the writer, which finishes the file when it goes
        writer->writeFromAudioSampleBuffer (audio, 0, frames);
    }
    return bytes;
}

// Where a FLAC file's frames start: after the metadata block marked last.
inline size_t flacFramesStart (const Bytes& flac)
{
    const auto* b = static_cast<const juce::uint8*> (flac.getData());
    size_t offset = 4;
    for (;;)
    {
        const auto length = (static_cast<size_t> (b[offset + 1]) << 16) | (static_cast<size_t> (b[offset + 2]) << 8) | b[offset + 3];
        const auto last = (b[offset] & 0x80) != 0;
        offset += 4 + length;
        if (last)
            return offset;
    }
}

inline Bytes slice (const Bytes& bytes, size_t start, size_t end)
{
    return Bytes (static_cast<const char*> (bytes.getData()) + start, end - start);
}
} // namespace tooltest
