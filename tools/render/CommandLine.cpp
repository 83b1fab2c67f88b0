/*
 * Turns the argument list into a RenderOptions in one pass from left to right, then settles the
 * mode from what that pass collected. Small converters check one value each and throw a usage
 * error that quotes the text they refuse. Options may stand before, between or after the file
 * names. File names are counted only after the loop, because how many are allowed depends on the
 * mode. Paths are resolved but not looked up on disk.
 */
#include "CommandLine.h"

#include "ToolError.h"

namespace quorvane::render
{
namespace
{
// Raising this past six digits also means raising the length limit in blockArgument.
constexpr int largestBlock = 65536;

juce::File pathArgument (const juce::String& text)
{
    // An absolute path replaces the current directory instead of being joined to it.
    return juce::File::getCurrentWorkingDirectory().getChildFile (text);
}

BitDepth bitDepthArgument (const juce::String& text)
{
    // The match is exact, so "32" and "32F" are refused.
    if (text == "16")
        return BitDepth::int16;
    if (text == "24")
        return BitDepth::int24;
    if (text == "32f")
        return BitDepth::float32;
    throw usageError ("--bits takes 16, 24 or 32f, not \"" + text + "\"");
}

int blockArgument (const juce::String& text)
{
    const auto digits = text.trim();
    // The length test comes before getIntValue so that the number surely fits an int: at most
    // 999999 is ever converted. A sign fails the digit test, and "0" fails the lower bound.
    if (digits.isEmpty() || ! digits.containsOnly ("0123456789") || digits.length() > 6
        || digits.getIntValue() < 1 || digits.getIntValue() > largestBlock)
        throw usageError ("--block takes a number of samples from 1 to " + juce::String (largestBlock) + ", not \"" + text + "\"");
    return digits.getIntValue();
}

std::pair<juce::String, juce::String> settingArgument (const juce::String& text)
{
    const auto equals = text.indexOfChar ('=');
    // The index is -1 without an equals sign and 0 when nothing stands before it. An empty value
    // passes here, as in "orvalume=".
    if (equals <= 0)
        throw usageError ("--set takes ID=VALUE (e.g. --set orvalume=70), not \"" + text + "\"");
    // The split is at the first equals sign, so "a=b=c" gives "a" and "b=c".
    return { text.substring (0, equals).trim(), text.substring (equals + 1).trim() };
}
} // namespace

RenderOptions parseCommandLine (const juce::StringArray& arguments)
{
    RenderOptions options;
    juce::StringArray positional;
    bool listRequested = false, helpRequested = false, optionsEnded = false;
    // Kept apart from options.output so that its presence can select the mode after the loop.
    std::optional<juce::File> example;

    for (int i = 0; i < arguments.size(); ++i)
    {
        auto argument = arguments[i];
        // A single dash does not make an option: "-x" is a file name. After a bare "--", even
        // "--take.wav" is one.
        if (optionsEnded || ! argument.startsWith ("--"))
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
        // Tells "--plot=", which gives an empty value, from "--plot", which takes its value from
        // the next argument.
        bool hasAttached = false;
        if (const auto equals = argument.indexOfChar ('='); equals > 0)
        {
            // Only the first equals sign separates, so "--set=orvalume=70" becomes "--set" with
            // the value "orvalume=70".
            name = argument.substring (0, equals);
            attached = argument.substring (equals + 1);
            hasAttached = true;
        }

        const auto flag = [&] (bool& target)
        {
            if (hasAttached)
                throw usageError (name + " takes no value");
            target = true;
        };
        // Advances the loop's own index when it takes the next argument, so that the loop does not
        // read it again as an option or file name. Call it at most once per option. The next
        // argument is taken as it stands, even if it starts with dashes.
        const auto value = [&]() -> juce::String
        {
            if (hasAttached)
                return attached;
            if (i + 1 >= arguments.size())
                throw usageError (name + " needs a value");
            return arguments[++i];
        };

        // Repeated --set options add up in order; for other options with a value, the last one
        // wins.
        if (name == "--help")
            flag (helpRequested);
        else if (name == "--list")
            flag (listRequested);
        else if (name == "--force")
            flag (options.force);
        else if (name == "--quiet")
            flag (options.quiet);
        else if (name == "--set")
            options.settings.push_back (settingArgument (value()));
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
            options.blockSize = blockArgument (value());
        else if (name == "--make-example")
            example = pathArgument (value());
        else
            throw usageError ("unknown option " + name + " (see --help)");
    }

    // Help comes before the checks on modes and file names, so "--help a b c" succeeds. Errors
    // from the loop still come first: "--help --bits 12" throws.
    if (helpRequested)
    {
        options.mode = RenderOptions::Mode::help;
        return options;
    }

    if (listRequested || example.has_value())
    {
        if (listRequested && example.has_value())
            throw usageError ("--list and --make-example cannot be combined");
        if (! positional.isEmpty())
            throw usageError ("unexpected argument \"" + positional[0] + "\"");
        // At least one of the two was requested and the check above excludes both, so testing one
        // flag is enough.
        options.mode = listRequested ? RenderOptions::Mode::listParameters : RenderOptions::Mode::makeExample;
        if (example.has_value())
            options.output = *example;
        return options;
    }

    // With three or more names the message quotes the third, the first one too many. The mode
    // keeps its default, render.
    if (positional.size() != 2)
        throw usageError (positional.size() < 2 ? "expected IN and OUT (see --help)"
                                                : "unexpected argument \"" + positional[2] + "\"");
    options.input = pathArgument (positional[0]);
    options.output = pathArgument (positional[1]);
    return options;
}

// The figures are plain text: the default of 512 repeats RenderOptions::blockSize, so change both
// together.
juce::String usageText()
{
    return "usage: quorvane-render IN OUT [options]\n"
           "       quorvane-render --list [--plugin PATH]\n"
           "       quorvane-render --make-example FILE.wav\n"
           "\n"
           "Renders IN (WAV, AIFF or FLAC; mono is rendered as identical left and right) through\n"
           "Quorvane.vst3 into the stereo file OUT, whose extension (.wav, .aif/.aiff, .flac) picks\n"
           "its format. The sample rate is kept, and the bit depth unless --bits says otherwise.\n"
           "\n"
           "  --set ID=VALUE      set a parameter, as typed into the plug-in (orvalume=70,\n"
           "                      rainbow=on, mono_below=100Hz); --list shows IDs and values\n"
           "  --state FILE        start from a state saved with --save-state (--set still applies)\n"
           "  --save-state FILE   save the plug-in's state at the end of the render\n"
           "  --plugin PATH       the Quorvane.vst3 bundle to use (default: the installed one)\n"
           "  --bits 16|24|32f    sample format of OUT\n"
           "  --block N           samples per processing block (default 512)\n"
           "  --report FILE       also write the report as JSON\n"
           "  --plot FILE.png     draw correlation and width over time, before and after\n"
           "  --snapshot FILE.png capture the plug-in's editor at the end (needs an X display)\n"
           "  --force             replace an existing OUT\n"
           "  --quiet             no progress bar\n"
           "\n"
           "Exit codes: 0 done, 1 the render failed, 2 the command line was wrong.\n";
}
} // namespace quorvane::render
