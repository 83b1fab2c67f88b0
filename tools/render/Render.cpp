#include "Render.h"

#include "AudioFiles.h"
#include "AudioInput.h"
#include "Batch.h"
#include "CommandLine.h"
#include "ExampleMaterial.h"
#include "ParameterText.h"
#include "PendingFile.h"
#include "PlainFile.h"
#include "Platform.h"
#include "Plot.h"
#include "PluginHost.h"
#include "Report.h"
#include "Snapshot.h"
#include "StereoAnalysis.h"
#include "ToolError.h"

#include <chrono>
#include <cstdio>
#include <filesystem>

namespace quorvane::render
{
namespace
{
// Shorter files finish before a progress bar would tell anything.
constexpr double progressFromSeconds = 5.0;
// How much of the end of the file plays with the editor open before a snapshot.
constexpr double snapshotSeconds = 0.5;
// The plug-in's own states are a few hundred bytes.
constexpr size_t largestStateFile = 1 << 20;

// A bar on standard error, redrawn in place at most ten times a second.
class ProgressBar
{
public:
    ProgressBar (bool enabled, juce::int64 totalFrames, double sampleRate)
        : shown (enabled), frames (std::max<juce::int64> (1, totalFrames)), rate (sampleRate)
    {
    }

    void update (juce::int64 done)
    {
        const auto now = Clock::now();
        if (! shown || now - lastDraw < std::chrono::milliseconds (100))
            return;
        lastDraw = now;

        constexpr int width = 40;
        const auto fraction = static_cast<double> (done) / static_cast<double> (frames);
        const auto filled = static_cast<int> (fraction * width);
        const auto elapsed = std::chrono::duration<double> (now - started).count();
        const auto speed = elapsed > 0.0 ? static_cast<double> (done) / rate / elapsed : 0.0;
        std::fprintf (stderr, "\r[%s%s] %3d%%  %.0fx real time ", std::string (static_cast<size_t> (filled), '#').c_str(),
                      std::string (static_cast<size_t> (width - filled), '.').c_str(), static_cast<int> (fraction * 100.0), speed);
        std::fflush (stderr);
        drawn = true;
    }

    void finish()
    {
        if (drawn)
            std::fprintf (stderr, "\r%*s\r", 72, "");
    }

private:
    using Clock = std::chrono::steady_clock;
    bool shown, drawn = false;
    juce::int64 frames;
    double rate;
    Clock::time_point started = Clock::now(), lastDraw {};  // the first block draws the bar at once
};

std::filesystem::path pathOf (const juce::File& file)
{
    // The framework's paths are UTF-8; Windows would read a plain string in its ANSI code page.
    return std::filesystem::u8path (file.getFullPathName().toStdString());
}

// Two names for one file: the same resolved path, or (through hard links) the same inode.
bool sameFile (const juce::File& a, const juce::File& b)
{
    std::error_code error;
    if (std::filesystem::equivalent (pathOf (a), pathOf (b), error))
        return true;
    const auto resolvedA = std::filesystem::weakly_canonical (pathOf (a), error);
    const auto resolvedB = std::filesystem::weakly_canonical (pathOf (b), error);
    return ! error && resolvedA == resolvedB;
}

// An existing file is replaced only when asked to, and only if it is a plain file (or a link
// to one). A name that cannot even be looked up (too long, a loop of links on the way) cannot
// be written.
void checkReplaceable (const juce::String& what, const juce::File& file, bool force)
{
    std::error_code error;
    const auto link = std::filesystem::symlink_status (pathOf (file), error);
    if (link.type() == std::filesystem::file_type::not_found)
        return;
    if (error)
        throw failure ("cannot write " + what + file.getFullPathName() + ": " + juce::String (error.message()));
    if (! std::filesystem::is_regular_file (std::filesystem::status (pathOf (file), error)))
        throw usageError (what + file.getFullPathName() + " exists and is not a plain file");
    if (! force)
        throw usageError (what + file.getFullPathName() + " exists; use --force to replace it");
}

// OUT may replace an earlier render only when asked to, and may never be IN or anything but a
// plain file; side files (report, plot, state, snapshot) may not overwrite IN, OUT or each other,
// and replace only plain files.
void checkOutputs (const RenderOptions& options)
{
    const auto& out = options.output;
    if (sameFile (options.input, out))
        throw usageError ("OUT " + out.getFullPathName() + " is the same file as IN");
    checkReplaceable ("OUT ", out, options.force);

    std::vector<std::pair<const char*, juce::File>> outputs { { "OUT", out } };
    for (const auto& [name, file] : { std::pair { "--report", options.report }, std::pair { "--plot", options.plot },
                                      std::pair { "--snapshot", options.snapshot }, std::pair { "--save-state", options.saveState } })
    {
        if (! file.has_value())
            continue;
        if (sameFile (*file, options.input))
            throw usageError (juce::String (name) + " " + file->getFullPathName() + " is the same file as IN");
        for (const auto& [otherName, other] : outputs)
            if (sameFile (*file, other))
                throw usageError (juce::String (name) + " " + file->getFullPathName() + " is the same file as " + otherName);
        checkReplaceable (juce::String (name) + " ", *file, true);
        outputs.emplace_back (name, *file);
    }
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const RenderOptions& options, double sampleRate)
{
    const auto bundle = options.plugin.value_or (defaultPluginBundle());
    juce::String error;
    auto instance = hosting::loadVst3 (bundle, sampleRate, options.blockSize, error);
    if (instance == nullptr)
        throw failure ("cannot load the plug-in: " + error + (options.plugin.has_value() ? "" : " (install it with scripts/setup.sh or pass --plugin PATH)"));
    return instance;
}

// A host hands parameter changes to the plug-in's processor with the next block of audio.
void processSilentBlock (juce::AudioPluginInstance& instance, int blockSize)
{
    juce::AudioBuffer<float> silence { 2, blockSize };
    silence.clear();
    juce::MidiBuffer midi;
    instance.processBlock (silence, midi);
}

// The plug-in glides from its old settings to new ones. It reads them on the next block and
// restarts its smoothing at them when prepared again, so one silent block and a fresh
// preparation make the render start exactly at the requested settings.
void settle (juce::AudioPluginInstance& instance, double sampleRate, int blockSize)
{
    instance.setNonRealtime (true);
    processSilentBlock (instance, blockSize);
    instance.releaseResources();
    instance.prepareToPlay (sampleRate, blockSize);
}

std::optional<juce::MemoryBlock> readStateFile (const RenderOptions& options)
{
    if (! options.state.has_value())
        return std::nullopt;
    const auto name = options.state->getFullPathName();
    const auto file = PlainFile::open (*options.state, "the state file ");
    if (file->size() > static_cast<juce::int64> (largestStateFile))
        throw failure ("the state file " + name + " holds " + juce::String (file->size()) + " bytes; the plug-in's states are far smaller than "
                       + juce::File::descriptionOfSizeInBytes (static_cast<juce::int64> (largestStateFile)));
    auto state = file->readAll (largestStateFile);
    if (state.isEmpty())
        throw failure ("cannot read the state file " + name + ": it is empty");
    return state;
}

juce::MemoryBlock savedState (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock state;
    instance.getStateInformation (state);
    return state;
}

// The plug-in ignores a state it cannot use without a word. Whether it took one shows in what it
// saves afterwards; so that a state which happens to match the current settings is not taken
// for a refused one, the test load goes over settings that no one would save, and then the
// instance goes back to its fresh state before the state is loaded for real.
void loadState (juce::AudioPluginInstance& instance, const juce::MemoryBlock& state, const juce::File& file, int blockSize)
{
    const auto load = [&] (const juce::MemoryBlock& block) { instance.setStateInformation (block.getData(), static_cast<int> (block.getSize())); };
    const auto fresh = savedState (instance);
    for (auto* id : parameterIds)
    {
        auto& parameter = hostedParameter (instance, id);
        parameter.setValueNotifyingHost (parameter.getValue() < 0.5f ? 0.8765f : 0.1234f);
    }
    processSilentBlock (instance, blockSize);
    const auto unlikely = savedState (instance);
    load (state);
    const auto accepted = savedState (instance) != unlikely;
    load (fresh);
    if (! accepted)
        throw failure ("the plug-in did not accept the state in " + file.getFullPathName() + " (it is not one that --save-state wrote, or it is damaged)");
    load (state);
}

void applyState (juce::AudioPluginInstance& instance, const std::optional<juce::MemoryBlock>& state, const RenderOptions& options)
{
    if (state.has_value())
        loadState (instance, *state, *options.state, options.blockSize);
    for (const auto& [id, text] : options.settings)
    {
        auto& parameter = hostedParameter (instance, id);
        parameter.setValueNotifyingHost (valueForText (parameter, id, text));
    }
}

int listParameters (const RenderOptions& options)
{
    // Any rate will do for reading the parameters.
    const auto instance = loadPlugin (options, 48000.0);
    std::fputs (parameterListing (*instance).toRawUTF8(), stdout);
    return 0;
}

int makeExample (const RenderOptions& options)
{
    const auto format = formatForExtension (options.output);
    checkReplaceable ({}, options.output, options.force);

    const auto material = makeExampleMaterial (exampleSampleRate);
    PendingFile file { options.output };
    AudioFileWriter writer { file, format, exampleSampleRate, { 24, false, {} } };
    writer.write (material, material.getNumSamples());
    writer.finish();
    file.commit();
    say ("wrote " + juce::String (exampleSeconds, 0) + " s of example material to " + options.output.getFullPathName());
    return 0;
}

// What the measures found that the user should not miss.
juce::StringArray signalWarnings (const RenderFacts& facts, const Encoding& encoding)
{
    juce::StringArray warnings;
    if (const auto count = facts.before.nonFiniteSamples; count > 0)
        warnings.add (facts.input.getFileName() + " holds " + juce::String (static_cast<juce::int64> (count))
                      + " samples that are not numbers (NaN) or infinite; the measures count them as silence");
    if (const auto count = facts.after.samplesOverFullScale; count > 0 && ! encoding.floating)
    {
        const auto peak = std::max (facts.after.peakDb[0], facts.after.peakDb[1]);
        warnings.add (juce::String (static_cast<juce::int64> (count)) + " samples of the output went over full scale (peak +"
                      + juce::String (peak, 1) + " dBFS) and were clipped in the " + encoding.describe() + " file");
    }
    return warnings;
}

int render (const RenderOptions& options)
{
    checkRequest (options);
    const auto format = formatForExtension (options.output);

    AudioInput input { options.input };
    const auto& layout = input.layout();
    const auto sampleRate = static_cast<double> (layout.sampleRate);
    const auto frames = layout.frames;
    for (const auto& warning : input.warnings())
        say ("warning: " + warning);
    const auto encoding = chooseEncoding (format, layout, options.bits);
    checkWritable (format, encoding, layout.sampleRate, frames);
    if (encoding.note.isNotEmpty())
        say ("note: " + encoding.note);
    if (layout.channels == 1)
        say ("note: " + options.input.getFileName() + " is mono; rendering it as identical left and right into a stereo file");
    const auto startState = readStateFile (options);

    auto instance = loadPlugin (options, sampleRate);
    applyState (*instance, startState, options);
    settle (*instance, sampleRate, options.blockSize);

    PendingFile out { options.output };
    AudioFileWriter writer { out, format, sampleRate, encoding };
    StereoAnalyser before { sampleRate }, after { sampleRate };
    ProgressBar progress { ! options.quiet && platform::standardErrorIsTerminal() && static_cast<double> (frames) / sampleRate > progressFromSeconds,
                           frames, sampleRate };

    juce::AudioBuffer<float> buffer { 2, options.blockSize };
    juce::MidiBuffer midi;
    juce::int64 position = 0;
    const auto renderBlock = [&]
    {
        const auto n = static_cast<int> (std::min<juce::int64> (options.blockSize, frames - position));
        buffer.setSize (2, n, false, false, true);
        input.read (buffer, position, n);

        before.add (buffer.getReadPointer (0), buffer.getReadPointer (1), n);
        instance->processBlock (buffer, midi);
        after.add (buffer.getReadPointer (0), buffer.getReadPointer (1), n);
        writer.write (buffer, n);
        position += n;
    };

    // With a snapshot, the end of the file plays in real time with the editor open, so that
    // its meter, lamps and indicator show the end of the render rather than a fresh editor.
    const auto liveFrames = options.snapshot.has_value() ? std::min (frames, static_cast<juce::int64> (snapshotSeconds * sampleRate)) : 0;
    while (position < frames - liveFrames)
    {
        renderBlock();
        progress.update (position);
    }
    progress.finish();

    std::unique_ptr<PendingFile> snapshot;
    if (options.snapshot.has_value())
    {
        snapshot = std::make_unique<PendingFile> (*options.snapshot);
        const auto liveStart = position;
        captureEditor (*instance, *snapshot, [&] (double secondsOpen)
        {
            const auto due = liveStart + static_cast<juce::int64> (secondsOpen * sampleRate);
            while (position < std::min (due, frames))
                renderBlock();
            return position < frames;
        });
    }
    writer.finish();

    RenderFacts facts { options.input, options.output, sampleRate, frames, layout.channels,
                        encoding.describe() + " " + formatName (format), parameterTexts (*instance), before.summary(), after.summary() };

    // Every side file is complete before anything is moved into place.
    std::vector<std::unique_ptr<PendingFile>> sideFiles;
    const auto writeSideFile = [&] (const juce::File& target, const juce::MemoryBlock& bytes)
    {
        sideFiles.push_back (std::make_unique<PendingFile> (target));
        sideFiles.back()->writeAll (bytes.getData(), bytes.getSize());
    };
    if (options.saveState.has_value())
    {
        juce::MemoryBlock state;
        instance->getStateInformation (state);
        writeSideFile (*options.saveState, state);
    }
    if (options.report.has_value())
    {
        const auto json = reportJson (facts);
        writeSideFile (*options.report, { json.toRawUTF8(), json.getNumBytesAsUTF8() });
    }
    if (options.plot.has_value())
        writeSideFile (*options.plot, encodePng (drawAnalysisPlot (before, after, options.input.getFileName() + "  ->  " + options.output.getFileName())));
    if (snapshot != nullptr)
        sideFiles.push_back (std::move (snapshot));

    // OUT last: whatever fails, it is the one file that a failed run never touches, even where
    // a replaced side file cannot be put back.
    std::vector<PendingFile*> commits;
    for (auto& file : sideFiles)
        commits.push_back (file.get());
    commits.push_back (&out);
    commitTogether (commits);

    for (const auto& warning : signalWarnings (facts, encoding))
        say ("warning: " + warning);
    std::fputs (reportText (facts).toRawUTF8(), stdout);
    return 0;
}
} // namespace

void checkRequest (const RenderOptions& options)
{
    formatForExtension (options.output);
    checkOutputs (options);
    for (const auto& setting : options.settings)
        checkParameterId (setting.first);
    if (options.snapshot.has_value())
        checkSnapshotPossible();
}

void checkPluginLoads (const RenderOptions& options)
{
    loadPlugin (options, 48000.0);
}

juce::File defaultPluginBundle()
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
#if JUCE_MAC
    return home.getChildFile ("Library/Audio/Plug-Ins/VST3/Quorvane.vst3");
#elif JUCE_WINDOWS
    return juce::File::getSpecialLocation (juce::File::globalApplicationsDirectory).getChildFile ("Common Files/VST3/Quorvane.vst3");
#else
    // The bundle that came with the tool first, so that the two are of one release: beside it
    // (the unpacked release archive), then in the library folder of the prefix it is installed
    // under (/usr/bin and /usr/lib/vst3); then the folders where VST3 hosts look.
    const auto toolFolder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
    const juce::File candidates[] = { toolFolder.getChildFile ("Quorvane.vst3"),
                                      toolFolder.getSiblingFile ("lib/vst3/Quorvane.vst3"),
                                      home.getChildFile (".vst3/Quorvane.vst3"),
                                      juce::File ("/usr/local/lib/vst3/Quorvane.vst3"),
                                      juce::File ("/usr/lib/vst3/Quorvane.vst3") };
    for (const auto& candidate : candidates)
        if (candidate.isDirectory())
            return candidate;
    return home.getChildFile (".vst3/Quorvane.vst3");
#endif
}

int runTool (const juce::StringArray& arguments, const juce::String& version)
{
    try
    {
        const auto options = parseCommandLine (arguments);
        switch (options.mode)
        {
            case RenderOptions::Mode::help: std::fputs (usageText().toRawUTF8(), stdout); return 0;
            case RenderOptions::Mode::version: std::printf ("quorvane-render %s\n", version.toRawUTF8()); return 0;
            case RenderOptions::Mode::batch: return renderBatch (options);
            case RenderOptions::Mode::listParameters: return listParameters (options);
            case RenderOptions::Mode::makeExample: return makeExample (options);
            case RenderOptions::Mode::render: return render (options);
        }
        return 0;
    }
    catch (const ToolError& e)
    {
        std::fprintf (stderr, "quorvane-render: error: %s\n", e.what());
        return static_cast<int> (e.code);
    }
    catch (const std::exception& e)
    {
        // Whatever else stops the run (running out of memory) still gets one line.
        std::fprintf (stderr, "quorvane-render: error: %s\n", e.what());
        return static_cast<int> (ExitCode::failure);
    }
}
} // namespace quorvane::render
