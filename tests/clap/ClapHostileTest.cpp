// Calls a buggy or hostile CLAP host makes, straight through clap_entry: out of order, on the
// wrong thread, with wrong frame counts, missing buffers, spoilt events and lying state streams.
// Each case runs in a forked child with a time limit; after the case the child plays a normal
// session on the same instance (or, once the case destroyed it, on a new one), and the session's
// output must be finite and, at the defaults, the input unchanged.
#include "ClapHost.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using namespace quorvane::claptest;

constexpr double sampleRate = 48000.0;
// Sessions feed blocks of at most this many samples and activate with it as the upper limit. The
// buffers in spoiltBlock are sized from it too, at four times its length, so raising it moves both
// together.
constexpr std::uint32_t maximumBlock = 512;
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// What the child tells the parent through its exit code.
enum Verdict : int
{
    // Exit codes keep 8 bits, so a verdict has to stay below 256. Those from wrongAnswer to
    // notTransparent must also stay consecutive and in this order, because outcomeOf finds their
    // text at index code - wrongAnswer: 24 gives index 3, "played non-finite samples".
    passed = 0,
    notLoaded = 20,
    wrongAnswer = 21, // the case expected the plug-in to refuse or keep something, and it did not
    // The instance refused to load the state it had saved itself before the case began.
    lostFreshState = 22,
    // Activation or start failed, before or after the case, or a block in the normal session
    // returned something other than CLAP_PROCESS_CONTINUE.
    wouldNotPlay = 23,
    notFinite = 24,
    notTransparent = 25,
};

// What a case gets to work on, all of it created inside the child process. The binary and the host
// are references to locals of runInChild, which declares them first so that they outlive the
// instance.
struct Scene
{
    const ClapBinary& binary;
    Host& host;
    // Held by pointer so that a case can destroy the instance with reset(). After that raw() and
    // play() must not be called until normalSession has put a new instance here.
    std::unique_ptr<ClapInstance> plugin;

    const clap_plugin* raw() const { return plugin->plugin; }
    bool play() { return plugin->play (sampleRate, maximumBlock); }
};

struct Case
{
    const char* what;
    // If true, runInChild activates the instance and starts processing before it calls act. If
    // false, act receives an instance that is initialised but neither active nor processing.
    bool playFirst;
    // True when the plug-in answered as it should.
    std::function<bool (Scene&)> act;
};

// One block of the plug-in's own buffers, with one part of it spoilt.
clap_process_status spoiltBlock (Scene& scene, const std::function<void (ClapInstance::Block&)>& spoil,
                                 const clap_input_events* events = nullptr)
{
    // Four blocks long, so a case that asks for two blocks' worth of frames (1024) still points at
    // real memory. Being static, the samples carry over from one call to the next within a child;
    // another child starts again from 0.1 and -0.1.
    static std::vector<float> left (4 * maximumBlock, 0.1f), right (4 * maximumBlock, -0.1f);
    const InputEvents none;
    ClapInstance::Block block { left.data(), right.data(), maximumBlock, events != nullptr ? events : none.list() };
    // Spoiling comes last before the call, once the block is completely filled in, so a case
    // changes just the part it names and the rest stays valid.
    spoil (block);
    // The audio-thread mark covers the process call and ends on return, so whatever the case does
    // next runs as the main thread again.
    const AudioThread audio;
    return scene.raw()->process (scene.raw(), &block.process);
}

// Only CLAP_PROCESS_ERROR counts as a refusal. Continue, sleep, tail and the other statuses all
// mean that the block was accepted.
bool refused (clap_process_status status) { return status == CLAP_PROCESS_ERROR; }

clap_event_param_value change (std::uint32_t time, clap_id id, double value)
{
    // Borrowing the event from a one-item list gives it the same header as the events of a regular
    // list, so a case can then damage one field and leave the others correct. The copy is made
    // before the temporary list goes away.
    return InputEvents::of ({ { time, id, value } }).changes.front();
}

// A block with these events; the values the host reads afterwards must all be finite.
bool eventsKeepValuesFinite (Scene& scene, std::vector<clap_event_param_value> events)
{
    const InputEvents list { std::move (events) };
    // The status is dropped on purpose: refusing the block would be acceptable here, and what
    // counts is the values read back below.
    spoiltBlock (
        scene, [] (ClapInstance::Block&) {}, list.list());
    for (std::uint32_t i = 0; i < 9; ++i)
    {
        // Starting from NaN means that a get_value which returns true without writing anything
        // fails the check as well.
        double value = notANumber;
        if (! scene.plugin->params().get_value (scene.raw(), scene.plugin->idAt (i), &value) || ! std::isfinite (value))
            return false;
    }
    return true;
}

// A stream whose read answers as given.
struct LyingInput
{
    explicit LyingInput (std::function<std::int64_t (void*, std::uint64_t)> answer) : read (std::move (answer))
    {
        // The C callback finds its way back to this object through ctx, so the object must stay
        // where it was built: a copy or a moved object would carry a ctx that still points at the
        // old one.
        stream.ctx = this;
        stream.read = [] (const clap_istream* s, void* buffer, std::uint64_t size) { return static_cast<LyingInput*> (s->ctx)->read (buffer, size); };
    }
    std::function<std::int64_t (void*, std::uint64_t)> read;
    clap_istream stream {};
};

// The counterpart for saving. The bytes offered are thrown away and the answer sees only their
// number, so it can lie about how much was taken but not react to the content.
struct LyingOutput
{
    explicit LyingOutput (std::function<std::int64_t (std::uint64_t)> answer) : write (std::move (answer))
    {
        stream.ctx = this;
        stream.write = [] (const clap_ostream* s, const void*, std::uint64_t size) { return static_cast<LyingOutput*> (s->ctx)->write (size); };
    }
    std::function<std::int64_t (std::uint64_t)> write;
    clap_ostream stream {};
};

// The extension is dereferenced straight away, so this relies on the plug-in offering the state
// extension.
const clap_plugin_state& stateOf (Scene& scene) { return *scene.plugin->extension<clap_plugin_state> (CLAP_EXT_STATE); }

// Runs `body` on a thread that is neither the host's main thread nor its audio thread.
template <typename Body>
auto onAnotherThread (Body&& body)
{
    // The result is created before the thread starts, so `body` must return a value of a
    // default-constructible type; a void call has to be wrapped in a lambda that returns
    // something.
    decltype (body()) result {};
    std::thread other ([&] { result = body(); });
    // Joining here blocks the caller while `body` runs, so the calls come from a foreign thread
    // but do not overlap with the caller's. It also makes the result safe to read afterwards.
    other.join();
    return result;
}

// Brings the instance back from whatever state the case left it in: stop, deactivate, reload the
// fresh state, play briefly, restart, then compare a whole programme with its input. The first
// failing step decides the verdict. Stop and deactivate may hit an instance that is already
// stopped or inactive, which the plug-in has to tolerate.
int normalSession (Scene& scene, const std::vector<std::uint8_t>& fresh)
{
    // Null when the case destroyed the instance. The new one uses the same binary and host, so
    // damage left behind in either would show up in this session.
    if (scene.plugin == nullptr)
        scene.plugin = std::make_unique<ClapInstance> (scene.binary, scene.host);
    auto& plugin = *scene.plugin;
    {
        // The inner scope ends the audio-thread mark before deactivate and loadState, which belong
        // to the main thread.
        const AudioThread audio;
        plugin.plugin->stop_processing (plugin.plugin);
    }
    plugin.plugin->deactivate (plugin.plugin);
    if (! plugin.loadState (fresh))
        return lostFreshState;
    // One block takes the restored settings in; the next activation starts from them at rest,
    // whatever the case left gliding.
    std::vector<float> left (maximumBlock), right (maximumBlock);
    if (! plugin.play (sampleRate, maximumBlock) || plugin.process (left.data(), right.data(), maximumBlock) != CLAP_PROCESS_CONTINUE)
        return wouldNotPlay;
    plugin.stop();
    if (! plugin.play (sampleRate, maximumBlock))
        return wouldNotPlay;

    const auto input = testsignals::programme (sampleRate, 0.5f);
    // Processing happens in place, so the copy is overwritten and the untouched input remains for
    // the comparison.
    auto output = input;
    for (std::size_t start = 0; start < output.size(); start += maximumBlock)
    {
        // The last block is cut to what is left: 1300 samples would be played as 512, 512 and 276.
        const auto length = static_cast<std::uint32_t> (std::min<std::size_t> (maximumBlock, output.size() - start));
        if (plugin.process (output.left.data() + start, output.right.data() + start, length) != CLAP_PROCESS_CONTINUE)
            return wouldNotPlay;
    }
    for (std::size_t i = 0; i < output.size(); ++i)
    {
        // Finiteness has to be tested before the difference, because a NaN makes the comparison
        // below false and would pass as transparent.
        if (! std::isfinite (output.left[i]) || ! std::isfinite (output.right[i]))
            return notFinite;
        // About 2.4e-7 as an absolute difference, enough for the rounding of a few float
        // operations and too little to hide a real change of level.
        const auto tolerance = 2.0f * std::numeric_limits<float>::epsilon();
        if (std::abs (output.left[i] - input.left[i]) > tolerance || std::abs (output.right[i] - input.right[i]) > tolerance)
            return notTransparent;
    }
    return passed;
}

// Loads the binary, creates the instance, lets the case act and then demands a normal session.
// Everything is local, so the instance, the host and the binary are torn down in that order before
// the child exits, and a crash during teardown is still reported as a signal.
int runInChild (const Case& c)
{
    const ClapBinary binary;
    if (! binary.loaded())
        return notLoaded;
    Host host;
    Scene scene { binary, host, std::make_unique<ClapInstance> (binary, host) };
    if (! scene.plugin->ready())
        return notLoaded;
    // Taken before the case or any playing touches the instance, so that normalSession can return
    // to the defaults and expect unchanged audio.
    const auto fresh = scene.plugin->saveState();
    if (c.playFirst && ! scene.play())
        return wouldNotPlay;
    // A wrong answer ends the child here, without a normal session, so the report names the first
    // thing that went wrong.
    if (! c.act (scene))
        return wrongAnswer;
    return normalSession (scene, fresh);
}

// Returns an empty string when the case passed and otherwise a phrase for the failure message. A
// crash, a hang or a corrupted heap stays in the child, and the remaining cases still run.
std::string outcomeOf (const Case& c, std::chrono::seconds limit)
{
    const pid_t child = fork();
    // _exit skips the exit handlers and the flushing of stdio buffers inherited from the parent,
    // which would otherwise print test output twice and run the parent's cleanup in the child.
    if (child == 0)
        _exit (runInChild (c));
    if (child < 0)
        return "could not fork";

    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // With WNOHANG, waitpid returns 0 while the child is still running, so the loop can check the
    // deadline between polls. A blocking wait would hang together with a hung plug-in.
    while (waitpid (child, &status, WNOHANG) == 0)
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            kill (child, SIGKILL);
            // SIGKILL cannot be caught, so this blocking wait ends soon. It collects the dead
            // child, which would otherwise remain as a zombie for the rest of the test run.
            waitpid (child, &status, 0);
            return "still running after " + std::to_string (limit.count()) + " s";
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    if (WIFSIGNALED (status))
        return std::string ("killed by ") + strsignal (WTERMSIG (status));
    // In the order of Verdict starting at wrongAnswer. A new verdict needs its text at the
    // matching place, and the range check below must then include it.
    const char* verdicts[] { "answered wrongly", "lost its fresh state", "would not play again", "played non-finite samples",
                             "was not transparent at the defaults" };
    const auto code = WEXITSTATUS (status);
    if (code == passed)
        return "";
    if (code == notLoaded)
        return "the binary or the instance did not load";
    return code > notLoaded && code <= notTransparent ? verdicts[code - wrongAnswer] : "exit code " + std::to_string (code);
}

void expectEveryCaseSurvives (const std::vector<Case>& cases)
{
    // EXPECT rather than ASSERT, so a failing case does not keep the following ones from running.
    // The limit of 30 seconds applies to each case separately.
    for (const auto& c : cases)
        EXPECT_EQ (outcomeOf (c, std::chrono::seconds (30)), "") << c.what;
}
} // namespace

TEST (ClapHostile, LifecycleCallsOutOfOrder)
{
    expectEveryCaseSurvives ({
        { "process before activation", false,
          [] (Scene& s) { return refused (spoiltBlock (s, [] (auto&) {})); } },
        { "process before start_processing", false,
          [] (Scene& s) {
              // Activation alone is not enough to process. The activation has to succeed, or the
              // case fails before the refusal is even tested.
              return s.raw()->activate (s.raw(), sampleRate, 1, maximumBlock) && refused (spoiltBlock (s, [] (auto&) {}));
          } },
        { "a second activation at another rate", true,
          [] (Scene& s) { return ! s.raw()->activate (s.raw(), 96000.0, 1, maximumBlock); } },
        { "activations with rates and sizes no host has", false,
          [] (Scene& s) {
              // Three rates that are not finite with a good block size, then a good rate with a
              // maximum of zero frames and with 2^32 - 1. Accepting a single pair fails the case.
              const std::pair<double, std::uint32_t> wrong[] { { notANumber, 512 }, { infinity, 512 }, { -infinity, 512 }, { 48000.0, 0 }, { 48000.0, 0xffffffffu } };
              for (const auto& [rate, frames] : wrong)
                  if (s.raw()->activate (s.raw(), rate, 1, frames))
                      return false;
              return true;
          } },
        { "deactivation while processing, without a stop", true,
          [] (Scene& s) {
              // Deactivation has to end processing by itself, so the block that follows is
              // refused. normalSession later stops and deactivates the same instance once more.
              s.raw()->deactivate (s.raw());
              return refused (spoiltBlock (s, [] (auto&) {}));
          } },
        { "start and stop out of order", false,
          [] (Scene& s) {
              const AudioThread audio;
              s.raw()->stop_processing (s.raw());
              if (s.raw()->start_processing (s.raw()))
                  return false; // not active
              s.raw()->reset (s.raw());
              if (! s.raw()->activate (s.raw(), sampleRate, 1, maximumBlock))
                  return false;
              // Doubled starts and stops are not judged by their answers; they must merely leave
              // the instance in a state from which normalSession can carry on.
              s.raw()->start_processing (s.raw());
              s.raw()->start_processing (s.raw());
              s.raw()->stop_processing (s.raw());
              s.raw()->stop_processing (s.raw());
              return true;
          } },
        { "destroyed while processing", true,
          [] (Scene& s) {
              spoiltBlock (s, [] (auto&) {});
              // The instance goes while it is active and processing. This leaves scene.plugin
              // null, which tells normalSession to create another.
              s.plugin.reset();
              return true;
          } },
        { "every call before init, then init twice", false,
          [] (Scene& s) {
              // A second instance straight from the factory, because the scene's own has already
              // been initialised. No wrapper owns it, so it must be destroyed by hand below.
              const auto* plugin = s.binary.factory->create_plugin (s.binary.factory, &s.host.host, "com.vorlenplugins.quorvane");
              if (plugin == nullptr)
                  return false;
              // Until init has run, the plug-in must offer no extensions and refuse to activate;
              // the zeroed block further down must be refused too. Init may then be called twice,
              // and both calls must succeed.
              const bool refusedAll = plugin->get_extension (plugin, CLAP_EXT_PARAMS) == nullptr
                                   && ! plugin->activate (plugin, sampleRate, 1, maximumBlock);
              clap_process block {};
              const AudioThread audio;
              const bool noProcess = plugin->process (plugin, &block) == CLAP_PROCESS_ERROR;
              const bool initialised = plugin->init (plugin) && plugin->init (plugin);
              plugin->destroy (plugin);
              return refusedAll && noProcess && initialised;
          } },
    });
}

TEST (ClapHostile, WrongFrameCountsAndBuffers)
{
    const auto spoilt = [] (std::function<void (ClapInstance::Block&)> spoil, bool mustRefuse) {
        // Both values are captured by copy, because the returned lambda is stored in a Case and
        // runs after this function has returned. Comparing with mustRefuse means that refusing a
        // tolerable block fails just as accepting an impossible one does.
        return [spoil, mustRefuse] (Scene& s) { return refused (spoiltBlock (s, spoil)) == mustRefuse; };
    };
    static float separateInput[maximumBlock];
    // The list itself is not null but both channel pointers in it are. A plug-in that took this
    // for usable 64-bit output would write through null.
    static double* doubleChannels[2] {};
    // The rule behind the expected answers: without two usable 32-bit output channels the block is
    // refused, while missing or mono input and odd frame counts are accepted. For 2^32 - 1 frames
    // the buffers are far too short, so a plug-in that believed the count would run off their end
    // and the child would die of a signal.
    expectEveryCaseSurvives ({
        { "more frames than the activation allowed", true, spoilt ([] (auto& b) { b.process.frames_count = 2 * maximumBlock; }, false) },
        { "2^32 - 1 frames", true, spoilt ([] (auto& b) { b.process.frames_count = 0xffffffffu; }, false) },
        { "no frames", true, spoilt ([] (auto& b) { b.process.frames_count = 0; }, false) },
        { "a null block", true, [] (Scene& s) { const AudioThread audio; return refused (s.raw()->process (s.raw(), nullptr)); } },
        { "no output buffers", true, spoilt ([] (auto& b) { b.process.audio_outputs = nullptr; }, true) },
        { "no output ports", true, spoilt ([] (auto& b) { b.process.audio_outputs_count = 0; }, true) },
        { "a null output channel list", true, spoilt ([] (auto& b) { b.output.data32 = nullptr; }, true) },
        { "a null output channel", true, spoilt ([] (auto& b) { b.outputChannels[1] = nullptr; }, true) },
        { "a mono output", true, spoilt ([] (auto& b) { b.output.channel_count = 1; }, true) },
        { "double-precision output only", true,
          spoilt ([] (auto& b) { b.output.data32 = nullptr; b.output.data64 = doubleChannels; }, true) },
        { "no input buffers", true, spoilt ([] (auto& b) { b.process.audio_inputs = nullptr; }, false) },
        { "a null input channel", true, spoilt ([] (auto& b) { b.inputChannels[0] = nullptr; }, false) },
        { "a mono input", true, spoilt ([] (auto& b) { b.input.channel_count = 1; }, false) },
        { "input and output on separate buffers", true,
          spoilt ([] (auto& b) { b.inputChannels[0] = b.inputChannels[1] = separateInput; }, false) },
        { "eight ports where one was declared", true,
          spoilt ([] (auto& b) { b.process.audio_inputs_count = b.process.audio_outputs_count = 8; b.process.audio_inputs = b.process.audio_outputs = nullptr; }, true) },
    });
}

TEST (ClapHostile, SpoiltEventLists)
{
    static const clap_input_events nullFunctions { nullptr, nullptr, nullptr };
    // Reports five events and hands out null for every index, so the plug-in has to check each
    // header before reading its type or time.
    static const clap_input_events nullEvents { nullptr, [] (const clap_input_events*) { return 5u; },
                                                [] (const clap_input_events*, std::uint32_t) -> const clap_event_header* { return nullptr; } };
    static const clap_output_events nullPush { nullptr, nullptr };
    // Broken event lists may cost the events but not the audio: in all these cases the block must
    // still be accepted.
    expectEveryCaseSurvives ({
        { "no input event list", true, [] (Scene& s) { return ! refused (spoiltBlock (s, [] (auto& b) { b.process.in_events = nullptr; })); } },
        { "no output event list", true, [] (Scene& s) { return ! refused (spoiltBlock (s, [] (auto& b) { b.process.out_events = nullptr; })); } },
        { "event lists with null functions", true,
          [] (Scene& s) {
              return ! refused (spoiltBlock (s, [] (auto& b) { b.process.in_events = &nullFunctions; b.process.out_events = &nullPush; }));
          } },
        { "an event list that hands out nulls", true,
          [] (Scene& s) { return ! refused (spoiltBlock (s, [] (auto& b) { b.process.in_events = &nullEvents; })); } },
    });
}

TEST (ClapHostile, SpoiltParameterEvents)
{
    // A function rather than a value, since the ID can be asked for only once the child has an
    // instance.
    const auto macro = [] (Scene& s) { return s.plugin->idAt (0); };
    expectEveryCaseSurvives ({
        { "NaN and infinite values", true,
          [macro] (Scene& s) {
              return eventsKeepValuesFinite (s, { change (0, macro (s), notANumber), change (3, s.plugin->idAt (8), infinity),
                                                  change (9, s.plugin->idAt (2), -infinity) });
          } },
        { "values far outside the ranges", true,
          [macro] (Scene& s) { return eventsKeepValuesFinite (s, { change (0, macro (s), 1e300), change (1, s.plugin->idAt (8), -1e300) }); } },
        { "an unknown parameter, a forged cookie, a short header, another space", true,
          [macro] (Scene& s) {
              auto unknown = change (0, 12345u, 50.0);
              auto forged = change (1, macro (s), 50.0);
              // Cookies are an optional shortcut that the host passes back. This one points
              // nowhere, so a plug-in that followed it unchecked would crash.
              forged.cookie = reinterpret_cast<void*> (0xdeadbeefu);
              auto shortHeader = change (2, macro (s), 50.0);
              // The header now claims to be nothing more than a header, so the event's ID and
              // value lie beyond its declared size.
              shortHeader.header.size = sizeof (clap_event_header);
              auto otherSpace = change (3, macro (s), 50.0);
              // The core events have space 0. In another space the same type number may mean
              // something else entirely.
              otherSpace.header.space_id = 7;
              return eventsKeepValuesFinite (s, { unknown, forged, shortHeader, otherSpace });
          } },
        { "events out of order and past the block", true,
          [macro] (Scene& s) {
              // Time 400 comes before time 3, and the last two lie outside the block: with 512
              // frames the valid times are 0 to 511, so 512 is the first one past the end.
              return eventsKeepValuesFinite (s, { change (400, macro (s), 10.0), change (3, macro (s), 20.0),
                                                  change (0xffffffffu, macro (s), 30.0), change (maximumBlock, macro (s), 40.0) });
          } },
        { "ten thousand events in one block", true,
          [macro] (Scene& s) {
              std::vector<clap_event_param_value> many;
              // The multiplier scatters the times over the block instead of sorting them: the
              // first four are 0, 239, 478 and 205. The largest product is about 79 million, so it
              // does not overflow 32 bits.
              for (std::uint32_t i = 0; i < 10000; ++i)
                  many.push_back (change ((i * 7919u) % maximumBlock, macro (s), i % 100));
              return eventsKeepValuesFinite (s, many);
          } },
        { "a flush with spoilt events and no output list", false,
          [macro] (Scene& s) {
              const InputEvents events { { change (0, macro (s), notANumber), change (5, 999u, 1.0) } };
              s.plugin->params().flush (s.raw(), events.list(), nullptr);
              s.plugin->params().flush (s.raw(), nullptr, nullptr);
              double value = notANumber;
              // The macro has to read exactly 0.0, its value before the flush, so the NaN must
              // leave no trace. An untouched `value` would still be NaN and fail the comparison.
              return s.plugin->params().get_value (s.raw(), macro (s), &value) && value == 0.0;
          } },
    });
}

TEST (ClapHostile, LyingStateStreams)
{
    const auto loadRefused = [] (std::function<std::int64_t (void*, std::uint64_t)> read) {
        return [read] (Scene& s) {
            const auto before = s.plugin->saveState();
            LyingInput input { read };
            const bool loaded = stateOf (s).load (s.raw(), &input.stream);
            // Two outcomes pass: the load reports failure, or it reports success and the state is
            // byte for byte what it was before.
            return ! loaded || s.plugin->saveState() == before;
        };
    };
    const auto saveSurvives = [] (std::function<std::int64_t (std::uint64_t)> write) {
        return [write] (Scene& s) {
            LyingOutput output { write };
            // The answer of save is ignored, since the point is that it returns at all. A plug-in
            // that retried for ever would run into the time limit.
            stateOf (s).save (s.raw(), &output.stream);
            return true;
        };
    };
    expectEveryCaseSurvives ({
        { "load from no stream", true, [] (Scene& s) { return ! stateOf (s).load (s.raw(), nullptr); } },
        { "load from a stream without a read", true,
          [] (Scene& s) { const clap_istream empty {}; return ! stateOf (s).load (s.raw(), &empty); } },
        { "a read that claims more than it was asked", true, loadRefused ([] (void*, std::uint64_t size) { return static_cast<std::int64_t> (size) * 4; }) },
        { "a read that fails", true, loadRefused ([] (void*, std::uint64_t) { return std::int64_t { -1 }; }) },
        { "a stream that never ends", true,
          loadRefused ([] (void* buffer, std::uint64_t size) { std::memset (buffer, 'A', size); return static_cast<std::int64_t> (size); }) },
        { "noise", true,
          loadRefused ([n = std::uint32_t { 7 }] (void* buffer, std::uint64_t size) mutable {
              // Zero marks the end of the stream, so the noise stops after seven full reads. The
              // counter lives in the closure, and each LyingInput starts with its own copy at 7.
              if (n == 0)
                  return std::int64_t { 0 };
              --n;
              // The low 8 bits of i * 131 + n, so the bytes vary but repeat from run to run: the
              // first read, with n at 6, begins 6, 137, 12.
              for (std::uint64_t i = 0; i < size; ++i)
                  static_cast<std::uint8_t*> (buffer)[i] = static_cast<std::uint8_t> (i * 131u + n);
              return static_cast<std::int64_t> (size);
          }) },
        { "the state cut short, and a length field of 2^31 - 1", true,
          [] (Scene& s) {
              auto block = s.plugin->saveState();
              // Copied before the length field is overwritten, so the cut block keeps its true
              // length field and promises more bytes than it has.
              auto cut = block;
              cut.resize (block.size() / 2);
              // Bytes 4 to 7 follow the four-byte tag. Read with the lowest byte first, ff ff ff
              // 7f is 0x7fffffff, the largest positive 32-bit integer and far more than the data
              // present.
              block[4] = block[5] = block[6] = 0xff;
              block[7] = 0x7f;
              // Neither answer is checked. What matters is that the plug-in stays within the
              // buffer and that normalSession can load the fresh state afterwards.
              s.plugin->loadState (cut);
              s.plugin->loadState (block);
              return true;
          } },
        { "save to no stream", true, [] (Scene& s) { return ! stateOf (s).save (s.raw(), nullptr); } },
        { "a write that takes nothing, for ever", true, saveSurvives ([] (std::uint64_t) { return std::int64_t { 0 }; }) },
        { "a write that claims more than it was given", true, saveSurvives ([] (std::uint64_t size) { return static_cast<std::int64_t> (size) + 100; }) },
        { "a write that fails", true, saveSurvives ([] (std::uint64_t) { return std::int64_t { -1 }; }) },
    });
}

TEST (ClapHostile, WrongParameterAndPortQueries)
{
    expectEveryCaseSurvives ({
        { "parameter queries past the end, of unknown IDs and into null", false,
          [] (Scene& s) {
              const auto& p = s.plugin->params();
              const auto macro = s.plugin->idAt (0);
              clap_param_info info {};
              double value = 0.0;
              char text[16] {};
              // Index 9 is the first past the nine parameters, and 0xffffffff would become -1 in a
              // signed index. The chain stops at the first call that wrongly succeeds, so the
              // calls after it are not made.
              const bool all = ! p.get_info (s.raw(), 9, &info) && ! p.get_info (s.raw(), 0xffffffffu, &info)
                            && ! p.get_info (s.raw(), 0, nullptr) && ! p.get_value (s.raw(), 4242u, &value)
                            && ! p.get_value (s.raw(), macro, nullptr) && ! p.value_to_text (s.raw(), macro, notANumber, text, sizeof (text))
                            && ! p.value_to_text (s.raw(), macro, 1.0, nullptr, 16) && ! p.value_to_text (s.raw(), macro, 1.0, text, 0)
                            && ! p.value_to_text (s.raw(), 4242u, 1.0, text, sizeof (text))
                            && ! p.text_to_value (s.raw(), macro, nullptr, &value) && ! p.text_to_value (s.raw(), macro, "1", nullptr)
                            && ! p.text_to_value (s.raw(), 4242u, "1", &value);
              // Not valid UTF-8: the final \xc3 announces a second byte, but the terminator
              // follows. A decoder that trusted it would read past the end. Whether the text is
              // accepted is left open, as is the call below, whose buffer has room for nothing but
              // a terminator.
              p.text_to_value (s.raw(), macro, "\xff\xfe\xc3", &value);
              p.value_to_text (s.raw(), macro, 1e308, text, 1);
              return all;
          } },
        { "audio ports past the end and into null", false,
          [] (Scene& s) {
              const auto* ports = s.plugin->extension<clap_plugin_audio_ports> (CLAP_EXT_AUDIO_PORTS);
              clap_audio_port_info info {};
              return ! ports->get (s.raw(), 1, true, &info) && ! ports->get (s.raw(), 7, false, &info) && ! ports->get (s.raw(), 0, true, nullptr);
          } },
        { "the factory and the instance asked wrongly", false,
          [] (Scene& s) {
              const auto& f = *s.binary.factory;
              // Copies of the scene's host, so the damage does not reach the host that the
              // instance and the normal session use.
              clap_host noExtensions = s.host.host;
              noExtensions.get_extension = nullptr;
              clap_host beforeClap1 = s.host.host;
              // CLAP counts versions from 1.0.0 as compatible, so a host that reports 0.26 must be
              // turned away.
              beforeClap1.clap_version = { 0, 26, 0 };
              const char* id = "com.vorlenplugins.quorvane";
              return f.get_plugin_descriptor (&f, 7) == nullptr && f.create_plugin (&f, nullptr, id) == nullptr
                  && f.create_plugin (&f, &noExtensions, id) == nullptr && f.create_plugin (&f, &beforeClap1, id) == nullptr
                  && f.create_plugin (&f, &s.host.host, nullptr) == nullptr && f.create_plugin (&f, &s.host.host, "com.other") == nullptr
                  && s.binary.entry->get_factory (nullptr) == nullptr && s.binary.entry->get_factory ("clap.other") == nullptr
                  && s.raw()->get_extension (s.raw(), nullptr) == nullptr;
          } },
    });
}

TEST (ClapHostile, CallsOnTheWrongThread)
{
    expectEveryCaseSurvives ({
        { "activation and deactivation off the main thread", false,
          [] (Scene& s) {
              if (onAnotherThread ([&] { return s.raw()->activate (s.raw(), sampleRate, 1, maximumBlock); }))
                  return false;
              s.play();
              // Deactivation has no return value, so the block below shows whether it was ignored:
              // had it worked, the block would be refused. The lambda returns true just to give
              // onAnotherThread a result.
              onAnotherThread ([&] { s.raw()->deactivate (s.raw()); return true; });
              return ! refused (spoiltBlock (s, [] (auto&) {}));
          } },
        { "process, stop and start on the main thread and on a stray one", true,
          [] (Scene& s) {
              // Harmless one at a time: they run, on whichever thread (the overlap case is below).
              std::vector<float> left (maximumBlock, 0.1f), right (maximumBlock, 0.1f);
              // Built by hand rather than through spoiltBlock, which would mark the thread as the
              // audio thread and so hide what is being tested.
              const InputEvents none;
              ClapInstance::Block block { left.data(), right.data(), maximumBlock, none.list() };
              const bool processed = ! refused (s.raw()->process (s.raw(), &block.process));
              s.raw()->stop_processing (s.raw());
              const bool restarted = onAnotherThread ([&] { return s.raw()->start_processing (s.raw()); });
              return processed && restarted && ! refused (s.raw()->process (s.raw(), &block.process));
          } },
        { "state, parameters and the editor off the main thread", true,
          [] (Scene& s) {
              // Saved on the main thread, so the block is valid and a refusal to load it on the
              // other thread can only be due to the thread.
              const auto state = s.plugin->saveState();
              return onAnotherThread ([&] {
                  double value = 0.0;
                  const auto* gui = s.plugin->extension<clap_plugin_gui> (CLAP_EXT_GUI);
                  return ! s.plugin->loadState (state) && s.plugin->saveState().empty()
                      && ! s.plugin->params().get_value (s.raw(), s.plugin->idAt (0), &value)
                      && ! gui->create (s.raw(), CLAP_WINDOW_API_X11, false);
              });
          } },
        { "two audio threads at once, and state loads while they play", true,
          [] (Scene& s) {
              const auto state = s.plugin->saveState();
              std::atomic<bool> nonFinite { false };
              // Each thread has its own buffers and its own audio-thread mark, so what the two
              // share is the plug-in instance and the flag.
              const auto play = [&] {
                  const AudioThread audio;
                  std::vector<float> left (maximumBlock, 0.2f), right (maximumBlock, 0.1f);
                  for (int block = 0; block < 300; ++block)
                  {
                      // The status is ignored, because the plug-in may refuse a block when two
                      // calls overlap. What is checked is that the first sample of each channel
                      // stays finite.
                      s.plugin->process (left.data(), right.data(), maximumBlock);
                      nonFinite = nonFinite || ! std::isfinite (left[0]) || ! std::isfinite (right[0]);
                  }
              };
              std::thread first (play), second (play);
              // The loads run on the main thread while both players are busy, so state changes
              // meet process calls in progress.
              for (int load = 0; load < 50; ++load)
                  s.plugin->loadState (state);
              // Both threads hold references to locals of this case and must have finished before
              // it returns.
              first.join();
              second.join();
              return ! nonFinite;
          } },
    });
}

TEST (ClapHostile, EditorCallsOutOfOrder)
{
    // Checked in the parent, before any fork, so that a machine without a display skips the test
    // instead of failing its cases.
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display for the editor";
    const auto gui = [] (Scene& s) { return s.plugin->extension<clap_plugin_gui> (CLAP_EXT_GUI); };
    expectEveryCaseSurvives ({
        { "calls before the editor exists", true,
          [gui] (Scene& s) {
              const auto* g = gui (s);
              clap_window window { CLAP_WINDOW_API_X11, {} };
              // Any number other than zero will do. The window must look plausible, so that
              // set_parent has to refuse for lack of an editor and not because of an empty handle.
              window.x11 = 1;
              std::uint32_t width = 0, height = 0;
              g->destroy (s.raw());
              return ! g->set_parent (s.raw(), &window) && ! g->show (s.raw()) && ! g->get_size (s.raw(), &width, &height)
                  && ! g->set_size (s.raw(), 100, 100);
          } },
        { "editors of other systems, floating, twice", true,
          [gui] (Scene& s) {
              const auto* g = gui (s);
              const bool others = ! g->create (s.raw(), CLAP_WINDOW_API_COCOA, false) && ! g->create (s.raw(), CLAP_WINDOW_API_X11, true)
                               && ! g->create (s.raw(), nullptr, false);
              // The first create must work and the second must fail while the first editor is
              // still open.
              const bool once = g->create (s.raw(), CLAP_WINDOW_API_X11, false) && ! g->create (s.raw(), CLAP_WINDOW_API_X11, false);
              clap_window cocoa { CLAP_WINDOW_API_COCOA, {} };
              // The right API but no window in it, as opposed to `cocoa`, which names the wrong
              // API.
              clap_window noWindow { CLAP_WINDOW_API_X11, {} };
              const bool parents = ! g->set_parent (s.raw(), nullptr) && ! g->set_parent (s.raw(), &cocoa) && ! g->set_parent (s.raw(), &noWindow);
              const bool sizes = ! g->get_size (s.raw(), nullptr, nullptr) && ! g->set_scale (s.raw(), notANumber) && ! g->set_scale (s.raw(), -2.0);
              g->suggest_title (s.raw(), nullptr);
              g->destroy (s.raw());
              // The second destroy finds no editor and must do nothing.
              g->destroy (s.raw());
              return others && once && parents && sizes;
          } },
        { "destroyed with the editor open", true,
          [gui] (Scene& s) {
              gui (s)->create (s.raw(), CLAP_WINDOW_API_X11, false);
              // The host never closes the editor here, so destroying the instance has to take the
              // editor down with it.
              s.plugin.reset();
              return true;
          } },
    });
}
