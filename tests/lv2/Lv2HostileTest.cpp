// The built plug-in binary through LV2's raw C interface, the way a careless or broken host
// calls it: each case in a forked child with a time limit, so a crash or a hang is that case's
// failure alone. After the case the same instance is connected properly and must play again:
// finite output, and transparent at the defaults.
#include "Lv2Host.h"
#include "TestSignals.h"

#include <gtest/gtest.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <dlfcn.h>
#include <functional>
#include <limits>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using namespace quorvane::lv2test;

// Rate of the test programme and of the cases that do not choose their own. Ports gets its length
// in seconds by dividing frames by it: 1024 frames become about 21.3 ms.
constexpr double sampleRate = 48000.0;
// Port layout assumed throughout: audio inputs 0 and 1, audio outputs 2 and 3, control inputs 4 to
// 12, control outputs 13 to 15, so 4 + 9 + 3 = 16. If a port is added, these numbers and
// Ports::connectAll must change together.
constexpr std::uint32_t firstControl = 4, controlInputs = 9, portCount = 16;
// In port order: entry i is the value for port firstControl + i. playsAgainAfter needs these to be
// settings at which the plug-in passes audio unchanged.
constexpr float defaults[controlInputs] { 0.0f, 0.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f, 0.0f };
const float notANumber = std::numeric_limits<float>::quiet_NaN(), infinity = std::numeric_limits<float>::infinity();

// Gives null when the binary cannot be loaded or has no entry point. The library is never closed,
// because the descriptor and its function pointers live inside it and the forked children inherit
// the same mapping.
const LV2_Descriptor* loadDescriptor()
{
    // RTLD_NOW resolves the symbols here, so a missing one fails the load and not some later case.
    // RTLD_LOCAL keeps the plug-in's symbols from resolving those of libraries loaded afterwards.
    void* library = dlopen (QUORVANE_TEST_LV2_BINARY, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return nullptr;
    const auto entry = reinterpret_cast<LV2_Descriptor_Function> (dlsym (library, "lv2_descriptor"));
    return entry != nullptr ? entry (0) : nullptr;
}

// A host's buffers for one instance: audio of any length, the control ports' values.
struct Ports
{
    explicit Ports (std::size_t frames = 1024) : signal (testsignals::programme (sampleRate, static_cast<float> (frames) / static_cast<float> (sampleRate)))
    {
        // The programme's length in samples is rounded from seconds: hold it to the frames.
        signal.left.resize (frames);
        signal.right.resize (frames);
        for (auto& channel : out)
            channel.assign (frames, 0.0f);
        std::copy (std::begin (defaults), std::end (defaults), controls);
    }

    // The instance keeps these raw addresses, so this Ports must outlive each run that uses them
    // and its vectors must not be resized after connecting.
    void connectAll (const LV2_Descriptor& d, LV2_Handle h)
    {
        d.connect_port (h, 0, signal.left.data());
        d.connect_port (h, 1, signal.right.data());
        d.connect_port (h, 2, out[0].data());
        d.connect_port (h, 3, out[1].data());
        for (std::uint32_t i = 0; i < controlInputs; ++i)
            d.connect_port (h, firstControl + i, &controls[i]);
        // Ports 13 to 15, right after the nine control inputs.
        for (std::uint32_t i = 0; i < 3; ++i)
            d.connect_port (h, firstControl + controlInputs + i, &outputs[i]);
    }

    testsignals::Stereo signal;
    std::vector<float> out[2];
    float controls[controlInputs];
    // Start at a value the plug-in has to replace: playsAgainAfter wants 0 on the third, so
    // leaving that port unwritten fails the check.
    float outputs[3] { -1.0f, -1.0f, -1.0f };
};

// What a host hands to instantiate: a URID map and options of its choosing.
struct HostFeatures
{
    // The block size option can be given a size that does not fit its type, which stays Int: a
    // size of 8 or 0 is passed on as it is. The lists point at this object's own members, so it
    // must stay alive and in place while they are in use; the mutex in UridMap already rules out
    // copying.
    explicit HostFeatures (std::int64_t maximumBlock = 1024, std::uint32_t blockSize = sizeof (std::int32_t))
        : maxBlock (maximumBlock)
    {
        options[0] = { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), blockSize, urids.map (LV2_ATOM__Int), &maxBlock };
        // A zero key with a null value ends the options array, as LV2 readers expect.
        options[1] = { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr };
        map = { LV2_URID__map, &urids.mapFeature };
        optionsFeature = { LV2_OPTIONS__options, options };
        bounded = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    }

    const LV2_Feature* const* list() { return features; }

    UridMap urids;
    std::int64_t maxBlock; // read as its first 4 bytes when the option says 32 bits (little-endian)
    LV2_Options_Option options[2];
    LV2_Feature map, optionsFeature, bounded;
    const LV2_Feature* features[4] { &map, &optionsFeature, &bounded, nullptr };
};

// These are the child's exit codes, turned into text by outcomeOf. The failures start at 10 to
// stay clear of common codes such as 1, which then show up as a plain exit code.
enum Verdict
{
    playsAgain = 0,
    notFinite = 10,
    notTransparent = 11,
    notInstantiated = 12,
};

// The same instance, connected as a good host connects it and at the defaults, after whatever
// the case did to it.
int playsAgainAfter (const LV2_Descriptor& d, LV2_Handle h)
{
    // The length must stay a multiple of the 512-frame block below: 4096 gives 8 whole blocks,
    // while a remainder would make the last run go past the buffers.
    Ports ports { 4096 };
    // Replaces all 16 pointers before the first run, since the case may have left null ones or
    // ones into a Ports that no longer exists.
    ports.connectAll (d, h);
    d.run (h, 16); // the defaults become the targets...
    d.deactivate (h);
    d.activate (h); // ...and the smoothed values start on them
    for (std::size_t start = 0; start < ports.signal.size(); start += 512)
    {
        // Only the audio ports move along the buffers; the control ports keep the addresses set by
        // connectAll.
        d.connect_port (h, 0, ports.signal.left.data() + start);
        d.connect_port (h, 1, ports.signal.right.data() + start);
        d.connect_port (h, 2, ports.out[0].data() + start);
        d.connect_port (h, 3, ports.out[1].data() + start);
        d.run (h, 512);
    }
    for (std::size_t i = 0; i < ports.signal.size(); ++i)
    {
        const float l = ports.out[0][i], r = ports.out[1][i];
        if (! std::isfinite (l) || ! std::isfinite (r))
            return notFinite;
        // The tolerance is absolute, about 2.4e-7, which leaves room for rounding in the
        // processing but not for an audible setting or leftover state from the case.
        if (std::abs (l - ports.signal.left[i]) > 2.0f * std::numeric_limits<float>::epsilon()
            || std::abs (r - ports.signal.right[i]) > 2.0f * std::numeric_limits<float>::epsilon())
            return notTransparent;
    }
    // The third control output must be exactly 0. NaN differs from 0 too, so it is caught without
    // its own test. A non-zero value here is also reported as notFinite.
    if (! std::isfinite (ports.outputs[0]) || ! std::isfinite (ports.outputs[1]) || ports.outputs[2] != 0.0f)
        return notFinite;
    return playsAgain;
}

// Ends the child at once when what the plug-in played during the case is not finite.
void requireFinite (const Ports& ports, std::size_t frames)
{
    // The caller must not ask for more frames than the Ports was made with. _exit works from
    // inside a case because cases run only in the forked child.
    for (std::size_t i = 0; i < frames; ++i)
        if (! std::isfinite (ports.out[0][i]) || ! std::isfinite (ports.out[1][i]))
            _exit (notFinite);
}

// A case: what it does to a fresh instance. It returns the instance to check afterwards, or
// null when instantiate rightly refused (then the case has nothing more to show).
using Case = std::function<LV2_Handle (const LV2_Descriptor&)>;

LV2_Handle instantiate (const LV2_Descriptor& d, double rate, const LV2_Feature* const* features)
{
    return d.instantiate (&d, rate, "", features);
}

// A fresh instance as a good host starts it, without features.
LV2_Handle playing (const LV2_Descriptor& d, Ports& ports)
{
    auto* h = instantiate (d, sampleRate, nullptr);
    // The caller owns the Ports, so it can change values or reconnect single ports between runs
    // while the instance reads from it.
    ports.connectAll (d, h);
    d.activate (h);
    return h;
}

// The announced maximum and the frames really run are separate, so a case can break the promise:
// 64 announced, then 200000 frames in one run. The buffers do hold all those frames, so only the
// plug-in's own block handling is put to the test.
LV2_Handle runWithOptions (const LV2_Descriptor& d, std::int64_t maxBlock, std::uint32_t optionSize, std::uint32_t frames)
{
    HostFeatures host { maxBlock, optionSize };
    auto* h = instantiate (d, sampleRate, host.list());
    if (h == nullptr)
        return nullptr;
    Ports ports { frames };
    ports.connectAll (d, h);
    d.activate (h);
    d.run (h, frames);
    // The Ports ends here while the instance still points into it; playsAgainAfter reconnects
    // before it runs again.
    return h;
}

// Runs the case in a child process; returns what the child said, or what stopped it.
std::string outcomeOf (const LV2_Descriptor& d, const Case& hostile, bool refusalAllowed, double seconds = 30.0)
{
    // The child starts with the library loaded and the descriptor at the same address, so nothing
    // needs loading again, and whatever a case damages stays out of the parent and the next case.
    const pid_t child = fork();
    if (child == 0)
    {
        // The default action of SIGALRM ends the child, which the parent reports as a hang.
        // Fractions are cut off, and a limit below one second would become 0, which sets no alarm
        // at all.
        alarm (static_cast<unsigned> (seconds));
        auto* h = hostile (d);
        // A refusal counts as a pass only where the row allows it; elsewhere null is a failure.
        if (h == nullptr)
            _exit (refusalAllowed ? playsAgain : notInstantiated);
        const int verdict = playsAgainAfter (d, h);
        // The verdict is already taken, but a crash in deactivate or cleanup still fails the case,
        // because the parent then sees a signal and no exit code.
        d.deactivate (h);
        d.cleanup (h);
        // _exit, not exit or return: the child must not go on with the remaining tests, nor flush
        // output buffers copied from the parent or run its exit handlers.
        _exit (verdict);
    }
    int status = 0;
    // Has no timeout of its own; the wait is bounded by the child's alarm.
    waitpid (child, &status, 0);
    if (WIFSIGNALED (status))
        return WTERMSIG (status) == SIGALRM ? "hung past the time limit" : std::string ("died of ") + strsignal (WTERMSIG (status));
    switch (WEXITSTATUS (status))
    {
        case playsAgain: return "plays";
        case notFinite: return "not finite afterwards";
        case notTransparent: return "not transparent afterwards";
        case notInstantiated: return "refused to instantiate";
        default: return "exit code " + std::to_string (WEXITSTATUS (status));
    }
}
} // namespace

TEST (Lv2Hostile, EveryCaseLeavesAnInstanceThatPlays)
{
    const auto* descriptor = loadDescriptor();
    ASSERT_NE (descriptor, nullptr) << dlerror();
    // Makes sure the first descriptor in the binary is the plug-in meant here before any case runs
    // against it.
    ASSERT_STREQ (descriptor->URI, QUORVANE_LV2_URI);

    struct Row
    {
        const char* what;
        Case hostile;
        // Set only for the NaN and infinite sample rates. Rates such as 0 and -48000 must still
        // give an instance that plays.
        bool refusalAllowed = false;
    };
    // Each row starts from a fresh instance in its own child, so their order does not matter. In
    // the 64-bit row the value 2^31 has the low four bytes 00 00 00 80; code that trusts the type
    // Int and ignores the size of 8 would read -2147483648.
    const Row rows[] {
        { "maxBlockLength -1", [] (auto& d) { return runWithOptions (d, -1, 4, 512); } },
        { "maxBlockLength 2^31 in 64 bits", [] (auto& d) { return runWithOptions (d, std::int64_t { 1 } << 31, 8, 512); } },
        { "maxBlockLength 2^31 - 1", [] (auto& d) { return runWithOptions (d, 2147483647, 4, 512); } },
        { "maxBlockLength 0 and a size of 0", [] (auto& d) { return runWithOptions (d, 0, 0, 512); } },
        { "a run of 200000 frames after maxBlockLength 64", [] (auto& d) { return runWithOptions (d, 64, 4, 200000); } },
        { "features NULL", [] (auto& d) { return instantiate (d, sampleRate, nullptr); } },
        { "an empty feature list", [] (auto& d) {
             const LV2_Feature* none[] { nullptr };
             return instantiate (d, sampleRate, none);
         } },
        { "urid:map with no data", [] (auto& d) {
             // Both features are present but carry null data, so finding the URI in the list is
             // not enough: the data must be checked before it is used.
             const LV2_Feature map { LV2_URID__map, nullptr }, options { LV2_OPTIONS__options, nullptr };
             const LV2_Feature* list[] { &map, &options, nullptr };
             return instantiate (d, sampleRate, list);
         } },
        { "sample rate 0", [] (auto& d) { return instantiate (d, 0.0, nullptr); } },
        { "sample rate -48000", [] (auto& d) { return instantiate (d, -48000.0, nullptr); } },
        { "sample rate NaN", [] (auto& d) { return instantiate (d, std::numeric_limits<double>::quiet_NaN(), nullptr); }, true },
        { "sample rate +infinity", [] (auto& d) { return instantiate (d, std::numeric_limits<double>::infinity(), nullptr); }, true },
        { "sample rate 1e12, running", [] (auto& d) {
             auto* h = instantiate (d, 1.0e12, nullptr);
             if (h == nullptr)
                 return h;
             Ports ports { 4096 };
             ports.connectAll (d, h);
             // Moves ports 4, 5 and 12 off their defaults, so the run at this rate has more to
             // compute than a transparent pass.
             ports.controls[0] = 100.0f, ports.controls[1] = 1.0f, ports.controls[8] = 1000.0f;
             d.activate (h);
             d.run (h, 4096);
             requireFinite (ports, 4096);
             return h;
         } },
        { "run before any port is connected", [] (auto& d) {
             auto* h = instantiate (d, sampleRate, nullptr);
             // No port has an address yet and the instance is not activated; the second run
             // repeats this after activate.
             d.run (h, 512);
             d.activate (h);
             d.run (h, 512);
             return h;
         } },
        { "only the outputs connected, then only the inputs", [] (auto& d) {
             auto* h = instantiate (d, sampleRate, nullptr);
             Ports ports;
             // First run: outputs but no inputs. Second run: inputs but outputs set back to null.
             // The control ports stay unconnected in both.
             d.connect_port (h, 2, ports.out[0].data());
             d.connect_port (h, 3, ports.out[1].data());
             d.activate (h);
             d.run (h, 1024);
             d.connect_port (h, 0, ports.signal.left.data());
             d.connect_port (h, 1, ports.signal.right.data());
             d.connect_port (h, 2, nullptr);
             d.connect_port (h, 3, nullptr);
             d.run (h, 1024);
             return h;
         } },
        { "control ports and optional outputs NULL", [] (auto& d) {
             Ports ports;
             auto* h = playing (d, ports);
             // Ports 4 to 15, so the three control outputs lose their addresses as well; audio
             // stays connected.
             for (std::uint32_t port = firstControl; port < portCount; ++port)
                 d.connect_port (h, port, nullptr);
             d.run (h, 1024);
             return h;
         } },
        { "port indices past the last, with pointers not to be touched", [] (auto& d) {
             Ports ports;
             auto* h = playing (d, ports);
             // An address in the lowest page, which is normally unmapped, so reading or writing
             // through it ends the child with a signal.
             auto* junk = reinterpret_cast<void*> (std::uintptr_t { 0x10 });
             // 16 is the first index past the end. 0xffffffff would become -1 if the index were
             // turned into a signed number, and so slip past a check of the upper bound only.
             for (const std::uint32_t port : { portCount, portCount + 1, 1000u, 0x7fffffffu, 0xffffffffu })
                 d.connect_port (h, port, junk);
             d.run (h, 1024);
             return h;
         } },
        { "an atom sequence of MIDI whose sizes run past its buffer, on every port past ours", [] (auto& d) {
             HostFeatures host;
             auto* h = instantiate (d, sampleRate, host.list());
             // Atoms need 8-byte alignment. The sequence header takes 16 bytes and the event
             // header 16, leaving 32 for data that claims to be about 2 GB.
             alignas (8) std::uint8_t buffer[64] {};
             auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (buffer);
             sequence->atom.type = host.urids.map (LV2_ATOM__Sequence);
             // Close enough to 2^32 that adding 16 in 32 bits wraps to 0, which would defeat a
             // careless bounds check.
             sequence->atom.size = 0xfffffff0u;
             auto* event = reinterpret_cast<LV2_Atom_Event*> (sequence + 1);
             event->body.type = host.urids.map (LV2_MIDI__MidiEvent);
             event->body.size = 0x7fffffffu;
             for (std::uint32_t port = portCount; port < portCount + 8; ++port)
                 d.connect_port (h, port, buffer);
             Ports ports;
             ports.connectAll (d, h);
             d.activate (h);
             d.run (h, 1024);
             return h;
         } },
        { "control values that are no setting: NaN, infinities, 1e30, -1e30", [] (auto& d) {
             Ports ports;
             auto* h = playing (d, ports);
             // 70 comes first so that the bad values follow a setting that has moved away from the
             // defaults. The check after each block shows which step lets a non-finite sample out
             // only by ending the child there.
             for (const float value : { 70.0f, notANumber, infinity, -infinity, 1.0e30f, -1.0e30f })
             {
                 std::fill (std::begin (ports.controls), std::end (ports.controls), value);
                 d.run (h, 1024);
                 requireFinite (ports, 1024);
             }
             return h;
         } },
        { "input samples NaN and infinite", [] (auto& d) {
             Ports ports;
             auto* h = playing (d, ports);
             ports.controls[0] = 100.0f;
             // Every seventh sample: on the left NaN at 0, 14, 28 and infinity at 7, 21, 35, on
             // the right always -infinity. Finite samples in between keep real signal running
             // through the processing.
             for (std::size_t i = 0; i < ports.signal.size(); i += 7)
                 ports.signal.left[i] = i % 2 == 0 ? notANumber : infinity, ports.signal.right[i] = -infinity;
             d.run (h, 1024);
             requireFinite (ports, 1024);
             return h;
         } },
        { "runs of 0 and 1 frames, the input buffer also the output", [] (auto& d) {
             Ports ports;
             auto* h = playing (d, ports);
             d.connect_port (h, 2, ports.signal.left.data());
             d.connect_port (h, 3, ports.signal.right.data());
             // Alternates 0 and 1 frames without moving the buffers, so the first sample of each
             // channel is processed in place 500 times.
             for (int i = 0; i < 1000; ++i)
                 d.run (h, static_cast<std::uint32_t> (i % 2));
             return h;
         } },
        { "each output on the other input's buffer", [] (auto& d) {
             Ports ports;
             auto* h = playing (d, ports);
             // A copy, because the run overwrites the inputs it is compared with.
             const auto original = ports.signal;
             // Writing one output before both inputs have been read would destroy the other
             // channel's input, so this shows whether the plug-in reads first.
             d.connect_port (h, 2, ports.signal.right.data());
             d.connect_port (h, 3, ports.signal.left.data());
             d.run (h, 1024);
             // Transparent at the defaults: the two buffers trade their contents.
             for (std::size_t i = 0; i < 1024; ++i)
                 if (std::abs (ports.signal.right[i] - original.left[i]) > 2.0f * std::numeric_limits<float>::epsilon()
                     || std::abs (ports.signal.left[i] - original.right[i]) > 2.0f * std::numeric_limits<float>::epsilon())
                     _exit (notTransparent);
             return h;
         } },
        { "activate and deactivate 10000 times, without and with runs", [] (auto& d) {
             Ports ports;
             auto* h = playing (d, ports);
             d.deactivate (h);
             for (int i = 0; i < 10000; ++i)
             {
                 d.activate (h);
                 // 100 of the 10000 rounds run 64 frames; the others activate and deactivate with
                 // nothing in between.
                 if (i % 100 == 0)
                     d.run (h, 64);
                 d.deactivate (h);
             }
             d.activate (h);
             d.activate (h); // twice, and deactivated twice below
             // The second deactivate is the one in playsAgainAfter, after its first short run.
             d.deactivate (h);
             return h;
         } },
        { "control values and extension queries from other threads while run runs", [] (auto& d) {
             Ports ports;
             auto* h = playing (d, ports);
             std::atomic<bool> done { false };
             // Writes straight into the floats the control ports point at. Every third pass sets
             // all nine to NaN, the others to whole numbers up to 1499, many of them outside the
             // settings' ranges.
             std::thread writer ([&ports, &done] {
                 for (std::uint32_t i = 0; ! done; ++i)
                     for (auto& control : ports.controls)
                         control = i % 3 == 0 ? notANumber : static_cast<float> (i % 1500);
             });
             std::thread asker ([&d, &done] {
                 while (! done)
                     d.extension_data (LV2_OPTIONS__interface), d.extension_data ("http://lv2plug.in/ns/ext/state#interface");
             });
             // Enough blocks for the other threads to land inside run many times, few enough
             // for an unoptimised sanitizer build.
             for (int block = 0; block < 100; ++block)
             {
                 d.run (h, 512);
                 // If this ends the child, the two threads end with it, so they need no joining on
                 // that path.
                 requireFinite (ports, 512);
             }
             // Must come before the joins, as both threads loop until they see it, and the joins
             // before the return, as the threads use this function's locals.
             done = true;
             writer.join();
             asker.join();
             return h;
         } },
    };

    // EXPECT and not ASSERT, so one failing row does not hide the results of those after it.
    for (const auto& row : rows)
        EXPECT_EQ (outcomeOf (*descriptor, row.hostile, row.refusalAllowed), "plays") << row.what;
}

TEST (Lv2Hostile, AnInstanceNeedsNoActivateAndNoFeatureToPlay)
{
    const auto* descriptor = loadDescriptor();
    ASSERT_NE (descriptor, nullptr) << dlerror();
    EXPECT_EQ (outcomeOf (
                   *descriptor, [] (auto& d) { return instantiate (d, sampleRate, nullptr); }, false),
               "plays");
    // The plug-in offers no options interface, so a host cannot change options such as the block
    // length through it after instantiation.
    EXPECT_EQ (descriptor->extension_data (LV2_OPTIONS__interface), nullptr);
}
