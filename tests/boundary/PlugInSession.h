/*
 * Loads the plug-in's shared object, builds a connected component and controller from its factory,
 * and turns a crash, hang or failure inside a forked child into a line of text for the parent.
 * Bundle yields the factory, Instance takes it and holds the references to release, and start and
 * stop carry the component through its processing states. inChild wraps any function that returns
 * an empty string for success, so a session can build both objects inside the child.
 */
#pragma once

// The plug-in's side of a session through the raw VST3 ABI: the bundle's shared object, one
// instance of it made and connected as a host makes it, and a child process to run a session in,
// so that whatever the plug-in does to the process stays there.
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <csignal>
#include <dlfcn.h>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace quorvane::boundarytest
{
using namespace Steinberg;

inline const std::string binary = std::string (QUORVANE_TEST_BUNDLE) + "/Contents/x86_64-linux/Quorvane.so";
constexpr double sampleRate = 48000.0;
constexpr int32 announced = 512;

// queryInterface adds a reference, so the caller must release what this returns. A null object or
// an unsupported interface gives null.
template <typename Interface>
Interface* ask (FUnknown* object)
{
    void* found = nullptr;
    if (object == nullptr || object->queryInterface (Interface::iid, &found) != kResultOk)
        return nullptr;
    return static_cast<Interface*> (found);
}

// Keeps the low byte of each UTF-16 unit, so only ASCII titles come through unchanged. It stops at
// the terminator, or after 128 units when there is none.
inline std::string ascii (const Vst::String128 text)
{
    std::string result;
    for (int i = 0; i < 128 && text[i] != 0; ++i)
        result += static_cast<char> (text[i]);
    return result;
}

// One instance: component and controller from the bundle's factory, initialised (with the host's
// context, where one is given) and connected as a host does.
struct Instance
{
    // If the component can't be made, the pointers stay null and the destructor has nothing to
    // undo. If only the controller fails, the component stays usable but unconnected.
    explicit Instance (IPluginFactory& factory, FUnknown* hostContext = nullptr)
    {
        PClassInfo info {};
        for (int32 i = 0; i < factory.countClasses(); ++i)
            if (factory.getClassInfo (i, &info) == kResultOk && std::string (info.category) == kVstAudioEffectClass)
                break;
        void* created = nullptr;
        if (factory.createInstance (info.cid, Vst::IComponent::iid, &created) != kResultOk)
            return;
        component = static_cast<Vst::IComponent*> (created);
        component->initialize (hostContext);
        processor = ask<Vst::IAudioProcessor> (component);
        TUID controllerClass {};
        component->getControllerClassId (controllerClass);
        if (factory.createInstance (controllerClass, Vst::IEditController::iid, &created) == kResultOk)
        {
            controller = static_cast<Vst::IEditController*> (created);
            controller->initialize (hostContext);
            componentPoint = ask<Vst::IConnectionPoint> (component);
            controllerPoint = ask<Vst::IConnectionPoint> (controller);
            // Each side is told only of its own peer, so both calls are needed for messages to
            // travel in both directions.
            componentPoint->connect (controllerPoint);
            controllerPoint->connect (componentPoint);
        }
    }

    ~Instance()
    {
        // Undoes the constructor: the points are disconnected while both sides still live, and
        // each side is terminated before its last reference here goes. The processor and the
        // points are references of their own from ask.
        if (controller != nullptr)
        {
            componentPoint->disconnect (controllerPoint);
            controllerPoint->disconnect (componentPoint);
            componentPoint->release();
            controllerPoint->release();
            controller->terminate();
            controller->release();
        }
        if (component != nullptr)
        {
            processor->release();
            component->terminate();
            component->release();
        }
    }

    Instance (const Instance&) = delete;
    Instance& operator= (const Instance&) = delete;

    // The largest value is the upper limit on samples per block. VST3 expects this call while the
    // component is inactive, which is why start makes it first.
    tresult setup (int32 largest, double rate = sampleRate)
    {
        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, largest, rate };
        return processor->setupProcessing (setup);
    }

    void start (int32 largest = announced, double rate = sampleRate)
    {
        setup (largest, rate);
        component->activateBus (Vst::kAudio, Vst::kInput, 0, true);
        component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);
        component->setActive (true);
        processor->setProcessing (true);
    }

    // The reverse of start: processing ends before the component is deactivated.
    void stop()
    {
        processor->setProcessing (false);
        component->setActive (false);
    }

    // Matches the whole title exactly and returns the first hit; kNoParamId means no title
    // matched. It needs a controller.
    Vst::ParamID parameter (const std::string& title)
    {
        for (int32 i = 0; i < controller->getParameterCount(); ++i)
        {
            Vst::ParameterInfo info {};
            if (controller->getParameterInfo (i, info) == kResultOk && ascii (info.title) == title)
                return info.id;
        }
        return Vst::kNoParamId;
    }

    Vst::IComponent* component = nullptr;
    Vst::IAudioProcessor* processor = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
};

// The shared object, loaded once per child.
struct Bundle
{
    Bundle()
    {
        // RTLD_NOW makes an unresolved symbol fail here rather than in the middle of a session,
        // and RTLD_LOCAL keeps the plug-in's symbols out of later lookups by other libraries.
        handle = dlopen (binary.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return;
        entry = reinterpret_cast<IPluginFactory* (*) ()> (dlsym (handle, "GetPluginFactory"));
        factory = entry != nullptr ? entry() : nullptr;
    }

    void* handle = nullptr;
    IPluginFactory* (*entry)() = nullptr;
    IPluginFactory* factory = nullptr;
};

// Runs the session in a child with a time limit. Returns what went wrong, or nothing.
inline std::string inChild (const std::function<std::string()>& session, int seconds)
{
    int reportPipe[2];
    if (pipe (reportPipe) != 0)
        return "no pipe";
    const auto child = fork();
    if (child == 0)
    {
        close (reportPipe[0]);
        // SIGALRM's default action kills the child, so even a session stuck in a loop ends.
        alarm (static_cast<unsigned> (seconds));
        const auto failure = session();
        if (! failure.empty() && write (reportPipe[1], failure.data(), failure.size()) < 0)
            _exit (3);
        // _exit skips the exit handlers and static destructors that the child inherited from the
        // parent.
        _exit (failure.empty() ? 0 : 1);
    }
    // The parent must drop its own write end, or the read loop below would never see the end of
    // the pipe.
    close (reportPipe[1]);
    std::string report;
    char chunk[256];
    // Reading to the end comes before waitpid, because a report larger than the pipe's buffer
    // would otherwise leave the child blocked in write.
    for (ssize_t got; (got = read (reportPipe[0], chunk, sizeof (chunk))) > 0;)
        report.append (chunk, static_cast<size_t> (got));
    close (reportPipe[0]);
    int status = 0;
    waitpid (child, &status, 0);
    if (WIFSIGNALED (status))
        return WTERMSIG (status) == SIGALRM ? "did not end within " + std::to_string (seconds) + " s" : "died of signal " + std::to_string (WTERMSIG (status));
    // A session that returns text exits with 1 and its text is the result. With no text, an exit
    // code of 3 reads "exited with 3".
    if (WEXITSTATUS (status) != 0)
        return report.empty() ? "exited with " + std::to_string (WEXITSTATUS (status)) : report;
    return {};
}
} // namespace quorvane::boundarytest
