// What the command line means, and which mistakes in it are refused before any work starts.
#include "Batch.h"
#include "CommandLine.h"
#include "ToolError.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quorvane::render;

namespace
{
// The list holds the arguments alone, with no program name in front, as its first element is
// already read as IN or as an option. A ToolError thrown by parseCommandLine passes through, so
// this helper suits lines that are expected to be accepted.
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
    // Both forms are mixed on purpose: name and value as two arguments, or joined by "=" in one.
    // IN and OUT stand among the options, so only their order tells them apart. "out.flac" has no
    // "=", so it ends the list that --set= opened and becomes OUT.
    const auto options = parse ({ "in.wav", "--set", "orvalume=70", "--set=mono_below = 100 Hz", "out.flac", "--bits=16",
                                  "--block", "64", "--force", "--plot", "p.png" });
    EXPECT_EQ (options.mode, RenderOptions::Mode::render);
    EXPECT_EQ (options.input, juce::File::getCurrentWorkingDirectory().getChildFile ("in.wav"));
    EXPECT_EQ (options.output.getFileName(), "out.flac");
    // This has to be an ASSERT: the next two lines index the vector, and with fewer than two
    // settings they would read past its end.
    ASSERT_EQ (options.settings.size(), 2u);
    EXPECT_EQ (options.settings[0], std::pair (juce::String ("orvalume"), juce::String ("70")));
    // The spaces around "=" are dropped, but the one inside the value stays: "mono_below = 100 Hz"
    // gives "mono_below" and "100 Hz".
    EXPECT_EQ (options.settings[1], std::pair (juce::String ("mono_below"), juce::String ("100 Hz")));
    EXPECT_EQ (options.bits, BitDepth::int16);
    EXPECT_EQ (options.blockSize, 64);
    EXPECT_TRUE (options.force);
    EXPECT_FALSE (options.quiet);
    EXPECT_EQ (options.plot->getFileName(), "p.png");
    // An option that was not given leaves its optional empty, so "no snapshot" differs from a
    // snapshot with an empty path.
    EXPECT_FALSE (options.snapshot.has_value());

    // After "--" a file name may look like an option.
    EXPECT_EQ (parse ({ "--", "--odd.wav", "out.wav" }).input.getFileName(), "--odd.wav");
}

// --set goes on taking ID=VALUE pairs until an argument that is not one: IN, OUT or an option.
TEST (CommandLine, TakesSeveralSettingsAfterOneSet)
{
    using Settings = std::vector<std::pair<juce::String, juce::String>>;
    struct Case
    {
        std::vector<const char*> arguments;
        Settings settings;
        const char* input;
    };
    // In the second row "--set=orvalume=70" is split twice: the first "=" ends the option's name,
    // the next one ends the ID. The list stays open for "mono_below = 100 Hz", the second --set
    // adds to the same settings, and --force closes it. In the last row "--" closes the list, so
    // "depth=2" is IN although it has the form of a pair.
    const std::vector<Case> cases {
        { { "--set", "orvalume=70", "rainbow=on", "in.wav", "out.wav" }, { { "orvalume", "70" }, { "rainbow", "on" } }, "in.wav" },
        { { "in.wav", "out.wav", "--set=orvalume=70", "mono_below = 100 Hz", "--set", "width=5", "--force" },
          { { "orvalume", "70" }, { "mono_below", "100 Hz" }, { "width", "5" } },
          "in.wav" },
        // A path has a dot or a slash before its "=", so it ends the list.
        { { "--set", "glue=1", "takes/a=b.wav", "out.wav" }, { { "glue", "1" } }, "a=b.wav" },
        { { "--set", "glue=1", "--", "depth=2", "out.wav" }, { { "glue", "1" } }, "depth=2" },
    };
    for (const auto& c : cases)
    {
        // The list is filled by hand because parse takes an initializer_list, which cannot be made
        // from a vector.
        juce::StringArray list;
        for (auto* a : c.arguments)
            list.add (a);
        const auto options = parseCommandLine (list);
        EXPECT_EQ (options.settings, c.settings) << list.joinIntoString (" ");
        // Only the last part of the path is compared, so "takes/a=b.wav" is expected as "a=b.wav".
        EXPECT_EQ (options.input.getFileName(), c.input) << list.joinIntoString (" ");
    }
}

TEST (CommandLine, ReadsABatchOfInputsIntoAFolder)
{
    // With -o there is no OUT, and each positional argument is an IN, even between options. "--"
    // closes the --set list and lets "-c.aif" pass as a file name, which makes three inputs in the
    // order given.
    const auto batch = parse ({ "a.wav", "-o", "rendered", "sub/b.flac", "--jobs", "3", "--set", "orvalume=70", "--", "-c.aif" });
    EXPECT_EQ (batch.mode, RenderOptions::Mode::batch);
    EXPECT_EQ (batch.outputFolder, juce::File::getCurrentWorkingDirectory().getChildFile ("rendered"));
    ASSERT_EQ (batch.inputs.size(), 3);
    EXPECT_EQ (batch.inputs[1], juce::File::getCurrentWorkingDirectory().getChildFile ("sub/b.flac"));
    EXPECT_EQ (batch.inputs[2].getFileName(), "-c.aif");
    EXPECT_EQ (batch.jobs, 3);
    EXPECT_EQ (parse ({ "a.wav", "--out-dir=rendered", "-j", "2" }).jobs, 2);
    // Zero means that no number of jobs was given. It cannot be confused with a request, since
    // "--jobs 0" is refused.
    EXPECT_EQ (parse ({ "a.wav", "-o", "rendered" }).jobs, 0);

    // One IN may keep its side files.
    EXPECT_TRUE (parse ({ "a.wav", "-o", "rendered", "--report", "r.json" }).report.has_value());

    // --version needs neither IN nor OUT, and it wins over a line that would otherwise be a
    // complete render.
    EXPECT_EQ (parse ({ "--version" }).mode, RenderOptions::Mode::version);
    EXPECT_EQ (parse ({ "in.wav", "out.wav", "--version" }).mode, RenderOptions::Mode::version);
}

// What a batch hands each job must mean the same render as the batch's own options.
TEST (CommandLine, AJobsCommandLineReadsBackAsTheSameRender)
{
    // The batch has a single IN because --report and --snapshot are refused with several. Two
    // --set groups check that the settings keep their order across both.
    const auto batch = parse ({ "a.wav", "-o", "rendered", "--plugin", "Q.vst3", "--state", "s.state", "--report", "r.json",
                                "--plot", "p.png", "--snapshot", "e.png", "--save-state", "t.state", "--bits", "32f", "--block", "64",
                                "--force", "--quiet", "--set", "orvalume=70", "mono_below=100 Hz", "--set", "glue=0" });
    // The name starts with dashes and holds a space. It must come back as one file, neither split
    // nor taken for an option.
    const auto in = juce::File::getCurrentWorkingDirectory().getChildFile ("--odd name.wav");
    const auto out = batch.outputFolder.getChildFile ("--odd name.wav");
    const auto job = parseCommandLine (singleRenderArguments (batch, in, out));

    EXPECT_EQ (job.mode, RenderOptions::Mode::render);
    EXPECT_EQ (job.input, in);
    EXPECT_EQ (job.output, out);
    EXPECT_EQ (job.settings, batch.settings);
    for (const auto& [jobFile, batchFile] : { std::pair { job.plugin, batch.plugin }, std::pair { job.state, batch.state },
                                              std::pair { job.saveState, batch.saveState }, std::pair { job.report, batch.report },
                                              std::pair { job.plot, batch.plot }, std::pair { job.snapshot, batch.snapshot } })
    {
        // Two empty optionals compare equal, so without this check a file option that the batch
        // itself lost would pass unnoticed.
        ASSERT_TRUE (batchFile.has_value());
        EXPECT_EQ (jobFile, batchFile);
    }
    EXPECT_EQ (job.bits, batch.bits);
    EXPECT_EQ (job.blockSize, 64);
    EXPECT_TRUE (job.force);
    EXPECT_TRUE (job.quiet);

    // The other direction: an option that the batch was not given must not turn up in the job's
    // arguments, not even with a default value.
    const auto plain = parseCommandLine (singleRenderArguments (parse ({ "a.wav", "-o", "rendered" }), in, out));
    EXPECT_FALSE (plain.force);
    EXPECT_FALSE (plain.quiet);
    EXPECT_FALSE (plain.bits.has_value());
    EXPECT_FALSE (plain.plugin.has_value());
    EXPECT_TRUE (plain.settings.empty());
}

TEST (CommandLine, RefusesWhatItCannotReadWithAUsageError)
{
    struct Case
    {
        std::vector<const char*> arguments;
        const char* mentions;
    };
    // Each row pairs a line with a part of its message. "12x" shows that leading digits are not
    // enough for a number, and "=70" that an ID may not be empty. "rainbow" has no "=", so it ends
    // the --set list and becomes a third positional argument after IN and OUT. The short form -j
    // is reported under its long name.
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
        { { "in.wav", "out.wav", "--set", "orvalume=70", "rainbow" }, "unexpected argument \"rainbow\" (several IN files need -o DIR)" },
        { { "-o", "rendered" }, "expected IN files to render into" },
        { { "a.wav", "-o" }, "-o needs a value" },
        { { "in.wav", "out.wav", "--jobs", "2" }, "--jobs needs -o DIR" },
        { { "a.wav", "-o", "rendered", "--jobs", "0" }, "--jobs takes a number" },
        { { "a.wav", "-o", "rendered", "-j", "many" }, "--jobs takes a number" },
        { { "a.wav", "b.wav", "-o", "rendered", "--report", "r.json" }, "--report writes one file and cannot be used with several IN" },
        { { "a.wav", "b.wav", "-o", "rendered", "--snapshot", "e.png" }, "--snapshot writes one file" },
        { { "--list", "-o", "rendered" }, "-o and --jobs are for rendering" },
    };

    for (const auto& c : cases)
    {
        juce::StringArray list;
        for (auto* a : c.arguments)
            list.add (a);
        // An accepted line reaches ADD_FAILURE, which records the failure and lets the remaining
        // rows run. Only ToolError is caught, so an exception of another type ends the test as a
        // failure.
        try
        {
            parseCommandLine (list);
            ADD_FAILURE() << "accepted: " << list.joinIntoString (" ");
        }
        catch (const ToolError& e)
        {
            EXPECT_EQ (e.code, ExitCode::usage) << list.joinIntoString (" ");
            EXPECT_NE (std::string (e.what()).find (c.mentions), std::string::npos) << e.what();
        }
    }
}

// Two jobs may never write one OUT: a batch whose IN share a file name is refused whole.
TEST (CommandLine, ABatchGivesEachInItsOwnOut)
{
    // A null refusal marks a batch that must be accepted.
    struct Case
    {
        std::vector<const char*> inputs;
        const char* refusal;
    };
    // OUT keeps the extension of IN, so take.wav, take.flac and take.aif can share a folder. In
    // the second row both inputs lead to rendered/take.wav, and the message names the later one.
    const std::vector<Case> cases {
        { { "a/take.wav", "b/take.flac", "take.aif" }, nullptr },
        { { "a/take.wav", "b/take.wav" }, "b/take.wav would both be rendered into" },
        { { "take.wav", "take.wav" }, "would both be rendered into" },
        // One name where the file system ignores case.
        { { "a/Take.wav", "b/take.WAV" }, "would both be rendered into" },
    };
    for (const auto& c : cases)
    {
        juce::StringArray list { "-o", "rendered" };
        for (auto* a : c.inputs)
            list.add (a);
        // Parsing stays outside the try block: a clash of names is not a parsing error here, and
        // batchOutputs is what has to refuse it.
        const auto options = parseCommandLine (list);
        try
        {
            const auto outputs = batchOutputs (options);
            EXPECT_EQ (c.refusal, nullptr) << list.joinIntoString (" ");
            // The loop pairs outputs and inputs by index, so the counts must agree first. The
            // folder of an IN is dropped: a/take.wav goes to take.wav directly inside the output
            // folder.
            ASSERT_EQ (outputs.size(), options.inputs.size());
            for (int i = 0; i < outputs.size(); ++i)
                EXPECT_EQ (outputs[i], options.outputFolder.getChildFile (options.inputs[i].getFileName()));
        }
        catch (const ToolError& e)
        {
            // An unexpected refusal has to stop here, because the search below would otherwise be
            // handed a null pointer.
            ASSERT_NE (c.refusal, nullptr) << e.what();
            EXPECT_EQ (e.code, ExitCode::usage);
            EXPECT_NE (std::string (e.what()).find (c.refusal), std::string::npos) << e.what();
        }
    }
}
