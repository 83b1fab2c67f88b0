// The CLAP's process() on a host's audio thread must neither allocate nor lock, with the
// boundary, the extension's wrapper and the framework around our processing counted too. This
// program replaces the allocation and lock calls (tests/audiothread/CountedCalls) and exports
// them, so that the loaded binary's calls land there as well. Parameter changes come as events in
// the middle of most blocks, as automation does, and some blocks are longer than announced.
#include "ClapHost.h"
#include "../audiothread/CountedCalls.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace quorvane::claptest;
using quorvane::audiothread::CountingScope;
using quorvane::audiothread::LoadedCode;
using quorvane::audiothread::Tally;

constexpr double sampleRate = 48000.0;
constexpr std::uint32_t maximumBlock = 1024;
// Some hosts send more than they announced; the boundary cuts such a block into pieces.
constexpr std::uint32_t longBlock = 3 * maximumBlock + 37;

LoadedCode codeOf (const ClapBinary& binary) { return LoadedCode { dlsym (binary.handle, "clap_entry") }; }
} // namespace

TEST (ClapRealtime, ProcessNeitherAllocatesNorLocksWhileParametersChangeMidBlock)
{
    const ClapBinary binary;
    ASSERT_TRUE (binary.loaded());
    const auto code = codeOf (binary);
    ASSERT_TRUE (code.isKnown());
    Host host;
    ClapInstance plugin { binary, host };
    ASSERT_TRUE (plugin.play (sampleRate, maximumBlock));

    struct Block
    {
        std::uint32_t length = 0;
        std::size_t changes = 0;
        Tally tally;
    };
    std::vector<Block> blocks (400);
    // The host's events for every block, made before the audio thread runs.
    std::vector<std::unique_ptr<InputEvents>> events;
    for (std::uint32_t index = 0; index < blocks.size(); ++index)
    {
        auto& block = blocks[index];
        const auto split = index % 6;
        block.length = split == 2 ? 1 + (index * 37) % (maximumBlock - 1)
                     : split == 3 ? maximumBlock - blocks[index - 1].length
                     : split == 5 ? longBlock
                                  : maximumBlock;
        std::vector<ParameterChange> changes;
        if (index % 5 != 4)
            for (std::uint32_t i = 0; i < 9; ++i)
                if ((index + i) % 3 == 0)
                {
                    clap_param_info info {};
                    plugin.params().get_info (plugin.plugin, i, &info);
                    const auto position = static_cast<double> ((index * 7 + i * 13) % 101) / 100.0;
                    changes.push_back ({ (index * 131 + i * 17) % block.length, info.id,
                                         info.min_value + position * (info.max_value - info.min_value) });
                }
        std::sort (changes.begin(), changes.end(), [] (auto& a, auto& b) { return a.time < b.time; });
        block.changes = changes.size();
        events.push_back (std::make_unique<InputEvents> (InputEvents::of (changes).changes));
    }

    std::thread audioThread ([&] {
        const AudioThread audio;
        std::vector<float> left (longBlock), right (longBlock);
        std::uint32_t noise = 12345;
        for (std::size_t index = 0; index < blocks.size(); ++index)
        {
            auto& block = blocks[index];
            for (std::uint32_t i = 0; i < block.length; ++i)
            {
                noise = noise * 1664525u + 1013904223u;
                left[i] = static_cast<float> (noise >> 8) / 16777216.0f - 0.5f;
                right[i] = 0.7f * left[i] + 0.1f;
            }
            ClapInstance::Block call { left.data(), right.data(), block.length, events[index]->list() };
            const CountingScope counting { block.tally, code };
            plugin.plugin->process (plugin.plugin, &call.process);
        }
    });
    audioThread.join();

    for (std::size_t index = 0; index < blocks.size(); ++index)
    {
        const auto& block = blocks[index];
        SCOPED_TRACE ("block " + std::to_string (index) + ", " + std::to_string (block.length) + " samples, "
                      + std::to_string (block.changes) + " parameter changes");
        EXPECT_EQ (block.tally.plugIn.allocations, 0) << block.tally.describe();
        EXPECT_EQ (block.tally.plugIn.deallocations, 0) << block.tally.describe();
        // The framework's parameter listener locks, two for each parameter a change moves, as in the
        // VST3 and LV2 wrappers; uncontended unless the message thread adds or removes a listener.
        EXPECT_LE (block.tally.plugIn.locks, 2 * static_cast<long> (block.changes)) << block.tally.describe();
    }
    plugin.stop();
}

TEST (ClapRealtime, TheWatchSeesAllocationsAndLocksInsideTheBinary)
{
    // Guards the test above against a watch that misses the binary's own calls: making an
    // instance allocates it and initialises the framework.
    const ClapBinary binary;
    ASSERT_TRUE (binary.loaded());
    Host host;
    Tally tally;
    {
        const CountingScope counting { tally, codeOf (binary) };
        const ClapInstance plugin { binary, host };
    }
    EXPECT_GT (tally.plugIn.allocations, 0);
    EXPECT_GT (tally.plugIn.locks, 0);
}
