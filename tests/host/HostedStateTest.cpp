// Saved state through the built bundle, as a host stores and recalls it. JUCE's VST3 hosting
// wraps the plug-in's block in its own XML ("IComponent", base64) and the plug-in's VST3
// client appends its private data behind the block; both are unwrapped here to reach the block.
#include "PluginHost.h"
#include "fuzz/StateBlockBytes.h"
#include "support/AddressSpaceLimit.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace
{
using quorvane::testing::blockWith;

const juce::File bundle { QUORVANE_TEST_BUNDLE };

const std::array<const char*, 9> ids { "orvalume", "rainbow", "width", "harmonics", "micro_delay",
                                       "depth", "glue", "rainbow_amount", "mono_below" };

std::unique_ptr<juce::AudioPluginInstance> load()
{
    juce::String error;
    auto plugin = quorvane::hosting::loadVst3 (bundle, 48000.0, 512, error);
    EXPECT_NE (plugin, nullptr) << error;
    return plugin;
}

std::vector<juce::String> shownValues (juce::AudioPluginInstance& plugin)
{
    std::vector<juce::String> shown;
    for (const auto* id : ids)
        shown.push_back (quorvane::hosting::findParameter (plugin, id)->getCurrentValueAsText());
    return shown;
}

juce::MemoryBlock hostState (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    return state;
}

juce::MemoryBlock componentData (const juce::XmlElement& hostXml)
{
    juce::MemoryBlock data;
    if (auto* component = hostXml.getChildByName ("IComponent"))
        data.fromBase64Encoding (component->getAllSubText());
    return data;
}

// The plug-in's own block: magic, length, text, zero byte, at the start of the component data.
juce::MemoryBlock pluginBlock (const juce::MemoryBlock& hostStateBlock)
{
    const auto hostXml = juce::AudioProcessor::getXmlFromBinary (hostStateBlock.getData(), static_cast<int> (hostStateBlock.getSize()));
    if (hostXml == nullptr)
        return {};
    const auto data = componentData (*hostXml);
    if (data.getSize() < 9)
        return {};
    const auto length = juce::ByteOrder::littleEndianInt (static_cast<const char*> (data.getData()) + 4);
    return { data.getData(), std::min<size_t> (data.getSize(), length + 9u) };
}

// The host's state with the component's data replaced.
juce::MemoryBlock withComponentData (const juce::MemoryBlock& hostStateBlock, const juce::MemoryBlock& data)
{
    const auto hostXml = juce::AudioProcessor::getXmlFromBinary (hostStateBlock.getData(), static_cast<int> (hostStateBlock.getSize()));
    auto* component = hostXml->getChildByName ("IComponent");
    component->deleteAllChildElements();
    component->addTextElement (data.toBase64Encoding());

    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*hostXml, result);
    return result;
}

// The host's state with the plug-in's block replaced, everything around it kept.
juce::MemoryBlock withPluginBlock (const juce::MemoryBlock& hostStateBlock, const juce::MemoryBlock& replacement)
{
    const auto hostXml = juce::AudioProcessor::getXmlFromBinary (hostStateBlock.getData(), static_cast<int> (hostStateBlock.getSize()));
    const auto original = componentData (*hostXml);
    const auto ownSize = pluginBlock (hostStateBlock).getSize();

    juce::MemoryBlock data { replacement };
    data.append (static_cast<const char*> (original.getData()) + ownSize, original.getSize() - ownSize);
    return withComponentData (hostStateBlock, data);
}

void setEveryParameter (juce::AudioPluginInstance& plugin)
{
    const std::array<float, 9> normalised { 0.375f, 1.0f, 0.25f, 0.5f, 0.125f, 0.625f, 0.75f, 0.875f, 0.5005f };
    for (size_t i = 0; i < ids.size(); ++i)
        quorvane::hosting::findParameter (plugin, ids[i])->setValueNotifyingHost (normalised[i]);
}
} // namespace

TEST (HostedState, AnotherInstanceRestoresAllNineValues)
{
    const auto source = load();
    ASSERT_NE (source, nullptr);
    setEveryParameter (*source);
    const auto saved = hostState (*source);

    const auto copy = load();
    ASSERT_NE (copy, nullptr);
    const auto defaults = shownValues (*copy);
    copy->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));

    const auto restored = shownValues (*copy);
    EXPECT_EQ (restored, shownValues (*source));
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_NE (restored[i], defaults[i]) << ids[i] << " still shows its default";

    const auto block = pluginBlock (saved);
    ASSERT_GE (block.getSize(), 9u);
    EXPECT_EQ (std::string (static_cast<const char*> (block.getData()), 4), "VC2!");
    EXPECT_EQ (pluginBlock (hostState (*copy)), block);
}

TEST (HostedState, UnusableBlocksChangeNothing)
{
    const auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    setEveryParameter (*plugin);
    const auto saved = hostState (*plugin);
    const auto shownBefore = shownValues (*plugin);
    const auto own = pluginBlock (saved);
    const std::string ownText (static_cast<const char*> (own.getData()) + 8, own.getSize() - 9);

    auto wrongMagic = own;
    static_cast<char*> (wrongMagic.getData())[0] = 'W';
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<PARAM>";

    const std::vector<std::pair<const char*, juce::MemoryBlock>> cases {
        { "a wrong first word", wrongMagic },
        { "the text cut in half", blockWith (ownText.substr (0, ownText.size() / 2)) },
        { "100000 nested elements", blockWith (ownText.substr (0, ownText.find ("<PARAM")) + deep + ownText.substr (ownText.find ("<PARAM"))) },
        { "another root tag", blockWith ("<OTHER_STATE/>") },
        { "a stray UTF-8 continuation byte", blockWith ("\x80" + ownText) },
    };

    for (const auto& [what, block] : cases)
    {
        const auto hosted = withPluginBlock (saved, block);
        ASSERT_EQ (pluginBlock (hosted), block) << what << ": the block did not reach the plug-in's part of the state";
        plugin->setStateInformation (hosted.getData(), static_cast<int> (hosted.getSize()));
        EXPECT_EQ (shownValues (*plugin), shownBefore) << what;
        EXPECT_EQ (pluginBlock (hostState (*plugin)), own) << what;
    }
}

// JUCE reads an attribute whose name starts with "base64:" as binary data and allocates the
// size its value starts with: "-1" aborted the host, and half a gigabyte made its next save
// take minutes and gigabytes of memory and write 0.9 GB. The plug-in keeps such an attribute
// as the text it is.
TEST (HostedState, AttributesNamedAsBinaryDataAreKeptAsText)
{
    const auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    constexpr size_t width = 2; // in ids
    const auto widthDefault = shownValues (*plugin)[width];
    setEveryParameter (*plugin);
    const auto saved = hostState (*plugin);
    auto expectedShown = shownValues (*plugin);
    expectedShown[width] = widthDefault; // the entry for width has no value

    for (const std::string attribute : { R"(base64:x="-1.0")", R"(base64:x="500000000.A")" })
    {
        setEveryParameter (*plugin);
        const auto block = blockWith (R"(<?xml version="1.0" encoding="UTF-8"?> <QUORVANE_STATE><PARAM id="width" )"
                                      + attribute + "/></QUORVANE_STATE>");
        const auto hosted = withPluginBlock (saved, block);
        plugin->setStateInformation (hosted.getData(), static_cast<int> (hosted.getSize()));
        EXPECT_EQ (shownValues (*plugin), expectedShown) << attribute;

        const auto savedAfterwards = hostState (*plugin);
        const auto own = pluginBlock (savedAfterwards);
        const std::string ownText (static_cast<const char*> (own.getData()), own.getSize());
        EXPECT_LT (savedAfterwards.getSize(), 2048u) << attribute;
        EXPECT_NE (ownText.find ("<PARAM id=\"width\" " + attribute + " value=\"100.0\"/>"), std::string::npos) << attribute << " in " << ownText;
    }
}

// The plug-in's VST3 client keeps its own bypass switch behind our block, as "private data": a
// zero word, a binary ValueTree, the tree's size as 64 bits and the word "JUCEPrivateData" at
// the very end. A project can hold anything there. Whatever it holds, the host survives, our
// block before it is restored, and the switch takes only a tree of the shape the client writes.
namespace
{
constexpr const char* privateDataMagic = "JUCEPrivateData";

// The private tree as the client writes it, with its one property.
void writeBypassTree (juce::MemoryOutputStream& out, bool bypassed)
{
    juce::ValueTree tree { privateDataMagic };
    tree.setProperty ("Bypass", bypassed, nullptr);
    tree.writeToStream (out);
}

// The component's data: our block, then the private data around `tree` with its size field.
juce::MemoryBlock componentDataWith (const juce::MemoryBlock& own, const juce::MemoryBlock& tree, std::uint64_t sizeField)
{
    juce::MemoryOutputStream out;
    out.write (own.getData(), own.getSize());
    out.writeInt64 (0);
    out.write (tree.getData(), tree.getSize());
    out.writeInt64 (static_cast<juce::int64> (sizeField));
    out << privateDataMagic;
    return out.getMemoryBlock();
}

juce::MemoryBlock treeBytes (const std::function<void (juce::MemoryOutputStream&)>& write)
{
    juce::MemoryOutputStream out;
    write (out);
    return out.getMemoryBlock();
}
} // namespace

TEST (HostedState, DamagedPrivateDataIsIgnoredAndOurBlockStillRestored)
{
    const auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    setEveryParameter (*plugin);
    const auto saved = hostState (*plugin);
    const auto shownSaved = shownValues (*plugin);
    const auto own = pluginBlock (saved);
    const auto goodTree = treeBytes ([] (auto& out) { writeBypassTree (out, false); });
    const auto goodSize = static_cast<std::uint64_t> (goodTree.getSize());
    ASSERT_EQ (componentDataWith (own, goodTree, goodSize), componentData (*juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()))))
        << "the client no longer lays out its private data as this test builds it";

    constexpr std::int32_t absurd = 0x7fffffff;
    const auto deepChildren = treeBytes ([] (auto& out) {
        out << privateDataMagic;
        out.writeByte (0);
        for (int level = 0; level < 200000; ++level)
        {
            out.writeCompressedInt (0); // properties
            out.writeCompressedInt (1); // children
            out << "a";
            out.writeByte (0);
        }
        out.writeCompressedInt (0);
        out.writeCompressedInt (0);
    });
    // The tree up to its property's value, which each case then writes as a var: its size, its kind.
    const auto bypassValueOf = [] (std::int32_t size, juce::uint8 kind, std::int32_t count) {
        return treeBytes ([=] (auto& out) {
            out << privateDataMagic;
            out.writeByte (0);
            out.writeCompressedInt (1);
            out << "Bypass";
            out.writeByte (0);
            out.writeCompressedInt (size);
            out.writeByte (static_cast<char> (kind));
            out.writeCompressedInt (count);
            out.writeCompressedInt (0);
        });
    };
    constexpr juce::uint8 arrayKind = 7, binaryKind = 8; // as var writes them

    struct Case
    {
        const char* what;
        juce::MemoryBlock tree;
        std::optional<std::uint64_t> sizeField {}; // the tree's own size unless given
    };
    const auto sizeOfAllBefore = static_cast<std::uint64_t> (own.getSize() + 8 + goodTree.getSize());
    const std::vector<Case> cases {
        { "a size of 2^32 + 16", goodTree, (std::uint64_t { 1 } << 32) + 16 },
        { "a size one more than all that precedes it", goodTree, sizeOfAllBefore + 1 },
        { "a size of 2^64 - 1", goodTree, ~std::uint64_t { 0 } },
        { "a size of 2^64 - 8", goodTree, ~std::uint64_t { 0 } - 7 },
        { "a size of zero", goodTree, 0 },
        { "a size of one", goodTree, 1 },
        { "a property count of 2^31 - 1", treeBytes ([=] (auto& out) { out << privateDataMagic; out.writeByte (0); out.writeCompressedInt (absurd); }) },
        { "a child count of 2^31 - 1", treeBytes ([=] (auto& out) { out << privateDataMagic; out.writeByte (0); out.writeCompressedInt (0); out.writeCompressedInt (absurd); }) },
        { "children nested 200000 deep", deepChildren },
        { "a binary value of 2 GiB", bypassValueOf (absurd, binaryKind, 0) },
        { "an array of 2^31 - 1 values", bypassValueOf (5, arrayKind, absurd) },
    };

    const quorvane::testing::AddressSpaceLimit limit;
    for (const auto& [what, tree, sizeField] : cases)
    {
        for (const auto* id : ids)
            quorvane::hosting::findParameter (*plugin, id)->setValueNotifyingHost (0.0f);
        const auto hosted = withComponentData (saved, componentDataWith (own, tree, sizeField.value_or (tree.getSize())));
        plugin->setStateInformation (hosted.getData(), static_cast<int> (hosted.getSize()));
        EXPECT_EQ (shownValues (*plugin), shownSaved) << what;
    }
}

TEST (HostedState, TheBypassSwitchComesBackFromThePrivateData)
{
    const auto source = load();
    ASSERT_NE (source, nullptr);
    auto* bypass = source->getBypassParameter();
    ASSERT_NE (bypass, nullptr) << "the client no longer adds its own bypass switch";
    for (const auto bypassed : { true, false })
    {
        bypass->setValueNotifyingHost (bypassed ? 1.0f : 0.0f);
        const auto saved = hostState (*source);

        const auto copy = load();
        ASSERT_NE (copy, nullptr);
        copy->getBypassParameter()->setValueNotifyingHost (bypassed ? 0.0f : 1.0f);
        copy->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
        EXPECT_EQ (copy->getBypassParameter()->getValue() >= 0.5f, bypassed);
    }
}
