/*
 * Opens an audio file, settles how many frames it can really give and decodes them through JUCE
 * readers fed with a header built here plus the file's sample bytes. The constructor's order
 * matters: the layout comes first, then for FLAC a count of the decodable frames, then the
 * comparison with the claimed length and the MD5 check, and last the decoder that read() goes on
 * using. Counting and checking each run on a decoder of their own, so the kept one has not been
 * moved by them. All of them share one open PlainFile, but each has its own position and
 * short-read flag.
 */
#include "AudioInput.h"

#include "ToolError.h"

#include <juce_cryptography/juce_cryptography.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace quorvane::render
{
// What a framework reader reads: a header in memory, then a window of the file. A read that
// the file does not fill (it shrank since it was opened) is remembered, so that it is reported
// instead of being decoded as silence.
class DecoderInput : public juce::InputStream
{
public:
    // The length is taken from the headerBytes member because `header` has been moved from by
    // then. This relies on headerBytes being declared before totalLength, since members are
    // initialised in order of declaration.
    DecoderInput (std::shared_ptr<const PlainFile> file, juce::MemoryBlock header, juce::int64 start, juce::int64 length)
        : plainFile (std::move (file)), headerBytes (std::move (header)), dataStart (start), totalLength (static_cast<juce::int64> (headerBytes.getSize()) + length)
    {
    }

    bool readFailed() const noexcept { return shortRead; }

    juce::int64 getTotalLength() override { return totalLength; }
    bool isExhausted() override { return readPosition >= totalLength; }
    juce::int64 getPosition() override { return readPosition; }

    // A position outside the stream is pulled to the nearer end and still counts as success. That
    // keeps readPosition between 0 and totalLength, so the subtraction in read() cannot go
    // negative.
    bool setPosition (juce::int64 position) override
    {
        readPosition = juce::jlimit<juce::int64> (0, totalLength, position);
        return true;
    }

    int read (void* destination, int numBytes) override
    {
        auto* out = static_cast<char*> (destination);
        const auto wanted = std::min<juce::int64> (std::max (0, numBytes), totalLength - readPosition);
        juce::int64 done = 0;

        const auto headerSize = static_cast<juce::int64> (headerBytes.getSize());
        if (readPosition < headerSize)
        {
            const auto fromHeader = std::min (wanted, headerSize - readPosition);
            std::memcpy (out, static_cast<const char*> (headerBytes.getData()) + readPosition, static_cast<size_t> (fromHeader));
            done = fromHeader;
        }
        if (done < wanted)
        {
            const auto fromFile = static_cast<size_t> (wanted - done);
            // Positions count from the start of the made-up header, so its size is taken off
            // again. With an 80-byte header, a read of 100 bytes at position 70 copies 10 header
            // bytes, then asks the file for 90 bytes at dataStart + 70 + 10 - 80, which is
            // dataStart itself.
            const auto got = plainFile->readAt (dataStart + readPosition + done - headerSize, out + done, fromFile);
            // Once set, the flag stays set: a later read that succeeds must not hide that samples
            // were lost before it.
            shortRead = shortRead || got < fromFile;
            done += static_cast<juce::int64> (got);
        }
        readPosition += done;
        return static_cast<int> (done);
    }

private:
    std::shared_ptr<const PlainFile> plainFile;
    juce::MemoryBlock headerBytes;
    juce::int64 dataStart, totalLength, readPosition = 0;
    bool shortRead = false;
};

namespace
{
// The decoders never see time: their headers carry this rate, whatever the file's.
constexpr juce::uint32 decoderRate = 48000;
// 48000 as an 80-bit extended number, for AIFF.
constexpr juce::uint8 decoderRateExtended[10] { 0x40, 0x0e, 0xbb, 0x80, 0, 0, 0, 0, 0, 0 };

// Limits from above only, for AIFF's 32-bit size fields. A clamped frame count does no lasting
// harm because makeDecoder() sets the reader's length itself afterwards.
int clampedToInt (juce::int64 value)
{
    return static_cast<int> (std::min<juce::int64> (value, std::numeric_limits<int>::max()));
}

// RF64, so that sample data of any length fits its size fields.
juce::MemoryBlock wavHeader (const InputLayout& layout)
{
    juce::MemoryOutputStream h;
    const auto frameBytes = layout.frameBytes();
    h.write ("RF64", 4);
    h.writeInt (-1);
    h.write ("WAVE", 4);
    h.write ("ds64", 4);
    h.writeInt (28);
    // The RIFF size leaves out the first 8 bytes of the 80-byte header: 4 for "WAVE", 36 for the
    // ds64 chunk, 24 for fmt and 8 for the data chunk's own header. The -1 in the two 32-bit size
    // fields tells the reader to take the sizes from here instead.
    h.writeInt64 (4 + 36 + 24 + 8 + layout.dataBytes);
    h.writeInt64 (layout.dataBytes);
    h.writeInt64 (0);
    h.writeInt (0);
    h.write ("fmt ", 4);
    h.writeInt (16);
    h.writeShort (layout.floating ? 3 : 1);
    h.writeShort (static_cast<short> (layout.channels));
    h.writeInt (static_cast<int> (decoderRate));
    h.writeInt (static_cast<int> (decoderRate) * frameBytes);
    h.writeShort (static_cast<short> (frameBytes));
    // States the width of the stored container, not the depth of the samples in it, so the reader
    // steps through the bytes correctly: samples in 3 bytes are announced as 24-bit.
    h.writeShort (static_cast<short> (layout.containerBytes * 8));
    h.write ("data", 4);
    h.writeInt (-1);
    return h.getMemoryBlock();
}

// AIFF-C, which also names little-endian ("sowt") and floating-point ("fl32") samples.
juce::MemoryBlock aiffHeader (const InputLayout& layout)
{
    juce::MemoryOutputStream h;
    h.write ("FORM", 4);
    // "AIFC" takes 4 bytes, the COMM chunk 8 + 22 and the SSND chunk's fields 16. The sample bytes
    // are not counted here; the SSND size below covers them.
    h.writeIntBigEndian (4 + 30 + 16);
    h.write ("AIFC", 4);
    h.write ("COMM", 4);
    h.writeIntBigEndian (22);
    h.writeShortBigEndian (static_cast<short> (layout.channels));
    h.writeIntBigEndian (clampedToInt (layout.frames));
    h.writeShortBigEndian (static_cast<short> (layout.containerBytes * 8));
    h.write (decoderRateExtended, sizeof (decoderRateExtended));
    h.write (layout.floating ? "fl32" : layout.littleEndian ? "sowt"
                                                            : "NONE",
             4);
    h.write ("SSND", 4);
    h.writeIntBigEndian (clampedToInt (8 + layout.dataBytes));
    h.writeIntBigEndian (0);
    h.writeIntBigEndian (0);
    return h.getMemoryBlock();
}

// The stream information alone, with the length it states replaced: 0 (not stated) makes the
// framework's reader count the frames that really decode.
juce::MemoryBlock flacHeader (const InputLayout& layout, juce::int64 statedFrames)
{
    auto info = layout.flacStreamInfo;
    // The frame count is a 36-bit number: its top 4 bits share byte 13 with part of the sample
    // depth, which the mask keeps, and the other 32 fill bytes 14 to 17. For 48000 frames (0xbb80)
    // the low half of byte 13 becomes 0 and the four bytes 00 00 bb 80.
    info[13] = static_cast<juce::uint8> ((info[13] & 0xf0) | ((statedFrames >> 32) & 0x0f));
    for (int i = 0; i < 4; ++i)
        info[static_cast<size_t> (14 + i)] = static_cast<juce::uint8> (statedFrames >> (24 - 8 * i));

    juce::MemoryOutputStream h;
    h.write ("fLaC", 4);
    // The high bit of 0x80 marks the last metadata block, so the decoder expects audio frames
    // right after these 34 bytes. layout.dataStart must therefore point at the first frame.
    const juce::uint8 lastStreamInfoBlock[] { 0x80, 0, 0, 34 };
    h.write (lastStreamInfoBlock, sizeof (lastStreamInfoBlock));
    h.write (info.data(), info.size());
    return h.getMemoryBlock();
}

// The decoded samples as a FLAC encoder feeds them to its MD5 signature: interleaved,
// little-endian, in as many bytes as the depth needs.
class SignedSampleBytes : public juce::InputStream
{
public:
    SignedSampleBytes (juce::AudioFormatReader& decoder, const InputLayout& layout)
        : sampleDecoder (decoder), inputLayout (layout), samples (static_cast<size_t> (layout.channels), std::vector<int> (blockFrames))
    {
    }

    juce::int64 getTotalLength() override { return inputLayout.frames * inputLayout.channels * inputLayout.containerBytes; }
    bool isExhausted() override { return readPosition >= getTotalLength(); }
    juce::int64 getPosition() override { return readPosition; }
    // The bytes are made strictly in order, from one decoded block after another, so seeking is
    // refused.
    bool setPosition (juce::int64) override { return false; }

    int read (void* destination, int numBytes) override
    {
        auto* out = static_cast<char*> (destination);
        int done = 0;
        // One call may span several blocks. The loop ends early only when refill() has no frames
        // left, which makes the last read short and ends the MD5 calculation.
        while (done < numBytes && (nextByte < bytes.getSize() || refill()))
        {
            const auto n = std::min (static_cast<size_t> (numBytes - done), bytes.getSize() - nextByte);
            std::memcpy (out + done, static_cast<const char*> (bytes.getData()) + nextByte, n);
            nextByte += n;
            done += static_cast<int> (n);
        }
        readPosition += done;
        return done;
    }

private:
    static constexpr int blockFrames = 4096;

    bool refill()
    {
        const auto frames = static_cast<int> (std::min<juce::int64> (blockFrames, inputLayout.frames - decodedFrames));
        if (frames <= 0)
            return false;
        // There is room for two channel pointers, so this class must not be given a layout with
        // more than two channels.
        int* channels[2] { samples[0].data(), inputLayout.channels > 1 ? samples[1].data() : nullptr };
        sampleDecoder.read (channels, inputLayout.channels, decodedFrames, frames, false);
        decodedFrames += frames;

        // The framework hands samples on left-justified in 32 bits.
        const auto shift = 32 - inputLayout.bits;
        bytes.setSize (static_cast<size_t> (frames * inputLayout.channels * inputLayout.containerBytes));
        auto* b = static_cast<juce::uint8*> (bytes.getData());
        for (int i = 0; i < frames; ++i)
            for (int ch = 0; ch < inputLayout.channels; ++ch)
            {
                // The shift brings the sample down to its own depth and keeps its sign. A 16-bit
                // sample arrives as 0x12340000, becomes 0x1234 and is written as 34 12; a 20-bit
                // one is shifted by 12, and its sign fills the top of its third byte.
                const auto value = samples[static_cast<size_t> (ch)][static_cast<size_t> (i)] >> shift;
                for (int byte = 0; byte < inputLayout.containerBytes; ++byte)
                    *b++ = static_cast<juce::uint8> (static_cast<juce::uint32> (value) >> (8 * byte));
            }
        nextByte = 0;
        return true;
    }

    juce::AudioFormatReader& sampleDecoder;
    const InputLayout& inputLayout;
    std::vector<std::vector<int>> samples;
    juce::MemoryBlock bytes;
    size_t nextByte = 0;
    juce::int64 decodedFrames = 0, readPosition = 0;
};

juce::String describeFrames (juce::int64 frames, juce::uint32 rate)
{
    return juce::String (frames) + " frames (" + juce::String (static_cast<double> (frames) / rate, 2) + " s)";
}
} // namespace

// plainFile must stay declared before inputLayout, because reading the layout already uses the
// open file.
AudioInput::AudioInput (const juce::File& file) : plainFile (PlainFile::open (file)), inputLayout (readInputLayout (*plainFile))
{
    if (inputLayout.format == FileFormat::flac)
        countFlacFrames();

    // A file that claims no frames and holds none passes here without a warning; only a claim that
    // is not met is reported.
    if (inputLayout.frames < inputLayout.claimedFrames)
    {
        const auto path = file.getFullPathName();
        const auto where = inputLayout.format == FileFormat::flac ? juce::String (" can be decoded") : juce::String (" are in the file");
        if (inputLayout.frames == 0)
            throw failure (path + " is damaged: its header claims " + describeFrames (inputLayout.claimedFrames, inputLayout.sampleRate)
                           + " but none" + where);
        cutShortWarnings.add (path + " is cut short: its header claims " + describeFrames (inputLayout.claimedFrames, inputLayout.sampleRate)
                              + " but only " + describeFrames (inputLayout.frames, inputLayout.sampleRate) + where + "; rendering those");
    }

    // The signature covers the whole stream, so it could not match audio that was cut short. A
    // stream that stated no length is checked too, since countFlacFrames() has made both numbers
    // equal.
    if (inputLayout.format == FileFormat::flac && inputLayout.frames == inputLayout.claimedFrames)
        verifyFlacChecksum();
    sampleDecoder = makeDecoder (inputLayout.frames, &decoderInput);
}

AudioInput::~AudioInput() = default;

std::unique_ptr<juce::AudioFormatReader> AudioInput::makeDecoder (juce::int64 statedFrames, DecoderInput** source) const
{
    juce::MemoryBlock header;
    switch (inputLayout.format)
    {
        case FileFormat::wav: header = wavHeader (inputLayout); break;
        case FileFormat::aiff: header = aiffHeader (inputLayout); break;
        case FileFormat::flac: header = flacHeader (inputLayout, statedFrames); break;
    }
    auto input = std::make_unique<DecoderInput> (plainFile, std::move (header), inputLayout.dataStart, inputLayout.dataBytes);
    // With `false` the stream still belongs to `input` when no reader can be made, so the failure
    // below frees it exactly once.
    std::unique_ptr<juce::AudioFormatReader> decoder { makeAudioFormat (inputLayout.format)->createReaderFor (input.get(), false) };
    if (decoder == nullptr)
        throw failure ("cannot decode " + plainFile->file().getFullPathName());
    if (source != nullptr)
        *source = input.get();
    input.release(); // now owned by the decoder

    // The framework's readers keep lengths in narrower fields than the formats allow. Without
    // a stated length the FLAC reader has counted the frames itself.
    if (statedFrames > 0)
        decoder->lengthInSamples = statedFrames;
    return decoder;
}

// How much audio a FLAC stream holds is known only by decoding it. The stated length counts
// when the frames reach it.
void AudioInput::countFlacFrames()
{
    const auto decodable = makeDecoder (0)->lengthInSamples;
    // A stream that claims 1000 frames but decodes to 800 gets 800, and the constructor warns; one
    // that decodes to 1200 is held to the stated 1000. Without a claim the decoded count serves as
    // both, so nothing looks cut short.
    inputLayout.frames = inputLayout.claimedFrames > 0 ? std::min (inputLayout.claimedFrames, decodable) : decodable;
    if (inputLayout.claimedFrames == 0)
        inputLayout.claimedFrames = inputLayout.frames;
}

// The decoder covers a damaged frame with silence; the stream's MD5 signature of its audio
// tells. A signature of zeros means the encoder did not compute one.
void AudioInput::verifyFlacChecksum() const
{
    // The signature is the last 16 of the 34 bytes of stream information.
    const auto* stored = inputLayout.flacStreamInfo.data() + 18;
    if (std::all_of (stored, stored + 16, [] (juce::uint8 b) { return b == 0; }))
        return;

    const auto decoder = makeDecoder (inputLayout.frames);
    SignedSampleBytes samples { *decoder, inputLayout };
    const juce::MD5 signature { samples };
    if (std::memcmp (signature.getRawChecksumData().getData(), stored, 16) != 0)
        throw failure (plainFile->file().getFullPathName() + " is damaged: its decoded audio does not match the MD5 signature in its header");
}

// `buffer` needs at least two channels and room for numSamples. The short-read flag is asked after
// decoding because the reader itself may report success for data it never got; since the flag is
// never cleared, each later call fails as well.
void AudioInput::read (juce::AudioBuffer<float>& buffer, juce::int64 start, int numSamples)
{
    const auto stereo = inputLayout.channels > 1;
    if (! sampleDecoder->read (&buffer, 0, numSamples, start, true, stereo) || decoderInput->readFailed())
        throw failure ("cannot read " + plainFile->file().getFullPathName() + " at frame " + juce::String (start) + ": it changed while it was read");
    if (! stereo)
        buffer.copyFrom (1, 0, buffer, 0, 0, numSamples);
}
} // namespace quorvane::render
