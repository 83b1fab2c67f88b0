/*
 * Turns a command line into one action and a process exit code. The parsed mode picks the action,
 * and errors thrown as exceptions anywhere below end up here as one line on standard error.
 * Listings, help and version go to standard output, apart from the messages.
 */
#include "Tool.h"

#include "AudioFiles.h"
#include "Batch.h"
#include "ExampleMaterial.h"
#include "OutputPaths.h"
#include "ParameterText.h"
#include "PendingFile.h"
#include "PluginLoading.h"
#include "Render.h"
#include "ToolError.h"

#include <cstdio>

namespace quorvane::render
{
namespace
{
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
    // Checked before the material is made, so a refused output path costs no work.
    checkReplaceable ({}, options.output, options.force);

    const auto material = makeExampleMaterial (exampleSampleRate);
    PendingFile file { options.output };
    AudioFileWriter writer { file, format, exampleSampleRate, { 24, false, {} } };
    writer.write (material, material.getNumSamples());
    // The writer has to finish before the commit, so that the file is complete when it takes its
    // final place.
    writer.finish();
    file.commit();
    say ("wrote " + juce::String (exampleSeconds, 0) + " s of example material to " + options.output.getFullPathName());
    return 0;
}
} // namespace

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
            case RenderOptions::Mode::render: return renderFile (options);
        }
        // Every listed mode returns by itself; this covers only a value outside the list.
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
