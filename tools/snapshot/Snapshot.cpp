#include "Snapshot.h"

#include "ComponentImage.h"
#include "DemoPlayback.h"
#include "ParameterText.h"
#include "WidgetSheet.h"
#include "WidgetTable.h"
#include "editor/Tickable.h"
#include "editor/look/NadrelLookAndFeel.h"
#include "editor/look/Tokens.h"
#include "engine/PluginProcessor.h"
#include "state/Settings.h"
#include "state/StateIds.h"

#include <memory>
#include <optional>

// JUCE's own step of its message loop (juce_events): delivers one pending message, or returns
// false when none is waiting.
namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
// Delivers what components left for the message loop (JUCE's tree view lays out its rows
// asynchronously, for one), as a host's loop would before the window is first drawn. A timer
// that happens to be due fires too: by then the views that refresh themselves have handed
// their clock over (see play), so nothing drawn depends on it.
void deliverPendingMessages()
{
    for (int i = 0; i < 10000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

SnapshotResult failure (int code, const juce::String& message)
{
    SnapshotResult r;
    r.exitCode = code;
    r.error = message;
    return r;
}

bool storeScale (juce::PropertySet& settings, double scale)
{
    settings.setValue (Settings::scaleKey, scale);
    if (auto* file = dynamic_cast<juce::PropertiesFile*> (&settings))
        return file->saveIfNeeded();
    return true;
}

bool setSidechainBus (NadrelProcessor& processor, bool enabled)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.inputBuses.add (enabled ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::disabled());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    return processor.setBusesLayout (layout);
}

void resetParameters (NadrelProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (parameter->getDefaultValue());
}

// Plays the material (if asked), refreshing the view on audio time when it refreshes itself;
// a view with a timer of its own that cannot take another clock is frozen instead.
bool play (NadrelProcessor& processor, const DemoPlayback* playback, double seconds, juce::Component& view)
{
    auto* tickable = dynamic_cast<Tickable*> (&view);
    if (tickable != nullptr)
        tickable->stopOwnClock();
    else if (auto* timer = dynamic_cast<juce::Timer*> (&view))
        timer->stopTimer();

    auto frame = [tickable] (double now) {
        if (tickable != nullptr)
            tickable->tick (now);
    };
    if (playback == nullptr)
    {
        frame (0.0);
        return true;
    }
    return playback->play (processor, seconds, frame);
}

std::unique_ptr<juce::AudioProcessorEditor> openEditor (NadrelProcessor& processor)
{
    return std::unique_ptr<juce::AudioProcessorEditor> (processor.createEditorIfNeeded());
}

// The editor sizes itself from the "scale" setting; one that does not (JUCE's generic editor)
// is drawn at the factor, as a host scaling its window would show it.
SnapshotResult drawEditor (NadrelProcessor& processor, const SnapshotOptions& options, const DemoPlayback* playback)
{
    auto& settings = processor.stateManager.getSettings();
    std::optional<juce::Rectangle<int>> designBounds;
    if (options.scale != 1.0)
    {
        storeScale (settings, 1.0);
        if (const auto atDesignSize = openEditor (processor))
            designBounds = atDesignSize->getLocalBounds();
        storeScale (settings, options.scale);
    }

    auto editor = openEditor (processor);
    if (editor == nullptr)
        return failure (1, "the plug-in made no editor");
    const auto followsScale = designBounds && *designBounds != editor->getLocalBounds();

    if (! play (processor, playback, options.playSeconds, *editor))
        return failure (1, "the reverb did not settle before playing");

    deliverPendingMessages();
    SnapshotResult result;
    result.image = drawComponent (*editor, followsScale ? 1.0 : options.scale);
    return result;
}

SnapshotResult drawWidgets (NadrelProcessor& processor, const SnapshotOptions& options, const DemoPlayback* playback)
{
    std::vector<const WidgetTable::Row*> rows;
    if (options.widget == WidgetTable::galleryName)
        for (const auto& row : WidgetTable::rows())
            rows.push_back (&row);
    else
        rows.push_back (WidgetTable::find (options.widget));

    NadrelLookAndFeel lookAndFeel;
    std::vector<DrawnControl> drawn;
    for (const auto* row : rows)
    {
        if (row == nullptr)
            return failure (2, "no control named \"" + options.widget + "\"");

        // Each control is shown in its own state, whatever the one before it needed.
        resetParameters (processor);
        auto control = row->make (processor);
        if (auto error = applySettings (processor, options); error.isNotEmpty())
            return failure (2, error);
        control->setLookAndFeel (&lookAndFeel);
        if (! play (processor, playback, options.playSeconds, *control))
            return failure (1, "the reverb did not settle before playing");

        deliverPendingMessages();
        drawn.push_back ({ row->name, drawComponent (*control, options.scale, Tokens::Colour::bgPanel), control->getLocalBounds() });
        control->setLookAndFeel (nullptr);
    }

    const auto layout = rows.size() == 1 && options.widget != WidgetTable::galleryName ? WidgetSheet::panelLayout (drawn.front())
                                                                                      : WidgetSheet::galleryLayout (drawn);
    SnapshotResult result;
    result.image = WidgetSheet::draw (layout, drawn, options.scale);
    return result;
}
} // namespace

juce::String applySettings (NadrelProcessor& processor, const SnapshotOptions& options)
{
    for (const auto& [id, text] : options.settings)
        if (auto error = ParameterText::set (processor.parameters, id, text); error.isNotEmpty())
            return error;
    return {};
}

SnapshotResult takeSnapshot (const SnapshotOptions& options)
{
    // Every reader of the settings file (the processor's state, an editor) sees the scale.
    if (! storeScale (*Settings::open(), options.scale))
        return failure (1, "cannot write the scratch settings file " + Settings::file().getFullPathName());

    NadrelProcessor processor;
    if (! setSidechainBus (processor, options.sidechain))
        return failure (1, "the plug-in refused the bus layout");
    if (options.advanced)
        processor.parameters.state.getOrCreateChildWithName (StateIds::uiId, nullptr).setProperty (StateIds::advancedId, true, nullptr);
    if (auto error = applySettings (processor, options); error.isNotEmpty())
        return failure (2, error);

    std::unique_ptr<DemoPlayback> playback;
    if (options.playSeconds > 0.0)
        playback = std::make_unique<DemoPlayback>();

    return options.widget.isEmpty() ? drawEditor (processor, options, playback.get())
                                    : drawWidgets (processor, options, playback.get());
}
