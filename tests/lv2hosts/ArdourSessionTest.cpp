// Ardour 7 without its window: ardour7-lua runs a Lua script against a session on the dummy
// audio backend. The generic controls Ardour shows for the plug-in must hold the defaults when
// it is inserted, the values the session sets, and the same values once the saved session is
// opened again in a new process.
#include "HostRun.h"
#include "PublishedParameters.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

namespace
{
using namespace quorvane::lv2hosts;
using quorvane::lv2test::publishedParameters;
using quorvane::lv2test::runToEnd;
using quorvane::lv2test::TemporaryFolder;

// Prints, for every control input, "when|name|the control's value|the plug-in's port value":
// the first is what Ardour's generic editor shows, the second what it hands the plug-in.
const char* showControls = R"lua(
local function show(processor, when)
  local insert = processor:to_insert()
  local plugin = insert:plugin(0)
  local n = 0
  for i = 0, plugin:parameter_count() - 1 do
    if plugin:parameter_is_input(i) and plugin:parameter_is_control(i) then
      local control = insert:to_automatable():automation_control(
        Evoral.Parameter(ARDOUR.AutomationType.PluginAutomation, 0, i), false)
      print(string.format("%s|%s|%.6f|%.6f", when, plugin:parameter_label(i), control:get_value(),
                          ARDOUR.LuaAPI.get_processor_param(processor, n, true)))
      n = n + 1
    end
  end
end
AudioEngine:set_backend("None (Dummy)", "", "")
)lua";

// The value each parameter is set to: none is its default, all lie on its step.
constexpr float sessionValues[] { 70.0f, 1.0f, 40.0f, 62.5f, 25.0f, 80.0f, 30.0f, 55.0f, 120.0f };

std::string quoted (const std::string& text) { return "\"" + text + "\""; }

// name -> (control, port) for the lines that begin with `when`.
std::map<std::string, std::pair<float, float>> controlsShown (const std::string& output, const std::string& when)
{
    std::map<std::string, std::pair<float, float>> shown;
    std::istringstream lines { output };
    for (std::string line; std::getline (lines, line);)
    {
        if (line.rfind (when + "|", 0) != 0)
            continue;
        std::istringstream fields { line.substr (when.size() + 1) };
        std::string name, control, port;
        std::getline (fields, name, '|');
        std::getline (fields, control, '|');
        std::getline (fields, port, '|');
        shown[name] = { std::stof (control), std::stof (port) };
    }
    return shown;
}

void expectShown (const std::string& output, const std::string& when, bool defaults)
{
    SCOPED_TRACE (when);
    const auto shown = controlsShown (output, when);
    ASSERT_EQ (shown.size(), publishedParameters.size()) << output;
    for (std::size_t i = 0; i < publishedParameters.size(); ++i)
    {
        const auto& parameter = publishedParameters[i];
        const auto expected = defaults ? parameter.defaultValue : sessionValues[i];
        const auto found = shown.find (parameter.label);
        ASSERT_NE (found, shown.end()) << parameter.label << " is not among Ardour's controls:\n"
                                       << output;
        EXPECT_FLOAT_EQ (found->second.first, expected) << parameter.label << " (the control Ardour shows)";
        EXPECT_FLOAT_EQ (found->second.second, expected) << parameter.label << " (the value at the port)";
    }
}

Outcome runScript (const TemporaryFolder& work, const std::string& name, const std::string& body)
{
    const auto script = work.path() + "/" + name + ".lua";
    std::ofstream { script } << showControls << body;
    // Ardour keeps its configuration and plug-in cache under HOME: a fresh one of the test's.
    return runToEnd ({ "ardour7-lua", script }, { lv2PathSetting(), "HOME=" + work.path() }, 60.0);
}
} // namespace

TEST (ArdourSession, GenericControlsShowTheSessionsValuesAndRestoreThem)
{
    ASSERT_TRUE (installed ("ardour7-lua", "ardour"));
    const TemporaryFolder work;
    const auto folder = quoted (work.path() + "/session");

    std::string setValues;
    for (std::size_t n = 0; n < std::size (sessionValues); ++n)
        setValues += "ARDOUR.LuaAPI.set_processor_param(quorvane, " + std::to_string (n) + ", " + number (sessionValues[n]) + ")\n";
    const auto created = runScript (work, "create", "local session = create_session(" + folder + R"lua(, "hosts", 48000)
assert(session, "no session")
local track = session:new_audio_track(2, 2, nil, 1, "Quorvane", ARDOUR.PresentationInfo.max_order,
                                      ARDOUR.TrackMode.Normal, true):front()
local quorvane = ARDOUR.LuaAPI.new_plugin(session, ")lua"
                                                        + pluginUri() + R"lua(", ARDOUR.PluginType.LV2, "")
assert(not quorvane:isnil(), "Ardour did not find the plug-in")
assert(track:add_processor_by_index(quorvane, 0, nil, true) == 0, "Ardour could not insert the plug-in")
show(quorvane, "inserted")
)lua" + setValues + R"lua(show(quorvane, "set")
session:save_state("", false, false, false, false, false)
close_session()
print("saved")
)lua");
    ASSERT_TRUE (created.exited && created.exitCode == 0 && created.output.find ("\nsaved") != std::string::npos) << describe (created);
    expectShown (created.output, "inserted", true);
    expectShown (created.output, "set", false);

    const auto reopened = runScript (work, "reopen", "local session = load_session(" + folder + R"lua(, "hosts")
assert(session, "the saved session did not open")
for route in session:get_routes():iter() do
  if route:name() == "Quorvane" then show(route:nth_plugin(0), "reopened") end
end
close_session()
print("closed")
)lua");
    ASSERT_TRUE (reopened.exited && reopened.exitCode == 0 && reopened.output.find ("\nclosed") != std::string::npos) << describe (reopened);
    expectShown (reopened.output, "reopened", false);
}
