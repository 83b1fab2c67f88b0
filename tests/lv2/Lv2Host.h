#pragma once

// A small LV2 host on lilv, enough to drive the built bundle the way LV2 hosts do: the world is
// loaded from one private folder only, the nine parameters are control ports the host writes
// before a block, and a session keeps their values in lilv's state files.
#include <lilv/lilv.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quorvane::lv2test
{
// The URI under which the plug-in is built.
const std::string& pluginUri();

// The folder LV2 hosts are pointed at in the tests: it holds the built bundle and nothing else.
const std::string& privateLv2Path();

class UridMap
{
public:
    UridMap();

    LV2_URID map (const char* uri);
    const char* unmap (LV2_URID urid);

    LV2_URID_Map mapFeature;
    LV2_URID_Unmap unmapFeature;

private:
    std::mutex lock;
    std::vector<std::unique_ptr<std::string>> uris; // a URID is its index + 1
};

// A lilv world that sees only the given folders (by default the private one).
class Lv2World
{
public:
    explicit Lv2World (const std::string& lv2Path = privateLv2Path());
    ~Lv2World();
    Lv2World (const Lv2World&) = delete;
    Lv2World& operator= (const Lv2World&) = delete;

    LilvWorld* get() const { return world; }
    const LilvPlugin* plugin() const; // ours, or null when the world does not have it
    UridMap& urids() { return uridMap; }

    // lilv nodes, freed with the world.
    const LilvNode* uri (const std::string& text);

private:
    LilvWorld* world = nullptr;
    UridMap uridMap;
    std::map<std::string, LilvNode*> nodes;
};

// One running instance of the plug-in with stereo audio and every control port connected, the
// inputs starting at the defaults the Turtle states.
class Lv2Instance
{
public:
    Lv2Instance (Lv2World&, double sampleRate, std::uint32_t maximumBlockSize);
    ~Lv2Instance();
    Lv2Instance (const Lv2Instance&) = delete;
    Lv2Instance& operator= (const Lv2Instance&) = delete;

    bool loaded() const { return instance != nullptr; }

    // What a host hands the plug-in's descriptor, for instantiating it without lilv.
    const LV2_Descriptor* descriptor() const { return lilv_instance_get_descriptor (instance); }
    const char* bundlePath() const { return bundle.c_str(); }
    const LV2_Feature* const* instantiationFeatures() const { return features.data(); }

    // Writes a control input port (by symbol) for the next block.
    void set (const std::string& symbol, float value) { controls.at (symbol) = value; }
    // A control port's current value, input or output, by symbol.
    float control (const std::string& symbol) const { return controls.at (symbol); }
    // Every control input by symbol.
    std::map<std::string, float> controlInputs() const;

    // Runs one block in place. `around` is called with the plug-in's run() as its argument, so
    // a test can watch exactly what happens inside the plug-in.
    template <typename Around>
    void run (float* left, float* right, std::uint32_t numSamples, Around&& around)
    {
        prepareBlock (left, right, numSamples);
        around ([this, numSamples] { lilv_instance_run (instance, numSamples); });
        finishBlock (left, right, numSamples);
    }

    void run (float* left, float* right, std::uint32_t numSamples)
    {
        run (left, right, numSamples, [] (auto&& runPlugin) { runPlugin(); });
    }

    // Saves the instance's control inputs as lilv does for a session: a state.ttl in `folder`.
    // Returns the file's path, or an empty string on failure.
    std::string saveState (const std::string& folder);
    // Restores a state saved by saveState, possibly from another world; false on failure.
    bool restoreState (const std::string& stateFile);

private:
    void prepareBlock (const float* left, const float* right, std::uint32_t numSamples);
    void finishBlock (float* left, float* right, std::uint32_t numSamples);

    static const void* portValue (const char* symbol, void* self, std::uint32_t* size, std::uint32_t* type);
    static void setPortValue (const char* symbol, void* self, const void* value, std::uint32_t size, std::uint32_t type);

    Lv2World& world;
    const std::uint32_t maximumBlockSize;
    std::int32_t blockLength;
    std::int32_t minimumBlockLength = 1;
    std::array<LV2_Options_Option, 3> options {};
    LV2_Feature mapFeature, unmapFeature, optionsFeature, boundedBlockFeature;
    std::array<const LV2_Feature*, 5> features {};

    LilvInstance* instance = nullptr;
    std::string bundle;
    std::array<std::vector<float>, 4> audio; // in left, in right, out left, out right
    std::map<std::string, float> controls;   // by symbol; the map's nodes never move
    std::vector<std::string> inputSymbols;
    LV2_URID atomFloat = 0;
};
} // namespace quorvane::lv2test
