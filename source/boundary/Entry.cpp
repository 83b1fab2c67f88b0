// The bundle's VST3 entry point. The framework's own is built under another name (see
// cmake/FrameworkFixes.cmake); the host gets the framework's factory behind a guard, and through
// it the framework's component and controller behind theirs (Guards.h).
#include "Guards.h"
#include "editor/WindowManagerAtoms.h"

#include <mutex>

extern "C" Steinberg::IPluginFactory* PLUGIN_API quorvaneFrameworkPluginFactory();

namespace quorvane::boundary
{
namespace
{
using namespace Steinberg;

class GuardedFactory;
std::mutex factoryMutex;
GuardedFactory* currentFactory = nullptr;

// One factory for the process, as the SDK's own entry point keeps it: each GetPluginFactory
// adds a reference, and the last release lets it go.
class GuardedFactory final : public IPluginFactory3
{
public:
    explicit GuardedFactory (IPluginFactory* frameworkFactory) noexcept
        : factory (frameworkFactory), factory2 (lookUp<IPluginFactory2> (frameworkFactory)), factory3 (lookUp<IPluginFactory3> (frameworkFactory))
    {
    }

    ~GuardedFactory() { factory->release(); }

    tresult PLUGIN_API queryInterface (const TUID interfaceId, void** object) override
    {
        return shielded (tresult { kInternalError }, [&]() -> tresult {
            if (interfaceId == nullptr || object == nullptr)
                return kInvalidArgument;
            *object = nullptr;
            if (sameId (interfaceId, FUnknown::iid) || sameId (interfaceId, IPluginFactory::iid))
                *object = static_cast<IPluginFactory*> (this);
            else if ((sameId (interfaceId, IPluginFactory2::iid) && factory2 != nullptr) || (sameId (interfaceId, IPluginFactory3::iid) && factory3 != nullptr))
                *object = this;
            if (*object == nullptr)
                return kNoInterface;
            addRef();
            return kResultOk;
        });
    }

    uint32 PLUGIN_API addRef() override { return ++references; }

    uint32 PLUGIN_API release() override
    {
        const std::lock_guard<std::mutex> lock (factoryMutex);
        const auto left = --references;
        if (left == 0)
        {
            currentFactory = nullptr;
            delete this;
        }
        return left;
    }

    tresult PLUGIN_API getFactoryInfo (PFactoryInfo* info) override
    {
        return shielded (tresult { kInternalError }, [&]() -> tresult { return info == nullptr ? kInvalidArgument : factory->getFactoryInfo (info); });
    }
    int32 PLUGIN_API countClasses() override
    {
        return shielded (0, [&] { return factory->countClasses(); });
    }
    tresult PLUGIN_API getClassInfo (int32 index, PClassInfo* info) override
    {
        return classCall (index, info, [&] { return factory->getClassInfo (index, info); });
    }
    tresult PLUGIN_API getClassInfo2 (int32 index, PClassInfo2* info) override
    {
        return classCall (index, info, [&] { return factory2 == nullptr ? kNotImplemented : factory2->getClassInfo2 (index, info); });
    }
    tresult PLUGIN_API getClassInfoUnicode (int32 index, PClassInfoW* info) override
    {
        return classCall (index, info, [&] { return factory3 == nullptr ? kNotImplemented : factory3->getClassInfoUnicode (index, info); });
    }
    tresult PLUGIN_API setHostContext (FUnknown* context) override
    {
        return shielded (tresult { kInternalError }, [&]() -> tresult { return factory3 == nullptr ? kNotImplemented : factory3->setHostContext (context); });
    }

    tresult PLUGIN_API createInstance (FIDString classId, FIDString interfaceId, void** object) override
    {
        return shielded (tresult { kInternalError }, [&]() -> tresult {
            if (object == nullptr)
                return kInvalidArgument;
            *object = nullptr;
            if (classId == nullptr || interfaceId == nullptr)
                return kInvalidArgument;
            void* created = nullptr;
            const auto result = factory->createInstance (classId, interfaceId, &created);
            if (result != kResultOk || created == nullptr)
                return result != kResultOk ? result : kResultFalse;
            // Whichever interface was asked for, the guard takes the object by its identity.
            auto* asked = static_cast<FUnknown*> (created);
            void* identity = nullptr;
            const auto found = asked->queryInterface (FUnknown::iid, &identity);
            asked->release();
            if (found != kResultOk || identity == nullptr)
                return kNoInterface;
            auto* guarded = guard (static_cast<FUnknown*> (identity), classId);
            const auto answered = guarded->queryInterface (interfaceId, object);
            guarded->release();
            return answered;
        });
    }

private:
    // The framework reads a class's entry by index unchecked.
    template <typename Info, typename Call>
    tresult classCall (int32 index, Info* info, Call&& call) noexcept
    {
        return shielded (tresult { kInternalError }, [&]() -> tresult {
            if (info == nullptr || index < 0 || index >= factory->countClasses())
                return kInvalidArgument;
            return call();
        });
    }

    IPluginFactory* const factory;
    IPluginFactory2* const factory2;
    IPluginFactory3* const factory3;
    std::atomic<uint32> references { 1 };
};
} // namespace
} // namespace quorvane::boundary

extern "C" SMTG_EXPORT_SYMBOL Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory()
{
    using namespace quorvane::boundary;
    return shielded (static_cast<Steinberg::IPluginFactory*> (nullptr), []() -> Steinberg::IPluginFactory* {
        const std::lock_guard<std::mutex> lock (factoryMutex);
        if (currentFactory != nullptr)
        {
            currentFactory->addRef();
            return currentFactory;
        }
        // A host on an X server where no window manager has run must still get the editor's
        // window. The framework reads those atoms once, when its message thread first talks to
        // the display, which may be long before a window: they are made before the framework
        // does anything.
        quorvane::editor::prepareWindowManagerAtoms();
        auto* framework = quorvaneFrameworkPluginFactory();
        if (framework == nullptr)
            return nullptr;
        currentFactory = new GuardedFactory (framework);
        return currentFactory;
    });
}
