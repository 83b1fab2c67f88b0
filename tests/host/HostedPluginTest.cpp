// The built Quorvane.vst3 as a host sees it: scanned, instantiated and driven through
// JUCE's VST3 hosting, which talks to the bundle only through the VST3 interfaces.
#include "PluginHost.h"
#include "support/FrameworkFacts.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
// Checks the identity, layouts, parameters and default sound of the bundle from the host's side.
// The scan test goes from file to description to a fresh instance and uses no fixture. The other
// tests start from an instance that the fixture loads at 48 kHz with blocks of 512, so what one of
// them changes cannot reach the next. Parameters are looked up by the plug-in's own ids, while the
// host order is checked by index.
const juce::File bundle { QUORVANE_TEST_BUNDLE };

// Takes the first type found in the bundle. When the scan finds none, it returns an empty
// description instead of indexing an empty array, so the test fails on the name and does not
// crash.
juce::PluginDescription scanBundle()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle.getFullPathName());
    return found.isEmpty() ? juce::PluginDescription {} : *found[0];
}

// GoogleTest builds a new fixture object for each test, so the parameter tests start from default
// values whatever order they run in.
class HostedQuorvane : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::String error;
        plugin = quorvane::hosting::loadVst3 (bundle, 48000.0, 512, error);
        // A fatal failure in SetUp keeps the test body from running, which is why the tests below
        // use the plug-in without checking it for null.
        ASSERT_NE (plugin, nullptr) << error;
    }

    juce::AudioProcessorParameter& parameter (const char* id)
    {
        auto* found = quorvane::hosting::findParameter (*plugin, id);
        if (found == nullptr)
            ADD_FAILURE() << "no hosted parameter " << id;
        return *found;
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
};
} // namespace

TEST (HostScan, ReportsTheIdentityOfAStereoEffect)
{
    // What a scan can report depends on the JUCE version the bundle was built with. The test stops
    // here if that version has no recorded facts, since the expected channel counts below could
    // not be chosen.
    const auto* facts = quorvane::testing::factsOfThisFramework();
    ASSERT_NE (facts, nullptr) << "nothing recorded about JUCE " << quorvane::testing::thisFrameworkVersion();

    const auto description = scanBundle();
    EXPECT_EQ (description.name, "Quorvane");
    EXPECT_EQ (description.manufacturerName, "Vorlen Plugins");
    EXPECT_EQ (description.version, "1.0.5");
    EXPECT_EQ (description.category, "Fx|Stereo");
    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_FALSE (description.isInstrument);
    // A scanner that reads moduleinfo.json learns no channel counts from it; one that loads the
    // plug-in asks its buses.
    const int scannedChannels = facts->writesModuleInfo ? 0 : 2;
    EXPECT_EQ (description.numInputChannels, scannedChannels);
    EXPECT_EQ (description.numOutputChannels, scannedChannels);

    // The instance a host creates from that description, before it asks for any layout.
    juce::VST3PluginFormat format;
    juce::String error;
    // Uses the scanned description itself, so this also shows that a host can get from a scan
    // result to a working instance.
    const auto instance = format.createInstanceFromDescription (description, 48000.0, 512, error);
    ASSERT_NE (instance, nullptr) << error;
    // The bus counts are asserted before anything else because the lines below dereference bus 0
    // in both directions.
    ASSERT_EQ (instance->getBusCount (true), 1);
    ASSERT_EQ (instance->getBusCount (false), 1);
    EXPECT_EQ (instance->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (instance->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (instance->getChannelLayoutOfBus (true, 0), juce::AudioChannelSet::stereo());
    EXPECT_EQ (instance->getChannelLayoutOfBus (false, 0), juce::AudioChannelSet::stereo());
    EXPECT_EQ (instance->getTotalNumInputChannels(), 2);
    EXPECT_EQ (instance->getTotalNumOutputChannels(), 2);
}

TEST_F (HostedQuorvane, AnswersTheHostsQuestions)
{
    EXPECT_EQ (plugin->getName(), "Quorvane");
    EXPECT_EQ (plugin->getLatencySamples(), 0);
    EXPECT_EQ (plugin->getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_TRUE (plugin->hasEditor());
    // The one empty program is not published as a VST3 program list.
    EXPECT_LE (plugin->getNumPrograms(), 1);
    EXPECT_EQ (plugin->getProgramName (0), "");
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 2);
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 2);
}

// The refused pairs include some with just one wrong side: "mono to stereo" has a valid output and
// "stereo to mono" a valid input. A layout check that looked at one side alone would therefore
// fail here.
TEST_F (HostedQuorvane, AcceptsOnlyStereoInAndStereoOut)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        const char* what;
        Set in;
        Set out;
        bool accepted;
    };
    const std::array<Case, 6> cases { {
        { "stereo to stereo", Set::stereo(), Set::stereo(), true },
        { "mono to mono", Set::mono(), Set::mono(), false },
        { "stereo to mono", Set::stereo(), Set::mono(), false },
        { "mono to stereo", Set::mono(), Set::stereo(), false },
        { "5.1 to stereo", Set::create5point1(), Set::stereo(), false },
        { "stereo to 5.1", Set::stereo(), Set::create5point1(), false },
    } };

    // A running plug-in is only asked about arrangements; a stopped one is really asked.
    plugin->releaseResources();
    for (const auto& c : cases)
    {
        // The layout holds exactly one bus in each direction, matching the bus counts that the
        // scan test expects.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (plugin->checkBusesLayoutSupported (layout), c.accepted) << c.what;
    }
}

// Hosts may address parameters by position, so the table is compared by index: moving a row or
// inserting a parameter among the nine fails the test.
TEST_F (HostedQuorvane, ExposesTheNineParametersInHostOrder)
{
    struct Expected
    {
        const char* id;
        const char* name;
        const char* defaultText;
        const char* label;
    };
    const std::array<Expected, 9> expected { {
        { "orvalume", "BRELAN", "0.0%", "%" },
        { "rainbow", "RAINBOW BLOOM", "Off", "" },
        { "width", "WIDTH", "100.00", "%" },
        { "harmonics", "HARMONICS", "100.00", "%" },
        { "micro_delay", "MICRO DELAY", "100.00", "%" },
        { "depth", "DEPTH", "100.00", "%" },
        { "glue", "GLUE", "100.00", "%" },
        { "rainbow_amount", "RAINBOW AMOUNT", "100.00", "%" },
        { "mono_below", "MONO BELOW", "ORIGINAL", "" },
    } };

    const auto& parameters = plugin->getParameters();
    // The VST3 wrapper adds its own bypass parameter after the plug-in's nine.
    ASSERT_GE (parameters.size(), 9);
    for (int i = 0; i < 9; ++i)
    {
        const auto& e = expected[static_cast<size_t> (i)];
        // The id is available only through the hosted parameter class, hence the cast from the
        // general parameter type.
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameters[i]);
        ASSERT_NE (hosted, nullptr);
        EXPECT_EQ (hosted->getParameterID(), quorvane::hosting::vst3ParameterId (e.id)) << e.id;
        EXPECT_EQ (hosted->getName (100), e.name) << e.id;
        // Nothing has been set on this instance, so the text of the current value is the text of
        // the default.
        EXPECT_EQ (hosted->getText (hosted->getValue(), 100), e.defaultText) << e.id;
        EXPECT_EQ (hosted->getLabel(), e.label) << e.id;
        EXPECT_TRUE (hosted->isAutomatable()) << e.id;
    }
}

// Each text takes the route of a value typed in a host: text to normalised value, value into the
// parameter, parameter back to text. The shown text may differ from the typed one, because the
// value is limited to the range and moved to a step.
TEST_F (HostedQuorvane, TypedTextLandsOnTheRightStep)
{
    struct Case
    {
        const char* id;
        const char* typed;
        const char* shown;
    };
    // For mono_below, 10 is raised to 20.0 Hz and 9000 lowered to 500.0 Hz, while 100 Hz lands on
    // the step at 100.2 Hz. The orvalume rows show how odd input is read: "-20" loses its sign,
    // and "1e2" loses its letter and becomes 12. The cases share one instance and run in order, so
    // "Back to the original" has to move the parameter away from 500.0 Hz.
    const std::array<Case, 8> cases { {
        { "mono_below", "100 Hz", "100.2 Hz" },
        { "mono_below", "20 Hz", "20.0 Hz" },
        { "mono_below", "10", "20.0 Hz" },
        { "mono_below", "9000", "500.0 Hz" },
        { "mono_below", "Back to the original", "ORIGINAL" },
        { "orvalume", "-20", "20.0%" },
        { "orvalume", "1e2", "12.0%" },
        { "width", "42.5", "42.50" },
    } };

    for (const auto& c : cases)
    {
        auto& p = parameter (c.id);
        p.setValueNotifyingHost (p.getValueForText (c.typed));
        EXPECT_EQ (p.getCurrentValueAsText(), c.shown) << c.id << " <- \"" << c.typed << "\"";
    }
}

TEST_F (HostedQuorvane, PassesAudioThroughUnchangedAtDefaults)
{
    // The fixed seed gives the same noise on every run, so a failure can be repeated.
    juce::Random random { 7 };
    juce::AudioBuffer<float> buffer { 2, 512 }, original { 2, 512 };
    juce::MidiBuffer midi;

    for (int block = 0; block < 20; ++block)
    {
        // The channels get independent noise between -1 and 1, so swapping or mixing them would
        // show up as a difference.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);
        // processBlock overwrites its buffer, so the input has to be copied before the call.
        original.makeCopyOf (buffer);

        plugin->processBlock (buffer, midi);

        // Comparing sample by sample at the same index also catches a delay, which would leave the
        // level unchanged. The assertion ends the test at the first mismatch, so a broken build
        // does not report thousands of samples.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_NEAR (buffer.getSample (ch, i), original.getSample (ch, i), 1.0e-6f)
                    << "block " << block << " channel " << ch << " sample " << i;
    }
}
