// quorvane-render run as a user runs it: a child process on real files, with the freshly built
// bundle. Every failure must leave OUT as it was and no temporary file behind.
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#if __APPLE__
 #include <util.h>
#else
 #include <pty.h>
#endif
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
const juce::File tool { QUORVANE_RENDER_TOOL };
const juce::File bundle { QUORVANE_TEST_BUNDLE };
constexpr double pi = 3.141592653589793;

struct ChildSetup
{
    bool withoutDisplay = false;
    rlim_t fileSizeLimit = 0;     // bytes; 0 for none
    bool errorsToTerminal = false;  // standard error on a pseudo-terminal, as in a shell
};

struct Finished
{
    int exitCode = -1;
    int signal = 0;
    juce::String out, err;
};

class Child
{
public:
    Child (const juce::StringArray& arguments, const juce::File& folder, ChildSetup setup = {})
        : outFile (folder.getChildFile ("stdout.txt")), errFile (folder.getChildFile ("stderr.txt"))
    {
        std::vector<std::string> strings { tool.getFullPathName().toStdString() };
        for (const auto& a : arguments)
            strings.push_back (a.toStdString());
        std::vector<char*> argv;
        for (auto& s : strings)
            argv.push_back (s.data());
        argv.push_back (nullptr);

        int terminal = -1;
        if (setup.errorsToTerminal)
            ::openpty (&terminalReader, &terminal, nullptr, nullptr, nullptr);

        pid = ::fork();
        if (pid == 0)
        {
            ::dup2 (::open (outFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDOUT_FILENO);
            ::dup2 (terminal >= 0 ? terminal : ::open (errFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDERR_FILENO);
            ::chdir (folder.getFullPathName().toRawUTF8());
            if (setup.withoutDisplay)
                ::unsetenv ("DISPLAY");
            if (setup.fileSizeLimit > 0)
            {
                // Writes past the limit fail with EFBIG, as they would with ENOSPC on a full disk.
                const rlimit limit { setup.fileSizeLimit, setup.fileSizeLimit };
                ::setrlimit (RLIMIT_FSIZE, &limit);
                ::signal (SIGXFSZ, SIG_IGN);
            }
            ::execv (argv[0], argv.data());
            ::_exit (127);
        }
        if (terminal >= 0)
            ::close (terminal);
    }

    void sendSignal (int signalNumber) const { ::kill (pid, signalNumber); }

    Finished wait() const
    {
        // What goes to a terminal is read while the child runs, so that it never blocks on it.
        juce::MemoryOutputStream terminalText;
        if (terminalReader >= 0)
        {
            char buffer[4096];
            for (ssize_t n; (n = ::read (terminalReader, buffer, sizeof (buffer))) > 0;)
                terminalText.write (buffer, static_cast<size_t> (n));
            ::close (terminalReader);
        }

        int status = 0;
        ::waitpid (pid, &status, 0);
        Finished f;
        if (WIFEXITED (status))
            f.exitCode = WEXITSTATUS (status);
        if (WIFSIGNALED (status))
            f.signal = WTERMSIG (status);
        f.out = outFile.loadFileAsString();
        f.err = terminalReader >= 0 ? terminalText.toString() : errFile.loadFileAsString();
        outFile.deleteFile();
        errFile.deleteFile();
        return f;
    }

private:
    juce::File outFile, errFile;
    int terminalReader = -1;
    pid_t pid = -1;
};

std::unique_ptr<juce::AudioFormat> formatFor (const juce::File& file)
{
    const auto extension = file.getFileExtension();
    if (extension == ".flac")
        return std::make_unique<juce::FlacAudioFormat>();
    if (extension == ".aiff" || extension == ".aif")
        return std::make_unique<juce::AiffAudioFormat>();
    return std::make_unique<juce::WavAudioFormat>();
}

// A test signal that tells the channels apart: 440 Hz on the left, 660 Hz on the right.
float testSample (int channel, int i, double rate)
{
    return channel == 0 ? 0.5f * static_cast<float> (std::sin (2.0 * pi * 440.0 * i / rate))
                        : 0.3f * static_cast<float> (std::sin (2.0 * pi * 660.0 * i / rate));
}

void writeAudio (const juce::File& file, int channels, int bits, double rate, double seconds)
{
    juce::AudioBuffer<float> buffer { channels, static_cast<int> (seconds * rate) };
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, testSample (ch, i, rate));

    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer { formatFor (file)->createWriterFor (stream.get(), rate, static_cast<unsigned> (channels), bits, {}, 0) };
    ASSERT_NE (writer, nullptr) << file.getFileName();
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()));
}

struct Audio
{
    juce::String format;
    int bits = 0;
    bool floating = false;
    double rate = 0.0;
    juce::AudioBuffer<float> samples;
};

Audio readAudio (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader { formats.createReaderFor (file) };
    if (reader == nullptr)
        return {};
    Audio audio { reader->getFormatName(), static_cast<int> (reader->bitsPerSample), reader->usesFloatingPointData, reader->sampleRate,
                  juce::AudioBuffer<float> (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples)) };
    reader->read (&audio.samples, 0, audio.samples.getNumSamples(), 0, true, true);
    return audio;
}

class RenderTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("quorvane-render-test", "");
        ASSERT_TRUE (folder.createDirectory());
        writeAudio (file ("in.wav"), 2, 24, 48000.0, 1.0);
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    // Runs the tool in the test folder with the freshly built bundle.
    Finished render (juce::StringArray arguments, ChildSetup setup = {}) const
    {
        arguments.addArray ({ "--plugin", bundle.getFullPathName() });
        return Child (arguments, folder, setup).wait();
    }

    // The names in the folder, so that a leftover temporary file shows up.
    juce::StringArray names() const
    {
        juce::StringArray found;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
            found.add (entry.getFile().getFileName());
        found.sort (false);
        return found;
    }

    juce::var reportOf (const juce::String& name) const { return juce::JSON::parse (file (name)); }

    juce::File folder;
};

void expectOneErrorLine (const Finished& f, const char* mentions)
{
    EXPECT_TRUE (f.err.startsWith ("quorvane-render: error: ")) << f.err;
    EXPECT_EQ (f.err.trimEnd().indexOfChar ('\n'), -1) << f.err;
    EXPECT_TRUE (f.err.contains (mentions)) << "expected \"" << mentions << "\" in: " << f.err;
}
} // namespace

TEST_F (RenderTool, KeepsRateLengthAndDepthAcrossFormatsAndIsTransparentAtDefaults)
{
    struct Case
    {
        const char* in; int inBits; double rate; const char* out; std::vector<const char*> options;
        const char* format; int bits; bool floating; const char* note;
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
        ASSERT_EQ (out.samples.getNumSamples(), in.samples.getNumSamples()) << c.out;

        // One step of the coarser of the two sample formats, on top of the plug-in's own
        // transparency at defaults (1e-6, as the host tests hold it).
        const auto step = std::pow (2.0f, 1.0f - static_cast<float> (std::min (in.floating ? 24 : in.bits, c.floating ? 24 : c.bits))) + 1.0e-6f;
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
    ASSERT_EQ (out.samples.getNumChannels(), 2);
    for (int i = 0; i < out.samples.getNumSamples(); ++i)
        ASSERT_EQ (out.samples.getSample (0, i), out.samples.getSample (1, i)) << i;

    const auto report = reportOf ("report.json");
    EXPECT_EQ (static_cast<int> (report["inputChannels"]), 1);
    EXPECT_NEAR (static_cast<double> (report["output"]["correlationLowest"]), 1.0, 2.0e-3);
    EXPECT_NEAR (static_cast<double> (report["output"]["monoFoldLossDb"]), 0.0, 1.0e-3);
}

TEST_F (RenderTool, TakesValuesAsTheirTextsAndReportsWhatThePluginMadeOfThem)
{
    const auto result = render ({ "in.wav", "out.wav", "--report", "report.json", "--set", "orvalume=70", "--set", "rainbow=true",
                                  "--set", "width=42.5%", "--set", "mono_below=100Hz", "--set", "glue=0", "--set", "depth = 12.34" });
    ASSERT_EQ (result.exitCode, 0) << result.err;

    const auto parameters = reportOf ("report.json")["parameters"];
    struct Expected { const char* id; const char* shown; };
    for (const auto& e : std::vector<Expected> { { "orvalume", "70.0%" }, { "rainbow", "On" }, { "width", "42.50" }, { "mono_below", "100.2 Hz" },
                                                 { "glue", "0.00" }, { "depth", "12.34" }, { "harmonics", "100.00" } })
        EXPECT_EQ (parameters[e.id].toString(), e.shown) << e.id;

    // The text report names the settings and the measures of both sides.
    EXPECT_TRUE (result.out.contains ("mono_below=100.2 Hz")) << result.out;
    EXPECT_TRUE (result.out.contains ("lost when folded to mono")) << result.out;

    // The test signal: 0.5 and 0.3 full scale, two unrelated tones.
    const auto input = reportOf ("report.json")["input"];
    EXPECT_NEAR (static_cast<double> (input["peakDbfs"][0]), -6.02, 0.01);
    EXPECT_NEAR (static_cast<double> (input["peakDbfs"][1]), -10.46, 0.01);
    EXPECT_NEAR (static_cast<double> (input["correlationAverage"]), 0.0, 0.05);
}

// The plug-in glides toward new settings; an offline render must not start with that glide.
TEST_F (RenderTool, AppliesItsSettingsFromTheFirstSample)
{
    writeAudio (file ("in.wav"), 2, 24, 48000.0, 1.0);
    ASSERT_EQ (render ({ "in.wav", "out.wav", "--bits", "32f", "--set", "orvalume=100" }).exitCode, 0);
    const auto in = readAudio (file ("in.wav")), out = readAudio (file ("out.wav"));

    // How much the output differs from the input, relative to the input, over [from, to) ms.
    const auto change = [&] (int fromMs, int toMs)
    {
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

    const auto settled = change (500, 1000);
    if (settled < 1.0e-9)
        GTEST_SKIP() << "the signal chain in this build passes audio through unchanged";
    EXPECT_GT (change (0, 10), 0.5 * settled);
}

TEST_F (RenderTool, StateSavedByOneRenderStartsTheNext)
{
    ASSERT_EQ (render ({ "in.wav", "first.wav", "--set", "orvalume=70", "--set", "mono_below=original", "--save-state", "saved.state" }).exitCode, 0);

    struct Case { std::vector<const char*> settings; const char* macroShown; };
    for (const auto& c : std::vector<Case> { { {}, "70.0%" }, { { "--set", "orvalume=10" }, "10.0%" } })
    {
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
    ASSERT_TRUE (file ("in.wav").createSymbolicLink (file ("in-link.wav"), false));
    ASSERT_EQ (::link (file ("in.wav").getFullPathName().toRawUTF8(), file ("in-hard.wav").getFullPathName().toRawUTF8()), 0);

    struct Case { std::vector<const char*> arguments; int exitCode; const char* mentions; };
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
    };

    const auto before = names();
    for (const auto& c : cases)
    {
        juce::StringArray arguments;
        for (auto* a : c.arguments)
            arguments.add (a);
        const auto result = render (arguments);
        EXPECT_EQ (result.exitCode, c.exitCode) << arguments.joinIntoString (" ") << ": " << result.err;
        expectOneErrorLine (result, c.mentions);
        EXPECT_EQ (names(), before) << arguments.joinIntoString (" ");
    }
    EXPECT_EQ (readAudio (file ("in.wav")).samples.getNumSamples(), 48000);

    // Without the bundle there is nothing to render with.
    const auto missingPlugin = Child ({ "in.wav", "out.wav", "--plugin", "nowhere/Quorvane.vst3" }, folder).wait();
    EXPECT_EQ (missingPlugin.exitCode, 1);
    expectOneErrorLine (missingPlugin, "cannot load the plug-in");
}

TEST_F (RenderTool, ReplacesAnExistingOutOnlyWithForce)
{
    file ("out.wav").replaceWithText ("an earlier render");
    const auto refused = render ({ "in.wav", "out.wav" });
    EXPECT_EQ (refused.exitCode, 2);
    expectOneErrorLine (refused, "exists; use --force to replace it");
    EXPECT_EQ (file ("out.wav").loadFileAsString(), "an earlier render");

    ASSERT_EQ (render ({ "in.wav", "out.wav", "--force" }).exitCode, 0);
    EXPECT_EQ (readAudio (file ("out.wav")).samples.getNumSamples(), 48000);
}

TEST_F (RenderTool, AFailedWriteIsReportedAndKeepsTheOldOut)
{
    file ("out.wav").replaceWithText ("an earlier render");
    const auto before = names();

    // The output needs about 288 kB; writes stop at 64 kB as on a full disk.
    const auto result = render ({ "in.wav", "out.wav", "--force" }, { false, 64 * 1024 });
    EXPECT_EQ (result.exitCode, 1);
    expectOneErrorLine (result, "cannot write");
    EXPECT_EQ (file ("out.wav").loadFileAsString(), "an earlier render");
    EXPECT_EQ (names(), before);
}

TEST_F (RenderTool, AnInterruptedRenderRemovesItsTemporaryFileAndKeepsTheOldOut)
{
    // Long enough that the render is surely still running when the signal arrives.
    writeAudio (file ("long.wav"), 2, 16, 48000.0, 60.0);
    file ("out.wav").replaceWithText ("an earlier render");
    const auto before = names();

    for (const auto signalNumber : { SIGINT, SIGTERM })
    {
        const Child child { { "long.wav", "out.wav", "--force", "--block", "32", "--plugin", bundle.getFullPathName() }, folder };
        const auto deadline = juce::Time::getMillisecondCounter() + 20000;
        while (juce::Time::getMillisecondCounter() < deadline
               && folder.findChildFiles (juce::File::findFiles, false, ".out.wav.part-*").isEmpty())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        child.sendSignal (signalNumber);

        const auto result = child.wait();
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
    struct Case { const char* in; std::vector<const char*> options; bool bar; };
    const std::vector<Case> cases { { "long.wav", {}, true }, { "long.wav", { "--quiet" }, false }, { "in.wav", {}, false } };
    for (const auto& c : cases)
    {
        juce::StringArray arguments { c.in, "out.wav", "--force", "--plugin", bundle.getFullPathName() };
        for (auto* o : c.options)
            arguments.add (o);
        const auto result = Child (arguments, folder, { false, 0, true }).wait();
        ASSERT_EQ (result.exitCode, 0) << result.err;
        EXPECT_EQ (result.err.contains ("x real time"), c.bar) << arguments.joinIntoString (" ") << ": " << result.err;
    }
}

TEST_F (RenderTool, ListsTheNineParametersWithTheirTexts)
{
    const auto result = render ({ "--list" });
    ASSERT_EQ (result.exitCode, 0) << result.err;
    for (auto* id : { "orvalume", "rainbow", "width", "harmonics", "micro_delay", "depth", "glue", "rainbow_amount", "mono_below" })
        EXPECT_TRUE (result.out.contains ("\n" + juce::String (id) + " ")) << id;
    EXPECT_TRUE (result.out.contains ("ORIGINAL, 20.0 Hz .. 500.0 Hz")) << result.out;
    EXPECT_TRUE (result.out.contains ("0.0% .. 100.0%")) << result.out;
}

TEST_F (RenderTool, MakesItsOwnExampleMaterial)
{
    const auto result = render ({ "--make-example", "example.wav" });
    ASSERT_EQ (result.exitCode, 0) << result.err;
    const auto example = readAudio (file ("example.wav"));
    EXPECT_EQ (example.rate, 48000.0);
    ASSERT_EQ (example.samples.getNumChannels(), 2);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (example.samples.getMagnitude (0, example.samples.getNumSamples())), -3.0f, 0.01f);

    // A stereo picture for the effect to work on: neither mono nor silent in a side.
    double side = 0.0, mid = 0.0;
    for (int i = 0; i < example.samples.getNumSamples(); ++i)
    {
        const auto l = example.samples.getSample (0, i), r = example.samples.getSample (1, i);
        side += (l - r) * (l - r);
        mid += (l + r) * (l + r);
    }
    EXPECT_GT (side / mid, 0.01);
    EXPECT_LT (side / mid, 0.5);
}

TEST_F (RenderTool, DrawsThePlotAndCapturesTheEditorWindow)
{
    const auto withoutDisplay = render ({ "in.wav", "out.wav", "--snapshot", "editor.png" }, { true, 0 });
    EXPECT_EQ (withoutDisplay.exitCode, 1);
    expectOneErrorLine (withoutDisplay, "--snapshot needs an X display");
    EXPECT_FALSE (file ("out.wav").exists());

    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no X display for the snapshot";

    const auto result = render ({ "in.wav", "out.wav", "--snapshot", "editor.png", "--plot", "plot.png" });
    ASSERT_EQ (result.exitCode, 0) << result.err;

    const auto plot = juce::ImageFileFormat::loadFrom (file ("plot.png"));
    EXPECT_EQ (plot.getWidth(), 1400);
    EXPECT_EQ (plot.getHeight(), 820);

    // A blank capture is black; the editor paints its whole window.
    const auto editor = juce::ImageFileFormat::loadFrom (file ("editor.png"));
    ASSERT_TRUE (editor.isValid());
    EXPECT_EQ (editor.getWidth(), 750);
    EXPECT_EQ (editor.getHeight(), 730);
    int black = 0;
    for (int y = 0; y < editor.getHeight(); y += 10)
        for (int x = 0; x < editor.getWidth(); x += 10)
            black += editor.getPixelAt (x, y).getBrightness() < 0.02f ? 1 : 0;
    EXPECT_LT (black, 75 * 73 / 2);
}
