# Faults inside JUCE's plug-in wrappers that our own code cannot avoid, because a host reaches
# them before the processor sees anything, each fixed in a copy in the build folder by the
# machinery in cmake/FrameworkFixing.cmake. Each fault is one call of quorvane_fix_framework:
#   FILES   the framework files that may hold it, by module path (releases move code between files)
#   FAULTY  the exact faulty text, found once in one of them
#   FIXED   its replacement
#   WHY     one sentence for the configure line
#   TEST    the test that shows the fault (Suite.Name, as ctest lists it: ctest -R Suite.Name)
#   UP_TO   optional: the last framework version known to hold the fault
# Each fix prints one configure line: fixed, already fixed in the framework, or, when the
# framework holds neither text, a warning that the fix needs a look.

# The host's calls into the VST3 go through the plug-in's own checks first (source/boundary/):
# the bundle's GetPluginFactory is ours, and hands out the framework's factory, component and
# controller behind guards. The framework's entry point stays, under a name of its own, for ours
# to call; were the text to change in a later release, the two entry points would clash at the
# link rather than the guards be left out unnoticed.
quorvane_fix_framework(
    FILES juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp
          juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp
    FAULTY [[extern "C" SMTG_EXPORT_SYMBOL IPluginFactory* PLUGIN_API GetPluginFactory()]]
    FIXED [[extern "C" IPluginFactory* PLUGIN_API quorvaneFrameworkPluginFactory();
extern "C" IPluginFactory* PLUGIN_API quorvaneFrameworkPluginFactory()]]
    WHY "the VST3 entry point is the plug-in's own, which checks every call before the framework sees it"
    TEST HostileHost.LeavesThePlugInPlaying)

# JUCE's VST3 wrapper up to 7.0.5 copies each bus's channel mapping, a std::vector, in every
# block it processes; 7.0.6 reads it by reference.
quorvane_fix_framework(
    FILES juce_audio_processors/format_types/juce_VST3Common.h
    FAULTY [[const auto mapping = map[busIndex];]]
    FIXED [[const auto& mapping = map[busIndex];]]
    WHY "the VST3 wrapper copied a channel mapping (one malloc and one free) in every block"
    TEST AudioThread.QuorvaneAllocatesNothingAndLocksOnlyWhereTheFrameworkDoes
    UP_TO 7.0.5)

# The VST3 wrapper finds its private data at the end of the host's component state by a 64-bit
# size stored there and subtracts it unchecked: a size larger than the state points the reader
# outside it. A size that does not fit is not private data it wrote, and the whole state goes to
# the plug-in.
quorvane_fix_framework(
    FILES juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp
          juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp
    FAULTY [[
                size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);

                if (privateDataSize > 0)
                    setJucePrivateStateInformation (buffer + size, static_cast<int> (privateDataSize));

                size -= sizeof (uint64);
]]
    FIXED [[
                if (size >= jucePrivDataIdentifierSize + 2 * sizeof (uint64)
                    && privateDataSize <= size - jucePrivDataIdentifierSize - 2 * sizeof (uint64))
                {
                    size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);

                    if (privateDataSize > 0)
                        setJucePrivateStateInformation (buffer + size, static_cast<int> (privateDataSize));

                    size -= sizeof (uint64);
                }
]]
    WHY "the VST3 wrapper read a project's private data at an unchecked offset"
    TEST HostedState.DamagedPrivateDataIsIgnoredAndOurBlockStillRestored)

# The private data is a binary ValueTree, whose reader trusts every count and size in it: a
# child or array count of 2^31 - 1, a 2 GiB value or nesting deep enough to overflow the stack
# all come from a few bytes. The wrapper only ever writes a tree with its bypass switch, so it
# reads only the two trees it can write and ignores anything else.
quorvane_fix_framework(
    FILES juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp
          juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp
    FAULTY [[
                auto privateData = ValueTree::readFromData (data, static_cast<size_t> (sizeInBytes));
                setBypassed (static_cast<bool> (privateData.getProperty ("Bypass", var (false))));
]]
    FIXED [[
                for (const auto bypassed : { false, true })
                {
                    ValueTree privateData (kJucePrivateDataIdentifier);
                    privateData.setProperty ("Bypass", var (bypassed), nullptr);
                    MemoryOutputStream written;
                    privateData.writeToStream (written);

                    if (written.getDataSize() == static_cast<size_t> (sizeInBytes)
                        && std::memcmp (written.getData(), data, written.getDataSize()) == 0)
                        setBypassed (bypassed);
                }
]]
    WHY "the VST3 wrapper read a project's private data with a reader that trusts its counts"
    TEST HostedState.DamagedPrivateDataIsIgnoredAndOurBlockStillRestored HostedState.TheBypassSwitchComesBackFromThePrivateData)


# JUCE's VST3 wrapper up to 7.0.5 takes the host's Linux run loop only from an editor's frame:
# until an editor opens, its own message thread looks for messages every millisecond, about a
# thousand wake-ups a second in an idle host. Later releases also take the run loop the host
# offers in the context it gives the factory, for as long as an object made with it lives; the
# three fixes below do the same: registration by run loop (where closing an editor takes back
# its own registration only: it took back every one of the same loop, and JUCE's hosting gives
# all editors one loop, so another instance's open editor stopped), the scope that holds it, and
# the component that holds the scope.
quorvane_fix_framework(
    FILES juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp
    FAULTY [[
    void registerHandlerForFrame (IPlugFrame* plugFrame)
    {
        if (auto* runLoop = getRunLoopFromFrame (plugFrame))
        {
            refreshAttachedEventLoop ([this, runLoop] { hostRunLoops.insert (runLoop); });
            updateCurrentMessageThread();
        }
    }

    void unregisterHandlerForFrame (IPlugFrame* plugFrame)
    {
        if (auto* runLoop = getRunLoopFromFrame (plugFrame))
            refreshAttachedEventLoop ([this, runLoop] { hostRunLoops.erase (runLoop); });
    }
]]
    FIXED [[
    void registerHandlerForFrame (IPlugFrame* plugFrame)
    {
        registerHandlerForRunLoop (getRunLoopFromFrame (plugFrame));
    }

    void unregisterHandlerForFrame (IPlugFrame* plugFrame)
    {
        unregisterHandlerForRunLoop (getRunLoopFromFrame (plugFrame));
    }

    void registerHandlerForRunLoop (Steinberg::Linux::IRunLoop* runLoop)
    {
        if (runLoop == nullptr)
            return;

        refreshAttachedEventLoop ([this, runLoop] { hostRunLoops.insert (runLoop); });
        updateCurrentMessageThread();
    }

    void unregisterHandlerForRunLoop (Steinberg::Linux::IRunLoop* runLoop)
    {
        if (runLoop == nullptr)
            return;

        refreshAttachedEventLoop ([this, runLoop]
        {
            const auto it = hostRunLoops.find (runLoop);

            if (it != hostRunLoops.end())
                hostRunLoops.erase (it);
        });
    }
]]
    WHY "the VST3 wrapper's event handler took a host's run loop only from an editor's frame, and closing an editor took back every registration of its loop"
    TEST HostRunLoop.AnIdleInstanceLeavesItsMessagesToTheHostsLoop HostedEditor.AnEditorLivesOnWhenAnotherInstancesEditorCloses
    UP_TO 7.0.5)

quorvane_fix_framework(
    FILES juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp
    FAULTY [[
HostMessageThreadState EventHandler::hostMessageThreadState;
]]
    FIXED [[
HostMessageThreadState EventHandler::hostMessageThreadState;

// The run loop a host context offers, attached for the life of an object made with that context.
class ScopedRunLoop
{
public:
    explicit ScopedRunLoop (FUnknown* hostContext)
    {
        runLoop.loadFrom (hostContext);
        eventHandler->registerHandlerForRunLoop (runLoop.get());
    }

    ~ScopedRunLoop()
    {
        eventHandler->unregisterHandlerForRunLoop (runLoop.get());
    }

private:
    ScopedJuceInitialiser_GUI libraryInitialiser;
    SharedResourcePointer<MessageThread> messageThread;
    SharedResourcePointer<EventHandler> eventHandler;
    VSTComSmartPtr<Steinberg::Linux::IRunLoop> runLoop;

    JUCE_DECLARE_NON_COPYABLE (ScopedRunLoop)
    JUCE_DECLARE_NON_MOVEABLE (ScopedRunLoop)
};
]]
    WHY "the VST3 wrapper could not hold the run loop of a host context for an object's life"
    TEST HostRunLoop.AnIdleInstanceLeavesItsMessagesToTheHostsLoop
    UP_TO 7.0.5)

# The component holds the run loop of the context the factory made it with, from the moment its
# host is known; it is let go after the processor it owns.
quorvane_fix_framework(
    FILES juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp
    FAULTY [[
    LockedVSTComSmartPtr<Vst::IHostApplication> host;
    LockedVSTComSmartPtr<JuceAudioProcessor> comPluginInstance;
]]
    FIXED [[
    LockedVSTComSmartPtr<Vst::IHostApplication> host;
    ScopedRunLoop scopedRunLoop { host.get() };
    LockedVSTComSmartPtr<JuceAudioProcessor> comPluginInstance;
]]
    WHY "the VST3 wrapper polled for messages every millisecond until an editor opened, though the host offered its run loop"
    TEST HostRunLoop.AnIdleInstanceLeavesItsMessagesToTheHostsLoop
    UP_TO 7.0.5)
