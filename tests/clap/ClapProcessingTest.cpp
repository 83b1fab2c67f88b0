// Audio through the built CLAP in our host, with parameter changes in the middle of blocks,
// against the built VST3 in JUCE's VST3 hosting with its blocks split where the changes fall;
// and the state, which is the VST3's block.
#include "ClapHost.h"
#include "Parameters.h"
#include "PluginHost.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

namespace
{
using namespace quorvane::claptest;
using testsignals::largestDifference;
using testsignals::Stereo;
namespace parameters = quorvane::parameters;

constexpr double sampleRate = 48000.0;
constexpr std::uint32_t maximumBlock = 512;
// Hosts do not always fill their blocks.
constexpr std::uint32_t blockLengths[] { 512, 256, 37, 512, 1, 400 };

// A parameter set to a plain value at a sample of the whole render.
struct Change
{
    std::size_t at;
    const parameters::Parameter* parameter;
    float value;
};

std::uint32_t indexOf (const parameters::Parameter* p)
{
    return static_cast<std::uint32_t> (std::find (parameters::all.begin(), parameters::all.end(), p) - parameters::all.begin());
}

// The host's blocks, cut short where a change falls for the VST3, which takes changes at the
// start of a block.
std::vector<std::pair<std::size_t, std::size_t>> blocksOf (std::size_t total, const std::vector<Change>& changes, bool splitAtChanges)
{
    std::set<std::size_t> cuts;
    for (std::size_t start = 0, block = 0; start < total; start += blockLengths[block++ % std::size (blockLengths)])
        cuts.insert (start);
    if (splitAtChanges)
        for (const auto& c : changes)
            cuts.insert (c.at);
    cuts.insert (total);
    std::vector<std::pair<std::size_t, std::size_t>> blocks;
    for (auto cut = cuts.begin(); std::next (cut) != cuts.end(); ++cut)
        blocks.emplace_back (*cut, *std::next (cut) - *cut);
    return blocks;
}

// Blocks of one length, the last one shorter.
std::vector<std::pair<std::size_t, std::size_t>> evenBlocks (std::size_t total, std::size_t length)
{
    std::vector<std::pair<std::size_t, std::size_t>> blocks;
    for (std::size_t start = 0; start < total; start += length)
        blocks.emplace_back (start, std::min (length, total - start));
    return blocks;
}

Stereo renderClap (Stereo signal, const std::vector<Change>& changes, std::vector<std::pair<std::size_t, std::size_t>> blocks = {},
                   double rate = sampleRate)
{
    if (blocks.empty())
        blocks = blocksOf (signal.size(), changes, false);

    const ClapBinary binary;
    Host host;
    ClapInstance plugin { binary, host };
    EXPECT_TRUE (plugin.play (rate, maximumBlock)) << rate << " Hz";
    if (! plugin.ready())
        return {};
    for (const auto& [start, length] : blocks)
    {
        std::vector<ParameterChange> inBlock;
        for (const auto& c : changes)
            if (c.at >= start && c.at < start + length)
                inBlock.push_back ({ static_cast<std::uint32_t> (c.at - start), plugin.idAt (indexOf (c.parameter)), c.value });
        EXPECT_EQ (plugin.process (signal.left.data() + start, signal.right.data() + start, static_cast<std::uint32_t> (length), inBlock),
                   CLAP_PROCESS_CONTINUE);
    }
    plugin.stop();
    return signal;
}

std::unique_ptr<juce::AudioPluginInstance> loadVst3()
{
    juce::String error;
    auto plugin = quorvane::hosting::loadVst3 (juce::File { QUORVANE_TEST_BUNDLE }, sampleRate, static_cast<int> (maximumBlock), error);
    EXPECT_NE (plugin, nullptr) << error;
    return plugin;
}

void setOnVst3 (juce::AudioPluginInstance& plugin, const parameters::Parameter& p, float value)
{
    quorvane::hosting::findParameter (plugin, p.id)->setValueNotifyingHost ((value - p.minimum) / (p.maximum - p.minimum));
}

Stereo renderVst3 (Stereo signal, const std::vector<Change>& changes)
{
    auto plugin = loadVst3();
    if (plugin == nullptr)
        return {};
    juce::AudioBuffer<float> buffer { 2, static_cast<int> (maximumBlock) };
    juce::MidiBuffer midi;
    for (const auto& [start, length] : blocksOf (signal.size(), changes, true))
    {
        for (const auto& c : changes)
            if (c.at == start)
                setOnVst3 (*plugin, *c.parameter, c.value);
        const auto n = static_cast<int> (length);
        buffer.setSize (2, n, false, false, true);
        buffer.copyFrom (0, 0, signal.left.data() + start, n);
        buffer.copyFrom (1, 0, signal.right.data() + start, n);
        plugin->processBlock (buffer, midi);
        std::copy_n (buffer.getReadPointer (0), n, signal.left.data() + start);
        std::copy_n (buffer.getReadPointer (1), n, signal.right.data() + start);
    }
    return signal;
}

const Stereo& programme()
{
    static const Stereo signal = testsignals::programme (sampleRate, 2.0f);
    return signal;
}

// The component data a VST3 host keeps: the plug-in's block, with the VST3 client's private data behind it.
juce::MemoryBlock vst3ComponentState (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hostState;
    plugin.getStateInformation (hostState);
    const auto hostXml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize()));
    juce::MemoryBlock data;
    if (hostXml != nullptr)
        if (auto* component = hostXml->getChildByName ("IComponent"))
            data.fromBase64Encoding (component->getAllSubText());
    return data;
}
} // namespace

TEST (ClapProcessing, TransparentAtTheDefaults)
{
    EXPECT_LE (largestDifference (renderClap (programme(), {}), programme()), 2.0f * std::numeric_limits<float>::epsilon());
}

TEST (ClapProcessing, SoundsLikeTheVst3WithChangesWhereverTheyFall)
{
    using namespace parameters;
    struct Case
    {
        const char* what;
        std::vector<Change> changes;
    };
    const Case cases[] {
        { "macro 70 with the rainbow bloom from the start", { { 0, &orvalume, 70.0f }, { 0, &rainbow, 1.0f } } },
        { "macro 70 with the bass mono below 100.2 Hz", { { 0, &orvalume, 70.0f }, { 0, &monoBelow, 501.0f } } },
        { "changes in the middle of blocks, two at one sample",
          { { 100, &orvalume, 30.0f },
            { 20000, &orvalume, 90.0f },
            { 20000, &rainbow, 1.0f },
            { 20301, &monoBelow, 250.0f },
            { 33333, &width, 42.5f },
            { 60001, &rainbow, 0.0f },
            { 60001, &glue, 10.0f },
            { 75000, &depth, 0.0f },
            { 75000, &depth, 55.0f } } },
        { "the macro swept every 97 samples",
          [] {
              std::vector<Change> sweep;
              for (std::size_t at = 5; at < 40000; at += 97)
                  sweep.push_back ({ at, &orvalume, static_cast<float> ((at / 97) % 101) });
              return sweep;
          }() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto clap = renderClap (programme(), c.changes);
        const auto vst3 = renderVst3 (programme(), c.changes);
        EXPECT_GT (largestDifference (vst3, programme()), 0.05f) << "the settings must have reached the sound";
        EXPECT_EQ (largestDifference (clap, vst3), 0.0f);
    }
}

// A host that sends more than it announced gets every sample processed, with each change where
// it was sent: as if it had cut the block into announced-size blocks itself.
TEST (ClapProcessing, ABlockLongerThanAnnouncedSoundsLikeAnnouncedBlocks)
{
    using namespace parameters;
    constexpr std::size_t longBlock = 3 * maximumBlock + 37;
    const std::vector<Change> changes {
        { 100, &orvalume, 70.0f },        // first piece
        { 600, &rainbow, 1.0f },          // second piece
        { 1024, &width, 30.0f },          // where the third piece begins
        { 1540, &orvalume, 20.0f },       // the short last piece
        { longBlock - 1, &depth, 80.0f }, // the block's last sample
        { longBlock + 700, &orvalume, 90.0f },
        { 50001, &glue, 10.0f },
        { 50001, &glue, 40.0f },
    };
    std::vector<std::pair<std::size_t, std::size_t>> announced;
    for (const auto& [start, length] : evenBlocks (programme().size(), longBlock))
        for (const auto& [first, pieceLength] : evenBlocks (length, maximumBlock))
            announced.emplace_back (start + first, pieceLength);

    const auto whole = renderClap (programme(), changes, evenBlocks (programme().size(), longBlock));
    const auto cut = renderClap (programme(), changes, announced);
    EXPECT_GT (largestDifference (cut, programme()), 0.05f) << "the settings must have reached the sound";
    EXPECT_EQ (largestDifference (whole, cut), 0.0f);
}

// A host's rate that no audio interface runs at is taken, as by the VST3, as the nearest the chain
// runs at, rather than refused.
TEST (ClapProcessing, ARateOutsideTheChainsPlaysAtTheNearestItRunsAt)
{
    const std::vector<Change> changes { { 0, &parameters::orvalume, 70.0f }, { 0, &parameters::rainbow, 1.0f } };
    const std::pair<double, double> cases[] { { 1e9, 768000.0 }, { 0.0, 1.0 }, { -48000.0, 1.0 }, { 1e-300, 1.0 } };
    for (const auto& [asked, nearest] : cases)
    {
        SCOPED_TRACE (asked);
        const auto atNearest = renderClap (programme(), changes, {}, nearest);
        const auto atAsked = renderClap (programme(), changes, {}, asked);
        ASSERT_EQ (atAsked.size(), programme().size());
        EXPECT_GT (largestDifference (atNearest, programme()), 0.05f) << "the settings must have reached the sound";
        EXPECT_EQ (largestDifference (atAsked, atNearest), 0.0f);
    }
}

TEST (ClapProcessing, PublishesTheVst3sParameterIds)
{
    const ClapBinary binary;
    Host host;
    const ClapInstance plugin { binary, host };
    ASSERT_TRUE (plugin.ready());
    for (std::uint32_t i = 0; i < parameters::all.size(); ++i)
        EXPECT_EQ (juce::String (plugin.idAt (i) & 0x7fffffffu), quorvane::hosting::vst3ParameterId (parameters::all[i]->id))
            << parameters::all[i]->id;
}

// A project moved from the VST3 to the CLAP keeps its settings, and the CLAP saves the block the
// VST3's processor writes.
TEST (ClapProcessing, StateIsTheVst3sBlockBothWays)
{
    using namespace parameters;
    auto vst3 = loadVst3();
    ASSERT_NE (vst3, nullptr);
    const std::pair<const Parameter*, float> settings[] { { &orvalume, 63.5f }, { &rainbow, 1.0f }, { &width, 42.25f }, { &monoBelow, 501.0f } };
    for (const auto& [p, value] : settings)
        setOnVst3 (*vst3, *p, value);
    const auto component = vst3ComponentState (*vst3);
    ASSERT_GT (component.getSize(), 9u);
    const auto* bytes = static_cast<const std::uint8_t*> (component.getData());

    const ClapBinary binary;
    Host host;
    const ClapInstance plugin { binary, host };
    ASSERT_TRUE (plugin.ready());
    ASSERT_TRUE (plugin.loadState ({ bytes, bytes + component.getSize() }));
    for (const auto& [p, value] : settings)
    {
        double shown = -1.0;
        EXPECT_TRUE (plugin.params().get_value (plugin.plugin, plugin.idAt (indexOf (p)), &shown));
        EXPECT_EQ (shown, value) << p->id;
    }

    const auto saved = plugin.saveState();
    const auto blockLength = juce::ByteOrder::littleEndianInt (component.getData()) == 0x21324356u
                               ? juce::ByteOrder::littleEndianInt (bytes + 4) + 9u
                               : 0u;
    ASSERT_LE (blockLength, component.getSize());
    EXPECT_EQ (saved, std::vector<std::uint8_t> (bytes, bytes + blockLength));
}
