// The LV2 entry points of the bundle: JUCE's LV2 wrapper (compiled into this target with its
// own entry points renamed to nadrel_juce_lv2_descriptor and nadrel_juce_lv2ui_descriptor)
// behind a thin layer that lets hosts read the parameter values back.
//
// Nadrel's parameters are LV2 patch properties. A host learns their values only from the
// patch:Set messages the plug-in sends; JUCE 7.0.5 sends one only when a value changes, and
// does not answer patch:Get, so jalv and Ardour show every parameter at 0 until they set it.
// Here the plug-in sends the value of every parameter when the host asks (patch:Get), after
// each activation and after each state restore (a session or a preset loaded).
//
// JUCE's wrapper also copies the host's "enabled" port into the bypass parameter in every
// block and reports it each time, a patch:Set per block for a value that rarely changes; only
// the reports of a new value (and those the host asked for) reach the host.

#include "plugin/CreatedProcessor.h"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <atomic>
#include <cstring>
#include <vector>

extern "C" const LV2_Descriptor* nadrel_juce_lv2_descriptor (uint32_t index);
extern "C" const LV2UI_Descriptor* nadrel_juce_lv2ui_descriptor (uint32_t index);

namespace
{
const LV2_Descriptor& juceDescriptor()
{
    return *nadrel_juce_lv2_descriptor (0);
}

const LV2_State_Interface& juceState()
{
    return *static_cast<const LV2_State_Interface*> (juceDescriptor().extension_data (LV2_STATE__interface));
}

const void* featureData (const LV2_Feature* const* features, const char* uri)
{
    for (auto* const* feature = features; feature != nullptr && *feature != nullptr; ++feature)
        if (std::strcmp ((*feature)->URI, uri) == 0)
            return (*feature)->data;
    return nullptr;
}

struct Instance
{
    LV2_Handle juce = nullptr;
    juce::AudioProcessor* processor = nullptr;

    // The control input and output (atom:Sequence, designation lv2:control) come right after
    // the audio ports, as JUCE numbers them.
    uint32_t controlPort = 0;
    const LV2_Atom_Sequence* control = nullptr;
    LV2_Atom_Sequence* notify = nullptr;

    LV2_URID atomSequence = 0, atomObject = 0, atomBlank = 0, atomUrid = 0, atomFloat = 0;
    LV2_URID patchGet = 0, patchSet = 0, patchProperty = 0, patchValue = 0, bypass = 0;
    float lastBypassReported = -1.0f; // audio thread only

    // Set on activation and after a restore; the next run sends every value.
    std::atomic<bool> announcePending { true };
};

// Events follow a sequence's body header, each padded to 8 bytes.
uint32_t eventSize (const LV2_Atom_Event& event)
{
    return static_cast<uint32_t> (sizeof (LV2_Atom_Event)) + ((event.body.size + 7u) & ~7u);
}

// The object type of an event holding an object (patch messages are objects), else 0.
LV2_URID objectType (const Instance& instance, const LV2_Atom_Event& event)
{
    const auto type = event.body.type;
    if ((type != instance.atomObject && type != instance.atomBlank) || event.body.size < sizeof (LV2_Atom_Object_Body))
        return 0;
    return reinterpret_cast<const LV2_Atom_Object*> (&event.body)->body.otype;
}

bool hostAsksForValues (const Instance& instance)
{
    if (instance.control == nullptr || instance.control->atom.type != instance.atomSequence)
        return false;

    const auto* position = reinterpret_cast<const char*> (&instance.control->body + 1);
    const auto* end = reinterpret_cast<const char*> (&instance.control->body) + instance.control->atom.size;
    while (position + sizeof (LV2_Atom_Event) <= end)
    {
        const auto& event = *reinterpret_cast<const LV2_Atom_Event*> (position);
        if (objectType (instance, event) == instance.patchGet)
            return true;
        position += eventSize (event);
    }
    return false;
}

// The bypass value a patch:Set reports, or a negative number for any other message.
float reportedBypass (const Instance& instance, const LV2_Atom_Event& event)
{
    if (objectType (instance, event) != instance.patchSet)
        return -1.0f;

    LV2_URID property = 0;
    float value = -1.0f;
    const auto* body = reinterpret_cast<const char*> (&event.body) + sizeof (LV2_Atom) + sizeof (LV2_Atom_Object_Body);
    const auto* end = reinterpret_cast<const char*> (&event.body) + sizeof (LV2_Atom) + event.body.size;
    while (body + sizeof (LV2_Atom_Property_Body) <= end)
    {
        const auto& entry = *reinterpret_cast<const LV2_Atom_Property_Body*> (body);
        if (entry.key == instance.patchProperty && entry.value.type == instance.atomUrid)
            property = *reinterpret_cast<const LV2_URID*> (&entry + 1);
        else if (entry.key == instance.patchValue && entry.value.type == instance.atomFloat)
            std::memcpy (&value, &entry + 1, sizeof (float));
        body += sizeof (LV2_Atom_Property_Body) + ((entry.value.size + 7u) & ~7u);
    }
    return property == instance.bypass ? value : -1.0f;
}

// Removes the repeats of the last bypass value reported from what the plug-in wrote, unless
// every value is to go out.
void dropRepeatedBypassReports (Instance& instance, bool keepAll)
{
    auto* sequence = instance.notify;
    if (sequence == nullptr || sequence->atom.type != instance.atomSequence)
        return;

    auto* read = reinterpret_cast<char*> (&sequence->body + 1);
    auto* write = read;
    auto* end = reinterpret_cast<char*> (&sequence->body) + sequence->atom.size;
    while (read + sizeof (LV2_Atom_Event) <= end)
    {
        const auto size = eventSize (*reinterpret_cast<const LV2_Atom_Event*> (read));
        const auto bypass = reportedBypass (instance, *reinterpret_cast<const LV2_Atom_Event*> (read));
        const bool repeat = ! keepAll && bypass >= 0.0f && bypass == instance.lastBypassReported;
        if (bypass >= 0.0f)
            instance.lastBypassReported = bypass;
        if (! repeat)
        {
            std::memmove (write, read, size);
            write += size;
        }
        read += size;
    }
    sequence->atom.size = static_cast<uint32_t> (write - reinterpret_cast<char*> (&sequence->body));
}

// JUCE's wrapper sends a patch:Set, after the block it is about to run, for every parameter
// its listener hears about. The values are the ones the parameters hold, so nothing changes.
void announceParameterValues (juce::AudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
        parameter->sendValueChangedMessageToListeners (parameter->getValue());
}

LV2_Handle instantiate (const LV2_Descriptor*, double sampleRate, const char* bundlePath, const LV2_Feature* const* features)
{
    const auto* map = static_cast<const LV2_URID_Map*> (featureData (features, LV2_URID__map));
    if (map == nullptr)
        return nullptr;

    CreatedProcessor::take();
    auto* juceHandle = juceDescriptor().instantiate (&juceDescriptor(), sampleRate, bundlePath, features);
    auto* processor = CreatedProcessor::take();
    if (juceHandle == nullptr || processor == nullptr)
    {
        if (juceHandle != nullptr)
            juceDescriptor().cleanup (juceHandle);
        return nullptr;
    }

    auto* instance = new Instance();
    instance->juce = juceHandle;
    instance->processor = processor;
    instance->controlPort = static_cast<uint32_t> (processor->getTotalNumInputChannels() + processor->getTotalNumOutputChannels());
    const auto urid = [map] (const juce::String& uri) { return map->map (map->handle, uri.toRawUTF8()); };
    instance->atomSequence = urid (LV2_ATOM__Sequence);
    instance->atomObject = urid (LV2_ATOM__Object);
    instance->atomBlank = urid (LV2_ATOM__Blank);
    instance->atomUrid = urid (LV2_ATOM__URID);
    instance->atomFloat = urid (LV2_ATOM__Float);
    instance->patchGet = urid (LV2_PATCH__Get);
    instance->patchSet = urid (LV2_PATCH__Set);
    instance->patchProperty = urid (LV2_PATCH__property);
    instance->patchValue = urid (LV2_PATCH__value);
    if (auto* bypass = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor->getBypassParameter()))
        instance->bypass = urid (juce::String (juceDescriptor().URI) + ":" + bypass->paramID);
    return instance;
}

void connectPort (LV2_Handle handle, uint32_t port, void* data)
{
    auto& instance = *static_cast<Instance*> (handle);
    if (port == instance.controlPort)
        instance.control = static_cast<const LV2_Atom_Sequence*> (data);
    else if (port == instance.controlPort + 1)
        instance.notify = static_cast<LV2_Atom_Sequence*> (data);
    juceDescriptor().connect_port (instance.juce, port, data);
}

void activate (LV2_Handle handle)
{
    auto& instance = *static_cast<Instance*> (handle);
    instance.announcePending = true;
    juceDescriptor().activate (instance.juce);
}

void run (LV2_Handle handle, uint32_t samples)
{
    auto& instance = *static_cast<Instance*> (handle);
    const bool announce = instance.announcePending.exchange (false) || hostAsksForValues (instance);
    if (announce)
        announceParameterValues (*instance.processor);
    juceDescriptor().run (instance.juce, samples);
    dropRepeatedBypassReports (instance, announce);
}

void deactivate (LV2_Handle handle)
{
    juceDescriptor().deactivate (static_cast<Instance*> (handle)->juce);
}

void cleanup (LV2_Handle handle)
{
    auto* instance = static_cast<Instance*> (handle);
    juceDescriptor().cleanup (instance->juce);
    delete instance;
}

LV2_State_Status save (LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state, uint32_t flags,
                       const LV2_Feature* const* features)
{
    return juceState().save (static_cast<Instance*> (handle)->juce, store, state, flags, features);
}

LV2_State_Status restore (LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state, uint32_t flags,
                          const LV2_Feature* const* features)
{
    auto& instance = *static_cast<Instance*> (handle);
    const auto status = juceState().restore (instance.juce, retrieve, state, flags, features);
    instance.announcePending = true;
    return status;
}

const void* extensionData (const char* uri)
{
    static const LV2_State_Interface stateInterface { save, restore };
    if (std::strcmp (uri, LV2_STATE__interface) == 0)
        return &stateInterface;
    return juceDescriptor().extension_data (uri);
}

// The host gives the UI this file's instance; JUCE's UI needs the instance of JUCE's wrapper.
LV2UI_Handle instantiateUi (const LV2UI_Descriptor*, const char* pluginUri, const char* bundlePath, LV2UI_Write_Function write,
                            LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features)
{
    std::vector<LV2_Feature> copies;
    for (auto* const* feature = features; feature != nullptr && *feature != nullptr; ++feature)
    {
        copies.push_back (**feature);
        if (std::strcmp ((*feature)->URI, LV2_INSTANCE_ACCESS_URI) == 0 && (*feature)->data != nullptr)
            copies.back().data = static_cast<Instance*> ((*feature)->data)->juce;
    }

    std::vector<const LV2_Feature*> list;
    for (const auto& copy : copies)
        list.push_back (&copy);
    list.push_back (nullptr);

    const auto* juceUi = nadrel_juce_lv2ui_descriptor (0);
    return juceUi->instantiate (juceUi, pluginUri, bundlePath, write, controller, widget, list.data());
}
} // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    if (index != 0)
        return nullptr;

    static const LV2_Descriptor descriptor { juceDescriptor().URI, instantiate, connectPort, activate, run, deactivate, cleanup,
                                             extensionData };
    return &descriptor;
}

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    const auto* juceUi = nadrel_juce_lv2ui_descriptor (index);
    if (juceUi == nullptr)
        return nullptr;

    static const LV2UI_Descriptor descriptor = [juceUi] {
        auto copy = *juceUi;
        copy.instantiate = instantiateUi;
        return copy;
    }();
    return &descriptor;
}
