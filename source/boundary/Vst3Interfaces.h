#pragma once

// The VST3 interfaces the boundary stands in for, from the VST3 SDK copy that comes with the
// framework. Their IDs are defined once, in the framework's VST3 wrapper that the bundle links.
#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstchannelcontextinfo.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>
#include <pluginterfaces/vst/ivstunits.h>

// Newer SDK copies let a plug-in map the parameter IDs of the plug-in it replaces.
#if __has_include(<pluginterfaces/vst/ivstremapparamid.h>)
 #include <pluginterfaces/vst/ivstremapparamid.h>
 #define QUORVANE_VST3_HAS_REMAP_PARAM_ID 1
#else
 #define QUORVANE_VST3_HAS_REMAP_PARAM_ID 0
#endif

#include <cstring>

namespace quorvane::boundary
{
inline bool sameId (const Steinberg::TUID a, const Steinberg::TUID b) noexcept { return std::memcmp (a, b, sizeof (Steinberg::TUID)) == 0; }

// Looks an interface up on an object the caller holds a reference to anyway, so the reference the
// query adds is given back at once.
template <typename Interface>
Interface* lookUp (Steinberg::FUnknown* object) noexcept
{
    void* found = nullptr;
    if (object == nullptr || object->queryInterface (Interface::iid, &found) != Steinberg::kResultOk || found == nullptr)
        return nullptr;
    auto* interface = static_cast<Interface*> (found);
    interface->release();
    return interface;
}
} // namespace quorvane::boundary
