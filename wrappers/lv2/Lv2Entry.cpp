// The LV2 entry points of the bundle: JUCE's LV2 wrapper (compiled into this target with its
// own entry points renamed to nadrel_juce_lv2_descriptor and nadrel_juce_lv2ui_descriptor)
// behind a thin layer that lets hosts read the parameter values back.
//
// Nadrel's parameters are LV2 patch properties. A host learns their values only from the
// patch:Set messages the plug-in sends; JUCE 7.0.5 sends one only when a value changes, and
// does not answer patch:Get, so jalv and Ardour show every parameter at 0 until they set it.
// Here the plug-in sends the value of every parameter when the host asks (patch:Get), after
// each activation and after each state restore (a session or a preset loaded).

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

    // The control input (atom:Sequence, designation lv2:control) comes right after the audio
    // ports, as JUCE numbers them.
    uint32_t controlPort = 0;
    const LV2_Atom_Sequence* control = nullptr;

    LV2_URID atomSequence = 0, atomObject = 0, atomBlank = 0, patchGet = 0;

    // Set on activation and after a restore; the next run sends every value.
    std::atomic<bool> announcePending { true };
};

bool hostAsksForValues (const Instance& instance)
{
    if (instance.control == nullptr || instance.control->atom.type != instance.atomSequence)
        return false;

    // Events follow the sequence's body header, each padded to 8 bytes.
    const auto* position = reinterpret_cast<const char*> (&instance.control->body + 1);
    const auto* end = reinterpret_cast<const char*> (&instance.control->body) + instance.control->atom.size;
    while (position + sizeof (LV2_Atom_Event) <= end)
    {
        const auto* event = reinterpret_cast<const LV2_Atom_Event*> (position);
        const auto type = event->body.type;
        if ((type == instance.atomObject || type == instance.atomBlank) && event->body.size >= sizeof (LV2_Atom_Object_Body)
            && reinterpret_cast<const LV2_Atom_Object*> (&event->body)->body.otype == instance.patchGet)
            return true;
        position += sizeof (LV2_Atom_Event) + ((event->body.size + 7u) & ~7u);
    }
    return false;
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
    instance->atomSequence = map->map (map->handle, LV2_ATOM__Sequence);
    instance->atomObject = map->map (map->handle, LV2_ATOM__Object);
    instance->atomBlank = map->map (map->handle, LV2_ATOM__Blank);
    instance->patchGet = map->map (map->handle, LV2_PATCH__Get);
    return instance;
}

void connectPort (LV2_Handle handle, uint32_t port, void* data)
{
    auto& instance = *static_cast<Instance*> (handle);
    if (port == instance.controlPort)
        instance.control = static_cast<const LV2_Atom_Sequence*> (data);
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
    if (instance.announcePending.exchange (false) || hostAsksForValues (instance))
        announceParameterValues (*instance.processor);
    juceDescriptor().run (instance.juce, samples);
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

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    if (index != 0)
        return nullptr;

    static const LV2_Descriptor descriptor { juceDescriptor().URI, instantiate, connectPort, activate, run, deactivate, cleanup,
                                             extensionData };
    return &descriptor;
}

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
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
