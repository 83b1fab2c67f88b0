// The VST3 SDK's interface IDs and FUID code, compiled into the test host as into any host.
#include <pluginterfaces/base/funknown.cpp>
#include <pluginterfaces/base/coreiids.cpp>
#include <public.sdk/source/vst/vstinitiids.cpp>

// The Linux run loop's ID, which the SDK leaves to the host to define.
#include <pluginterfaces/gui/iplugview.h>

namespace Steinberg
{
DEF_CLASS_IID (Linux::IRunLoop)
}
