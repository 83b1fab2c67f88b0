// The built bundle in a host that counts, on its audio thread, every allocation, deallocation and
// mutex lock, and tells the plug-in's calls from its own (CountedCalls.h). The host plays a few
// hundred blocks as a DAW does while automation runs: block sizes from one sample up to the
// prepared size, parameter changes through the host's parameter interface (so through the VST3
// wrapper's parameter queues), and bypass switched on and off; once more with the plug-in's editor
// open in a window, as a user watches the automation move the controls. A control plug-in that
// allocates on purpose, loaded the same way, shows that the count sees what happens inside a
// plug-in.
#include "CountedCalls.h"
#include "PluginHost.h"
#include "support/FrameworkFacts.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
using quorvane::audiothread::CountingScope;
using quorvane::audiothread::LoadedCode;
using quorvane::audiothread::Tally;
using quorvane::testing::FrameworkFacts;

const juce::File quorvaneBundle { QUORVANE_TEST_BUNDLE };
const juce::File controlBundle { QUORVANE_CONTROL_BUNDLE };

constexpr double sampleRate = 48000.0;
constexpr int preparedBlockSize = 512;

juce::File binaryOf (const juce::File& bundle)
{
    return bundle.getChildFile ("Contents/x86_64-linux").getChildFile (bundle.getFileNameWithoutExtension() + ".so");
}

// The code of a plug-in the host has loaded, to tell its calls from the host's.
LoadedCode codeOf (const juce::File& bundle)
{
    void* handle = dlopen (binaryOf (bundle).getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return LoadedCode { nullptr };
    const LoadedCode code { dlsym (handle, "GetPluginFactory") };
    dlclose (handle);
    return code;
}

// Blocks are told apart by what the host asks of the plug-in in them, so that a failure says
// where the count went up.
enum BlockKind
{
    firstBlock,
    steadyBlock,
    firstParameterChange,
    parameterChange,
    bypassSwitch,
    blockKinds
};
constexpr std::array<const char*, blockKinds> blockKindNames { "the first block", "blocks without changes",
                                                               "the first block with a parameter change",
                                                               "blocks with a parameter change",
                                                               "blocks that switch bypass on or off" };

struct PlannedBlock
{
    int samples;
    bool bypassed;
    BlockKind kind;
};

std::vector<PlannedBlock> automationSession()
{
    constexpr std::array<int, 10> sizes { 512, 1, 64, 333, 7, 256, 511, 128, 480, 32 };
    std::vector<PlannedBlock> blocks;
    for (int i = 0; i < 400; ++i)
    {
        const bool bypassed = (i >= 120 && i < 160) || (i >= 300 && i < 310);
        const bool switches = i > 0 && bypassed != blocks.back().bypassed;
        const bool changes = ! switches && i % 5 != 0;
        const auto kind = i == 0    ? firstBlock
                        : switches  ? bypassSwitch
                        : ! changes ? steadyBlock
                        : i == 1    ? firstParameterChange
                                    : parameterChange;
        blocks.push_back ({ sizes[static_cast<size_t> (i) % sizes.size()], bypassed, kind });
    }
    return blocks;
}

long countOf (const std::vector<PlannedBlock>& blocks, BlockKind kind)
{
    return std::count_if (blocks.begin(), blocks.end(), [&] (const auto& block) { return block.kind == kind; });
}

struct SessionTallies
{
    std::array<Tally, blockKinds> byKind {};

    std::string describe() const
    {
        std::string text;
        for (size_t kind = 0; kind < blockKinds; ++kind)
            text += std::string ("\n") + blockKindNames[kind] + ": " + byKind[kind].describe();
        return text;
    }
};

// Plays the blocks on an audio thread of the host's own, while the test's thread runs the message
// loop as a host's message thread does. The message thread takes its turn between blocks, never
// between a parameter change and the block that carries it: there it could hand the new value
// to the plug-in's edit controller first, and that block would find nothing changed. Each
// parameter change moves the next of the plug-in's parameters to the other end of its range, so
// that every change is a real one.
SessionTallies play (juce::AudioPluginInstance& plugin, const LoadedCode& plugInCode, const std::vector<PlannedBlock>& blocks)
{
    std::vector<juce::AudioProcessorParameter*> automated;
    for (auto* parameter : plugin.getParameters())
        if (parameter != plugin.getBypassParameter())
            automated.push_back (parameter);
    std::vector<bool> movedUp (automated.size(), false);

    SessionTallies tallies;
    juce::AudioBuffer<float> buffer { 2, preparedBlockSize };
    juce::MidiBuffer midi;
    std::atomic<size_t> blocksPlayed { 0 }, messageTurns { 0 };

    std::thread audioThread ([&] {
        double phase = 0.0;
        size_t changes = 0;
        for (size_t index = 0; index < blocks.size(); ++index)
        {
            while (messageTurns < index)
                std::this_thread::sleep_for (std::chrono::microseconds (100));

            const auto& block = blocks[index];
            for (int i = 0; i < block.samples; ++i, phase += 0.0571)
            {
                buffer.setSample (0, i, static_cast<float> (0.8 * std::sin (phase)));
                buffer.setSample (1, i, static_cast<float> (0.5 * std::sin (1.31 * phase)));
            }
            juce::AudioBuffer<float> hostBlock { buffer.getArrayOfWritePointers(), 2, block.samples };
            {
                const CountingScope counting { tallies.byKind[block.kind], plugInCode };
                if (block.kind == firstParameterChange || block.kind == parameterChange)
                {
                    const auto which = changes++ % automated.size();
                    movedUp[which] = ! movedUp[which];
                    automated[which]->setValue (movedUp[which] ? 0.77f : 0.23f);
                }
                if (block.bypassed)
                    plugin.processBlockBypassed (hostBlock, midi);
                else
                    plugin.processBlock (hostBlock, midi);
            }
            blocksPlayed = index + 1;
        }
    });

    while (messageTurns < blocks.size())
    {
        if (blocksPlayed == messageTurns)
        {
            std::this_thread::sleep_for (std::chrono::microseconds (100));
            continue;
        }
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        ++messageTurns;
    }
    audioThread.join();
    return tallies;
}

// The locks a plug-in takes on the audio thread in each kind of block, when the only ones are
// the framework's: its wrapper's per block and its parameters' per change. A plug-in built on
// AudioProcessorValueTreeState adds that class's own for each change of one of its parameters.
std::array<long, blockKinds> frameworkLocks (const std::vector<PlannedBlock>& blocks, const FrameworkFacts& facts, bool usesValueTreeState)
{
    const long perChange = facts.locksPerParameterChange + (usesValueTreeState ? facts.valueTreeStateLocksPerChange : 0);
    std::array<long, blockKinds> locks {};
    for (size_t kind = 0; kind < blockKinds; ++kind)
    {
        const long extra = kind == firstParameterChange || kind == parameterChange ? perChange
                         : kind == bypassSwitch                                    ? facts.locksPerParameterChange // the wrapper's own bypass parameter
                                                                                   : 0;
        locks[kind] = countOf (blocks, static_cast<BlockKind> (kind)) * (facts.wrapperLocksPerBlock + extra);
    }
    return locks;
}

struct LoadedPlugIn
{
    std::unique_ptr<juce::AudioPluginInstance> instance;
    LoadedCode code { nullptr };
};

LoadedPlugIn load (const juce::File& bundle)
{
    juce::String error;
    LoadedPlugIn loaded;
    loaded.instance = quorvane::hosting::loadVst3 (bundle, sampleRate, preparedBlockSize, error);
    EXPECT_NE (loaded.instance, nullptr) << error;
    loaded.code = codeOf (bundle);
    EXPECT_TRUE (loaded.code.isKnown()) << "the host has not loaded " << binaryOf (bundle).getFullPathName();
    return loaded;
}

struct PlugInUnderTest
{
    juce::File bundle;
    long plantedPairsPerProcessedBlock; // allocations and deallocations it makes in processBlock itself
    bool usesValueTreeState;
    bool withEditorOpen = false;
};

// The plug-in's editor in a top-level window on the display, as a host shows it, given time for
// its first paint and for its timers to start.
std::unique_ptr<juce::AudioProcessorEditor> openEditor (juce::AudioPluginInstance& plugin)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor { plugin.createEditorIfNeeded() };
    EXPECT_NE (editor, nullptr);
    if (editor != nullptr)
    {
        editor->setTopLeftPosition (40, 40);
        editor->addToDesktop (0);
        editor->setVisible (true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    }
    return editor;
}

// Plays the session and checks every kind of block against what the framework and the plug-in
// itself account for, and no more.
void expectOnlyTheCallsAccountedFor (const PlugInUnderTest& plugIn)
{
    const auto* framework = quorvane::testing::factsOfThisFramework();
    ASSERT_NE (framework, nullptr) << "nothing recorded about JUCE " << quorvane::testing::thisFrameworkVersion();
    const auto loaded = load (plugIn.bundle);
    ASSERT_NE (loaded.instance, nullptr);
    // Closed before the plug-in goes.
    const auto editor = plugIn.withEditorOpen ? openEditor (*loaded.instance) : nullptr;
    ASSERT_EQ (editor != nullptr, plugIn.withEditorOpen);

    const auto blocks = automationSession();
    const auto tallies = play (*loaded.instance, loaded.code, blocks);
    const auto expectedLocks = frameworkLocks (blocks, *framework, plugIn.usesValueTreeState);

    for (size_t kind = 0; kind < blockKinds; ++kind)
    {
        const auto& tally = tallies.byKind[kind];
        const auto context = blockKindNames[kind] + tallies.describe();
        // A bypassed block does not reach the plug-in's processBlock.
        const auto processed = std::count_if (blocks.begin(), blocks.end(),
                                              [&] (const auto& block) { return block.kind == kind && ! block.bypassed; });
        const auto planted = plugIn.plantedPairsPerProcessedBlock * processed;
        // glibc allocates the plug-in's block of thread-local variables on this thread's first
        // touch, from inside __tls_get_addr: the wrapper's flag on the first parameter change.
        const auto threadLocalBlock = kind == firstParameterChange ? framework->firstParameterChangeAllocations : 0;

        EXPECT_EQ (tally.plugIn.allocations, planted + threadLocalBlock) << context;
        EXPECT_EQ (tally.plugIn.deallocations, planted) << context;
        EXPECT_EQ (tally.plugIn.locks, expectedLocks[kind]) << context;
        const auto& traced = tally.allocationTraces;
        EXPECT_EQ (std::count_if (traced.calls.begin(), traced.calls.begin() + traced.count,
                                  [] (const Tally::Trace& call) { return call.passesThrough ("__tls_get_addr"); }),
                   threadLocalBlock)
            << context;
    }
}
} // namespace

TEST (CountingHost, SeesEveryAllocationAndLockFunctionThePlugInsImport)
{
    for (const auto& bundle : { quorvaneBundle, controlBundle })
    {
        const auto imports = quorvane::audiothread::importedSymbols (binaryOf (bundle).getFullPathName().toStdString());
        // Without these the check below would also pass for a binary that allocates some other way.
        for (const char* expected : { "_Znwm", "malloc", "free", "pthread_mutex_lock" })
            EXPECT_NE (std::find (imports.begin(), imports.end(), expected), imports.end())
                << bundle.getFileName() << " does not import " << expected;
        EXPECT_EQ (quorvane::audiothread::importsThatEscapeTheCount (imports), std::vector<std::string> {})
            << bundle.getFileName() << " calls these without the count seeing it";
    }
}

TEST (AudioThread, CountsTheAllocationsAControlPlugInMakesInEveryBlock)
{
    expectOnlyTheCallsAccountedFor ({ controlBundle, 2, false });
}

TEST (AudioThread, QuorvaneAllocatesNothingAndLocksOnlyWhereTheFrameworkDoes)
{
    expectOnlyTheCallsAccountedFor ({ quorvaneBundle, 0, true });
}

// With the editor open its controls and meters follow the session from the message thread, which
// must not make the audio thread do more than it does without an editor.
TEST (AudioThread, QuorvaneWithItsEditorOpenAllocatesNothingAndLocksOnlyWhereTheFrameworkDoes)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no X display for the editor's window (scripts/test.sh starts a virtual one)";
    expectOnlyTheCallsAccountedFor ({ quorvaneBundle, 0, true, true });
}
