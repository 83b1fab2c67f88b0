/*
 * Plays the host's side of CLAP for the tests: it answers the plug-in's extension queries, loads
 * the binary, and drives one instance through activation, processing, state and timers. The C
 * callbacks get back to their C++ objects through host_data or ctx, which is why those objects
 * must stay at one address while the plug-in can reach them. Thread roles are simulated: a
 * per-thread flag, raised by AudioThread, marks the audio thread, while the main thread is fixed
 * by the first Host. The order is binary, host, instance, then play, process and stop.
 */
#include "ClapHost.h"

#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <thread>

namespace quorvane::claptest
{
namespace
{
// One flag per thread, so a scope opened on one thread doesn't make another pass as the audio
// thread.
thread_local bool onAudioThread = false;

// The thread that first made a host is the main thread of every host of the test.
const std::thread::id& mainThread()
{
    static const auto first = std::this_thread::get_id();
    return first;
}

bool isMainThread (const clap_host*) { return std::this_thread::get_id() == mainThread(); }

bool isAudioThread (const clap_host*) { return onAudioThread; }

const clap_host_thread_check threadCheck { isMainThread, isAudioThread };

// Only the number of messages is kept; severity and text are dropped.
void log (const clap_host* host, clap_log_severity, const char*) { ++static_cast<Host*> (host->host_data)->logged; }

const clap_host_log hostLog { log };
const clap_host_params hostParams { [] (const clap_host*, clap_param_rescan_flags) {},
                                    [] (const clap_host*, clap_id, clap_param_clear_flags) {},
                                    [] (const clap_host*) {} };
const clap_host_state hostState { [] (const clap_host*) {} };
const clap_host_latency hostLatency { [] (const clap_host*) {} };
// Requests to resize, show or hide the editor are refused by returning false.
const clap_host_gui hostGui { [] (const clap_host*) {}, [] (const clap_host*, uint32_t, uint32_t) { return false; },
                              [] (const clap_host*) { return false; }, [] (const clap_host*) { return false; },
                              [] (const clap_host*, bool) {} };

// The period asked for is ignored: a registered timer fires once per runTimers call, at whatever
// pace the test sets.
const clap_host_timer_support hostTimers {
    [] (const clap_host* host, uint32_t, clap_id* id) {
        auto& timers = static_cast<Host*> (host->host_data)->timers;
        *id = static_cast<clap_id> (timers.size() + 1);
        timers.push_back (*id);
        return true;
    },
    [] (const clap_host* host, clap_id id) {
        auto& timers = static_cast<Host*> (host->host_data)->timers;
        // An ID that isn't in the list changes nothing and still returns true.
        timers.erase (std::remove (timers.begin(), timers.end(), id), timers.end());
        return true;
    }
};

// Null tells the plug-in that this host lacks the extension.
const void* getExtension (const clap_host*, const char* id)
{
    if (std::strcmp (id, CLAP_EXT_THREAD_CHECK) == 0)
        return &threadCheck;
    if (std::strcmp (id, CLAP_EXT_LOG) == 0)
        return &hostLog;
    if (std::strcmp (id, CLAP_EXT_PARAMS) == 0)
        return &hostParams;
    if (std::strcmp (id, CLAP_EXT_STATE) == 0)
        return &hostState;
    if (std::strcmp (id, CLAP_EXT_LATENCY) == 0)
        return &hostLatency;
    if (std::strcmp (id, CLAP_EXT_GUI) == 0)
        return &hostGui;
    if (std::strcmp (id, CLAP_EXT_TIMER_SUPPORT) == 0)
        return &hostTimers;
    return nullptr;
}
} // namespace

ClapBinary::ClapBinary (const std::string& path)
{
    handle = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return;
    const auto* found = static_cast<const clap_plugin_entry*> (dlsym (handle, "clap_entry"));
    if (found == nullptr || ! found->init (path.c_str()))
        return;
    // Set only after init has succeeded, so the destructor's deinit is paired with a successful
    // init.
    entry = found;
    factory = static_cast<const clap_plugin_factory*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));
}

ClapBinary::~ClapBinary()
{
    if (entry != nullptr)
        entry->deinit();
    // Left loaded: the framework's static objects outlive the entry's deinit.
}

// The earlier value is restored at the end, so an inner scope doesn't end an outer one.
AudioThread::AudioThread() : was (onAudioThread) { onAudioThread = true; }
AudioThread::~AudioThread() { onAudioThread = was; }

Host::Host()
{
    host.clap_version = CLAP_VERSION;
    // Records the main thread now, before the plug-in can ask from another one. Later hosts leave
    // the first answer in place.
    mainThread();
    host.host_data = this;
    host.name = "Quorvane test host";
    host.vendor = "Vorlen Plugins";
    host.url = "";
    host.version = "1";
    host.get_extension = getExtension;
    // Requests for a restart, a process call or a main-thread callback are accepted and dropped.
    host.request_restart = [] (const clap_host*) {};
    host.request_process = [] (const clap_host*) {};
    host.request_callback = [] (const clap_host*) {};
}

void Host::runTimers (const clap_plugin* plugin) const
{
    const auto* support = static_cast<const clap_plugin_timer_support*> (plugin->get_extension (plugin, CLAP_EXT_TIMER_SUPPORT));
    // A plug-in without timer support gets no calls.
    if (support != nullptr)
        for (const auto id : timers)
            support->on_timer (plugin, id);
}

InputEvents::InputEvents (std::vector<clap_event_param_value> given) : changes (std::move (given))
{
    // The callbacks find the list through this pointer, so the object can't be copied. An index
    // past the end gives null.
    events.ctx = this;
    events.size = [] (const clap_input_events* list) { return static_cast<uint32_t> (static_cast<const InputEvents*> (list->ctx)->changes.size()); };
    events.get = [] (const clap_input_events* list, uint32_t index) -> const clap_event_header* {
        const auto& all = static_cast<const InputEvents*> (list->ctx)->changes;
        return index < all.size() ? &all[index].header : nullptr;
    };
}

InputEvents InputEvents::of (const std::vector<ParameterChange>& changes)
{
    std::vector<clap_event_param_value> events;
    for (const auto& c : changes)
    {
        clap_event_param_value e {};
        e.header = { sizeof (clap_event_param_value), c.time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
        e.param_id = c.id;
        // In CLAP, -1 is the wildcard for note, port, channel and key, so the value applies to the
        // parameter as a whole and not to one voice.
        e.note_id = -1;
        e.port_index = -1;
        e.channel = -1;
        e.key = -1;
        e.value = c.value;
        events.push_back (e);
    }
    // Built directly in the caller's object, so ctx stays right although copying is deleted.
    return InputEvents { std::move (events) };
}

ClapInstance::ClapInstance (const ClapBinary& binary, Host& host)
{
    if (! binary.loaded())
        return;
    const auto* descriptor = binary.factory->get_plugin_descriptor (binary.factory, 0);
    plugin = binary.factory->create_plugin (binary.factory, &host.host, descriptor->id);
    // A plug-in whose init fails is kept so that the destructor can destroy it, but ready() stays
    // false.
    initialised = plugin != nullptr && plugin->init (plugin);
}

ClapInstance::~ClapInstance()
{
    if (plugin != nullptr)
        plugin->destroy (plugin);
}

bool ClapInstance::play (double sampleRate, std::uint32_t maximumFrames)
{
    // Activation belongs to the main thread, so the audio scope opens only afterwards, for
    // start_processing. Blocks may be from 1 to maximumFrames long.
    if (! ready() || ! plugin->activate (plugin, sampleRate, 1, maximumFrames))
        return false;
    const AudioThread audio;
    return plugin->start_processing (plugin);
}

void ClapInstance::stop()
{
    {
        // The inner scope ends before deactivate, which must be called as the main thread.
        const AudioThread audio;
        plugin->stop_processing (plugin);
    }
    plugin->deactivate (plugin);
}

// Input and output share the same two channel pointers, so the plug-in works in place and
// overwrites the caller's samples. process points at members of this Block and at the caller's
// events, so both must outlive the call.
ClapInstance::Block::Block (float* left, float* right, std::uint32_t frames, const clap_input_events* events)
    : inputChannels { left, right }, outputChannels { left, right }
{
    input = { inputChannels, nullptr, 2, 0, 0 };
    output = { outputChannels, nullptr, 2, 0, 0 };
    // Accepts each event the plug-in sends out and discards it.
    static const clap_output_events noOutput { nullptr, [] (const clap_output_events*, const clap_event_header*) { return true; } };
    // -1 says that the host has no steady sample clock.
    process.steady_time = -1;
    process.frames_count = frames;
    process.audio_inputs = &input;
    process.audio_outputs = &output;
    process.audio_inputs_count = 1;
    process.audio_outputs_count = 1;
    process.in_events = events;
    process.out_events = &noOutput;
}

clap_process_status ClapInstance::process (float* left, float* right, std::uint32_t frames, const clap_input_events* events)
{
    Block block { left, right, frames, events };
    const AudioThread audio;
    return plugin->process (plugin, &block.process);
}

clap_process_status ClapInstance::process (float* left, float* right, std::uint32_t frames, const std::vector<ParameterChange>& changes)
{
    // Held in a local so that the list lives until the block has been processed.
    const auto events = InputEvents::of (changes);
    return process (left, right, frames, events.list());
}

std::vector<std::uint8_t> ClapInstance::saveState() const
{
    MemoryOutput output;
    const auto* state = extension<clap_plugin_state> (CLAP_EXT_STATE);
    // A missing extension and a failed save both give an empty vector.
    if (state == nullptr || ! state->save (plugin, &output.stream))
        return {};
    return output.bytes;
}

bool ClapInstance::loadState (const std::vector<std::uint8_t>& bytes) const
{
    MemoryInput input { bytes };
    const auto* state = extension<clap_plugin_state> (CLAP_EXT_STATE);
    return state != nullptr && state->load (plugin, &input.stream);
}

clap_id ClapInstance::idAt (std::uint32_t index) const
{
    clap_param_info info {};
    // 0 stands for a failed lookup.
    return params().get_info (plugin, index, &info) ? info.id : 0;
}

MemoryOutput::MemoryOutput()
{
    stream.ctx = this;
    stream.write = [] (const clap_ostream* s, const void* buffer, uint64_t size) -> int64_t {
        auto& collected = static_cast<MemoryOutput*> (s->ctx)->bytes;
        const auto* from = static_cast<const std::uint8_t*> (buffer);
        // Takes the whole buffer at once and reports its full size, so the plug-in never sees a
        // partial write.
        collected.insert (collected.end(), from, from + size);
        return static_cast<int64_t> (size);
    };
}

MemoryInput::MemoryInput (std::vector<std::uint8_t> data) : bytes (std::move (data))
{
    stream.ctx = this;
    stream.read = [] (const clap_istream* s, void* buffer, uint64_t size) -> int64_t {
        auto& self = *static_cast<MemoryInput*> (s->ctx);
        // Never reads past the end: with 10 bytes and position 8, a request for 4 gets 2, and the
        // next gets 0, which marks the end of the stream.
        const auto count = std::min<std::size_t> (size, self.bytes.size() - self.position);
        std::memcpy (buffer, self.bytes.data() + self.position, count);
        self.position += count;
        return static_cast<int64_t> (count);
    };
}
} // namespace quorvane::claptest
