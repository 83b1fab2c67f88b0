// The CLAP binary's entry. clap-juce-extensions makes the plug-in a CLAP; this boundary stands in
// front of it, the only thing a host reaches. It passes on what a host may ask, on the thread and
// in the order it may ask it, and answers everything else itself, so that no call, however wrong,
// crashes the host, corrupts the plug-in's state, silences it for good or allocates on the audio
// thread:
//  - lifecycle calls out of order (process before activation, a second activation, deactivation
//    while a block runs) are refused, and so are main-thread calls on another thread;
//  - audio-thread calls never overlap each other or an activation: one flag, taken without waiting.
//    Which thread makes them matters to nothing else, so they are not refused for it: a host whose
//    thread check is wrong would otherwise go silent;
//  - a block is handed on with one stereo input and one stereo output, with a missing input read
//    as silence, and one longer than the activation allowed in pieces the activation allows;
//  - input events are handed on sanitised (see ClapEvents.h), and missing event lists replaced;
//  - state streams are held to the sizes they report, and a state is at most 1 MiB long;
//  - every pointer a call hands in is checked before the extension sees it.
// The extension's own checks are off (its checking level is None): they write messages, which
// allocates, on whatever thread the host misbehaves on.
#include "ClapEvents.h"
#include "dsp/SampleRates.h"
#include "editor/WindowManagerAtoms.h"

#include <clap/clap.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <new>
#include <thread>

extern "C" const clap_plugin_entry quorvane_extension_clap_entry;

namespace quorvane::boundary
{
namespace
{
// No host sends more samples in one block; a count above it is a broken host, whose buffers are
// trusted only as far as the activation's largest block.
constexpr std::uint32_t largestBlock = 1 << 20;
// The state block is under a kilobyte; anything far larger is not ours.
constexpr std::int64_t largestState = 1 << 20;

#if defined(_WIN32)
constexpr const char* platformWindowApi = CLAP_WINDOW_API_WIN32;
#elif defined(__APPLE__)
constexpr const char* platformWindowApi = CLAP_WINDOW_API_COCOA;
#else
constexpr const char* platformWindowApi = CLAP_WINDOW_API_X11;
#endif

// The extension's interfaces, found once the instance is initialised.
struct Extensions
{
    const clap_plugin_params* params = nullptr;
    const clap_plugin_state* state = nullptr;
    const clap_plugin_gui* gui = nullptr;
    const clap_plugin_audio_ports* audioPorts = nullptr;
    const clap_plugin_latency* latency = nullptr;
    const clap_plugin_tail* tail = nullptr;
    const clap_plugin_render* render = nullptr;
    const clap_plugin_timer_support* timerSupport = nullptr;
    const clap_plugin_posix_fd_support* posixFdSupport = nullptr;
};

struct Instance
{
    Instance (const clap_host* hostIn, const clap_plugin* innerIn);

    bool onMainThread() const noexcept
    {
        return threadCheck != nullptr ? threadCheck->is_main_thread (host) : std::this_thread::get_id() == creator;
    }

    clap_plugin outer {};
    const clap_plugin* inner;
    const clap_host* host;
    std::thread::id creator;
    const clap_host_thread_check* threadCheck = nullptr;
    Extensions extensions;
    ClapParameters parameters;

    // Written on the main thread only.
    bool initialised = false;
    bool guiCreated = false;
    // Read on both sides; written under `exclusive`.
    std::atomic<bool> active { false };
    std::atomic<bool> processing { false };
    std::uint32_t maximumFrames = 0;
    // Held by every call that touches the processing state: activation, deactivation, the
    // start and stop of processing, reset, process and flush.
    std::atomic<bool> exclusive { false };

    // Used under `exclusive`.
    SanitisedEvents events;
    float* inputChannels[2] {};
    float* outputChannels[2] {};
};

Instance* from (const clap_plugin* plugin) noexcept
{
    return plugin != nullptr ? static_cast<Instance*> (plugin->plugin_data) : nullptr;
}

// Exclusive use of an instance's processing state for one call. The audio side tries once; the
// main thread waits a moment for a block in flight to end.
class ExclusiveUse
{
public:
    explicit ExclusiveUse (Instance& instance, std::chrono::milliseconds patience = {}) noexcept
        : flag (instance.exclusive)
    {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        for (;;)
        {
            bool expected = false;
            if (flag.compare_exchange_strong (expected, true, std::memory_order_acquire))
            {
                held = true;
                return;
            }
            if (std::chrono::steady_clock::now() >= deadline)
                return;
            std::this_thread::yield();
        }
    }

    ~ExclusiveUse()
    {
        if (held)
            flag.store (false, std::memory_order_release);
    }

    ExclusiveUse (const ExclusiveUse&) = delete;
    ExclusiveUse& operator= (const ExclusiveUse&) = delete;

    explicit operator bool() const noexcept { return held; }

private:
    std::atomic<bool>& flag;
    bool held = false;
};

constexpr std::chrono::milliseconds mainThreadPatience { 1000 };

bool isKnownParameter (const Instance& self, clap_id id) noexcept { return self.parameters.find (id) != nullptr; }

// Port 0 of a list of buffers, when it is a usable stereo pair in single precision.
const clap_audio_buffer* stereoPair (const clap_audio_buffer* buffers, std::uint32_t count) noexcept
{
    if (buffers == nullptr || count == 0)
        return nullptr;
    const auto& port = buffers[0];
    if (port.data32 == nullptr || port.channel_count < 2 || port.data32[0] == nullptr || port.data32[1] == nullptr)
        return nullptr;
    return &port;
}

const clap_output_events* usableOutput (const clap_output_events* events) noexcept
{
    return events != nullptr && events->try_push != nullptr ? events : discardedOutputEvents();
}

// The first block the extension processes in a loaded binary formats a diagnostic message (one
// allocation), which a release build never writes out. One silent sample at the first activation,
// on the main thread, takes that allocation off the audio thread; re-preparing then clears the
// sample from every history.
bool warmUpOnce (const clap_plugin& inner, double sampleRate, std::uint32_t minimumFrames, std::uint32_t maximumFrames) noexcept
{
    static std::atomic<bool> warmedUp { false };
    if (warmedUp.exchange (true))
        return true;

    float left = 0.0f, right = 0.0f;
    float* channels[2] { &left, &right };
    clap_audio_buffer input { channels, nullptr, 2, 0, 0 };
    clap_audio_buffer output { channels, nullptr, 2, 0, 0 };
    static const clap_input_events noEvents {
        nullptr, [] (const clap_input_events*) noexcept -> std::uint32_t { return 0; },
        [] (const clap_input_events*, std::uint32_t) noexcept -> const clap_event_header* { return nullptr; }
    };
    clap_process block {};
    block.steady_time = -1;
    block.frames_count = 1;
    block.audio_inputs = &input;
    block.audio_outputs = &output;
    block.audio_inputs_count = 1;
    block.audio_outputs_count = 1;
    block.in_events = &noEvents;
    block.out_events = discardedOutputEvents();
    if (inner.start_processing (&inner))
    {
        inner.process (&inner, &block);
        inner.stop_processing (&inner);
    }
    inner.deactivate (&inner);
    return inner.activate (&inner, sampleRate, minimumFrames, maximumFrames);
}

//==============================================================================
// clap_plugin

bool init (const clap_plugin* plugin) noexcept
{
    auto* self = from (plugin);
    if (self == nullptr || ! self->onMainThread())
        return false;
    if (self->initialised)
        return true;

    // Host extensions may be asked for from init on.
    if (const auto* check = static_cast<const clap_host_thread_check*> (self->host->get_extension (self->host, CLAP_EXT_THREAD_CHECK));
        check != nullptr && check->is_main_thread != nullptr && check->is_audio_thread != nullptr)
    {
        self->threadCheck = check;
        if (! self->onMainThread())
            return false;
    }

    const auto& inner = *self->inner;
    if (! inner.init (&inner))
        return false;

    auto& e = self->extensions;
    const auto extension = [&inner] (const char* id) { return inner.get_extension (&inner, id); };
    e.params = static_cast<const clap_plugin_params*> (extension (CLAP_EXT_PARAMS));
    e.state = static_cast<const clap_plugin_state*> (extension (CLAP_EXT_STATE));
    e.gui = static_cast<const clap_plugin_gui*> (extension (CLAP_EXT_GUI));
    e.audioPorts = static_cast<const clap_plugin_audio_ports*> (extension (CLAP_EXT_AUDIO_PORTS));
    e.latency = static_cast<const clap_plugin_latency*> (extension (CLAP_EXT_LATENCY));
    e.tail = static_cast<const clap_plugin_tail*> (extension (CLAP_EXT_TAIL));
    e.render = static_cast<const clap_plugin_render*> (extension (CLAP_EXT_RENDER));
    e.timerSupport = static_cast<const clap_plugin_timer_support*> (extension (CLAP_EXT_TIMER_SUPPORT));
    e.posixFdSupport = static_cast<const clap_plugin_posix_fd_support*> (extension (CLAP_EXT_POSIX_FD_SUPPORT));

    if (e.params != nullptr)
    {
        const auto count = e.params->count (&inner);
        for (std::uint32_t i = 0; i < count; ++i)
        {
            clap_param_info info {};
            if (e.params->get_info (&inner, i, &info))
                self->parameters.add (info);
        }
    }
    self->initialised = true;
    return true;
}

void destroy (const clap_plugin* plugin) noexcept
{
    auto* self = from (plugin);
    if (self == nullptr)
        return;
    const auto& inner = *self->inner;
    {
        const ExclusiveUse use { *self, mainThreadPatience };
        if (self->guiCreated && self->extensions.gui != nullptr)
            self->extensions.gui->destroy (&inner);
        if (self->processing)
            inner.stop_processing (&inner);
        if (self->active)
            inner.deactivate (&inner);
        self->processing = false;
        self->active = false;
    }
    inner.destroy (&inner);
    delete self;
}

bool activate (const clap_plugin* plugin, double sampleRate, std::uint32_t minimumFrames, std::uint32_t maximumFrames) noexcept
{
    auto* self = from (plugin);
    if (self == nullptr || ! self->initialised || ! self->onMainThread())
        return false;
    // A rate that is no number at all is a broken host; any other plays at the nearest rate the
    // chain runs at, as in the VST3.
    if (! std::isfinite (sampleRate) || maximumFrames == 0 || maximumFrames > static_cast<std::uint32_t> (INT32_MAX))
        return false;
    sampleRate = dsp::sampleRates::nearestSupported (sampleRate);
    const ExclusiveUse use { *self, mainThreadPatience };
    if (! use || self->active)
        return false;

    // The extension takes the smallest block as it comes; the boundary never relies on it.
    minimumFrames = std::clamp<std::uint32_t> (minimumFrames, 1, maximumFrames);
    const auto& inner = *self->inner;
    if (! inner.activate (&inner, sampleRate, minimumFrames, maximumFrames))
        return false;
    if (! warmUpOnce (inner, sampleRate, minimumFrames, maximumFrames))
        return false;
    self->maximumFrames = maximumFrames;
    self->active = true;
    return true;
}

void deactivate (const clap_plugin* plugin) noexcept
{
    auto* self = from (plugin);
    if (self == nullptr || ! self->onMainThread())
        return;
    const ExclusiveUse use { *self, mainThreadPatience };
    if (! use || ! self->active)
        return;
    const auto& inner = *self->inner;
    // A host that forgot to stop processing first: no block runs now, so stop it here.
    if (self->processing)
        inner.stop_processing (&inner);
    inner.deactivate (&inner);
    self->processing = false;
    self->active = false;
}

bool startProcessing (const clap_plugin* plugin) noexcept
{
    auto* self = from (plugin);
    if (self == nullptr)
        return false;
    const ExclusiveUse use { *self };
    if (! use || ! self->active)
        return false;
    if (! self->processing)
        self->processing = self->inner->start_processing (self->inner);
    return self->processing;
}

void stopProcessing (const clap_plugin* plugin) noexcept
{
    auto* self = from (plugin);
    if (self == nullptr)
        return;
    const ExclusiveUse use { *self };
    if (! use || ! self->processing)
        return;
    self->inner->stop_processing (self->inner);
    self->processing = false;
}

void reset (const clap_plugin* plugin) noexcept
{
    auto* self = from (plugin);
    if (self == nullptr)
        return;
    const ExclusiveUse use { *self };
    if (use && self->active)
        self->inner->reset (self->inner);
}

clap_process_status process (const clap_plugin* plugin, const clap_process* block) noexcept
{
    auto* self = from (plugin);
    if (self == nullptr || block == nullptr)
        return CLAP_PROCESS_ERROR;
    const ExclusiveUse use { *self };
    if (! use || ! self->processing)
        return CLAP_PROCESS_ERROR;

    const auto* output = stereoPair (block->audio_outputs, block->audio_outputs_count);
    if (output == nullptr)
        return CLAP_PROCESS_ERROR;
    const auto frames = block->frames_count <= largestBlock ? block->frames_count : self->maximumFrames;
    if (frames == 0)
        return CLAP_PROCESS_CONTINUE;

    float* const outputs[2] { output->data32[0], output->data32[1] };
    const auto* inputPair = stereoPair (block->audio_inputs, block->audio_inputs_count);
    if (inputPair == nullptr)
    {
        // No input to read: the block runs on silence, in place, so the chain's history stays whole.
        for (auto* channel : outputs)
            std::fill_n (channel, frames, 0.0f);
    }
    float* const inputs[2] { inputPair != nullptr ? inputPair->data32[0] : outputs[0],
                             inputPair != nullptr ? inputPair->data32[1] : outputs[1] };
    clap_audio_buffer input { self->inputChannels, nullptr, 2, 0, 0 };
    clap_audio_buffer outputPair { self->outputChannels, nullptr, 2, 0, 0 };
    self->events.take (block->in_events, frames, self->parameters);

    clap_process handedOn = *block;
    handedOn.audio_inputs = &input;
    handedOn.audio_outputs = &outputPair;
    handedOn.audio_inputs_count = 1;
    handedOn.audio_outputs_count = 1;
    handedOn.in_events = self->events.list();
    handedOn.out_events = usableOutput (block->out_events);
    // A block longer than the activation allowed goes on in pieces the wrapper's buffers hold,
    // each with its own samples and changes, so that every sample of the host's output is written.
    for (std::uint32_t first = 0;;)
    {
        const auto length = std::min (frames - first, self->maximumFrames);
        for (int channel = 0; channel < 2; ++channel)
        {
            self->inputChannels[channel] = inputs[channel] + first;
            self->outputChannels[channel] = outputs[channel] + first;
        }
        self->events.selectPiece (first, length);
        handedOn.frames_count = length;
        handedOn.steady_time = block->steady_time >= 0 ? block->steady_time + first : -1;
        const auto status = self->inner->process (self->inner, &handedOn);
        first += length;
        if (status == CLAP_PROCESS_ERROR || first == frames)
            return status;
    }
}

const void* getExtension (const clap_plugin* plugin, const char* id) noexcept;

void mainThreadCallback (const clap_plugin* plugin) noexcept
{
    auto* self = from (plugin);
    if (self != nullptr && self->initialised && self->onMainThread())
        self->inner->on_main_thread (self->inner);
}

Instance::Instance (const clap_host* hostIn, const clap_plugin* innerIn)
    : inner (innerIn), host (hostIn), creator (std::this_thread::get_id())
{
    outer.desc = inner->desc;
    outer.plugin_data = this;
    outer.init = init;
    outer.destroy = destroy;
    outer.activate = activate;
    outer.deactivate = deactivate;
    outer.start_processing = startProcessing;
    outer.stop_processing = stopProcessing;
    outer.reset = reset;
    outer.process = process;
    outer.get_extension = getExtension;
    outer.on_main_thread = mainThreadCallback;
}

//==============================================================================
// Extensions. Each call first finds its instance initialised, on its thread, with the extension.

template <typename Interface>
Instance* ready (const clap_plugin* plugin, const Interface* Extensions::*which) noexcept
{
    auto* self = from (plugin);
    if (self == nullptr || ! self->initialised || self->extensions.*which == nullptr || ! self->onMainThread())
        return nullptr;
    return self;
}

namespace params
{
std::uint32_t count (const clap_plugin* plugin) noexcept
{
    auto* self = ready (plugin, &Extensions::params);
    return self != nullptr ? self->extensions.params->count (self->inner) : 0;
}

bool getInfo (const clap_plugin* plugin, std::uint32_t index, clap_param_info* info) noexcept
{
    auto* self = ready (plugin, &Extensions::params);
    if (self == nullptr || info == nullptr || index >= self->extensions.params->count (self->inner))
        return false;
    return self->extensions.params->get_info (self->inner, index, info);
}

bool getValue (const clap_plugin* plugin, clap_id id, double* value) noexcept
{
    auto* self = ready (plugin, &Extensions::params);
    if (self == nullptr || value == nullptr || ! isKnownParameter (*self, id))
        return false;
    return self->extensions.params->get_value (self->inner, id, value);
}

bool valueToText (const clap_plugin* plugin, clap_id id, double value, char* display, std::uint32_t size) noexcept
{
    auto* self = ready (plugin, &Extensions::params);
    if (self == nullptr || display == nullptr || size == 0 || ! std::isfinite (value) || ! isKnownParameter (*self, id))
        return false;
    const auto written = self->extensions.params->value_to_text (self->inner, id, value, display, size);
    // The extension copies with strncpy, which leaves a text that fills the space unterminated.
    display[size - 1] = '\0';
    return written;
}

bool textToValue (const clap_plugin* plugin, clap_id id, const char* display, double* value) noexcept
{
    auto* self = ready (plugin, &Extensions::params);
    if (self == nullptr || display == nullptr || value == nullptr || ! isKnownParameter (*self, id))
        return false;
    double read = 0.0;
    if (! self->extensions.params->text_to_value (self->inner, id, display, &read) || ! std::isfinite (read))
        return false;
    *value = read;
    return true;
}

// Outside process, on the audio thread while active, otherwise on the main thread; like process,
// never at the same time as another audio-side call.
void flush (const clap_plugin* plugin, const clap_input_events* in, const clap_output_events* out) noexcept
{
    auto* self = from (plugin);
    if (self == nullptr || ! self->initialised || self->extensions.params == nullptr)
        return;
    const ExclusiveUse use { *self };
    if (! use)
        return;
    self->events.take (in, 1, self->parameters);
    self->extensions.params->flush (self->inner, self->events.list(), usableOutput (out));
}

const clap_plugin_params table { count, getInfo, getValue, valueToText, textToValue, flush };
} // namespace params

namespace state
{
// The host's stream, held to what it says it did.
struct GuardedInput
{
    explicit GuardedInput (const clap_istream& hostStream) : host (hostStream) {}

    static std::int64_t read (const clap_istream* stream, void* buffer, std::uint64_t size) noexcept
    {
        auto& self = *static_cast<GuardedInput*> (stream->ctx);
        const auto got = self.host.read (&self.host, buffer, size);
        if (got < 0 || static_cast<std::uint64_t> (got) > size)
            return -1;
        self.total += got;
        return self.total <= largestState ? got : -1;
    }

    const clap_istream& host;
    std::int64_t total = 0;
    clap_istream stream { this, read };
};

struct GuardedOutput
{
    explicit GuardedOutput (const clap_ostream& hostStream) : host (hostStream) {}

    // A stream that takes nothing would be written to for ever.
    static std::int64_t write (const clap_ostream* stream, const void* buffer, std::uint64_t size) noexcept
    {
        auto& self = *static_cast<GuardedOutput*> (stream->ctx);
        const auto wrote = self.host.write (&self.host, buffer, size);
        return wrote > 0 && static_cast<std::uint64_t> (wrote) <= size ? wrote : -1;
    }

    const clap_ostream& host;
    clap_ostream stream { this, write };
};

bool save (const clap_plugin* plugin, const clap_ostream* stream) noexcept
{
    auto* self = ready (plugin, &Extensions::state);
    if (self == nullptr || stream == nullptr || stream->write == nullptr)
        return false;
    GuardedOutput guarded { *stream };
    return self->extensions.state->save (self->inner, &guarded.stream);
}

bool load (const clap_plugin* plugin, const clap_istream* stream) noexcept
{
    auto* self = ready (plugin, &Extensions::state);
    if (self == nullptr || stream == nullptr || stream->read == nullptr)
        return false;
    GuardedInput guarded { *stream };
    return self->extensions.state->load (self->inner, &guarded.stream);
}

const clap_plugin_state table { save, load };
} // namespace state

namespace gui
{
bool isPlatformApi (const char* api, bool floating) noexcept
{
    return api != nullptr && ! floating && std::strcmp (api, platformWindowApi) == 0;
}

Instance* created (const clap_plugin* plugin) noexcept
{
    auto* self = ready (plugin, &Extensions::gui);
    return self != nullptr && self->guiCreated ? self : nullptr;
}

bool isApiSupported (const clap_plugin* plugin, const char* api, bool floating) noexcept
{
    return ready (plugin, &Extensions::gui) != nullptr && isPlatformApi (api, floating);
}

bool getPreferredApi (const clap_plugin* plugin, const char** api, bool* floating) noexcept
{
    if (ready (plugin, &Extensions::gui) == nullptr || api == nullptr || floating == nullptr)
        return false;
    *api = platformWindowApi;
    *floating = false;
    return true;
}

bool create (const clap_plugin* plugin, const char* api, bool floating) noexcept
{
    auto* self = ready (plugin, &Extensions::gui);
    if (self == nullptr || self->guiCreated || ! isPlatformApi (api, floating))
        return false;
    self->guiCreated = self->extensions.gui->create (self->inner, api, floating);
    return self->guiCreated;
}

void destroy (const clap_plugin* plugin) noexcept
{
    if (auto* self = created (plugin))
    {
        self->extensions.gui->destroy (self->inner);
        self->guiCreated = false;
    }
}

bool setScale (const clap_plugin* plugin, double scale) noexcept
{
    auto* self = ready (plugin, &Extensions::gui);
    return self != nullptr && std::isfinite (scale) && scale > 0.0 && self->extensions.gui->set_scale (self->inner, scale);
}

bool getSize (const clap_plugin* plugin, std::uint32_t* width, std::uint32_t* height) noexcept
{
    auto* self = created (plugin);
    return self != nullptr && width != nullptr && height != nullptr
        && self->extensions.gui->get_size (self->inner, width, height);
}

bool canResize (const clap_plugin* plugin) noexcept
{
    auto* self = created (plugin);
    return self != nullptr && self->extensions.gui->can_resize (self->inner);
}

// The editor keeps the size of its artwork: the extension gives no hints, so hosts were left to guess.
bool getResizeHints (const clap_plugin* plugin, clap_gui_resize_hints* hints) noexcept
{
    if (ready (plugin, &Extensions::gui) == nullptr || hints == nullptr)
        return false;
    *hints = {}; // resizable neither way, so no aspect ratio to keep
    return true;
}

bool adjustSize (const clap_plugin* plugin, std::uint32_t* width, std::uint32_t* height) noexcept
{
    auto* self = created (plugin);
    return self != nullptr && width != nullptr && height != nullptr
        && self->extensions.gui->adjust_size (self->inner, width, height);
}

bool setSize (const clap_plugin* plugin, std::uint32_t width, std::uint32_t height) noexcept
{
    auto* self = created (plugin);
    return self != nullptr && self->extensions.gui->set_size (self->inner, width, height);
}

bool isPlatformWindow (const clap_window* window) noexcept
{
    return window != nullptr && isPlatformApi (window->api, false)
#if ! defined(_WIN32) && ! defined(__APPLE__)
        && window->x11 != 0
#else
        && window->ptr != nullptr
#endif
        ;
}

bool setParent (const clap_plugin* plugin, const clap_window* window) noexcept
{
    auto* self = created (plugin);
    return self != nullptr && isPlatformWindow (window) && self->extensions.gui->set_parent (self->inner, window);
}

bool setTransient (const clap_plugin* plugin, const clap_window* window) noexcept
{
    auto* self = created (plugin);
    return self != nullptr && isPlatformWindow (window) && self->extensions.gui->set_transient (self->inner, window);
}

void suggestTitle (const clap_plugin* plugin, const char* title) noexcept
{
    if (auto* self = created (plugin); self != nullptr && title != nullptr)
        self->extensions.gui->suggest_title (self->inner, title);
}

bool show (const clap_plugin* plugin) noexcept
{
    auto* self = created (plugin);
    return self != nullptr && self->extensions.gui->show (self->inner);
}

bool hide (const clap_plugin* plugin) noexcept
{
    auto* self = created (plugin);
    return self != nullptr && self->extensions.gui->hide (self->inner);
}

const clap_plugin_gui table { isApiSupported, getPreferredApi, create, destroy, setScale, getSize, canResize,
                              getResizeHints, adjustSize, setSize, setParent, setTransient, suggestTitle, show, hide };
} // namespace gui

namespace ports
{
std::uint32_t count (const clap_plugin* plugin, bool isInput) noexcept
{
    auto* self = ready (plugin, &Extensions::audioPorts);
    return self != nullptr ? self->extensions.audioPorts->count (self->inner, isInput) : 0;
}

bool get (const clap_plugin* plugin, std::uint32_t index, bool isInput, clap_audio_port_info* info) noexcept
{
    auto* self = ready (plugin, &Extensions::audioPorts);
    if (self == nullptr || info == nullptr || index >= self->extensions.audioPorts->count (self->inner, isInput))
        return false;
    return self->extensions.audioPorts->get (self->inner, index, isInput, info);
}

const clap_plugin_audio_ports table { count, get };
} // namespace ports

namespace latency
{
std::uint32_t get (const clap_plugin* plugin) noexcept
{
    auto* self = ready (plugin, &Extensions::latency);
    return self != nullptr ? self->extensions.latency->get (self->inner) : 0;
}

const clap_plugin_latency table { get };
} // namespace latency

namespace tail
{
// Asked on either thread; the extension needs an activation to answer.
std::uint32_t get (const clap_plugin* plugin) noexcept
{
    auto* self = from (plugin);
    if (self == nullptr || ! self->initialised || self->extensions.tail == nullptr || ! self->active)
        return 0;
    return self->extensions.tail->get (self->inner);
}

const clap_plugin_tail table { get };
} // namespace tail

namespace render
{
bool hasHardRealtimeRequirement (const clap_plugin* plugin) noexcept
{
    auto* self = ready (plugin, &Extensions::render);
    return self != nullptr && self->extensions.render->has_hard_realtime_requirement (self->inner);
}

bool set (const clap_plugin* plugin, clap_plugin_render_mode mode) noexcept
{
    auto* self = ready (plugin, &Extensions::render);
    if (self == nullptr || (mode != CLAP_RENDER_REALTIME && mode != CLAP_RENDER_OFFLINE))
        return false;
    return self->extensions.render->set (self->inner, mode);
}

const clap_plugin_render table { hasHardRealtimeRequirement, set };
} // namespace render

namespace timers
{
void onTimer (const clap_plugin* plugin, clap_id timer) noexcept
{
    if (auto* self = ready (plugin, &Extensions::timerSupport))
        self->extensions.timerSupport->on_timer (self->inner, timer);
}

const clap_plugin_timer_support table { onTimer };
} // namespace timers

namespace descriptors
{
void onFd (const clap_plugin* plugin, int fd, clap_posix_fd_flags_t flags) noexcept
{
    if (auto* self = ready (plugin, &Extensions::posixFdSupport))
        self->extensions.posixFdSupport->on_fd (self->inner, fd, flags);
}

const clap_plugin_posix_fd_support table { onFd };
} // namespace descriptors

// Only the interfaces above are offered: each of the extension's others would reach it unchecked.
const void* getExtension (const clap_plugin* plugin, const char* id) noexcept
{
    auto* self = from (plugin);
    if (self == nullptr || id == nullptr || ! self->initialised)
        return nullptr;
    const auto& e = self->extensions;
    struct Offer
    {
        const char* id;
        bool available;
        const void* table;
    };
    const Offer offers[] {
        { CLAP_EXT_PARAMS, e.params != nullptr, &params::table },
        { CLAP_EXT_STATE, e.state != nullptr, &state::table },
        { CLAP_EXT_GUI, e.gui != nullptr, &gui::table },
        { CLAP_EXT_AUDIO_PORTS, e.audioPorts != nullptr, &ports::table },
        { CLAP_EXT_LATENCY, e.latency != nullptr, &latency::table },
        { CLAP_EXT_TAIL, e.tail != nullptr, &tail::table },
        { CLAP_EXT_RENDER, e.render != nullptr, &render::table },
        { CLAP_EXT_TIMER_SUPPORT, e.timerSupport != nullptr, &timers::table },
        { CLAP_EXT_POSIX_FD_SUPPORT, e.posixFdSupport != nullptr, &descriptors::table },
    };
    for (const auto& offer : offers)
        if (offer.available && std::strcmp (id, offer.id) == 0)
            return offer.table;
    return nullptr;
}

//==============================================================================
// The factory and the entry.

const clap_plugin_factory* extensionFactory() noexcept
{
    return static_cast<const clap_plugin_factory*> (quorvane_extension_clap_entry.get_factory (CLAP_PLUGIN_FACTORY_ID));
}

std::uint32_t pluginCount (const clap_plugin_factory*) noexcept
{
    const auto* factory = extensionFactory();
    return factory != nullptr ? factory->get_plugin_count (factory) : 0;
}

const clap_plugin_descriptor* pluginDescriptor (const clap_plugin_factory* outer, std::uint32_t index) noexcept
{
    const auto* factory = extensionFactory();
    return factory != nullptr && index < pluginCount (outer) ? factory->get_plugin_descriptor (factory, index) : nullptr;
}

// The extension keeps the host and calls these on it without looking.
bool isUsableHost (const clap_host* host) noexcept
{
    return host != nullptr && clap_version_is_compatible (host->clap_version) && host->get_extension != nullptr
        && host->request_restart != nullptr && host->request_process != nullptr && host->request_callback != nullptr;
}

const clap_plugin* createPlugin (const clap_plugin_factory* outer, const clap_host* host, const char* pluginId) noexcept
{
    if (! isUsableHost (host) || pluginId == nullptr)
        return nullptr;
    const auto* descriptor = pluginDescriptor (outer, 0);
    if (descriptor == nullptr || std::strcmp (pluginId, descriptor->id) != 0)
        return nullptr;
    const auto* factory = extensionFactory();
    const auto* inner = factory->create_plugin (factory, host, pluginId);
    if (inner == nullptr)
        return nullptr;
    auto* self = new (std::nothrow) Instance (host, inner);
    if (self == nullptr)
    {
        inner->destroy (inner);
        return nullptr;
    }
    return &self->outer;
}

const clap_plugin_factory factory { pluginCount, pluginDescriptor, createPlugin };

bool entryInit (const char* pluginPath) noexcept
{
    // As for the VST3: the atoms the framework only looks up are made before it first talks to the
    // display, so the editor opens on an X server where no window manager has run.
    editor::prepareWindowManagerAtoms();
    return quorvane_extension_clap_entry.init (pluginPath != nullptr ? pluginPath : "");
}

void entryDeinit() noexcept { quorvane_extension_clap_entry.deinit(); }

const void* entryGetFactory (const char* factoryId) noexcept
{
    return factoryId != nullptr && std::strcmp (factoryId, CLAP_PLUGIN_FACTORY_ID) == 0 ? &factory : nullptr;
}
} // namespace
} // namespace quorvane::boundary

extern "C" CLAP_EXPORT const clap_plugin_entry clap_entry { CLAP_VERSION_INIT, quorvane::boundary::entryInit,
                                                            quorvane::boundary::entryDeinit,
                                                            quorvane::boundary::entryGetFactory };
