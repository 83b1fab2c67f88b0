#pragma once

// A small CLAP host on the CLAP headers alone (no JUCE, so that the real-time watch sees only
// the plug-in's calls), driving the built binary through clap_entry as CLAP hosts do. Its thread
// check says "main thread" for the thread that made the host and "audio thread" wherever an
// AudioThread scope is open, so the tests can make calls on the wrong thread on purpose.
#include <clap/clap.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quorvane::claptest
{
// The built Quorvane.clap, loaded and its entry initialised while this lives.
class ClapBinary
{
public:
    explicit ClapBinary (const std::string& path = QUORVANE_TEST_CLAP);
    ~ClapBinary();
    ClapBinary (const ClapBinary&) = delete;
    ClapBinary& operator= (const ClapBinary&) = delete;

    bool loaded() const { return entry != nullptr && factory != nullptr; }
    const clap_plugin_entry* entry = nullptr;
    const clap_plugin_factory* factory = nullptr;
    void* handle = nullptr;
};

// Marks the current thread as the host's audio thread while it lives.
class AudioThread
{
public:
    AudioThread();
    ~AudioThread();
    AudioThread (const AudioThread&) = delete;
    AudioThread& operator= (const AudioThread&) = delete;

private:
    bool was;
};

class Host
{
public:
    Host();
    Host (const Host&) = delete;
    Host& operator= (const Host&) = delete;

    clap_host host {};
    int logged = 0; // messages the plug-in sent to the host's log
    // The timers the plug-in asked for; its editor's event loop runs on them.
    std::vector<clap_id> timers;
    void runTimers (const clap_plugin*) const;
};

struct ParameterChange
{
    std::uint32_t time;
    clap_id id;
    double value;
};

// A list of input events the host owns, in the order given.
class InputEvents
{
public:
    explicit InputEvents (std::vector<clap_event_param_value> events = {});
    InputEvents (const InputEvents&) = delete; // the list points at its own object
    InputEvents& operator= (const InputEvents&) = delete;
    static InputEvents of (const std::vector<ParameterChange>&);
    const clap_input_events* list() const { return &events; }
    std::vector<clap_event_param_value> changes;

private:
    clap_input_events events {};
};

// An instance made through the factory and initialised; destroyed with this.
class ClapInstance
{
public:
    ClapInstance (const ClapBinary&, Host&);
    ~ClapInstance();
    ClapInstance (const ClapInstance&) = delete;
    ClapInstance& operator= (const ClapInstance&) = delete;

    bool ready() const { return plugin != nullptr && initialised; }
    template <typename Interface>
    const Interface* extension (const char* id) const
    {
        return static_cast<const Interface*> (plugin->get_extension (plugin, id));
    }
    const clap_plugin_params& params() const { return *extension<clap_plugin_params> (CLAP_EXT_PARAMS); }

    // Activates and starts processing, on this thread as main and audio thread.
    bool play (double sampleRate, std::uint32_t maximumFrames);
    // Stops and deactivates.
    void stop();

    // One block in place, with the events given, on this thread as the audio thread.
    clap_process_status process (float* left, float* right, std::uint32_t frames, const clap_input_events* events);
    clap_process_status process (float* left, float* right, std::uint32_t frames, const std::vector<ParameterChange>& changes = {});
    // The block the call would hand on, for tests that spoil one part of it.
    struct Block
    {
        Block (float* left, float* right, std::uint32_t frames, const clap_input_events* events);
        float* inputChannels[2];
        float* outputChannels[2];
        clap_audio_buffer input {};
        clap_audio_buffer output {};
        clap_process process {};
    };

    std::vector<std::uint8_t> saveState() const;
    bool loadState (const std::vector<std::uint8_t>&) const;

    // The ID of the parameter at this index, or 0.
    clap_id idAt (std::uint32_t index) const;

    const clap_plugin* plugin = nullptr;

private:
    bool initialised = false;
};

// The output stream that collects what it is given, and the input stream that reads a block.
struct MemoryOutput
{
    MemoryOutput();
    std::vector<std::uint8_t> bytes;
    clap_ostream stream {};
};

struct MemoryInput
{
    explicit MemoryInput (std::vector<std::uint8_t> data);
    std::vector<std::uint8_t> bytes;
    std::size_t position = 0;
    clap_istream stream {};
};
} // namespace quorvane::claptest
