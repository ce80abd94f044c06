/*
 * Gives the tests a small LV2 host built on lilv. Lv2World loads the bundles found on a given
 * path, hands out URI nodes that it owns, and keeps a URID map and unmap pair exposed as two
 * features. Lv2Session instantiates one plug-in with those features and block-length options,
 * connects every audio, atom and control port to buffers it owns, and then activates the plug-in.
 * Each run writes patch:Get and patch:Set events into the atom input, resets the output buffer to
 * its full capacity, runs one block of silence and decodes the patch:Set events the plug-in wrote.
 * save and restore go through lilv state, with callbacks that read and write the controls vector;
 * the world is held by reference and must outlive every session.
 */
#include "Lv2Session.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>

#include <cstring>

namespace
{
// Each atom port gets 64 KiB, stored as 8192 uint64_t values so the sequence header is 8-byte
// aligned; writeInput does not check this limit.
constexpr size_t atomBufferBytes = 65536;

// Rounds up to the 8-byte padding LV2 atoms use, clearing the low three bits after adding 7: 4
// becomes 8, 8 stays 8, and 20 becomes 27 & ~7 = 24.
uint32_t padded (uint32_t size)
{
    return (size + 7u) & ~7u;
}
} // namespace

//==============================================================================
Lv2World::Lv2World (const std::string& lv2Path)
    : world (lilv_world_new())
{
    // The path is set before load_all so that lilv searches these folders instead of its default
    // path.
    auto* path = lilv_new_string (world, lv2Path.c_str());
    lilv_world_set_option (world, LILV_OPTION_LV2_PATH, path);
    lilv_node_free (path);
    lilv_world_load_all (world);

    // The C callbacks get this object back as their handle, and capture-free lambdas convert to
    // the plain function pointers LV2 expects. For this reason the world must stay at one address,
    // which is why copying is deleted.
    mapData.handle = this;
    mapData.map = [] (LV2_URID_Map_Handle self, const char* uri) { return static_cast<Lv2World*> (self)->map (uri); };
    unmapData.handle = this;
    unmapData.unmap = [] (LV2_URID_Unmap_Handle self, LV2_URID id) {
        const auto& all = static_cast<Lv2World*> (self)->uris;
        // IDs are 1-based indices into uris. Zero or an ID that was never issued yields nullptr.
        return id >= 1 && id <= all.size() ? all[id - 1].c_str() : static_cast<const char*> (nullptr);
    };
    // mapFeature and unmapFeature return these two slots by index, so the order here matters.
    features[0] = { LV2_URID__map, &mapData };
    features[1] = { LV2_URID__unmap, &unmapData };
}

Lv2World::~Lv2World()
{
    // Nodes handed out by uri() belong to the world's LilvWorld and are freed before the world
    // itself.
    for (auto* node : nodes)
        lilv_node_free (node);
    lilv_world_free (world);
}

const LilvPlugin* Lv2World::plugin (const std::string& uriText) const
{
    auto* node = lilv_new_uri (world, uriText.c_str());
    const auto* found = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), node);
    lilv_node_free (node);
    return found;
}

// Every call allocates a new node, even for text seen before. The pointer stays valid until the
// world is destroyed.
const LilvNode* Lv2World::uri (const std::string& text)
{
    nodes.push_back (lilv_new_uri (world, text.c_str()));
    return nodes.back();
}

// A new URI gets the next index after the push, so the first URI maps to 1 and the second to 2. A
// repeated URI returns its stored ID, and 0, which LV2 reserves for "no URID", is never issued.
LV2_URID Lv2World::map (const std::string& uriText)
{
    if (const auto found = ids.find (uriText); found != ids.end())
        return found->second;
    uris.push_back (uriText);
    return ids[uriText] = static_cast<LV2_URID> (uris.size());
}

std::string Lv2World::unmap (LV2_URID id) const
{
    return id >= 1 && id <= uris.size() ? uris[id - 1] : std::string();
}

//==============================================================================
Lv2Session::Lv2Session (Lv2World& worldIn, const LilvPlugin* pluginIn, double sampleRate, int block)
    : world (worldIn), plugin (pluginIn), blockSize (block), maxBlock (block)
{
    // With no plug-in, instance stays null: valid() reports false and run returns nothing.
    if (plugin == nullptr)
        return;

    const auto intType = world.map (LV2_ATOM__Int);
    // The two options point at the minBlock and maxBlock members (1 and blockSize), and the zeroed
    // entry ends the list. boundedBlockLength tells the plug-in that every block stays within
    // these bounds.
    options = { { LV2_OPTIONS_INSTANCE, 0, world.map (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), intType, &minBlock },
                { LV2_OPTIONS_INSTANCE, 0, world.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), intType, &maxBlock },
                { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };
    optionsFeature = { LV2_OPTIONS__options, options.data() };
    boundedFeature = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    // This null-terminated list is reused by instantiate, save and restore.
    features = { world.mapFeature(), world.unmapFeature(), &optionsFeature, &boundedFeature, nullptr };

    instance = lilv_plugin_instantiate (plugin, sampleRate, features.data());
    if (instance == nullptr)
        return;

    auto* audioClass = lilv_new_uri (world.get(), LV2_CORE__AudioPort);
    auto* controlClass = lilv_new_uri (world.get(), LV2_CORE__ControlPort);
    auto* atomClass = lilv_new_uri (world.get(), LV2_ATOM__AtomPort);
    auto* inputClass = lilv_new_uri (world.get(), LV2_CORE__InputPort);

    const auto numPorts = lilv_plugin_get_num_ports (plugin);
    // There is one slot per port, so a port index addresses its own value. The vector is sized
    // once, before any address is handed out.
    controls.assign (numPorts, 0.0f);
    for (uint32_t index = 0; index < numPorts; ++index)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, index);
        if (lilv_port_is_a (plugin, port, audioClass))
        {
            // Growing the outer vector moves the inner vectors, and a moved vector keeps its
            // storage, so addresses already connected stay valid.
            audio.emplace_back (size_t (blockSize), 0.0f);
            lilv_instance_connect_port (instance, index, audio.back().data());
        }
        else if (lilv_port_is_a (plugin, port, atomClass))
        {
            atoms.emplace_back (atomBufferBytes / sizeof (uint64_t), 0);
            lilv_instance_connect_port (instance, index, atoms.back().data());
            (lilv_port_is_a (plugin, port, inputClass) ? controlInput : notifyOutput) = static_cast<uint32_t> (atoms.size() - 1);
        }
        else if (lilv_port_is_a (plugin, port, controlClass))
        {
            LilvNode* fallback = nullptr;
            // Only the default value is read; a port without a default starts at 0.
            lilv_port_get_range (plugin, port, &fallback, nullptr, nullptr);
            controls[index] = fallback != nullptr ? lilv_node_as_float (fallback) : 0.0f;
            lilv_node_free (fallback);
            lilv_instance_connect_port (instance, index, &controls[index]);
        }
    }

    for (auto* node : { audioClass, controlClass, atomClass, inputClass })
        lilv_node_free (node);

    // Activation comes only after every port has been connected.
    lilv_instance_activate (instance);
}

Lv2Session::~Lv2Session()
{
    if (instance != nullptr)
    {
        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
    }
}

void Lv2Session::writeInput (const Messages& messages)
{
    // The input sequence is rebuilt on every run. An empty sequence has only its 8-byte body
    // header as size, and unit 0 means that event times are in frames.
    auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (atoms[controlInput].data());
    sequence->atom.type = world.map (LV2_ATOM__Sequence);
    sequence->atom.size = sizeof (LV2_Atom_Sequence_Body);
    sequence->body.unit = 0;
    sequence->body.pad = 0;

    auto* end = reinterpret_cast<uint8_t*> (&sequence->body) + sequence->atom.size;
    const auto object = world.map (LV2_ATOM__Object);

    // An object event at frame 0: the header, the object's body, then its properties.
    const auto addEvent = [&] (LV2_URID objectType, uint32_t propertyBytes) {
        auto* event = reinterpret_cast<LV2_Atom_Event*> (end);
        event->time.frames = 0;
        event->body.type = object;
        event->body.size = sizeof (LV2_Atom_Object_Body) + propertyBytes;
        auto* body = reinterpret_cast<LV2_Atom_Object_Body*> (event + 1);
        body->id = 0;
        body->otype = objectType;
        // Each event takes a 16-byte header plus its padded body. A patch:Get has an 8-byte body,
        // so 24 bytes in total; a patch:Set has 8 + 48 = 56 bytes of body, so 72 in total.
        const auto total = static_cast<uint32_t> (sizeof (LV2_Atom_Event)) + padded (event->body.size);
        end += total;
        sequence->atom.size += total;
        return reinterpret_cast<uint8_t*> (body + 1);
    };

    const auto addProperty = [&] (uint8_t* at, LV2_URID key, LV2_URID type, const void* value) {
        auto* property = reinterpret_cast<LV2_Atom_Property_Body*> (at);
        property->key = key;
        property->context = 0;
        property->value.type = type;
        // The 4-byte value is padded to 8, so each property takes 16 + 8 = 24 bytes, matching the
        // size given to addEvent.
        property->value.size = 4;
        std::memcpy (property + 1, value, 4);
        return at + sizeof (LV2_Atom_Property_Body) + 8;
    };

    // patch:Get is written first, so it comes before any patch:Set in the same block.
    if (messages.askForValues)
        addEvent (world.map (LV2_PATCH__Get), 0);

    for (const auto& [property, value] : messages.set)
    {
        const auto propertyUrid = world.map (property);
        // The property URI travels as an atom:URID and the value as an atom:Float. Events follow
        // the map's key order.
        auto* at = addEvent (world.map (LV2_PATCH__Set), 2 * (sizeof (LV2_Atom_Property_Body) + 8));
        at = addProperty (at, world.map (LV2_PATCH__property), world.map (LV2_ATOM__URID), &propertyUrid);
        addProperty (at, world.map (LV2_PATCH__value), world.map (LV2_ATOM__Float), &value);
    }
}

// Only object events whose type is patch:Set are decoded, and only if they carry both a URID
// property and a float value. A later report for the same property overwrites an earlier one, and
// a URID with no known URI unmaps to empty and is skipped.
std::map<std::string, float> Lv2Session::readOutput() const
{
    std::map<std::string, float> values;
    const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*> (atoms[notifyOutput].data());
    // The first event starts right after the sequence body header (unit and pad).
    const auto* position = reinterpret_cast<const uint8_t*> (&sequence->body + 1);
    const auto* end = reinterpret_cast<const uint8_t*> (&sequence->body) + sequence->atom.size;

    // map may add entries, so the const world is cast back to mutable.
    auto& self = const_cast<Lv2World&> (world);
    const auto object = self.map (LV2_ATOM__Object), patchSet = self.map (LV2_PATCH__Set);
    const auto propertyKey = self.map (LV2_PATCH__property), valueKey = self.map (LV2_PATCH__value);
    const auto uridType = self.map (LV2_ATOM__URID), floatType = self.map (LV2_ATOM__Float);

    // Walking stops as soon as less than one event header remains.
    while (position + sizeof (LV2_Atom_Event) <= end)
    {
        const auto* event = reinterpret_cast<const LV2_Atom_Event*> (position);
        const auto* body = reinterpret_cast<const LV2_Atom_Object_Body*> (event + 1);
        if (event->body.type == object && body->otype == patchSet)
        {
            std::string property;
            float value = 0.0f;
            bool hasValue = false;
            const auto* at = reinterpret_cast<const uint8_t*> (body + 1);
            const auto* objectEnd = reinterpret_cast<const uint8_t*> (body) + event->body.size;
            while (at + sizeof (LV2_Atom_Property_Body) <= objectEnd)
            {
                const auto* entry = reinterpret_cast<const LV2_Atom_Property_Body*> (at);
                if (entry->key == propertyKey && entry->value.type == uridType)
                    property = world.unmap (*reinterpret_cast<const LV2_URID*> (entry + 1));
                else if (entry->key == valueKey && entry->value.type == floatType)
                {
                    std::memcpy (&value, entry + 1, sizeof (float));
                    hasValue = true;
                }
                at += sizeof (LV2_Atom_Property_Body) + padded (entry->value.size);
            }
            if (! property.empty() && hasValue)
                values[property] = value;
        }
        position += sizeof (LV2_Atom_Event) + padded (event->body.size);
    }
    return values;
}

std::map<std::string, float> Lv2Session::run (const Messages& messages)
{
    if (instance == nullptr)
        return {};

    writeInput (messages);
    // On an output sequence port the host declares the space available as a Chunk with that size;
    // the plug-in then overwrites it with its sequence.
    auto* output = reinterpret_cast<LV2_Atom*> (atoms[notifyOutput].data());
    output->type = world.map (LV2_ATOM__Chunk);
    output->size = static_cast<uint32_t> (atomBufferBytes - sizeof (LV2_Atom));
    // Both input and output audio buffers are cleared, so the plug-in always receives silence.
    for (auto& channel : audio)
        std::fill (channel.begin(), channel.end(), 0.0f);

    lilv_instance_run (instance, static_cast<uint32_t> (blockSize));
    return readOutput();
}

// lilv calls this while saving: it returns the control value for the port with this symbol, typed
// as a float. An unknown symbol yields nullptr.
const void* Lv2Session::portValue (const char* symbol, void* self, uint32_t* size, uint32_t* type)
{
    auto& session = *static_cast<Lv2Session*> (self);
    auto* node = lilv_new_string (session.world.get(), symbol);
    const auto* port = lilv_plugin_get_port_by_symbol (session.plugin, node);
    lilv_node_free (node);
    if (port == nullptr)
        return nullptr;
    *size = sizeof (float);
    *type = session.world.map (LV2_ATOM__Float);
    return &session.controls[lilv_port_get_index (session.plugin, port)];
}

// lilv calls this while restoring. Only 4-byte float values are written, into the connected
// control buffer, so they take effect on the next run.
void Lv2Session::setPortValue (const char* symbol, void* self, const void* value, uint32_t size, uint32_t type)
{
    auto& session = *static_cast<Lv2Session*> (self);
    auto* node = lilv_new_string (session.world.get(), symbol);
    const auto* port = lilv_plugin_get_port_by_symbol (session.plugin, node);
    lilv_node_free (node);
    if (port != nullptr && size == sizeof (float) && type == session.world.map (LV2_ATOM__Float))
        std::memcpy (&session.controls[lilv_port_get_index (session.plugin, port)], value, sizeof (float));
}

LilvState* Lv2Session::save()
{
    auto* map = static_cast<LV2_URID_Map*> (world.mapFeature()->data);
    // No file directories are given, and the flags allow only plain, portable data.
    return lilv_state_new_from_instance (plugin, instance, map, nullptr, nullptr, nullptr, nullptr, portValue, this,
                                         LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features.data());
}

void Lv2Session::restore (const LilvState* state)
{
    lilv_state_restore (state, instance, setPortValue, this, 0, features.data());
}
