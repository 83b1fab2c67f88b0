// Runs the built quorvane-render as a user runs it: a child process in a folder of its own, on
// real files, with the freshly built bundle, under limits of time, memory and file size.
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#if __APPLE__
 #include <util.h>
#else
 #include <pty.h>
#endif
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tooltest
{
inline const juce::File tool { QUORVANE_RENDER_TOOL };
inline const juce::File bundle { QUORVANE_TEST_BUNDLE };
constexpr double pi = 3.141592653589793;

struct ChildSetup
{
    bool withoutDisplay = false;
    rlim_t fileSizeLimit = 0;      // bytes; 0 for none
    bool errorsToTerminal = false; // standard error on a pseudo-terminal, as in a shell
    rlim_t addressSpaceLimit = 0;  // bytes; 0 for none
    juce::String display;          // DISPLAY for the child; empty to keep the test's own
    double timeLimitSeconds = 120; // then the child is killed, so a hang fails the test instead of stalling it
    bool ownProcessGroup = false;  // as a shell starts a job, so that sendSignalToGroup is a Ctrl-C
};

struct Finished
{
    int exitCode = -1;
    int signal = 0;
    bool timedOut = false;
    double seconds = 0;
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
            if (setup.ownProcessGroup)
                ::setpgid (0, 0);
            if (setup.withoutDisplay)
                ::unsetenv ("DISPLAY");
            if (setup.display.isNotEmpty())
                ::setenv ("DISPLAY", setup.display.toRawUTF8(), 1);
            if (setup.addressSpaceLimit > 0)
            {
                const rlimit limit { setup.addressSpaceLimit, setup.addressSpaceLimit };
                ::setrlimit (RLIMIT_AS, &limit);
            }
            // A signal that dumps core (SIGQUIT) would leave a core file in the test folder.
            const rlimit noCore { 0, 0 };
            ::setrlimit (RLIMIT_CORE, &noCore);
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
        if (setup.ownProcessGroup)
            ::setpgid (pid, pid); // also here, so that the group exists before fork returns
        if (terminal >= 0)
            ::close (terminal);
        timeLimit = setup.timeLimitSeconds;
    }

    pid_t processId() const noexcept { return pid; }
    void sendSignal (int signalNumber) const { ::kill (pid, signalNumber); }
    // To the child and everything it started, as a terminal sends Ctrl-C (needs ownProcessGroup).
    void sendSignalToGroup (int signalNumber) const { ::kill (-pid, signalNumber); }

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

        Finished f;
        int status = 0;
        const auto start = std::chrono::steady_clock::now();
        const auto elapsed = [&] { return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count(); };
        while (::waitpid (pid, &status, WNOHANG) == 0)
        {
            if (elapsed() > timeLimit)
            {
                ::kill (pid, SIGKILL);
                ::waitpid (pid, &status, 0);
                f.timedOut = true;
                break;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
        f.seconds = elapsed();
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
    double timeLimit = 0;
};

inline std::unique_ptr<juce::AudioFormat> formatFor (const juce::File& file)
{
    const auto extension = file.getFileExtension();
    if (extension == ".flac")
        return std::make_unique<juce::FlacAudioFormat>();
    if (extension == ".aiff" || extension == ".aif")
        return std::make_unique<juce::AiffAudioFormat>();
    return std::make_unique<juce::WavAudioFormat>();
}

// A test signal that tells the channels apart: 440 Hz on the left, 660 Hz on the right.
inline float testSample (int channel, int i, double rate)
{
    return channel == 0 ? 0.5f * static_cast<float> (std::sin (2.0 * pi * 440.0 * i / rate))
                        : 0.3f * static_cast<float> (std::sin (2.0 * pi * 660.0 * i / rate));
}

inline void writeAudio (const juce::File& file, int channels, int bits, double rate, double seconds)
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

inline Audio readAudio (const juce::File& file)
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

    // The names in the folder (or a folder in it), so that a leftover temporary file shows up.
    juce::StringArray names (const juce::String& subfolder = {}) const
    {
        juce::StringArray found;
        const auto where = subfolder.isEmpty() ? folder : file (subfolder);
        for (const auto& entry : juce::RangedDirectoryIterator (where, false, "*", juce::File::findFilesAndDirectories))
            found.add (entry.getFile().getFileName());
        found.sort (false);
        return found;
    }

    juce::var reportOf (const juce::String& name) const { return juce::JSON::parse (file (name)); }

    juce::File folder;
};

inline void expectOneErrorLine (const Finished& f, const char* mentions)
{
    EXPECT_TRUE (f.err.startsWith ("quorvane-render: error: ")) << f.err;
    EXPECT_EQ (f.err.trimEnd().indexOfChar ('\n'), -1) << f.err;
    EXPECT_TRUE (f.err.contains (mentions)) << "expected \"" << mentions << "\" in: " << f.err;
}
} // namespace tooltest
