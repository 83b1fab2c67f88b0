// The bundle's VST3 factory read directly through the SDK interfaces, as a host's scanner
// reads it: vendor, flags, and the three classes with the identifiers that saved projects
// refer to. Changing any of these would orphan every project that uses the plug-in.
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#if defined(__linux__)
 JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wzero-as-null-pointer-constant", "-Wnon-virtual-dtor")
 #include <pluginterfaces/base/ipluginbase.h>
 JUCE_END_IGNORE_WARNINGS_GCC_LIKE

 #include <dlfcn.h>

 #include <array>
 #include <cstring>

namespace
{
using namespace Steinberg;

std::array<uint32, 4> words (const TUID id)
{
    std::array<uint32, 4> result {};
    for (size_t w = 0; w < 4; ++w)
        for (size_t b = 0; b < 4; ++b)
            result[w] = (result[w] << 8) | static_cast<unsigned char> (id[w * 4 + b]);
    return result;
}

struct LoadedModule
{
    LoadedModule()
    {
        const auto binary = juce::File (QUORVANE_TEST_BUNDLE).getChildFile ("Contents/x86_64-linux/Quorvane.so");
        handle = dlopen (binary.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return;
        if (auto* entry = reinterpret_cast<bool (*) (void*)> (dlsym (handle, "ModuleEntry")))
            entered = entry (handle);
        if (auto* get = reinterpret_cast<IPluginFactory* (*) ()> (dlsym (handle, "GetPluginFactory")))
            factory = get();
    }

    ~LoadedModule()
    {
        if (factory != nullptr)
            factory->release();
        if (entered)
            if (auto* exitModule = reinterpret_cast<bool (*)()> (dlsym (handle, "ModuleExit")))
                exitModule();
        if (handle != nullptr)
            dlclose (handle);
    }

    void* handle = nullptr;
    bool entered = false;
    IPluginFactory* factory = nullptr;
};
} // namespace

TEST (Vst3Factory, PublishesTheVendorAndTheThreeClassesWithStableIds)
{
    const LoadedModule module;
    ASSERT_NE (module.handle, nullptr) << dlerror();
    ASSERT_TRUE (module.entered);
    ASSERT_NE (module.factory, nullptr);

    PFactoryInfo info {};
    ASSERT_EQ (module.factory->getFactoryInfo (&info), kResultOk);
    EXPECT_STREQ (info.vendor, "Vorlen Plugins");
    EXPECT_STREQ (info.url, "");
    EXPECT_STREQ (info.email, "");
    EXPECT_EQ (info.flags, PFactoryInfo::kUnicode);

    struct Expected { const char* category; uint32 first; uint32 second; };
    const std::array<Expected, 3> expected { {
        { "Audio Module Class", 0xABCDEF01u, 0x9182FAEBu },
        { "Component Controller Class", 0xABCDEF01u, 0x1234ABCDu },
        { "Plugin Compatibility Class", 0xABCDEF01u, 0xC0DEF00Du },
    } };

    const auto count = module.factory->countClasses();
    ASSERT_GE (count, 2);
    for (int32 i = 0; i < count && i < 3; ++i)
    {
        PClassInfo classInfo {};
        ASSERT_EQ (module.factory->getClassInfo (i, &classInfo), kResultOk);
        const auto& e = expected[static_cast<size_t> (i)];
        EXPECT_STREQ (classInfo.category, e.category);
        if (i < 2)
        {
            EXPECT_STREQ (classInfo.name, "Quorvane");
            EXPECT_EQ (classInfo.cardinality, PClassInfo::kManyInstances);
        }
        const auto id = words (classInfo.cid);
        EXPECT_EQ (id[0], e.first) << e.category;
        EXPECT_EQ (id[1], e.second) << e.category;
        EXPECT_EQ (id[2], 0x56726C6Eu) << e.category << ": the manufacturer code Vrln";
        EXPECT_EQ (id[3], 0x5172766Eu) << e.category << ": the plug-in code Qrvn";
    }

    FUnknownPtr<IPluginFactory2> factory2 (module.factory);
    ASSERT_TRUE (factory2);
    PClassInfo2 audioClass {};
    ASSERT_EQ (factory2->getClassInfo2 (0, &audioClass), kResultOk);
    EXPECT_STREQ (audioClass.subCategories, "Fx|Stereo");
    EXPECT_STREQ (audioClass.vendor, "Vorlen Plugins");
    EXPECT_STREQ (audioClass.version, "1.0.5");
    EXPECT_EQ (audioClass.classFlags, 0u);
}
#endif
