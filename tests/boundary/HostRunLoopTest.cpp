// An idle instance, no editor and no audio, in a host that offers its Linux run loop in the
// context it gives the factory, as JUCE's own hosting does: the plug-in's messages come through
// the host's loop, and no thread of the plug-in's own wakes every millisecond to look for them.
// The figures are counts over a window of time, not timings: a thread that polls every
// millisecond wakes hundreds of times a second even on a loaded machine, an idle one a few times.
#include "PlugInSession.h"
#include "ThreadFigures.h"

#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivsthostapplication.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <string>
#include <vector>

namespace quorvane::boundarytest
{
namespace
{
// The host's context with its run loop, which serves the descriptors the plug-in registers as a
// host's event loop does. It lives on the test's stack, so reference counting is left out.
class RunLoopHost final : public Vst::IHostApplication, public Linux::IRunLoop
{
public:
    tresult PLUGIN_API queryInterface (const TUID interfaceId, void** object) override
    {
        *object = nullptr;
        if (std::memcmp (interfaceId, FUnknown::iid, sizeof (TUID)) == 0 || std::memcmp (interfaceId, Vst::IHostApplication::iid, sizeof (TUID)) == 0)
            *object = static_cast<Vst::IHostApplication*> (this);
        else if (std::memcmp (interfaceId, Linux::IRunLoop::iid, sizeof (TUID)) == 0)
            *object = static_cast<Linux::IRunLoop*> (this);
        return *object != nullptr ? kResultOk : kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        const std::u16string ours = u"Run loop host";
        std::copy (ours.begin(), ours.end(), name);
        name[ours.size()] = 0;
        return kResultOk;
    }
    tresult PLUGIN_API createInstance (TUID, TUID, void** object) override
    {
        *object = nullptr;
        return kNoInterface;
    }

    tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor descriptor) override
    {
        if (handler == nullptr)
            return kInvalidArgument;
        handlers.push_back ({ handler, descriptor });
        ++registrations;
        return kResultOk;
    }
    tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
    {
        handlers.erase (std::remove_if (handlers.begin(), handlers.end(), [&] (const auto& registered) { return registered.handler == handler; }), handlers.end());
        return kResultOk;
    }
    tresult PLUGIN_API registerTimer (Linux::ITimerHandler*, Linux::TimerInterval) override { return kNotImplemented; }
    tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler*) override { return kNotImplemented; }

    // Waits on the registered descriptors for the time given and calls the handler of each one
    // that is ready. Returns how many calls were made.
    int serve (std::chrono::milliseconds time)
    {
        int calls = 0;
        const auto end = std::chrono::steady_clock::now() + time;
        for (auto now = std::chrono::steady_clock::now(); now < end; now = std::chrono::steady_clock::now())
        {
            std::vector<pollfd> waiting;
            for (const auto& registered : handlers)
                waiting.push_back ({ registered.descriptor, POLLIN, 0 });
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (end - now).count();
            if (poll (waiting.data(), waiting.size(), static_cast<int> (left) + 1) <= 0)
                continue;
            // A handler may register or unregister while it is called: each ready descriptor is
            // looked up again.
            for (const auto& ready : waiting)
                if ((ready.revents & (POLLIN | POLLHUP | POLLERR)) != 0)
                    for (size_t i = 0; i < handlers.size(); ++i)
                        if (handlers[i].descriptor == ready.fd)
                        {
                            handlers[i].handler->onFDIsSet (ready.fd);
                            ++calls;
                            break;
                        }
        }
        return calls;
    }

    int registrations = 0;

private:
    struct Registered
    {
        Linux::IEventHandler* handler;
        Linux::FileDescriptor descriptor;
    };
    std::vector<Registered> handlers;
};

// Loads the bundle into the host, makes an instance and serves it for a few seconds. Returns what
// went wrong, or nothing.
std::string idleInstanceInRunLoopHost()
{
    const auto hostThreads = testkit::threadsNow();
    RunLoopHost host;
    Bundle bundle;
    auto* factory = ask<IPluginFactory3> (bundle.factory);
    if (factory == nullptr)
        return "the bundle gives no IPluginFactory3";
    factory->setHostContext (static_cast<Vst::IHostApplication*> (&host));
    Instance instance (*bundle.factory, static_cast<Vst::IHostApplication*> (&host));
    if (instance.controller == nullptr)
        return "no instance";
    // Loading and the first messages are not idling.
    host.serve (std::chrono::milliseconds (500));

    constexpr double seconds = 3.0;
    const auto before = testkit::threadsNow();
    const auto served = host.serve (std::chrono::milliseconds (static_cast<int> (seconds * 1000.0)));
    const auto after = testkit::threadsNow();

    std::string failure;
    if (host.registrations == 0)
        failure += "the plug-in gave the host's run loop no descriptor; ";
    // The framework's own timers (the parameter flush backs off to 500 ms) post a few messages a
    // second, and the X display's events come on top (many, while other clients use the display);
    // none at all means the loop serves nothing, a descriptor left ready a busy loop.
    if (served < 1 || served > 5000 * seconds)
        failure += "the host's loop served the plug-in " + std::to_string (served) + " times in " + std::to_string (seconds) + " s; ";
    for (const auto& [id, now] : after)
    {
        const auto then = before.find (id);
        if (hostThreads.count (id) != 0 || then == before.end())
            continue;
        const auto perSecond = static_cast<double> (now.wakeUps - then->second.wakeUps) / seconds;
        if (perSecond > 100.0)
            failure += "the plug-in's thread " + std::to_string (id) + " (" + now.name + ") woke " + std::to_string (perSecond) + " times a second; ";
    }
    return failure;
}

TEST (HostRunLoop, AnIdleInstanceLeavesItsMessagesToTheHostsLoop)
{
    EXPECT_EQ (inChild (idleInstanceInRunLoopHost, 60), "");
}
} // namespace
} // namespace quorvane::boundarytest
