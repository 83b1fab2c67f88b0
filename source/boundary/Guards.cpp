/*
 * Wraps the framework's VST3 component and controller objects in guards that the host talks to in
 * their place, checking arguments, results and call order before forwarding. A guard answers a
 * query only with its own face, and only where the framework's object was found to have that
 * interface too. On the component, lifecycle calls and audio blocks meet at a gate: a lifecycle
 * call raises a flag and waits for the running block, while a block that meets the flag does not
 * wait and puts out silence. Blocks reach the framework only after an accepted setup and
 * activation, cut to the announced length. Guards recognise each other by a private query, so two
 * framework objects can be connected directly, and messages that arrive through a guard instead
 * are checked against a shared list of live controllers.
 */
#include "Guards.h"
#include "dsp/SampleRates.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <thread>

namespace quorvane::boundary
{
using namespace Steinberg;

namespace
{
// The query by which a guard of ours knows another; no host or framework asks for it.
constexpr TUID guardQuery { 'Q', 'r', 'v', 'n', '-', 'b', 'o', 'u', 'n', 'd', 'a', 'r', 'y', '-', 'g', 'd' };

// The framework's controller tells its component where it is by sending its own address in a
// message, which the component then uses as an object. A host that relays messages between the
// two hands that message to the component's guard, which lets it through only with the address of
// a controller the framework made in this process and that still lives.
class LiveControllers
{
public:
    // Takes the first slot that holds 0. With all 1024 slots taken the address is not recorded,
    // and contains then answers false for it, so that controller's address message is refused
    // rather than let through.
    void add (int64 address)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (auto* free = std::find (addresses.begin(), addresses.end(), int64 { 0 }); free != addresses.end())
            *free = address;
    }

    // Frees each slot that holds the address. An address of 0, which a guard keeps when its
    // framework object did not answer the class ID, changes nothing, because free slots are 0
    // already.
    void remove (int64 address)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        std::replace (addresses.begin(), addresses.end(), address, int64 { 0 });
    }

    bool contains (int64 address)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        // Free slots hold 0, so without the first test a message carrying the address 0 would
        // count as known whenever a slot is free.
        return address != 0 && std::find (addresses.begin(), addresses.end(), address) != addresses.end();
    }

private:
    std::mutex mutex;
    // 0 marks a free slot, so the array has to start zero-filled.
    std::array<int64, 1024> addresses {};
};

LiveControllers& liveControllers()
{
    // Built on first use, which C++ makes thread-safe. The guards share this one list, and its
    // mutex orders their later calls.
    static LiveControllers controllers;
    return controllers;
}

// The attribute the framework's controller sends its address under.
constexpr auto controllerAddressAttribute = "JuceVST3EditController";

// Answers a query with the guard's own face for an interface the framework's object has too.
template <typename Interface, typename Guard>
bool answer (const TUID interfaceId, void** object, Guard& guard, bool frameworkHasIt) noexcept
{
    // The first match wins: once *object is set, later answers in the same query do nothing, so
    // the caller has to clear it beforehand. The cast below moves the pointer to the part of the
    // guard that belongs to Interface; storing the guard's own address instead would hand out the
    // wrong function table.
    if (*object != nullptr || ! frameworkHasIt || ! sameId (interfaceId, Interface::iid))
        return false;
    *object = static_cast<Interface*> (&guard);
    return true;
}

// The interfaces every guard forwards to the framework's object unchanged but for the checks on
// the connection. `Owner` is the guard that derives from them.
template <typename Owner>
class SharedInterfaces : public Vst::IUnitInfo, public Vst::IConnectionPoint
{
public:
    // A host reaches these methods through query, which answers IUnitInfo only if frameworkUnits
    // was found, so units() needs no null check here. The same reasoning covers connection() and
    // the optional interfaces of both guards.
    int32 PLUGIN_API getUnitCount() override
    {
        return shielded (0, [&] { return units()->getUnitCount(); });
    }
    tresult PLUGIN_API getUnitInfo (int32 index, Vst::UnitInfo& info) override
    {
        return shielded (tresult { kInternalError }, [&]() -> tresult { return units()->getUnitInfo (index, info); });
    }
    int32 PLUGIN_API getProgramListCount() override
    {
        return shielded (0, [&] { return units()->getProgramListCount(); });
    }
    tresult PLUGIN_API getProgramListInfo (int32 index, Vst::ProgramListInfo& info) override
    {
        return shielded (tresult { kInternalError }, [&]() -> tresult { return units()->getProgramListInfo (index, info); });
    }
    tresult PLUGIN_API getProgramName (Vst::ProgramListID list, int32 index, Vst::String128 name) override
    {
        return shielded (tresult { kInternalError }, [&]() -> tresult { return name == nullptr ? kInvalidArgument : units()->getProgramName (list, index, name); });
    }
    tresult PLUGIN_API getProgramInfo (Vst::ProgramListID list, int32 index, Vst::CString attribute, Vst::String128 value) override
    {
        return shielded (tresult { kInternalError }, [&]() -> tresult {
            return attribute == nullptr || value == nullptr ? kInvalidArgument : units()->getProgramInfo (list, index, attribute, value);
        });
    }
    tresult PLUGIN_API hasProgramPitchNames (Vst::ProgramListID list, int32 index) override
    {
        return shielded (tresult { kInternalError }, [&]() -> tresult { return units()->hasProgramPitchNames (list, index); });
    }
    tresult PLUGIN_API getProgramPitchName (Vst::ProgramListID list, int32 index, int16 pitch, Vst::String128 name) override
    {
        return shielded (tresult { kInternalError }, [&]() -> tresult { return name == nullptr ? kInvalidArgument : units()->getProgramPitchName (list, index, pitch, name); });
    }
    Vst::UnitID PLUGIN_API getSelectedUnit() override
    {
        return shielded (Vst::UnitID { 0 }, [&] { return units()->getSelectedUnit(); });
    }
    tresult PLUGIN_API selectUnit (Vst::UnitID unit) override
    {
        return shielded (tresult { kInternalError }, [&]() -> tresult { return units()->selectUnit (unit); });
    }
    tresult PLUGIN_API getUnitByBus (Vst::MediaType type, Vst::BusDirection direction, int32 bus, int32 channel, Vst::UnitID& unit) override
    {
        return shielded (tresult { kInternalError }, [&]() -> tresult { return units()->getUnitByBus (type, direction, bus, channel, unit); });
    }
    tresult PLUGIN_API setUnitProgramData (int32 listOrUnit, int32 index, IBStream* data) override
    {
        return shielded (tresult { kInternalError }, [&]() -> tresult { return units()->setUnitProgramData (listOrUnit, index, data); });
    }

    // If the other side is a guard, the framework's object gets the object inside it, so the two
    // framework objects talk to each other without passing through notify below. Anything else,
    // such as a host's own relay, is handed over as it is, and its messages then come through
    // notify.
    tresult PLUGIN_API connect (Vst::IConnectionPoint* other) override
    {
        return shielded (tresult { kInternalError }, [&]() -> tresult {
            return other == nullptr ? kInvalidArgument : connection()->connect (GuardedObject::innermost (other));
        });
    }
    // Unwraps exactly as connect does, so that the framework is given the same pointer it was
    // connected with and can recognise it.
    tresult PLUGIN_API disconnect (Vst::IConnectionPoint* other) override
    {
        return shielded (tresult { kInternalError }, [&]() -> tresult {
            return other == nullptr ? kInvalidArgument : connection()->disconnect (GuardedObject::innermost (other));
        });
    }
    // A message without attributes is no message of the framework's: it reads them unchecked.
    tresult PLUGIN_API notify (Vst::IMessage* message) override
    {
        return shielded (tresult { kInternalError }, [&]() -> tresult {
            if (message == nullptr)
                return kInvalidArgument;
            auto* attributes = message->getAttributes();
            if (attributes == nullptr)
                return kResultFalse;
            int64 address = 0;
            // A message that lacks the attribute goes on to the framework. The address is only
            // compared as a number and never followed, so one that belongs to no listed controller
            // is refused without touching the memory it names.
            if (attributes->getInt (controllerAddressAttribute, address) == kResultOk && ! liveControllers().contains (address))
                return kResultFalse;
            return connection()->notify (message);
        });
    }

protected:
    // A query answered with the guard's own face for each interface the framework's object has
    // too: `identity` for FUnknown and IPluginBase, `answerRole` for the guard's role, then the
    // interfaces here. Nothing else is answered, so no interface of the framework's object reaches
    // the host unguarded.
    template <typename AnswerRole>
    tresult query (const TUID interfaceId, void** object, FUnknown* identity, AnswerRole&& answerRole) noexcept
    {
        return shielded (tresult { kInternalError }, [&]() -> tresult {
            // Both pointers are checked before *object is cleared, and it is cleared before the
            // first answer, since answer treats a set *object as already settled.
            if (interfaceId == nullptr || object == nullptr)
                return kInvalidArgument;
            *object = nullptr;
            auto& owner = *static_cast<Owner*> (this);
            // This path returns before addReference, so a guard found by the private query is
            // borrowed: innermost uses it at once and does not release it.
            if (owner.answersAsGuard (interfaceId, object))
                return kResultOk;
            // The guard inherits FUnknown by several paths, each with an address of its own.
            // Giving out one fixed identity keeps to the COM rule that an object returns the same
            // FUnknown pointer each time, by which hosts tell whether two interfaces belong to one
            // object.
            if (sameId (interfaceId, FUnknown::iid) || sameId (interfaceId, IPluginBase::iid))
                *object = identity;
            answerRole();
            answer<Vst::IUnitInfo> (interfaceId, object, *this, owner.frameworkUnits != nullptr);
            answer<Vst::IConnectionPoint> (interfaceId, object, *this, owner.frameworkConnection != nullptr);
            if (*object == nullptr)
                return kNoInterface;
            // One reference for the caller, taken only after an interface was really given out.
            // Refused queries must leave the count alone, or the guard would never be deleted.
            owner.addReference();
            return kResultOk;
        });
    }

private:
    // Owner derives from this class, so the cast is valid and the pointer stays in GuardedObject
    // alone. Owner has to name this base as a friend to let it in.
    Vst::IUnitInfo* units() { return static_cast<Owner*> (this)->frameworkUnits; }
    Vst::IConnectionPoint* connection() { return static_cast<Owner*> (this)->frameworkConnection; }
};

//==============================================================================
class GuardedComponent final : public GuardedObject,
                               public Vst::IComponent,
                               public Vst::IAudioProcessor,
                               public Vst::IProcessContextRequirements,
                               public SharedInterfaces<GuardedComponent>
{
public:
    // The pointers found here are used for the guard's whole life without a release of their own;
    // they rest on the one reference to the framework's object that ~GuardedObject gives back.
    // guard has already made sure of the first two, while requirements may be null.
    explicit GuardedComponent (FUnknown* frameworkObject) noexcept
        : GuardedObject (frameworkObject),
          component (lookUp<Vst::IComponent> (frameworkObject)),
          audio (lookUp<Vst::IAudioProcessor> (frameworkObject)),
          requirements (lookUp<Vst::IProcessContextRequirements> (frameworkObject))
    {
    }

    tresult PLUGIN_API queryInterface (const TUID interfaceId, void** object) override
    {
        return query (interfaceId, object, static_cast<Vst::IComponent*> (this), [&] {
            answer<Vst::IComponent> (interfaceId, object, *this, true);
            answer<Vst::IAudioProcessor> (interfaceId, object, *this, audio != nullptr);
            answer<Vst::IProcessContextRequirements> (interfaceId, object, *this, requirements != nullptr);
        });
    }
    uint32 PLUGIN_API addRef() override { return addReference(); }
    uint32 PLUGIN_API release() override { return dropReference(); }

    // IPluginBase: terminate frees what processing uses.
    tresult PLUGIN_API initialize (FUnknown* context) override
    {
        return lifecycleCall ([&]() -> tresult { return component->initialize (context); });
    }
    tresult PLUGIN_API terminate() override
    {
        return lifecycleCall ([&]() -> tresult {
            // Cleared before the framework is called, so that blocks stay silent afterwards even
            // if terminate reports a failure. Processing starts again only after a new
            // setupProcessing and setActive.
            isSetUp = isActive = false;
            return component->terminate();
        });
    }

    // IComponent
    tresult PLUGIN_API getControllerClassId (TUID classId) override
    {
        return shielded (tresult { kInternalError }, [&]() -> tresult { return classId == nullptr ? kInvalidArgument : component->getControllerClassId (classId); });
    }
    tresult PLUGIN_API setIoMode (Vst::IoMode mode) override
    {
        return shielded (tresult { kInternalError }, [&]() -> tresult { return component->setIoMode (mode); });
    }
    int32 PLUGIN_API getBusCount (Vst::MediaType type, Vst::BusDirection direction) override
    {
        return shielded (0, [&] { return component->getBusCount (type, direction); });
    }
    tresult PLUGIN_API getBusInfo (Vst::MediaType type, Vst::BusDirection direction, int32 index, Vst::BusInfo& bus) override
    {
        return shielded (tresult { kInternalError }, [&]() -> tresult { return component->getBusInfo (type, direction, index, bus); });
    }
    tresult PLUGIN_API getRoutingInfo (Vst::RoutingInfo& in, Vst::RoutingInfo& out) override
    {
        return shielded (tresult { kInternalError }, [&]() -> tresult { return component->getRoutingInfo (in, out); });
    }
    tresult PLUGIN_API activateBus (Vst::MediaType type, Vst::BusDirection direction, int32 index, TBool state) override
    {
        return lifecycleCall ([&]() -> tresult {
            // The count is read inside the lifecycle call, so no other lifecycle call can change
            // the buses between the check and the use. With two buses, 0 and 1 pass while -1 and 2
            // are refused.
            if (index < 0 || index >= component->getBusCount (type, direction))
                return kInvalidArgument;
            return component->activateBus (type, direction, index, state);
        });
    }
    tresult PLUGIN_API setActive (TBool state) override
    {
        return lifecycleCall ([&]() -> tresult {
            const auto result = component->setActive (state);
            // The flag follows the framework only on success; a refused call leaves it as it was.
            if (result == kResultOk)
                isActive = state != 0;
            return result;
        });
    }
    tresult PLUGIN_API setState (IBStream* state) override
    {
        return shielded (tresult { kInternalError }, [&]() -> tresult { return component->setState (state); });
    }
    tresult PLUGIN_API getState (IBStream* state) override
    {
        return shielded (tresult { kInternalError }, [&]() -> tresult { return component->getState (state); });
    }

    // IAudioProcessor
    tresult PLUGIN_API setBusArrangements (Vst::SpeakerArrangement* inputs, int32 inputCount,
                                           Vst::SpeakerArrangement* outputs, int32 outputCount) override
    {
        // A null array is accepted where its count is 0. Only arguments are looked at, so this
        // needs no place in the gate.
        if (inputCount < 0 || outputCount < 0 || (inputCount > 0 && inputs == nullptr) || (outputCount > 0 && outputs == nullptr))
            return kInvalidArgument;
        return lifecycleCall ([&]() -> tresult { return audio->setBusArrangements (inputs, inputCount, outputs, outputCount); });
    }
    tresult PLUGIN_API getBusArrangement (Vst::BusDirection direction, int32 index, Vst::SpeakerArrangement& arrangement) override
    {
        return shielded (tresult { kInternalError }, [&]() -> tresult { return audio->getBusArrangement (direction, index, arrangement); });
    }
    tresult PLUGIN_API canProcessSampleSize (int32 size) override
    {
        return shielded (tresult { kInternalError }, [&]() -> tresult { return audio->canProcessSampleSize (size); });
    }
    uint32 PLUGIN_API getLatencySamples() override
    {
        return shielded (uint32 { 0 }, [&] { return audio->getLatencySamples(); });
    }
    uint32 PLUGIN_API getTailSamples() override
    {
        return shielded (uint32 { 0 }, [&] { return audio->getTailSamples(); });
    }

    // The framework sizes its buffers by the largest block: a size it cannot allocate, or no size
    // at all, is refused. The rate is taken as the nearest the plug-in supports; one that is not a
    // number is refused. Setup belongs to the inactive state: a host that sets up while active
    // gets what it would have got by deactivating first, and stays active.
    tresult PLUGIN_API setupProcessing (Vst::ProcessSetup& setup) override
    {
        if (setup.maxSamplesPerBlock <= 0 || setup.maxSamplesPerBlock > largestBlock || std::isnan (setup.sampleRate))
            return kResultFalse;
        return lifecycleCall ([&]() -> tresult {
            const bool wasActive = isActive;
            if (wasActive)
            {
                // Calls the framework directly instead of this guard's setActive. This is already
                // a lifecycle call, and a nested one would want the lifecycle lock again and would
                // clear `changing` at its end while the outer call is still at work.
                if (component->setActive (false) != kResultOk)
                    return kResultFalse;
                isActive = false;
            }
            // Only the copy gets the adjusted rate, so the host's own structure keeps the values
            // it passed.
            auto accepted = setup;
            accepted.sampleRate = dsp::sampleRates::nearestSupported (setup.sampleRate);
            const auto result = audio->setupProcessing (accepted);
            // A refused setup keeps the earlier isSetUp and announcedLength, so the two still
            // describe the last setup the framework accepted.
            if (result == kResultOk)
            {
                isSetUp = true;
                announcedLength = accepted.maxSamplesPerBlock;
            }
            // Runs whether or not the setup was accepted, to bring back the state the host
            // believes in. If reactivation fails, isActive stays false and blocks are silent,
            // though the result returned is still that of the setup.
            if (wasActive)
                isActive = component->setActive (true) == kResultOk;
            return result;
        });
    }
    // Hosts may call this on the audio thread, so it takes no part in the gate. On a stop the
    // framework calls the processor's reset(); that is harmless outside the gate only because the
    // processor does not override reset(), so nothing the audio thread uses changes.
    tresult PLUGIN_API setProcessing (TBool state) override
    {
        return shielded (tresult { kInternalError }, [&]() -> tresult { return audio->setProcessing (state); });
    }

    tresult PLUGIN_API process (Vst::ProcessData& block) override
    {
        return shielded (tresult { kInternalError }, [&]() -> tresult {
            // Has to come first, since even the silent answer below works on the block's contents.
            if (! isReadable (block))
                return kInvalidArgument;
            // A block started from within a block on the same thread is turned away before it
            // touches the gate. Otherwise the inner Block would lower `processing` at its end, and
            // a waiting lifecycle call would go ahead while the outer block still runs.
            if (gate.isInsideBlock())
                return kResultFalse;
            const AudioGate::Block inside (gate);
            // The order of these tests matters: isSetUp and isActive may be read only once the
            // gate is entered, because a lifecycle call may be writing them until then. The host
            // gets kResultOk with silent outputs, so a block that falls into a setup change is not
            // an error to it.
            if (! inside.entered() || ! isSetUp || ! isActive || ! BlockPieces::fits (block))
            {
                silenceOutputs (block);
                return kResultOk;
            }
            tresult result = kResultOk;
            // Cuts a block longer than the announced length into pieces the framework has buffers
            // for. With 512 announced and 1200 samples the pieces are 512 at 0, 512 at 512 and 176
            // at 1024. A block of 0 samples is still passed on once, with length 0. The step
            // cannot be 0 here, because isSetUp implies an accepted length above 0.
            for (int32 first = 0;; first += announcedLength)
            {
                const auto length = std::min (announcedLength, block.numSamples - first);
                result = audio->process (pieces.piece (block, first, length));
                pieces.returnSilenceFlags (block, first == 0);
                // Stops at the first piece the framework refuses, and the host gets that result;
                // the silence flags of that piece have been returned by then.
                if (result != kResultOk || first + length >= block.numSamples)
                    return result;
            }
        });
    }

    // IProcessContextRequirements
    uint32 PLUGIN_API getProcessContextRequirements() override
    {
        return shielded (uint32 { 0 }, [&] { return requirements->getProcessContextRequirements(); });
    }

private:
    // Lets the shared base reach the members it uses through its cast to this class, such as the
    // framework pointers and the reference count.
    friend class SharedInterfaces<GuardedComponent>;

    // Runs a call that changes what blocks use, with no block running and no other lifecycle call
    // beside it. Calls that only ask or hand over state use plain shielded and do not wait for the
    // audio thread.
    template <typename Call>
    tresult lifecycleCall (Call&& call) noexcept
    {
        return shielded (tresult { kInternalError }, [&]() -> tresult {
            // A lifecycle call made from within a block would wait for that same block to end,
            // which it never could, so it is refused instead.
            if (gate.isInsideBlock())
                return kResultFalse;
            // Has to live until call has returned: its destructor lets blocks in again.
            const AudioGate::Lifecycle changing (gate);
            return call();
        });
    }

    Vst::IComponent* const component;
    Vst::IAudioProcessor* const audio;
    Vst::IProcessContextRequirements* const requirements;

    // Written inside lifecycle calls only, read by blocks, which the gate keeps apart.
    AudioGate gate;
    bool isSetUp = false, isActive = false;
    // 0 until the first accepted setup, and read only when isSetUp is true, so process never steps
    // by 0.
    int32 announcedLength = 0;
    // Used only by process after it has entered the gate.
    BlockPieces pieces;
};

//==============================================================================
class GuardedController final : public GuardedObject,
                                public Vst::IEditController,
                                public Vst::IEditController2,
                                public Vst::IMidiMapping,
                                public Vst::ChannelContext::IInfoListener,
#if QUORVANE_VST3_HAS_REMAP_PARAM_ID
                                public Vst::IRemapParamID,
#endif
                                public SharedInterfaces<GuardedController>
{
public:
    GuardedController (FUnknown* frameworkObject, FIDString classId)
        : GuardedObject (frameworkObject),
          controller (lookUp<Vst::IEditController> (frameworkObject)),
          controller2 (lookUp<Vst::IEditController2> (frameworkObject)),
          midiMapping (lookUp<Vst::IMidiMapping> (frameworkObject)),
          infoListener (lookUp<Vst::ChannelContext::IInfoListener> (frameworkObject))
#if QUORVANE_VST3_HAS_REMAP_PARAM_ID
          ,
          remap (lookUp<Vst::IRemapParamID> (frameworkObject))
#endif
    {
        // The framework's controller answers to its class ID with the address it sends.
        void* self = nullptr;
        // Relies on classId being the full 16-byte ID the object was created for. If the query
        // fails, address stays 0, nothing is listed, and an address message from this controller
        // will be refused by the component's guard.
        if (frameworkObject->queryInterface (classId, &self) == kResultOk && self != nullptr)
        {
            // Kept as int64 because that is the type in which the message attribute carries it, so
            // the two can be compared directly.
            address = static_cast<int64> (reinterpret_cast<std::intptr_t> (self));
            // Gives back the reference the query added. The number alone is kept, and the guard's
            // own reference keeps the object alive for as long as the number is listed.
            static_cast<FUnknown*> (self)->release();
            liveControllers().add (address);
        }
    }

    // The derived destructor runs before ~GuardedObject releases the framework's object, so the
    // address leaves the list before the object can go away.
    ~GuardedController() override { liveControllers().remove (address); }

    tresult PLUGIN_API queryInterface (const TUID interfaceId, void** object) override
    {
        return query (interfaceId, object, static_cast<Vst::IEditController*> (this), [&] {
            answer<Vst::IEditController> (interfaceId, object, *this, true);
            answer<Vst::IEditController2> (interfaceId, object, *this, controller2 != nullptr);
            answer<Vst::IMidiMapping> (interfaceId, object, *this, midiMapping != nullptr);
            answer<Vst::ChannelContext::IInfoListener> (interfaceId, object, *this, infoListener != nullptr);
#if QUORVANE_VST3_HAS_REMAP_PARAM_ID
            answer<Vst::IRemapParamID> (interfaceId, object, *this, remap != nullptr);
#endif
        });
    }
    uint32 PLUGIN_API addRef() override { return addReference(); }
    uint32 PLUGIN_API release() override { return dropReference(); }

    tresult PLUGIN_API initialize (FUnknown* context) override
    {
        return shielded (tresult { kInternalError }, [&]() -> tresult { return controller->initialize (context); });
    }
    tresult PLUGIN_API terminate() override
    {
        return shielded (tresult { kInternalError }, [&]() -> tresult { return controller->terminate(); });
    }

    // IEditController
    tresult PLUGIN_API setComponentState (IBStream* state) override
    {
        return shielded (tresult { kInternalError }, [&]() -> tresult { return controller->setComponentState (state); });
    }
    tresult PLUGIN_API setState (IBStream* state) override
    {
        return shielded (tresult { kInternalError }, [&]() -> tresult { return controller->setState (state); });
    }
    tresult PLUGIN_API getState (IBStream* state) override
    {
        return shielded (tresult { kInternalError }, [&]() -> tresult { return controller->getState (state); });
    }
    int32 PLUGIN_API getParameterCount() override
    {
        return shielded (0, [&] { return controller->getParameterCount(); });
    }
    tresult PLUGIN_API getParameterInfo (int32 index, Vst::ParameterInfo& info) override
    {
        return shielded (tresult { kInternalError }, [&]() -> tresult {
            // The count is asked for on each call, so the check follows the framework's current
            // number of parameters.
            if (index < 0 || index >= controller->getParameterCount())
                return kInvalidArgument;
            return controller->getParameterInfo (index, info);
        });
    }
    // A value that is not a finite number has no text; one outside 0..1 is shown as the end it
    // is beyond.
    tresult PLUGIN_API getParamStringByValue (Vst::ParamID id, Vst::ParamValue value, Vst::String128 text) override
    {
        return shielded (tresult { kInternalError }, [&]() -> tresult {
            // Must stand before the clamp, which would turn infinity into 1.0 and show a text for
            // it. Finite values go on to the clamp: 1.3 is shown as 1.0 and -0.2 as 0.0.
            if (text == nullptr || ! std::isfinite (value))
                return kInvalidArgument;
            return controller->getParamStringByValue (id, std::clamp (value, 0.0, 1.0), text);
        });
    }
    tresult PLUGIN_API getParamValueByString (Vst::ParamID id, Vst::TChar* text, Vst::ParamValue& value) override
    {
        return shielded (tresult { kInternalError }, [&]() -> tresult {
            if (text == nullptr)
                return kInvalidArgument;
            // The framework writes to a copy, so the host's value is untouched if the text turns
            // out to read as infinity or not a number.
            auto read = value;
            const auto result = controller->getParamValueByString (id, text, read);
            if (result == kResultOk && ! std::isfinite (read))
                return kResultFalse;
            value = read;
            return result;
        });
    }
    Vst::ParamValue PLUGIN_API normalizedParamToPlain (Vst::ParamID id, Vst::ParamValue value) override
    {
        return shielded (0.0, [&] { return controller->normalizedParamToPlain (id, value); });
    }
    Vst::ParamValue PLUGIN_API plainParamToNormalized (Vst::ParamID id, Vst::ParamValue value) override
    {
        return shielded (0.0, [&] { return controller->plainParamToNormalized (id, value); });
    }
    Vst::ParamValue PLUGIN_API getParamNormalized (Vst::ParamID id) override
    {
        return shielded (0.0, [&] { return controller->getParamNormalized (id); });
    }
    // A parameter never holds a value that is not a finite number.
    tresult PLUGIN_API setParamNormalized (Vst::ParamID id, Vst::ParamValue value) override
    {
        return shielded (tresult { kInternalError }, [&]() -> tresult {
            return std::isfinite (value) ? controller->setParamNormalized (id, value) : kInvalidArgument;
        });
    }
    tresult PLUGIN_API setComponentHandler (Vst::IComponentHandler* handler) override
    {
        return shielded (tresult { kInternalError }, [&]() -> tresult { return controller->setComponentHandler (handler); });
    }
    IPlugView* PLUGIN_API createView (FIDString name) override
    {
        return shielded (static_cast<IPlugView*> (nullptr), [&] { return name == nullptr ? nullptr : controller->createView (name); });
    }

    // IEditController2
    tresult PLUGIN_API setKnobMode (Vst::KnobMode mode) override
    {
        return shielded (tresult { kInternalError }, [&]() -> tresult { return controller2->setKnobMode (mode); });
    }
    tresult PLUGIN_API openHelp (TBool onlyCheck) override
    {
        return shielded (tresult { kInternalError }, [&]() -> tresult { return controller2->openHelp (onlyCheck); });
    }
    tresult PLUGIN_API openAboutBox (TBool onlyCheck) override
    {
        return shielded (tresult { kInternalError }, [&]() -> tresult { return controller2->openAboutBox (onlyCheck); });
    }

    // IMidiMapping: the framework indexes its table by channel and controller unchecked.
    tresult PLUGIN_API getMidiControllerAssignment (int32 bus, int16 channel, Vst::CtrlNumber number, Vst::ParamID& id) override
    {
        return shielded (tresult { kInternalError }, [&]() -> tresult {
            // Channels count from 0, so 15 is the last one accepted and 16 is refused.
            // kCountCtrlNumber is a count, hence itself out of range. A refused pair leaves id
            // unwritten.
            if (channel < 0 || channel >= 16 || number < 0 || number >= Vst::kCountCtrlNumber)
                return kResultFalse;
            return midiMapping->getMidiControllerAssignment (bus, channel, number, id);
        });
    }

    // IInfoListener
    tresult PLUGIN_API setChannelContextInfos (Vst::IAttributeList* list) override
    {
        return shielded (tresult { kInternalError }, [&]() -> tresult { return list == nullptr ? kInvalidArgument : infoListener->setChannelContextInfos (list); });
    }

#if QUORVANE_VST3_HAS_REMAP_PARAM_ID
    tresult PLUGIN_API getCompatibleParamID (const TUID replaced, Vst::ParamID oldId, Vst::ParamID& newId) override
    {
        return shielded (tresult { kInternalError }, [&]() -> tresult { return replaced == nullptr ? kInvalidArgument : remap->getCompatibleParamID (replaced, oldId, newId); });
    }
#endif

private:
    friend class SharedInterfaces<GuardedController>;

    // guard builds this class only for an object that has IEditController. The pointers after it
    // may be null, and queryInterface then does not offer the interface.
    Vst::IEditController* const controller;
    Vst::IEditController2* const controller2;
    Vst::IMidiMapping* const midiMapping;
    Vst::ChannelContext::IInfoListener* const infoListener;
#if QUORVANE_VST3_HAS_REMAP_PARAM_ID
    Vst::IRemapParamID* const remap;
#endif
    // Stays 0 unless the constructor found the controller; 0 is never taken for a live one.
    int64 address = 0;
};
} // namespace

//==============================================================================
AudioGate::Block::Block (AudioGate& owner) noexcept : gate (owner)
{
    // Announces the block first and looks for a lifecycle call second, while Lifecycle raises its
    // flag first and looks for a block second. With sequentially consistent order at least one of
    // them then sees the other. If the block looked first, both could find the way free and run
    // together.
    gate.processing.store (true);
    // When both arrive at once it is the block that gives way: it lowers its flag below and does
    // not wait, which is what ends the wait in Lifecycle.
    isIn = ! gate.changing.load();
    if (isIn)
        gate.blockThread.store (std::this_thread::get_id());
    else
        gate.processing.store (false);
}

AudioGate::Block::~Block()
{
    // A block that was turned away lowered the flag in its constructor, so there is nothing left
    // to undo.
    if (! isIn)
        return;
    // The thread is cleared while `processing` is still up. The other way round, a block starting
    // on another thread could record its ID in between and have it wiped here. An empty ID equals
    // that of no running thread.
    gate.blockThread.store (std::thread::id {});
    gate.processing.store (false);
}

AudioGate::Lifecycle::Lifecycle (AudioGate& owner) : gate (owner), oneAtATime (owner.lifecycle)
{
    // The lifecycle lock is already held when this body runs, so only one caller at a time owns
    // `changing`. From here on new blocks are turned away, and the loop only has to outlast the
    // one already running.
    gate.changing.store (true);
    while (gate.processing.load())
        std::this_thread::yield();
}

// The body runs before the members are destroyed, so the flag falls while the lock is still held.
// If the lock went first, this store could wipe out the flag just raised by the next lifecycle
// call.
AudioGate::Lifecycle::~Lifecycle() { gate.changing.store (false); }

bool AudioGate::isInsideBlock() const noexcept
{
    // True only on the thread that is running the block. Other threads get false even while a
    // block runs, so their lifecycle calls wait instead of being refused.
    return processing.load() && blockThread.load() == std::this_thread::get_id();
}

//==============================================================================
GuardedObject::GuardedObject (FUnknown* frameworkObject) noexcept
    : framework (frameworkObject),
      frameworkConnection (lookUp<Vst::IConnectionPoint> (frameworkObject)),
      frameworkUnits (lookUp<Vst::IUnitInfo> (frameworkObject))
{
}

// The constructor adds no reference, so the guard takes over the one that came with the pointer
// and gives it back here.
GuardedObject::~GuardedObject() { framework->release(); }

uint32 GuardedObject::dropReference() noexcept
{
    // The new count is kept in a local because the object, and its counter with it, is gone after
    // the delete. This also means that a guard has to be created with new.
    const auto left = --references;
    if (left == 0)
        delete this;
    return left;
}

// Hands out the address as a GuardedObject, the very type innermost casts back to. Going through
// void* with any other base of the guard would give a wrong address.
bool GuardedObject::answersAsGuard (const TUID interfaceId, void** object) noexcept
{
    if (! sameId (interfaceId, guardQuery))
        return false;
    *object = this;
    return true;
}

Vst::IConnectionPoint* GuardedObject::innermost (Vst::IConnectionPoint* connection)
{
    void* guard = nullptr;
    // An object that is no guard does not know the query and is returned as it came. So is a guard
    // whose framework object has no connection point. The guard found here is not released,
    // because answering this query adds no reference.
    if (connection->queryInterface (guardQuery, &guard) == kResultOk && guard != nullptr)
        if (auto* inner = static_cast<GuardedObject*> (guard)->frameworkConnection)
            return inner;
    return connection;
}

// Returns what the host should hold in place of the framework's object. A new guard takes over the
// caller's reference to that object, so the caller must not release it as well.
FUnknown* guard (FUnknown* framework, FIDString classId)
{
    // Tested before the controller, so an object with all three interfaces becomes a component
    // guard, which does not offer IEditController. The pointer goes out as IComponent, the same
    // one queryInterface gives as the guard's identity.
    if (lookUp<Vst::IComponent> (framework) != nullptr && lookUp<Vst::IAudioProcessor> (framework) != nullptr)
        return static_cast<Vst::IComponent*> (new GuardedComponent (framework));
    if (lookUp<Vst::IEditController> (framework) != nullptr)
        return static_cast<Vst::IEditController*> (new GuardedController (framework, classId));
    // An object in neither role goes back as it is, and its reference stays with the caller.
    return framework;
}
} // namespace quorvane::boundary
