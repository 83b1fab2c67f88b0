// quorvane-render on input files that are damaged, hostile or merely unusual, each made by a
// small generator here. The tool runs as a child under a time limit and an address-space limit,
// so a hang or a header-sized allocation fails the test instead of stalling or passing it.
#include "AudioBytes.h"
#include "ToolRun.h"

#include <functional>
#include <sys/stat.h>

using namespace tooltest;

namespace
{
// Far below what a header could ask for, far above what the tool needs.
constexpr rlim_t addressSpaceLimit = rlim_t { 512 } << 20;
// This counts for one run of the tool, not for the whole table.
constexpr double secondsPerFile = 10.0;

// Each render in these tests takes this setup. The limits are meant for the child alone; the test
// process builds the inputs and reads OUT without them.
ChildSetup limited()
{
    ChildSetup setup;
    setup.addressSpaceLimit = addressSpaceLimit;
    setup.timeLimitSeconds = secondsPerFile;
    return setup;
}

using Make = std::function<void (const juce::File&)>;

// Returns a maker that is run later, when its row's turn comes. The bytes are captured by copy
// because the temporaries in the table are gone by then. A failed ASSERT leaves only the lambda,
// so the row still goes on to its render.
Make contents (const Bytes& bytes)
{
    return [bytes] (const juce::File& file) {
        file.deleteFile(); // the stream would append to it
        // The stream buffers what it is given and flushes when it is destroyed at the end of the
        // lambda, so the file is complete before the tool is started.
        juce::FileOutputStream out { file };
        ASSERT_TRUE (out.openedOk() && out.write (bytes.getData(), bytes.getSize()));
    };
}

// A file of this size whose bytes all read as zero, without taking the disk space.
Make sparse (const Bytes& start, juce::int64 size)
{
    // The order matters: contents deletes the old file and closes its stream before returning, and
    // only then does truncate extend the result. The size is that of the whole file, start bytes
    // included.
    return [start, size] (const juce::File& file) {
        contents (start) (file);
        ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), static_cast<off_t> (size)), 0);
    };
}

// `frames` of OUT: exactly, or from..to for a stream whose frames are cut at a block boundary.
struct Frames
{
    // A row with exit code 0 must give its own frames. The default of -1 to -1 is the value
    // framesIn returns for a file it cannot open, so it would accept an unreadable OUT.
    juce::int64 least = -1, most = -1;
};
Frames exactly (juce::int64 n) { return { n, n }; }

// The exit code and the line together give three outcomes: 0 with no line is a silent render, 0
// with a line is a render with a warning, and 1 with a line is a refusal.
struct Case
{
    const char* what;
    Make make;
    int exitCode;
    const char* line; // what the one error or warning line says; nullptr: nothing on standard error
    Frames frames {}; // of OUT, when the render succeeds
};

// OUT is measured with the framework's own readers, independently of the tool's report. When no
// format recognises the file the result is -1, below the least count of each successful row.
juce::int64 framesIn (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader { formats.createReaderFor (file) };
    return reader == nullptr ? -1 : reader->lengthInSamples;
}

// FLAC material made by the framework's writer and damaged afterwards.
struct Flac
{
    // Members are initialised in the order of their declaration, so whole must stay above
    // framesStart, which is computed from it. The damaging methods below work on copies and leave
    // this one intact.
    Bytes whole = flacFile (48000);
    size_t framesStart = flacFramesStart (whole);

    // Keeps all of the metadata and the first half of the coded bytes, so the header still claims
    // 48000 frames. How many of them survive depends on how the encoder packed the audio, which is
    // why the table gives a range for this case.
    Bytes cutInHalf() const { return slice (whole, 0, framesStart + (whole.getSize() - framesStart) / 2); }

    Bytes garbageAfterMetadata() const
    {
        auto bytes = whole;
        // A fixed seed gives the same garbage in each run, so a failure can be repeated.
        juce::Random random { 5 };
        for (auto i = framesStart; i < bytes.getSize(); ++i)
            bytes[i] = static_cast<char> (random.nextInt (256));
        return bytes;
    }

    Bytes withFlippedBit() const
    {
        auto bytes = whole;
        // Picks the byte halfway through the coded audio: with frames starting at 100 in a file of
        // 1100 bytes it would be byte 600. The exclusive or changes one bit and leaves the length
        // alone, so the damage shows in the content and not as a short file.
        bytes[(framesStart + bytes.getSize()) / 2] ^= 0x10;
        return bytes;
    }

    // The stream information edited: its bytes 10 to 13 hold rate, channels and depth.
    Bytes withStreamInfo (std::initializer_list<std::pair<int, juce::uint8>> changes) const
    {
        // The offset of 8 skips the four-byte "fLaC" marker and the four-byte header of the first
        // metadata block. Byte 10 of the stream information is therefore byte 18 of the file.
        auto bytes = whole;
        for (const auto& [byte, value] : changes)
            bytes[static_cast<size_t> (8 + byte)] = static_cast<char> (value);
        return bytes;
    }

    // Lets a caller change some bits of a byte and keep its neighbours. Byte 12 ends the 20-bit
    // rate in its upper four bits and holds the channel count less one in the next three. Masking
    // with 0xf1 and adding 2 << 1 therefore makes 3 channels, while masking with 0x0f, with bytes
    // 10 and 11 at zero, makes a rate of 0.
    juce::uint8 streamInfo (int byte) const { return static_cast<juce::uint8> (whole[static_cast<size_t> (8 + byte)]); }

    Bytes withBlockLength (juce::uint32 length) const
    {
        // A block header is one byte for the type and last-block flag, then a 24-bit big-endian
        // length in file bytes 5 to 7. The value 0xffffff gives the 16777215 bytes named in the
        // table. Likewise, a file cut to 30 bytes has 30 - 8 = 22 bytes left for a block whose
        // header says 34.
        auto bytes = whole;
        bytes[5] = static_cast<char> (length >> 16);
        bytes[6] = static_cast<char> (length >> 8);
        bytes[7] = static_cast<char> (length);
        return bytes;
    }
};

// A WAV whose metadata chunk before the audio claims nearly 4 GB in a file of 8 kB.
Bytes hugeChunkBeforeAudio (const char* id)
{
    // The chunk holds 8000 real bytes while its size field says 0xfffffff0, which is 4294967280.
    // No data chunk follows, so the render can only end in an error, and the expected message
    // shows that it must be about the claimed size. The id has to be four characters long, hence
    // the space in "cue ".
    return wavFile ({ chunk ("fmt ", stereo16Format()), chunk (id, ByteWriter().zeros (8000).done(), false, 0xfffffff0u) });
}

// AIFF stores its sample rate as an 80-bit extended float. The value lives at namespace scope
// because commonChunk uses it as a default argument, and a default argument may not name a local
// variable.
const auto rate48000 = extended (48000.0);
} // namespace

// The rows run one after another on the same in.dat and out.wav, so each has to leave both as the
// next one expects them. The checks inside the loop are EXPECTs, which lets the later rows run
// after one has failed.
TEST_F (RenderTool, DamagedAndUnusualFilesGetOneLineAndExactlyWhatTheyHold)
{
    const Flac flac;
    // Channels, frames and bits go into the header as given and need not agree with the sound that
    // follows. Rows use this to claim 96000 frames, 2.00 s at 48000 Hz, over sound that holds
    // 4800.
    const auto commonChunk = [] (int channels, juce::uint32 frames, int bits, const Bytes& rate = rate48000) { return chunk ("COMM", aiffCommon (channels, frames, bits, rate), true); };
    // Without a claimed size the chunk states its true length. The offset is the SSND field that
    // says how far into the sound data the first sample lies, so a huge one points past the chunk
    // although its size is right.
    const auto soundChunk = [] (const Bytes& samples, std::optional<juce::uint32> claimed = {}, juce::uint32 offset = 0) { return chunk ("SSND", aiffSound (samples, offset), true, claimed); };

    // A claim beyond the file is only a warning as long as some frames can be read, and those are
    // rendered; with none it is an error. In the first row 0xfffffff0 bytes at 4 bytes per stereo
    // 16-bit frame make 1073741820 frames, or 22369.62 s at 48000 Hz, while the file holds 4800.
    // The RF64 row takes its length from the 64-bit field: 1 << 30 bytes are 268435456 frames.
    // Data that ends inside a frame has 3 bytes over, which are dropped without a warning.
    const std::vector<Case> cases {
        // WAV: lengths that the file does not hold
        { "data claiming 4 GB in a 19 kB file", contents (wavFile ({ chunk ("fmt ", stereo16Format()), chunk ("data", stereo16(), false, 0xfffffff0u) })),
          0, "is cut short: its header claims 1073741820 frames (22369.62 s) but only 4800 frames (0.10 s) are in the file", exactly (testFrames) },
        { "44 bytes at 1 Hz claiming 4 G frames", contents (wavFile ({ chunk ("fmt ", stereo16Format (1)), chunk ("data", {}, false, 0xffffffffu) })),
          1, "its header claims 1073741823 frames (1073741823.00 s) but none are in the file" },
        { "RF64 whose size chunk claims more", contents (wavFile ({ chunk ("ds64", ByteWriter().le64 (1 << 30).le64 (1 << 30).zeros (12).done()), chunk ("fmt ", stereo16Format()), chunk ("data", stereo16(), false, 0xffffffffu) }, 0xffffffffu, "RF64")),
          0, "is cut short: its header claims 268435456 frames", exactly (testFrames) },
        { "a RIFF size that wrapped around", contents (wavFile ({ chunk ("fmt ", stereo16Format()), chunk ("data", stereo16()) }, 80)),
          0, nullptr, exactly (testFrames) },
        { "data that ends inside a frame", contents (wavFile ({ chunk ("fmt ", stereo16Format()), chunk ("data", join ({ stereo16(), ByteWriter().zeros (3).done() })) })),
          0, nullptr, exactly (testFrames) },
        // WAV: chunks that the framework's reader would allocate or parse by their claimed size
        { "a bext chunk claiming 4 GB", contents (hugeChunkBeforeAudio ("bext")), 1, "its \"bext\" chunk claims 4294967280 bytes where the file has 8000 left" },
        { "a cue chunk claiming 4 GB", contents (hugeChunkBeforeAudio ("cue ")), 1, "its \"cue \" chunk claims 4294967280 bytes" },
        { "an inst chunk claiming 4 GB", contents (hugeChunkBeforeAudio ("inst")), 1, "its \"inst\" chunk claims 4294967280 bytes" },
        { "a smpl chunk claiming 4 GB", contents (hugeChunkBeforeAudio ("smpl")), 1, "its \"smpl\" chunk claims 4294967280 bytes" },
        { "deeply nested iXML", contents (wavFile ({ chunk ("fmt ", stereo16Format()), chunk ("iXML", juce::MemoryBlock (juce::String::repeatedString ("<a>", 200000).toRawUTF8(), 600000)), chunk ("data", stereo16()) })),
          0, nullptr, exactly (testFrames) },
        { "100000 empty chunks and no format", contents (wavFile ({ ByteWriter().zeros (800000).done() })), 1, "it has no format chunk" },
        // WAV: format chunks that do not describe samples the tool can read
        { "no format chunk", contents (wavFile ({ chunk ("data", stereo16()) })), 1, "it has no format chunk (\"fmt \")" },
        { "no data chunk", contents (wavFile ({ chunk ("fmt ", stereo16Format()) })), 1, "it has no audio data (no \"data\" chunk)" },
        { "a format chunk of 12 bytes", contents (wavFile ({ chunk ("fmt ", slice (stereo16Format(), 0, 12)), chunk ("data", stereo16()) })), 1, "its format chunk is cut short" },
        { "0 channels", contents (wavFile ({ chunk ("fmt ", wavFormat (1, 0, 48000, 4, 16)), chunk ("data", stereo16()) })), 1, "has no channels" },
        { "65535 channels", contents (wavFile ({ chunk ("fmt ", wavFormat (1, 65535, 48000, 4, 16)), chunk ("data", stereo16()) })),
          1, "has 65535 channels; only mono and stereo files can be rendered" },
        { "0 bits", contents (wavFile ({ chunk ("fmt ", wavFormat (1, 2, 48000, 4, 0)), chunk ("data", stereo16()) })), 1, "has 0-bit samples" },
        { "60000 bits", contents (wavFile ({ chunk ("fmt ", wavFormat (1, 2, 48000, 4, 60000)), chunk ("data", stereo16()) })), 1, "has 60000-bit samples" },
        { "packed 20-bit frames", contents (wavFile ({ chunk ("fmt ", wavFormat (1, 2, 48000, 5, 20)), chunk ("data", stereo16()) })),
          1, "has frames of 5 bytes, which do not hold 2 channels of 20-bit samples" },
        { "64-bit float", contents (wavFile ({ chunk ("fmt ", wavFormat (3, 2, 48000, 16, 64)), chunk ("data", stereo16()) })),
          1, "has 64-bit floating-point samples; only 32-bit ones can be read" },
        { "mu-law", contents (wavFile ({ chunk ("fmt ", wavFormat (7, 2, 48000, 2, 8)), chunk ("data", stereo16()) })), 1, "holds compressed WAV audio (format 0x0007)" },
        { "an extensible sub-format that is not PCM", contents (wavFile ({ chunk ("fmt ", wavExtensibleFormat (0x55, 2, 48000, 16, 16)), chunk ("data", stereo16()) })),
          1, "holds compressed WAV audio (format 0x0055)" },
        { "an extensible format chunk cut short", contents (wavFile ({ chunk ("fmt ", slice (wavExtensibleFormat (1, 2, 48000, 16, 16), 0, 24)), chunk ("data", stereo16()) })),
          1, "its extensible format chunk is cut short" },
        { "a sample rate of 0", contents (wavFile ({ chunk ("fmt ", stereo16Format (0)), chunk ("data", stereo16()) })), 1, "has no valid sample rate" },
        { "a rate no writer holds", contents (wavFile ({ chunk ("fmt ", stereo16Format (0xffffffffu)), chunk ("data", stereo16()) })),
          1, "cannot write a 16-bit WAV file at 4294967295 Hz" },
        // AIFF
        { "0 bits, COMM only (38 bytes)", contents (aiffFile ({ commonChunk (2, 0, 0) })), 1, "has 0-bit samples" },
        { "0 bits, sound before COMM", contents (aiffFile ({ soundChunk ({}), commonChunk (2, 10, 0) })), 1, "has 0-bit samples" },
        { "60000 bits, sound before COMM", contents (aiffFile ({ soundChunk (ByteWriter().zeros (4).done()), commonChunk (2, 10, 60000) })), 1, "has 60000-bit samples" },
        { "COMM claiming more frames than the sound holds", contents (aiffFile ({ commonChunk (2, 96000, 16), soundChunk (stereo16BigEndian()) })),
          0, "is cut short: its header claims 96000 frames (2.00 s) but only 4800 frames (0.10 s) are in the file", exactly (testFrames) },
        { "sound claiming past the end", contents (aiffFile ({ commonChunk (2, 96000, 16), soundChunk (stereo16BigEndian(), 0x7ffffff0u) })),
          0, "is cut short", exactly (testFrames) },
        { "sound starting past its chunk", contents (aiffFile ({ commonChunk (2, testFrames, 16), soundChunk (stereo16BigEndian(), {}, 0x7fffffffu) })),
          1, "its sound data starts past the end of its SSND chunk" },
        { "no COMM", contents (aiffFile ({ soundChunk (stereo16BigEndian()) })), 1, "it has no COMM chunk" },
        { "frames but no sound", contents (aiffFile ({ commonChunk (2, testFrames, 16) })), 1, "it has no sound data (no SSND chunk)" },
        { "a COMM chunk of 10 bytes", contents (aiffFile ({ chunk ("COMM", ByteWriter().zeros (10).done(), true), soundChunk (stereo16BigEndian()) })),
          1, "its COMM chunk is cut short" },
        { "a MARK chunk claiming 2 GB", contents (aiffFile ({ chunk ("MARK", ByteWriter().be16 (65535).done(), true, 0x7ffffff0u), commonChunk (2, testFrames, 16) })),
          1, "its \"MARK\" chunk claims 2147483632 bytes" },
        { "a sample rate of 0", contents (aiffFile ({ commonChunk (2, testFrames, 16, extended (0.0)), soundChunk (stereo16BigEndian()) })), 1, "has no valid sample rate" },
        { "an infinite sample rate", contents (aiffFile ({ commonChunk (2, testFrames, 16, ByteWriter().be16 (0x7fff).zeros (8).done()), soundChunk (stereo16BigEndian()) })),
          1, "has no valid sample rate" },
        { "a sample rate of 22254.5 Hz", contents (aiffFile ({ commonChunk (2, testFrames, 16, extended (22254.5)), soundChunk (stereo16BigEndian()) })),
          1, "has a sample rate of 22254.500 Hz; only whole numbers of hertz can be written" },
        { "AIFF-C compressed as ima4", contents (aiffFile ({ chunk ("COMM", aiffCommon (2, testFrames, 16, rate48000, "ima4"), true), soundChunk (stereo16BigEndian()) }, "AIFC")),
          1, "holds AIFF-C audio compressed as \"ima4\"" },
        // FLAC
        { "FLAC cut in half", contents (flac.cutInHalf()), 0, "but only", { 4096, 47999 } },
        { "FLAC with garbage after its metadata", contents (flac.garbageAfterMetadata()), 1, "its header claims 48000 frames (1.00 s) but none can be decoded" },
        { "FLAC with a flipped bit", contents (flac.withFlippedBit()), 1, "its decoded audio does not match the MD5 signature in its header" },
        { "FLAC whose stream information claims 16 MB", contents (flac.withBlockLength (0xffffff)), 1, "a metadata block claims 16777215 bytes" },
        { "FLAC with a padding block first", contents (join ({ slice (flac.whole, 0, 4), ByteWriter().bytes ({ 0x01, 0, 0, 0 }).done(), slice (flac.whole, 4, flac.whole.getSize()) })),
          1, "it does not start with its stream information" },
        { "FLAC with 3 channels", contents (flac.withStreamInfo ({ { 12, static_cast<juce::uint8> ((flac.streamInfo (12) & 0xf1) | (2 << 1)) } })), 1, "has 3 channels" },
        { "FLAC at 0 Hz", contents (flac.withStreamInfo ({ { 10, 0 }, { 11, 0 }, { 12, static_cast<juce::uint8> (flac.streamInfo (12) & 0x0f) } })), 1, "has no valid sample rate" },
        { "FLAC cut inside its stream information", contents (slice (flac.whole, 0, 30)), 1, "a metadata block claims 34 bytes where the file has 22 left" },
        { "FLAC cut inside a block header", contents (slice (flac.whole, 0, 6)), 1, "its metadata is cut short" },
        // Not audio at all
        { "an empty file", contents ({}), 1, "is not a WAV, AIFF or FLAC file" },
        { "2 GB of zeros", sparse ({}, juce::int64 { 2 } << 30), 1, "is not a WAV, AIFF or FLAC file" },
        { "an ID3 tag before something else", contents (ByteWriter().bytes ({ 'I', 'D', '3', 3, 0, 0, 0, 0, 0, 10 }).zeros (10).id ("MPEG").done()),
          1, "is not a WAV, AIFF or FLAC file" },
        { "a named pipe", [] (const juce::File& f) { ASSERT_EQ (::mkfifo (f.getFullPathName().toRawUTF8(), 0600), 0); }, 1, "a named pipe, not a file" },
        { "a folder", [] (const juce::File& f) { ASSERT_TRUE (f.createDirectory()); }, 1, "a folder, not a file" },
        { "a link to itself", [] (const juce::File& f) { ASSERT_EQ (::symlink (f.getFullPathName().toRawUTF8(), f.getFullPathName().toRawUTF8()), 0); },
          1, "Too many levels of symbolic links" },
    };

    // This text stands in for a user's earlier OUT. A refused input must leave it untouched even
    // with --force, while a successful render replaces it.
    file ("out.wav").replaceWithText ("an earlier render");
    // The name says nothing about the format, so WAV, AIFF and FLAC inputs alike have to be
    // recognised by their content.
    const auto in = file ("in.dat");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.make (in);
        // Taken after the input is made, so that in.dat is in both lists and the later comparison
        // shows only what the tool left behind or removed.
        const auto before = names();
        const auto result = render ({ in.getFileName(), "out.wav", "--force" }, limited());

        EXPECT_FALSE (result.timedOut) << "still running after " << secondsPerFile << " s";
        // A child killed by a signal did not exit by itself, so a crash is told apart here from an
        // orderly refusal with exit code 1.
        EXPECT_EQ (result.signal, 0) << result.err;
        EXPECT_EQ (result.exitCode, c.exitCode) << result.err;
        // A null line asks for complete silence, so even a harmless remark on standard error fails
        // the row.
        if (c.line == nullptr)
            EXPECT_EQ (result.err, "");
        else
        {
            EXPECT_TRUE (result.err.startsWith (c.exitCode == 0 ? "quorvane-render: warning: " : "quorvane-render: error: ")) << result.err;
            // trimEnd takes off the newline that closes the message; one that is still found after
            // that means a second line.
            EXPECT_EQ (result.err.trimEnd().indexOfChar ('\n'), -1) << result.err;
            EXPECT_TRUE (result.err.contains (c.line)) << "expected \"" << c.line << "\" in: " << result.err;
        }

        if (c.exitCode == 0)
        {
            // For rows made with exactly both bounds are the same number, so the two checks
            // together demand equality.
            const auto frames = framesIn (file ("out.wav"));
            EXPECT_GE (frames, c.frames.least);
            EXPECT_LE (frames, c.frames.most);
            // Puts the earlier text back, because the next refused row compares OUT with it and
            // would otherwise find this row's audio.
            file ("out.wav").replaceWithText ("an earlier render");
        }
        else
        {
            EXPECT_EQ (file ("out.wav").loadFileAsString(), "an earlier render");
            EXPECT_EQ (names(), before);
        }
        ::unlink (in.getFullPathName().toRawUTF8());
        // The unlink above removes a file, a pipe or a link itself without following it, which the
        // link to itself depends on. It fails on a folder, which is left to this call. The name
        // must be free again before the next row, since mkfifo and symlink fail on one that
        // exists.
        in.deleteRecursively();
    }

    // Kept out of the table because a row creates its input and deletes it afterwards, which must
    // not happen to a device of the system. Reading /dev/zero never reaches an end, so the tool
    // has to refuse it by its type and not by its content.
    const auto device = render ({ "/dev/zero", "out.wav", "--force" }, limited());
    EXPECT_EQ (device.exitCode, 1);
    expectOneErrorLine (device, "cannot read /dev/zero: a device, not a file");
}

// Depths that the framework's readers leave undecoded (their output was whatever memory held)
// or divide by zero on: 7, 12 and 20 bits sit left-justified in the bytes that hold them, as
// recorders write them, and come out exactly.
TEST_F (RenderTool, DecodesTheSampleDepthsItReadsExactly)
{
    // The storage serves twice: it lays out the input's samples and later sets the depth that the
    // comparison expects.
    struct Case
    {
        const char* what;
        Bytes file;
        SampleStorage storage;
        int channels;
    };
    // The format chunk and the sample bytes are built separately, so each row must keep them in
    // step. For 20 bits in 24, a stereo frame is 2 x 3 = 6 bytes, the fourth argument of
    // wavFormat.
    const auto wav = [] (const Bytes& format, const SampleStorage& storage, int channels) { return wavFile ({ chunk ("fmt ", format), chunk ("data", sampleBytes (storage, channels, testFrames)) }); };
    // The depth in COMM comes straight from the storage. Naming a compression also changes the
    // form type to AIFC, as plain AIFF has no field for it.
    const auto aiff = [] (const SampleStorage& storage, int channels, const char* compression = nullptr) {
        return aiffFile ({ chunk ("COMM", aiffCommon (channels, testFrames, storage.bits, extended (48000.0), compression), true),
                           chunk ("SSND", aiffSound (sampleBytes (storage, channels, testFrames)), true) },
                         compression != nullptr ? "AIFC" : "AIFF");
    };
    // The first two values are the bytes that hold a sample and the bits used in them, so le24in32
    // is 24 bits in 4 bytes. WAV stores samples of up to 8 bits unsigned and AIFF stores them
    // signed, which is why wav7 and be7 differ in more than byte order. le16 is for "sowt", whose
    // samples are little-endian inside an otherwise big-endian file.
    const SampleStorage wav8 { 1, 8, false, true }, wav7 { 1, 7, false, true }, le12 { 2, 12 }, le20 { 3, 20 }, le24 { 3, 24 },
        le24in32 { 4, 24 }, leFloat { 4, 32, false, false, true }, be7 { 1, 7, true }, be12 { 2, 12, true }, be20 { 3, 20, true },
        le16 { 2, 16 }, beFloat { 4, 32, true, false, true };

    // le20 appears under two headers: the plain one states 20 bits in 6-byte frames, the
    // extensible one a 24-bit container with 20 valid bits. Both must decode to the same values.
    const std::vector<Case> cases {
        { "WAV 8 bits", wav (wavFormat (1, 2, 48000, 2, 8), wav8, 2), wav8, 2 },
        { "WAV 7 bits in 8", wav (wavFormat (1, 2, 48000, 2, 7), wav7, 2), wav7, 2 },
        { "WAV 12 bits in 16", wav (wavFormat (1, 2, 48000, 4, 12), le12, 2), le12, 2 },
        { "WAV 12 bits in 16, mono", wav (wavFormat (1, 1, 48000, 2, 12), le12, 1), le12, 1 },
        { "WAV 20 bits in 24", wav (wavFormat (1, 2, 48000, 6, 20), le20, 2), le20, 2 },
        { "WAV 20 valid bits in 24, extensible", wav (wavExtensibleFormat (1, 2, 48000, 24, 20), le20, 2), le20, 2 },
        { "WAV 24 valid bits in 32, extensible", wav (wavExtensibleFormat (1, 2, 48000, 32, 24), le24in32, 2), le24in32, 2 },
        { "WAV 24 bits", wav (wavFormat (1, 2, 48000, 6, 24), le24, 2), le24, 2 },
        { "WAV 32-bit float, extensible", wav (wavExtensibleFormat (3, 2, 48000, 32, 32), leFloat, 2), leFloat, 2 },
        { "AIFF 7 bits in 8, mono", aiff (be7, 1), be7, 1 },
        { "AIFF 12 bits in 16", aiff (be12, 2), be12, 2 },
        { "AIFF 20 bits in 24", aiff (be20, 2), be20, 2 },
        { "AIFF-C little-endian 16 bits", aiff (le16, 2, "sowt"), le16, 2 },
        { "AIFF-C 32-bit float", aiff (beFloat, 2, "fl32"), beFloat, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        contents (c.file) (file ("in.dat"));
        // A float OUT keeps the comparison about the input: writing 16 bits would round away the
        // lower bits of the 20-bit and 24-bit rows.
        const auto result = render ({ "in.dat", "out.wav", "--force", "--bits", "32f" }, limited());
        ASSERT_EQ (result.exitCode, 0) << result.err;
        EXPECT_FALSE (result.err.contains ("warning")) << result.err;

        const auto out = readAudio (file ("out.wav"));
        // The loop below reads testFrames samples from each channel, so a shorter OUT has to stop
        // the test here.
        ASSERT_EQ (out.samples.getNumSamples(), testFrames);
        // A 32-bit float carries 24 significant bits, so float rows are held to that depth. With
        // full scale at 1, a step of n bits is 2^(1-n) and ldexp gives half of it: about 0.000244
        // for 12 bits. For 24 bits it is only about 0.00000006, and the fixed 1.0e-6 decides.
        const auto bits = c.storage.floating ? 24 : c.storage.bits;
        // The plug-in's transparency at defaults, and half a step of the input's depth.
        const auto tolerance = 1.0e-6 + std::ldexp (0.5, 1 - bits);
        // OUT is read as stereo for mono inputs too: both of its channels must then carry the
        // input's only channel, so the expected value is taken from channel 0.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < testFrames; ++i)
                ASSERT_NEAR (out.samples.getSample (ch, i), testValue (c.channels == 1 ? 0 : ch, i, bits), tolerance) << "channel " << ch << " frame " << i;
    }
}
