// Thousands of damaged, hostile and absurd state blocks, made deterministically from a valid
// one. Whatever a host or a damaged project hands over, the plug-in keeps running: a block it
// cannot use changes nothing, and one it uses leaves every parameter finite and in range.
// The suite runs this in the plain build and again under AddressSanitizer and UBSan.
#include "fuzz/StateInvariants.h"
#include "fuzz/StateMutations.h"
#include "state/MarkupScan.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

namespace
{
using quorvane::testing::blockWith;

class StateRobustness : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->setValueNotifyingHost (0.2f + 0.6f * random.nextFloat());
        const auto saved = quorvane::testing::savedState (processor);
        validBlock = std::string (static_cast<const char*> (saved.getData()), saved.getSize());
        validText = validBlock.substr (8, validBlock.size() - 9);
    }

    void check (const std::string& what, const void* data, size_t size)
    {
        EXPECT_EQ (quorvane::testing::restoreAndCheck (processor, data, static_cast<int> (size)), "") << what;
    }

    void check (const std::string& what, const std::string& bytes) { check (what, bytes.data(), bytes.size()); }

    void checkText (const std::string& what, const std::string& text)
    {
        const auto block = blockWith (text);
        check (what, block.getData(), block.getSize());
    }

    size_t anyPosition (size_t size) { return static_cast<size_t> (random.nextInt (static_cast<int> (size))); }

    OrvalumeAudioProcessor processor;
    juce::Random random { 20261220 };
    std::string validBlock, validText;
};
} // namespace

TEST_F (StateRobustness, DamagedBytes)
{
    // Every truncation, each still claiming the full length.
    for (size_t size = 0; size < validBlock.size() && ! HasFailure(); ++size)
        check ("cut to " + std::to_string (size) + " bytes", validBlock.data(), size);

    // The block ends without its zero byte on the lead byte of a multi-byte character, with
    // the length claiming more: the decoder must not read past the host's buffer.
    for (const std::string tail : { "\xF0", "\xE2\x82", "\xC3" })
    {
        auto block = validBlock.substr (0, validBlock.size() - 1) + tail;
        const auto heap = std::make_unique<char[]> (block.size()); // exact size, so ASan sees an overread
        std::copy (block.begin(), block.end(), heap.get());
        check ("ends on a partial character", heap.get(), block.size());
    }

    const std::array<juce::uint32, 10> lengths { 0, 1, 2, 8, static_cast<juce::uint32> (validText.size() - 1),
                                                 static_cast<juce::uint32> (validText.size() + 1),
                                                 0x7fffffff, 0x80000000, 0xffffffff, 0x10000000 };
    for (const auto length : lengths)
    {
        auto block = validBlock;
        for (int i = 0; i < 4; ++i)
            block[static_cast<size_t> (4 + i)] = static_cast<char> ((length >> (8 * i)) & 0xff);
        check ("length field " + std::to_string (length), block);
    }

    for (int i = 0; i < 3000 && ! HasFailure(); ++i)
    {
        auto block = validBlock;
        const auto at = anyPosition (block.size());
        block[at] = static_cast<char> (block[at] ^ (1 + random.nextInt (255)));
        check ("byte " + std::to_string (at) + " changed", block);
    }

    for (int i = 0; i < 2000 && ! HasFailure(); ++i)
    {
        auto block = validBlock;
        const auto at = anyPosition (block.size());
        if (random.nextBool())
            block.insert (at, static_cast<size_t> (1 + random.nextInt (4)), static_cast<char> (random.nextInt (256)));
        else
            block.erase (at, static_cast<size_t> (1 + random.nextInt (16)));
        check ("bytes inserted or removed at " + std::to_string (at), block);
    }
}

TEST_F (StateRobustness, HostileMarkup)
{
    // Pieces of markup, references and malformed UTF-8 spliced into the text at random places,
    // one to three at a time, with the length field kept honest so the reader sees them all.
    for (int i = 0; i < 3000 && ! HasFailure(); ++i)
    {
        auto text = validText;
        std::string what = "spliced";
        for (int n = 1 + random.nextInt (3); --n >= 0;)
        {
            const auto& piece = quorvane::testing::markupPieces[static_cast<size_t> (random.nextInt (static_cast<int> (quorvane::testing::markupPieces.size())))];
            const auto at = anyPosition (text.size());
            text.insert (at, piece);
            what += " [" + piece + "] at " + std::to_string (at);
        }
        checkText (what, text);
    }

    // Edits that find the attributes and elements: special prefixes on names, hostile values,
    // deep nesting, many entries, many attributes.
    for (int i = 0; i < 1000 && ! HasFailure(); ++i)
    {
        auto text = validText;
        std::string what;
        for (int n = 1 + random.nextInt (3); --n >= 0;)
            what += quorvane::testing::editOnce (text, random) + "; ";
        checkText (what, text);
    }

    const auto inRoot = [this] (const std::string& inner) {
        const auto at = validText.find ("<PARAM");
        return validText.substr (0, at) + inner + validText.substr (at);
    };
    const auto repeated = [] (const std::string& piece, size_t times) {
        std::string text;
        text.reserve (piece.size() * times);
        while (times-- > 0)
            text += piece;
        return text;
    };

    checkText ("100000 open elements", inRoot (repeated ("<a>", 100000)));
    checkText ("100000 closed nested elements", inRoot (repeated ("<a>", 100000) + repeated ("</a>", 100000)));
    checkText ("64 nested levels in all", inRoot (repeated ("<a>", 63) + repeated ("</a>", 63)));
    checkText ("65 nested levels in all", inRoot (repeated ("<a>", 64) + repeated ("</a>", 64)));
    checkText ("100000 self-closing siblings", inRoot (repeated ("<a/>", 100000)));
    checkText ("a 20 MB attribute", inRoot ("<a b=\"" + repeated ("x", 20'000'000) + "\"/>"));
    checkText ("20 MB of references", inRoot ("<a b=\"" + repeated ("&amp;", 4'000'000) + "\"/>"));
    checkText ("references filling what is allowed", inRoot ("<a b=\"" + repeated ("&amp;", quorvane::state::maximumTextBytes / 5 - 200) + "\"/>"));
    std::string manyAttributes;
    for (size_t i = 0; manyAttributes.size() < quorvane::state::maximumTextBytes - 1000; ++i)
        manyAttributes += (i % quorvane::state::maximumAttributesPerElement == 0 ? "/><a" : "") + std::string (" n") + std::to_string (i) + "=\"\"";
    checkText ("distinct attribute names filling what is allowed", inRoot ("<a" + manyAttributes + "/>"));
    checkText ("thousands of entries for one parameter", inRoot (repeated ("<PARAM id=\"width\" value=\"3\"/><PARAM id=\"width\" value=\"nan\"/>", 2000)));
    // The framework reads an attribute named "base64:..." as binary data of the size its value
    // starts with: these took a host down, or made it take half a gigabyte and save 0.9 GB.
    checkText ("binary data of 2^64 - 1 bytes", R"(<?xml version="1.0" encoding="UTF-8"?> <QUORVANE_STATE><PARAM id="width" base64:x="-1.0"/></QUORVANE_STATE>)");
    checkText ("binary data of half a gigabyte", R"(<?xml version="1.0" encoding="UTF-8"?> <QUORVANE_STATE><PARAM id="width" base64:x="500000000.A"/></QUORVANE_STATE>)");
    checkText ("a document type with entities expanding into each other",
               "<!DOCTYPE QUORVANE_STATE [<!ENTITY a \"&b;&b;\"><!ENTITY b \"&a;&a;\">]>" + inRoot ("<a b=\"&a;\"/>&a;"));
}

TEST_F (StateRobustness, AbsurdNumbersNeverReachAParameter)
{
    for (auto* parameter : processor.getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter&> (*parameter).paramID.toStdString();
        const auto entry = "<PARAM id=\"" + id + "\" value=\"";
        const auto valueStart = validText.find (entry) + entry.size();
        const auto valueEnd = validText.find ('"', valueStart);

        for (const auto& value : quorvane::testing::hostileValues)
        {
            auto text = validText;
            text.replace (valueStart, valueEnd - valueStart, value);
            checkText (id + " = \"" + value + "\"", text);

            // The same number with the value attribute missing in a second, later entry.
            checkText (id + " = \"" + value + "\" and a later entry without a value",
                       text.substr (0, text.rfind ("</")) + "<PARAM id=\"" + id + "\"/></QUORVANE_STATE>");
        }
    }
}
