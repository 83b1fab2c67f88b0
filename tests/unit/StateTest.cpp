// The saved state block: its exact bytes, what a restore takes from it, and what it ignores.
#include "fuzz/StateInvariants.h"
#include "state/MarkupScan.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using quorvane::testing::blockWith;
using quorvane::testing::savedState;

// The space after "?>" belongs to the saved bytes. The exact text comparisons depend on it, and so
// does the fragment "> <quorvane_state>" in the lower-case root case.
const std::string declaration = R"(<?xml version="1.0" encoding="UTF-8"?> )";

// Cuts the XML out of a block: 8 header bytes come before it and one zero byte after it, so a
// block of 109 bytes yields 100 characters.
std::string textOf (const juce::MemoryBlock& block)
{
    // The sizes are unsigned, so without this test a block under 9 bytes would make the
    // subtraction wrap to a huge length. A block of exactly 9 bytes yields an empty text.
    return block.getSize() < 9 ? std::string {}
                               : std::string (static_cast<const char*> (block.getData()) + 8, block.getSize() - 9);
}

// Takes the text by value, so shared constants such as storedText stay as they are. Only the first
// occurrence changes, which is why renaming the root element takes two nested calls, one for each
// tag.
std::string replaced (std::string text, const std::string& from, const std::string& to)
{
    const auto at = text.find (from);
    // A pattern that no longer matches must stop the test. Otherwise the case would run on the
    // unaltered text and no longer test what its name says.
    if (at == std::string::npos)
        throw std::logic_error ("no " + from + " in the text");
    return text.replace (at, from.size(), to);
}

// An element with this many distinct, empty attributes.
std::string extraElement (size_t attributes)
{
    // The attribute names carry a running number because a repeated name is a reason of its own to
    // refuse a block. With distinct names, only the count is put to the test. Two attributes give
    // <EXTRA a0="" a1=""/>.
    std::string element = "<EXTRA";
    for (size_t i = 0; i < attributes; ++i)
        element += " a" + std::to_string (i) + "=\"\"";
    return element + "/>";
}

// Takes the value in the parameter's own units, such as 250 for mono_below. The id must name an
// existing parameter, since the pointer is used without a check.
void setPlain (OrvalumeAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.parameterState.getParameter (id);
    // The notifying setter expects a value from 0 to 1, so the plain value has to be converted
    // first.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Reads the parameter's current value in its own units, the counterpart of setPlain. It does not
// go through a save, so a restore can be checked apart from what is written afterwards.
float plain (OrvalumeAudioProcessor& processor, const char* id)
{
    return processor.parameterState.getRawParameterValue (id)->load();
}

// Serves both as a row of the full parameter tables and as a single deviation from such a table in
// expectValues.
struct Setting
{
    const char* id;
    float value;
};
using Settings = std::array<Setting, 9>;

// Every parameter away from its default and from the values in the text below, so that
// "kept", "default" and "restored" are told apart.
constexpr Settings current { { { "depth", 60.0f }, { "glue", 50.0f }, { "harmonics", 45.0f }, { "micro_delay", 35.0f }, { "mono_below", 250.0f }, { "orvalume", 12.5f }, { "rainbow", 1.0f }, { "rainbow_amount", 25.0f }, { "width", 37.5f } } };

// Entries stand in id order with the one-decimal numbers a save writes, so restoring this text and
// saving again must reproduce it exactly. The cases below edit it by searching for literal pieces,
// so a change in spacing, order or numbers here has to be carried over to their patterns.
const std::string storedText = declaration
                             + R"(<QUORVANE_STATE><PARAM id="depth" value="11.0"/><PARAM id="glue" value="22.0"/>)"
                               R"(<PARAM id="harmonics" value="33.0"/><PARAM id="micro_delay" value="44.0"/>)"
                               R"(<PARAM id="mono_below" value="500.0"/><PARAM id="orvalume" value="55.5"/>)"
                               R"(<PARAM id="rainbow" value="0.0"/><PARAM id="rainbow_amount" value="66.0"/>)"
                               R"(<PARAM id="width" value="77.0"/></QUORVANE_STATE>)";

// The same numbers as in storedText, as floats. The two must be changed together, because the
// restore tests load the text and compare the result with this table.
constexpr Settings stored { { { "depth", 11.0f }, { "glue", 22.0f }, { "harmonics", 33.0f }, { "micro_delay", 44.0f }, { "mono_below", 500.0f }, { "orvalume", 55.5f }, { "rainbow", 0.0f }, { "rainbow_amount", 66.0f }, { "width", 77.0f } } };

// A processor as a host has it when it opens a project or recalls a preset: values set and
// already saved once, so that the framework no longer counts them as changed.
class StateRestore : public ::testing::Test
{
protected:
    void SetUp() override { setCurrentAndSave(); }

    // Runs before each test and again before each usable case, since a successful restore replaces
    // the values that the next case expects to start from.
    void setCurrentAndSave()
    {
        for (const auto& s : current)
            setPlain (processor, s.id, s.value);
        // Keeps the bytes of this save as the reference for blocks that must change nothing.
        savedBefore = savedState (processor);
    }

    // Checks the whole table, with exceptions replacing single rows. Given stored and { "width",
    // 37.5f }, width must be 37.5 and the other eight must hold their stored values. An exception
    // whose id is not in the table has no effect.
    void expectValues (const Settings& expected, const std::vector<Setting>& exceptions, const std::string& what)
    {
        for (const auto& s : expected)
        {
            auto value = s.value;
            // The ids are C strings, so their characters are compared; equal literals need not
            // share an address.
            for (const auto& e : exceptions)
                if (std::strcmp (e.id, s.id) == 0)
                    value = e.value;
            EXPECT_EQ (plain (processor, s.id), value) << what << ": " << s.id;
        }
    }

    // One instance lasts for a whole test, so a loop over cases carries its state from one case to
    // the next unless it is reset.
    OrvalumeAudioProcessor processor;
    juce::MemoryBlock savedBefore;
};
} // namespace

TEST (StateFormat, FreshSaveIsTheHeaderAndOneLineOfXmlInIdOrder)
{
    OrvalumeAudioProcessor processor;
    juce::MemoryBlock block { 5000, true }; // whatever the host's block held is replaced
    processor.getStateInformation (block);

    // The processor has just been built, so these are the parameters' defaults. Adding a parameter
    // or changing a default or an id changes this text.
    const std::string expectedText = declaration
                                   + R"(<QUORVANE_STATE><PARAM id="depth" value="100.0"/><PARAM id="glue" value="100.0"/>)"
                                     R"(<PARAM id="harmonics" value="100.0"/><PARAM id="micro_delay" value="100.0"/>)"
                                     R"(<PARAM id="mono_below" value="0.0"/><PARAM id="orvalume" value="0.0"/>)"
                                     R"(<PARAM id="rainbow" value="0.0"/><PARAM id="rainbow_amount" value="100.0"/>)"
                                     R"(<PARAM id="width" value="100.0"/></QUORVANE_STATE>)";

    // The 9 extra bytes are the 8-byte header and the closing zero. This has to be an ASSERT,
    // because the lines below index into the block and rely on its size.
    ASSERT_EQ (block.getSize(), expectedText.size() + 9);
    const auto* bytes = static_cast<const unsigned char*> (block.getData());
    EXPECT_EQ (std::string (reinterpret_cast<const char*> (bytes), 4), "VC2!");
    // Puts the length together from its lowest byte upwards, so the check fixes the byte order in
    // the block whatever machine runs it. Bytes 2c 02 00 00 would give 556.
    const auto length = static_cast<size_t> (bytes[4] | bytes[5] << 8 | bytes[6] << 16 | bytes[7] << 24);
    // The length counts the text alone, without the header or the closing zero.
    EXPECT_EQ (length, block.getSize() - 9);
    EXPECT_EQ (textOf (block), expectedText);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);
}

TEST (StateRoundTrip, AnotherInstanceRestoresEveryValueAndSavesTheSameBlock)
{
    OrvalumeAudioProcessor source;
    for (const auto& s : current)
        setPlain (source, s.id, s.value);
    // These two replace the values 250 and 12.5 set by the loop. 99.99 has no exact float form, so
    // the round trip also shows that the text carries enough digits to get the same float back.
    setPlain (source, "mono_below", 501.0f);
    setPlain (source, "orvalume", 99.99f);
    const auto block = savedState (source);

    OrvalumeAudioProcessor copy;
    copy.setStateInformation (block.getData(), static_cast<int> (block.getSize()));

    // Compares the live values before the copy is saved, so this checks the restore itself. The
    // block comparison after it covers the text as well.
    EXPECT_EQ (quorvane::testing::liveValues (copy), quorvane::testing::liveValues (source));
    EXPECT_EQ (savedState (copy), block);
    EXPECT_EQ (savedState (source), block) << "saving twice without a change";
}

// No message loop runs between the changes and the save, so the save itself has to pick up pending
// parameter values instead of relying on a later update.
TEST (StateRoundTrip, SaveRightAfterAnAutomationChangeCarriesTheNewValue)
{
    OrvalumeAudioProcessor processor;
    savedState (processor); // an earlier save: from here on only changes count as unsaved
    setPlain (processor, "width", 42.5f);
    setPlain (processor, "rainbow", 1.0f);

    const auto text = textOf (savedState (processor));
    EXPECT_NE (text.find (R"(<PARAM id="width" value="42.5"/>)"), std::string::npos) << text;
    EXPECT_NE (text.find (R"(<PARAM id="rainbow" value="1.0"/>)"), std::string::npos) << text;
}

// The processor is not reset between cases, because each block must leave it as it was. A case
// that does change something can therefore make the ones after it fail too.
TEST_F (StateRestore, UnusableBlocksChangeNothing)
{
    const auto valid = blockWith (storedText);
    const auto* validBytes = static_cast<const char*> (valid.getData());
    // Alters only the last of the four leading characters in a copy. Length and text stay usable,
    // so the first word is the only reason to refuse the block.
    auto wrongMagic = valid;
    static_cast<char*> (wrongMagic.getData())[3] = '?';

    // Opening tags only, 700,000 characters of them, put in front of the first entry and never
    // closed.
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<PARAM>";

    // The second argument of blockWith is the length written in the header: 0xffffffff reads as -1
    // and 0x80000000 as -2147483648 in a signed 32-bit number. The attribute case goes one past
    // the limit; the usable cases below hold its counterpart, exactly at the limit.
    const std::vector<std::pair<const char*, juce::MemoryBlock>> cases {
        { "the 8-byte header alone", juce::MemoryBlock (validBytes, 8) },
        { "a wrong first word", wrongMagic },
        { "length 0", blockWith (storedText, 0) },
        { "length -1", blockWith (storedText, 0xffffffff) },
        { "the most negative length", blockWith (storedText, 0x80000000) },
        { "an empty text", blockWith ("") },
        { "text that is not XML", blockWith ("QUORVANE_STATE") },
        { "XML cut off inside an element", blockWith (storedText.substr (0, storedText.size() / 2)) },
        { "another root tag", blockWith (replaced (replaced (storedText, "<QUORVANE_STATE>", "<OTHER_STATE>"),
                                                   "</QUORVANE_STATE>", "</OTHER_STATE>")) },
        // These crash or hang the host when handed to the framework's XML reader: a stack
        // overflow in its recursion, an entity that expands into itself, a character reference
        // read past the end of the text, an instruction it loops on, and malformed UTF-8, on
        // which its decoder writes past its buffer.
        { "100000 nested elements", blockWith (replaced (storedText, "<PARAM id=\"depth\"", deep + "<PARAM id=\"depth\"")) },
        { "a document type with a recursive entity",
          blockWith (R"(<!DOCTYPE x [ p q <!ENTITY a "abcd&a;"> ]><QUORVANE_STATE>&a;</QUORVANE_STATE>)") },
        { "a character reference running into the end", blockWith (R"(<QUORVANE_STATE><PARAM id="glue" value="&#x)") },
        { "an instruction followed by text inside the root",
          blockWith (replaced (storedText, "<PARAM id=\"glue\"", "<?note?>text<PARAM id=\"glue\"")) },
        { "a stray UTF-8 continuation byte", blockWith (replaced (storedText, "<PARAM id=\"glue\"", "\x80<PARAM id=\"glue\"")) },
        // The reader takes the first of two equal attributes and a save writes the last, so the
        // project would reopen with other values than it held.
        { "an attribute given twice", blockWith (replaced (storedText, R"(value="77.0")", R"(value="77.0" value="5.0")")) },
        { "more attributes in one element than any state of ours",
          blockWith (replaced (storedText, "<PARAM id=\"depth\"", extraElement (quorvane::state::maximumAttributesPerElement + 1) + "<PARAM id=\"depth\"")) },
        { "a text longer than any state of ours",
          blockWith (replaced (storedText, "<PARAM id=\"depth\"",
                               "<EXTRA data=\"" + std::string (quorvane::state::maximumTextBytes, 'x') + "\"/><PARAM id=\"depth\"")) },
    };

    for (const auto& [what, block] : cases)
    {
        processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
        // With no exceptions, all nine parameters must still have their values from current.
        expectValues (current, {}, what);
        // Comparing bytes also catches changes that the parameter values do not show, such as a
        // foreign entry taken into the state.
        EXPECT_EQ (savedState (processor), savedBefore) << what;
    }

    // A size of 100 would be enough for a header, so the size alone gives no reason to refuse. The
    // null pointer has to be noticed before anything is read through it.
    processor.setStateInformation (nullptr, 100);
    EXPECT_EQ (savedState (processor), savedBefore) << "no data";
}

// Each case goes through a reset, a restore, a check of the live values and a check of the next
// save. The last step matters because a value can be right in the parameter and still be missing
// from the text.
TEST_F (StateRestore, UsableBlocksSetWhatTheyHoldAndKeepTheRest)
{
    struct Case
    {
        const char* what;
        juce::MemoryBlock block;
        std::vector<Setting> differences; // from the stored values
        // Pieces that must each occur somewhere in the next save. An empty list leaves the saved
        // text unchecked.
        std::vector<std::string> savedAfterwards;
    };

    // Puts the given characters into the entry unchanged, so a case can use spellings that no
    // float would be printed as, such as "1e400" or "NaN".
    const auto withWidth = [] (const char* value) { return blockWith (replaced (storedText, R"("width" value="77.0")",
                                                                                std::string (R"("width" value=")") + value + "\"")); };
    // A missing entry and a missing value differ: without its entry width keeps its current 37.5,
    // while glue without a value goes to its default of 100, not its current 50. Numbers out of
    // range move to the nearer limit, so for width 250 becomes 100 and -3 becomes 0. A value
    // between steps is rounded, as 12.4 to 12.
    const std::vector<Case> cases {
        { "the stored text", blockWith (storedText), {}, { storedText } },
        { "a length beyond the data", blockWith (storedText, static_cast<juce::int64> (storedText.size()) + 1000), {}, { storedText } },
        { "the state type in lower case", blockWith (replaced (replaced (storedText, "<QUORVANE_STATE>", "<quorvane_state>"), "</QUORVANE_STATE>", "</quorvane_state>")), {}, { "> <quorvane_state><PARAM", "</quorvane_state>" } },
        // The kept value goes into the new entry, so the next save still holds it.
        { "no entry for width", blockWith (replaced (storedText, R"(<PARAM id="width" value="77.0"/>)", "")), { { "width", 37.5f } }, { R"(<PARAM id="rainbow_amount" value="66.0"/><PARAM id="width" value="37.5"/></QUORVANE_STATE>)" } },
        { "glue without a value", blockWith (replaced (storedText, R"(id="glue" value="22.0")", R"(id="glue")")), { { "glue", 100.0f } }, { R"(<PARAM id="glue" value="100.0"/>)" } },
        { "an entry no parameter knows", blockWith (replaced (storedText, "</QUORVANE_STATE>", R"(<PARAM id="sparkle" value="3.0" tint="gold"/></QUORVANE_STATE>)")), {}, { R"(<PARAM id="sparkle" value="3.0" tint="gold"/>)" } },
        { "width 250", withWidth ("250"), { { "width", 100.0f } }, {} },
        { "width -3", withWidth ("-3"), { { "width", 0.0f } }, {} },
        { "mono_below between steps", blockWith (replaced (storedText, R"(value="500.0")", R"(value="12.4")")), { { "mono_below", 12.0f } }, { R"(<PARAM id="mono_below" value="12.0"/>)" } },
        // A NaN has no side to be limited to: the parameter keeps its value. Numbers past the
        // float range are limited like any other out-of-range value.
        { "width nan", withWidth ("nan"), { { "width", 37.5f } }, { R"(<PARAM id="width" value="37.5"/>)" } },
        { "width NaN", withWidth ("NaN"), { { "width", 37.5f } }, { R"(<PARAM id="width" value="37.5"/>)" } },
        { "width inf", withWidth ("inf"), { { "width", 100.0f } }, { R"(<PARAM id="width" value="100.0"/>)" } },
        { "width -inf", withWidth ("-inf"), { { "width", 0.0f } }, { R"(<PARAM id="width" value="0.0"/>)" } },
        { "width 1e308", withWidth ("1e308"), { { "width", 100.0f } }, { R"(<PARAM id="width" value="100.0"/>)" } },
        { "width -1e308", withWidth ("-1e308"), { { "width", 0.0f } }, { R"(<PARAM id="width" value="0.0"/>)" } },
        { "width 1e400", withWidth ("1e400"), { { "width", 100.0f } }, { R"(<PARAM id="width" value="100.0"/>)" } },
        // The framework's number reader overflows on an exponent this long.
        { "width 1e3080000000", withWidth ("1e3080000000"), { { "width", 100.0f } }, { R"(<PARAM id="width" value="100.0"/>)" } },
        { "width 1e-3080000000", withWidth ("1e-3080000000"), { { "width", 0.0f } }, { R"(<PARAM id="width" value="0.0"/>)" } },
        // The framework would read these as binary data of the size in front of the dot: 2^64 - 1
        // bytes, half a gigabyte, and a "value" no number could be read from.
        { "an entry's attribute named as binary data", blockWith (replaced (storedText, R"(id="width" value="77.0")", R"(id="width" base64:x="-1.0" value="77.0")")), {}, { R"(<PARAM id="width" base64:x="-1.0" value="77.0"/>)" } },
        { "a root attribute named as binary data", blockWith (replaced (storedText, "<QUORVANE_STATE>", R"(<QUORVANE_STATE base64:x="500000000.A">)")), {}, { R"(> <QUORVANE_STATE base64:x="500000000.A"><PARAM id="depth" value="11.0"/>)" } },
        { "glue's value named as binary data", blockWith (replaced (storedText, R"(id="glue" value="22.0")", R"(id="glue" base64:value="4.AAAAAA")")), { { "glue", 100.0f } }, { R"(<PARAM id="glue" base64:value="4.AAAAAA" value="100.0"/>)" } },
        { "as many attributes in one element as allowed",
          blockWith (replaced (storedText, "<PARAM id=\"depth\"", extraElement (quorvane::state::maximumAttributesPerElement) + "<PARAM id=\"depth\"")),
          {},
          { extraElement (quorvane::state::maximumAttributesPerElement) } },
        { "comments, an instruction before the root and references",
          blockWith (replaced (replaced (replaced (storedText, "<QUORVANE_STATE>", "<?note x?>\n<!-- 1 --><QUORVANE_STATE>"),
                                         "<PARAM id=\"glue\"", "<!-- a > b -->\n  <PARAM id=\"glue\""),
                               R"(id="width")", R"(id="&#119;id&#x74;h")")),
          {},
          {} },
    };

    for (const auto& c : cases)
    {
        // Without this reset, "kept" would mean whatever the previous case left behind: width
        // would start at 77 after the stored text, not at 37.5.
        setCurrentAndSave();
        processor.setStateInformation (c.block.getData(), static_cast<int> (c.block.getSize()));
        expectValues (stored, c.differences, c.what);

        const auto text = textOf (savedState (processor));
        // A plain substring search, so a piece proves its place in the text only if it includes
        // its neighbours, as the one for the missing width entry does with rainbow_amount and the
        // closing tag.
        for (const auto& expected : c.savedAfterwards)
            EXPECT_NE (text.find (expected), std::string::npos) << c.what << ": no " << expected << " in\n"
                                                                << text;
    }
}
