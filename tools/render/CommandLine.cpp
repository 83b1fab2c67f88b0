/*
 * Turns the tool's arguments into a RenderOptions, and a RenderOptions back into the arguments for
 * rendering one file. parseCommandLine() first walks the list once, storing option values and
 * setting plain arguments aside, and only then judges how they combine, in a fixed order: help,
 * version, list or example, batch, single render. A malformed value or unknown option throws
 * during the walk, so it is reported even next to --help. singleRenderArguments() has to stay in
 * step with the parser, because a batch starts this same tool with the arguments it builds.
 */
#include "CommandLine.h"

#include "ToolError.h"

namespace quorvane::render
{
namespace
{
constexpr int largestBlock = 65536;
constexpr int mostJobs = 1024;

// A relative path is resolved against the working directory; an absolute one is kept as it is.
juce::File pathArgument (const juce::String& text)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (text);
}

// Takes the exact words only. A bare "32" is refused, so nobody gets float samples without having
// asked for them by name.
BitDepth bitDepthArgument (const juce::String& text)
{
    if (text == "16")
        return BitDepth::int16;
    if (text == "24")
        return BitDepth::int24;
    if (text == "32f")
        return BitDepth::float32;
    throw usageError ("--bits takes 16, 24 or 32f, not \"" + text + "\"");
}

// A count from 1 to `largest`, in plain digits: --block 512, --jobs 4.
int countArgument (const juce::String& text, const char* option, const char* ofWhat, int largest)
{
    // The length is checked before the number is converted, so a value too long for an int is
    // never evaluated: with a largest value of 65536, more than five characters are refused.
    // Leading zeros count towards that length, so "00512" is 512 but "000512" is an error.
    const auto digits = text.trim();
    if (digits.isEmpty() || ! digits.containsOnly ("0123456789") || digits.length() > juce::String (largest).length()
        || digits.getIntValue() < 1 || digits.getIntValue() > largest)
        throw usageError (juce::String (option) + " takes a number of " + ofWhat + " from 1 to " + juce::String (largest) + ", not \"" + text + "\"");
    return digits.getIntValue();
}

std::pair<juce::String, juce::String> settingArgument (const juce::String& text)
{
    // Splits at the first "=", so a value may hold more of them: "a=b=c" gives the ID "a" and the
    // value "b=c". The test covers both a missing "=" (-1) and one with no ID before it (0). An
    // empty value is let through.
    const auto equals = text.indexOfChar ('=');
    if (equals <= 0)
        throw usageError ("--set takes ID=VALUE (e.g. --set orvalume=70), not \"" + text + "\"");
    return { text.substring (0, equals).trim(), text.substring (equals + 1).trim() };
}

// After the first pair, --set goes on taking the arguments that read as ID=VALUE: a plain word
// before the "=". A path has a dot or a slash before any "=" it holds, so IN and OUT end the list.
bool looksLikeSetting (const juce::String& text)
{
    const auto equals = text.indexOfChar ('=');
    return equals > 0 && text.substring (0, equals).trim().containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_");
}

// The inverse of bitDepthArgument(): each text here must be one that it accepts, or a batch's
// renders would refuse their own --bits.
juce::String bitDepthText (BitDepth bits)
{
    switch (bits)
    {
        case BitDepth::int16: return "16";
        case BitDepth::int24: return "24";
        case BitDepth::float32: return "32f";
    }
    return {};
}
} // namespace

RenderOptions parseCommandLine (const juce::StringArray& arguments)
{
    RenderOptions options;
    juce::StringArray positional;
    bool listRequested = false, helpRequested = false, versionRequested = false, optionsEnded = false;
    std::optional<juce::File> example, outputFolder;
    // Left empty unless --jobs was given, so that the option can be refused where it has no
    // meaning.
    std::optional<int> jobs;

    for (int i = 0; i < arguments.size(); ++i)
    {
        auto argument = arguments[i];
        // Only the exact words "-o" and "-j" are short options. Other arguments with a single
        // dash, "-j4" among them, are set aside as plain arguments.
        const auto shortOption = argument == "-o" || argument == "-j";
        if (optionsEnded || ! (argument.startsWith ("--") || shortOption))
        {
            positional.add (argument);
            continue;
        }
        if (argument == "--")
        {
            optionsEnded = true;
            continue;
        }

        // Both "--name value" and "--name=value".
        juce::String name = argument, attached;
        // Kept apart from the text because "--name=" attaches an empty value, which must not make
        // value() take the next argument instead.
        bool hasAttached = false;
        // Cuts at the first "=" only, so "--set=orvalume=70" becomes the name "--set" and the
        // value "orvalume=70".
        if (const auto equals = argument.indexOfChar ('='); equals > 0 && ! shortOption)
        {
            name = argument.substring (0, equals);
            attached = argument.substring (equals + 1);
            hasAttached = true;
        }

        // Refuses something like "--force=no", which would otherwise switch the option on.
        const auto flag = [&] (bool& target) {
            if (hasAttached)
                throw usageError (name + " takes no value");
            target = true;
        };
        // Without an attached value this moves the outer loop's index on, so an option must call
        // it only once for each value it takes. The next argument is taken as it stands, even if
        // it begins with a dash.
        const auto value = [&]() -> juce::String {
            if (hasAttached)
                return attached;
            if (i + 1 >= arguments.size())
                throw usageError (name + " needs a value");
            return arguments[++i];
        };

        if (name == "--help")
            flag (helpRequested);
        else if (name == "--list")
            flag (listRequested);
        else if (name == "--force")
            flag (options.force);
        else if (name == "--quiet")
            flag (options.quiet);
        else if (name == "--version")
            flag (versionRequested);
        else if (name == "--set")
        {
            // The first argument after --set has to be a setting and throws if it is not; the ones
            // after it are only taken while they look like one. In "--set a=1 b=2 in.wav out.wav"
            // two settings are stored and the loop goes on with in.wav. Repeated IDs are all kept,
            // in the order given.
            options.settings.push_back (settingArgument (value()));
            while (i + 1 < arguments.size() && looksLikeSetting (arguments[i + 1]))
                options.settings.push_back (settingArgument (arguments[++i]));
        }
        else if (name == "-o" || name == "--out-dir")
            outputFolder = pathArgument (value());
        else if (name == "-j" || name == "--jobs")
            jobs = countArgument (value(), "--jobs", "files to render at once", mostJobs);
        else if (name == "--plugin")
            options.plugin = pathArgument (value());
        else if (name == "--state")
            options.state = pathArgument (value());
        else if (name == "--save-state")
            options.saveState = pathArgument (value());
        else if (name == "--report")
            options.report = pathArgument (value());
        else if (name == "--plot")
            options.plot = pathArgument (value());
        else if (name == "--snapshot")
            options.snapshot = pathArgument (value());
        else if (name == "--bits")
            options.bits = bitDepthArgument (value());
        else if (name == "--block")
            options.blockSize = countArgument (value(), "--block", "samples", largestBlock);
        else if (name == "--make-example")
            example = pathArgument (value());
        else
            throw usageError ("unknown option " + name + " (see --help)");
    }

    // Help and version return before any check of how arguments combine, so stray files or a
    // missing OUT do not get in their way. Help wins when both are given.
    if (helpRequested)
    {
        options.mode = RenderOptions::Mode::help;
        return options;
    }

    if (versionRequested)
    {
        options.mode = RenderOptions::Mode::version;
        return options;
    }

    if (listRequested || example.has_value())
    {
        if (listRequested && example.has_value())
            throw usageError ("--list and --make-example cannot be combined");
        if (! positional.isEmpty())
            throw usageError ("unexpected argument \"" + positional[0] + "\"");
        if (outputFolder.has_value() || jobs.has_value())
            throw usageError ("-o and --jobs are for rendering IN files");
        // Exactly one of the two was asked for at this point, so a single test picks the mode.
        options.mode = listRequested ? RenderOptions::Mode::listParameters : RenderOptions::Mode::makeExample;
        if (example.has_value())
            options.output = *example;
        return options;
    }

    if (outputFolder.has_value())
    {
        if (positional.isEmpty())
            throw usageError ("expected IN files to render into " + outputFolder->getFullPathName() + " (see --help)");
        options.mode = RenderOptions::Mode::batch;
        options.outputFolder = *outputFolder;
        // 0 stands for no --jobs; renderBatch() then runs one job per core. countArgument() never
        // returns 0, so the two cannot be confused.
        options.jobs = jobs.value_or (0);
        for (const auto& name : positional)
            options.inputs.add (pathArgument (name));
        // Each of these names one file, which several renders would write over each other.
        if (options.inputs.size() > 1)
            for (const auto& [name, file] : { std::pair { "--report", options.report }, std::pair { "--plot", options.plot },
                                              std::pair { "--snapshot", options.snapshot }, std::pair { "--save-state", options.saveState } })
                if (file.has_value())
                    throw usageError (juce::String (name) + " writes one file and cannot be used with several IN; render those files one at a time");
        return options;
    }

    // The batch branch has returned by now, so a job count here came without -o.
    if (jobs.has_value())
        throw usageError ("--jobs needs -o DIR (see --help)");
    if (positional.size() != 2)
        throw usageError (positional.size() < 2 ? "expected IN and OUT (see --help)"
                                                : "unexpected argument \"" + positional[2] + "\" (several IN files need -o DIR)");
    // This is the one way out that leaves `mode` as RenderOptions starts it.
    options.input = pathArgument (positional[0]);
    options.output = pathArgument (positional[1]);
    return options;
}

// Writes neither -o nor --jobs, so the arguments are parsed as a single render and a batch's child
// process does not start a batch of its own. Paths are written in full and do not depend on the
// directory the child runs in.
juce::StringArray singleRenderArguments (const RenderOptions& options, const juce::File& input, const juce::File& output)
{
    juce::StringArray arguments;
    const auto add = [&] (const char* name, const std::optional<juce::File>& file) {
        if (file.has_value())
            arguments.addArray ({ name, file->getFullPathName() });
    };
    add ("--plugin", options.plugin);
    add ("--state", options.state);
    add ("--save-state", options.saveState);
    add ("--report", options.report);
    add ("--plot", options.plot);
    add ("--snapshot", options.snapshot);
    // Every setting gets its own --set, so it is read by settingArgument() and need not pass
    // looksLikeSetting(), which accepts fewer IDs.
    for (const auto& [id, text] : options.settings)
        arguments.addArray ({ "--set", id + "=" + text });
    // Left out when the user gave no --bits, so that each render picks the depth from its own
    // input.
    if (options.bits.has_value())
        arguments.addArray ({ "--bits", bitDepthText (*options.bits) });
    // Always written, and after the settings, so the list that --set collects ends here.
    arguments.addArray ({ "--block", juce::String (options.blockSize) });
    if (options.force)
        arguments.add ("--force");
    if (options.quiet)
        arguments.add ("--quiet");
    // IN and OUT after "--", so that no file name is read as an option.
    arguments.addArray ({ "--", input.getFullPathName(), output.getFullPathName() });
    return arguments;
}

// Option names, defaults and exit codes are plain text here and are not taken from the parser, so
// a change to an option has to be made in both places.
juce::String usageText()
{
    return "usage: quorvane-render IN OUT [options]\n"
           "       quorvane-render IN... -o DIR [--jobs N] [options]\n"
           "       quorvane-render --list [--plugin PATH]\n"
           "       quorvane-render --make-example FILE.wav\n"
           "       quorvane-render --version\n"
           "\n"
           "Renders IN (WAV, AIFF or FLAC; mono is rendered as identical left and right) through\n"
           "Quorvane.vst3 into the stereo file OUT, whose extension (.wav, .aif/.aiff, .flac) picks\n"
           "its format. The sample rate is kept, and the bit depth unless --bits says otherwise.\n"
           "With -o DIR, each IN is rendered into DIR under its own file name, several at once.\n"
           "\n"
           "  --set ID=VALUE ...  set parameters, as typed into the plug-in (orvalume=70\n"
           "                      rainbow=on mono_below=100Hz); --list shows IDs and values\n"
           "  -o, --out-dir DIR   render every IN into the existing folder DIR\n"
           "  -j, --jobs N        files rendered at once with -o (default: one per core)\n"
           "  --state FILE        start from a state saved with --save-state (--set still applies)\n"
           "  --save-state FILE   save the plug-in's state at the end of the render\n"
           "  --plugin PATH       the Quorvane.vst3 bundle to use (default: the installed one)\n"
           "  --bits 16|24|32f    sample format of OUT\n"
           "  --block N           samples per processing block (default 512)\n"
           "  --report FILE       also write the report as JSON\n"
           "  --plot FILE.png     draw correlation and width over time, before and after\n"
           "  --snapshot FILE.png capture the plug-in's editor at the end (needs an X display)\n"
           "  --force             replace an existing OUT\n"
           "  --quiet             no progress bar; with -o, no line for each finished file\n"
           "  --version           print the version\n"
           "\n"
           "Exit codes: 0 done, 1 the render (with -o: any file's) failed, 2 the command line was wrong.\n";
}
} // namespace quorvane::render
