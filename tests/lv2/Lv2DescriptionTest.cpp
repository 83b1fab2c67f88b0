// What the built LV2 bundle tells a host before anything runs: Debian's lv2ls and lv2info read
// it as a user's host would, and lilv reads the parameters out of its Turtle files.
#include "ChildProcess.h"
#include "Lv2Host.h"
#include "PublishedParameters.h"

#include <gtest/gtest.h>
#include <lv2/core/lv2.h>
#include <lv2/patch/patch.h>

#include <filesystem>
#include <set>
#include <sstream>

namespace
{
using namespace quorvane::lv2test;
namespace fs = std::filesystem;

// Set up before main() runs. privateLv2Path() creates its string on the first call, so this works
// whichever source file's globals are initialised first.
const fs::path builtBundle = fs::path { privateLv2Path() } / "Quorvane.lv2";

// lv2info's description of one port: the lines between its "Port N:" heading and the next.
std::vector<std::string> portDescriptions (const std::string& lv2info)
{
    // Text before the first heading is dropped, and the heading line itself is not kept. The last
    // port also collects whatever follows it up to the end of the output.
    std::vector<std::string> ports;
    std::istringstream lines { lv2info };
    for (std::string line; std::getline (lines, line);)
    {
        // rfind with position 0 can match only at the start of the line, so "Port " further in or
        // deeper indented does not begin a new entry.
        if (line.rfind ("\tPort ", 0) == 0)
            ports.emplace_back();
        else if (! ports.empty())
            ports.back() += line + "\n";
    }
    return ports;
}

bool contains (const std::string& text, const std::string& part) { return text.find (part) != std::string::npos; }

// Gives each test its own world with the plug-in's data files loaded, so the tests can query
// parameters and version as plain statements of subject, predicate and object.
class Lv2Turtle : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use
        // world.plugin() without checking it again.
        ASSERT_NE (world.plugin(), nullptr);
        // lilv reads a plug-in's data files only when asked for them.
        lilv_world_load_resource (world.get(), lilv_plugin_get_uri (world.plugin()));
    }

    // The node stays owned by the world's cache: callers must not free it, and it is valid as long
    // as the fixture.
    const LilvNode* uri (const std::string& text) { return world.uri (text); }

    // The single value of `predicate` on `subject`, or null.
    std::unique_ptr<LilvNode, void (*) (LilvNode*)> get (const LilvNode* subject, const std::string& predicate)
    {
        // lilv_world_get hands over a node that the caller must free, hence the deleter. For a
        // missing statement the pointer is null and the deleter is not called.
        return { lilv_world_get (world.get(), subject, uri (predicate), nullptr), lilv_node_free };
    }

    Lv2World world;
};
} // namespace

TEST (Lv2Description, Lv2lsFindsThePluginUnderItsUriWhereverTheBundleIsInstalled)
{
    // The URI is the identity saved sessions refer to: it must not follow the bundle's folder.
    const TemporaryFolder elsewhere;
    // The space and the apostrophe make the path one that needs care in file URIs and shell-like
    // parsing, as folders named by users do.
    const auto moved = fs::path { elsewhere.path() } / "some user's plug-ins";
    fs::create_directories (moved);
    fs::copy (builtBundle, moved / "Quorvane.lv2", fs::copy_options::recursive);

    for (const auto& folder : { fs::path { privateLv2Path() }, moved })
    {
        // LV2_PATH names just one folder, so the listing can be compared as a whole. Standard
        // error is part of the output too: a second plug-in or a warning would fail the comparison
        // as surely as a wrong URI.
        const auto listed = runToEnd ({ "lv2ls" }, { "LV2_PATH=" + folder.string() });
        EXPECT_TRUE (listed.exited && listed.exitCode == 0) << listed.output;
        EXPECT_EQ (listed.output, pluginUri() + "\n") << "LV2_PATH=" << folder;
    }
}

TEST (Lv2Description, Lv2infoShowsNameAuthorStereoPortsNoOtherControlsAndTheX11Ui)
{
    const auto info = runToEnd ({ "lv2info", pluginUri() }, { "LV2_PATH=" + privateLv2Path() });
    ASSERT_TRUE (info.exited && info.exitCode == 0) << info.output;
    const auto& text = info.output;

    // These strings follow lv2info's layout down to its tabs and column spaces, so a change in
    // that layout fails here even when the bundle's data is the same.
    EXPECT_TRUE (contains (text, "\tName:              Quorvane\n")) << text;
    EXPECT_TRUE (contains (text, "\tClass:             Plugin\n")) << text;
    EXPECT_TRUE (contains (text, "\tAuthor:            Vorlen Plugins\n")) << text;
    // The maker has no web or e-mail address to show, and no file of the bundle stands in for one.
    EXPECT_FALSE (contains (text, "Author Email:") || contains (text, "Author Homepage:")) << text;
    EXPECT_TRUE (contains (text, "\tHas latency:       yes")) << text;
    // Matched as one piece across lines, which ties the X11 class to this UI's URI and to the
    // first place in the list.
    EXPECT_TRUE (contains (text, "\tUIs:\n\t\t" + pluginUri() + ":UI\n\t\t\tClass:  http://lv2plug.in/ns/extensions/ui#X11UI\n")) << text;

    struct Counts
    {
        int audioIn = 0, audioOut = 0, atomIn = 0, atomOut = 0, controlIn = 0, controlOut = 0;
    } counts;
    // Sets beside the counts, because two ports both marked left would still count as two; only
    // one of each side fills the set with both names.
    std::set<std::string> inputSides, outputSides;
    for (const auto& port : portDescriptions (text))
    {
        const auto input = contains (port, "lv2core#InputPort");
        if (contains (port, "lv2core#AudioPort"))
        {
            // The conditional yields the counter itself, not a copy, so the increment lands in the
            // chosen member.
            ++(input ? counts.audioIn : counts.audioOut);
            for (const auto* side : { "port-groups#left", "port-groups#right" })
                if (contains (port, side))
                    (input ? inputSides : outputSides).insert (side);
        }
        else if (contains (port, "atom#AtomPort"))
            ++(input ? counts.atomIn : counts.atomOut);
        else if (contains (port, "lv2core#ControlPort"))
        {
            ++(input ? counts.controlIn : counts.controlOut);
            // The framework's own control ports only; the nine parameters are not among them.
            EXPECT_TRUE (contains (port, "port-props#notOnGUI")) << port;
        }
        else
            ADD_FAILURE() << "a port of unexpected kind:\n" << port;
    }
    EXPECT_EQ (counts.audioIn, 2);
    EXPECT_EQ (counts.audioOut, 2);
    EXPECT_EQ (inputSides, (std::set<std::string> { "port-groups#left", "port-groups#right" }));
    // inputSides has just been compared with the full pair, so equality here demands left and
    // right of the outputs as well.
    EXPECT_EQ (outputSides, inputSides);
    EXPECT_EQ (counts.atomIn, 1) << "parameter changes arrive as patch messages";
    EXPECT_EQ (counts.atomOut, 1);
    EXPECT_EQ (counts.controlIn, 2) << "free-wheeling and enabled";
    EXPECT_EQ (counts.controlOut, 1) << "latency";
}

TEST_F (Lv2Turtle, PublishesTheNineParametersWithTheirNamesRangesDefaultsAndTheSwitch)
{
    const auto* plugin = lilv_plugin_get_uri (world.plugin());

    // The null object is a wildcard: the result holds each value the plug-in lists as
    // patch:writable. The collection belongs to the caller, so its URIs are copied into strings
    // before it is freed.
    auto* writable = lilv_world_find_nodes (world.get(), plugin, uri (LV2_PATCH__writable), nullptr);
    std::set<std::string> published;
    LILV_FOREACH (nodes, i, writable)
        published.insert (lilv_node_as_uri (lilv_nodes_get (writable, i)));
    lilv_nodes_free (writable);

    std::set<std::string> expected;
    for (const auto& p : publishedParameters)
        expected.insert (parameterUri (p.id));
    // Comparing whole sets catches a parameter that is missing as well as one that is published
    // but not in the table.
    EXPECT_EQ (published, expected);

    for (const auto& p : publishedParameters)
    {
        SCOPED_TRACE (p.id);
        const auto* parameter = uri (parameterUri (p.id));
        EXPECT_TRUE (lilv_world_ask (world.get(), parameter, uri (LILV_NS_RDF "type"), uri (LV2_CORE_PREFIX "Parameter")));
        EXPECT_TRUE (lilv_world_ask (world.get(), parameter, uri (LILV_NS_RDFS "range"), uri (LV2_ATOM__Float)));

        const auto label = get (parameter, LILV_NS_RDFS "label");
        ASSERT_NE (label, nullptr);
        EXPECT_STREQ (lilv_node_as_string (label.get()), p.label);

        struct Bound
        {
            const char* predicate;
            float expected;
        };
        // The bounds are compared exactly, without a tolerance: the decimal text in the Turtle
        // file has to read back as the very float in the table.
        for (const auto& bound : { Bound { LV2_CORE__minimum, p.minimum }, Bound { LV2_CORE__maximum, p.maximum },
                                   Bound { LV2_CORE__default, p.defaultValue } })
        {
            const auto value = get (parameter, bound.predicate);
            ASSERT_NE (value, nullptr) << bound.predicate;
            EXPECT_EQ (lilv_node_as_float (value.get()), bound.expected) << bound.predicate;
        }

        // Compared with p.toggled rather than just expected true, so a continuous parameter
        // wrongly marked as a switch fails too.
        EXPECT_EQ (lilv_world_ask (world.get(), parameter, uri (LV2_CORE__portProperty), uri (LV2_CORE__toggled)), p.toggled);
    }
}

TEST_F (Lv2Turtle, CarriesTheProductVersion)
{
    const auto* plugin = lilv_plugin_get_uri (world.plugin());

    // The version sits two steps away: the plug-in points to a release node, and that node carries
    // the revision. The release must therefore be checked for null before it serves as the next
    // subject.
    const auto release = get (plugin, "http://usefulinc.com/ns/doap#release");
    ASSERT_NE (release, nullptr);
    const auto revision = get (release.get(), "http://usefulinc.com/ns/doap#revision");
    ASSERT_NE (revision, nullptr);
    EXPECT_STREQ (lilv_node_as_string (revision.get()), "1.0.5");

    // Of two installed copies a host loads the one with the higher minor and micro version.
    const auto minor = get (plugin, LV2_CORE__minorVersion), micro = get (plugin, LV2_CORE__microVersion);
    ASSERT_TRUE (minor != nullptr && micro != nullptr);
    // The last two numbers of 1.0.5 appear again as minor 0 and micro 5, so a version change has
    // to update the string and these integers together.
    EXPECT_EQ (lilv_node_as_int (minor.get()), 0);
    EXPECT_EQ (lilv_node_as_int (micro.get()), 5);
}
