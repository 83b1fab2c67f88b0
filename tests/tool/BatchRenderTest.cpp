// quorvane-render IN... -o DIR: several files at once, each job a render of one file. Every
// file must come out as its own render would, and no failure or interruption may leave a
// temporary file or a partial OUT behind.
#include "ToolRun.h"

using namespace tooltest;

namespace
{
// The list is taken by value, so the caller's copy stays as it was and the same options can be
// added to several commands.
juce::StringArray withOptions (juce::StringArray arguments, std::initializer_list<const char*> options)
{
    for (auto* o : options)
        arguments.add (o);
    return arguments;
}

// Counts lines, not occurrences: a line that holds the part twice counts once.
int linesContaining (const juce::String& text, const juce::String& part)
{
    juce::StringArray lines;
    lines.addLines (text);
    int count = 0;
    for (const auto& line : lines)
        count += line.contains (part) ? 1 : 0;
    return count;
}
} // namespace

// Adds the two folders that the tests name in the tool's arguments: inputs go under "in", results
// under "out".
class BatchRender : public RenderTool
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first, since the folders are made inside what it prepares. A
        // failed assertion here keeps the test body from running.
        RenderTool::SetUp();
        ASSERT_TRUE (file ("in").createDirectory());
        ASSERT_TRUE (file ("out").createDirectory());
    }
};

TEST_F (BatchRender, RendersAFolderExactlyAsSingleRendersDo)
{
    struct Input
    {
        const char* name;
        int channels, bits;
        double rate;
    };
    // The inputs differ in format, channel count, depth and rate. Five files for three jobs also
    // means that some files have to wait until a job is free.
    const std::vector<Input> inputs { { "a.wav", 2, 24, 48000.0 }, { "b.aiff", 2, 16, 44100.0 }, { "c.flac", 1, 16, 48000.0 }, { "d.wav", 2, 32, 96000.0 }, { "e.wav", 2, 16, 48000.0 } };
    juce::StringArray batch;
    for (const auto& in : inputs)
    {
        writeAudio (file ("in").getChildFile (in.name), in.channels, in.bits, in.rate, 0.7);
        batch.add (juce::String ("in/") + in.name);
    }
    // Shared by the batch and the single renders, because the byte comparison only means something
    // when both get the same settings. The two --set options cover several assignments after one
    // option as well as a repeated option.
    const std::initializer_list<const char*> settings { "--set", "orvalume=70", "rainbow=on", "--set", "width=40", "--bits", "24" };

    const auto result = render (withOptions (withOptions (batch, { "-o", "out", "--jobs", "3" }), settings));
    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_EQ (result.out, "");
    // One line for each of the five inputs.
    EXPECT_EQ (linesContaining (result.err, ": done in "), 5) << result.err;
    EXPECT_TRUE (result.err.contains ("c.flac: note: c.flac is mono")) << result.err;
    EXPECT_TRUE (result.err.contains ("rendering 5 files into " + file ("out").getFullPathName() + ", 3 at a time")) << result.err;
    EXPECT_TRUE (result.err.contains ("quorvane-render: rendered 5 files in ")) << result.err;

    ASSERT_TRUE (file ("single").createDirectory());
    for (const auto& in : inputs)
    {
        // The single form names IN and OUT itself instead of using -o, and the results go to a
        // folder of their own so that they cannot replace the batch's files.
        const auto single = render (withOptions ({ juce::String ("in/") + in.name, juce::String ("single/") + in.name }, settings));
        ASSERT_EQ (single.exitCode, 0) << single.err;
        juce::MemoryBlock batchBytes, singleBytes;
        ASSERT_TRUE (file ("out").getChildFile (in.name).loadFileAsData (batchBytes)) << in.name;
        ASSERT_TRUE (file ("single").getChildFile (in.name).loadFileAsData (singleBytes)) << in.name;
        // Two empty or header-only files would also compare equal, so the size is checked as well.
        EXPECT_GT (batchBytes.getSize(), 1000u) << in.name;
        EXPECT_TRUE (batchBytes == singleBytes) << in.name;
    }
    // The batch must leave the same set of names, with nothing extra beside the five results.
    EXPECT_EQ (names ("out"), names ("single"));
}

TEST_F (BatchRender, AFileThatFailsFailsTheBatchAndNoOtherFile)
{
    // The broken file stands between two good ones, so the test shows that a file listed after the
    // failure is still rendered.
    writeAudio (file ("in/first.wav"), 2, 16, 48000.0, 0.5);
    file ("in/broken.wav").replaceWithText ("not audio");
    writeAudio (file ("in/last.wav"), 2, 16, 48000.0, 0.5);

    const auto result = render ({ "in/first.wav", "in/broken.wav", "in/last.wav", "-o", "out", "--quiet" });
    EXPECT_EQ (result.exitCode, 1) << result.err;
    EXPECT_EQ (linesContaining (result.err, "broken.wav: error: "), 1) << result.err;
    EXPECT_TRUE (result.err.contains ("is not a WAV, AIFF or FLAC file")) << result.err;
    EXPECT_TRUE (result.err.contains ("quorvane-render: 1 of 3 files failed")) << result.err;
    // --quiet keeps only what went wrong.
    EXPECT_FALSE (result.err.contains ("done in")) << result.err;
    EXPECT_EQ (names ("out"), juce::StringArray ({ "first.wav", "last.wav" }));
    // Half a second at 48000 Hz is 24000 frames, so the file after the broken one was rendered to
    // its end.
    EXPECT_EQ (readAudio (file ("out/last.wav")).samples.getNumSamples(), 24000);
}

// Anything that would refuse one file before reading it refuses the batch before any render.
TEST_F (BatchRender, RefusesAWrongBatchBeforeRenderingAnyFile)
{
    writeAudio (file ("in/a.wav"), 2, 16, 48000.0, 0.5);
    writeAudio (file ("in/b.wav"), 2, 16, 48000.0, 0.5);
    file ("in/c.wave").replaceWithText ("an unknown extension");
    ASSERT_TRUE (file ("other").createDirectory());
    writeAudio (file ("other/b.wav"), 2, 16, 48000.0, 0.5);
    file ("out/b.wav").replaceWithText ("an earlier render");
    file ("not-a-folder").replaceWithText ("a file");

    struct Case
    {
        std::vector<const char*> arguments;
        int exitCode;
        const char* mentions;
    };
    // Each case starts with in/a.wav, which could be rendered by itself, so an a.wav in "out"
    // would show that rendering began before the whole batch was checked. The first case passes
    // --force so that the existing out/b.wav is not what gets refused.
    const std::vector<Case> cases {
        { { "in/a.wav", "in/b.wav", "other/b.wav", "--force" }, 2, "would both be rendered into" },
        { { "in/a.wav", "in/b.wav" }, 2, "out/b.wav exists; use --force to replace it" },
        { { "in/a.wav", "in/c.wave" }, 2, "cannot tell the format of c.wave" },
        { { "in/a.wav", "in/b.wav", "--force", "--set", "orvalume=70", "loudness=3" }, 2, "no parameter \"loudness\"" },
    };
    // Holds only the earlier b.wav, and every refused batch must leave it so.
    const auto before = names ("out");
    for (const auto& c : cases)
    {
        juce::StringArray arguments { "-o", "out" };
        for (auto* a : c.arguments)
            arguments.add (a);
        const auto result = render (arguments);
        EXPECT_EQ (result.exitCode, c.exitCode) << arguments.joinIntoString (" ") << ": " << result.err;
        expectOneErrorLine (result, c.mentions);
        EXPECT_EQ (names ("out"), before) << arguments.joinIntoString (" ");
        EXPECT_EQ (file ("out/b.wav").loadFileAsString(), "an earlier render");
    }

    struct FolderCase
    {
        const char* folder;
        int exitCode;
        const char* mentions;
    };
    // All of these pass --force, which must not let an input be overwritten when the output folder
    // is the input folder. A conflict between arguments exits with 2, a folder that cannot be used
    // with 1.
    for (const auto& c : std::vector<FolderCase> { { "in", 2, "is the same file as IN" }, { "nowhere", 1, "the folder does not exist" }, { "not-a-folder", 1, "it is not a folder" } })
    {
        // The inputs' folder is compared this time, because in the first case it is also the
        // output folder.
        const auto inBefore = names ("in");
        const auto result = render ({ "in/a.wav", "in/b.wav", "-o", c.folder, "--force" });
        EXPECT_EQ (result.exitCode, c.exitCode) << c.folder << ": " << result.err;
        expectOneErrorLine (result, c.mentions);
        EXPECT_EQ (names ("in"), inBefore) << c.folder;
    }

    // One line, not one for each file.
    const auto missingPlugin = Child ({ "in/a.wav", "in/b.wav", "-o", "out", "--force", "--plugin", "nowhere/Quorvane.vst3" }, folder).wait();
    EXPECT_EQ (missingPlugin.exitCode, 1);
    expectOneErrorLine (missingPlugin, "cannot load the plug-in");
    EXPECT_EQ (names ("out"), before);
}

// A signal to the batch stops every job, and each removes its temporary file. Ctrl-C reaches the
// whole process group; a kill reaches the batch only, which passes it on.
TEST_F (BatchRender, AnInterruptedBatchLeavesNoTemporaryFileAndNoPartialOut)
{
    // At 4 samples a block a minute takes about a second to render.
    juce::StringArray arguments;
    // Four files for two jobs, so some are still waiting when the signal arrives. Each holds 60 *
    // 48000 = 2880000 frames, which is 720000 blocks of 4.
    for (auto* name : { "l1.wav", "l2.wav", "l3.wav", "l4.wav" })
    {
        writeAudio (file ("in").getChildFile (name), 2, 16, 48000.0, 60.0);
        arguments.add (juce::String ("in/") + name);
    }
    arguments.addArray ({ "-o", "out", "--jobs", "2", "--block", "4", "--force", "--plugin", bundle.getFullPathName() });

    struct Case
    {
        int signalNumber;
        bool toGroup;
    };
    for (const auto& c : std::vector<Case> { { SIGINT, true }, { SIGINT, false }, { SIGTERM, false }, { SIGHUP, true } })
    {
        // Each round starts from an empty folder, so a file finished in one round cannot be taken
        // for a result of the next.
        file ("out").deleteRecursively();
        ASSERT_TRUE (file ("out").createDirectory());
        // The job for l1.wav may replace this text only with a complete render; until then it has
        // to survive the interruption.
        file ("out/l1.wav").replaceWithText ("an earlier render");

        ChildSetup asAJob;
        // With a group of its own, a signal to the group reaches the batch and its jobs but not
        // the test program.
        asAJob.ownProcessGroup = true;
        const Child child { arguments, folder, asAJob };
        // Two temporary files mean that both jobs are in the middle of a render, which is when the
        // signal matters. After 20 seconds the test goes on regardless.
        const auto deadline = juce::Time::getMillisecondCounter() + 20000;
        while (juce::Time::getMillisecondCounter() < deadline && file ("out").findChildFiles (juce::File::findFiles, false, ".*.part-*").size() < 2)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        if (c.toGroup)
            child.sendSignalToGroup (c.signalNumber);
        else
            child.sendSignal (c.signalNumber);

        const auto result = child.wait();
        const auto what = juce::String (c.signalNumber) + (c.toGroup ? " to the group" : " to the batch");
        // The batch has to end by the signal itself, so its parent sees an interruption and not an
        // ordinary exit code.
        EXPECT_EQ (result.signal, c.signalNumber) << what << ": " << result.err;
        // A job that outlived the batch would still hold its temporary file, or finish it later.
        std::this_thread::sleep_for (std::chrono::milliseconds (300));
        for (const auto& name : names ("out"))
        {
            EXPECT_FALSE (name.startsWith (".")) << what << ": " << name;
            // The earlier text still in place means that the render never got as far as replacing
            // it, which is allowed.
            if (name == "l1.wav" && file ("out/l1.wav").loadFileAsString() == "an earlier render")
                continue;
            // A job may have finished before the signal reached it, so a result may exist, but
            // only with all 2880000 frames.
            EXPECT_EQ (readAudio (file ("out").getChildFile (name)).samples.getNumSamples(), 60 * 48000) << what << ": " << name;
        }
        // This is the last file in the list, behind two busy jobs, so finding it would mean that
        // the batch went on starting jobs after the signal.
        EXPECT_FALSE (file ("out/l4.wav").exists()) << what;
    }
}

// A job that crashes (a plug-in fault, say) costs its own file only.
TEST_F (BatchRender, AJobThatCrashesFailsItsFileOnly)
{
    // Both renders are long enough to be still running when one of them is hit.
    for (auto* name : { "in/l1.wav", "in/l2.wav" })
        writeAudio (file (name), 2, 16, 48000.0, 60.0);
    const Child batch { { "in/l1.wav", "in/l2.wav", "-o", "out", "--jobs", "2", "--block", "4", "--plugin", bundle.getFullPathName() }, folder };
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;
    while (juce::Time::getMillisecondCounter() < deadline && file ("out").findChildFiles (juce::File::findFiles, false, ".*.part-*").size() < 2)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    // The jobs are the batch's children, each listed under the thread that started it.
    int job = 0;
    // A thread's "children" file lists process ids, and the first number is taken. A missing or
    // empty file reads as 0 and is passed over. If several threads have a child, the last one
    // found is used; either job will do, since the checks below don't depend on which file fails.
    for (const auto& thread : juce::RangedDirectoryIterator (juce::File ("/proc/" + juce::String (batch.processId()) + "/task"), false, "*",
                                                             juce::File::findDirectories))
        if (const auto first = thread.getFile().getChildFile ("children").loadFileAsString().getIntValue(); first > 0)
            job = first;
    // The check matters: kill with process id 0 would send the signal to the test program's own
    // group.
    if (job > 0)
        ::kill (job, SIGSEGV);
    // Waited for even when no job was found, so the test is skipped only after the batch has
    // ended.
    const auto result = batch.wait();
    if (job <= 0)
        GTEST_SKIP() << "no /proc to find the jobs in";

    EXPECT_EQ (result.exitCode, 1) << result.err;
    // One file reports the signal that ended its job and the other reports success, so the batch
    // itself outlived the crash.
    EXPECT_EQ (linesContaining (result.err, ": error: the render was ended by signal " + juce::String (SIGSEGV)), 1) << result.err;
    EXPECT_EQ (linesContaining (result.err, ": done in "), 1) << result.err;
    const auto left = names ("out");
    // An assertion that stops the test, because the next line reads the first name. A single entry
    // also means that the crashed job left neither a partial result nor its temporary file.
    ASSERT_EQ (left.size(), 1) << left.joinIntoString (" ");
    EXPECT_EQ (readAudio (file ("out").getChildFile (left[0])).samples.getNumSamples(), 60 * 48000);
}
