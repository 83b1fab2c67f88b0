#pragma once

// The built VST3 bundle played the way an LV2 host plays the LV2 bundle: a fresh instance,
// prepared, the settings applied before the block they take effect in, the signal processed in
// blocks of uneven lengths. What the LV2 gives must be this, sample for sample.
#include "TestSignals.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

namespace quorvane::lv2test
{
// A parameter by its ID (an LV2 control port's symbol) and its plain value, as a port takes it.
struct Setting
{
    const char* id;
    float plainValue;
};

// Settings that take effect at the start of a given block.
struct Change
{
    int block;
    std::vector<Setting> settings;
};

inline constexpr std::uint32_t maximumBlock = 512;
// Hosts do not always fill their blocks: the framing is the same for both formats.
inline constexpr std::uint32_t blockLengths[] { 512, 256, 37, 512, 1, 400 };

// Plays `signal` through `process` in the blocks above, handing each change to `apply` at the
// start of its block.
template <typename ProcessBlock, typename Apply>
testsignals::Stereo renderInBlocks (testsignals::Stereo signal, const std::vector<Change>& changes, Apply&& apply, ProcessBlock&& process)
{
    std::size_t start = 0;
    for (int block = 0; start < signal.size(); ++block)
    {
        for (const auto& change : changes)
            if (change.block == block)
                for (const auto& s : change.settings)
                    apply (s);
        const auto length = std::min<std::size_t> (blockLengths[static_cast<std::size_t> (block) % std::size (blockLengths)],
                                                   signal.size() - start);
        process (signal.left.data() + start, signal.right.data() + start, static_cast<std::uint32_t> (length));
        start += length;
    }
    return signal;
}

// `input` through a fresh instance of the built VST3 bundle in JUCE's VST3 hosting, prepared at
// `sampleRate` for blocks up to maximumBlock. Must run on the message thread. Empty, with a
// failure reported, when the bundle does not load.
testsignals::Stereo renderVst3 (const testsignals::Stereo& input, double sampleRate, const std::vector<Change>& changes);
} // namespace quorvane::lv2test
