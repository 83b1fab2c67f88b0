// What the command line means, and which mistakes in it are refused before any work starts.
#include "CommandLine.h"
#include "ToolError.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quorvane::render;

namespace
{
// The list holds no program name: its first entry is already IN or an option.
RenderOptions parse (std::initializer_list<const char*> arguments)
{
    juce::StringArray list;
    for (auto* a : arguments)
        list.add (a);
    return parseCommandLine (list);
}
} // namespace

TEST (CommandLine, ReadsBothOptionFormsAndKeepsSettingsInOrder)
{
    // In the second setting the option name ends at the first equals sign and the ID at the next
    // one. The spaces around that second sign are dropped but the one inside the value stays,
    // which gives "mono_below" and "100 Hz".
    const auto options = parse ({ "in.wav", "--set", "orvalume=70", "--set=mono_below = 100 Hz", "out.flac", "--bits=16",
                                  "--block", "64", "--force", "--plot", "p.png" });
    EXPECT_EQ (options.mode, RenderOptions::Mode::render);
    EXPECT_EQ (options.input, juce::File::getCurrentWorkingDirectory().getChildFile ("in.wav"));
    EXPECT_EQ (options.output.getFileName(), "out.flac");
    ASSERT_EQ (options.settings.size(), 2u);
    EXPECT_EQ (options.settings[0], std::pair (juce::String ("orvalume"), juce::String ("70")));
    EXPECT_EQ (options.settings[1], std::pair (juce::String ("mono_below"), juce::String ("100 Hz")));
    EXPECT_EQ (options.bits, BitDepth::int16);
    EXPECT_EQ (options.blockSize, 64);
    EXPECT_TRUE (options.force);
    EXPECT_FALSE (options.quiet);
    EXPECT_EQ (options.plot->getFileName(), "p.png");
    // An option that was not given stays an empty optional, so callers can tell it from one with a
    // value.
    EXPECT_FALSE (options.snapshot.has_value());

    // After "--" a file name may look like an option.
    EXPECT_EQ (parse ({ "--", "--odd.wav", "out.wav" }).input.getFileName(), "--odd.wav");
}

TEST (CommandLine, RefusesWhatItCannotReadWithAUsageError)
{
    // `mentions` is a fragment of the message, so the rest of the wording can change without
    // touching the table.
    struct Case { std::vector<const char*> arguments; const char* mentions; };
    const std::vector<Case> cases {
        { {}, "expected IN and OUT" },
        { { "in.wav" }, "expected IN and OUT" },
        { { "in.wav", "out.wav", "extra.wav" }, "unexpected argument \"extra.wav\"" },
        { { "in.wav", "out.wav", "--bits", "32" }, "--bits takes 16, 24 or 32f" },
        { { "in.wav", "out.wav", "--block", "0" }, "--block takes" },
        { { "in.wav", "out.wav", "--block", "12x" }, "--block takes" },
        { { "in.wav", "out.wav", "--set", "orvalume" }, "--set takes ID=VALUE" },
        { { "in.wav", "out.wav", "--set", "=70" }, "--set takes ID=VALUE" },
        { { "in.wav", "out.wav", "--plot" }, "--plot needs a value" },
        { { "in.wav", "out.wav", "--force=yes" }, "--force takes no value" },
        { { "in.wav", "out.wav", "--louder" }, "unknown option --louder" },
        { { "--list", "in.wav" }, "unexpected argument" },
        { { "--list", "--make-example", "x.wav" }, "cannot be combined" },
    };

    for (const auto& c : cases)
    {
        juce::StringArray list;
        for (auto* a : c.arguments)
            list.add (a);
        try
        {
            // Returning at all is the failure here. ADD_FAILURE records it and lets the loop go on
            // to the next case, while an exception other than ToolError leaves the loop and ends
            // the test.
            parseCommandLine (list);
            ADD_FAILURE() << "accepted: " << list.joinIntoString (" ");
        }
        catch (const ToolError& e)
        {
            // A usage error has its own exit code, so a refusal with the right words but another
            // code still fails.
            EXPECT_EQ (e.code, ExitCode::usage) << list.joinIntoString (" ");
            EXPECT_NE (std::string (e.what()).find (c.mentions), std::string::npos) << e.what();
        }
    }
}
