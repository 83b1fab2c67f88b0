/*
 * A small LV2 host built on lilv: it finds the plug-in in a world, connects its ports to buffers
 * it owns, and exchanges parameter values as patch:Set messages. For each block, set() queues
 * changes, prepareBlock() writes them and the audio into the port buffers, and once the plug-in
 * has run, finishBlock() copies the audio out and records the values it reported. Host and plug-in
 * share the world's one UridMap, so both use the same numbers for the same URIs. Saving and
 * restoring state go through lilv and a Turtle file, with callbacks for the control ports.
 */
#include "Lv2Host.h"

#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/patch/patch.h>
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

std::string parameterUri (const std::string& id) { return pluginUri() + ":" + id; }

const std::string& privateLv2Path()
{
    static const std::string path { QUORVANE_TEST_LV2_PATH };
    return path;
}

// The C callbacks get this object back through the handle, so the map must stay at one address for
// as long as a plug-in holds the features.
UridMap::UridMap()
{
    mapFeature.handle = this;
    mapFeature.map = [] (LV2_URID_Map_Handle self, const char* uri) { return static_cast<UridMap*> (self)->map (uri); };
    unmapFeature.handle = this;
    unmapFeature.unmap = [] (LV2_URID_Unmap_Handle self, LV2_URID urid) { return static_cast<UridMap*> (self)->unmap (urid); };
}

// A URID is the position in `uris` plus one, because LV2 reserves 0 for "none": the first URI gets
// 1, the second 2, and a repeated one gets its earlier number. Entries are never removed or
// reordered, which keeps numbers already handed out valid.
LV2_URID UridMap::map (const char* uri)
{
    const std::lock_guard<std::mutex> guard { lock };
    const auto known = std::find_if (uris.begin(), uris.end(), [uri] (const auto& u) { return *u == uri; });
    if (known != uris.end())
        return static_cast<LV2_URID> (known - uris.begin() + 1);
    // Each string has its own allocation, so the pointers unmap() returned stay valid when the
    // vector grows.
    uris.push_back (std::make_unique<std::string> (uri));
    return static_cast<LV2_URID> (uris.size());
}

const char* UridMap::unmap (LV2_URID urid)
{
    const std::lock_guard<std::mutex> guard { lock };
    return urid >= 1 && urid <= uris.size() ? uris[urid - 1]->c_str() : nullptr;
}

Lv2World::Lv2World (const std::string& lv2Path) : world (lilv_world_new())
{
    auto* path = lilv_new_string (world, lv2Path.c_str());
    // Has to come before loading: the option takes the place of the LV2_PATH variable, so the
    // search covers the given folders instead of the user's.
    lilv_world_set_option (world, LILV_OPTION_LV2_PATH, path);
    lilv_node_free (path);
    lilv_world_load_all (world);
}

Lv2World::~Lv2World()
{
    // Nodes belong to the world they were made in and have to be freed before it.
    for (auto& entry : nodes)
        lilv_node_free (entry.second);
    lilv_world_free (world);
}

const LilvNode* Lv2World::uri (const std::string& text)
{
    // Looking up a new text inserts a null entry, which is filled at once; later calls return the
    // same node. The cache owns it until the world is destroyed.
    auto& node = nodes[text];
    if (node == nullptr)
        node = lilv_new_uri (world, text.c_str());
    return node;
}

// The node serves the lookup only; the result belongs to the world and is null when the plug-in
// was not found.
const LilvPlugin* Lv2World::plugin() const
{
    auto* node = lilv_new_uri (world, pluginUri().c_str());
    const auto* found = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), node);
    lilv_node_free (node);
    return found;
}

// Maps the URIDs, fills options and features, then instantiates, connects and activates, in that
// order because each step uses the one before. The atom buffers are made of 64-bit words because
// LV2 requires atoms to be 64-bit aligned.
Lv2Instance::Lv2Instance (Lv2World& w, double sampleRate, std::uint32_t maximumBlock, BlockLengthOption blockLengthOption)
    : world (w),
      maximumBlockSize (maximumBlock),
      blockLength32 (static_cast<std::int32_t> (maximumBlock)),
      blockLength64 (maximumBlock),
      sequenceSizeOption (static_cast<std::int32_t> (atomCapacity)),
      atomIn (atomCapacity / sizeof (std::uint64_t)),
      atomOut (atomCapacity / sizeof (std::uint64_t))
{
    auto& urids = world.urids();
    atomSequence = urids.map (LV2_ATOM__Sequence);
    atomChunk = urids.map (LV2_ATOM__Chunk);
    atomObject = urids.map (LV2_ATOM__Object);
    atomFloat = urids.map (LV2_ATOM__Float);
    atomUrid = urids.map (LV2_ATOM__URID);
    patchSet = urids.map (LV2_PATCH__Set);
    patchProperty = urids.map (LV2_PATCH__property);
    patchValue = urids.map (LV2_PATCH__value);
    lv2_atom_forge_init (&forge, &urids.mapFeature);

    const auto atomInt = urids.map (LV2_ATOM__Int);
    const auto maxBlockLength = urids.map (LV2_BUF_SIZE__maxBlockLength);
    // Both forms are labelled atom Int and differ in size and storage. The options hold pointers
    // to members, so the values have to stay in place while the plug-in may read them.
    options[0] = blockLengthOption == BlockLengthOption::int32
                   ? LV2_Options_Option { LV2_OPTIONS_INSTANCE, 0, maxBlockLength, sizeof (blockLength32), atomInt, &blockLength32 }
                   : LV2_Options_Option { LV2_OPTIONS_INSTANCE, 0, maxBlockLength, sizeof (blockLength64), atomInt, &blockLength64 };
    // Blocks of any length up to the maximum, as real hosts deliver them.
    options[1] = { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__minBlockLength), sizeof (std::int32_t), atomInt, &minimumBlockLength };
    options[2] = { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__sequenceSize), sizeof (std::int32_t), atomInt, &sequenceSizeOption };
    // The zeroed entry ends the options array, as the null pointer ends the feature list below.
    options[3] = { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr };

    mapFeature = { LV2_URID__map, &urids.mapFeature };
    unmapFeature = { LV2_URID__unmap, &urids.unmapFeature };
    optionsFeature = { LV2_OPTIONS__options, options.data() };
    boundedBlockFeature = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    features = { &mapFeature, &unmapFeature, &optionsFeature, &boundedBlockFeature, nullptr };

    // Sized once, before the pointers are handed to the ports; resizing a channel later would
    // leave the plug-in writing to freed memory.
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

    // Keyed by port symbol, the stable name of a port in LV2, so the order of the ports in the
    // bundle does not matter.
    const std::map<std::string, void*> buffers {
        { "audio_in_1", audio[0].data() }, { "audio_in_2", audio[1].data() },
        { "audio_out_1", audio[2].data() }, { "audio_out_2", audio[3].data() },
        { "in", atomIn.data() }, { "out", atomOut.data() },
        { "latency", &latency }, { "freeWheeling", &freeWheeling }, { "enabled", &enabled },
    };
    for (std::uint32_t index = 0; index < lilv_plugin_get_num_ports (plugin); ++index)
    {
        const auto* symbol = lilv_node_as_string (lilv_port_get_symbol (plugin, lilv_plugin_get_port_by_index (plugin, index)));
        const auto buffer = buffers.find (symbol);
        if (buffer == buffers.end())
        {
            // A port this host does not know would be left unconnected, which LV2 forbids.
            lilv_instance_free (instance);
            // Cleared so that the destructor neither deactivates an instance that was never
            // activated nor frees it a second time.
            instance = nullptr;
            return;
        }
        lilv_instance_connect_port (instance, index, buffer->second);
    }
    lilv_instance_activate (instance);
}

// A non-null instance has been activated, and LV2 wants it deactivated before it is freed. The
// world is held by reference and must outlive this object.
Lv2Instance::~Lv2Instance()
{
    if (instance != nullptr)
    {
        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
    }
}

void Lv2Instance::set (const std::string& parameterId, float plainValue)
{
    // When the queue is full, further changes are dropped until prepareBlock() empties it. The URI
    // is mapped here so that writing the block only handles numbers.
    if (numPending < pending.size())
        pending[numPending++] = { world.urids().map (parameterUri (parameterId).c_str()), plainValue };
}

void Lv2Instance::prepareBlock (const float* left, const float* right, std::uint32_t numSamples)
{
    // A longer block is cut to the buffer size: with a maximum of 512, a call with 600 passes on
    // 512 samples. finishBlock() cuts the same way and leaves the rest of the caller's buffers
    // untouched.
    numSamples = std::min (numSamples, maximumBlockSize);
    std::copy (left, left + numSamples, audio[0].begin());
    std::copy (right, right + numSamples, audio[1].begin());

    // Starts the forge again at the front of the buffer, so the last block's events are
    // overwritten. With nothing queued, the result is still a valid, empty sequence.
    lv2_atom_forge_set_buffer (&forge, reinterpret_cast<std::uint8_t*> (atomIn.data()), atomCapacity);
    LV2_Atom_Forge_Frame sequence;
    lv2_atom_forge_sequence_head (&forge, &sequence, 0);
    for (std::size_t i = 0; i < numPending; ++i)
    {
        // Each change is stamped with frame 0, so it applies from the first sample of the block,
        // and events with equal times keep their queue order.
        lv2_atom_forge_frame_time (&forge, 0);
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_object (&forge, &object, 0, patchSet);
        lv2_atom_forge_key (&forge, patchProperty);
        lv2_atom_forge_urid (&forge, pending[i].property);
        lv2_atom_forge_key (&forge, patchValue);
        lv2_atom_forge_float (&forge, pending[i].value);
        lv2_atom_forge_pop (&forge, &object);
    }
    lv2_atom_forge_pop (&forge, &sequence);
    numPending = 0;

    // An output sequence starts as an empty chunk of the whole capacity for the plug-in to fill.
    auto* out = reinterpret_cast<LV2_Atom*> (atomOut.data());
    out->type = atomChunk;
    // The size of an atom leaves out its own 8-byte header: a capacity of 4096 would give 4088.
    out->size = static_cast<std::uint32_t> (atomCapacity - sizeof (LV2_Atom));
}

void Lv2Instance::finishBlock (float* left, float* right, std::uint32_t numSamples)
{
    numSamples = std::min (numSamples, maximumBlockSize);
    std::copy (audio[2].begin(), audio[2].begin() + numSamples, left);
    std::copy (audio[3].begin(), audio[3].begin() + numSamples, right);
    readOutputEvents();
}

void Lv2Instance::readOutputEvents()
{
    const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*> (atomOut.data());
    // The type was set to Chunk before the run. If it is not Sequence now, the plug-in wrote no
    // events, and the buffer must not be read as such.
    if (sequence->atom.type != atomSequence)
        return;

    // With an empty id this is the plug-in's URI and the colon, the part that precedes each
    // parameter's id.
    const auto prefix = parameterUri ("");
    LV2_ATOM_SEQUENCE_FOREACH (sequence, event)
    {
        if (event->body.type != atomObject)
            continue;
        const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
        if (object->body.otype != patchSet)
            continue;
        const LV2_Atom* property = nullptr;
        const LV2_Atom* value = nullptr;
        // The closing 0 ends the list of keys. A key the object lacks leaves its pointer null, and
        // the types are checked before the casts below.
        lv2_atom_object_get (object, patchProperty, &property, patchValue, &value, 0);
        if (property == nullptr || value == nullptr || property->type != atomUrid || value->type != atomFloat)
            continue;
        const std::string uri = world.urids().unmap (reinterpret_cast<const LV2_Atom_URID*> (property)->body);
        // Cutting the prefix off leaves the id, so "<plug-in URI>:gain" is stored under "gain". If
        // a parameter is reported more than once, the last value stays.
        if (uri.compare (0, prefix.size(), prefix) == 0)
            reported[uri.substr (prefix.size())] = reinterpret_cast<const LV2_Atom_Float*> (value)->body;
    }
}

// Called back by lilv while saveState() collects the state; `self` is the instance passed there.
// For other symbols, size and type 0 with a null result mean that there is no value to save.
const void* Lv2Instance::portValue (const char* symbol, void* self, std::uint32_t* size, std::uint32_t* type)
{
    auto& host = *static_cast<Lv2Instance*> (self);
    *size = sizeof (float);
    *type = host.atomFloat;
    if (std::strcmp (symbol, "freeWheeling") == 0)
        return &host.freeWheeling;
    if (std::strcmp (symbol, "enabled") == 0)
        return &host.enabled;
    *size = 0;
    *type = 0;
    return nullptr;
}

void Lv2Instance::setPortValue (const char* symbol, void* self, const void* value, std::uint32_t size, std::uint32_t type)
{
    auto& host = *static_cast<Lv2Instance*> (self);
    // Anything but a float is ignored, since its bytes would be misread. Symbols other than the
    // two below are ignored as well.
    if (type != host.atomFloat || size != sizeof (float))
        return;
    if (std::strcmp (symbol, "freeWheeling") == 0)
        std::memcpy (&host.freeWheeling, value, sizeof (float));
    else if (std::strcmp (symbol, "enabled") == 0)
        std::memcpy (&host.enabled, value, sizeof (float));
}

// Returns the path of the written file, or an empty string if the state could not be taken or
// saved. The one folder serves for copied files, links and the state itself.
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
    return failed != 0 ? std::string {} : folder + "/state.ttl";
}

bool Lv2Instance::restoreState (const std::string& stateFile)
{
    auto* state = lilv_state_new_from_file (world.get(), &world.urids().mapFeature, nullptr, stateFile.c_str());
    if (state == nullptr)
        return false;
    // Gives no result to check, so true means that the file was read, not that the plug-in
    // accepted each value.
    lilv_state_restore (state, instance, setPortValue, this, 0, features.data());
    lilv_state_free (state);
    return true;
}
} // namespace quorvane::lv2test
