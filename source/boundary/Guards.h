#pragma once

// The plug-in's VST3 boundary: the factory the host gets from GetPluginFactory, and the component
// and controller it creates, each standing in front of the framework's object of that role. Every
// call a host can make is checked here before the framework sees it, and refused or mended where
// the framework would trust it: sample counts, bus and channel counts, missing arrays, a block
// longer than announced, values that are not finite numbers, indexes out of range, calls in the
// wrong state or on the wrong thread, malformed messages. The rest passes through unchanged.
//
// No exception crosses the host's ABI: each call is made inside `shielded` (Shielded.h), which
// the LV2 editor's entries share.
#include "ProcessBlock.h"
#include "Shielded.h"
#include "Vst3Interfaces.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace quorvane::boundary
{
// Keeps the audio thread out of the framework while a lifecycle call (setup, activation, bus
// changes) changes what its processing uses, without a lock on the audio thread: each side raises
// its flag and then looks at the other's, so at most one side is inside at a time. The lifecycle
// side waits for a block to end; the audio side does not wait and outputs silence instead.
class AudioGate
{
public:
    // On the audio thread, around one block.
    class Block
    {
    public:
        explicit Block (AudioGate&) noexcept;
        ~Block();
        Block (const Block&) = delete;
        Block& operator= (const Block&) = delete;
        bool entered() const noexcept { return isIn; }

    private:
        AudioGate& gate;
        bool isIn = false;
    };

    // On any other thread, around one lifecycle call.
    class Lifecycle
    {
    public:
        explicit Lifecycle (AudioGate&);
        ~Lifecycle();
        Lifecycle (const Lifecycle&) = delete;
        Lifecycle& operator= (const Lifecycle&) = delete;

    private:
        AudioGate& gate;
        std::lock_guard<std::mutex> oneAtATime;
    };

    // A lifecycle call made from inside a block on the audio thread would wait for itself.
    bool isInsideBlock() const noexcept;

private:
    std::atomic<bool> processing { false }, changing { false };
    // Not thread_local: the first touch of a loaded object's thread-local storage allocates.
    std::atomic<std::thread::id> blockThread {};
    std::mutex lifecycle;
};

// What the component and the controller have in common: a reference count and the framework's
// object behind them, with the connection to the other half.
class GuardedObject
{
public:
    virtual ~GuardedObject();

    // The framework's connection point of a guard of ours, for connecting the framework's two
    // halves directly; anything else as it is.
    static Steinberg::Vst::IConnectionPoint* innermost (Steinberg::Vst::IConnectionPoint*);

protected:
    explicit GuardedObject (Steinberg::FUnknown* framework) noexcept;
    Steinberg::uint32 addReference() noexcept { return ++references; }
    Steinberg::uint32 dropReference() noexcept;
    // Answers the private query by which innermost() knows a guard of ours.
    bool answersAsGuard (const Steinberg::TUID, void** object) noexcept;

    Steinberg::FUnknown* const framework;
    Steinberg::Vst::IConnectionPoint* const frameworkConnection;
    Steinberg::Vst::IUnitInfo* const frameworkUnits;

private:
    std::atomic<Steinberg::uint32> references { 1 };
};

// Creates the guard for an object the framework's factory made (taking over its one reference),
// or, for an object of neither role, hands it on unguarded. `classId` is the class it was made of.
Steinberg::FUnknown* guard (Steinberg::FUnknown* framework, Steinberg::FIDString classId);
} // namespace quorvane::boundary
