// The bundle's VST3 factory read directly through the SDK interfaces, as a host's scanner reads
// it, and the moduleinfo.json that scanners read instead where the bundle carries one: vendor,
// flags, and the classes with the identifiers that saved projects refer to. Changing any of these
// would orphan every project that uses the plug-in.
#include "support/FrameworkFacts.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#if defined(__linux__)
 #include <pluginterfaces/base/ipluginbase.h>
 #if __has_include(<public.sdk/source/vst/moduleinfo/moduleinfoparser.h>)
  #include <public.sdk/source/vst/moduleinfo/moduleinfoparser.h>
  // Loads the plug-in's shared library on Linux, asks its factory for vendor and classes, and
  // compares them with one table of expected classes; a second test holds moduleinfo.json to the
  // same table. The recorded framework facts decide how many table entries apply and whether the
  // JSON file should exist at all. LoadedModule keeps the library open and entered while the
  // factory is in use. This macro is set only where the SDK's parser header is found; elsewhere it
  // counts as 0 in the #if further down.
  #define QUORVANE_HAS_MODULEINFO_PARSER 1
 #endif

 #include <dlfcn.h>

 #include <array>
 #include <sstream>
 #include <string>
 #include <tuple>

namespace
{
using namespace Steinberg;

const juce::File bundle { QUORVANE_TEST_BUNDLE };

// Each class identifier is four big-endian words: two that the framework fixes for the kind of
// class (for a plug-in that replaces no VST2 plug-in), the manufacturer code "Vrln" and the
// plug-in code "Qrvn". The factory lists the classes in this order.
struct ExpectedClass
{
    const char* category;
    std::array<uint32, 4> id;
    // Joined with "|", as the factory reports them; the JSON lists them separately, so that test
    // joins them before comparing.
    const char* subCategories;
};

// Only the first factoryClasses entries are compared, so with two classes the last row goes
// unused. Both tests go by index, which makes the order part of the check.
const std::array<ExpectedClass, 3> expectedClasses { {
    { "Audio Module Class", { 0xABCDEF01u, 0x9182FAEBu, 0x56726C6Eu, 0x5172766Eu }, "Fx|Stereo" },
    { "Component Controller Class", { 0xABCDEF01u, 0x1234ABCDu, 0x56726C6Eu, 0x5172766Eu }, "Fx|Stereo" },
    { "Plugin Compatibility Class", { 0xABCDEF01u, 0xC0DEF00Du, 0x56726C6Eu, 0x5172766Eu }, "" },
} };

// Shifts the bytes in from the left: 0x56, 0x72, 0x6C, 0x6E grow through 0x5672 and 0x56726C to
// 0x56726C6E. The cast to unsigned char matters because TUID holds plain char, signed on x86: a
// byte such as 0xAB would otherwise be sign-extended and overwrite the bits above it.
std::array<uint32, 4> words (const TUID id)
{
    std::array<uint32, 4> result {};
    for (size_t w = 0; w < 4; ++w)
        for (size_t b = 0; b < 4; ++b)
            result[w] = (result[w] << 8) | static_cast<unsigned char> (id[w * 4 + b]);
    return result;
}

// Follows the order a VST3 host uses on Linux: open the library, call ModuleEntry, then fetch the
// factory. Each step that fails leaves its field at the default, so the test can tell how far
// loading got.
struct LoadedModule
{
    LoadedModule()
    {
        const auto binary = bundle.getChildFile ("Contents/x86_64-linux/Quorvane.so");
        // RTLD_NOW resolves the library's functions at once, so a missing symbol fails here and
        // not at a later call. RTLD_LOCAL keeps the plug-in's symbols out of the lookup for other
        // libraries.
        handle = dlopen (binary.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return;
        if (auto* entry = reinterpret_cast<bool (*) (void*)> (dlsym (handle, "ModuleEntry")))
            entered = entry (handle);
        if (auto* get = reinterpret_cast<IPluginFactory* (*) ()> (dlsym (handle, "GetPluginFactory")))
            factory = get();
    }

    // Undoes the constructor in reverse. The factory's code lives in the library, so it has to be
    // released before ModuleExit and dlclose. ModuleExit is called only if ModuleEntry reported
    // success.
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

// Uses EXPECT_NE because a fatal assertion cannot return from a function with a result; callers
// stop on the null pointer themselves.
const quorvane::testing::FrameworkFacts* facts()
{
    const auto* found = quorvane::testing::factsOfThisFramework();
    EXPECT_NE (found, nullptr) << "nothing recorded about JUCE " << quorvane::testing::thisFrameworkVersion();
    return found;
}
} // namespace

TEST (Vst3Factory, PublishesTheVendorAndEachClassInOrderWithItsStableId)
{
    const auto* framework = facts();
    ASSERT_NE (framework, nullptr);
    const LoadedModule module;
    // The constructor returns right after a failed dlopen, so dlerror still describes that
    // failure.
    ASSERT_NE (module.handle, nullptr) << dlerror();
    ASSERT_TRUE (module.entered);
    ASSERT_NE (module.factory, nullptr);

    PFactoryInfo info {};
    ASSERT_EQ (module.factory->getFactoryInfo (&info), kResultOk);
    EXPECT_STREQ (info.vendor, "Vorlen Plugins");
    EXPECT_STREQ (info.url, "");
    EXPECT_STREQ (info.email, "");
    EXPECT_EQ (info.flags, PFactoryInfo::kUnicode);

    // JUCE 8 lists its "Plugin Compatibility Class" after the two of JUCE 7.
    ASSERT_EQ (module.factory->countClasses(), framework->factoryClasses);
    // Asks the factory for the newer interface and holds a reference to it. Being declared after
    // the module, it is destroyed first and lets go while the library is still open.
    FUnknownPtr<IPluginFactory2> factory2 (module.factory);
    ASSERT_TRUE (factory2);
    for (int32 i = 0; i < framework->factoryClasses; ++i)
    {
        const auto& expected = expectedClasses.at (static_cast<size_t> (i));
        PClassInfo classInfo {};
        PClassInfo2 classInfo2 {};
        ASSERT_EQ (module.factory->getClassInfo (i, &classInfo), kResultOk);
        ASSERT_EQ (factory2->getClassInfo2 (i, &classInfo2), kResultOk);
        // Both structures carry these four fields, so one loop body checks the older and the newer
        // answer against the same expectations.
        for (const auto& [category, name, cid, cardinality] : { std::tuple { classInfo.category, classInfo.name, classInfo.cid, classInfo.cardinality },
                                                                std::tuple { classInfo2.category, classInfo2.name, classInfo2.cid, classInfo2.cardinality } })
        {
            EXPECT_STREQ (category, expected.category);
            EXPECT_STREQ (name, "Quorvane") << expected.category;
            EXPECT_EQ (words (cid), expected.id) << expected.category;
            EXPECT_EQ (cardinality, PClassInfo::kManyInstances) << expected.category;
        }
        // Subcategories, vendor, version and class flags exist only in PClassInfo2, so they are
        // checked once, outside the inner loop.
        EXPECT_STREQ (classInfo2.subCategories, expected.subCategories) << expected.category;
        EXPECT_STREQ (classInfo2.vendor, "Vorlen Plugins") << expected.category;
        EXPECT_STREQ (classInfo2.version, "1.0.5") << expected.category;
        EXPECT_EQ (classInfo2.classFlags, 0u) << expected.category;
    }
}

TEST (Vst3ModuleInfo, DescribesTheSameFactoryForScanners)
{
    const auto* framework = facts();
    ASSERT_NE (framework, nullptr);
    const auto file = bundle.getChildFile ("Contents/Resources/moduleinfo.json");
    // For a framework recorded as not writing the file, its absence is the expectation. If the
    // file turns up after all, the recorded fact is out of date and the test fails.
    if (! framework->writesModuleInfo)
    {
        EXPECT_FALSE (file.exists()) << "JUCE " << quorvane::testing::thisFrameworkVersion() << " was not known to write it";
        return;
    }

 #if QUORVANE_HAS_MODULEINFO_PARSER
    // Read with the SDK's own parser, the one JUCE's scanner uses.
    ASSERT_TRUE (file.existsAsFile());
    // Collects the parser's messages, so that a failed parse is reported with its reason.
    std::ostringstream errors;
    const auto info = ModuleInfoLib::parseJson (file.loadFileAsString().toStdString(), &errors);
    ASSERT_TRUE (info.has_value()) << errors.str();

    EXPECT_EQ (info->name, "Quorvane");
    EXPECT_EQ (info->version, "1.0.5");
    EXPECT_EQ (info->factoryInfo.vendor, "Vorlen Plugins");
    EXPECT_EQ (info->factoryInfo.url, "");
    EXPECT_EQ (info->factoryInfo.email, "");
    EXPECT_EQ (info->factoryInfo.flags, PFactoryInfo::kUnicode);
    EXPECT_TRUE (info->compatibility.empty()) << "the plug-in replaces no older one";

    // Fatal, because the loop below uses the index of each listed class to look up its expected
    // entry.
    ASSERT_EQ (info->classes.size(), static_cast<size_t> (framework->factoryClasses));
    for (size_t i = 0; i < info->classes.size(); ++i)
    {
        const auto& listed = info->classes[i];
        const auto& expected = expectedClasses.at (i);
        juce::String cid;
        // Builds the 32 hex digits of the JSON form from the four words; the first class gives
        // ABCDEF019182FAEB56726C6E5172766E. Hex conversion drops leading zeros and writes lower
        // case, hence the padding to eight digits and the change to upper case.
        for (auto word : expected.id)
            cid << juce::String::toHexString (static_cast<juce::int64> (word)).paddedLeft ('0', 8).toUpperCase();
        EXPECT_EQ (listed.category, expected.category);
        EXPECT_EQ (listed.cid, cid.toStdString()) << expected.category;
        EXPECT_EQ (listed.name, "Quorvane") << expected.category;
        EXPECT_EQ (listed.vendor, "Vorlen Plugins") << expected.category;
        EXPECT_EQ (listed.version, "1.0.5") << expected.category;
        // "Fx" and "Stereo" become "Fx|Stereo", and an empty list stays the empty string that the
        // third class expects.
        std::string subCategories;
        for (const auto& subCategory : listed.subCategories)
            subCategories += (subCategories.empty() ? "" : "|") + subCategory;
        EXPECT_EQ (subCategories, expected.subCategories) << expected.category;
        EXPECT_EQ (listed.flags, 0u) << expected.category;
        EXPECT_EQ (listed.cardinality, PClassInfo::kManyInstances) << expected.category;
    }
 #else
    // Fails rather than skips, so a file that is written but cannot be read here does not count as
    // checked.
    FAIL() << "this JUCE writes moduleinfo.json but bundles no parser for it";
 #endif
}
#endif
