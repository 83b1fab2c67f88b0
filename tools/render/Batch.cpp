#include "Batch.h"

#include "Platform.h"
#include "PluginLoading.h"
#include "Render.h"
#include "ToolError.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace quorvane::render
{
namespace
{
RenderOptions optionsForFile (const RenderOptions& batch, const juce::File& input, const juce::File& output)
{
    auto one = batch;
    one.mode = RenderOptions::Mode::render;
    one.input = input;
    one.output = output;
    one.inputs.clear();
    return one;
}

// What one job said, each line marked with the file it is about and how far the batch has got.
juce::StringArray jobLines (const juce::String& mark, const platform::ChildOutcome& outcome)
{
    juce::StringArray lines;
    lines.addLines (outcome.errors.trimEnd());
    lines.removeEmptyStrings();
    bool saidWhy = false;
    for (auto& line : lines)
    {
        if (line.startsWith (linePrefix))
            line = line.substring (juce::String (linePrefix).length());
        saidWhy = saidWhy || line.startsWith ("error: ");
        line = mark + line;
    }
    if (outcome.signal != 0)
        lines.add (mark + "error: the render was ended by signal " + juce::String (outcome.signal));
    else if (outcome.exitCode != 0 && ! saidWhy)
        lines.add (mark + "error: the render failed with exit code " + juce::String (outcome.exitCode));
    return lines;
}
} // namespace

juce::Array<juce::File> batchOutputs (const RenderOptions& options)
{
    juce::Array<juce::File> outputs;
    std::map<juce::String, int> taken;
    for (int i = 0; i < options.inputs.size(); ++i)
    {
        const auto name = options.inputs[i].getFileName();
        const auto output = options.outputFolder.getChildFile (name);
        if (const auto [earlier, isNew] = taken.emplace (name.toLowerCase(), i); ! isNew)
            throw usageError ("IN " + options.inputs[earlier->second].getFullPathName() + " and " + options.inputs[i].getFullPathName()
                              + " would both be rendered into " + outputs[earlier->second].getFullPathName()
                              + "; render files of one name into different folders");
        outputs.add (output);
    }
    return outputs;
}

int renderBatch (const RenderOptions& options)
{
    const auto& folder = options.outputFolder;
    if (! folder.isDirectory())
        throw failure ("cannot render into " + folder.getFullPathName() + (folder.exists() ? ": it is not a folder" : ": the folder does not exist"));
    const auto outputs = batchOutputs (options);
    for (int i = 0; i < outputs.size(); ++i)
        checkRequest (optionsForFile (options, options.inputs[i], outputs[i]));
    checkPluginLoads (options);

    const auto files = options.inputs.size();
    const auto cores = static_cast<int> (std::max (1u, std::thread::hardware_concurrency()));
    const auto jobs = std::min (files, options.jobs > 0 ? options.jobs : cores);
    if (! options.quiet)
        say ("rendering " + juce::String (files) + (files == 1 ? " file" : " files") + " into " + folder.getFullPathName() + ", "
             + juce::String (jobs) + " at a time");

    // Each job runs this tool on one file. JUCE's VST3 hosting prepares a plug-in and moves its
    // state and parameter texts on the message thread, under the message manager's lock, so
    // jobs sharing one process would wait on each other there (and on a message loop the tool
    // does not run); a process each renders truly at once, and a crash costs one file only.
    const auto tool = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    auto jobOptions = options;
    jobOptions.quiet = true;

    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    struct Finished
    {
        int file;
        platform::ChildOutcome outcome;
        double seconds;
    };
    std::atomic<int> nextFile { 0 };
    std::mutex finishing;
    std::condition_variable fileFinished;
    std::deque<Finished> toReport;

    const auto job = [&] {
        platform::keepStopSignalsFromThisThread();
        for (int i; (i = nextFile++) < files;)
        {
            const auto fileStarted = Clock::now();
            auto outcome = platform::runChildProcess (tool, singleRenderArguments (jobOptions, options.inputs[i], outputs[i]));
            const auto seconds = std::chrono::duration<double> (Clock::now() - fileStarted).count();
            const std::lock_guard<std::mutex> lock { finishing };
            toReport.push_back ({ i, std::move (outcome), seconds });
            fileFinished.notify_one();
        }
    };
    std::vector<std::thread> workers;
    for (int j = 0; j < jobs; ++j)
        workers.emplace_back (job);

    // The lines are written here, on the thread that takes the signals: a reader of standard
    // error that goes away (SIGPIPE) stops the batch as it stops a single render.
    int failed = 0;
    const auto counterWidth = juce::String (files).length();
    for (int finished = 1; finished <= files; ++finished)
    {
        std::unique_lock<std::mutex> lock { finishing };
        fileFinished.wait (lock, [&] { return ! toReport.empty(); });
        const auto done = std::move (toReport.front());
        toReport.pop_front();
        lock.unlock();

        const auto succeeded = done.outcome.exitCode == 0 && done.outcome.signal == 0;
        failed += succeeded ? 0 : 1;
        const auto mark = "[" + juce::String (finished).paddedLeft (' ', counterWidth) + "/" + juce::String (files) + "] "
                        + options.inputs[done.file].getFileName() + ": ";
        auto lines = jobLines (mark, done.outcome);
        if (succeeded && ! options.quiet)
            lines.add (mark + "done in " + juce::String (done.seconds, 2) + " s");
        for (const auto& line : lines)
            say (line);
        std::fflush (stderr);
    }
    for (auto& worker : workers)
        worker.join();

    const auto seconds = std::chrono::duration<double> (Clock::now() - started).count();
    if (failed > 0)
    {
        say (juce::String (failed) + " of " + juce::String (files) + " files failed");
        return static_cast<int> (ExitCode::failure);
    }
    if (! options.quiet)
        say ("rendered " + juce::String (files) + (files == 1 ? " file" : " files") + " in " + juce::String (seconds, 1) + " s");
    return 0;
}
} // namespace quorvane::render
