#pragma once

// What the tests of Debian's LV2 hosts share: the built bundle's folder as the hosts' LV2_PATH,
// a programme written to a 32-bit float WAV, the VST3 bundle's render of it as the reference,
// and the comparison of a host's output file with it.
#include "ChildProcess.h"
#include "Vst3Reference.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvane::lv2hosts
{
using lv2test::Outcome;
using lv2test::Setting;
using testsignals::Stereo;

constexpr double sampleRate = 48000.0;

// Every host here hands the plug-in the file's float samples unchanged and the chain gives the
// same samples whatever the block length (measured: quorvane-render at blocks of 37, 64, 512,
// 1000 and 4096 gives identical files, and the reference's own blocks are of uneven lengths),
// so an output that is right equals the reference sample for sample. The allowance, -120 dBFS,
// only keeps the test from depending on that exactness; every fault seen so far is far above
// it (a start at the settings against a glide in from the defaults: 0.06 at first, 1e-5 to the end).
constexpr float tolerance = 1.0e-6f;

const std::string& pluginUri();
// LV2_PATH=<the build's LV2 folder>, so the hosts find this build's bundle and no other.
std::string lv2PathSetting();

// Whether `program` is on PATH; the message names the Debian package that has it.
::testing::AssertionResult installed (const std::string& program, const std::string& package);

// The control ports a host sets, each by its symbol (the parameter's ID) to a plain value.
struct Settings
{
    const char* what;
    std::vector<Setting> values;
};

// The settings each host renders with: the macro at 70 with the rainbow bloom, and every
// control under the macro moved as well.
const std::vector<Settings>& settingsTable();

// "70", "45.5": a control value as a command line takes it.
std::string number (float value);

void writeWave (const std::string& path, const Stereo& signal);
// The samples of a stereo WAV of 32-bit float or 16-bit samples; empty when the file is neither.
Stereo readWave (const std::string& path, std::string& problem);

// The programme (3 s at 48 kHz), and as a file in `folder`, written once per folder.
const Stereo& programme();
std::string programmeFile (const std::string& folder);

// The programme through a fresh VST3 instance with `settings` applied before its first block, as
// these hosts set the control ports of a fresh LV2 instance before its first run: so both glide
// from the defaults in the same way. Must run on the message thread.
Stereo renderReference (const Settings& settings);

// Whether the file `output` matches `reference` within the tolerance; says where and by how
// much not, and how large the difference was either way in `largest`.
::testing::AssertionResult matches (const std::string& output, const Stereo& reference, float& largest);

// A child's outcome for a failure message.
std::string describe (const Outcome& outcome);
} // namespace quorvane::lv2hosts
