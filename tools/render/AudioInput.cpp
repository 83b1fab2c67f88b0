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
    DecoderInput (std::shared_ptr<const PlainFile> file, juce::MemoryBlock header, juce::int64 start, juce::int64 length)
        : file_ (std::move (file)), header_ (std::move (header)), start_ (start),
          total_ (static_cast<juce::int64> (header_.getSize()) + length)
    {
    }

    bool readFailed() const noexcept { return readFailed_; }

    juce::int64 getTotalLength() override { return total_; }
    bool isExhausted() override { return position_ >= total_; }
    juce::int64 getPosition() override { return position_; }

    bool setPosition (juce::int64 position) override
    {
        position_ = juce::jlimit<juce::int64> (0, total_, position);
        return true;
    }

    int read (void* destination, int numBytes) override
    {
        auto* out = static_cast<char*> (destination);
        const auto wanted = std::min<juce::int64> (std::max (0, numBytes), total_ - position_);
        juce::int64 done = 0;

        const auto headerSize = static_cast<juce::int64> (header_.getSize());
        if (position_ < headerSize)
        {
            const auto fromHeader = std::min (wanted, headerSize - position_);
            std::memcpy (out, static_cast<const char*> (header_.getData()) + position_, static_cast<size_t> (fromHeader));
            done = fromHeader;
        }
        if (done < wanted)
        {
            const auto fromFile = static_cast<size_t> (wanted - done);
            const auto got = file_->readAt (start_ + position_ + done - headerSize, out + done, fromFile);
            readFailed_ = readFailed_ || got < fromFile;
            done += static_cast<juce::int64> (got);
        }
        position_ += done;
        return static_cast<int> (done);
    }

private:
    std::shared_ptr<const PlainFile> file_;
    juce::MemoryBlock header_;
    juce::int64 start_, total_, position_ = 0;
    bool readFailed_ = false;
};

namespace
{
// The decoders never see time: their headers carry this rate, whatever the file's.
constexpr juce::uint32 decoderRate = 48000;
// 48000 as an 80-bit extended number, for AIFF.
constexpr juce::uint8 decoderRateExtended[10] { 0x40, 0x0e, 0xbb, 0x80, 0, 0, 0, 0, 0, 0 };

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
    h.writeIntBigEndian (4 + 30 + 16);
    h.write ("AIFC", 4);
    h.write ("COMM", 4);
    h.writeIntBigEndian (22);
    h.writeShortBigEndian (static_cast<short> (layout.channels));
    h.writeIntBigEndian (clampedToInt (layout.frames));
    h.writeShortBigEndian (static_cast<short> (layout.containerBytes * 8));
    h.write (decoderRateExtended, sizeof (decoderRateExtended));
    h.write (layout.floating ? "fl32" : layout.littleEndian ? "sowt" : "NONE", 4);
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
    info[13] = static_cast<juce::uint8> ((info[13] & 0xf0) | ((statedFrames >> 32) & 0x0f));
    for (int i = 0; i < 4; ++i)
        info[static_cast<size_t> (14 + i)] = static_cast<juce::uint8> (statedFrames >> (24 - 8 * i));

    juce::MemoryOutputStream h;
    h.write ("fLaC", 4);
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
        : decoder_ (decoder), layout_ (layout), samples_ (static_cast<size_t> (layout.channels), std::vector<int> (blockFrames))
    {
    }

    juce::int64 getTotalLength() override { return layout_.frames * layout_.channels * layout_.containerBytes; }
    bool isExhausted() override { return position_ >= getTotalLength(); }
    juce::int64 getPosition() override { return position_; }
    bool setPosition (juce::int64) override { return false; }

    int read (void* destination, int numBytes) override
    {
        auto* out = static_cast<char*> (destination);
        int done = 0;
        while (done < numBytes && (next_ < bytes_.getSize() || refill()))
        {
            const auto n = std::min (static_cast<size_t> (numBytes - done), bytes_.getSize() - next_);
            std::memcpy (out + done, static_cast<const char*> (bytes_.getData()) + next_, n);
            next_ += n;
            done += static_cast<int> (n);
        }
        position_ += done;
        return done;
    }

private:
    static constexpr int blockFrames = 4096;

    bool refill()
    {
        const auto frames = static_cast<int> (std::min<juce::int64> (blockFrames, layout_.frames - decodedFrames_));
        if (frames <= 0)
            return false;
        int* channels[2] { samples_[0].data(), layout_.channels > 1 ? samples_[1].data() : nullptr };
        decoder_.read (channels, layout_.channels, decodedFrames_, frames, false);
        decodedFrames_ += frames;

        // The framework hands samples on left-justified in 32 bits.
        const auto shift = 32 - layout_.bits;
        bytes_.setSize (static_cast<size_t> (frames * layout_.channels * layout_.containerBytes));
        auto* b = static_cast<juce::uint8*> (bytes_.getData());
        for (int i = 0; i < frames; ++i)
            for (int ch = 0; ch < layout_.channels; ++ch)
            {
                const auto value = samples_[static_cast<size_t> (ch)][static_cast<size_t> (i)] >> shift;
                for (int byte = 0; byte < layout_.containerBytes; ++byte)
                    *b++ = static_cast<juce::uint8> (static_cast<juce::uint32> (value) >> (8 * byte));
            }
        next_ = 0;
        return true;
    }

    juce::AudioFormatReader& decoder_;
    const InputLayout& layout_;
    std::vector<std::vector<int>> samples_;
    juce::MemoryBlock bytes_;
    size_t next_ = 0;
    juce::int64 decodedFrames_ = 0, position_ = 0;
};

juce::String describeFrames (juce::int64 frames, juce::uint32 rate)
{
    return juce::String (frames) + " frames (" + juce::String (static_cast<double> (frames) / rate, 2) + " s)";
}
} // namespace

AudioInput::AudioInput (const juce::File& file) : file_ (PlainFile::open (file)), layout_ (readInputLayout (*file_))
{
    if (layout_.format == FileFormat::flac)
        countFlacFrames();

    if (layout_.frames < layout_.claimedFrames)
    {
        const auto path = file.getFullPathName();
        const auto where = layout_.format == FileFormat::flac ? juce::String (" can be decoded") : juce::String (" are in the file");
        if (layout_.frames == 0)
            throw failure (path + " is damaged: its header claims " + describeFrames (layout_.claimedFrames, layout_.sampleRate)
                           + " but none" + where);
        warnings_.add (path + " is cut short: its header claims " + describeFrames (layout_.claimedFrames, layout_.sampleRate)
                       + " but only " + describeFrames (layout_.frames, layout_.sampleRate) + where + "; rendering those");
    }

    if (layout_.format == FileFormat::flac && layout_.frames == layout_.claimedFrames)
        verifyFlacChecksum();
    decoder_ = makeDecoder (layout_.frames, &source_);
}

AudioInput::~AudioInput() = default;

std::unique_ptr<juce::AudioFormatReader> AudioInput::makeDecoder (juce::int64 statedFrames, DecoderInput** source) const
{
    juce::MemoryBlock header;
    switch (layout_.format)
    {
        case FileFormat::wav: header = wavHeader (layout_); break;
        case FileFormat::aiff: header = aiffHeader (layout_); break;
        case FileFormat::flac: header = flacHeader (layout_, statedFrames); break;
    }
    auto input = std::make_unique<DecoderInput> (file_, std::move (header), layout_.dataStart, layout_.dataBytes);
    std::unique_ptr<juce::AudioFormatReader> decoder { makeAudioFormat (layout_.format)->createReaderFor (input.get(), false) };
    if (decoder == nullptr)
        throw failure ("cannot decode " + file_->file().getFullPathName());
    if (source != nullptr)
        *source = input.get();
    input.release();  // now owned by the decoder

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
    layout_.frames = layout_.claimedFrames > 0 ? std::min (layout_.claimedFrames, decodable) : decodable;
    if (layout_.claimedFrames == 0)
        layout_.claimedFrames = layout_.frames;
}

// The decoder covers a damaged frame with silence; the stream's MD5 signature of its audio
// tells. A signature of zeros means the encoder did not compute one.
void AudioInput::verifyFlacChecksum() const
{
    const auto* stored = layout_.flacStreamInfo.data() + 18;
    if (std::all_of (stored, stored + 16, [] (juce::uint8 b) { return b == 0; }))
        return;

    const auto decoder = makeDecoder (layout_.frames);
    SignedSampleBytes samples { *decoder, layout_ };
    const juce::MD5 signature { samples };
    if (std::memcmp (signature.getRawChecksumData().getData(), stored, 16) != 0)
        throw failure (file_->file().getFullPathName() + " is damaged: its decoded audio does not match the MD5 signature in its header");
}

void AudioInput::read (juce::AudioBuffer<float>& buffer, juce::int64 start, int numSamples)
{
    const auto stereo = layout_.channels > 1;
    if (! decoder_->read (&buffer, 0, numSamples, start, true, stereo) || source_->readFailed())
        throw failure ("cannot read " + file_->file().getFullPathName() + " at frame " + juce::String (start) + ": it changed while it was read");
    if (! stereo)
        buffer.copyFrom (1, 0, buffer, 0, 0, numSamples);
}
} // namespace quorvane::render
