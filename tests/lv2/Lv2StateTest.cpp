// A session through lilv's state files, as LV2 hosts keep them: saved from one instance to
// disk, reopened in a new world and a new instance.
#include "ChildProcess.h"
#include "Lv2Host.h"
#include "dsp/TestSignals.h"
#include "support/AddressSpaceLimit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using namespace quorvane::lv2test;

constexpr double sampleRate = 44100.0;
constexpr std::uint32_t blockSize = 256;

// Every parameter away from its default, each on a value its step can hold exactly.
const std::map<std::string, float> session {
    { "orvalume", 37.5f }, { "rainbow", 1.0f }, { "width", 42.25f }, { "harmonics", 12.5f },
    { "micro_delay", 80.0f }, { "depth", 33.75f }, { "glue", 55.0f }, { "rainbow_amount", 66.5f },
    { "mono_below", 501.0f },
};

testsignals::Stereo play (Lv2Instance& plugin, testsignals::Stereo signal)
{
    for (std::size_t start = 0; start + blockSize <= signal.size(); start += blockSize)
        plugin.run (signal.left.data() + start, signal.right.data() + start, blockSize);
    return signal;
}

std::string contentsOf (const std::string& file)
{
    std::ifstream in { file };
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool sameState (Lv2World& world, const std::string& firstFile, const std::string& secondFile)
{
    auto* first = lilv_state_new_from_file (world.get(), &world.urids().mapFeature, nullptr, firstFile.c_str());
    auto* second = lilv_state_new_from_file (world.get(), &world.urids().mapFeature, nullptr, secondFile.c_str());
    const auto same = first != nullptr && second != nullptr && lilv_state_equals (first, second);
    lilv_state_free (first);
    lilv_state_free (second);
    return same;
}
} // namespace

TEST (Lv2State, ASessionSavedToDiskReopensWithEveryValue)
{
    const TemporaryFolder saved, savedAgain;
    const auto input = testsignals::programme (sampleRate, 1.0f);
    testsignals::Stereo before;
    std::string stateFile;
    {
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
    const auto after = play (reopened, input);

    // The plug-in announces what the state changed, so the host's view follows it.
    EXPECT_EQ (reopened.reportedValues(), session);
    EXPECT_TRUE (after.left == before.left && after.right == before.right) << "the reopened session must sound the same";

    const auto secondFile = reopened.saveState (savedAgain.path());
    ASSERT_FALSE (secondFile.empty());
    EXPECT_TRUE (sameState (world, stateFile, secondFile)) << "saving the reopened session again gives the same state";
}

// The state string is the framework's base-64 text: a byte count, a dot, six bits a character.
// The count comes from the session file, so it can be anything; the framework sized its buffer
// by it, before the plug-in saw a byte.
TEST (Lv2State, AHostileStateStringChangesNothing)
{
    const TemporaryFolder saved, hostile, savedAfter;
    Lv2World world;
    Lv2Instance plugin { world, sampleRate, blockSize };
    ASSERT_TRUE (plugin.loaded());
    for (const auto& [id, value] : session)
        plugin.set (id, value);
    play (plugin, testsignals::programme (sampleRate, 0.1f));
    const auto stateFile = plugin.saveState (saved.path());
    ASSERT_FALSE (stateFile.empty());

    const auto text = contentsOf (stateFile);
    const auto key = "StateString> \"";
    const auto start = text.find (key);
    ASSERT_NE (start, std::string::npos) << text;
    const auto valueStart = start + std::strlen (key);
    const auto valueEnd = text.find ('"', valueStart);
    const auto own = text.substr (valueStart, valueEnd - valueStart);
    ASSERT_NE (own.find ('.'), std::string::npos) << own;
    const auto ownCharacters = own.substr (own.find ('.') + 1);

    const std::vector<std::pair<const char*, std::string>> cases {
        { "a count of -1", "-1." + ownCharacters },
        { "a count of -1 and no characters", "-1." },
        { "a count of 2^32 - 1, which wraps to -1", "4294967295." + ownCharacters },
        { "a count of 2^64 - 1", "18446744073709551615." },
        { "a count of 2^31 - 1", "2147483647." + ownCharacters },
        { "a count of -2^31", "-2147483648." + ownCharacters },
        { "no dot", ownCharacters },
        { "nothing", "" },
    };
    const quorvane::testing::AddressSpaceLimit limit;
    for (const auto& [what, stateString] : cases)
    {
        const auto hostileFile = hostile.path() + "/state.ttl";
        std::ofstream { hostileFile } << text.substr (0, valueStart) << stateString << text.substr (valueEnd);
        ASSERT_TRUE (plugin.restoreState (hostileFile)) << what;
        play (plugin, testsignals::programme (sampleRate, 0.01f));
        const auto after = plugin.saveState (savedAfter.path());
        EXPECT_TRUE (sameState (world, stateFile, after)) << what;
    }
}
