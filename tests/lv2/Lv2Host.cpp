/*
 * Plays the host's part for an LV2 plug-in through lilv, so that tests can load it, feed it blocks
 * and save or restore its state. The world discovers the bundles on a given path, keeps the URI
 * nodes it hands out and supplies the URID map. An instance is built on that world, which must
 * outlive it, and wires the plug-in's ports straight to its own buffers and control values. Audio
 * therefore goes in through prepareBlock, and finishBlock fetches the result once the plug-in has
 * run. State calls read and write the same control values that the ports are connected to.
 */
#include "Lv2Host.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/state/state.h>

#include <algorithm>
#include <cstring>

namespace quorvane::lv2test
{
const std::string& pluginUri()
{
    static const std::string uri { QUORVANE_LV2_URI };
    return uri;
}

const std::string& privateLv2Path()
{
    static const std::string path { QUORVANE_TEST_LV2_PATH };
    return path;
}

UridMap::UridMap()
{
    // Both features carry this object's address, so it must stay where it was built for as long as
    // lilv or a plug-in can call through them.
    mapFeature.handle = this;
    mapFeature.map = [] (LV2_URID_Map_Handle self, const char* uri) { return static_cast<UridMap*> (self)->map (uri); };
    unmapFeature.handle = this;
    unmapFeature.unmap = [] (LV2_URID_Unmap_Handle self, LV2_URID urid) { return static_cast<UridMap*> (self)->unmap (urid); };
}

// A URID is the URI's position in the list plus one, because LV2 reserves 0 for "no URID". The
// first URI gets 1, the second 2, and asking for the first again returns 1.
LV2_URID UridMap::map (const char* uri)
{
    const std::lock_guard<std::mutex> guard { lock };
    const auto known = std::find_if (uris.begin(), uris.end(), [uri] (const auto& u) { return *u == uri; });
    if (known != uris.end())
        return static_cast<LV2_URID> (known - uris.begin() + 1);
    // Each string has its own allocation, so pointers given out by unmap survive the vector's
    // growth.
    uris.push_back (std::make_unique<std::string> (uri));
    return static_cast<LV2_URID> (uris.size());
}

const char* UridMap::unmap (LV2_URID urid)
{
    const std::lock_guard<std::mutex> guard { lock };
    // With three URIs known, 3 gives the last one, while 0 and 4 give null.
    return urid >= 1 && urid <= uris.size() ? uris[urid - 1]->c_str() : nullptr;
}

Lv2World::Lv2World (const std::string& lv2Path) : world (lilv_world_new())
{
    auto* path = lilv_new_string (world, lv2Path.c_str());
    // The search path must be set before loading, since that is when lilv looks for bundles.
    lilv_world_set_option (world, LILV_OPTION_LV2_PATH, path);
    lilv_node_free (path);
    lilv_world_load_all (world);
}

Lv2World::~Lv2World()
{
    // The nodes belong to the lilv world and have to be freed before it.
    for (auto& entry : nodes)
        lilv_node_free (entry.second);
    lilv_world_free (world);
}

const LilvNode* Lv2World::uri (const std::string& text)
{
    // A new text inserts a null entry, which is then filled; later calls return the same node. It
    // stays owned here, so callers must not free it.
    auto& node = nodes[text];
    if (node == nullptr)
        node = lilv_new_uri (world, text.c_str());
    return node;
}

const LilvPlugin* Lv2World::plugin() const
{
    auto* node = lilv_new_uri (world, pluginUri().c_str());
    const auto* found = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), node);
    lilv_node_free (node);
    return found;
}

Lv2Instance::Lv2Instance (Lv2World& w, double sampleRate, std::uint32_t maximumBlock)
    : world (w), maximumBlockSize (maximumBlock), blockLength (static_cast<std::int32_t> (maximumBlock))
{
    auto& urids = world.urids();
    atomFloat = urids.map (LV2_ATOM__Float);
    const auto atomInt = urids.map (LV2_ATOM__Int);
    // What hosts commonly offer; the plug-in needs none of it.
    options[0] = { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (blockLength), atomInt, &blockLength };
    options[1] = { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__minBlockLength), sizeof (minimumBlockLength), atomInt, &minimumBlockLength };
    // The zeroed entry ends the options array, as the null pointer ends the feature list below.
    options[2] = { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr };
    mapFeature = { LV2_URID__map, &urids.mapFeature };
    unmapFeature = { LV2_URID__unmap, &urids.unmapFeature };
    optionsFeature = { LV2_OPTIONS__options, options.data() };
    boundedBlockFeature = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    features = { &mapFeature, &unmapFeature, &optionsFeature, &boundedBlockFeature, nullptr };

    // The ports get pointers into these vectors, so they take their full size before connecting
    // and must not be resized afterwards.
    for (auto& channel : audio)
        channel.assign (maximumBlockSize, 0.0f);

    const auto* plugin = world.plugin();
    if (plugin == nullptr)
        return;
    if (char* path = lilv_file_uri_parse (lilv_node_as_uri (lilv_plugin_get_bundle_uri (plugin)), nullptr))
    {
        bundle = path;
        lilv_free (path);
    }
    instance = lilv_plugin_instantiate (plugin, sampleRate, features.data());
    if (instance == nullptr)
        return;

    const std::map<std::string, float*> audioBuffers {
        { "in_left", audio[0].data() },
        { "in_right", audio[1].data() },
        { "out_left", audio[2].data() },
        { "out_right", audio[3].data() },
    };
    const auto* controlPort = world.uri (LV2_CORE__ControlPort);
    const auto* inputPort = world.uri (LV2_CORE__InputPort);
    for (std::uint32_t index = 0; index < lilv_plugin_get_num_ports (plugin); ++index)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, index);
        const std::string symbol = lilv_node_as_string (lilv_port_get_symbol (plugin, port));
        if (lilv_port_is_a (plugin, port, controlPort))
        {
            LilvNode* defaultValue = nullptr;
            lilv_port_get_range (plugin, port, &defaultValue, nullptr, nullptr);
            // A std::map never moves its elements, so this address stays good for the port while
            // further symbols are added.
            auto& value = controls[symbol];
            // A control port without a default starts at 0.
            value = defaultValue != nullptr ? lilv_node_as_float (defaultValue) : 0.0f;
            lilv_node_free (defaultValue);
            if (lilv_port_is_a (plugin, port, inputPort))
                inputSymbols.push_back (symbol);
            lilv_instance_connect_port (instance, index, &value);
        }
        else if (const auto buffer = audioBuffers.find (symbol); buffer != audioBuffers.end())
            lilv_instance_connect_port (instance, index, buffer->second);
        else
        {
            // A port this host does not know would be left unconnected, which LV2 forbids.
            lilv_instance_free (instance);
            // Null keeps the destructor from deactivating and freeing the instance a second time.
            instance = nullptr;
            return;
        }
    }
    lilv_instance_activate (instance);
}

Lv2Instance::~Lv2Instance()
{
    if (instance != nullptr)
    {
        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
    }
}

std::map<std::string, float> Lv2Instance::controlInputs() const
{
    std::map<std::string, float> inputs;
    for (const auto& symbol : inputSymbols)
        inputs[symbol] = controls.at (symbol);
    return inputs;
}

void Lv2Instance::prepareBlock (const float* left, const float* right, std::uint32_t numSamples)
{
    // Longer blocks are cut: with a maximum of 256, a call with 300 samples copies 256 and ignores
    // the other 44.
    numSamples = std::min (numSamples, maximumBlockSize);
    std::copy (left, left + numSamples, audio[0].begin());
    std::copy (right, right + numSamples, audio[1].begin());
}

void Lv2Instance::finishBlock (float* left, float* right, std::uint32_t numSamples)
{
    // Samples beyond the maximum are left as the caller had them.
    numSamples = std::min (numSamples, maximumBlockSize);
    std::copy (audio[2].begin(), audio[2].begin() + numSamples, left);
    std::copy (audio[3].begin(), audio[3].begin() + numSamples, right);
}

// lilv calls this for port values while saving. The pointer leads into the live control value, and
// an unknown symbol is answered with null, size 0 and type 0.
const void* Lv2Instance::portValue (const char* symbol, void* self, std::uint32_t* size, std::uint32_t* type)
{
    auto& host = *static_cast<Lv2Instance*> (self);
    const auto control = host.controls.find (symbol);
    if (control == host.controls.end())
    {
        *size = 0;
        *type = 0;
        return nullptr;
    }
    *size = sizeof (float);
    *type = host.atomFloat;
    return &control->second;
}

void Lv2Instance::setPortValue (const char* symbol, void* self, const void* value, std::uint32_t size, std::uint32_t type)
{
    auto& host = *static_cast<Lv2Instance*> (self);
    const auto control = host.controls.find (symbol);
    // Only a float for a known symbol is taken. Writing it in place is enough for the plug-in to
    // see it, because the port is connected to this very value.
    if (control != host.controls.end() && type == host.atomFloat && size == sizeof (float))
        std::memcpy (&control->second, value, sizeof (float));
}

std::string Lv2Instance::saveState (const std::string& folder)
{
    auto& urids = world.urids();
    auto* state = lilv_state_new_from_instance (world.plugin(), instance, &urids.mapFeature, nullptr, folder.c_str(),
                                                folder.c_str(), folder.c_str(), portValue, this,
                                                LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features.data());
    if (state == nullptr)
        return {};
    const auto failed = lilv_state_save (world.get(), &urids.mapFeature, &urids.unmapFeature, state, nullptr,
                                         folder.c_str(), "state.ttl");
    lilv_state_free (state);
    // lilv_state_save returns 0 on success; an empty string tells the caller that either step
    // failed.
    return failed != 0 ? std::string {} : folder + "/state.ttl";
}

bool Lv2Instance::restoreState (const std::string& stateFile)
{
    auto* state = lilv_state_new_from_file (world.get(), &world.urids().mapFeature, nullptr, stateFile.c_str());
    // An unreadable state file leaves the controls as they were.
    if (state == nullptr)
        return false;
    lilv_state_restore (state, instance, setPortValue, this, 0, features.data());
    lilv_state_free (state);
    return true;
}
} // namespace quorvane::lv2test
