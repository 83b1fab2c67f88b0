// A session through lilv's state files, as LV2 hosts keep them: saved from one instance to
// disk, reopened in a new world and a new instance. The control ports are the whole state.
#include "ChildProcess.h"
#include "Lv2Host.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{
using namespace quorvane::lv2test;

constexpr double sampleRate = 44100.0;
constexpr std::uint32_t blockSize = 256;

// Every parameter away from its default, each on a value its step can hold exactly.
const std::map<std::string, float> session {
    { "orvalume", 37.5f },
    { "rainbow", 1.0f },
    { "width", 42.25f },
    { "harmonics", 12.5f },
    { "micro_delay", 80.0f },
    { "depth", 33.75f },
    { "glue", 55.0f },
    { "rainbow_amount", 66.5f },
    { "mono_below", 501.0f },
};

// The signal is taken by value and processed in place, so the caller's input stays dry for a
// second run. Only whole blocks are played: of 1000 samples, 3 x 256 = 768 go through the plug-in
// and the last 232 come back unchanged.
testsignals::Stereo play (Lv2Instance& plugin, testsignals::Stereo signal)
{
    for (std::size_t start = 0; start + blockSize <= signal.size(); start += blockSize)
        plugin.run (signal.left.data() + start, signal.right.data() + start, blockSize);
    return signal;
}

bool sameState (Lv2World& world, const std::string& firstFile, const std::string& secondFile)
{
    auto* first = lilv_state_new_from_file (world.get(), &world.urids().mapFeature, nullptr, firstFile.c_str());
    auto* second = lilv_state_new_from_file (world.get(), &world.urids().mapFeature, nullptr, secondFile.c_str());
    // A file that lilv cannot load gives null and counts as different, so two failed loads do not
    // pass as equal.
    const auto same = first != nullptr && second != nullptr && lilv_state_equals (first, second);
    lilv_state_free (first);
    lilv_state_free (second);
    return same;
}
} // namespace

TEST (Lv2State, ASessionSavedToDiskReopensWithEveryValue)
{
    // Two folders, so that the second save cannot replace the first file before the two are
    // compared.
    const TemporaryFolder saved, savedAgain;
    const auto input = testsignals::programme (sampleRate, 1.0f);
    testsignals::Stereo before;
    std::string stateFile;
    {
        // This instance and its world are destroyed at the end of the scope, so the reopened
        // plug-in gets its values from the file alone.
        Lv2World world;
        Lv2Instance plugin { world, sampleRate, blockSize };
        ASSERT_TRUE (plugin.loaded());
        for (const auto& [id, value] : session)
            plugin.set (id, value);
        before = play (plugin, input);
        stateFile = plugin.saveState (saved.path());
        ASSERT_FALSE (stateFile.empty());
    }

    Lv2World world;
    Lv2Instance reopened { world, sampleRate, blockSize };
    ASSERT_TRUE (reopened.loaded());
    ASSERT_TRUE (reopened.restoreState (stateFile));
    // Both instances play the same input from a fresh start with their settings already in place,
    // which is why the outputs can be compared for exact equality.
    const auto after = play (reopened, input);

    // Comparing whole maps also fails on a missing or an additional control.
    EXPECT_EQ (reopened.controlInputs(), session);
    EXPECT_TRUE (after.left == before.left && after.right == before.right) << "the reopened session must sound the same";

    const auto secondFile = reopened.saveState (savedAgain.path());
    ASSERT_FALSE (secondFile.empty());
    EXPECT_TRUE (sameState (world, stateFile, secondFile)) << "saving the reopened session again gives the same state";
}
