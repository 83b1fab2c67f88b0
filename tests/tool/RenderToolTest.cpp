// quorvane-render run as a user runs it: a child process on real files, with the freshly built
// bundle. Every failure must leave OUT as it was and no temporary file behind.
#include "AudioBytes.h"
#include "ToolRun.h"

using namespace tooltest;

namespace
{
// A blank capture is black; the editor paints its whole window.
void expectAPaintedEditor (const juce::File& png)
{
    // A missing or undecodable PNG gives an invalid image. The ASSERT leaves this helper alone,
    // not the test that called it, so keep the call as the last step of a test: nothing after it
    // may rely on the picture being there.
    const auto editor = juce::ImageFileFormat::loadFrom (png);
    ASSERT_TRUE (editor.isValid());
    EXPECT_EQ (editor.getWidth(), 750);
    EXPECT_EQ (editor.getHeight(), 730);
    // Looking at every tenth pixel is enough: x runs over 0 to 740 and y over 0 to 720, which
    // makes 75 x 73 = 5475 points.
    int black = 0;
    for (int y = 0; y < editor.getHeight(); y += 10)
        for (int x = 0; x < editor.getWidth(); x += 10)
            black += editor.getPixelAt (x, y).getBrightness() < 0.02f ? 1 : 0;
    // Integer division gives 2737, so a dark theme passes as long as fewer than half of the points
    // are close to black. The two factors follow from the window size and the step of 10, and must
    // change with them.
    EXPECT_LT (black, 75 * 73 / 2);
}
} // namespace

// Each row writes an input, renders it and reads both files back, so the output is compared with
// what the input file really holds after its own rounding, not with the ideal signal.
TEST_F (RenderTool, KeepsRateLengthAndDepthAcrossFormatsAndIsTransparentAtDefaults)
{
    struct Case
    {
        const char* in;
        // 32 means float samples here, as the expected note in the d.wav row shows.
        int inBits;
        double rate;
        const char* out;
        std::vector<const char*> options;
        const char* format;
        // Without --bits the depth follows the input, except where the output format cannot hold
        // it: the float input ends up as 24 bits in FLAC.
        int bits;
        bool floating;
        // Text that standard error must contain, or null when no remark about a depth that was not
        // kept may appear.
        const char* note;
    };
    const std::vector<Case> cases {
        { "a.wav", 16, 44100.0, "a-out.wav", {}, "WAV file", 16, false, nullptr },
        { "b.aiff", 24, 48000.0, "b-out.flac", {}, "FLAC file", 24, false, nullptr },
        { "c.flac", 16, 96000.0, "c-out.aif", {}, "AIFF file", 16, false, nullptr },
        { "d.wav", 32, 48000.0, "d-out.flac", {}, "FLAC file", 24, false, "FLAC cannot keep the input's 32-bit float samples" },
        { "e.flac", 24, 44100.0, "e-out.wav", { "--bits", "16" }, "WAV file", 16, false, nullptr },
        { "f.wav", 16, 22050.0, "f-out.wav", { "--bits", "32f" }, "WAV file", 32, true, nullptr },
    };

    for (const auto& c : cases)
    {
        writeAudio (file (c.in), 2, c.inBits, c.rate, 0.5);
        juce::StringArray arguments { c.in, c.out };
        for (auto* o : c.options)
            arguments.add (o);
        const auto result = render (arguments);
        ASSERT_EQ (result.exitCode, 0) << c.in << ": " << result.err;
        // Checked in both directions: a needless note on a lossless conversion fails just as a
        // missing one does.
        EXPECT_EQ (result.err.contains ("cannot keep"), c.note != nullptr) << result.err;
        if (c.note != nullptr)
        {
            EXPECT_TRUE (result.err.contains (c.note)) << result.err;
        }

        const auto in = readAudio (file (c.in)), out = readAudio (file (c.out));
        EXPECT_EQ (out.format, c.format) << c.out;
        EXPECT_EQ (out.bits, c.bits) << c.out;
        EXPECT_EQ (out.floating, c.floating) << c.out;
        EXPECT_EQ (out.rate, c.rate) << c.out;
        ASSERT_EQ (out.samples.getNumChannels(), 2) << c.out;
        // The lengths must match before the sample loop below, which indexes both buffers with the
        // input's length.
        ASSERT_EQ (out.samples.getNumSamples(), in.samples.getNumSamples()) << c.out;

        // One step of the coarser of the two sample formats, on top of the plug-in's own
        // transparency at defaults (1e-6, as the host tests hold it).
        const auto step = std::pow (2.0f, 1.0f - static_cast<float> (std::min (in.floating ? 24 : in.bits, c.floating ? 24 : c.bits))) + 1.0e-6f;
        // For a.wav the tolerance is 2^(1-16) + 1e-6, about 3.15e-5; for b.aiff it is 2^(1-24) +
        // 1e-6, about 1.12e-6. Float counts as 24 bits because that is the precision of its
        // significand. The stride of 7 keeps the loop short and still reaches all parts of the
        // signal.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < in.samples.getNumSamples(); i += 7)
                ASSERT_NEAR (out.samples.getSample (ch, i), in.samples.getSample (ch, i), step) << c.out << " ch " << ch << " sample " << i;
    }
}

TEST_F (RenderTool, RendersMonoAsIdenticalLeftAndRightAndSaysSo)
{
    writeAudio (file ("mono.flac"), 1, 16, 48000.0, 0.5);
    const auto result = render ({ "mono.flac", "out.wav", "--report", "report.json" });
    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_TRUE (result.err.contains ("mono.flac is mono")) << result.err;

    const auto out = readAudio (file ("out.wav"));
    // Must stop the test when it fails: the loop below reads channel 1, which a one-channel buffer
    // does not have.
    ASSERT_EQ (out.samples.getNumChannels(), 2);
    for (int i = 0; i < out.samples.getNumSamples(); ++i)
        ASSERT_EQ (out.samples.getSample (0, i), out.samples.getSample (1, i)) << i;

    const auto report = reportOf ("report.json");
    EXPECT_EQ (static_cast<int> (report["inputChannels"]), 1);
    // Two identical channels have correlation 1 and lose nothing when folded to mono, so both
    // measures have a known answer here.
    EXPECT_NEAR (static_cast<double> (report["output"]["correlationLowest"]), 1.0, 2.0e-3);
    EXPECT_NEAR (static_cast<double> (report["output"]["monoFoldLossDb"]), 0.0, 1.0e-3);
}

TEST_F (RenderTool, TakesValuesAsTheirTextsAndReportsWhatThePluginMadeOfThem)
{
    // --set takes one pair or several, and may come again.
    const auto result = render ({ "in.wav", "out.wav", "--report", "report.json", "--set", "orvalume=70", "--set", "rainbow=true",
                                  "width=42.5%", "mono_below=100Hz", "--set", "glue=0", "depth = 12.34" });
    ASSERT_EQ (result.exitCode, 0) << result.err;

    const auto parameters = reportOf ("report.json")["parameters"];
    struct Expected
    {
        const char* id;
        const char* shown;
    };
    // The expected texts show what became of each value: "42.5%" loses its sign, "depth = 12.34"
    // is taken despite the spaces, and 100 Hz comes back as 100.2 Hz, so the report gives the
    // value the parameter holds, not the one typed. harmonics was never set and shows that other
    // parameters keep their defaults.
    for (const auto& e : std::vector<Expected> { { "orvalume", "70.0%" }, { "rainbow", "On" }, { "width", "42.50" }, { "mono_below", "100.2 Hz" }, { "glue", "0.00" }, { "depth", "12.34" }, { "harmonics", "100.00" } })
        EXPECT_EQ (parameters[e.id].toString(), e.shown) << e.id;

    // The text report names the settings and the measures of both sides.
    EXPECT_TRUE (result.out.contains ("mono_below=100.2 Hz")) << result.out;
    EXPECT_TRUE (result.out.contains ("lost when folded to mono")) << result.out;

    // The test signal: 0.5 and 0.3 full scale, two unrelated tones.
    const auto input = reportOf ("report.json")["input"];
    // 20·log10(0.5) = -6.02 dB and 20·log10(0.3) = -10.46 dB. Unrelated tones average out against
    // each other, hence a correlation near 0.
    EXPECT_NEAR (static_cast<double> (input["peakDbfs"][0]), -6.02, 0.01);
    EXPECT_NEAR (static_cast<double> (input["peakDbfs"][1]), -10.46, 0.01);
    EXPECT_NEAR (static_cast<double> (input["correlationAverage"]), 0.0, 0.05);
}

// The plug-in glides toward new settings; an offline render must not start with that glide.
TEST_F (RenderTool, AppliesItsSettingsFromTheFirstSample)
{
    // One second at 48 kHz is 48000 frames, just what the window up to 1000 ms below reads. A
    // shorter file would make that loop run past the end of the buffers.
    writeAudio (file ("in.wav"), 2, 24, 48000.0, 1.0);
    ASSERT_EQ (render ({ "in.wav", "out.wav", "--bits", "32f", "--set", "orvalume=100" }).exitCode, 0);
    const auto in = readAudio (file ("in.wav")), out = readAudio (file ("out.wav"));

    // How much the output differs from the input, relative to the input, over [from, to) ms.
    const auto change = [&] (int fromMs, int toMs) {
        // The result is a ratio of energies, so the loudness of the test signal cancels out. The
        // window must hold some signal, or the division has a zero below the line.
        double difference = 0.0, reference = 0.0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = fromMs * 48; i < toMs * 48; ++i)
            {
                const double d = out.samples.getSample (ch, i) - in.samples.getSample (ch, i);
                difference += d * d;
                reference += in.samples.getSample (ch, i) * static_cast<double> (in.samples.getSample (ch, i));
            }
        return difference / reference;
    };

    // The second half of the file is taken as the effect at rest, long after any glide. A ratio
    // below 1e-9, that is 90 dB under the input, counts as no effect at all, and then there is
    // nothing to compare the start with.
    const auto settled = change (500, 1000);
    if (settled < 1.0e-9)
        GTEST_SKIP() << "the signal chain in this build passes audio through unchanged";
    // The defaults are transparent, so a render that glided away from them would change almost
    // nothing in its first 10 ms. Half of the settled change leaves room for the signal itself
    // differing between the two windows.
    EXPECT_GT (change (0, 10), 0.5 * settled);
}

TEST_F (RenderTool, StateSavedByOneRenderStartsTheNext)
{
    // Also covers a value given as a word: "original" is the text --list shows at the low end of
    // mono_below.
    ASSERT_EQ (render ({ "in.wav", "first.wav", "--set", "orvalume=70", "--set", "mono_below=original", "--save-state", "saved.state" }).exitCode, 0);

    struct Case
    {
        std::vector<const char*> settings;
        const char* macroShown;
    };
    // The first row shows that the state alone brings back 70%; the second that a --set on the
    // same command line wins over the loaded state.
    for (const auto& c : std::vector<Case> { { {}, "70.0%" }, { { "--set", "orvalume=10" }, "10.0%" } })
    {
        // --force is needed from the second row on, since next.wav is then left over from the
        // first.
        juce::StringArray arguments { "in.wav", "next.wav", "--force", "--state", "saved.state", "--report", "report.json" };
        for (auto* s : c.settings)
            arguments.add (s);
        const auto result = render (arguments);
        ASSERT_EQ (result.exitCode, 0) << result.err;
        EXPECT_EQ (reportOf ("report.json")["parameters"]["orvalume"].toString(), c.macroShown);
    }
}

TEST_F (RenderTool, RefusesBadRequestsWithOneLineAndLeavesNoFileBehind)
{
    file ("notes.txt").replaceWithText ("not audio");
    // The symbolic link and the hard link below are two further names for in.wav. Comparing paths
    // as text would miss both, and a hard link cannot even be found by resolving links, so the
    // tool has to compare the files themselves.
    ASSERT_TRUE (file ("in.wav").createSymbolicLink (file ("in-link.wav"), false));
    ASSERT_EQ (::link (file ("in.wav").getFullPathName().toRawUTF8(), file ("in-hard.wav").getFullPathName().toRawUTF8()), 0);
    // A link that points to itself: the name is taken, but following it never reaches a file.
    ASSERT_EQ (::symlink ("loop.wav", file ("loop.wav").getFullPathName().toRawUTF8()), 0);
    ASSERT_TRUE (file ("a-folder").createDirectory());
    // 304 characters, more than the 255 bytes that common file systems allow for one name. The
    // string must outlive the table below, which keeps pointers into it.
    const auto tooLong = std::string (300, 'n') + ".wav";

    struct Case
    {
        std::vector<const char*> arguments;
        // In this table 2 goes with requests that are wrong in themselves or would hit a file they
        // must not replace, and 1 with files that turn out to be unreadable or impossible to
        // write.
        int exitCode;
        const char* mentions;
    };
    const std::vector<Case> cases {
        { { "in.wav", "out.wav", "--set", "loudness=3" }, 2, "no parameter \"loudness\"; the parameters are orvalume, rainbow, width" },
        { { "in.wav", "out.wav", "--set", "orvalume=150" }, 2, "out of range" },
        { { "in.wav", "out.wav", "--set", "orvalume=-20" }, 2, "out of range" },
        { { "in.wav", "out.wav", "--set", "orvalume=1e2" }, 2, "not a plain number" },
        { { "in.wav", "out.wav", "--set", "width=lots" }, 2, "not a plain number" },
        { { "in.wav", "out.wav", "--set", "mono_below=10" }, 2, "a number from 20 to 500" },
        { { "in.wav", "out.wav", "--set", "mono_below=100 kHz" }, 2, "not a plain number" },
        { { "in.wav", "out.wav", "--set", "rainbow=maybe" }, 2, "on, off, true, false, 1, 0" },
        { { "in.wav", "out.mp3" }, 2, "use .wav, .aif, .aiff or .flac" },
        { { "in.wav", "out.flac", "--bits", "32f" }, 2, "FLAC files cannot hold 32-bit float" },
        { { "in.wav", "in.wav", "--force" }, 2, "is the same file as IN" },
        { { "in.wav", "in-link.wav", "--force" }, 2, "is the same file as IN" },
        { { "in.wav", "in-hard.wav", "--force" }, 2, "is the same file as IN" },
        { { "in.wav", "out.wav", "--report", "in-link.wav" }, 2, "--report" },
        { { "in.wav", "out.wav", "--plot", "out.wav" }, 2, "is the same file as OUT" },
        { { "missing.wav", "out.wav" }, 1, "no such file" },
        { { "notes.txt", "out.wav" }, 1, "is not a WAV, AIFF or FLAC file" },
        { { "in.wav", "out.wav", "--state", "missing.state" }, 1, "cannot read the state file" },
        { { "in.wav", "no-such-folder/out.wav" }, 1, "does not exist" },
        { { "in.wav", "/proc/out.wav" }, 1, "cannot write /proc/out.wav" },
        { { "in.wav", "loop.wav", "--force" }, 2, "loop.wav exists and is not a plain file" },
        { { "in.wav", tooLong.c_str() }, 1, "File name too long" },
        { { "in.wav", "out.wav", "--report", tooLong.c_str() }, 1, "File name too long" },
        { { "in.wav", "out.wav", "--plot", "a-folder" }, 2, "--plot " },
    };

    // Taken after the links, the folder and the text file are made, so that any difference later
    // comes from the tool.
    const auto before = names();
    for (const auto& c : cases)
    {
        juce::StringArray arguments;
        for (auto* a : c.arguments)
            arguments.add (a);
        const auto result = render (arguments);
        // EXPECT rather than ASSERT, so that one wrong row does not hide the results of those
        // after it.
        EXPECT_EQ (result.exitCode, c.exitCode) << arguments.joinIntoString (" ") << ": " << result.err;
        expectOneErrorLine (result, c.mentions);
        EXPECT_EQ (names(), before) << arguments.joinIntoString (" ");
    }
    // Several rows named in.wav or a link to it as an output, with --force. The list of names
    // would not show a file that was emptied or cut, but its length does.
    EXPECT_EQ (readAudio (file ("in.wav")).samples.getNumSamples(), 48000);

    // Without the bundle there is nothing to render with.
    const auto missingPlugin = Child ({ "in.wav", "out.wav", "--plugin", "nowhere/Quorvane.vst3" }, folder).wait();
    // The child is started directly so that its command line names the missing bundle and no
    // other.
    EXPECT_EQ (missingPlugin.exitCode, 1);
    expectOneErrorLine (missingPlugin, "cannot load the plug-in");
}

TEST_F (RenderTool, ReplacesAnExistingOutOnlyWithForce)
{
    // Text instead of audio, so that the old content cannot be mistaken for a new render.
    file ("out.wav").replaceWithText ("an earlier render");
    const auto refused = render ({ "in.wav", "out.wav" });
    EXPECT_EQ (refused.exitCode, 2);
    expectOneErrorLine (refused, "exists; use --force to replace it");
    EXPECT_EQ (file ("out.wav").loadFileAsString(), "an earlier render");

    ASSERT_EQ (render ({ "in.wav", "out.wav", "--force" }).exitCode, 0);
    // Reading it back as audio proves that the text was really replaced, and by a complete file.
    EXPECT_EQ (readAudio (file ("out.wav")).samples.getNumSamples(), 48000);
}

TEST_F (RenderTool, AFailedWriteIsReportedAndKeepsTheOldOut)
{
    file ("out.wav").replaceWithText ("an earlier render");
    const auto before = names();

    // The output needs about 288 kB; writes stop at 64 kB as on a full disk.
    ChildSetup fullDisk;
    // The 288 kB are 48000 frames x 2 channels x 3 bytes. The limit of 65536 bytes therefore
    // strikes in the middle of the samples, after the output was opened and partly written.
    fullDisk.fileSizeLimit = 64 * 1024;
    const auto result = render ({ "in.wav", "out.wav", "--force" }, fullDisk);
    EXPECT_EQ (result.exitCode, 1);
    expectOneErrorLine (result, "cannot write");
    EXPECT_EQ (file ("out.wav").loadFileAsString(), "an earlier render");
    // The old text shows that OUT was not touched; the unchanged list of names shows that the
    // partly written file was removed as well.
    EXPECT_EQ (names(), before);
}

// The render itself succeeds; then the last side file cannot be moved into place (its name has
// become a folder meanwhile). OUT and the side files moved before it must be as they were.
TEST_F (RenderTool, ASideFileThatCannotBeMovedLeavesEveryFileAsItWas)
{
    // 60 seconds in blocks of 32 frames are 90000 calls into the plug-in, which keeps the render
    // busy long enough for the test to put its obstacle in place.
    writeAudio (file ("long.wav"), 2, 16, 48000.0, 60.0);
    for (auto* name : { "out.wav", "saved.state", "report.json" })
        file (name).replaceWithText (juce::String ("earlier ") + name);
    // plot.png is added although it does not exist yet: the folder made below is expected to
    // survive the run. Sorting again puts it where a fresh listing will have it, since the two
    // lists are compared in order.
    auto before = names();
    before.add ("plot.png");
    before.sort (false);

    // Started without waiting for its end, because the test has to act while the render is
    // running.
    const Child child { { "long.wav", "out.wav", "--force", "--block", "32", "--save-state", "saved.state", "--report", "report.json",
                          "--plot", "plot.png", "--plugin", bundle.getFullPathName() },
                        folder };
    // The temporary file is the sign that the checks of the arguments are over. A folder made
    // earlier would be refused at the start with exit code 2, and the moving of finished files
    // would never be tried.
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;
    while (juce::Time::getMillisecondCounter() < deadline && folder.findChildFiles (juce::File::findFiles, false, ".out.wav.part-*").isEmpty())
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    ASSERT_TRUE (file ("plot.png").createDirectory());
    // With a file inside, the folder can neither be replaced by a rename nor removed as an empty
    // directory.
    file ("plot.png").getChildFile ("keep").replaceWithText ("in the way");

    const auto result = child.wait();
    EXPECT_EQ (result.exitCode, 1);
    expectOneErrorLine (result, ("cannot move the finished file into place at " + file ("plot.png").getFullPathName()).toRawUTF8());
    // These three had finished replacements waiting, so their old texts prove that moves already
    // made were undone.
    for (auto* name : { "out.wav", "saved.state", "report.json" })
        EXPECT_EQ (file (name).loadFileAsString(), juce::String ("earlier ") + name);
    EXPECT_EQ (names(), before);
}

// Sizes and rates that the framework's writers would put into their headers wrongly. The input
// files are sparse: they hold gigabytes of silence without taking the disk space, and the tool
// must refuse before it renders any of them.
TEST_F (RenderTool, RefusesOutputsItsWritersWouldLabelWrongly)
{
    // 16-bit stereo samples 96 bytes short of 4 GiB: the size at which the WAV writer's RIFF
    // size wraps around (it turns to RF64 only at 4 GiB).
    const juce::uint32 justUnder4GiB = 0xffffffffu - 95;
    // The header ends in a data chunk that announces 4294967200 bytes but brings none. The
    // truncate call then extends the file by exactly that amount, and the hole reads as zeros,
    // which is silence.
    const auto header = wavFile ({ chunk ("fmt ", stereo16Format()) });
    const auto big = join ({ header, ByteWriter().id ("data").le32 (justUnder4GiB).done() });
    file ("big.wav").replaceWithData (big.getData(), big.getSize());
    ASSERT_EQ (::truncate (file ("big.wav").getFullPathName().toRawUTF8(), static_cast<off_t> (big.getSize() + justUnder4GiB)), 0);

    const auto atRate = [&] (const char* name, juce::uint32 rate) {
        const auto bytes = wavFile ({ chunk ("fmt ", stereo16Format (rate)), chunk ("data", stereo16 (64)) });
        file (name).replaceWithData (bytes.getData(), bytes.getSize());
    };
    // As 16-bit stereo this is 1.6e9 bytes a second, but the row below asks for 32-bit float: 8
    // bytes a frame make 3.2e9, more than a signed 32-bit integer can hold.
    atRate ("400MHz.wav", 400000000);
    atRate ("1GHz.wav", 1u << 30);
    // FLAC stores the sample rate in 20 bits, so 2^20 = 1048576 is the first rate that no longer
    // fits.
    atRate ("1MHz.wav", 1u << 20);

    struct Case
    {
        std::vector<const char*> arguments;
        const char* mentions;
    };
    const std::vector<Case> cases {
        { { "big.wav", "out.wav" }, "cannot write a 16-bit WAV file of 4294967200 bytes of samples: that is just under 4 GiB" },
        { { "big.wav", "out.aif" }, "cannot write a 16-bit AIFF file of 4294967200 bytes of samples: AIFF holds less than 4 GiB" },
        { { "400MHz.wav", "out.wav", "--bits", "32f" }, "cannot write a 32-bit float WAV file at 400000000 Hz" },
        { { "1GHz.wav", "out.aif" }, "cannot write a 16-bit AIFF file at 1073741824 Hz" },
        { { "1MHz.wav", "out.flac" }, "cannot write a 16-bit FLAC file at 1048576 Hz" },
    };

    const auto before = names();
    ChildSetup quick;
    // Working through gigabytes of samples would take longer than this, so a refusal that comes
    // only after the render shows up as a timeout.
    quick.timeLimitSeconds = 20;
    for (const auto& c : cases)
    {
        juce::StringArray arguments;
        for (auto* a : c.arguments)
            arguments.add (a);
        const auto result = render (arguments, quick);
        EXPECT_FALSE (result.timedOut) << arguments.joinIntoString (" ");
        EXPECT_EQ (result.exitCode, 1) << arguments.joinIntoString (" ") << ": " << result.err;
        expectOneErrorLine (result, c.mentions);
        EXPECT_EQ (names(), before) << arguments.joinIntoString (" ");
    }
}

// A state that the plug-in ignores must not pass for one it took.
TEST_F (RenderTool, TakesOnlyStatesThePluginAccepts)
{
    // A state the plug-in wrote itself gives the accepted row, and its first half gives one that
    // begins correctly but is incomplete.
    ASSERT_EQ (render ({ "in.wav", "first.wav", "--save-state", "defaults.state" }).exitCode, 0);
    const auto saved = file ("defaults.state").loadFileAsString();
    file ("half.state").replaceWithText (saved.substring (0, saved.length() / 2));
    file ("text.state").replaceWithText ("orvalume=70");
    file ("empty.state").create();
    // Opening a pipe for reading blocks until somebody writes to it, and nobody does here. The
    // tool has to look at the kind of file first, or this row hangs.
    ASSERT_EQ (::mkfifo (file ("pipe.state").getFullPathName().toRawUTF8(), 0600), 0);
    file ("big.state").create();
    // 2 << 20 is 2097152, the number the message must quote. The file is a hole and takes up no
    // such space on disk.
    ASSERT_EQ (::truncate (file ("big.state").getFullPathName().toRawUTF8(), 2 << 20), 0);

    struct Case
    {
        const char* state;
        int exitCode;
        // Null marks the accepted row, where no error line is expected and OUT is replaced.
        const char* mentions;
    };
    const std::vector<Case> cases {
        // Loading it changes nothing a fresh instance saves, yet the plug-in takes it.
        { "defaults.state", 0, nullptr },
        { "half.state", 1, "the plug-in did not accept the state in" },
        { "text.state", 1, "the plug-in did not accept the state in" },
        { "empty.state", 1, "empty.state: it is empty" },
        { "pipe.state", 1, "pipe.state: a named pipe, not a file" },
        { "/dev/zero", 1, "cannot read the state file /dev/zero: a device, not a file" },
        { "big.state", 1, "holds 2097152 bytes; the plug-in's states are far smaller than 1" },
    };

    file ("out.wav").replaceWithText ("an earlier render");
    const auto before = names();
    for (const auto& c : cases)
    {
        const auto result = render ({ "in.wav", "out.wav", "--force", "--state", c.state });
        EXPECT_EQ (result.exitCode, c.exitCode) << c.state << ": " << result.err;
        if (c.mentions != nullptr)
        {
            expectOneErrorLine (result, c.mentions);
            EXPECT_EQ (file ("out.wav").loadFileAsString(), "an earlier render") << c.state;
        }
        // Done after each row, because the accepted state has just overwritten OUT and the next
        // row expects the old text again.
        file ("out.wav").replaceWithText ("an earlier render");
        EXPECT_EQ (names(), before) << c.state;
    }
}

TEST_F (RenderTool, WarnsWhenTheInputIsNotANumberOrTheOutputClips)
{
    // Every fifth sample of the left channel is NaN or infinite; the right channel is 3 times full scale.
    ByteWriter samples;
    for (int i = 0; i < testFrames; ++i)
    {
        // NaN falls on frames 0, 10, 20 and so on, infinity on 5, 15, 25, so both kinds occur
        // equally often.
        const auto left = i % 5 == 0 ? (i % 10 == 0 ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity())
                                     : 0.25f * static_cast<float> (std::sin (0.05 * i));
        const auto right = 3.0f * static_cast<float> (std::sin (0.03 * i));
        // le32 takes integers, so the bits of each float are copied unchanged into a word. A
        // conversion by value would lose the fraction, and NaN and infinity have no integer value
        // at all.
        juce::uint32 words[2];
        std::memcpy (&words[0], &left, 4);
        std::memcpy (&words[1], &right, 4);
        samples.le32 (words[0]).le32 (words[1]);
    }
    // Format tag 3 is IEEE float in WAV; a frame is 2 x 4 = 8 bytes. Integer samples could hold
    // neither NaN nor values beyond full scale.
    const auto bytes = wavFile ({ chunk ("fmt ", wavFormat (3, 2, 48000, 8, 32)), chunk ("data", samples.done()) });
    file ("odd.wav").replaceWithData (bytes.getData(), bytes.getSize());

    struct Case
    {
        const char* bits;
        bool clips;
    };
    for (const auto& c : std::vector<Case> { { "16", true }, { "32f", false } })
    {
        const auto result = render ({ "odd.wav", "out.wav", "--force", "--bits", c.bits, "--report", "report.json" });
        ASSERT_EQ (result.exitCode, 0) << result.err;
        const auto report = reportOf ("report.json");
        // Only the left channel has such samples, one frame in five, which gives the 960 in the
        // warning.
        EXPECT_EQ (static_cast<int> (report["input"]["nonFiniteSamples"]), testFrames / 5);
        EXPECT_TRUE (result.err.contains ("warning: odd.wav holds 960 samples that are not numbers (NaN) or infinite")) << result.err;

        const auto overs = static_cast<int> (report["output"]["samplesOverFullScale"]);
        // A sine of 3 times full scale is beyond it for 1 - 2·asin(1/3)/π, about 78% of the time.
        // A quarter is a loose lower bound that does not depend on what the plug-in does to the
        // peaks.
        EXPECT_GT (overs, testFrames / 4);
        // The report counts the overs for both depths, but the warning belongs to the 16-bit file
        // alone: float samples keep values above full scale, so nothing is lost there.
        EXPECT_EQ (result.err.contains ("warning: " + juce::String (overs) + " samples of the output went over full scale"), c.clips) << result.err;
        EXPECT_EQ (result.err.contains ("were clipped in the 16-bit file"), c.clips) << result.err;
    }
}

TEST_F (RenderTool, AnInterruptedRenderRemovesItsTemporaryFileAndKeepsTheOldOut)
{
    // Long enough that the render is surely still running when the signal arrives.
    writeAudio (file ("long.wav"), 2, 16, 48000.0, 60.0);
    file ("out.wav").replaceWithText ("an earlier render");
    const auto before = names();

    // SIGSEGV stands for a crash, in a plug-in say.
    for (const auto signalNumber : { SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGSEGV })
    {
        // A fresh child for each signal, since each one ends its process. The small blocks slow
        // the render down.
        const Child child { { "long.wav", "out.wav", "--force", "--block", "32", "--plugin", bundle.getFullPathName() }, folder };
        const auto deadline = juce::Time::getMillisecondCounter() + 20000;
        while (juce::Time::getMillisecondCounter() < deadline
               && folder.findChildFiles (juce::File::findFiles, false, ".out.wav.part-*").isEmpty())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        // Sent once the temporary file has appeared, so that there is something to clean up.
        child.sendSignal (signalNumber);

        const auto result = child.wait();
        // The tool has to end by the signal it was sent, not with an exit code of its own, so that
        // a calling shell or script can tell an interruption from a failure.
        EXPECT_EQ (result.signal, signalNumber) << result.err;
        EXPECT_EQ (file ("out.wav").loadFileAsString(), "an earlier render");
        EXPECT_EQ (names(), before);
        // Standard error is a file here, so there is no progress bar in it.
        EXPECT_FALSE (result.err.contains ("real time")) << result.err;
    }
}

TEST_F (RenderTool, ShowsProgressOnATerminalForLongFilesOnly)
{
    writeAudio (file ("long.wav"), 2, 16, 48000.0, 6.0);
    struct Case
    {
        const char* in;
        std::vector<const char*> options;
        bool bar;
    };
    // Each of the last two rows changes one thing against the first: --quiet silences the bar on a
    // long file, and the short input never gets one.
    const std::vector<Case> cases { { "long.wav", {}, true }, { "long.wav", { "--quiet" }, false }, { "in.wav", {}, false } };
    for (const auto& c : cases)
    {
        juce::StringArray arguments { c.in, "out.wav", "--force", "--plugin", bundle.getFullPathName() };
        for (auto* o : c.options)
            arguments.add (o);
        ChildSetup onTerminal;
        // Standard error must be a terminal here; with a file in its place no row would show a
        // bar.
        onTerminal.errorsToTerminal = true;
        const auto result = Child (arguments, folder, onTerminal).wait();
        ASSERT_EQ (result.exitCode, 0) << result.err;
        EXPECT_EQ (result.err.contains ("x real time"), c.bar) << arguments.joinIntoString (" ") << ": " << result.err;
    }
}

TEST_F (RenderTool, ListsTheNineParametersWithTheirTexts)
{
    const auto result = render ({ "--list" });
    ASSERT_EQ (result.exitCode, 0) << result.err;
    // The line break before and the space after make the id a whole word at the start of a line.
    // Without the space, "rainbow" would also be found in the line for "rainbow_amount".
    for (auto* id : { "orvalume", "rainbow", "width", "harmonics", "micro_delay", "depth", "glue", "rainbow_amount", "mono_below" })
        EXPECT_TRUE (result.out.contains ("\n" + juce::String (id) + " ")) << id;
    EXPECT_TRUE (result.out.contains ("ORIGINAL, 20.0 Hz .. 500.0 Hz")) << result.out;
    EXPECT_TRUE (result.out.contains ("0.0% .. 100.0%")) << result.out;
}

TEST_F (RenderTool, PrintsTheProjectsVersion)
{
    const auto result = render ({ "--version" });
    EXPECT_EQ (result.exitCode, 0) << result.err;
    // The version macro is a string literal that the compiler joins with its neighbours, so the
    // build has to define it with quotes.
    EXPECT_EQ (result.out, "quorvane-render " QUORVANE_EXPECTED_VERSION "\n");
    EXPECT_EQ (result.err, "");
}

TEST_F (RenderTool, MakesItsOwnExampleMaterial)
{
    const auto result = render ({ "--make-example", "example.wav" });
    ASSERT_EQ (result.exitCode, 0) << result.err;
    const auto example = readAudio (file ("example.wav"));
    EXPECT_EQ (example.rate, 48000.0);
    ASSERT_EQ (example.samples.getNumChannels(), 2);
    // The magnitude is taken over both channels, so the louder one has to peak at -3 dB, about
    // 0.71 of full scale.
    EXPECT_NEAR (juce::Decibels::gainToDecibels (example.samples.getMagnitude (0, example.samples.getNumSamples())), -3.0f, 0.01f);

    // A stereo picture for the effect to work on: neither mono nor silent in a side.
    double side = 0.0, mid = 0.0;
    for (int i = 0; i < example.samples.getNumSamples(); ++i)
    {
        const auto l = example.samples.getSample (0, i), r = example.samples.getSample (1, i);
        // The usual factor of one half is left out of both sums because it cancels in the ratio.
        // Equal channels would give 0, and a silent side would give 1, as l - r and l + r then
        // have the same size; the limits below exclude both.
        side += (l - r) * (l - r);
        mid += (l + r) * (l + r);
    }
    EXPECT_GT (side / mid, 0.01);
    EXPECT_LT (side / mid, 0.5);
}

TEST_F (RenderTool, DrawsThePlotAndCapturesTheEditorWindow)
{
    // Comes before the check for a display, so that this half also runs on machines that have
    // none.
    ChildSetup noDisplay;
    noDisplay.withoutDisplay = true;
    const auto withoutDisplay = render ({ "in.wav", "out.wav", "--snapshot", "editor.png" }, noDisplay);
    EXPECT_EQ (withoutDisplay.exitCode, 1);
    expectOneErrorLine (withoutDisplay, "--snapshot needs an X display");
    // The audio could have been rendered without a display, but a request that cannot be met in
    // full must leave no part of it behind.
    EXPECT_FALSE (file ("out.wav").exists());

    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no X display for the snapshot";

    const auto result = render ({ "in.wav", "out.wav", "--snapshot", "editor.png", "--plot", "plot.png" });
    ASSERT_EQ (result.exitCode, 0) << result.err;

    const auto plot = juce::ImageFileFormat::loadFrom (file ("plot.png"));
    // An image that failed to load has width 0, so these sizes also catch a missing or broken
    // plot.
    EXPECT_EQ (plot.getWidth(), 1400);
    EXPECT_EQ (plot.getHeight(), 820);
    expectAPaintedEditor (file ("editor.png"));
}

// As the README has users run it: under xvfb-run or a bare Xvfb, where no window manager has
// made the atoms that the framework only looks up.
TEST_F (RenderTool, CapturesTheEditorOnADisplayNobodyPrepared)
{
    // Element 0 is the end to read from, element 1 the one to write to. The server inherits the
    // latter and reports its display number through it.
    int displayNumber[2];
    ASSERT_EQ (::pipe (displayNumber), 0);
    const auto server = ::fork();
    // The forked copy becomes Xvfb. If the program cannot be started, _exit ends the copy at once;
    // otherwise a second process would run on through the tests.
    if (server == 0)
    {
        ::close (displayNumber[0]);
        const auto nothing = ::open ("/dev/null", O_WRONLY);
        ::dup2 (nothing, STDOUT_FILENO);
        ::dup2 (nothing, STDERR_FILENO);
        // A fresh server on a display number of its own choosing, which it writes to the pipe.
        const auto fd = std::to_string (displayNumber[1]);
        ::execlp ("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", static_cast<char*> (nullptr));
        ::_exit (127);
    }
    ::close (displayNumber[1]);
    // The parent has closed its own copy of the writing end, so the read below returns 0 when Xvfb
    // ends without a word, and the string stays empty. With that copy open the loop would wait
    // forever.
    std::string number;
    for (char c; ::read (displayNumber[0], &c, 1) == 1 && c != '\n';)
        number += c;
    ::close (displayNumber[0]);

    // Kept outside the block so that the checks can wait until the server is stopped and reaped. A
    // failed ASSERT or a skip returns from the test at once and would leave Xvfb running.
    Finished result;
    if (! number.empty())
    {
        ChildSetup bare;
        bare.display = ":" + juce::String (number);
        result = render ({ "in.wav", "out.wav", "--snapshot", "editor.png", "--set", "orvalume=100" }, bare);
    }
    ::kill (server, SIGTERM);
    ::waitpid (server, nullptr, 0);
    if (number.empty())
        GTEST_SKIP() << "Xvfb did not start";

    ASSERT_EQ (result.exitCode, 0) << result.err;
    // Nothing at all may appear on standard error, so complaints from the window system fail the
    // test even when the picture is good.
    EXPECT_EQ (result.err, "");
    expectAPaintedEditor (file ("editor.png"));
}
