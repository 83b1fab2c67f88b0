#include "InputLayout.h"

#include "ToolError.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace quorvane::render
{
namespace
{
using Byte = juce::uint8;

// Fixed-size fields at offsets, read through a window of the file so that walking many small
// chunks costs few system calls. A field that the file ends before is not there.
class FieldReader
{
public:
    explicit FieldReader (const PlainFile& file) : plainFile (file), window (65536) {}

    template <size_t size>
    std::optional<std::array<Byte, size>> at (juce::int64 offset)
    {
        const auto length = static_cast<juce::int64> (size);
        if (offset < 0 || offset > plainFile.size() - length)
            return std::nullopt;
        if (offset < windowStart || offset + length > windowStart + windowLength)
        {
            windowStart = offset;
            windowLength = static_cast<juce::int64> (plainFile.readAt (offset, window.data(), window.size()));
            if (windowLength < length)
                return std::nullopt;
        }
        std::array<Byte, size> bytes;
        std::memcpy (bytes.data(), window.data() + (offset - windowStart), size);
        return bytes;
    }

private:
    const PlainFile& plainFile;
    std::vector<Byte> window;
    juce::int64 windowStart = 0, windowLength = 0;
};

juce::uint32 le16 (const Byte* p) { return juce::ByteOrder::littleEndianShort (p); }
juce::uint32 le32 (const Byte* p) { return juce::ByteOrder::littleEndianInt (p); }
juce::int64 le64 (const Byte* p) { return static_cast<juce::int64> (juce::ByteOrder::littleEndianInt64 (p)); }
juce::uint32 be16 (const Byte* p) { return juce::ByteOrder::bigEndianShort (p); }
juce::uint32 be32 (const Byte* p) { return juce::ByteOrder::bigEndianInt (p); }

bool isId (const Byte* p, const char* id) { return std::memcmp (p, id, 4) == 0; }

// A chunk's four-character name as it can be shown in a message.
juce::String idText (const Byte* p)
{
    juce::String text;
    for (int i = 0; i < 4; ++i)
        text += (p[i] >= 0x20 && p[i] < 0x7f) ? static_cast<char> (p[i]) : '?';
    return "\"" + text + "\"";
}

// The samples a frame holds: channels, depth and storage, the same checks for every format.
class Checks
{
public:
    explicit Checks (const PlainFile& file) : path (file.file().getFullPathName()) {}

    ToolError damaged (const juce::String& what) const { return failure (path + " is damaged: " + what); }
    // Something the file lacks, or the chunk that ran past its end before it could come.
    ToolError missing (const juce::String& overrun, const juce::String& what) const { return damaged (overrun.isNotEmpty() ? overrun : what); }
    ToolError unsupported (const juce::String& what) const { return failure (path + " " + what); }

    void channels (int channels) const
    {
        if (channels < 1)
            throw unsupported ("has no channels");
        if (channels > 2)
            throw unsupported ("has " + juce::String (channels) + " channels; only mono and stereo files can be rendered");
    }

    void samples (int bits, bool floating, int lowestBits = 1) const
    {
        if (floating && bits != 32)
            throw unsupported ("has " + juce::String (bits) + "-bit floating-point samples; only 32-bit ones can be read");
        if (bits < lowestBits || bits > 32)
            throw unsupported ("has " + juce::String (bits) + "-bit samples; " + juce::String (lowestBits) + " to 32 bits can be read");
    }

    void sampleRate (double rate) const
    {
        if (! (rate >= 1.0))
            throw unsupported ("has no valid sample rate");
        if (rate != std::floor (rate))
            throw unsupported ("has a sample rate of " + juce::String (rate, 3) + " Hz; only whole numbers of hertz can be written");
        if (rate > static_cast<double> (std::numeric_limits<juce::uint32>::max()))
            throw unsupported ("has a sample rate of " + juce::String (rate, 0) + " Hz, more than any audio file holds");
    }

private:
    juce::String path;
};

// The frames that sample data claiming `claimedBytes` from the layout's start really holds: the
// claim, cut to the end of the file and to whole frames.
void setFrames (InputLayout& layout, const PlainFile& file, juce::int64 claimedFrames, juce::int64 claimedBytes)
{
    const auto present = std::max<juce::int64> (0, std::min (claimedBytes, file.size() - layout.dataStart));
    layout.claimedFrames = claimedFrames;
    layout.frames = std::min (claimedFrames, present / layout.frameBytes());
    layout.dataBytes = layout.frames * layout.frameBytes();
}

// Walks the chunks of a RIFF (little-endian sizes) or IFF (big-endian) file from its first
// chunk, handing each to `visit (id, body, length)` until it returns false. `visit` may change
// the length (RF64 keeps the real one elsewhere). A chunk that claims more bytes than the file
// has left ends the walk: the one that holds the samples (`soundId`) is just cut off; any other
// is described in what the walk returns, for the error if what the tool needs was not before it.
template <typename Visit>
juce::String walkChunks (FieldReader& in, const PlainFile& file, bool bigEndian, const char* soundId, Visit visit)
{
    for (juce::int64 offset = 12;;)
    {
        const auto header = in.at<8> (offset);
        if (! header.has_value())
            return {};
        const auto* id = header->data();
        const auto body = offset + 8;
        auto length = static_cast<juce::int64> (bigEndian ? be32 (id + 4) : le32 (id + 4));
        if (! visit (id, body, length))
            return {};

        const auto next = body + length + (length & 1);
        if (next > file.size())
            return isId (id, soundId) ? juce::String()
                                      : "its " + idText (id) + " chunk claims " + juce::String (length) + " bytes where the file has "
                                            + juce::String (std::max<juce::int64> (0, file.size() - body)) + " left";
        offset = next;
    }
}

// The sub-format of a WAVE_FORMAT_EXTENSIBLE header as a plain format tag: PCM (1) and float
// (3) in the standard GUID, and the PCM of ambisonic files, which the framework reads too.
int extensibleFormatTag (const Byte* guid)
{
    static constexpr Byte standardTail[] { 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };
    static constexpr Byte ambisonicPcm[] { 0x01, 0x00, 0x00, 0x00, 0x21, 0x07, 0xd3, 0x11, 0x86, 0x44, 0xc8, 0xc1, 0xca, 0x00, 0x00, 0x00 };
    if (std::memcmp (guid + 2, standardTail, sizeof (standardTail)) == 0)
        return static_cast<int> (le16 (guid));
    if (std::memcmp (guid, ambisonicPcm, sizeof (ambisonicPcm)) == 0)
        return 1;
    return -1;
}

// The format chunk: how each sample is stored.
void readWavFormat (FieldReader& in, const Checks& check, juce::int64 body, juce::int64 length, InputLayout& layout)
{
    const auto fields = in.at<16> (body);
    if (length < 16 || ! fields.has_value())
        throw check.damaged ("its format chunk is cut short");
    const auto* f = fields->data();
    auto tag = static_cast<int> (le16 (f));
    const auto channels = static_cast<int> (le16 (f + 2));
    const auto rate = le32 (f + 4);
    const auto blockAlign = static_cast<int> (le16 (f + 12));
    const auto storedBits = static_cast<int> (le16 (f + 14));
    auto bits = storedBits;
    // Samples of fewer bits sit left-justified in the bytes they need; WAVE_FORMAT_EXTENSIBLE
    // names the container and the bits that count separately.
    auto containerBytes = (storedBits + 7) / 8;
    if (tag == 0xfffe)
    {
        const auto extension = in.at<24> (body + 16);
        if (length < 40 || ! extension.has_value())
            throw check.damaged ("its extensible format chunk is cut short");
        tag = extensibleFormatTag (extension->data() + 8);
        if (tag < 0)
            throw check.unsupported ("holds WAV audio in an extensible sub-format that is neither PCM nor floating point");
        const auto validBits = static_cast<int> (le16 (extension->data() + 2));
        bits = validBits == 0 ? storedBits : validBits;
        containerBytes = storedBits % 8 == 0 ? storedBits / 8 : 0;
        if (bits > storedBits)
            throw check.damaged ("it claims " + juce::String (bits) + " valid bits in " + juce::String (storedBits) + "-bit samples");
    }
    if (tag != 1 && tag != 3)
        throw check.unsupported ("holds compressed WAV audio (format 0x" + juce::String::toHexString (tag).paddedLeft ('0', 4)
                                 + "); only PCM and floating-point WAV files can be read");

    layout.floating = tag == 3;
    check.channels (channels);
    check.samples (bits, layout.floating);
    check.sampleRate (rate);
    if (containerBytes < 1 || containerBytes > 4 || blockAlign != channels * containerBytes)
        throw check.unsupported ("has frames of " + juce::String (blockAlign) + " bytes, which do not hold " + juce::String (channels)
                                 + (channels == 1 ? " channel" : " channels") + " of " + juce::String (storedBits) + "-bit samples");
    layout.channels = channels;
    layout.bits = bits;
    layout.containerBytes = containerBytes;
    layout.sampleRate = rate;
}

InputLayout readWav (FieldReader& in, const PlainFile& file, bool rf64)
{
    const Checks check { file };
    InputLayout layout;
    layout.format = FileFormat::wav;
    layout.littleEndian = true;

    std::optional<juce::int64> dataClaim, rf64DataBytes;
    bool haveFormat = false;

    // The RIFF size is not trusted: recorders that stopped early leave it wrong. The walk goes
    // by the chunks themselves, to the end of the file.
    const auto overrun = walkChunks (in, file, false, "data", [&] (const Byte* id, juce::int64 body, juce::int64& length) {
        if (rf64 && isId (id, "ds64") && body == 20)
        {
            const auto sizes = in.at<16> (body);
            if (length < 28 || ! sizes.has_value())
                throw check.damaged ("its RF64 size chunk (\"ds64\") is cut short");
            rf64DataBytes = le64 (sizes->data() + 8);
        }
        else if (isId (id, "fmt "))
        {
            readWavFormat (in, check, body, length, layout);
            haveFormat = true;
        }
        else if (isId (id, "data"))
        {
            layout.dataStart = body;
            if (rf64 && length == 0xffffffff)
                length = rf64DataBytes.value_or (length);
            dataClaim = length;
        }
        return ! (haveFormat && dataClaim.has_value());
    });

    if (! haveFormat)
        throw check.missing (overrun, "it has no format chunk (\"fmt \")");
    if (! dataClaim.has_value())
        throw check.missing (overrun, "it has no audio data (no \"data\" chunk)");

    setFrames (layout, file, *dataClaim / layout.frameBytes(), *dataClaim);
    return layout;
}

// An AIFF sample rate: an 80-bit IEEE extended number.
double extendedToDouble (const Byte* p)
{
    const auto exponent = static_cast<int> (be16 (p) & 0x7fff);
    if (exponent == 0x7fff)
        return std::numeric_limits<double>::quiet_NaN();
    const auto mantissa = (static_cast<juce::uint64> (be32 (p + 2)) << 32) | be32 (p + 6);
    const auto magnitude = std::ldexp (static_cast<double> (mantissa), exponent - 16383 - 63);
    return (p[0] & 0x80) != 0 ? -magnitude : magnitude;
}

InputLayout readAiff (FieldReader& in, const PlainFile& file, bool aifc)
{
    const Checks check { file };
    InputLayout layout;
    layout.format = FileFormat::aiff;
    layout.littleEndian = false;

    struct Common
    {
        int channels, bits;
        juce::int64 frames;
        double rate;
    };
    std::optional<Common> common;
    std::optional<juce::int64> soundBytes;

    const auto overrun = walkChunks (in, file, true, "SSND", [&] (const Byte* id, juce::int64 body, juce::int64 length) {
        if (isId (id, "COMM"))
        {
            const auto fields = in.at<18> (body);
            if (length < 18 || ! fields.has_value())
                throw check.damaged ("its COMM chunk is cut short");
            const auto* f = fields->data();
            common = Common { static_cast<int> (be16 (f)), static_cast<int> (be16 (f + 6)), be32 (f + 2), extendedToDouble (f + 8) };

            // AIFF-C names how the samples are stored; a COMM chunk too short to say so is
            // big-endian PCM, as in plain AIFF.
            if (aifc && length >= 22)
            {
                const auto type = in.at<4> (body + 18);
                if (! type.has_value())
                    throw check.damaged ("its COMM chunk is cut short");
                const auto* t = type->data();
                if (isId (t, "sowt"))
                    layout.littleEndian = true;
                else if (isId (t, "fl32") || isId (t, "FL32"))
                    layout.floating = true;
                else if (! isId (t, "NONE") && ! isId (t, "twos"))
                    throw check.unsupported ("holds AIFF-C audio compressed as " + idText (t) + "; only uncompressed and 32-bit float AIFF can be read");
            }
        }
        else if (isId (id, "SSND"))
        {
            const auto fields = in.at<8> (body);
            if (length < 8 || ! fields.has_value())
                throw check.damaged ("its SSND chunk is cut short");
            const auto skip = static_cast<juce::int64> (be32 (fields->data()));
            if (skip > length - 8)
                throw check.damaged ("its sound data starts past the end of its SSND chunk");
            layout.dataStart = body + 8 + skip;
            soundBytes = length - 8 - skip;
        }
        return ! (common.has_value() && soundBytes.has_value());
    });

    if (! common.has_value())
        throw check.missing (overrun, "it has no COMM chunk");
    check.channels (common->channels);
    check.samples (common->bits, layout.floating);
    check.sampleRate (common->rate);
    layout.channels = common->channels;
    layout.bits = common->bits;
    layout.containerBytes = (common->bits + 7) / 8;
    layout.sampleRate = static_cast<juce::uint32> (common->rate);

    // A file of no frames needs no sound chunk.
    if (! soundBytes.has_value() && common->frames > 0)
        throw check.missing (overrun, "it has no sound data (no SSND chunk)");
    setFrames (layout, file, common->frames, soundBytes.value_or (0));
    return layout;
}

InputLayout readFlac (FieldReader& in, const PlainFile& file, juce::int64 start)
{
    const Checks check { file };
    InputLayout layout;
    layout.format = FileFormat::flac;

    // Metadata blocks up to the one marked last; the first must be the stream information.
    auto offset = start + 4;
    for (bool first = true;; first = false)
    {
        const auto header = in.at<4> (offset);
        if (! header.has_value())
            throw check.damaged ("its metadata is cut short");
        const auto* h = header->data();
        const auto type = h[0] & 0x7f;
        const auto length = static_cast<juce::int64> ((static_cast<juce::uint32> (h[1]) << 16) | (static_cast<juce::uint32> (h[2]) << 8) | h[3]);
        const auto body = offset + 4;
        if (first && (type != 0 || length < 34))
            throw check.damaged ("it does not start with its stream information");
        if (body + length > file.size())
            throw check.damaged ("a metadata block claims " + juce::String (length) + " bytes where the file has "
                                 + juce::String (file.size() - body) + " left");
        if (first)
            if (const auto info = in.at<34> (body))
                layout.flacStreamInfo = *info;
        offset = body + length;
        if ((h[0] & 0x80) != 0)
            break;
    }

    const auto* s = layout.flacStreamInfo.data();
    const auto rate = (static_cast<juce::uint32> (s[10]) << 12) | (static_cast<juce::uint32> (s[11]) << 4) | (s[12] >> 4);
    const auto channels = ((s[12] >> 1) & 7) + 1;
    const auto bits = (((s[12] & 1) << 4) | (s[13] >> 4)) + 1;
    check.channels (channels);
    // The format's own range of depths.
    check.samples (bits, false, 4);
    check.sampleRate (rate);

    layout.channels = channels;
    layout.bits = bits;
    layout.containerBytes = (bits + 7) / 8;
    layout.sampleRate = rate;
    layout.claimedFrames = (static_cast<juce::int64> (s[13] & 0x0f) << 32) | be32 (s + 14);
    layout.frames = layout.claimedFrames;
    layout.dataStart = offset;
    layout.dataBytes = file.size() - offset;
    return layout;
}

// Where "fLaC" is expected: after an ID3v2 tag, which some taggers put in front of FLAC.
juce::int64 afterId3Tag (FieldReader& in)
{
    const auto tag = in.at<10> (0);
    if (! tag.has_value() || std::memcmp (tag->data(), "ID3", 3) != 0)
        return 0;
    const auto* t = tag->data();
    const auto size = (static_cast<juce::int64> (t[6] & 0x7f) << 21) | ((t[7] & 0x7f) << 14) | ((t[8] & 0x7f) << 7) | (t[9] & 0x7f);
    const auto footer = (t[5] & 0x10) != 0 ? 10 : 0;
    return 10 + size + footer;
}
} // namespace

InputLayout readInputLayout (const PlainFile& file)
{
    FieldReader in { file };
    if (const auto header = in.at<12> (0))
    {
        const auto* h = header->data();
        if ((isId (h, "RIFF") || isId (h, "RF64")) && isId (h + 8, "WAVE"))
            return readWav (in, file, isId (h, "RF64"));
        if (isId (h, "FORM") && (isId (h + 8, "AIFF") || isId (h + 8, "AIFC")))
            return readAiff (in, file, isId (h + 8, "AIFC"));
    }
    const auto flacStart = afterId3Tag (in);
    if (const auto magic = in.at<4> (flacStart); magic.has_value() && isId (magic->data(), "fLaC"))
        return readFlac (in, file, flacStart);
    throw failure (file.file().getFullPathName() + " is not a WAV, AIFF or FLAC file");
}
} // namespace quorvane::render
