// The built Quorvane.clap through clap_entry, as a CLAP host sees it: its descriptor, ports,
// parameters and their texts, its editor's size, its lifecycle and its state.
#include "ClapHost.h"
#include "Parameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using namespace quorvane::claptest;
namespace parameters = quorvane::parameters;

// The order of the members matters: the instance is built from the binary and the host, and since
// members are destroyed in reverse it goes first, while the library is still loaded.
struct Loaded
{
    ClapBinary binary;
    Host host;
    ClapInstance instance { binary, host };
};

std::string textOf (const ClapInstance& plugin, std::uint32_t index, double value)
{
    char text[64] {};
    // A refusal becomes a text that no expected value matches, so the comparison in the test shows
    // it directly.
    if (! plugin.params().value_to_text (plugin.plugin, plugin.idAt (index), value, text, sizeof (text)))
        return "(refused)";
    return text;
}

double valueOf (const ClapInstance& plugin, std::uint32_t index)
{
    double value = -1.0;
    EXPECT_TRUE (plugin.params().get_value (plugin.plugin, plugin.idAt (index), &value));
    return value;
}
} // namespace

TEST (ClapPlugin, DescribesAStereoEffectOfTheProjectsIdentity)
{
    const ClapBinary binary;
    ASSERT_TRUE (binary.loaded());
    EXPECT_TRUE (clap_version_is_compatible (binary.entry->clap_version));
    ASSERT_EQ (binary.factory->get_plugin_count (binary.factory), 1u);
    // With a count of one, index 1 is the first past the end and must yield null.
    EXPECT_EQ (binary.factory->get_plugin_descriptor (binary.factory, 1), nullptr);

    const auto& d = *binary.factory->get_plugin_descriptor (binary.factory, 0);
    EXPECT_STREQ (d.id, "com.vorlenplugins.quorvane");
    EXPECT_STREQ (d.name, "Quorvane");
    EXPECT_STREQ (d.vendor, "Vorlen Plugins");
    EXPECT_STREQ (d.version, "1.0.5");
    std::vector<std::string> features;
    // The features form an array ended by a null pointer. A missing array counts as empty here and
    // then fails the comparison below, which also fixes the order.
    for (auto* f = d.features; f != nullptr && *f != nullptr; ++f)
        features.emplace_back (*f);
    EXPECT_EQ (features, (std::vector<std::string> { CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, CLAP_PLUGIN_FEATURE_STEREO }));

    Host host;
    const ClapInstance plugin { binary, host };
    ASSERT_TRUE (plugin.ready());
    const auto* ports = plugin.extension<clap_plugin_audio_ports> (CLAP_EXT_AUDIO_PORTS);
    ASSERT_NE (ports, nullptr);
    for (const bool input : { true, false })
    {
        SCOPED_TRACE (input ? "input" : "output");
        ASSERT_EQ (ports->count (plugin.plugin, input), 1u);
        clap_audio_port_info info {};
        ASSERT_TRUE (ports->get (plugin.plugin, 0, input, &info));
        EXPECT_EQ (info.channel_count, 2u);
        EXPECT_STREQ (info.port_type, CLAP_PORT_STEREO);
        EXPECT_TRUE (info.flags & CLAP_AUDIO_PORT_IS_MAIN);
    }
    const auto* latency = plugin.extension<clap_plugin_latency> (CLAP_EXT_LATENCY);
    ASSERT_NE (latency, nullptr);
    // Asked before any activation, so the zero has to hold without a sample rate being known.
    EXPECT_EQ (latency->get (plugin.plugin), 0u);
}

// Hosts keep automation and modulation under these IDs: they never change. They are the IDs the
// VST3 publishes (see ClapProcessingTest), the parameters' string IDs hashed, here with all 32 bits.
TEST (ClapPlugin, NineParametersWithStableIdsTheirRangesAndDefaults)
{
    const std::uint32_t stableIds[] { 1745778095u, 973576630u, 113126854u, 3874848742u, 3353163848u,
                                      95472323u, 3175989u, 2066381569u, 2268541909u };
    const Loaded loaded;
    const auto& plugin = loaded.instance;
    ASSERT_TRUE (plugin.ready());
    ASSERT_EQ (plugin.params().count (plugin.plugin), parameters::all.size());

    for (std::uint32_t i = 0; i < parameters::all.size(); ++i)
    {
        // Names, ranges and defaults are compared with the project's own parameter table, so
        // editing that table moves both sides together. The IDs above are written out instead, so
        // a changed ID fails the test.
        const auto& expected = *parameters::all[i];
        SCOPED_TRACE (expected.id);
        clap_param_info info {};
        ASSERT_TRUE (plugin.params().get_info (plugin.plugin, i, &info));
        EXPECT_EQ (info.id, stableIds[i]);
        EXPECT_STREQ (info.name, expected.name);
        EXPECT_EQ (info.min_value, expected.minimum);
        EXPECT_EQ (info.max_value, expected.maximum);
        EXPECT_EQ (info.default_value, expected.defaultValue);
        EXPECT_TRUE (info.flags & CLAP_PARAM_IS_AUTOMATABLE);
        // Compared as truth values in both directions: a toggle must be marked as stepped, and a
        // continuous parameter must not be.
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_STEPPED) != 0, expected.toggle);
        EXPECT_EQ (valueOf (plugin, i), expected.defaultValue);
    }
    clap_param_info beyond {};
    EXPECT_FALSE (plugin.params().get_info (plugin.plugin, 9, &beyond));
}

TEST (ClapPlugin, ValuesShowAndReadBackAsTheParametersTexts)
{
    const Loaded loaded;
    const auto& plugin = loaded.instance;
    ASSERT_TRUE (plugin.ready());
    constexpr std::uint32_t macro = 0, rainbow = 1, width = 2, crossover = 8;

    struct Shown
    {
        std::uint32_t index;
        double value;
        const char* text;
    };
    // The crossover's value is a position, not a frequency: 0 means the original, and 1 to 1000
    // run logarithmically from 20 to 500 Hz. Position 501 gives 20 * 25^(500/999), about 100.16,
    // hence "100.2 Hz".
    const Shown shown[] {
        { macro, 0.0, "0.0%" },
        { macro, 37.5, "37.5%" },
        { macro, 12.34, "12.3%" },
        { macro, 100.0, "100.0%" },
        { rainbow, 0.0, "Off" },
        { rainbow, 1.0, "On" },
        { width, 100.0, "100.00" },
        { width, 42.5, "42.50" },
        { crossover, 0.0, "ORIGINAL" },
        { crossover, 1.0, "20.0 Hz" },
        { crossover, 501.0, "100.2 Hz" },
        { crossover, 1000.0, "500.0 Hz" },
    };
    for (const auto& s : shown)
        EXPECT_EQ (textOf (plugin, s.index, s.value), s.text) << "index " << s.index << ", value " << s.value;

    struct Read
    {
        std::uint32_t index;
        const char* text;
        double value;
    };
    // Reading is more lenient than showing. A minus sign is dropped, values too large end at the
    // maximum, and a frequency just under 20 Hz becomes position 1, not the original. "100 Hz"
    // lies at 500.5 on the logarithmic scale and is expected to land on the whole position 501.
    const Read read[] {
        { macro, "42.5%", 42.5 },
        { macro, "-20", 20.0 },
        { macro, "150", 100.0 },
        { crossover, "Original", 0.0 },
        { crossover, "19.99", 1.0 },
        { crossover, "100 Hz", 501.0 },
        { crossover, "9000", 1000.0 },
        { width, "42.5", 42.5 },
    };
    for (const auto& r : read)
    {
        double value = -1.0;
        EXPECT_TRUE (plugin.params().text_to_value (plugin.plugin, plugin.idAt (r.index), r.text, &value));
        EXPECT_NEAR (value, r.value, 1e-3) << "index " << r.index << ", text " << r.text;
    }

    // A host with little room for the text still gets a terminated one.
    char narrow[4];
    // Filled with a character other than zero, so a terminator found afterwards must have been
    // written by the plug-in. "37.5%" needs six bytes and four are offered, so three characters at
    // most can fit.
    std::memset (narrow, 'x', sizeof (narrow));
    plugin.params().value_to_text (plugin.plugin, plugin.idAt (macro), 37.5, narrow, sizeof (narrow));
    EXPECT_LT (std::strlen (narrow), sizeof (narrow));
}

TEST (ClapPlugin, TheEditorIsAnX11WindowOfFixedSize)
{
    const Loaded loaded;
    const auto& plugin = loaded.instance;
    ASSERT_TRUE (plugin.ready());
    const auto* gui = plugin.extension<clap_plugin_gui> (CLAP_EXT_GUI);
    ASSERT_NE (gui, nullptr);
    EXPECT_TRUE (gui->is_api_supported (plugin.plugin, CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE (gui->is_api_supported (plugin.plugin, CLAP_WINDOW_API_X11, true));
    EXPECT_FALSE (gui->is_api_supported (plugin.plugin, CLAP_WINDOW_API_COCOA, false));
    clap_gui_resize_hints hints {};
    // Preset to true, so the two checks below hold only if the plug-in really fills the hints in.
    hints.can_resize_horizontally = hints.can_resize_vertically = true;
    ASSERT_TRUE (gui->get_resize_hints (plugin.plugin, &hints));
    EXPECT_FALSE (hints.can_resize_horizontally);
    EXPECT_FALSE (hints.can_resize_vertically);
}

TEST (ClapPlugin, StateRoundTripsThroughTheVst3sBlockForm)
{
    const Loaded source;
    ASSERT_TRUE (source.instance.ready());
    const auto fresh = source.instance.saveState();
    // Four bytes of tag, four of length and a terminator make nine, so a longer block holds some
    // text as well. Stopping here also protects the iterator arithmetic below.
    ASSERT_GT (fresh.size(), 9u);
    EXPECT_EQ (std::string (fresh.begin(), fresh.begin() + 4), "VC2!");
    EXPECT_EQ (fresh.back(), 0);
    // The text between the header and the terminator is XML, recognised by its root element.
    EXPECT_NE (std::string (fresh.begin(), fresh.end()).find ("<QUORVANE_STATE>"), std::string::npos);

    // Parameter changes as a host sends them outside processing.
    const auto changes = InputEvents::of ({ { 0, source.instance.idAt (0), 63.5 }, { 0, source.instance.idAt (1), 1.0 }, { 0, source.instance.idAt (8), 501.0 } });
    // Accepts and drops whatever the plug-in reports back during the flush.
    static const clap_output_events ignored { nullptr, [] (const clap_output_events*, const clap_event_header*) { return true; } };
    source.instance.params().flush (source.instance.plugin, changes.list(), &ignored);
    const auto saved = source.instance.saveState();
    EXPECT_NE (saved, fresh);
    // The same settings must give the same bytes, or the comparison with the target's state at the
    // end would mean nothing.
    EXPECT_EQ (source.instance.saveState(), saved) << "saving twice without a change";

    const Loaded target;
    ASSERT_TRUE (target.instance.loadState (saved));
    // Index 2 was not part of the flush; it shows that a setting left alone comes through too. The
    // values are all exact in binary, so they can be compared without a tolerance.
    for (const auto& [index, value] : { std::pair { 0u, 63.5 }, { 1u, 1.0 }, { 8u, 501.0 }, { 2u, 100.0 } })
        EXPECT_EQ (valueOf (target.instance, index), value) << "index " << index;
    EXPECT_EQ (target.instance.saveState(), saved);
}

// Hosts activate and deactivate around every change of sample rate or block size, and start and
// stop processing around every transport pause.
TEST (ClapPlugin, PlaysAgainAfterEachDeactivationAndStop)
{
    Loaded loaded;
    auto& plugin = loaded.instance;
    ASSERT_TRUE (plugin.ready());
    for (const double sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (sampleRate);
        ASSERT_TRUE (plugin.play (sampleRate, 256));
        // The second pass proves that the restart at the end of the first really led back to
        // processing, as its block must be accepted again.
        for (int pause = 0; pause < 2; ++pause)
        {
            std::vector<float> left (256, 0.25f), right (256, -0.25f);
            EXPECT_EQ (plugin.process (left.data(), right.data(), 256), CLAP_PROCESS_CONTINUE);
            EXPECT_EQ (left[255], 0.25f) << "transparent at the defaults";
            // Begins after the block and ends with the pass, so plugin.stop() below runs without
            // this mark.
            const AudioThread audio;
            plugin.plugin->stop_processing (plugin.plugin);
            EXPECT_TRUE (plugin.plugin->start_processing (plugin.plugin));
        }
        // Needed before the next rate, because an instance that is still active refuses another
        // activation.
        plugin.stop();
    }
}
