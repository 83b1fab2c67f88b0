/*
 * Runs one render from start to end: it checks the request, opens the input, prepares the plug-in,
 * streams the audio through it in blocks and publishes the results together. The renderBlock
 * lambda is the core, carrying a shared position through reading, measuring, processing and
 * writing. It is driven first by a plain loop and then, when a snapshot is wanted, by
 * captureEditor. Results gather in PendingFile objects until commitTogether, so an exception
 * before that point leaves by way of their destructors. The report is printed last.
 */
#include "Render.h"

#include "AudioFiles.h"
#include "AudioInput.h"
#include "OutputPaths.h"
#include "ParameterText.h"
#include "PendingFile.h"
#include "Platform.h"
#include "Plot.h"
#include "PluginLoading.h"
#include "ProgressBar.h"
#include "Report.h"
#include "Snapshot.h"
#include "StateFile.h"
#include "StereoAnalysis.h"
#include "ToolError.h"

#include <cstdio>

namespace quorvane::render
{
namespace
{
// Shorter files finish before a progress bar would tell anything.
constexpr double progressFromSeconds = 5.0;
// How much of the end of the file plays with the editor open before a snapshot.
constexpr double snapshotSeconds = 0.5;

// What the measures found that the user should not miss.
juce::StringArray signalWarnings (const RenderFacts& facts, const Encoding& encoding)
{
    juce::StringArray warnings;
    if (const auto count = facts.before.nonFiniteSamples; count > 0)
        warnings.add (facts.input.getFileName() + " holds " + juce::String (static_cast<juce::int64> (count))
                      + " samples that are not numbers (NaN) or infinite; the measures count them as silence");
    // Floating-point encodings are left out because they can hold values over full scale without
    // clipping. The peak quoted is that of the louder channel.
    if (const auto count = facts.after.samplesOverFullScale; count > 0 && ! encoding.floating)
    {
        const auto peak = std::max (facts.after.peakDb[0], facts.after.peakDb[1]);
        warnings.add (juce::String (static_cast<juce::int64> (count)) + " samples of the output went over full scale (peak +"
                      + juce::String (peak, 1) + " dBFS) and were clipped in the " + encoding.describe() + " file");
    }
    return warnings;
}
} // namespace

int renderFile (const RenderOptions& options)
{
    // Comes first so that a refused request costs no reading of the input and no loading of the
    // plug-in.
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
    // Must follow applyState, since it is the new settings that the plug-in has to take up before
    // the first real block.
    settle (*instance, sampleRate, options.blockSize);

    // Declared before the writer that is built on it, so it is destroyed after the writer.
    PendingFile out { options.output };
    AudioFileWriter writer { out, format, sampleRate, encoding };
    StereoAnalyser before { sampleRate }, after { sampleRate };
    ProgressBar progress { ! options.quiet && platform::standardErrorIsTerminal() && static_cast<double> (frames) / sampleRate > progressFromSeconds,
                           frames, sampleRate };

    juce::AudioBuffer<float> buffer { 2, options.blockSize };
    juce::MidiBuffer midi;
    juce::int64 position = 0;
    const auto renderBlock = [&] {
        // The last block may be short: 1000 frames in blocks of 512 are rendered as 512 and 488.
        const auto n = static_cast<int> (std::min<juce::int64> (options.blockSize, frames - position));
        // The final argument keeps the existing allocation when the block shrinks; the old samples
        // need not survive, as the input is read in next.
        buffer.setSize (2, n, false, false, true);
        input.read (buffer, position, n);

        // Has to run before processBlock, which replaces the samples in this same buffer with the
        // output.
        before.add (buffer.getReadPointer (0), buffer.getReadPointer (1), n);
        instance->processBlock (buffer, midi);
        after.add (buffer.getReadPointer (0), buffer.getReadPointer (1), n);
        writer.write (buffer, n);
        position += n;
    };

    // With a snapshot, the end of the file plays in real time with the editor open, so that
    // its meter, lamps and indicator show the end of the render rather than a fresh editor.
    const auto liveFrames = options.snapshot.has_value() ? std::min (frames, static_cast<juce::int64> (snapshotSeconds * sampleRate)) : 0;
    // Without a snapshot this renders the whole file. With one, a 96000-frame file at 48000 Hz
    // stops here at the first block end at or past 72000; a file of half a second or less skips
    // the loop.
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
        // Taken from position because whole blocks can pass the planned boundary: in blocks of
        // 512, the 72000 frames above become 72192.
        const auto liveStart = position;
        captureEditor (*instance, *snapshot, [&] (double secondsOpen) {
            // Catches up with the time the editor has been open. After 0.1 s at 48000 Hz, 4800
            // frames are due, which takes ten blocks of 512. The result tells captureEditor
            // whether frames are left.
            const auto due = liveStart + static_cast<juce::int64> (secondsOpen * sampleRate);
            while (position < std::min (due, frames))
                renderBlock();
            return position < frames;
        });
    }
    writer.finish();

    // The parameter texts are read back from the plug-in after the last block, so they also cover
    // what came from a state file or was left at its default.
    RenderFacts facts { options.input, options.output, sampleRate, frames, layout.channels,
                        encoding.describe() + " " + formatName (format), parameterTexts (*instance), before.summary(), after.summary() };

    // Every side file is complete before anything is moved into place.
    std::vector<std::unique_ptr<PendingFile>> sideFiles;
    const auto writeSideFile = [&] (const juce::File& target, const juce::MemoryBlock& bytes) {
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
        // toRawUTF8 points into json's own storage, so json has to live until the block has been
        // built from it.
        writeSideFile (*options.report, { json.toRawUTF8(), json.getNumBytesAsUTF8() });
    }
    if (options.plot.has_value())
        writeSideFile (*options.plot, encodePng (drawAnalysisPlot (before, after, options.input.getFileName() + "  ->  " + options.output.getFileName())));
    if (snapshot != nullptr)
        sideFiles.push_back (std::move (snapshot));

    // OUT last: whatever fails, it is the one file that a failed run never touches, even where
    // a replaced side file cannot be put back.
    std::vector<PendingFile*> commits;
    // These pointers borrow from sideFiles, which must neither lose an element nor go away before
    // commitTogether returns.
    for (auto& file : sideFiles)
        commits.push_back (file.get());
    commits.push_back (&out);
    commitTogether (commits);

    for (const auto& warning : signalWarnings (facts, encoding))
        say ("warning: " + warning);
    // Comes after the commit, so a run that throws earlier prints no report.
    std::fputs (reportText (facts).toRawUTF8(), stdout);
    return 0;
}

void checkRequest (const RenderOptions& options)
{
    // Called for the failure it throws; renderFile calls it again for the value.
    formatForExtension (options.output);
    checkOutputs (options);
    for (const auto& setting : options.settings)
        checkParameterId (setting.first);
    if (options.snapshot.has_value())
        checkSnapshotPossible();
}
} // namespace quorvane::render
